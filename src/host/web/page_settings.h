// The player's settings as the page keeps them in the browser's storage
// (web/controls.js): read into the settings model every face shares, a bad
// one named on the console and left out, the rest applied.
#pragma once

#include "host/common/settings.h"

namespace pc::web {

// The settings the page holds now.
Settings ReadPageSettings();

// A count the page raises each time the player changes a setting: the
// program reads them again when it differs from the last it read.
int PageSettingsVersion();

// Reads the settings out of `text`, the page's lines of section, name and
// value with a tab between them; a line that is not right is named on
// standard error and left out.
Settings ParsePageSettings(std::string_view text);

}  // namespace pc::web
