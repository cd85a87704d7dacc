// What the emulated PC needs from the host it runs on: a face.  The SDL
// window, the headless test machine and the browser page are faces.  The
// machine calls these from the program's thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine/host_files.h"
#include "pc/machine/keyboard.h"
#include "pc/machine/machine_time.h"
#include "pc/machine/screen.h"

namespace pc {

struct TimeOfDay {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The speaker as timer channel 2 and port 61h drive it: sounding a square
// wave of kPitClockHz / divisor, or silent.
struct SpeakerState {
  bool sounding = false;
  std::uint32_t divisor = 0;  // 1 to 65536 while sounding
  double Frequency() const {
    return sounding && divisor ? static_cast<double>(kPitClockHz) / divisor : 0.0;
  }
  friend bool operator==(const SpeakerState&, const SpeakerState&) = default;
};

// Where the keyboard's interrupt puts what it receives.
class KeyboardInput {
 public:
  virtual ~KeyboardInput() = default;
  virtual void Key(KeyStroke key) = 0;
  // Ctrl-Break.
  virtual void Break() = 0;
};

class Face {
 public:
  virtual ~Face() = default;

  // The spin loop has brought machine time to `now`: a paced face holds the
  // program until its host clock gets there; the headless face returns.
  virtual void PaceTo(MachineTime now) = 0;
  // The processor idles for a key at `now` (ReadKey with nothing waiting):
  // returns the machine time at which to look again, paced to it.
  virtual MachineTime Idle(MachineTime now) = 0;
  // Interrupts are unmasked at `now`: hand over the keys (and Ctrl-Breaks)
  // received up to then.  Called often; must be cheap when nothing waits.
  virtual void CollectInput(MachineTime now, KeyboardInput& input) = 0;

  // Graphics mode opens and closes.  OpenDisplay answers false when there is
  // no display to show it on.
  virtual bool OpenDisplay() = 0;
  virtual void CloseDisplay() = 0;
  // The screen has changed since the last call; called before every wait.
  virtual void ShowFrame(const Screen& screen, MachineTime now) = 0;

  // The program has read `keys` (ReadKey's bytes, in order) since the
  // screen was last looked at, and the screen stands as `screen`: whatever
  // the program drew after reading them, up to the first wait or refresh,
  // is in it and was handed to ShowFrame.  For a face's trace; most ignore it.
  virtual void KeysAnswered(std::string_view /*keys*/, const Screen& /*screen*/,
                            MachineTime /*now*/) {}

  virtual void SpeakerChanged(const SpeakerState& state, MachineTime now) = 0;
  virtual TimeOfDay TimeOfDayAt(MachineTime now) = 0;
  // Bytes for the text screen, in code page 866, CR LF as the line end.
  virtual void WriteText(std::string_view cp866) = 0;
  // True once a text has not reached the host's output (a full disk, a
  // reader gone): a write error.  A face whose text cannot fail keeps this.
  virtual bool TextFailed() const { return false; }
  // The message of an error stop or of Ctrl-Break, the program's last text:
  // on the text screen, or where the host reports errors if that failed.
  virtual void WriteStopText(std::string_view cp866) { WriteText(cp866); }
  virtual HostFiles& Files() = 0;
};

}  // namespace pc
