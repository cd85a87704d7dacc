// Reading the settings file: inih's parser over a reader that counts the
// lines, so that every problem, the parser's own and the settings', is
// named by its line.
#include "host/sdl/settings_file.h"

#include <ini.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pc {
namespace {

struct Reading {
  std::FILE* file;
  const std::string& path;
  Settings& settings;
  std::vector<std::string>& problems;
  int line = 0;           // the line handed to the parser last
  bool lineWhole = true;  // ... ended with its line break
  std::string text;       // ... as it stands in the file
  bool handled = false;   // the parser gave a setting of it

  void Problem(int at, const std::string& what) {
    problems.push_back(path + ":" + std::to_string(at) + ": " + what);
  }

  // The line handed last was no setting for the parser: a problem unless
  // it is blank, a comment or a section.
  void CheckLast() {
    if (line == 0 || handled) return;
    handled = true;  // checked once
    std::string_view t = text;
    while (!t.empty() && std::strchr(" \t\r\n", t.front())) t.remove_prefix(1);
    while (!t.empty() && std::strchr(" \t\r\n", t.back())) t.remove_suffix(1);
    if (t.empty() || t.front() == ';' || t.front() == '#') return;
    if (t.front() == '[' && t.find(']') != std::string_view::npos) return;
    Problem(line, "not NAME = VALUE: " + std::string(t));
  }
};

char* ReadLine(char* buffer, int size, void* stream) {
  auto* r = static_cast<Reading*>(stream);
  char* got = std::fgets(buffer, size, r->file);
  if (r->lineWhole) {
    // A new line begins: the one before is done with.
    r->CheckLast();
    if (!got) return nullptr;
    ++r->line;
    r->handled = false;
    r->text.clear();
  }
  if (!got) return nullptr;
  r->text += got;
  r->lineWhole = std::strchr(got, '\n') != nullptr;
  return got;
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  auto* r = static_cast<Reading*>(user);
  r->handled = true;
  if (auto problem = ApplySetting(r->settings, section, name, value)) r->Problem(r->line, *problem);
  // Always on: the parser's own count of problems is not used.
  return 1;
}

}  // namespace

std::filesystem::path SettingsFilePath() {
  std::filesystem::path base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "eggcatch" / "eggcatch.ini";
}

void ReadSettings(std::FILE* file, const std::string& path, Settings& settings,
                  std::vector<std::string>& problems) {
  Reading r{file, path, settings, problems, 0, true, {}, false};
  ini_parse_stream(&ReadLine, &r, &Handle, &r);
  // The last line, should the parser not have asked past it.
  r.CheckLast();
}

void LoadSettingsFile(const std::filesystem::path& path, Settings& settings,
                      std::vector<std::string>& problems) {
  if (path.empty()) return;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    if (errno != ENOENT) problems.push_back(path.string() + ": " + std::strerror(errno));
    return;
  }
  ReadSettings(file, path.string(), settings, problems);
  std::fclose(file);
}

}  // namespace pc
