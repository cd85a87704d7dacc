// Tests of the graphics library through a headless machine: InitGraph with
// the driver file, the standard colours, clipped bars, pixels and text, the
// stop when graphics never opened, and frames shown only after a change.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_face.h"
#include "pc/machine/driver_file.h"
#include "pc/machine/font8x8.h"
#include "support/game_fixture.h"

#include <crt.h>
#include <graph.h>
#include <ports.h>
#include <system.h>

namespace pc {
namespace {

constexpr const char* kNotInitialized = "BGI Error: Graphics not initialized (use InitGraph)\r\n";

// Registers svga256 and opens mode 0, as the game's start-up does.
void OpenGraphics() {
  std::int16_t driver = InstallUserDriver("svga256", nullptr);
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
}

// A folder with the driver file and a headless machine on it: the ideal
// machine, on which drawing takes no time and only a wait shows a frame.
class GraphicsTest : public ::testing::Test {
 protected:
  HeadlessMachine& NewMachine(bool display = true) {
    HeadlessConfig config;
    config.folder = folder_.path().string();
    config.display = display;
    machine_ = std::make_unique<HeadlessMachine>(config, MachineConfig{kIdealPc});
    return *machine_;
  }
  int Run(std::function<void()> main) {
    if (!machine_) NewMachine();
    return machine_->Run(main);
  }
  // Runs `draw` on a freshly opened screen filled with colour 7.
  int RunOnGrey(std::function<void()> draw) {
    return Run([draw] {
      OpenGraphics();
      SetFillStyle(SolidFill, 7);
      Bar(0, 0, 319, 199);
      draw();
    });
  }
  const Screen& Shown() { return machine_->machine.Graphics().screen(); }

  testing_support::GameFolder folder_;
  std::unique_ptr<HeadlessMachine> machine_;
};

// The screen a test expects, pixel by pixel.
struct Expected {
  std::array<std::uint8_t, Screen::kWidth * Screen::kHeight> pixels;
  explicit Expected(std::uint8_t fill) { pixels.fill(fill); }
  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < Screen::kWidth && y < Screen::kHeight) {
      pixels[Screen::IndexOf(x, y)] = c;
    }
  }
  // The glyphs of `text` at size `s`, clipped, as the default font draws them.
  void Text(int x, int y, std::string_view text, int s, std::uint8_t c) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Glyph& g = kFont8x8[static_cast<std::uint8_t>(text[i])];
      for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
          if (!(g[static_cast<std::size_t>(row)] & (0x80 >> col))) continue;
          for (int dy = 0; dy < s; ++dy) {
            for (int dx = 0; dx < s; ++dx) {
              Set(x + static_cast<int>(i) * 8 * s + col * s + dx, y + row * s + dy, c);
            }
          }
        }
      }
    }
  }
};

