// The player's settings by name and value, the ready layouts of keys, and
// the command line's options.
#include "host/common/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pc {
namespace {

// Turns text from a settings file or a command line into fields of Settings. ApplyOptions looks
// each argument up in two tables and hands the result to ApplySetting, which checks the value and
// sends the keys section on to ApplyKey; so both sources share one set of checks and messages. An
// empty optional means success and a string is the complaint, while for the small parsers an empty
// optional means the text did not parse. Words are compared through SameWord, which folds only the
// ASCII letters A to Z.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// For messages only: quotes inside the text are not escaped.
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Empty means neither word, which callers must tell apart from an engaged false.
std::optional<bool> YesNo(std::string_view v) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (SameWord(v, yes)) return true;
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (SameWord(v, no)) return false;
  }
  return std::nullopt;
}

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and
// comparing its end with the text's end turns away "50x". Empty text and a number too large for
// int come back as errors. Both bounds are allowed values.
std::optional<int> Whole(std::string_view v, int least, int most) {
  int n = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (error != std::errc{} || end != v.data() + v.size() || n < least || n > most) {
    return std::nullopt;
  }
  return n;
}

// Used by two tables: in kHostKeys the name stands for the key pressed, in kPcKeys for the key
// sent.
struct NamedKey {
  const char* name;
  HostKey key;
};
// The host keys a player may set, by the names the settings use.
constexpr NamedKey kHostKeys[] = {
    {"Esc", HostKey::Escape},
    {"Enter", HostKey::Enter},
    {"Backspace", HostKey::Backspace},
    {"Tab", HostKey::Tab},
    {"Home", HostKey::Home},
    {"End", HostKey::End},
    {"PgUp", HostKey::PageUp},
    {"PgDn", HostKey::PageDown},
    {"Up", HostKey::Up},
    {"Down", HostKey::Down},
    {"Left", HostKey::Left},
    {"Right", HostKey::Right},
    {"Insert", HostKey::Insert},
    {"Delete", HostKey::Delete},
    {"F1", HostKey::F1},
    {"F2", HostKey::F2},
    {"F3", HostKey::F3},
    {"F4", HostKey::F4},
    {"F5", HostKey::F5},
    {"F6", HostKey::F6},
    {"F7", HostKey::F7},
    {"F8", HostKey::F8},
    {"KP0", HostKey::Keypad0},
    {"KP1", HostKey::Keypad1},
    {"KP2", HostKey::Keypad2},
    {"KP3", HostKey::Keypad3},
    {"KP4", HostKey::Keypad4},
    {"KP5", HostKey::Keypad5},
    {"KP6", HostKey::Keypad6},
    {"KP7", HostKey::Keypad7},
    {"KP8", HostKey::Keypad8},
    {"KP9", HostKey::Keypad9},
    {"KPPeriod", HostKey::KeypadPeriod},
    {"KPEnter", HostKey::KeypadEnter},
    {"KPPlus", HostKey::KeypadPlus},
    {"KPMinus", HostKey::KeypadMinus},
    {"KPMultiply", HostKey::KeypadMultiply},
    {"KPDivide", HostKey::KeypadDivide},
    {"Pause", HostKey::Pause},
};

// The PC's keys that a key or a control may send.  HostKey::Character
// stands for none.
constexpr NamedKey kPcKeys[] = {
    {"Home", HostKey::Home},      {"upper-left", HostKey::Home},
    {"End", HostKey::End},        {"lower-left", HostKey::End},
    {"PgUp", HostKey::PageUp},    {"upper-right", HostKey::PageUp},
    {"PgDn", HostKey::PageDown},  {"lower-right", HostKey::PageDown},
    {"Esc", HostKey::Escape},     {"Pause", HostKey::Pause},
    {"none", HostKey::Character},
};

struct NamedControl {
  const char* name;
  PadControl control;
};
// The "pad." prefix keeps these apart from the host keys, since ApplyKey looks a name up in both
// tables: "pad.up" is the pad's control, "Up" the keyboard's arrow.
constexpr NamedControl kPadNames[] = {
    {"pad.south", PadControl::South},
    {"pad.east", PadControl::East},
    {"pad.west", PadControl::West},
    {"pad.north", PadControl::North},
    {"pad.leftshoulder", PadControl::LeftShoulder},
    {"pad.rightshoulder", PadControl::RightShoulder},
    {"pad.lefttrigger", PadControl::LeftTrigger},
    {"pad.righttrigger", PadControl::RightTrigger},
    {"pad.back", PadControl::Back},
    {"pad.start", PadControl::Start},
    {"pad.up", PadControl::Up},
    {"pad.down", PadControl::Down},
    {"pad.left", PadControl::Left},
    {"pad.right", PadControl::Right},
};

