// Tests of the player's choice of machine: what EGGCATCH_MACHINE's values
// choose, and what the environment gives.
#include "host/common/machine_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pc {
namespace {

TEST(MachineChoice, TheVariableChoosesThePeriodPcUnlessItSaysIdeal) {
  struct Case {
    const char* value;  // nullptr: not set
    const char* machine;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, "period", false}, {"", "period", false},        {"period", "period", false},
      {"ideal", "ideal", false},  {"IDEAL", "period", true},    {"ideal ", "period", true},
      {"fast", "period", true},   {"periodic", "period", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    std::string warning;
    const MachineConfig config = MachineNamed(c.value, &warning);
    EXPECT_STREQ(config.costs.name, c.machine);
    EXPECT_EQ(config.costs.spinTurn,
              (std::string(c.machine) == "ideal" ? kIdealPc : kPeriodPc).spinTurn);
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
    if (c.warned) {
      EXPECT_NE(warning.find(c.value), std::string::npos) << warning;
    }
  }
}

TEST(MachineChoice, TheEnvironmentIsRead) {
  const char* saved = std::getenv(kMachineVariable);
  const std::string previous = saved ? saved : "";
  setenv(kMachineVariable, "ideal", 1);
  EXPECT_STREQ(MachineFromEnvironment().costs.name, "ideal");
  unsetenv(kMachineVariable);
  EXPECT_STREQ(MachineFromEnvironment().costs.name, "period");
  if (saved) setenv(kMachineVariable, previous.c_str(), 1);
}

}  // namespace
}  // namespace pc
