// The run-time's own services as the game calls them: text files read one
// character at a time, the I/O check and error stop, the text screen, the
// random generator and the program's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {
// A place in the program's source: where an error stop happened.
struct CodePlace {
  const char* file;
  unsigned line;
};
}  // namespace pc

namespace pc::detail {
// The result of the last file or text operation, 0 when it went well.
extern std::uint16_t inOutRes;
[[noreturn]] void RunError(std::uint16_t code, const CodePlace& where);
}  // namespace pc::detail

// A text file variable.  Its buffer lives inside it, so reading allocates
// nothing; a name keeps at most 79 characters.
struct TextFile {
  static constexpr std::size_t kNameLimit = 79;
  static constexpr std::size_t kBufferSize = 4096;
  char name[kNameLimit + 1] = {};
  std::size_t nameLength = 0;
  int handle = -1;
  bool open = false;
  std::size_t pos = 0, end = 0;  // unread bytes are buffer[pos, end)
  bool atEnd = false;            // the host file has no more bytes
  // The machine's alone: what its cost model keeps of the file.  The game
  // never reads or writes these; they sit here, in the variable, so that
  // Read and Eof stay inline and reading allocates nothing.
  struct MachineOnly {
    // The run-time of the period reads a text file 128 bytes at a time; the
    // bytes before buffer[filledTo] have come in with such reads.
    std::size_t filledTo = 0;
    // Read and Eof take buffer[pos] inline while pos is below this: the
    // buffer's end on a machine where reading costs nothing, 0 on one that
    // charges for each character (the period PC), whose reads all go by
    // way of the run-time.
    std::size_t inlineEnd = 0;
  } machineOnly;
  std::uint8_t buffer[kBufferSize];
};

namespace pc::detail {
// Read and Eof by way of the run-time: the charged ones, and those that
// find the buffer used up.
char ReadByRunTime(TextFile& f);
bool EofByRunTime(TextFile& f);
}  // namespace pc::detail

// Binds a file variable to a name (its first 79 characters).  Never fails.
void Assign(TextFile& f, std::string_view name);
// Opens the bound file for reading, read only.  On failure the variable
// stays closed and the I/O result holds the DOS code (2, 3, 4 or 5).
void Reset(TextFile& f);
// Reads one character: every byte unchanged, 13, 10 and 26 included; at the
// end of the file the byte 26, without error.
inline char Read(TextFile& f) {
  if (f.pos < f.machineOnly.inlineEnd) return static_cast<char>(f.buffer[f.pos++]);
  return pc::detail::ReadByRunTime(f);
}
// True at the end of the file or when the next byte is 26, which stays
// unread.  May read ahead, and so fail with a read error.
inline bool Eof(TextFile& f) {
  if (f.pos < f.machineOnly.inlineEnd) return f.buffer[f.pos] == 26;
  return pc::detail::EofByRunTime(f);
}
void Close(TextFile& f);

// The I/O check: after a failed operation, the error stop with its code.
inline void IOCheck(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
  if (pc::detail::inOutRes != 0) pc::detail::RunError(pc::detail::inOutRes, {file, line});
}

// The text screen: a text, or a text and the line end CR LF.
void Write(std::string_view cp866);
void WriteLn(std::string_view cp866);
void WriteLn();

// Seeds the random generator from the time of day.
void Randomize();
// A number from 0 to range - 1, each equally likely (0 for a range of 0).
std::uint16_t Random(std::uint16_t range);

// Ends the program with an exit code; nothing more runs.
[[noreturn]] void Halt(std::uint8_t code);