// A ready layout: the small letters it sets, in the order upper left, lower
// left, upper right, lower right.
struct Layout {
  const char* name;
  // One character for each entry of kCorners, in the same order, so at most four; KeyLayout uses
  // the position in this string as the index there.
  const char* letters;
};
// "letters": Q and A for the left chutes under the left hand, P and L for
// the right ones under the right hand, each upper key above its lower one.
constexpr Layout kLayouts[] = {{"pc", ""}, {"letters", "qapl"}};
// The order ties this to Layout::letters: in "qapl", q sends Home, a End, p PgUp and l PgDn.
constexpr HostKey kCorners[] = {HostKey::Home, HostKey::End, HostKey::PageUp, HostKey::PageDown};

// Handles one line of the keys section. The name is the key or control pressed and the value the
// PC key it sends, except for "layout", whose value names a ready layout. Rebinds are only ever
// appended, in the order they are given, and each complaint is returned before anything is added.
std::optional<std::string> ApplyKey(Settings& s, std::string_view name, std::string_view value) {
  // Has to come before the value is looked up in kPcKeys, where a layout's name would be refused.
  if (SameWord(name, "layout")) {
    const std::optional<KeyRebinds> layout = KeyLayout(value);
    if (!layout) {
      std::string names;
      for (const std::string_view n : KeyLayouts())
        names += (names.empty() ? "" : ", ") + std::string(n);
      return "no layout of keys is named " + Quoted(value) + " (" + names + ")";
    }
    // Goes behind the rebinds already present and replaces none of them; "pc" adds nothing.
    s.keys.insert(s.keys.end(), layout->begin(), layout->end());
    return std::nullopt;
  }
  std::optional<HostKey> to;
  // Several names may lead to one key, so "upper-left" and "Home" give the same result.
  for (const NamedKey& k : kPcKeys) {
    if (SameWord(value, k.name)) to = k.key;
  }
  // "none" does not end up here: it is found in the table and yields HostKey::Character, so `to`
  // is set.
  if (!to) {
    return Quoted(value) + " is no key of the PC to send (Home, End, PgUp, PgDn, Esc, Pause, none)";
  }
  for (const NamedControl& c : kPadNames) {
    if (SameWord(name, c.name)) {
      s.pad.push_back({c.control, *to});
      return std::nullopt;
    }
  }
  for (const NamedKey& k : kHostKeys) {
    if (SameWord(name, k.name)) {
      // A named key is told by its HostKey alone, so the character is 0; only HostKey::Character
      // entries carry one.
      s.keys.push_back({k.key, 0, *to});
      return std::nullopt;
    }
  }
  // One character as typed, the space by its name.
  if (SameWord(name, "Space")) {
    s.keys.push_back({HostKey::Character, ' ', *to});
    return std::nullopt;
  }
  // Printable ASCII except the space, which has its own name above. A byte of 0x80 or more fails
  // one of the two comparisons whether char is signed or not. The character is kept as typed, so
  // "q" and "Q" make different rebinds.
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) {
    s.keys.push_back({HostKey::Character, static_cast<char32_t>(name[0]), *to});
    return std::nullopt;
  }
  return Quoted(name) + " names no key or pad control";
}

}  // namespace

// The views point at string literals in kLayouts, so they stay valid after the call.
std::vector<std::string_view> KeyLayouts() {
  std::vector<std::string_view> names;
  for (const Layout& l : kLayouts) names.push_back(l.name);
  return names;
}

// An unknown name gives an empty optional, while "pc" gives an engaged one holding an empty list.
// Callers have to test the optional and not the list's size.
std::optional<KeyRebinds> KeyLayout(std::string_view name) {
  for (const Layout& l : kLayouts) {
    if (!SameWord(name, l.name)) continue;
    KeyRebinds keys;
    const std::string_view letters = l.letters;
    for (std::size_t i = 0; i < letters.size(); ++i) {
      keys.push_back({HostKey::Character, static_cast<char32_t>(letters[i]), kCorners[i]});
    }
    return keys;
  }
  return std::nullopt;
}

