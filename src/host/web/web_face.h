// The browser page's face of the machine: the screen on a canvas, keys from
// the page's keyboard events, touches and gamepads, the speaker through Web
// Audio, the game's files from the build's packed file system, the text
// screen as a text panel.
// Machine time is paced by sleeping (asyncify), which hands the page back to
// the browser: only then does it draw, take keys and play sound.  The
// player's keys and speaker colour come from the page's settings; Pause (and
// a pad's Start) pause the PC as a hidden page does.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "host/audio/speaker_colour.h"

#include "host/common/gamepad.h"
#include "host/common/posix_files.h"
#include "host/common/settings.h"
#include "host/common/terminal_text.h"
#include "host/web/speaker_feed.h"
#include "host/web/yield_pacer.h"
#include "pc/machine/face.h"

namespace pc::web {

class WebFace final : public Face {
 public:
  // The player's keys, pad controls and speaker colour from `settings`;
  // when the player changes them on the page, the face reads them again.
  explicit WebFace(const Settings& settings = {});

  void PaceTo(MachineTime now) override;
  MachineTime Idle(MachineTime now) override;
  void CollectInput(MachineTime now, KeyboardInput& input) override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowFrame(const Screen& screen, MachineTime now) override;
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override;
  TimeOfDay TimeOfDayAt(MachineTime now) override;
  void WriteText(std::string_view cp866) override;
  HostFiles& Files() override { return files_; }

  // The program has ended at machine time `now` with exit code `code`: the
  // last picture, sound and text go to the page, and the page is told.
  void Finish(MachineTime now, int code);

 private:
  struct Input {
    bool isBreak = false;
    KeyStroke key;
  };

  // Hands the page what is new (picture, sound), sleeps for `time`, then
  // takes in the keys and whether the sound has started.
  void Yield(PageTime time, MachineTime now);
  void HandOver(MachineTime now);
  // Sleeps until `time` from now, in slices while the sound plays, handing
  // the page its samples as they fall due.
  void Sleep(PageTime time);
  // Hands the page the samples due by the host's clock (and a little more);
  // all of them when `all`.
  void PostSound(bool all = false);
  void TakeKeys();
  // The gamepads' changes since the last look, as the keys they press.
  void TakePads();
  void QueueKey(const HostKeyEvent& key);
  // While the page is paused or hidden: machine time stands still until it
  // plays again, keys other than the pause do not reach the PC.
  void HoldWhilePaused();
  void ApplySettings(const Settings& settings);

  PosixFiles files_;
  YieldPacer pacer_;
  SpeakerFeed speaker_;
  TerminalText text_;
  std::deque<Input> keys_;
  std::map<int, Gamepad> pads_;  // by the page's number of the pad
  int settingsVersion_ = 0;
  KeyRebinds keyRebinds_;
  PadRebinds padRebinds_;
  SpeakerColour colour_ = SpeakerColour::Clean;
  // The case's speaker over the samples handed to the page, once the
  // page's rate is known; its samples on their way.
  std::optional<CaseSpeaker> caseSpeaker_;
  std::vector<float> coloured_;
  // The machine time from which PaceTo next looks at the page's clock.
  MachineTime nextLook_{};
  // When the program last took a key, on the page's clock.
  std::optional<PageTime> lastKey_;
  // Where the sound starts in machine time: at the first key taken.
  std::optional<MachineTime> soundFrom_;
  bool frameDirty_ = false;
  Screen frame_;
  std::array<std::uint8_t, Screen::kWidth * Screen::kHeight * 4> rgba_{};
};

}  // namespace pc::web
