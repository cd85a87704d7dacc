// Starting, waiting for and killing other programs, and Xvfb.
#include "support/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

// Starts child programs with posix_spawnp and collects them with wait4, which hands over a child's
// peak memory together with its exit status. A pid from Spawn stays a zombie after its program
// ends until Reap or TryReap collects it, while Running only looks. Once collected, a pid must not
// be used again, since the system may give the number to another process. VirtualDisplay is built
// on the same calls, plus a pipe on which the server reports its display.
extern char** environ;

namespace testing_support {

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // A name that the options mention is dropped here even when its value is empty, so the loop
    // below can replace it or leave it unset.
    if (options.env.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : options.env) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  // These arrays point into the strings of `argv` and `env`, so neither may change until the spawn
  // is done; both end in a null pointer, as exec requires.
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);

  const std::string out = options.out.empty() ? "/dev/null" : options.out.string();
  const std::string err = options.err.empty() ? "/dev/null" : options.err.string();
  const std::string folder = options.folder.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (const int fd : options.closed) posix_spawn_file_actions_addclose(&actions, fd);
  // The actions run in the order they were added: relative `out` and `err` paths are opened before
  // the folder changes, so they resolve against this process's folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Whatever this process ignores or blocks, the program starts as from a
  // shell at a terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::fflush(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], &actions, &attributes, a.data(), e.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

namespace {

ChildEnd EndOf(int status, const rusage& usage) {
  ChildEnd end;
  // An exit with 3 gives 3; death by SIGKILL (9) gives 137, the same as a plain exit with 137.
  end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  end.maxRssKb = usage.ru_maxrss;
  return end;
}

}  // namespace

std::optional<ChildEnd> TryReap(pid_t pid) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, WNOHANG, &usage) != pid) return std::nullopt;
  return EndOf(status, usage);
}

ChildEnd Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) return EndOf(status, usage);
    // No such child, for instance one already reaped: the result has no code, just as after a
    // time-out, but its peak memory is 0.
    if (r < 0) return {};
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // This wait may block because SIGKILL cannot be caught; it leaves no zombie and fills in the
      // peak memory.
      wait4(pid, &status, 0, &usage);
      ChildEnd killed;
      killed.maxRssKb = usage.ru_maxrss;
      return killed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool Running(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped later. While the child still runs, si_pid stays 0.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Xvfb writes the number of the display it took to the pipe.
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                "tcp", "-noreset"});
  // With this copy of the write end open, the read below would never see end of file if Xvfb died
  // without reporting.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    // A stopped server would not act on SIGTERM until continued, and Reap would wait out its whole
    // limit.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    Reap(pid_, std::chrono::milliseconds(5000));
  }
}

}  // namespace testing_support
