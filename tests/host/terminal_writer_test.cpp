// The text screen on the terminal: code page 866 to UTF-8 and CR LF to the
// host's line end, however the program splits its writes; each write on its
// way at once; a write the host refuses is a failure that sends the stop's
// message to the error stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/terminal_text.h"

namespace pc {
namespace {

// What the terminal receives for a series of writes.
std::string Shown(const std::vector<std::string>& writes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    TerminalWriter text(out);
    for (const std::string& w : writes) text.Write(w);
  }
  std::fclose(out);
  std::string shown(buffer, size);
  std::free(buffer);
  return shown;
}

TEST(TerminalWriter, WritesUtf8WithTheHostLineEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain line", {"Runtime error 002 at 1A2B:0010.\r\n"}, "Runtime error 002 at 1A2B:0010.\n"},
      {"line end written apart", {"^C", "\r\n"}, "^C\n"},
      {"CR and LF written apart", {"Score 5\r", "\n", "next"}, "Score 5\nnext"},
      // "Яйцехват" and box-drawing bytes of code page 866.
      {"Cyrillic", {"\x9F\xA9\xE6\xA5\xE5\xA2\xA0\xE2\r\n"}, "Яйцехват\n"},
      {"box drawing", {"\xC9\xCD\xBB"}, "╔═╗"},
      {"lone LF", {"a\nb"}, "a\nb"},
      {"lone CR returns the cursor", {"ab\rc"}, "ab\rc"},
      {"two CRs then LF", {"x\r\r\n"}, "x\r\n"},
      {"CR at the very end is kept", {"end\r"}, "end\r"},
      {"empty lines", {"\r\n\r\n"}, "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.writes), c.shown) << c.name;
  }
}

TEST(TerminalWriter, EveryWriteIsOnTheTerminalAtOnce) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  TerminalWriter text(out);
  // open_memstream's buffer and size are brought up to date by a flush.
  EXPECT_TRUE(text.Write("\x8F\xE0\xA8\xA2\xA5\xE2\r\n"));  // "Привет"
  EXPECT_EQ(std::string(buffer, size), "Привет\n");
  EXPECT_TRUE(text.Write("Score 5"));
  EXPECT_EQ(std::string(buffer, size), "Привет\nScore 5");
  text.Finish();
  std::fclose(out);
  std::free(buffer);
}

// A stream to write into and what came out of it.
class Memory {
 public:
  Memory() : file_(open_memstream(&buffer_, &size_)) {}
  ~Memory() {
    std::fclose(file_);
    std::free(buffer_);
  }
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

TEST(TerminalWriter, AWriteTheHostRefusesFailsAndTheStopGoesToTheErrorStream) {
  // A pipe whose reader has gone fails with EPIPE once SIGPIPE is ignored,
  // as the program ignores it.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  enum class Output { Fine, FullDisk, ReaderGone };
  struct Case {
    const char* what;
    Output output;
    std::vector<std::string> writes;
    std::vector<bool> written;  // what each write returns
    std::string shown;          // on the output, the stop's message included
    std::string errors;         // on the error stream
  };
  const std::string stop = "Runtime error 101 at 1A2B:0010.\r\n";
  const Case cases[] = {
      {"fine",
       Output::Fine,
       {"a\r\n", "b"},
       {true, true},
       "a\nbRuntime error 101 at 1A2B:0010.\n",
       ""},
      {"full disk",
       Output::FullDisk,
       {"a\r\n", "b"},
       {false, false},
       "",
       "Runtime error 101 at 1A2B:0010.\n"},
      {"full disk, the stop its first write",
       Output::FullDisk,
       {},
       {},
       "",
       "Runtime error 101 at 1A2B:0010.\n"},
      {"reader gone",
       Output::ReaderGone,
       {"a\r\n"},
       {false},
       "",
       "Runtime error 101 at 1A2B:0010.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* out = nullptr;
    Memory fine;
    if (c.output == Output::Fine) out = fine.file();
    if (c.output == Output::FullDisk) out = std::fopen("/dev/full", "w");
    if (c.output == Output::ReaderGone) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);
      out = fdopen(ends[1], "w");
    }
    ASSERT_NE(out, nullptr);
    Memory errors;
    {
      TerminalWriter text(out, errors.file());
      for (std::size_t i = 0; i < c.writes.size(); ++i) {
        EXPECT_EQ(text.Write(c.writes[i]), c.written[i]) << c.writes[i];
      }
      EXPECT_EQ(text.Failed(), !c.written.empty() && !c.written.back());
      text.WriteStop(stop);
    }
    EXPECT_EQ(errors.text(), c.errors);
    if (c.output == Output::Fine) {
      EXPECT_EQ(fine.text(), c.shown);
    }
    if (out != fine.file()) std::fclose(out);
  }
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace pc
