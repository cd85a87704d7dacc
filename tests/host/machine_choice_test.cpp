// Tests of the player's choice of machine: what EGGCATCH_MACHINE's values
// choose, how a value that names no machine is shown to the player, and
// what the environment gives.
#include "host/common/machine_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pc {
namespace {

TEST(MachineChoice, TheVariableChoosesThePeriodPcUnlessItSaysIdealInAnyCase) {
  struct Case {
    const char* value;  // nullptr: not set
    const char* machine;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, "period", false},
      {"", "period", false},
      {"period", "period", false},
      {"ideal", "ideal", false},
      {"IDEAL", "ideal", false},
      {"Ideal", "ideal", false},
      {"iDeAl", "ideal", false},
      {"PERIOD", "period", false},
      {"ideal ", "period", true},
      {" ideal", "period", true},
      {"fast", "period", true},
      {"periodic", "period", true},
      {"idea", "period", true},
      {"ideal\n", "period", true},
      {"\xc4\xb0"
       "deal",
       "period", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    const MachineChoice choice = ChooseMachine(c.value);
    EXPECT_STREQ(choice.config.costs.name, c.machine);
    EXPECT_EQ(choice.config.costs.spinTurn,
              (std::string(c.machine) == "ideal" ? kIdealPc : kPeriodPc).spinTurn);
    EXPECT_EQ(!choice.warning.empty(), c.warned) << choice.warning;
  }
}

// A bad value reaches the terminal with no byte that could steer it, and
// no longer than a line.
TEST(MachineChoice, ABadValueIsShownEscapedAndCut) {
  const std::string longValue(100'000, 'x');
  struct Case {
    const char* what;
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"printable", "fast", "fast"},
      {"a space and punctuation", "a b=\"c\"", "a b=\"c\""},
      {"an escape sequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"a line end and a tab", "a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
      {"a backslash", "a\\x41", "a\\\\x41"},
      {"delete and bytes above ASCII", "\x7f\xc3\xa9\xff", "\\x7f\\xc3\\xa9\\xff"},
      {"exactly 40 characters", std::string(40, 'y'), std::string(40, 'y')},
      {"41 characters", std::string(41, 'y'), std::string(40, 'y') + "..."},
      {"100 KB", longValue, std::string(40, 'x') + "..."},
      // An escape is never cut in two: ten fill the 40 characters, and the
      // eleventh is left out whole.
      {"escapes at the cut", std::string(20, '\x01'),
       [] {
         std::string s;
         for (int i = 0; i < 10; ++i) s += "\\x01";
         return s + "...";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownValue(c.value), c.shown);
    const MachineChoice choice = ChooseMachine(c.value.c_str());
    EXPECT_EQ(choice.warning, std::string("EGGCATCH_MACHINE=") + c.shown +
                                  " names no machine (period or ideal): the period PC it is");
    for (const char ch : choice.warning) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << int{byte};
    }
  }
}

TEST(MachineChoice, TheEnvironmentIsRead) {
  const char* saved = std::getenv(kMachineVariable);
  const std::string previous = saved ? saved : "";
  setenv(kMachineVariable, "ideal", 1);
  EXPECT_STREQ(MachineFromEnvironment().costs.name, "ideal");
  setenv(kMachineVariable, "IDEAL", 1);
  EXPECT_STREQ(MachineFromEnvironment().costs.name, "ideal");
  unsetenv(kMachineVariable);
  EXPECT_STREQ(MachineFromEnvironment().costs.name, "period");
  if (saved) setenv(kMachineVariable, previous.c_str(), 1);
}

}  // namespace
}  // namespace pc
