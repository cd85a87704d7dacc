// The epilogue's texts, stored in code page 866: a monogram (an egg beside
// the wolf's basket), title, version, credit, disclaimer and the verdicts.
#include "epilogue.h"

#include "game.h"

#include <cp866.h>
#include <system.h>

namespace {

constexpr Cp866Text kMonogram1{"  /-\\  "};
constexpr Cp866Text kMonogram2{" /   \\ "};
constexpr Cp866Text kMonogram3{"|     |"};
constexpr Cp866Text kMonogram4{" \\   /  -------------"};
constexpr Cp866Text kMonogram5{"  ---   \\ | | | | | /"};
constexpr Cp866Text kMonogram6{"        |-|-|-|-|-|-|"};
constexpr Cp866Text kMonogram7{"         \\|-|-|-|-|/"};
constexpr Cp866Text kMonogram8{"          ---------"};

constexpr Cp866Text kTitle{"Яйцехват!!!(из серии \"Ладонята\")"};
constexpr Cp866Text kVersion{"Версия 1.0"};
constexpr Cp866Text kCredit{"Программировал и рисовал Серый Волк"};
constexpr Cp866Text kDisclaimer{
    "За испорченные юзерами файлы за... @#$%^&*... то бишь я, ответственности не несу"};
// One text; the CR LF inside it makes it two lines on the screen.
constexpr Cp866Text kLossVerdict{
    "НУ КТО ЖЕ ТАК С КУРИНЫМИ ЯЙЦАМИ ОБРАЩАЕТСЯ?!\r\n"
    "УВОЛЕН!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"};
constexpr Cp866Text kWinVerdict{"НУ ТЫ ДАЛ!!! ЧИСТЫЙ ВЫИГРЫШ!!!!!!!!!!!!"};

}  // namespace

void WriteEpilogue() {
  WriteLn(kMonogram1.view());
  IOCheck();
  WriteLn(kMonogram2.view());
  IOCheck();
  WriteLn(kMonogram3.view());
  IOCheck();
  WriteLn(kMonogram4.view());
  IOCheck();
  WriteLn(kMonogram5.view());
  IOCheck();
  WriteLn(kMonogram6.view());
  IOCheck();
  WriteLn(kMonogram7.view());
  IOCheck();
  WriteLn(kMonogram8.view());
  IOCheck();
  WriteLn();
  IOCheck();
  WriteLn(kTitle.view());
  IOCheck();
  WriteLn(kVersion.view());
  IOCheck();
  WriteLn(kCredit.view());
  IOCheck();
  WriteLn(kDisclaimer.view());
  IOCheck();
  if (game.misses > 3) {
    WriteLn(kLossVerdict.view());
    IOCheck();
  }
  if (game.score > 999) {
    WriteLn(kWinVerdict.view());
    IOCheck();
  }
}
