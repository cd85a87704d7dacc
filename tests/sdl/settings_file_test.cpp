// The settings file as inih reads it: every line that is not good named by
// its number (the parser's own problems too, and those after a first one),
// the good lines around it applied, sections, comments and blank lines
// taken in, and where the file is looked for.
#include "host/sdl/settings_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace pc {
namespace {

Settings Read(const std::string& text, std::vector<std::string>& problems) {
  Settings s;
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  EXPECT_NE(f, nullptr);
  ReadSettings(f, "eggcatch.ini", s, problems);
  std::fclose(f);
  return s;
}

TEST(SettingsFile, BadLinesAreNamedByTheirNumberAndTheRestApplies) {
  const std::string text =
      "; the player's settings\n"      // 1
      "volume = 40\n"                  // 2
      "volume = loud\n"                // 3: a bad value
      "\n"                             // 4
      "this line has no equals\n"      // 5: the parser's own problem
      "mute = yes ; inline comment\n"  // 6
      "# another comment\n"            // 7
      "another line without one\n"     // 8: and a second of the parser's
      "colour = red\n"                 // 9: no such setting
      "[keys]\n"                       // 10
      "layout = letters\n"             // 11
      "Left = Home\n"                  // 12
      "Right = sideways\n"             // 13
      "[sound\n"                       // 14: a section not closed
      "pad.south = esc\n"              // 15
      "window = 800x600";              // 16: among the keys; no line break
  std::vector<std::string> problems;
  const Settings s = Read(text, problems);
  std::vector<std::string> lines;
  for (const std::string& p : problems) lines.push_back(p.substr(0, p.find(':', 13)));
  EXPECT_EQ(lines, (std::vector<std::string>{"eggcatch.ini:3", "eggcatch.ini:5", "eggcatch.ini:8",
                                             "eggcatch.ini:9", "eggcatch.ini:13", "eggcatch.ini:14",
                                             "eggcatch.ini:16"}))
      << ::testing::PrintToString(problems);
  EXPECT_NE(problems[0].find("loud"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("this line has no equals"), std::string::npos) << problems[1];
  Settings want;
  want.volume = 40;
  want.mute = true;
  want.keys = *KeyLayout("letters");
  want.keys.push_back({HostKey::Left, 0, HostKey::Home});
  // The section that did not open leaves the keys' section in force.
  want.pad = {{PadControl::South, HostKey::Escape}};
  EXPECT_EQ(s.volume, want.volume);
  EXPECT_EQ(s.mute, want.mute);
  EXPECT_EQ(s.keys, want.keys);
  EXPECT_EQ(s.pad, want.pad);
}

TEST(SettingsFile, AnEmptyOrMissingFileIsNoSettings) {
  std::vector<std::string> problems;
  EXPECT_TRUE(Read("", problems) == Settings{});
  EXPECT_TRUE(Read("\n\n; nothing\n", problems) == Settings{});
  Settings s;
  LoadSettingsFile("/nonexistent/eggcatch.ini", s, problems);
  EXPECT_TRUE(s == Settings{});
  EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST(SettingsFile, IsLookedForInTheConfigFolder) {
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = config ? config : "";
  const char* home = getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(SettingsFilePath(), "/tmp/cfg/eggcatch/eggcatch.ini");
  // A relative one counts for nothing, as the XDG rules say.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/eggcatch/eggcatch.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/eggcatch/eggcatch.ini");
  if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace pc
