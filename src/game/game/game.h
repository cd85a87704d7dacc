// The game: its one record of variables, GameState, and the routines of the
// pass loop, the wolf, the egg chutes and the scoring that work on it.
#pragma once

#include <cstdint>

#include <program.h>

// A per-chute field: indexed by chute number 1 to 4.
template <typename T>
struct ByChute {
  T value[4];
  T& operator[](int chute) { return value[chute - 1]; }
  const T& operator[](int chute) const { return value[chute - 1]; }
};

// Chutes: 1 upper left, 2 upper right, 3 lower left, 4 lower right.
// Wolf positions: 1 upper left, 2 lower left, 3 lower right, 4 upper right.
struct GameState {
  std::int16_t graphDriver;  // driver number from the registration
  std::int16_t graphMode;    // graphics mode, 0
  unsigned char lastKey;     // key of the poll; 27 while an Esc is latched
  std::uint16_t hour;        // time of day, read in every pass
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t hundredths;            // read with the others, never shown
  std::uint16_t clockPasses;           // passes since the clock was drawn, 0-500
  std::uint16_t score;                 // eggs caught, 0-1000
  ByChute<std::uint16_t> stepCounter;  // armed passes towards the next step
  ByChute<std::uint8_t> eggStep;       // 0 idle, 1-4 the egg's position
  std::uint8_t misses;                 // broken eggs since start or milestone, 0-4
  std::uint8_t wolfPos;                // the wolf's position, 1-4
  std::uint8_t milestoneGiven;         // 1 while the score stands at a milestone
                                       // whose fanfare has run
  ByChute<std::int8_t> slot;           // random slot of each chute, 0-4
};

extern GameState game;

// The program: start-up, the pass loop, the ending and the epilogue.
void ProgramMain();
// Zeroes every variable of the game, as the run-time does at program start.
void ZeroGameVariables();
extern const Program eggCatchProgram;

// Game flow: the start-up before the first pass, one pass of the pass
// loop, the end test after it, and the keyboard poll before each chute.
void StartUp();
void RunPass();
bool GameOver();
void PollKeyboard();

// Wolf poses.
void SetWolfPose(unsigned char key);

// Egg chutes.
void ChooseSlots();
bool ExamineChute(int k);
void StepChute(int chute);

// Catches, misses and milestones.
void ResolveEgg(int chute);
void CheckMilestone();
