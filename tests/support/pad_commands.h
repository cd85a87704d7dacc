// The writing end of the virtual pad's commands: the FIFO that the test
// build eggcatch_virtual_pad reads one command a line from ("plug NAME",
// "button NAME 0|1", ...).  The end-to-end tests and the benchmark work the
// pad through it; its close ends the program's pad thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace testing_support {

class PadCommands {
 public:
  PadCommands() = default;
  ~PadCommands() { Close(); }
  PadCommands(const PadCommands&) = delete;
  PadCommands& operator=(const PadCommands&) = delete;

  // Opens `fifo` for writing once `program` has opened it for reading,
  // within `limit`; false if the program did not (or has gone).  A program
  // gone later makes a write fail instead of ending this process.
  bool Open(const std::filesystem::path& fifo, pid_t program, std::chrono::milliseconds limit);
  bool IsOpen() const { return fd_ >= 0; }
  // One command, its newline added; false if it was not written whole.
  bool Send(const std::string& command);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace testing_support
