// The gamepad's table and its presses: each control gives the key of its
// corner by its place on the pad, a diagonal only once both its directions
// are down, a control held, pressed again or wavering gives one key, a
// trigger counts from half way down, and the keys reach the BIOS as the
// keyboard's own.
#include "host/common/gamepad.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

std::vector<HostKey> Keys(const Gamepad::Keys& events) {
  std::vector<HostKey> keys;
  for (const HostKeyEvent& e : events) keys.push_back(e.key);
  return keys;
}

using K = std::vector<HostKey>;

TEST(Gamepad, EachControlGivesItsCornerOnce) {
  struct Case {
    const char* what;
    std::vector<PadControl> down;  // in this order
    HostKey key;
  };
  const std::vector<Case> cases = {
      {"left shoulder", {PadControl::LeftShoulder}, HostKey::Home},
      {"left trigger", {PadControl::LeftTrigger}, HostKey::End},
      {"right shoulder", {PadControl::RightShoulder}, HostKey::PageUp},
      {"right trigger", {PadControl::RightTrigger}, HostKey::PageDown},
      {"left face button", {PadControl::West}, HostKey::Home},
      {"bottom face button", {PadControl::South}, HostKey::End},
      {"top face button", {PadControl::North}, HostKey::PageUp},
      {"right face button", {PadControl::East}, HostKey::PageDown},
      {"up, then left", {PadControl::Up, PadControl::Left}, HostKey::Home},
      {"left, then down", {PadControl::Left, PadControl::Down}, HostKey::End},
      {"right, then up", {PadControl::Right, PadControl::Up}, HostKey::PageUp},
      {"down, then right", {PadControl::Down, PadControl::Right}, HostKey::PageDown},
      {"Start", {PadControl::Start}, HostKey::Escape},
      {"Back", {PadControl::Back}, HostKey::Escape},
  };
  for (const Case& c : cases) {
    Gamepad pad;
    K got;
    for (const PadControl d : c.down) {
      for (const HostKey k : Keys(pad.Set(d, true))) got.push_back(k);
    }
    EXPECT_EQ(got, K{c.key}) << c.what;
    // Held on, reported down again, then let go: nothing more.
    for (const PadControl d : c.down) EXPECT_EQ(Keys(pad.Set(d, true)), K{}) << c.what;
    for (const PadControl d : c.down) EXPECT_EQ(Keys(pad.Set(d, false)), K{}) << c.what;
    EXPECT_EQ(pad.held(), 0) << c.what;
    // And once more after the release.
    got.clear();
    for (const PadControl d : c.down) {
      for (const HostKey k : Keys(pad.Set(d, true))) got.push_back(k);
    }
    EXPECT_EQ(got, K{c.key}) << c.what << ", pressed again";
  }
}

TEST(Gamepad, LoneDirectionsAndTheRestGiveNothing) {
  Gamepad pad;
  for (const PadControl d :
       {PadControl::Up, PadControl::Down, PadControl::Left, PadControl::Right}) {
    EXPECT_EQ(Keys(pad.Set(d, true)), K{});
    EXPECT_EQ(Keys(pad.Set(d, false)), K{});
  }
  // Up and down at once, as a worn d-pad may report, name no corner.
  EXPECT_EQ(Keys(pad.Set(PadControl::Up, true)), K{});
  EXPECT_EQ(Keys(pad.Set(PadControl::Down, true)), K{});
}

TEST(Gamepad, RollingTheDpadGivesEachDiagonalItReaches) {
  Gamepad pad;
  EXPECT_EQ(Keys(pad.Set(PadControl::Up, true)), K{});
  EXPECT_EQ(Keys(pad.Set(PadControl::Left, true)), K{HostKey::Home});
  EXPECT_EQ(Keys(pad.Set(PadControl::Left, false)), K{});
  EXPECT_EQ(Keys(pad.Set(PadControl::Right, true)), K{HostKey::PageUp});
  EXPECT_EQ(Keys(pad.Set(PadControl::Up, false)), K{});
  EXPECT_EQ(Keys(pad.Set(PadControl::Down, true)), K{HostKey::PageDown});
}

