// The gamepad's table, and its presses as controls go down.
#include "host/common/gamepad.h"

#include <array>

namespace pc {
namespace {

struct Binding {
  PadControls controls;  // all of them down
  HostKey key;
};

constexpr PadControls Both(PadControl a, PadControl b) {
  return static_cast<PadControls>(Bit(a) | Bit(b));
}

// The shoulders and triggers are the corners of their side of the pad.  The
// face buttons are read as a square with the left and the top button as its
// upper row, as fighting games read them.  The d-pad counts by its
// diagonals only: a lone direction names no corner.
constexpr std::array kBindings{
    Binding{Bit(PadControl::LeftShoulder), HostKey::Home},
    Binding{Bit(PadControl::LeftTrigger), HostKey::End},
    Binding{Bit(PadControl::RightShoulder), HostKey::PageUp},
    Binding{Bit(PadControl::RightTrigger), HostKey::PageDown},
    Binding{Bit(PadControl::West), HostKey::Home},
    Binding{Bit(PadControl::South), HostKey::End},
    Binding{Bit(PadControl::North), HostKey::PageUp},
    Binding{Bit(PadControl::East), HostKey::PageDown},
    Binding{Both(PadControl::Up, PadControl::Left), HostKey::Home},
    Binding{Both(PadControl::Down, PadControl::Left), HostKey::End},
    Binding{Both(PadControl::Up, PadControl::Right), HostKey::PageUp},
    Binding{Both(PadControl::Down, PadControl::Right), HostKey::PageDown},
    Binding{Bit(PadControl::Start), HostKey::Escape},
    Binding{Bit(PadControl::Back), HostKey::Escape},
};

constexpr PadControls kTriggers = Both(PadControl::LeftTrigger, PadControl::RightTrigger);

}  // namespace

Gamepad::Gamepad(const PadRebinds& rebinds) {
  for (const PadRebind& r : rebinds) {
    rebound_ = static_cast<PadControls>(rebound_ | Bit(r.control));
    reboundTo_[static_cast<int>(r.control)] = r.to;
  }
}

Gamepad::Keys Gamepad::Press(PadControls held) {
  Keys keys;
  const auto press = [&](PadControls controls, HostKey key) {
    const bool now = (held & controls) == controls;
    const bool before = (held_ & controls) == controls;
    if (now && !before && key != HostKey::Character) {
      HostKeyEvent e;
      e.key = key;
      keys.push_back(e);
    }
  };
  for (const Binding& b : kBindings) {
    // A control the player set sends what they set instead of its own key.
    if ((b.controls & rebound_) == b.controls) continue;
    press(b.controls, b.key);
  }
  for (int c = 0; c < kPadControls; ++c) {
    const PadControls bit = Bit(static_cast<PadControl>(c));
    if (rebound_ & bit) press(bit, reboundTo_[c]);
  }
  held_ = held;
  return keys;
}

Gamepad::Keys Gamepad::Set(PadControl control, bool down) {
  const PadControls bit = Bit(control);
  return Press(down ? static_cast<PadControls>(held_ | bit)
                    : static_cast<PadControls>(held_ & static_cast<PadControls>(~bit)));
}

bool Gamepad::TriggerHeld(PadControl trigger, double depth) const {
  const bool held = (held_ & Bit(trigger)) != 0;
  return depth >= (held ? kTriggerUp : kTriggerDown);
}

Gamepad::Keys Gamepad::SetTrigger(PadControl trigger, double depth) {
  return Set(trigger, TriggerHeld(trigger, depth));
}

Gamepad::Keys Gamepad::Update(PadControls buttons, double leftTrigger, double rightTrigger) {
  PadControls held = static_cast<PadControls>(buttons & static_cast<PadControls>(~kTriggers));
  if (TriggerHeld(PadControl::LeftTrigger, leftTrigger)) {
    held = static_cast<PadControls>(held | Bit(PadControl::LeftTrigger));
  }
  if (TriggerHeld(PadControl::RightTrigger, rightTrigger)) {
    held = static_cast<PadControls>(held | Bit(PadControl::RightTrigger));
  }
  return Press(held);
}

}  // namespace pc
