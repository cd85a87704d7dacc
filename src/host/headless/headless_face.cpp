// The headless face: scripted keys, recorded tones, kept screen and text.
#include "host/headless/headless_face.h"

#include <stdexcept>

#include "host/common/game_record.h"
#include "host/common/terminal_text.h"

namespace pc {
namespace {
// The BIOS's timer tick, the longest the processor idles between looks.
constexpr MachineTime kTimerTick{54'925'439'000};  // 65536 / 1193182 s
}  // namespace

HeadlessFace::HeadlessFace(HeadlessConfig config)
    : config_(std::move(config)), posixFiles_(config_.folder), files_(&posixFiles_) {}

void HeadlessFace::PressAt(MachineTime at, KeyStroke key) {
  script_.emplace(at, Event{false, key});
}

void HeadlessFace::PressAt(MachineTime at, const HostKeyEvent& key) {
  if (const auto stroke = MapHostKey(key)) PressAt(at, *stroke);
}

void HeadlessFace::BreakAt(MachineTime at) { script_.emplace(at, Event{true, {}}); }

std::string HeadlessFace::TerminalUtf8() const {
  TerminalText t;
  return t.Feed(text_) + t.Flush();
}

void HeadlessFace::PaceTo(MachineTime) {}

MachineTime HeadlessFace::Idle(MachineTime now) {
  if (!script_.empty()) return std::max(now, script_.begin()->first);
  // Nothing scripted: let a watching player act for a while, then give up,
  // since no key will ever come.
  if (onCollect && ++idleTurns_ < 100000) return now + kTimerTick;
  throw std::runtime_error("the program waits for a key that never comes");
}

void HeadlessFace::CollectInput(MachineTime now, KeyboardInput& input) {
  if (onCollect) onCollect(now);
  while (!script_.empty() && script_.begin()->first <= now) {
    const Event e = script_.begin()->second;
    script_.erase(script_.begin());
    if (e.isBreak) {
      input.Break();
    } else {
      input.Key(e.key);
    }
  }
}

bool HeadlessFace::OpenDisplay() {
  if (!config_.display) return false;
  displayOpen_ = true;
  ++displayOpens_;
  return true;
}

void HeadlessFace::CloseDisplay() { displayOpen_ = false; }

void HeadlessFace::ShowFrame(const Screen& screen, MachineTime now) {
  ++framesShown_;
  lastFrame_ = screen;
  if (onFrame) onFrame(screen, now);
}

void HeadlessFace::SpeakerChanged(const SpeakerState& state, MachineTime now) {
  if (sounding_) {
    tones_.back().length = now - tones_.back().start;
    sounding_ = false;
    // A tone that stops in the instant it starts is not heard: reprogramming
    // the channel while the speaker is gated on gives such a blip.
    if (tones_.back().length == MachineTime::zero()) tones_.pop_back();
  }
  if (state.sounding) {
    tones_.push_back(ToneSegment{now, MachineTime::zero(), state.divisor});
    sounding_ = true;
  }
}

TimeOfDay HeadlessFace::TimeOfDayAt(MachineTime now) {
  return TimeOfDayAfter(config_.startTime, now);
}

void HeadlessFace::WriteText(std::string_view cp866) { text_.append(cp866); }

}  // namespace pc
