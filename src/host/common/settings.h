// The player's settings around the game: the machine, the sound's volume,
// the window, the keys of their choosing and the rest, each by its name and
// value as the settings file and the command line give them.  Only the
// faces read these; the game and the PC never see them.  Every face shares
// this model: the window reads it from a file and its options, the page
// from the browser's storage.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/gamepad.h"
#include "host/common/host_key.h"

namespace pc {

// The colour of the speaker's tone: clean, as the timer's square wave is,
// or as a small speaker in a PC's case sounds it.
enum class SpeakerColour { Clean, Case };

struct Settings {
  // "period" or "ideal"; not set: as EGGCATCH_MACHINE says.
  std::optional<std::string> machine;
  int volume = 100;  // per cent of the speaker's full level
  bool mute = false;
  bool fullscreen = false;
  int windowWidth = 0, windowHeight = 0;  // 0: as large as the display allows
  bool pauseOnFocusLoss = false;
  // At the game's end the window keeps its last picture this long, or until
  // a key or a click; 0: it closes at once.
  int keepPictureSeconds = 0;
  SpeakerColour speaker = SpeakerColour::Clean;
  KeyRebinds keys;
  PadRebinds pad;
  std::string record;  // the game as played is written to this file
  std::string replay;  // the game recorded in this file is played back

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The most a setting may say of the volume, and a hotkey's step.
inline constexpr int kMaxVolume = 100;
inline constexpr int kVolumeStep = 10;

// The section of the settings file that holds the keys.
inline constexpr std::string_view kKeysSection = "keys";

// Applies one setting: `name` = `value` in `section` ("" for the settings
// outside any section, kKeysSection for the keys).  Names and the words of
// values are taken in any case, except the characters of keys.  On a name
// or value that is not good, nothing changes and the answer says why.
std::optional<std::string> ApplySetting(Settings& settings, std::string_view section,
                                        std::string_view name, std::string_view value);

// The names of the ready layouts of keys (`layout = ...` among the keys),
// and the rebinds of one; the default, "pc", has none.
std::vector<std::string_view> KeyLayouts();
std::optional<KeyRebinds> KeyLayout(std::string_view name);

// The command line of the program: each setting as an option (see
// OptionsUsage).  `--help` and `--version` are the launcher's.  On an
// option that is not good the answer says why, and the options after it
// are not applied.
std::optional<std::string> ApplyOptions(Settings& settings, const std::vector<std::string>& args);

// The options, a line each, for --help.
std::string OptionsUsage();

// The gain of the speaker's samples at `volume` per cent (0 to 1): the
// square of its part of the full volume, so that each step of the hotkeys
// sounds about as large as the next.
float VolumeGain(int volume, bool mute);

}  // namespace pc