// Counts the pixels that differ and names the first.
::testing::AssertionResult SameScreen(const Screen& got, const Expected& want) {
  int wrong = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      if (got.At(x, y) != want.pixels[Screen::IndexOf(x, y)]) {
        if (wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixels differ, the first at (" << firstX << ", " << firstY
         << "): " << int{got.At(firstX, firstY)} << " instead of "
         << int{want.pixels[Screen::IndexOf(firstX, firstY)]};
}

TEST_F(GraphicsTest, InitGraphOpensTheDisplayWithTheStandardColours) {
  const int code = Run([] { OpenGraphics(); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(machine_->machine.Graphics().Active());
  EXPECT_TRUE(machine_->face.DisplayOpen());
  EXPECT_EQ(machine_->face.DisplayOpens(), 1);
  EXPECT_EQ(machine_->face.Text(), "");
  // The colours of the PC's colour text modes, in their order.
  constexpr std::array<Rgb, 16> kStandard = {{
      {0, 0, 0},
      {0, 0, 170},
      {0, 170, 0},
      {0, 170, 170},
      {170, 0, 0},
      {170, 0, 170},
      {170, 85, 0},
      {170, 170, 170},
      {85, 85, 85},
      {85, 85, 255},
      {85, 255, 85},
      {85, 255, 255},
      {255, 85, 85},
      {255, 85, 255},
      {255, 255, 85},
      {255, 255, 255},
  }};
  for (std::size_t i = 0; i < kStandard.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "colour " << i);
    EXPECT_EQ(Shown().palette[i], kStandard[i]);
  }
  EXPECT_TRUE(SameScreen(Shown(), Expected(0))) << "a new mode starts black";
}

TEST_F(GraphicsTest, BarsFillBothCornersAndAreClippedToTheScreen) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
    int ex1, ey1, ex2, ey2;  // the pixels expected filled; ex1 > ex2: none
  };
  constexpr std::array<Case, 11> kCases = {{
      {"inside", 10, 20, 12, 23, 10, 20, 12, 23},
      {"one pixel", 5, 6, 5, 6, 5, 6, 5, 6},
      {"the clock area", 0, 0, 127, 15, 0, 0, 127, 15},
      {"to x = 320", 310, 0, 320, 5, 310, 0, 319, 5},
      {"to y = 200", 0, 195, 3, 200, 0, 195, 3, 199},
      {"from x = -5", -5, 190, 3, 250, 0, 190, 3, 199},
      {"far all round", -32768, -32768, 32767, 32767, 0, 0, 319, 199},
      {"right of the screen", 320, 0, 400, 10, 1, 0, 0, 0},
      {"far left", -32768, 0, -1, 10, 1, 0, 0, 0},
      {"far above", 0, -32768, 10, -1, 1, 0, 0, 0},
      {"far below right", 32767, 32767, 32767, 32767, 1, 0, 0, 0},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    NewMachine();
    const int code = Run([&k] {
      OpenGraphics();
      SetFillStyle(SolidFill, 7);
      Bar(k.x1, k.y1, k.x2, k.y2);
    });
    EXPECT_EQ(code, 0);
    Expected want(0);
    for (int y = k.ey1; y <= k.ey2; ++y) {
      for (int x = k.ex1; x <= k.ex2; ++x) want.Set(x, y, 7);
    }
    EXPECT_TRUE(SameScreen(Shown(), want));
    // Nothing beside the pixels was touched: the palette next to them holds.
    EXPECT_EQ(Shown().palette, DefaultPalette());
  }
}

TEST_F(GraphicsTest, PixelsOffTheScreenAreDropped) {
  struct Case {
    std::int16_t x, y;
    bool drawn;
  };
  constexpr std::array<Case, 10> kCases = {{
      {0, 0, true},
      {319, 199, true},
      {319, 0, true},
      {-5, 10, false},   // would land at (315, 9) if the row were not checked
      {320, 10, false},  // and this at (0, 11)
      {10, 200, false},
      {10, -1, false},
      {32767, 0, false},
      {0, -32768, false},
      {-32768, 32767, false},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "(" << k.x << ", " << k.y << ")");
    NewMachine();
    Run([&k] {
      OpenGraphics();
      PutPixel(k.x, k.y, 14);
    });
    Expected want(0);
    if (k.drawn) want.Set(k.x, k.y, 14);
    EXPECT_TRUE(SameScreen(Shown(), want));
    EXPECT_EQ(Shown().palette, DefaultPalette());
  }
}

TEST_F(GraphicsTest, TextAtSize2SetsOnlyTheGlyphsPixelsIn16By16Cells) {
  struct Case {
    const char* name;
    std::int16_t x, y;
    const char* text;
  };
  constexpr std::array<Case, 6> kCases = {{
      {"the clock", 0, 0, "12:34:56"},
      {"the score", 249, 0, "1000"},
      {"every digit", 40, 100, "0123456789:"},
      {"cut at the right edge", 300, 50, "88"},
      {"cut at the bottom", 10, 190, "0"},
      {"starting left of the screen", -8, 20, "47"},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    NewMachine();
    const int code = RunOnGrey([&k] {
      SetTextStyle(DefaultFont, HorizDir, 2);
      SetColor(0);
      OutTextXY(k.x, k.y, k.text);
    });
    EXPECT_EQ(code, 0);
    Expected want(7);
    want.Text(k.x, k.y, k.text, 2, 0);
    EXPECT_TRUE(SameScreen(Shown(), want));
  }
  // The font is not blank, or the comparison above proves nothing.
  for (const char c : std::string_view("0123456789:")) {
    int bits = 0;
    for (const std::uint8_t row : kFont8x8[static_cast<std::uint8_t>(c)]) bits += row != 0;
    EXPECT_GT(bits, 0) << "glyph '" << c << "'";
  }
}

TEST_F(GraphicsTest, TheTextSizeBlowsUpEveryGlyphPixelAndSize0DrawsAsSize1) {
  struct Case {
    std::uint16_t size;  // as the program sets it, after a size of 3
    int drawn;           // the size the glyphs come out at
  };
  constexpr std::array<Case, 4> kCases = {{{0, 1}, {1, 1}, {2, 2}, {4, 4}}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "size " << k.size);
    NewMachine();
    EXPECT_EQ(RunOnGrey([&k] {
                SetTextStyle(DefaultFont, HorizDir, 3);
                SetTextStyle(DefaultFont, HorizDir, k.size);
                SetColor(0);
                OutTextXY(20, 30, "8:");
              }),
              0);
    Expected want(7);
    want.Text(20, 30, "8:", k.drawn, 0);
    EXPECT_TRUE(SameScreen(Shown(), want));
  }
}

TEST_F(GraphicsTest, GlyphCellsAreSixteenWideAtSize2) {
  // '8' twice: the second copy is the first moved 16 to the right.
  RunOnGrey([] {
    SetTextStyle(DefaultFont, HorizDir, 2);
    SetColor(0);
    OutTextXY(100, 60, "88");
  });
  int dark = 0;
  for (int y = 60; y < 76; ++y) {
    for (int x = 100; x < 116; ++x) {
      EXPECT_EQ(Shown().At(x, y), Shown().At(x + 16, y)) << x << ", " << y;
      dark += Shown().At(x, y) == 0;
    }
  }
  EXPECT_GT(dark, 0);
  // Nothing outside the two cells.
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const bool inCells = x >= 100 && x < 132 && y >= 60 && y < 76;
      if (!inCells) {
        ASSERT_EQ(Shown().At(x, y), 7) << x << ", " << y;
      }
    }
  }
}

// Ways that InitGraph fails: the folder's driver file, and the display.
struct Failure {
  const char* name;
  std::function<void(testing_support::GameFolder&)> prepare;
  bool display;
};

std::vector<Failure> Failures() {
  const std::vector<std::uint8_t> good = BuildDriverFile();
  const std::string goodBytes(good.begin(), good.end());
  return {
      {"no driver file", [](auto& f) { f.Remove("SVGA256.BGI"); }, true},
      {"empty driver file", [](auto& f) { f.Write("SVGA256.BGI", ""); }, true},
      {"truncated driver file",
       [goodBytes](auto& f) { f.Write("SVGA256.BGI", goodBytes.substr(0, goodBytes.size() / 2)); },
       true},
      {"driver file one byte short",
       [goodBytes](auto& f) { f.Write("SVGA256.BGI", goodBytes.substr(0, goodBytes.size() - 1)); },
       true},
      {"garbage driver file",
       [](auto& f) {
         std::string junk;
         for (int i = 0; i < 813; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
         f.Write("SVGA256.BGI", junk);
       },
       true},
      {"huge driver file",
       [goodBytes](auto& f) { f.Write("SVGA256.BGI", goodBytes + std::string(100000, 'x')); },
       true},
      {"a folder named like the driver file",
       [](auto& f) {
         f.Remove("SVGA256.BGI");
         std::filesystem::create_directory(f.path() / "SVGA256.BGI");
       },
       true},
      {"no display", [](auto&) {}, false},
  };
}

TEST_F(GraphicsTest, WithoutGraphicsTheNextDrawingStopsWithTheBgiError) {
  struct Call {
    const char* name;
    void (*call)();
  };
  const std::array<Call, 6> kCalls = {{
      {"PutPixel", [] { PutPixel(1, 1, 4); }},
      {"Bar", [] { Bar(0, 0, 10, 10); }},
      {"OutTextXY", [] { OutTextXY(0, 0, "0"); }},
      {"SetColor", [] { SetColor(0); }},
      {"SetFillStyle", [] { SetFillStyle(SolidFill, 7); }},
      {"SetTextStyle", [] { SetTextStyle(DefaultFont, HorizDir, 2); }},
  }};
  for (const Failure& failure : Failures()) {
    for (const Call& c : kCalls) {
      SCOPED_TRACE(testing::Message() << failure.name << ", then " << c.name);
      testing_support::GameFolder folder;
      failure.prepare(folder);
      HeadlessConfig config;
      config.folder = folder.path().string();
      config.display = failure.display;
      HeadlessMachine m(config);
      bool ranOn = false;
      const auto body = [&] {
        OpenGraphics();
        c.call();
        ranOn = true;
      };
      EXPECT_EQ(m.Run(body), 1);
      EXPECT_EQ(m.face.Text(), kNotInitialized);
      EXPECT_FALSE(ranOn);
      EXPECT_FALSE(m.machine.Graphics().Active());
      EXPECT_FALSE(m.face.DisplayOpen());
      EXPECT_EQ(m.face.FramesShown(), 0);
    }
  }
}

TEST_F(GraphicsTest, CloseGraphWithoutGraphicsDoesNotStop) {
  for (const Failure& failure : Failures()) {
    SCOPED_TRACE(failure.name);
    testing_support::GameFolder folder;
    failure.prepare(folder);
    HeadlessConfig config;
    config.folder = folder.path().string();
    config.display = failure.display;
    HeadlessMachine m(config);
    const auto body = [] {
      OpenGraphics();
      CloseGraph();
      WriteLn("after");
    };
    EXPECT_EQ(m.Run(body), 0);
    EXPECT_EQ(m.face.Text(), "after\r\n");
  }
}

TEST_F(GraphicsTest, CloseGraphClosesTheDisplayAndDrawingAfterItStops) {
  const int code = Run([] {
    OpenGraphics();
    CloseGraph();
    WriteLn("epilogue");
    PutPixel(0, 0, 1);
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(machine_->face.DisplayOpen());
  EXPECT_EQ(machine_->face.Text(), std::string("epilogue\r\n") + kNotInitialized);
}

TEST_F(GraphicsTest, AFrameIsShownOnlyWhenAPixelChanged) {
  struct Step {
    const char* name;
    void (*draw)();
    bool changes;
  };
  const std::array<Step, 9> kSteps = {{
      {"the new mode", [] { OpenGraphics(); }, true},
      {"nothing drawn", [] {}, false},
      {"black pixel on black", [] { PutPixel(5, 5, 0); }, false},
      {"red pixel", [] { PutPixel(5, 5, 4); }, true},
      {"the same red pixel", [] { PutPixel(5, 5, 4); }, false},
      {"grey bar",
       [] {
         SetFillStyle(SolidFill, 7);
         Bar(0, 0, 319, 199);
       },
       true},
      {"grey bar again", [] { Bar(10, 10, 50, 50); }, false},
      {"text in grey on grey",
       [] {
         SetColor(7);
         OutTextXY(0, 0, "88");
       },
       false},
      {"text in black",
       [] {
         SetColor(0);
         OutTextXY(0, 0, "88");
       },
       true},
  }};
  std::vector<int> framesAfter;
  Run([&] {
    for (const Step& s : kSteps) {
      s.draw();
      SpinLoop(1000);  // a wait hands a changed screen to the face
      framesAfter.push_back(machine_->face.FramesShown());
    }
  });
  int frames = 0;
  ASSERT_EQ(framesAfter.size(), kSteps.size());
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    SCOPED_TRACE(kSteps[i].name);
    frames += kSteps[i].changes;
    EXPECT_EQ(framesAfter[i], frames);
  }
  // The last frame shown is the screen as drawn.
  EXPECT_EQ(machine_->face.LastFrame().pixels, Shown().pixels);
}

// A headless face that notes, as the window closes, the tones the face has
// been handed to their end: a host takes a while to close a window, and a
// NoSound that reached it only after would have the sound card play the
// last note on for that while.
class CloseWatchingFace final : public Face {
 public:
  explicit CloseWatchingFace(HeadlessConfig config) : inner(std::move(config)) {}
  void PaceTo(MachineTime now) override { inner.PaceTo(now); }
  MachineTime Idle(MachineTime now) override { return inner.Idle(now); }
  void CollectInput(MachineTime now, KeyboardInput& input) override {
    inner.CollectInput(now, input);
  }
  bool OpenDisplay() override { return inner.OpenDisplay(); }
  void CloseDisplay() override {
    closes.push_back({inner.Tones(), sounding});
    inner.CloseDisplay();
  }
  void ShowFrame(const Screen& screen, MachineTime now) override { inner.ShowFrame(screen, now); }
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override {
    sounding = state.sounding;
    inner.SpeakerChanged(state, now);
  }
  TimeOfDay TimeOfDayAt(MachineTime now) override { return inner.TimeOfDayAt(now); }
  void WriteText(std::string_view cp866) override { inner.WriteText(cp866); }
  HostFiles& Files() override { return inner.Files(); }

  struct Close {
    std::vector<ToneSegment> tones;  // handed on whole by then
    bool sounding;                   // the speaker as last handed on
  };
  HeadlessFace inner;
  bool sounding = false;
  std::vector<Close> closes;
};

TEST(CloseGraph, TheLastNoSoundReachesTheFaceBeforeTheWindowCloses) {
  struct Case {
    const char* machine;
    CostModel costs;
  };
  const Case cases[] = {{"ideal", kIdealPc}, {"period", kPeriodPc}};
  testing_support::GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    HeadlessConfig config;
    config.folder = folder.path().string();
    CloseWatchingFace face(config);
    Machine machine(face, MachineConfig{c.costs});
    MachineTime stopped{};
    const int code = RunProgram(machine, [&] {
      OpenGraphics();
      Sound(100);
      SpinLoop(20000);
      NoSound();
      stopped = machine.Now();
      // The loss tune's end: its last NoSound, then the window closed.
      CloseGraph();
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(face.closes.size(), 1u);
    EXPECT_FALSE(face.closes[0].sounding);
    ASSERT_EQ(face.closes[0].tones.size(), 1u);
    const ToneSegment& tone = face.closes[0].tones[0];
    EXPECT_EQ(tone.divisor, 1193181u / 100);
    // It ends at the NoSound's own port access.
    EXPECT_GT(tone.length, MachineTime{});
    EXPECT_LE(tone.start + tone.length, stopped);
  }
}

}  // namespace
}  // namespace pc
