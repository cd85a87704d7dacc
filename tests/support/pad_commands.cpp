// The virtual pad's command FIFO, written.
#include "support/pad_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "support/processes.h"

namespace testing_support {

bool PadCommands::Open(const std::filesystem::path& fifo, pid_t program,
                       std::chrono::milliseconds limit) {
  Close();
  signal(SIGPIPE, SIG_IGN);
  const auto end = std::chrono::steady_clock::now() + limit;
  // Opening a FIFO for writing without blocking fails until its reader has
  // it open.
  while (std::chrono::steady_clock::now() < end && Running(program)) {
    fd_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd_ >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return fd_ >= 0;
}

bool PadCommands::Send(const std::string& command) {
  const std::string line = command + "\n";
  return fd_ >= 0 && write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

void PadCommands::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace testing_support
