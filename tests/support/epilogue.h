// The epilogue as the player reads it on the terminal (UTF-8, "\n" line
// ends): the thirteen lines every ending writes, then the verdict of a loss
// (two lines) or a win; and a check of a whole text against it.  The tests'
// one copy of the game's texts, written from what the player must see.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

enum class Ending { Loss, Win, Esc };

inline const char* EndingName(Ending e) {
  return e == Ending::Loss ? "loss" : e == Ending::Win ? "win" : "Esc";
}

// Lines 1 to 13, for every ending.
inline const std::vector<std::string>& EpilogueLines() {
  static const std::vector<std::string> lines = {
      "  /-\\  ",
      " /   \\ ",
      "|     |",
      " \\   /  -------------",
      "  ---   \\ | | | | | /",
      "        |-|-|-|-|-|-|",
      "         \\|-|-|-|-|/",
      "          ---------",
      "",
      "Яйцехват!!!(из серии \"Ладонята\")",
      "Версия 1.0",
      "Программировал и рисовал Серый Волк",
      "За испорченные юзерами файлы за... @#$%^&*... то бишь я, ответственности не несу",
  };
  return lines;
}

// The verdict's lines after them.
inline std::vector<std::string> VerdictLines(Ending ending) {
  switch (ending) {
    case Ending::Loss:
      return {"НУ КТО ЖЕ ТАК С КУРИНЫМИ ЯЙЦАМИ ОБРАЩАЕТСЯ?!", "УВОЛЕН" + std::string(39, '!')};
    case Ending::Win: return {"НУ ТЫ ДАЛ!!! ЧИСТЫЙ ВЫИГРЫШ!!!!!!!!!!!!"};
    case Ending::Esc: break;
  }
  return {};
}

// The whole text of an ending's epilogue, with `lineEnd` after each line.
inline std::string EpilogueText(Ending ending, std::string_view lineEnd = "\n") {
  std::string text;
  for (const std::string& line : EpilogueLines()) text += line + std::string(lineEnd);
  for (const std::string& line : VerdictLines(ending)) text += line + std::string(lineEnd);
  return text;
}

// Empty when `utf8` is the epilogue of `ending`, else the first line that
// differs.
inline std::string CheckEpilogue(const std::string& utf8, Ending ending) {
  if (utf8.empty() || utf8.back() != '\n') return "the text does not end with a line end";
  std::vector<std::string> want = EpilogueLines();
  for (const std::string& line : VerdictLines(ending)) want.push_back(line);
  std::vector<std::string> got;
  for (std::size_t start = 0; start < utf8.size();) {
    const std::size_t end = utf8.find('\n', start);
    got.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    if (i >= got.size()) return "line " + n + " is missing: \"" + want[i] + "\"";
    if (i >= want.size()) return "line " + n + " is one too many: \"" + got[i] + "\"";
    if (got[i] != want[i]) return "line " + n + " is \"" + got[i] + "\", not \"" + want[i] + "\"";
  }
  return {};
}

}  // namespace testing_support