// Each branch parses the value completely before it assigns, which is what leaves the settings
// untouched on a complaint. The section is settled first, so a key's name is never taken for a
// general setting, nor the other way round.
std::optional<std::string> ApplySetting(Settings& s, std::string_view section,
                                        std::string_view name, std::string_view value) {
  if (SameWord(section, kKeysSection)) return ApplyKey(s, name, value);
  if (!section.empty()) return "no section " + Quoted(section) + " (only [keys])";
  // Shared by the yes-or-no settings; the field is written only once the word has been understood.
  const auto yesNo = [&](bool& field) -> std::optional<std::string> {
    const std::optional<bool> b = YesNo(value);
    if (!b) return Quoted(name) + " is yes or no, not " + Quoted(value);
    field = *b;
    return std::nullopt;
  };
  if (SameWord(name, "machine")) {
    for (const char* m : {"period", "ideal"}) {
      if (SameWord(value, m)) {
        // Stores the list's own spelling, so "IDEAL" becomes "ideal" and later comparisons need
        // not fold case.
        s.machine = m;
        return std::nullopt;
      }
    }
    return "no machine is named " + Quoted(value) + " (period or ideal)";
  }
  if (SameWord(name, "volume")) {
    const std::optional<int> v = Whole(value, 0, kMaxVolume);
    if (!v) return "the volume is a whole number from 0 to 100, not " + Quoted(value);
    s.volume = *v;
    return std::nullopt;
  }
  if (SameWord(name, "mute")) return yesNo(s.mute);
  if (SameWord(name, "fullscreen")) return yesNo(s.fullscreen);
  if (SameWord(name, "pause_on_focus_loss")) return yesNo(s.pauseOnFocusLoss);
  if (SameWord(name, "window")) {
    if (SameWord(value, "auto")) {
      // Zero in both fields stands for the automatic size; the explicit form cannot produce it, as
      // its least values are 160 and 120.
      s.windowWidth = s.windowHeight = 0;
      return std::nullopt;
    }
    // Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" leaves "480x2" for the
    // height, which Whole refuses. Without an x both numbers stay empty and the message below is
    // returned.
    const std::size_t x = value.find_first_of("xX");
    const std::optional<int> w =
        x == std::string_view::npos ? std::nullopt : Whole(value.substr(0, x), 160, 16384);
    const std::optional<int> h =
        x == std::string_view::npos ? std::nullopt : Whole(value.substr(x + 1), 120, 16384);
    if (!w || !h)
      return "the window is WIDTHxHEIGHT (at least 160x120) or auto, not " + Quoted(value);
    s.windowWidth = *w;
    s.windowHeight = *h;
    return std::nullopt;
  }
  if (SameWord(name, "keep_picture")) {
    const std::optional<int> v = Whole(value, 0, 600);
    if (!v) return "keep_picture is a whole number of seconds from 0 to 600, not " + Quoted(value);
    s.keepPictureSeconds = *v;
    return std::nullopt;
  }
  if (SameWord(name, "speaker")) {
    if (SameWord(value, "clean")) {
      s.speaker = SpeakerColour::Clean;
    } else if (SameWord(value, "case")) {
      s.speaker = SpeakerColour::Case;
    } else {
      return "the speaker is clean or case, not " + Quoted(value);
    }
    return std::nullopt;
  }
  if (SameWord(name, "record") || SameWord(name, "replay")) {
    // The path is not opened or checked here; only an empty one is refused, since an empty field
    // means that no file was asked for.
    if (value.empty()) return Quoted(name) + " needs a file";
    (SameWord(name, "record") ? s.record : s.replay) = std::string(value);
    return std::nullopt;
  }
  return "no setting is named " + Quoted(name);
}

