// The player's settings by name and value: each good line's effect and
// each bad line's answer, the ready layout of keys, the command line's
// options, the keys of the player's choosing on their way to the BIOS, and
// the volume's gain.
#include "host/common/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pc {
namespace {

// Feeds tables of inputs to the settings functions and compares the whole Settings object each
// time, so a row catches a stray change to another field as well as a missing one. ApplySetting
// takes a single section, name and value, while ApplyOptions takes a list of arguments; both
// answer nothing on success and a message otherwise. The key rebinds they store are the same kind
// of list that RebindHostKey consults before MapHostKey makes a BIOS stroke. Every row starts from
// fresh defaults, so rows can be added or reordered freely.
struct Line {
  const char* section;
  const char* name;
  const char* value;
  // What the settings must be after it (from the defaults), or nothing
  // for a line that is not good: then they stay the defaults.
  std::function<void(Settings&)> expect;
};

// Setting names, sections and word values match in either case ("Machine", "PERIOD", "Keys"), but
// a single character used as a key keeps its case: z and Z give different rebinds.
TEST(Settings, EachLineSetsItsSettingOrSaysWhyNot) {
  const std::vector<Line> lines = {
      {"", "machine", "ideal", [](Settings& s) { s.machine = "ideal"; }},
      {"", "Machine", "PERIOD", [](Settings& s) { s.machine = "period"; }},
      {"", "machine", "486", nullptr},
      {"", "volume", "0", [](Settings& s) { s.volume = 0; }},
      {"", "volume", "100", [](Settings& s) { s.volume = 100; }},
      {"", "volume", "101", nullptr},
      {"", "volume", "-5", nullptr},
      {"", "volume", "50%", nullptr},
      {"", "volume", "", nullptr},
      {"", "mute", "yes", [](Settings& s) { s.mute = true; }},
      {"", "mute", "On", [](Settings& s) { s.mute = true; }},
      {"", "mute", "0", [](Settings& s) { s.mute = false; }},
      {"", "mute", "maybe", nullptr},
      {"", "fullscreen", "true", [](Settings& s) { s.fullscreen = true; }},
      {"", "pause_on_focus_loss", "yes", [](Settings& s) { s.pauseOnFocusLoss = true; }},
      {"", "window", "1280x960",
       [](Settings& s) {
         s.windowWidth = 1280;
         s.windowHeight = 960;
       }},
      {"", "window", "auto", [](Settings&) {}},
      {"", "window", "100x100", nullptr},
      {"", "window", "1280", nullptr},
      {"", "window", "x960", nullptr},
      {"", "keep_picture", "5", [](Settings& s) { s.keepPictureSeconds = 5; }},
      {"", "keep_picture", "five", nullptr},
      {"", "speaker", "case", [](Settings& s) { s.speaker = SpeakerColour::Case; }},
      {"", "speaker", "loud", nullptr},
      {"", "volum", "50", nullptr},
      {"sound", "volume", "50", nullptr},
      // The keys: a host key or a character to a PC key, a pad's control.
      {"keys", "Left", "Home",
       [](Settings& s) {
         // A rebind holds the host key, its character and the PC key it becomes. The character is
         // 0 unless the host key is HostKey::Character.
         s.keys = {{HostKey::Left, 0, HostKey::Home}};
       }},
      {"Keys", "kp5", "upper-right",
       [](Settings& s) {
         s.keys = {{HostKey::Keypad5, 0, HostKey::PageUp}};
       }},
      {"keys", "z", "esc",
       [](Settings& s) {
         s.keys = {{HostKey::Character, 'z', HostKey::Escape}};
       }},
      {"keys", "Z", "pgdn",
       [](Settings& s) {
         s.keys = {{HostKey::Character, 'Z', HostKey::PageDown}};
       }},
      {"keys", "Space", "pause",
       [](Settings& s) {
         // Space is written as a word but stored as the character ' ', since it is a typed
         // character here and not a named host key.
         s.keys = {{HostKey::Character, ' ', HostKey::Pause}};
       }},
      {"keys", "Tab", "none",
       [](Settings& s) {
         // "none" is stored as the target HostKey::Character. With no character to go with it the
         // key yields no stroke, as the Tab row of the BIOS test shows.
         s.keys = {{HostKey::Tab, 0, HostKey::Character}};
       }},
      {"keys", "pad.south", "End",
       [](Settings& s) {
         s.pad = {{PadControl::South, HostKey::End}};
       }},
      {"keys", "pad.start", "esc",
       [](Settings& s) {
         s.pad = {{PadControl::Start, HostKey::Escape}};
       }},
      {"keys", "layout", "letters", [](Settings& s) { s.keys = *KeyLayout("letters"); }},
      {"keys", "layout", "pc", [](Settings&) {}},
      {"keys", "layout", "dvorak", nullptr},
      {"keys", "Left", "Up", nullptr},
      {"keys", "F9", "Home", nullptr},
      {"keys", "pad.select", "Home", nullptr},
      {"keys", "ab", "Home", nullptr},
      {"keys", "Left", "", nullptr},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(std::string("[") + l.section + "] " + l.name + " = " + l.value);
    Settings got;
    const std::optional<std::string> problem = ApplySetting(got, l.section, l.name, l.value);
    Settings want;
    // A nullptr in the table makes an empty std::function, which tests false and marks the row as
    // a bad line.
    if (l.expect) {
      EXPECT_EQ(problem, std::nullopt);
      l.expect(want);
    } else {
      // This has to be an ASSERT, because the next line dereferences the optional. A failure here
      // ends the test, leaving the later rows unchecked.
      ASSERT_TRUE(problem.has_value());
      EXPECT_FALSE(problem->empty());
    }
    // Checked for bad lines too: want is then still the defaults, so a value such as "1280" for
    // the window may not leave a width behind without its height.
    EXPECT_TRUE(got == want);
  }
}

TEST(Settings, TheLettersLayoutPutsTheChutesUnderBothHands) {
  const KeyRebinds letters = *KeyLayout("letters");
  const KeyRebinds want = {{HostKey::Character, 'q', HostKey::Home},
                           {HostKey::Character, 'a', HostKey::End},
                           {HostKey::Character, 'p', HostKey::PageUp},
                           {HostKey::Character, 'l', HostKey::PageDown}};
  EXPECT_EQ(letters, want);
  // "pc" is a known layout with an empty list of rebinds, which is different from the nullopt
  // given for an unknown name.
  EXPECT_EQ(KeyLayout("pc"), KeyRebinds{});
  EXPECT_EQ(KeyLayout("qwerty"), std::nullopt);
}

TEST(Settings, OptionsSetWhatTheirLinesWouldAndStopAtABadOne) {
  struct Case {
    std::vector<std::string> args;
    bool good;
    // Called for bad cases as well, unlike the one in Line, because options before the bad one
    // stay applied.
    std::function<void(Settings&)> expect;
  };
  const std::vector<Case> cases = {
      {{}, true, [](Settings&) {}},
      {{"--ideal"}, true, [](Settings& s) { s.machine = "ideal"; }},
      {{"--machine", "period"}, true, [](Settings& s) { s.machine = "period"; }},
      {{"--volume", "50", "--mute"},
       true,
       [](Settings& s) {
         s.volume = 50;
         s.mute = true;
       }},
      {{"--volume=30"}, true, [](Settings& s) { s.volume = 30; }},
      {{"--mute", "--no-mute"}, true, [](Settings&) {}},
      {{"--fullscreen", "--window", "800x600", "--pause-on-focus-loss"},
       true,
       [](Settings& s) {
         s.fullscreen = true;
         s.windowWidth = 800;
         s.windowHeight = 600;
         s.pauseOnFocusLoss = true;
       }},
      {{"--keys", "letters", "--key", "Left=Home", "--key=pad.back=none"},
       true,
       [](Settings& s) {
         s.keys = *KeyLayout("letters");
         // The single key comes after the layout's four entries. Order counts, both in this
         // comparison and in use, where a later entry for the same key wins.
         s.keys.push_back({HostKey::Left, 0, HostKey::Home});
         s.pad = {{PadControl::Back, HostKey::Character}};
       }},
      {{"--key", "==Esc"},
       true,
       [](Settings& s) {
         // The first = is the key and the second is the separator, so splitting at the first =
         // would leave an empty key name.
         s.keys = {{HostKey::Character, '=', HostKey::Escape}};
       }},
      {{"--keep-picture", "4", "--speaker", "case"},
       true,
       [](Settings& s) {
         s.keepPictureSeconds = 4;
         s.speaker = SpeakerColour::Case;
       }},
      // Not good: applied up to the bad one.
      {{"--mute", "--volume"}, false, [](Settings& s) { s.mute = true; }},
      {{"--volume", "loud"}, false, [](Settings&) {}},
      {{"--loud"}, false, [](Settings&) {}},
      {{"--mute=yes"}, false, [](Settings&) {}},
      {{"--key", "Left"}, false, [](Settings&) {}},
      {{"--ideal", "game.exe", "--mute"}, false, [](Settings& s) { s.machine = "ideal"; }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Settings got, want;
    const std::optional<std::string> problem = ApplyOptions(got, c.args);
    EXPECT_EQ(problem.has_value(), !c.good) << problem.value_or("");
    c.expect(want);
    EXPECT_TRUE(got == want);
  }
}

TEST(Settings, KeysOfThePlayersChoosingReachTheBiosAsThePcKeys) {
  // Left is listed twice on purpose: the later entry must win, giving End (scan code 79) and not
  // Home (71).
  const KeyRebinds keys = {{HostKey::Left, 0, HostKey::Home},
                           {HostKey::Character, 'q', HostKey::PageDown},
                           {HostKey::Tab, 0, HostKey::Character},
                           {HostKey::Left, 0, HostKey::End}};
  const auto event = [](HostKey key, char32_t c = 0, bool shift = false, bool ctrl = false) {
    HostKeyEvent e;
    e.key = key;
    e.character = c;
    e.shift = shift;
    e.ctrl = ctrl;
    return e;
  };
  struct Case {
    const char* what;
    HostKeyEvent event;
    // The character code followed by the scan code; keys without a character have 0 first. Ctrl+q
    // gives 17 because q is the 17th letter, with q's own scan code 0x10.
    std::optional<KeyStroke> stroke;
  };
  const std::vector<Case> cases = {
      {"Left: the last setting, End", event(HostKey::Left), KeyStroke{0, 79}},
      {"q: PgDn", event(HostKey::Character, 'q'), KeyStroke{0, 81}},
      {"Q stays the PC's capital", event(HostKey::Character, 'Q', true), KeyStroke{'Q', 0x10}},
      {"Ctrl+q stays the PC's", event(HostKey::Character, 'q', false, true), KeyStroke{17, 0x10}},
      {"Tab gives nothing", event(HostKey::Tab), std::nullopt},
      {"Home stays Home", event(HostKey::Home), KeyStroke{0, 71}},
      {"Right stays the PC's", event(HostKey::Right), KeyStroke{0, 77}},
  };
  for (const Case& c : cases) {
    // Rebinding comes first and yields another host key event, which MapHostKey then turns into a
    // stroke. The q entry matches neither Q nor Ctrl+q, so both pass through unchanged.
    EXPECT_EQ(MapHostKey(RebindHostKey(c.event, keys)), c.stroke) << c.what;
  }
  // Pause has no stroke even without rebinds, so a key rebound to it puts nothing through this
  // mapping.
  EXPECT_EQ(MapHostKey(event(HostKey::Pause)), std::nullopt);
}

// The gain is the volume's fraction squared: 50 gives 0.5 * 0.5 = 0.25. These results are exact in
// binary, so plain equality holds.
TEST(Settings, TheVolumeGainsBySquaresAndMuteSilences) {
  EXPECT_EQ(VolumeGain(100, false), 1.0f);
  EXPECT_EQ(VolumeGain(50, false), 0.25f);
  EXPECT_EQ(VolumeGain(0, false), 0.0f);
  EXPECT_EQ(VolumeGain(100, true), 0.0f);
  // Volumes above 100 are held to 100; unclamped, 250 would give 6.25.
  EXPECT_EQ(VolumeGain(250, false), 1.0f);
}

}  // namespace
}  // namespace pc
