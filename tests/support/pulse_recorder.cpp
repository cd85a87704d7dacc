// parec on a null sink's monitor, read and timed by a thread (see the header).
#include "support/pulse_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace testing_support {

std::int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Each piece that holds the sample gives an upper limit for its time, and the lowest limit wins.
// At 48000 Hz a sample lasts about 20833 ns, so for index 1000 a piece with a count of 1960 (last
// sample 1959) gives its arrival less 959 samples, about 19.98 ms.
double ArrivalClock::EarliestUpTo(double index, std::int64_t upTo) const {
  const double perSample = 1e9 / rate_;
  double best = std::numeric_limits<double>::infinity();
  for (const Arrival& a : arrivals_) {
    const double last = static_cast<double>(a.count - 1);
    if (last < index) continue;
    // Pieces are added with counts and times that never go down, so once one lies beyond either
    // limit the rest do too.
    if (last > index + 2.0 * rate_ || a.hostNs > upTo) break;
    best = std::min(best, static_cast<double>(a.hostNs) - (last - index) * perSample);
  }
  return best;
}

double ArrivalClock::HostTimeOf(double index) const {
  const double timed = EarliestUpTo(index, timedUpTo_);
  // A sample that no piece held by `timedUpTo_` is timed by the later ones; if none holds it
  // either, the result stays infinity.
  return timed < std::numeric_limits<double>::infinity() ? timed : EarliestUpTo(index, INT64_MAX);
}

MonitorRecorder::MonitorRecorder(pid_t pid, int fd, int rate)
    : pid_(pid), fd_(fd), rate_(rate), clock_(rate) {
  // Started in the body, not in the initialiser list: `reader_` is declared before the mutex, the
  // samples and the clock, which Read uses at once.
  reader_ = std::thread([this] { Read(); });
}

MonitorRecorder::~MonitorRecorder() { Stop(); }

std::unique_ptr<MonitorRecorder> MonitorRecorder::Start(const SoundServer& server, int rate,
                                                        const std::string& source,
                                                        std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (why) *why = "no pipe";
    return nullptr;
  }
  const std::map<std::string, std::string> env = server.ClientEnvironment();
  const std::string device = "--device=" + (source.empty() ? server.Monitor() : source);
  const std::string rateArg = "--rate=" + std::to_string(rate);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // Pieces of 20 ms: a recorder that asked for less would set the sink's
    // own latency below what the game's stream asks for, and so make the
    // sink less forgiving than a player's.
    execlp("parec", "parec", device.c_str(), "--format=float32le", "--channels=1", rateArg.c_str(),
           "--raw", "--latency-msec=20", "--client-name=eggcatch-test-recorder",
           static_cast<char*>(nullptr));
    // Reached only when parec could not be executed; the wait below then reports that it ended.
    _exit(127);
  }
  // With our copy of the write end closed, Read gets an end of file once parec is gone.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    if (why) *why = "fork failed";
    return nullptr;
  }
  // From here the recorder owns the process and the pipe, so the early returns below clean up
  // through its destructor.
  std::unique_ptr<MonitorRecorder> r(new MonitorRecorder(pid, fds[0], rate));
  // Recording once the first samples come (the monitor sends silence too).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (r->Count() == 0) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // Already reaped by the waitpid above, so Stop must not signal that number again.
      r->pid_ = -1;
      if (why) *why = "parec ended at once";
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > end) {
      if (why) *why = "parec recorded nothing within 5 s";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return r;
}

void MonitorRecorder::Read() {
  char buf[8192];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 50);
    if (ready == 0) {
      // Looked at only when the pipe has been empty for 50 ms, so what parec wrote before it ended
      // is still read.
      if (stopping_.load()) break;
      continue;
    }
    const ssize_t n = read(fd_, buf, sizeof buf);
    // Taken before the lock, so that waiting for a caller who holds it does not make the piece
    // look late.
    const std::int64_t now = MonotonicNs();
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    partial_.append(buf, static_cast<std::size_t>(n));
    // A read may end inside a sample: 4098 bytes give 1024 samples, and the 2 bytes left over wait
    // in `partial_` for the next read.
    const std::size_t whole = partial_.size() / sizeof(float);
    const std::size_t old = samples_.size();
    samples_.resize(old + whole);
    std::memcpy(samples_.data() + old, partial_.data(), whole * sizeof(float));
    partial_.erase(0, whole * sizeof(float));
    clock_.Add(static_cast<std::int64_t>(samples_.size()), now);
  }
}

// The order matters: parec ends first, the thread then reads what is left in the pipe, and the
// descriptor is closed only after the join, when nothing polls it. A second call finds nothing
// left to do.
void MonitorRecorder::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  stopping_.store(true);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

std::vector<float> MonitorRecorder::Samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

std::size_t MonitorRecorder::Count() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

double MonitorRecorder::HostTimeOf(double index) const {
  std::lock_guard lock(mutex_);
  return clock_.HostTimeOf(index);
}

void MonitorRecorder::TimeUpTo(std::int64_t hostNs) {
  std::lock_guard lock(mutex_);
  clock_.TimeUpTo(hostNs);
}

}  // namespace testing_support
