// The main program: start-up, the pass loop with the status line and the
// keyboard poll, the end test, the ending tunes and the epilogue.
#include <string>

#include "bitfile.h"
#include "epilogue.h"
#include "game.h"
#include "timing.h"

#include <crt.h>
#include <dos.h>
#include <graph.h>
#include <system.h>

GameState game;

namespace {

constexpr unsigned char kEsc = 27;
constexpr std::uint16_t kClockPeriod = 500;  // passes between clock redraws

void DrawClock() {
  Bar(0, 0, 127, 15);
  const std::string text = IntToStr(static_cast<std::int16_t>(game.hour)) + ":" +
                           IntToStr(static_cast<std::int16_t>(game.minute)) + ":" +
                           IntToStr(static_cast<std::int16_t>(game.second));
  OutTextXY(1, 1, text);
}

void PlayLossTune() {
  Pause(500);
  Beep(925, 90);
  Pause(700);
  for (int i = 0; i < 5; ++i) {
    Beep(500, 50);
    Beep(100, 50);
  }
}

void PlayWinTune() {
  Beep(1000, 1000);
  Beep(800, 1000);
  Beep(1000, 1000);
}

}  // namespace

void StartUp() {
  game.graphDriver = InstallUserDriver("svga256", nullptr);
  InitGraph(game.graphDriver, game.graphMode, "");
  DrawBitFile(0, 0, "backgrnd.bit");
  // These settings hold for the whole game: every Bar clears in solid
  // colour 7, every text is black at 16 x 16 pixels a character.
  SetTextStyle(DefaultFont, HorizDir, 2);
  SetColor(0);
  SetFillStyle(SolidFill, 7);
  // The wolf in position 2, drawn without clearing and without the click.
  DrawBitFile(92, 81, "wolf01.bit");
  DrawBitFile(78, 129, "arm01.bit");
  game.wolfPos = 2;
  Randomize();
}

void RunPass() {
  Pause(1);
  ChooseSlots();
  GetTime(game.hour, game.minute, game.second, game.hundredths);
  OutTextXY(250, 1, IntToStr(static_cast<std::int16_t>(game.score)));
  if (game.clockPasses == kClockPeriod) {
    DrawClock();
    game.clockPasses = 0;
  }
  ++game.clockPasses;
  Pause(1);
  // Each chute is examined right after a poll; a step ends the pass.
  for (int k = 1; k <= 4; ++k) {
    PollKeyboard();
    if (ExamineChute(k)) break;
  }
}

bool GameOver() { return game.lastKey == kEsc || game.score > 999 || game.misses > 3; }

void PollKeyboard() {
  if (KeyPressed()) game.lastKey = static_cast<unsigned char>(ReadKey());
  SetWolfPose(game.lastKey);
  // Any key but Esc is forgotten within its poll; an Esc stays latched
  // until the end test of the pass.
  if (game.lastKey != kEsc) game.lastKey = 0;
}

void ProgramMain() {
  TimingStartUp();
  StartUp();
  do {
    RunPass();
  } while (!GameOver());

  if (game.misses > 3) PlayLossTune();
  if (game.score > 999) PlayWinTune();
  CloseGraph();
  WriteEpilogue();
}

void ZeroGameVariables() {
  game = GameState{};
  loopsPerMicrosecond = 0;
}

const Program eggCatchProgram{ZeroGameVariables, ProgramMain};
