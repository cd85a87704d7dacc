// Where the player's screenshots go: the XDG pictures folder
// (XDG_PICTURES_DIR, else what `xdg-user-dir PICTURES` says), else
// ~/Pictures if there is one, else the home folder; each under a name of
// its own time, eggcatch-YYYYMMDD-HHMMSS.png (with -2, -3, ... after it
// should one of that second be there already).
#pragma once

#include <filesystem>

namespace pc {

std::filesystem::path PicturesFolder();

// A name in `folder` that no file has yet.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

}  // namespace pc