TEST(Gamepad, AWholePadAtOnceGivesOneKeyForEachNewPress) {
  Gamepad pad;
  const auto bits = [](std::initializer_list<PadControl> cs) {
    PadControls b = 0;
    for (const PadControl c : cs) b = static_cast<PadControls>(b | Bit(c));
    return b;
  };
  // Two buttons and a trigger come down in one reading: in the table's
  // order, the shoulders and triggers first.
  EXPECT_EQ(Keys(pad.Update(bits({PadControl::North, PadControl::LeftShoulder}), 0, 1)),
            (K{HostKey::Home, HostKey::PageDown, HostKey::PageUp}));
  // The same again: nothing.
  EXPECT_EQ(Keys(pad.Update(bits({PadControl::North, PadControl::LeftShoulder}), 0, 1)), K{});
  // Trigger bits among the buttons count for nothing: the depths decide.
  EXPECT_EQ(Keys(pad.Update(bits({PadControl::LeftTrigger}), 0, 1)), K{});
  EXPECT_EQ(pad.held(), Bit(PadControl::RightTrigger));
  // The right trigger let back, then the d-pad's diagonal in one reading.
  EXPECT_EQ(Keys(pad.Update(0, 0, 0)), K{});
  EXPECT_EQ(Keys(pad.Update(bits({PadControl::Down, PadControl::Left}), 0, 0)), K{HostKey::End});
}

TEST(Gamepad, TriggersCountFromHalfWayUntilLetBackToAThird) {
  struct Step {
    double depth;
    bool key;
  };
  const std::vector<Step> steps = {
      {0.2, false},  {0.49, false}, {0.5, true},  {0.9, false}, {0.34, false}, {0.6, false},
      {0.33, false}, {0.45, false}, {0.55, true}, {0.0, false}, {1.0, true},
  };
  for (const PadControl trigger : {PadControl::LeftTrigger, PadControl::RightTrigger}) {
    const HostKey key = trigger == PadControl::LeftTrigger ? HostKey::End : HostKey::PageDown;
    Gamepad pad;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(Keys(pad.SetTrigger(trigger, steps[i].depth)), steps[i].key ? K{key} : K{})
          << "step " << i << " at depth " << steps[i].depth;
    }
  }
}

TEST(Gamepad, KeysReachTheBiosAsTheKeyboards) {
  struct Case {
    PadControl control;
    KeyStroke stroke;
  };
  for (const Case& c : std::vector<Case>{{PadControl::LeftShoulder, {0, 71}},
                                         {PadControl::LeftTrigger, {0, 79}},
                                         {PadControl::RightShoulder, {0, 73}},
                                         {PadControl::RightTrigger, {0, 81}},
                                         {PadControl::Back, {27, 1}}}) {
    Gamepad pad;
    const Gamepad::Keys keys = pad.Set(c.control, true);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(MapHostKey(keys[0]), c.stroke) << static_cast<int>(c.control);
  }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(Gamepad, ControlsOfThePlayersChoosingSendTheirKeyAndTheOthersKeepTheirs) {
  struct Case {
    const char* what;
    PadRebinds rebinds;
    std::vector<PadControl> down;  // in this order, each let go after
    K keys;
  };
  const std::vector<Case> cases = {
      {"bottom button set to Home",
       {{PadControl::South, HostKey::Home}},
       {PadControl::South, PadControl::East},
       {HostKey::Home, HostKey::PageDown}},
      {"Start set to Esc",
       {{PadControl::Start, HostKey::Escape}},
       {PadControl::Start},
       {HostKey::Escape}},
      {"a shoulder set to none",
       {{PadControl::LeftShoulder, HostKey::Character}},
       {PadControl::LeftShoulder, PadControl::RightShoulder},
       {HostKey::PageUp}},
      {"the last setting of a control wins",
       {{PadControl::North, HostKey::End}, {PadControl::North, HostKey::Home}},
       {PadControl::North},
       {HostKey::Home}},
      {"a lone direction set, its diagonal still the corner's",
       {{PadControl::Up, HostKey::PageUp}},
       {PadControl::Up},
       {HostKey::PageUp}},
  };
  for (const Case& c : cases) {
    Gamepad pad(c.rebinds);
    K got;
    for (const PadControl d : c.down) {
      for (const HostKey k : Keys(pad.Set(d, true))) got.push_back(k);
      pad.Set(d, false);
    }
    EXPECT_EQ(got, c.keys) << c.what;
  }
  // The d-pad's diagonal with one direction set: the set key as that
  // direction goes down, the corner's as the second does.
  Gamepad pad({{PadControl::Up, HostKey::PageUp}});
  EXPECT_EQ(Keys(pad.Set(PadControl::Up, true)), K{HostKey::PageUp});
  EXPECT_EQ(Keys(pad.Set(PadControl::Left, true)), K{HostKey::Home});
}

}  // namespace
}  // namespace pc
