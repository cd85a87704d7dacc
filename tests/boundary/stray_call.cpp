// A file of the game gone astray, for the boundary's tests: it declares a
// function of the machine by hand, so that it compiles without any header
// of the machine, and it asks the host for its environment.  The symbol
// check must catch both.  It is built as the game is, and linked nowhere.
namespace pc {
class Machine;
Machine& CurrentMachine();
}  // namespace pc

extern "C" char* getenv(const char* name);

void StrayCalls(char** home) {
  pc::CurrentMachine();
  *home = getenv("HOME");
}
