// The host's files as the run-time's file services reach them: open for
// reading, read a block, close.  Failures come back as the DOS error codes
// that the run-time reports (2 not found, 3 path not found, 4 no free
// handle, 5 access denied, 100 read error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Opens `name` (relative to the machine's current folder) read-only.
  // Returns a handle >= 0, or minus the DOS error code.
  virtual int Open(std::string_view name) = 0;
  // Reads up to `size` bytes; returns the count (0 at the end) or minus the
  // DOS error code.
  virtual long Read(int handle, std::uint8_t* buffer, std::size_t size) = 0;
  virtual void Close(int handle) = 0;
};

// The host's real files below one folder, through POSIX calls.
class PosixFiles final : public HostFiles {
 public:
  // `folder` empty: the process's current folder.
  explicit PosixFiles(std::string folder = {});
  // Closes whatever the program left open, as DOS does at a program's end.
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;
  int Open(std::string_view name) override;
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override;
  void Close(int handle) override;

  // Handles that may be open at once, as DOS gives a program 15 beside the
  // five standard ones.
  static constexpr int kMaxOpen = 15;

 private:
  std::string folder_;
  std::vector<int> open_;
};

// Maps a host errno value from open() to the DOS error code.
int DosErrorOfErrno(int error);

}  // namespace pc
