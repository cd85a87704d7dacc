// The gamepads as the window's main thread gets them, with SDL's virtual
// joystick as the pad: the pads' own thread reads them (SDL reads none by
// itself), and each press comes once as SDL's events, none while a control
// stays down, however the pad's state changed between two reads; a pad
// pulled out and plugged in again plays again.
#include "host/sdl/sdl_gamepads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/virtual_pad.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using K = std::vector<HostKey>;

using testing_support::VirtualPad;

class SdlGamepadsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    pads_ = std::make_unique<SdlGamepads>();
  }
  void TearDown() override {
    pad_.Unplug();
    pads_.reset();
    SDL_Quit();
  }

  // The main thread's part: SDL's events handed to the pads as they come,
  // for `ms` or until `done` holds; the keys they pressed are added to
  // keys_.
  void Handle(int ms, const std::function<bool()>& done = {}) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !(done && done())) {
      SDL_Event e;
      if (!SDL_WaitEventTimeout(&e, 5)) continue;
      for (const HostKeyEvent& k : pads_->Handle(e)) keys_.push_back(k.key);
    }
  }
  // Until `n` keys have come (2 s at most), and then 30 ms more: a few of
  // the pads' reads, in which a key given twice would come.
  void AwaitKeys(std::size_t n) {
    Handle(2000, [&] { return keys_.size() >= n; });
    Handle(30);
  }
  void AwaitOpen(bool open) {
    Handle(2000, [&] { return pads_->AnyOpen() == open; });
    ASSERT_EQ(pads_->AnyOpen(), open);
  }

  std::unique_ptr<SdlGamepads> pads_;
  VirtualPad pad_;
  K keys_;
};

TEST_F(SdlGamepadsTest, EachPressComesOnceHoweverTheStateChangedBetweenReads) {
  struct Step {
    std::function<void(VirtualPad&)> change;  // at once, between two reads or across a few
    K keys;                                   // what it presses
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  using B = SDL_GameControllerButton;
  const auto buttons = [](std::vector<std::pair<B, bool>> bs) {
    return [bs](VirtualPad& p) {
      for (const auto& [b, down] : bs) EXPECT_TRUE(p.Button(b, down)) << SDL_GetError();
    };
  };
  const std::vector<Case> cases = {
      {"one button let go and another pressed at once",
       {{buttons({{SDL_CONTROLLER_BUTTON_A, true}}), {HostKey::End}},
        {buttons({{SDL_CONTROLLER_BUTTON_A, false}, {SDL_CONTROLLER_BUTTON_B, true}}),
         {HostKey::PageDown}}}},
      {"a second button pressed while the first is held",
       {{buttons({{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true}}), {HostKey::Home}},
        {buttons({{SDL_CONTROLLER_BUTTON_Y, true}}), {HostKey::PageUp}},
        {buttons({{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false}, {SDL_CONTROLLER_BUTTON_Y, false}}),
         {}}}},
      {"both directions of a diagonal at once, then one let go and pressed again",
       {{buttons(
             {{SDL_CONTROLLER_BUTTON_DPAD_DOWN, true}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true}}),
         {HostKey::PageDown}},
        {buttons({{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false}}), {}},
        {buttons({{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true}}), {HostKey::PageDown}}}},
      {"a trigger half way, then all the way, then back to a little down",
       {{[](VirtualPad& p) { EXPECT_TRUE(p.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -12000)); }, {}},
        {[](VirtualPad& p) { EXPECT_TRUE(p.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)); },
         {HostKey::End}},
        {[](VirtualPad& p) { EXPECT_TRUE(p.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000)); }, {}},
        {[](VirtualPad& p) { EXPECT_TRUE(p.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)); }, {}}}},
  };
  ASSERT_TRUE(pad_.Plug()) << SDL_GetError();
  AwaitOpen(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    K want;
    for (const Step& step : c.steps) {
      step.change(pad_);
      want.insert(want.end(), step.keys.begin(), step.keys.end());
      AwaitKeys(want.size());
      EXPECT_EQ(keys_, want);
    }
    // Every control let go for the next case.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      EXPECT_TRUE(pad_.Button(static_cast<B>(b), false)) << SDL_GetError();
    }
    EXPECT_TRUE(pad_.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768)) << SDL_GetError();
    Handle(30);
    keys_.clear();
  }
}

TEST_F(SdlGamepadsTest, APadPulledOutAndPluggedInAgainPlaysAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "plugged in" : "plugged in again");
    ASSERT_TRUE(pad_.Plug()) << SDL_GetError();
    AwaitOpen(true);
    EXPECT_TRUE(pad_.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)) << SDL_GetError();
    AwaitKeys(1);
    EXPECT_EQ(keys_, K{HostKey::Home});
    // Pulled out with the button held: the pad is closed, and the pads'
    // thread goes back to looking for pads now and then.
    pad_.Unplug();
    AwaitOpen(false);
    keys_.clear();
  }
}

}  // namespace
}  // namespace pc
