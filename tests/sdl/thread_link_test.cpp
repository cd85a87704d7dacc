// The hand-over between the program's thread and the main thread, and the
// main thread's event loop, on SDL's event queue alone (no window, SDL's
// dummy sound): keys queued up to the limit and the rest dropped and
// traced, frames merging into one wake-up, a request and its answer across
// the threads, and a Ctrl-Break or key ending the program's sleep at once.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_face.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_window.h"
#include "host/sdl/thread_link.h"
#include "host/sdl/thread_pacer.h"

namespace pc {
namespace {

// The trace goes to a file of this process's own, named before anything
// can open the trace (it is opened once, at its first use).
const std::string& TracePath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("eggcatch-thread-link-" + std::to_string(getpid()) + ".trace"))
                                      .string();
  return path;
}
const bool kTraced = [] {
  setenv("EGGCATCH_TRACE", TracePath().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::atexit([] { std::remove(TracePath().c_str()); });
  return true;
}();

std::string TraceText() {
  std::ifstream in(TracePath(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the keyboard's interrupt would receive.
struct Received : KeyboardInput {
  std::vector<KeyStroke> keys;
  int breaks = 0;
  void Key(KeyStroke key) override { keys.push_back(key); }
  void Break() override { ++breaks; }
};

class ThreadLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kTraced);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    link_ = std::make_unique<ThreadLink>();
  }
  void TearDown() override {
    link_.reset();
    SDL_Quit();
  }

  // The link's own wake-ups waiting in SDL's queue, by what they say.
  std::vector<Sint32> Wakes() {
    std::vector<Sint32> wakes;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (link_->IsWake(e)) wakes.push_back(e.user.code);
    }
    return wakes;
  }

  std::unique_ptr<ThreadLink> link_;
};

TEST_F(ThreadLinkTest, KeepsSixteenKeysUntilTakenAndTracesEachDroppedOne) {
  for (std::uint8_t i = 0; i < ThreadLink::kKeyQueue + 2; ++i) {
    link_->QueueKey(KeyStroke{static_cast<std::uint8_t>('a' + i), static_cast<std::uint8_t>(i)});
  }
  Received first;
  link_->TakeInput(first);
  ASSERT_EQ(first.keys.size(), ThreadLink::kKeyQueue);
  for (std::uint8_t i = 0; i < ThreadLink::kKeyQueue; ++i) {
    EXPECT_EQ(first.keys[i], (KeyStroke{static_cast<std::uint8_t>('a' + i), i})) << int{i};
  }
  // The two over the limit are gone, each said on the trace.
  const std::string trace = TraceText();
  EXPECT_NE(trace.find(" 113 16\n"), std::string::npos) << trace;  // 'q', the 17th
  EXPECT_NE(trace.find(" 114 17\n"), std::string::npos) << trace;  // 'r', the 18th
  EXPECT_EQ(trace.find(" 112 15\n"), std::string::npos) << trace;  // the 16th was kept

  // Taken, the queue has room again, and nothing is handed twice.
  link_->QueueKey(KeyStroke{'z', 44});
  Received second;
  link_->TakeInput(second);
  EXPECT_EQ(second.keys, (std::vector<KeyStroke>{{'z', 44}}));
  Received none;
  link_->TakeInput(none);
  EXPECT_TRUE(none.keys.empty());
  EXPECT_EQ(none.breaks, 0);
}

TEST_F(ThreadLinkTest, FramesBeforeTheMainThreadLooksMergeIntoOneWakeAndTheNewest) {
  Screen a, b, c;
  a.pixels[0] = 1;
  b.pixels[0] = 2;
  c.pixels[0] = 3;
  link_->PostFrame(a);
  link_->PostFrame(b);
  link_->PostFrame(c);
  EXPECT_EQ(Wakes(), (std::vector<Sint32>{ThreadLink::kFrame}));
  Screen shown;
  ASSERT_TRUE(link_->TakeFrame(shown));
  EXPECT_EQ(shown.pixels[0], 3);
  EXPECT_FALSE(link_->TakeFrame(shown));  // nothing new since

  // Once taken, the next frame wakes the main thread again.
  link_->PostFrame(a);
  EXPECT_EQ(Wakes(), (std::vector<Sint32>{ThreadLink::kFrame}));
  ASSERT_TRUE(link_->TakeFrame(shown));
  EXPECT_EQ(shown.pixels[0], 1);
}

