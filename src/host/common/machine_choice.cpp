// The player's choice of machine, from the environment.
#include "host/common/machine_choice.h"

#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// ASCII letters compared without their case.
bool SameName(std::string_view value, std::string_view name) {
  if (value.size() != name.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string ShownValue(std::string_view value, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    std::string piece;
    if (byte == '\\') {
      piece = "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      piece = static_cast<char>(byte);
    } else {
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    }
    if (shown.size() + piece.size() > limit) return shown + "...";
    shown += piece;
  }
  return shown;
}

MachineChoice ChooseMachine(const char* value) {
  MachineChoice choice;
  choice.config.costs = kPeriodPc;
  if (value == nullptr || *value == '\0') return choice;
  const std::string_view name(value);
  if (SameName(name, kIdealPc.name)) {
    choice.config.costs = kIdealPc;
  } else if (!SameName(name, kPeriodPc.name)) {
    choice.warning = std::string(kMachineVariable) + "=" + ShownValue(name) +
                     " names no machine (" + kPeriodPc.name + " or " + kIdealPc.name + "): the " +
                     kPeriodPc.name + " PC it is";
  }
  return choice;
}

MachineConfig MachineFromEnvironment() {
  const MachineChoice choice = ChooseMachine(std::getenv(kMachineVariable));
  if (!choice.warning.empty()) std::fprintf(stderr, "eggcatch: %s\n", choice.warning.c_str());
  return choice.config;
}

}  // namespace pc
