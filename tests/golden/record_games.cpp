// golden-record: records the games in tests/golden/games again, on purpose,
// when the game is meant to change what it draws, sounds or writes, or when
// it takes its time.  Each game is played anew by the player its recipe
// names, from its start time, on the pictures in data/; its keys and what
// it did are written back into its file.  Every game is then replayed from
// the file's keys alone and must come out the same.
//
//   golden-record [--keep-keys] [--list] [FILE.game...]
//
// --keep-keys  keeps each game's recorded keys and records only what the
//              game now does with them (a picture redrawn, say).
// --list       records nothing: prints every frame (machine time, digest
//              of its pixels) and every tone (start, length, divisor) of
//              each game's replay, one a line, to compare two builds by hand.
// Without files: every .game file of the games folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;
namespace golden = testing_support::golden;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  bool keepKeys = false, list = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep-keys") == 0) {
      keepKeys = true;
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: %s [--keep-keys] [--list] [FILE.game...]\n", argv[0]);
      return 2;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    for (const auto& entry : fs::directory_iterator(EGGCATCH_GAMES_DIR)) {
      if (entry.path().extension() == ".game") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  }
  int failures = 0;
  for (const fs::path& file : files) {
    std::string error;
    std::optional<golden::RecordedGame> g = golden::Parse(ReadText(file), &error);
    if (!g) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      ++failures;
      continue;
    }
    if (list) {
      std::string lines;
      golden::Replay(*g, EGGCATCH_DATA_DIR, &lines);
      std::printf("== %s\n%s", file.filename().c_str(), lines.c_str());
      continue;
    }
    if (keepKeys && g->recorded) {
      g->outcome = golden::Replay(*g, EGGCATCH_DATA_DIR);
    } else {
      golden::Record(*g, EGGCATCH_DATA_DIR);
    }
    // The file's keys alone must give the same game.
    const std::string differs = golden::Compare(g->outcome, golden::Replay(*g, EGGCATCH_DATA_DIR));
    if (!differs.empty()) {
      std::fprintf(stderr, "%s: its replay differs from its recording:\n%s", file.c_str(),
                   differs.c_str());
      ++failures;
      continue;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << golden::Format(*g);
    std::printf(
        "%s: exit %d after %.3f s of machine time; score %u, misses %u; %zu keys, %zu "
        "frames, %zu tones\n",
        file.filename().c_str(), g->outcome.exitCode, pc::ToMilliseconds(g->outcome.end) / 1e3,
        game.score, game.misses, g->keys.size(), g->outcome.frames.back().count,
        g->outcome.tones.back().count);
  }
  return failures == 0 ? 0 : 1;
}
