// Other programs as the tests and the benchmark run them: started with
// their own folder, environment and output files, waited for with a time
// limit (and their peak memory), and a virtual X display of their own
// (Xvfb on a display number it picks itself).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct SpawnOptions {
  std::filesystem::path folder;  // empty: this process's own
  // Changes to this process's environment: a name and its value; an empty
  // value unsets it.
  std::map<std::string, std::string> env;
  // Standard output and error; empty: /dev/null.  Standard input is
  // /dev/null.
  std::filesystem::path out, err;
  // A descriptor of this process to be the standard output instead (the
  // write end of a pipe, say); -1: `out`.
  int outFd = -1;
  // Standard descriptors (0, 1, 2) the program starts with closed.
  std::vector<int> closed;
};

// Starts `argv` (the program found on PATH) with every signal at its
// default and none blocked; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

struct ChildEnd {
  // The exit code, or 128 + the signal that ended it; nothing when it had
  // to be killed at the time limit.
  std::optional<int> code;
  long maxRssKb = 0;  // peak resident memory
};

// Waits for a child to end, up to `limit`; kills it if it is still running
// then.
ChildEnd Reap(pid_t pid, std::chrono::milliseconds limit);
// The child's end if it has ended, without waiting.
std::optional<ChildEnd> TryReap(pid_t pid);
// True while the child runs (it is not reaped by asking).
bool Running(pid_t pid);

// An Xvfb for the lifetime of the object, of 1280 x 1024 pixels of 24 bits
// unless `screen` ("WxHxD", as Xvfb's -screen takes it) says otherwise.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or empty when Xvfb did not start.
  const std::string& name() const { return name_; }
  // The server's process (to stop and continue it, as a display that hangs).
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing_support