TEST_F(ThreadLinkTest, AskWaitsOnTheProgramsThreadForTheMainThreadsAnswer) {
  struct Case {
    ThreadLink::Request request;
    bool answer;
  };
  for (const Case& c :
       {Case{ThreadLink::Request::Open, true}, Case{ThreadLink::Request::Open, false},
        Case{ThreadLink::Request::Close, true}}) {
    std::atomic<int> answered{-1};
    std::thread program([&] { answered = link_->Ask(c.request) ? 1 : 0; });
    // The main thread is woken for it, and finds the request waiting.
    SDL_Event e;
    bool woken = false;
    while (!woken && SDL_WaitEvent(&e)) {
      woken = link_->IsWake(e) && e.user.code == ThreadLink::kDisplay;
    }
    ASSERT_TRUE(woken) << SDL_GetError();
    EXPECT_EQ(link_->PendingRequest(), c.request);
    EXPECT_EQ(answered.load(), -1);  // still waiting for its answer
    link_->Answer(c.answer);
    program.join();
    EXPECT_EQ(answered.load(), c.answer ? 1 : 0);
    EXPECT_EQ(link_->PendingRequest(), ThreadLink::Request::None);
  }
}

TEST_F(ThreadLinkTest, ABreakOrAKeyEndsTheProgramsSleepAtOnce) {
  SteadyHostClock clock;
  link_->NudgeOnInput(clock);
  for (const bool byBreak : {true, false}) {
    std::atomic<bool> nudged{false};
    std::thread program([&] {
      // A sleep far longer than any test: only the nudge ends it.
      nudged = clock.WaitUntil(SteadyHostClock::Monotonic() + std::chrono::hours(1));
    });
    if (byBreak) {
      link_->Break();
    } else {
      link_->QueueKey(KeyStroke{0, 0x47});
    }
    program.join();
    EXPECT_TRUE(nudged.load()) << (byBreak ? "Ctrl-Break" : "a key");
    Received got;
    link_->TakeInput(got);
    EXPECT_EQ(got.breaks, byBreak ? 1 : 0);
    EXPECT_EQ(got.keys.size(), byBreak ? 0u : 1u);
  }
}

TEST_F(ThreadLinkTest, TheProgramsEndIsSeenAndWakesTheMainThread) {
  EXPECT_FALSE(link_->Ended());
  link_->ProgramEnded();
  EXPECT_TRUE(link_->Ended());
  EXPECT_EQ(Wakes(), (std::vector<Sint32>{ThreadLink::kEnded}));
}

// The main thread's loop, with no window ever opened: SDL's key events,
// typed text and the quit event reach the program's side as keystrokes
// and Ctrl-Break, a request to close is answered, and the loop ends with
// the program.
TEST_F(ThreadLinkTest, TheEventLoopHandsKeysAndAQuitToTheProgramAndEndsWithIt) {
  SdlAudio audio;
  SdlWindow window;
  SdlGamepads pads;
  SdlFace face(*link_, audio);
  SdlEventLoop loop(*link_, window, face, pads, audio);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_HOME;
  key.key.keysym.sym = SDLK_HOME;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;

  Received got;
  bool closeAnswer = false;
  std::thread program([&] {
    // The program's thread looks for input until the Home key has come,
    // asks for the window to close, then waits for Ctrl-Break from the quit.
    while (got.keys.empty()) {
      link_->TakeInput(got);
      std::this_thread::yield();
    }
    closeAnswer = link_->Ask(ThreadLink::Request::Close);
    SDL_PushEvent(&quit);
    while (got.breaks == 0) {
      link_->TakeInput(got);
      std::this_thread::yield();
    }
    link_->ProgramEnded();
  });
  loop.Run();
  program.join();
  EXPECT_EQ(got.keys, (std::vector<KeyStroke>{{0, 0x47}}));  // Home as the BIOS gives it
  EXPECT_EQ(got.breaks, 1);
  EXPECT_TRUE(closeAnswer);
  EXPECT_FALSE(window.IsOpen());
}

}  // namespace
}  // namespace pc
