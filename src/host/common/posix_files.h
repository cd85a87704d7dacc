// The host's real files below one folder, through POSIX calls, with host
// errors mapped to the DOS error codes that the run-time reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/host_files.h"

namespace pc {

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
