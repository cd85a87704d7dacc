// The page's settings to the settings model: the text web/controls.js
// hands over, a line a setting.
#include "host/web/page_settings.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

namespace {

// clang-format off
// The player's settings as the page keeps them, a line each: section, name
// and value, with a tab between them.  The length in bytes first, then the
// text into a buffer one byte longer.
EM_JS(int, page_settings_length, (), {
  return lengthBytesUTF8(Module.eggcatch.settingsText());
});
EM_JS(void, page_settings, (char* out, int size), {
  stringToUTF8(Module.eggcatch.settingsText(), out, size);
});
EM_JS(int, page_settings_version, (), { return Module.eggcatch.settingsVersion(); });
// clang-format on

}  // namespace

namespace pc::web {

Settings ParsePageSettings(std::string_view rest) {
  Settings settings;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
      if (!line.empty()) {
        std::fprintf(stderr, "eggcatch: the page's setting \"%.*s\" is not one, left out\n",
                     static_cast<int>(line.size()), line.data());
      }
      continue;
    }
    const std::string_view section = line.substr(0, tab1);
    const std::string_view name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string_view value = line.substr(tab2 + 1);
    if (const auto why = ApplySetting(settings, section, name, value)) {
      std::fprintf(stderr, "eggcatch: the page's setting %.*s%s%.*s = %.*s is left out: %s\n",
                   static_cast<int>(section.size()), section.data(), section.empty() ? "" : ".",
                   static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()),
                   value.data(), why->c_str());
    }
  }
  return settings;
}

Settings ReadPageSettings() {
  std::string text(static_cast<std::size_t>(page_settings_length()) + 1, '\0');
  page_settings(text.data(), static_cast<int>(text.size()));
  text.resize(text.size() - 1);
  return ParsePageSettings(text);
}

int PageSettingsVersion() { return page_settings_version(); }

}  // namespace pc::web
