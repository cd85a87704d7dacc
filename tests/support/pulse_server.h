// A private sound server for tests and the benchmark, as a player's desktop
// runs one: PulseAudio (or PipeWire's PulseAudio service) with its own
// runtime folder, one null sink at 48 kHz whose monitor can be recorded,
// and a local socket that any client of the test may use without a cookie.
// Nothing of the machine's own sound setup is read or touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testing_support {

enum class SoundServerKind { PulseAudio, PipeWire };

class SoundServer {
 public:
  struct Options {
    SoundServerKind kind = SoundServerKind::PulseAudio;
    int rate = 48000;
    std::string sink = "eggcatch";
    std::string logLevel = "notice";  // PulseAudio's: error, warn, notice, info, debug
    // PulseAudio's threads scheduled as a desktop's server has them (there
    // through RealtimeKit; here directly, where root or RLIMIT_RTPRIO lets
    // it): the sink's thread SCHED_RR at priority 5, the main thread at
    // nice -11.  False: both at normal priority.  Set on the command line
    // and in a daemon.conf of its own, whatever the machine's says.
    bool realtime = true;
    // Also the main thread, which passes the streams' data and the sink's
    // requests for more between the clients and the sink's thread, in
    // SCHED_FIFO at 5 (where the test may: root, RLIMIT_RTPRIO): what no
    // desktop's PulseAudio does, to find out what a dropout waited for.
    bool realtimeMainThread = false;
  };

  // Starts a server with its files in `folder` (made if missing); nullopt,
  // with `why` set, when the server cannot run here.
  static std::optional<SoundServer> Start(const std::filesystem::path& folder,
                                          const Options& options, std::string* why);
  SoundServer(SoundServer&& other) noexcept;
  SoundServer& operator=(SoundServer&&) = delete;
  SoundServer(const SoundServer&) = delete;
  ~SoundServer();

  // What a client needs in its environment to reach this server and no
  // other: PULSE_SERVER and friends.
  std::map<std::string, std::string> ClientEnvironment() const;
  // "unix:<socket>", for -s of the server's tools.
  std::string Address() const { return "unix:" + socket_.string(); }
  std::string Sink() const { return options_.sink; }
  std::string Monitor() const { return options_.sink + ".monitor"; }
  SoundServerKind kind() const { return options_.kind; }
  // What the server wrote to its log.
  std::string Log() const;
  // How the server's threads run now: how many there are, and how many of
  // them in a real-time class (SCHED_FIFO or SCHED_RR).
  struct Scheduling {
    int threads = 0, realtime = 0;
  };
  Scheduling ThreadScheduling() const;

  // Runs one of the server's command-line tools against it (pactl ...);
  // its standard output, nullopt when it failed.
  std::optional<std::string> Tool(const std::string& arguments) const;

  // A PulseAudio server killed as a crash kills it (its clients see their
  // connection die), and started again on the same socket with the same
  // null sink; false, with `why` set, when it does not answer again.
  void Kill();
  bool StartAgain(std::string* why);

 private:
  SoundServer(const std::filesystem::path& folder, const Options& options);
  void Stop();
  pid_t SpawnPulseAudio() const;
  bool AwaitAnswer(std::string* why) const;

  std::filesystem::path folder_, socket_;
  std::filesystem::path shortcut_;  // a short folder for the socket, when `folder_` is deep
  Options options_;
  std::map<std::string, std::string> env_;  // the server's environment
  pid_t pids_[4] = {-1, -1, -1, -1};
};

}  // namespace testing_support
