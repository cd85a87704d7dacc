// Gamepads as host keys, which every face then hands to MapHostKey like its
// keyboard's: the shoulders and triggers, the face buttons and the d-pad's
// diagonals are Home, End, PgUp and PgDn, Start and Back are Esc, so a pad
// gives the game the very keystrokes of the keyboard.  A face or the player
// may set any control to another key (PadRebind): the window makes Start
// its pause.  Controls are named
// by their place on the pad, not by their labels, so that every make of pad
// plays the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/host_key.h"

namespace pc {

// The web face takes these as bit numbers from the page (web/page.js), in
// this order.
enum class PadControl : std::uint8_t {
  // The four face buttons by place: bottom, right, left, top.
  South,
  East,
  West,
  North,
  LeftShoulder,
  RightShoulder,
  LeftTrigger,
  RightTrigger,
  Back,
  Start,
  // The d-pad.
  Up,
  Down,
  Left,
  Right,
};

inline constexpr int kPadControls = 14;

// A control of the player's choosing: `control` pressed sends `to`
// (HostKey::Character: nothing) instead of its own key; a d-pad direction
// set so sends it on its own, and its diagonals still send theirs.
struct PadRebind {
  PadControl control = PadControl::South;
  HostKey to = HostKey::Escape;
  friend bool operator==(const PadRebind&, const PadRebind&) = default;
};
using PadRebinds = std::vector<PadRebind>;

// A set of controls held down, one bit a control.
using PadControls = std::uint16_t;
constexpr PadControls Bit(PadControl c) {
  return static_cast<PadControls>(1u << static_cast<unsigned>(c));
}

// One pad's controls as they go down and up.  A control gives its key once,
// as it goes down (a diagonal as its second direction does), and never
// while it stays down: holding a button repeats nothing.
class Gamepad {
 public:
  using Keys = std::vector<HostKeyEvent>;

  Gamepad() = default;
  // A pad with the player's controls (the last rebind of a control wins).
  explicit Gamepad(const PadRebinds& rebinds);

  // An analogue trigger counts as held from half way down until it is let
  // back to a third of the way, so that a finger resting on it or a
  // trembling one gives one press.
  static constexpr double kTriggerDown = 0.5;
  static constexpr double kTriggerUp = 1.0 / 3.0;

  // A button went down or up; the keys it presses.
  Keys Set(PadControl control, bool down);
  // A trigger stands at `depth`, from 0 (let go) to 1 (fully down).
  Keys SetTrigger(PadControl trigger, double depth);
  // The whole pad as it stands, for faces that read it at once: the buttons
  // (the triggers' bits aside) and the depths of the two triggers.
  Keys Update(PadControls buttons, double leftTrigger, double rightTrigger);

  PadControls held() const { return held_; }

 private:
  bool TriggerHeld(PadControl trigger, double depth) const;
  Keys Press(PadControls held);

  PadControls held_ = 0;
  // The controls the player set, and what each sends.
  PadControls rebound_ = 0;
  HostKey reboundTo_[kPadControls] = {};
};

}  // namespace pc
