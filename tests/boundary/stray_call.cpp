// A file of the game gone astray, for the boundary's tests: it declares a
// function of the machine by hand, so that it compiles without any header
// of the machine, asks the host for its environment, reads the host's clock
// and starts a thread of its own.  The symbol check must catch all four.
// It is built as the game is, and linked nowhere.
#include <chrono>
#include <thread>

namespace pc {
class Machine;
Machine& CurrentMachine();
}  // namespace pc

extern "C" char* getenv(const char* name);

void StrayCalls(char** home, long long* now) {
  pc::CurrentMachine();
  *home = getenv("HOME");
  *now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::thread([] {}).join();
}
