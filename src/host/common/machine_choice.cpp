// The player's choice of machine, from the environment.
#include "host/common/machine_choice.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pc {

MachineConfig MachineNamed(const char* value, std::string* warning) {
  MachineConfig config;
  config.costs = kPeriodPc;
  if (value == nullptr || *value == '\0') return config;
  const std::string_view name(value);
  if (name == kIdealPc.name) {
    config.costs = kIdealPc;
  } else if (name != kPeriodPc.name && warning) {
    *warning = std::string(kMachineVariable) + "=" + std::string(name) + " names no machine (" +
               kPeriodPc.name + " or " + kIdealPc.name + "): the " + kPeriodPc.name + " PC it is";
  }
  return config;
}

MachineConfig MachineFromEnvironment() {
  std::string warning;
  const MachineConfig config = MachineNamed(std::getenv(kMachineVariable), &warning);
  if (!warning.empty()) std::fprintf(stderr, "eggcatch: %s\n", warning.c_str());
  return config;
}

}  // namespace pc
