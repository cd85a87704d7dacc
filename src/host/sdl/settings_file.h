// The player's settings file, $XDG_CONFIG_HOME/eggcatch/eggcatch.ini
// (~/.config/eggcatch/eggcatch.ini when that is not set), read with inih:
// lines of NAME = VALUE, the keys in a section [keys], comments after ; or
// #.  A line that is not good is named by its number and left out; the
// others still apply, and a missing file is no settings at all.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/settings.h"

namespace pc {

// Where the settings file is, by the environment's XDG_CONFIG_HOME and HOME.
std::filesystem::path SettingsFilePath();

// Applies the settings of the text read from `file` (named `path` in the
// problems) to `settings`; each problem a line "PATH:LINE: what".
void ReadSettings(std::FILE* file, const std::string& path, Settings& settings,
                  std::vector<std::string>& problems);

// The settings file at `path`, if there is one; its problems as above, and
// one for a file that is there but cannot be read.
void LoadSettingsFile(const std::filesystem::path& path, Settings& settings,
                      std::vector<std::string>& problems);

}  // namespace pc
