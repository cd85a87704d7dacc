// Finding the pictures folder and a new screenshot's name.
#include "host/sdl/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace pc {
namespace {

bool IsFolder(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

// What xdg-user-dir says of the pictures folder; empty if it cannot say.
std::filesystem::path XdgUserDir() {
  std::FILE* out = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (!out) return {};
  std::string dir;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) dir += buffer;
  pclose(out);
  while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
  return dir;
}

}  // namespace

std::filesystem::path PicturesFolder() {
  if (const char* set = std::getenv("XDG_PICTURES_DIR"); set && IsFolder(set)) return set;
  const char* home = std::getenv("HOME");
  const std::filesystem::path homeFolder = home && *home ? home : ".";
  // xdg-user-dir gives the home folder itself when no pictures folder is
  // set: then ~/Pictures, if there is one, is the better place.
  if (const std::filesystem::path xdg = XdgUserDir(); IsFolder(xdg) && xdg != homeFolder)
    return xdg;
  if (IsFolder(homeFolder / "Pictures")) return homeFolder / "Pictures";
  return homeFolder;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "eggcatch-%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = folder / (std::string(stamp) + ".png");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec); ++n) {
    path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
  }
  return path;
}

}  // namespace pc