namespace {

// The options that take no value, and the setting each makes.
struct Flag {
  const char* option;
  const char* name;
  const char* value;
};
// Every name and value here must be one that ApplySetting accepts, because the flags go through it
// like any other setting.
constexpr Flag kFlags[] = {
    {"--ideal", "machine", "ideal"},
    {"--period", "machine", "period"},
    {"--mute", "mute", "yes"},
    {"--no-mute", "mute", "no"},
    {"--fullscreen", "fullscreen", "yes"},
    {"--no-fullscreen", "fullscreen", "no"},
    {"--pause-on-focus-loss", "pause_on_focus_loss", "yes"},
    {"--no-pause-on-focus-loss", "pause_on_focus_loss", "no"},
};

// The options that take a value (`--name VALUE` or `--name=VALUE`): the
// section and the setting's name, "" for the key the value names.
struct Valued {
  const char* option;
  std::string_view section;
  const char* name;
};
// A row's section decides the route in ApplySetting: "--keys letters" becomes layout = letters in
// the keys section. The empty name in the last row marks the option whose value holds both the
// name and the value.
constexpr Valued kValued[] = {
    {"--machine", "", "machine"}, {"--volume", "", "volume"},
    {"--window", "", "window"},   {"--keep-picture", "", "keep_picture"},
    {"--speaker", "", "speaker"}, {"--record", "", "record"},
    {"--replay", "", "replay"},   {"--keys", kKeysSection, "layout"},
    {"--key", kKeysSection, ""},
};

}  // namespace

// Works from left to right, so a later option overrides an earlier one for the same single-valued
// field, while key rebinds add up. What was applied before a bad option stays in the settings.
std::optional<std::string> ApplyOptions(Settings& s, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t eq = arg.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole argument.
    const std::string_view option = std::string_view(arg).substr(0, eq);
    const Flag* flag = nullptr;
    for (const Flag& f : kFlags) {
      // A flag matches only when it stands alone: "--mute=yes" passes this table by, is not in the
      // next one either, and is reported as no option.
      if (option == f.option && eq == std::string::npos) flag = &f;
    }
    if (flag) {
      if (auto problem = ApplySetting(s, "", flag->name, flag->value)) return problem;
      continue;
    }
    const Valued* valued = nullptr;
    for (const Valued& v : kValued) {
      if (option == v.option) valued = &v;
    }
    if (!valued) return "no option " + Quoted(option);
    std::string value;
    // Only the first equals sign splits the argument, so "--key=Left=Home" keeps "Left=Home" as
    // its value.
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // Moves the loop's index on as well, so that the value is not read as an option in the next
      // round.
      value = args[++i];
    } else {
      return std::string(option) + " needs a value";
    }
    std::optional<std::string> problem;
    if (*valued->name != '\0') {
      problem = ApplySetting(s, valued->section, valued->name, value);
    } else {
      // --key HOST=PC
      const std::size_t to = value.find('=', 1);
      if (to == std::string::npos)
        return "--key is KEY=PCKEY, such as Left=Home, not " + Quoted(value);
      problem = ApplySetting(s, valued->section, std::string_view(value).substr(0, to),
                             std::string_view(value).substr(to + 1));
    }
    // Puts the option in front of the complaint, as in "--volume: the volume is a whole
    // number...".
    if (problem) return std::string(option) + ": " + *problem;
  }
  return std::nullopt;
}

// Written by hand and not built from kFlags and kValued, so a change to either table, a range or a
// default has to be made here too.
std::string OptionsUsage() {
  return "  --ideal, --period, --machine M  the machine (period: the PC of 1992-93, the default)\n"
         "  --volume N           the sound's volume, 0 to 100 (100); F10 and F11 step it\n"
         "  --mute, --no-mute    the sound off (F9 switches it)\n"
         "  --fullscreen, --no-fullscreen   start full screen (Alt+Enter switches it)\n"
         "  --window WxH         the window's size when it opens (auto: as the display allows)\n"
         "  --pause-on-focus-loss, --no-pause-on-focus-loss   pause when the window loses focus\n"
         "  --keep-picture S     keep the last picture up to S seconds after the game (0)\n"
         "  --speaker C          the speaker's sound: clean (the default) or case\n"
         "  --keys LAYOUT        a ready layout of keys: pc (the default) or letters (Q A P L)\n"
         "  --key KEY=PCKEY      KEY (a key or pad.CONTROL) sends PCKEY (Home, End, PgUp, PgDn,\n"
         "                       Esc, Pause or none)\n"
         "  --record FILE        write the game as it is played to FILE\n"
         "  --replay FILE        play the game recorded in FILE back\n";
}

float VolumeGain(int volume, bool mute) {
  if (mute) return 0.0f;
  // The clamp keeps the gain within 0 to 1 even for a volume outside the range. At 50 the part is
  // 0.5 and the gain 0.25; at 10 the gain is 0.01.
  const double part = std::clamp(volume, 0, kMaxVolume) / static_cast<double>(kMaxVolume);
  return static_cast<float>(part * part);
}

}  // namespace pc
