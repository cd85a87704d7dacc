// Starting and stopping the private sound server (see the header).
#include "support/pulse_server.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts `argv` with exactly `env` as its environment, its output and
// errors appended to `log`.
pid_t SpawnLogged(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const fs::path& log) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  // The parent gets the child's pid, or -1 when fork failed, which StopProcess and Alive both
  // accept as no process.
  if (pid != 0) return pid;
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  // Its own process group, so that a stop reaches whatever it starts.
  setpgid(0, 0);
  // `flat` owns the text that `envp` points into, so it is filled completely before any pointer is
  // taken: a later push_back could move the strings.
  std::vector<std::string> flat;
  for (const auto& [k, v] : env) flat.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (std::string& e : flat) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The program is looked up in the PATH of the test itself, not in the one in `envp`, which only
  // the started program sees.
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

// True while the child runs. A child that has ended is reaped by this call, so its exit status
// cannot be fetched afterwards.
bool Alive(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  // The group takes in whatever the process started; the process is also signalled by itself,
  // since it may not have reached its setpgid yet.
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  const auto end = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Ends when the child is reaped, or at once when waitpid fails; after 5 s of asking, SIGKILL
  // settles it.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The command's standard output, or nullopt when it could not start, died of a signal or returned
// other than 0. A success that printed nothing gives an empty string, which still counts as an
// answer.
std::optional<std::string> Capture(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Makes one shell word of any text: a quote inside closes the quoting, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

SoundServer::SoundServer(const fs::path& folder, const Options& options)
    : folder_(folder), socket_(folder / "native"), options_(options) {
  // A socket's path has room for 107 bytes: a deep folder gets a link of
  // a short name to it.
  if (socket_.string().size() > 100) {
    char link[] = "/tmp/eggcatch-sound-XXXXXX";
    // mkdtemp fills in the X's and creates the folder, and the socket itself is then placed in it;
    // the log and the state stay in `folder_`. If it fails, the long path is kept.
    if (mkdtemp(link)) {
      shortcut_ = link;
      socket_ = shortcut_ / "native";
    }
  }
}

// Ownership of the processes and the short folder passes over: `other` is left with an empty
// `shortcut_` and pids of -1, so its destructor neither stops the server nor removes the folder of
// the socket in use.
SoundServer::SoundServer(SoundServer&& other) noexcept
    : folder_(std::move(other.folder_)),
      socket_(std::move(other.socket_)),
      shortcut_(std::move(other.shortcut_)),
      options_(other.options_),
      env_(std::move(other.env_)) {
  other.shortcut_.clear();
  for (int i = 0; i < 4; ++i) {
    pids_[i] = other.pids_[i];
    other.pids_[i] = -1;
  }
}

SoundServer::~SoundServer() { Stop(); }

// Leaves `folder_` and the log in it; only the short folder is removed. Pids of -1 and an empty
// `shortcut_` make a second call harmless.
void SoundServer::Stop() {
  // The PulseAudio service first, the graph's own daemons after it.
  for (int i = 3; i >= 0; --i) {
    StopProcess(pids_[i]);
    pids_[i] = -1;
  }
  if (!shortcut_.empty()) {
    std::error_code ec;
    fs::remove_all(shortcut_, ec);
    shortcut_.clear();
  }
}

std::map<std::string, std::string> SoundServer::ClientEnvironment() const {
  return {{"PULSE_SERVER", Address()},
          {"PULSE_RUNTIME_PATH", (folder_ / "run").string()},
          {"PULSE_STATE_PATH", (folder_ / "state").string()},
          {"PULSE_SINK", options_.sink}};
}

std::string SoundServer::Log() const {
  std::ifstream in(folder_ / "server.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values of the environment are quoted, but `arguments` goes to the shell as it is, so that
// "pactl info" splits into a command and its argument. Error messages are dropped; callers learn
// only that it failed.
std::optional<std::string> SoundServer::Tool(const std::string& arguments) const {
  std::string env;
  for (const auto& [k, v] : ClientEnvironment()) env += k + "=" + Quoted(v) + " ";
  return Capture("env " + env + arguments + " 2>/dev/null");
}

std::optional<SoundServer> SoundServer::Start(const fs::path& folder, const Options& options,
                                              std::string* why) {
  std::error_code ec;
  // Whatever the folder held is deleted, so it must be one that nothing else needs. StartAgain
  // does not come through here, and so keeps the log of the killed server.
  fs::remove_all(folder, ec);
  for (const char* sub : {"run", "state", "home", "config"}) {
    fs::create_directories(folder / sub, ec);
    fs::permissions(folder / sub, fs::perms::owner_all, ec);
  }
  // Made before any process starts, so that each early return below stops, through the destructor,
  // those already running.
  SoundServer server(folder, options);
  const fs::path log = folder / "server.log";
  const std::string rate = std::to_string(options.rate);
  // The server's environment: its own folders only, no D-Bus, no display.
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
      {"HOME", (folder / "home").string()},
      {"XDG_RUNTIME_DIR", (folder / "run").string()},
      {"XDG_CONFIG_HOME", (folder / "config").string()},
      {"XDG_STATE_HOME", (folder / "state").string()},
      {"PULSE_RUNTIME_PATH", (folder / "run").string()},
      {"PULSE_STATE_PATH", (folder / "state").string()},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
  };
  // Copied before the PipeWire branch adds to `env`; the copy is what SpawnPulseAudio uses, also
  // for a restart.
  server.env_ = env;
  if (options.kind == SoundServerKind::PulseAudio) {
    // Its own daemon.conf, read in place of /etc/pulse/daemon.conf: the
    // scheduling that PulseAudio ships with (and a desktop's has), or none.
    fs::create_directories(folder / "config" / "pulse", ec);
    const char* yes = options.realtime ? "yes" : "no";
    const fs::path conf = folder / "config" / "pulse" / "daemon.conf";
    server.env_["PULSE_CONFIG"] = conf.string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server reads it.
    std::ofstream(conf) << "high-priority = " << yes
                        << "\nnice-level = -11\nrealtime-scheduling = " << yes
                        << "\nrealtime-priority = 5\n";
    server.pids_[0] = server.SpawnPulseAudio();
  } else {
    // PipeWire: a session bus of its own, the graph, its session manager,
    // and the PulseAudio service on our socket.  The null sink is made
    // through that service, as a PulseAudio client would.
    const fs::path conf = folder / "config" / "pipewire" / "pipewire-pulse.conf.d";
    fs::create_directories(conf, ec);
    std::ofstream(conf / "socket.conf")
        << "pulse.properties = { server.address = [ \"unix:" << server.socket_.string()
        << "\" ] }\n";
    env["PIPEWIRE_RUNTIME_DIR"] = (folder / "run").string();
    const fs::path bus = folder / "run" / "bus";
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus.string();
    server.pids_[0] = SpawnLogged({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--address=unix:path=" + bus.string()},
                                  env, log);
    // Gives up silently after 5 s; a daemon that ended is reported by AwaitAnswer, which looks at
    // each pid.
    auto await = [](const fs::path& path) {
      const auto end = Clock::now() + std::chrono::seconds(5);
      while (!fs::exists(path) && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    // Each daemon connects to a socket of one started before it, so the bus must exist before the
    // graph starts, and the graph's socket before the session manager and the PulseAudio service.
    await(bus);
    server.pids_[1] = SpawnLogged({"pipewire"}, env, log);
    await(folder / "run" / "pipewire-0");
    server.pids_[2] = SpawnLogged({"wireplumber"}, env, log);
    server.pids_[3] = SpawnLogged({"pipewire-pulse"}, env, log);
  }
  if (!server.AwaitAnswer(why)) return std::nullopt;
  // PulseAudio got its null sink on the command line; here it can be made only now that the
  // service answers, and must exist before it can be the default.
  if (options.kind == SoundServerKind::PipeWire) {
    const std::string load = "pactl load-module module-null-sink sink_name=" + options.sink +
                             " rate=" + rate + " channels=1 format=float32le";
    if (!server.Tool(load) || !server.Tool("pactl set-default-sink " + options.sink)) {
      if (why) *why = "the null sink could not be made:\n" + server.Log();
      return std::nullopt;
    }
  }
  return server;
}

// Shared by Start and StartAgain, so a restarted server has the same socket, sink and scheduling.
// With -n no default script is loaded, which leaves just the two modules named here, and the idle
// time of -1 keeps the server up while it has no clients.
pid_t SoundServer::SpawnPulseAudio() const {
  const std::string rate = std::to_string(options_.rate);
  const std::string yes = options_.realtime ? "yes" : "no";
  return SpawnLogged(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
       "--high-priority=" + yes, "--realtime=" + yes, "--log-target=stderr",
       "--log-level=" + options_.logLevel, "--log-time=1",
       "--load=module-null-sink sink_name=" + options_.sink + " rate=" + rate +
           " channels=1 format=float32le",
       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()},
      env_, folder_ / "server.log");
}

SoundServer::Scheduling SoundServer::ThreadScheduling() const {
  Scheduling s;
  for (const pid_t pid : pids_) {
    if (pid <= 0) continue;
    std::error_code ec;
    // With `ec`, a process that has gone gives an empty listing instead of an exception.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
      // The kernel may report the reset-on-fork flag together with the policy, which would spoil
      // the comparisons below. An error of -1 stays negative after the mask, so a thread that
      // ended since the listing is skipped.
      const int policy = sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
      if (policy < 0) continue;
      ++s.threads;
      if (policy == SCHED_FIFO || policy == SCHED_RR) ++s.realtime;
    }
  }
  return s;
}

bool SoundServer::AwaitAnswer(std::string* why) const {
  // Up once its socket answers.
  const auto end = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Checked on each round, so a server that fails at start-up is reported with its log at once
    // and not after the full 10 s.
    for (const pid_t pid : pids_) {
      if (pid > 0 && !Alive(pid)) {
        if (why) *why = "the sound server ended at start-up:\n" + Log();
        return false;
      }
    }
    // The file alone proves nothing about the server, so pactl must also succeed; looking for the
    // file first saves running pactl in vain.
    if (fs::exists(socket_) && Tool("pactl info")) {
      if (options_.realtimeMainThread && options_.kind == SoundServerKind::PulseAudio) {
        sched_param param{};
        param.sched_priority = 5;
        // Given a process's pid, this changes its main thread only. Done here and not in Start, so
        // that a restarted server gets it too; being refused counts as a failed start.
        if (sched_setscheduler(pids_[0], SCHED_FIFO, &param) != 0) {
          if (why) *why = "the sound server's main thread could not be made real-time";
          return false;
        }
      }
      return true;
    }
    if (Clock::now() > end) {
      if (why) *why = "the sound server did not answer within 10 s:\n" + Log();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Does nothing for PipeWire or when the server is already killed. SIGKILL leaves the server no
// chance to remove its socket, so the file is removed here, and AwaitAnswer then waits for the new
// server's own.
void SoundServer::Kill() {
  if (options_.kind != SoundServerKind::PulseAudio || pids_[0] < 0) return;
  kill(pids_[0], SIGKILL);
  waitpid(pids_[0], nullptr, 0);
  pids_[0] = -1;
  std::error_code ec;
  fs::remove(socket_, ec);
}

bool SoundServer::StartAgain(std::string* why) {
  if (options_.kind != SoundServerKind::PulseAudio) {
    if (why) *why = "only a PulseAudio server is started again";
    return false;
  }
  // Starts a new process only after Kill has set the pid to -1; with a server still running, this
  // only waits for its answer.
  if (pids_[0] < 0) pids_[0] = SpawnPulseAudio();
  return AwaitAnswer(why);
}

}  // namespace testing_support
