// The web face: the machine's side of the page.  The page's own side (canvas,
// key queue, Web Audio player, text panel) is web/page.js; the few calls
// between the two are the EM_JS functions here.
#include "host/web/web_face.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/web/dom_key.h"
#include "host/web/page_settings.h"

namespace {

// clang-format off
EM_JS(void, page_open_display, (), { Module.eggcatch.openDisplay(); });
EM_JS(void, page_close_display, (), { Module.eggcatch.closeDisplay(); });
EM_JS(void, page_show_frame, (const std::uint8_t* rgba, int width, int height), {
  Module.eggcatch.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, page_write_text, (const char* utf8, int length), {
  Module.eggcatch.writeText(UTF8ToString(utf8, length));
});
// The next key of the page's queue: its `key` and `code` as UTF-8 into the
// buffers, the modifiers as the result's bits (1 NumLock, 2 Shift, 4 Ctrl,
// 8 Alt, 16 Meta); -1 when none waits.
EM_JS(int, page_take_key, (char* key, int keySize, char* code, int codeSize), {
  const e = Module.eggcatch.takeKey();
  if (!e) return -1;
  stringToUTF8(e.key, key, keySize);
  stringToUTF8(e.code, code, codeSize);
  return (e.numLock ? 1 : 0) | (e.shift ? 2 : 0) | (e.ctrl ? 4 : 0) | (e.alt ? 8 : 0) |
         (e.meta ? 16 : 0);
});
// The next change of a gamepad on the page: the pad's number as the
// result (-1 when none waits), its buttons held as the bits of PadControl
// into `buttons`, its triggers' depths (0 to 1) into `left` and `right`.
EM_JS(int, page_take_pad, (int* buttons, double* left, double* right), {
  const p = Module.eggcatch.takePad();
  if (!p) return -1;
  HEAP32[buttons >> 2] = p.buttons;
  HEAPF64[left >> 3] = p.left;
  HEAPF64[right >> 3] = p.right;
  return p.pad;
});
// The sample rate of the page's sound once it plays (after the first key
// press), else 0.
EM_JS(int, page_audio_rate, (), { return Module.eggcatch.audioRate(); });
EM_JS(void, page_post_audio, (const float* samples, int count), {
  Module.eggcatch.postAudio(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
});
// The host's local time of day in hundredths of a second since midnight.
EM_JS(int, page_time_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
         Math.floor(d.getMilliseconds() / 10);
});
EM_JS(void, page_program_ended, (int code), { Module.eggcatch.programEnded(code); });
// Sleeps `ms` milliseconds of the page's clock, the browser free meanwhile.
EM_ASYNC_JS(void, page_sleep, (int ms), { await Module.eggcatch.sleep(ms); });
// Whether the page is hidden (its tab in the background, the window
// minimized): the program then waits, its machine time stopped, until it
// shows again.
// So is a paused page (the player's pause, or a lost focus when the player
// asks for that).  The wait ends when the page plays again, or, while it is
// paused, when a key or a pad's change comes, which may be the pause's.
EM_JS(int, page_hidden, (), { return Module.eggcatch.hidden() ? 1 : 0; });
EM_ASYNC_JS(void, page_wait_until_shown, (), { await Module.eggcatch.shown(); });
// The player's pause key: the page pauses, or plays again.
EM_JS(void, page_toggle_pause, (), { Module.eggcatch.togglePause(); });
EM_JS(int, page_paused, (), { return Module.eggcatch.paused() ? 1 : 0; });
// The page's time at which its sound stopped for the pause or the hidden
// page, or -1: the program's wait counts from then, so that the player
// holds as much sound ahead after the wait as before it.
EM_JS(double, page_held_since, (), { return Module.eggcatch.heldSince(); });
// The machine time reached, in milliseconds, for a person at the console.
EM_JS(void, page_machine_time, (double ms), { Module.eggcatch.machineTime(ms); });
// clang-format on

// The machine runs ahead of the page's clock by up to this much, then
// sleeps until the clock has caught up: the program wakes about this often
// while it runs (and not more), handing over the picture and a block of
// sound each time.  A key waits for the next wake, and its click is that
// much later: so while the player is at the keys (the last key at most
// kKeysActive ago) the machine runs ahead less and wakes more often, and
// in idle play it wakes seldom.
constexpr pc::web::PageTime kIdleRunAhead{80.0};
constexpr pc::web::PageTime kKeysRunAhead{20.0};
constexpr pc::web::PageTime kKeysActive{3000.0};
// Samples go to the page this far ahead of the host's clock: at least a
// wake's run ahead, so that the page has a wake's block at once (web/page.js
// tells its player), and a long sleep wakes at least every kSoundSlice while
// the sound plays, to hand over the next block.
constexpr pc::MachineTime kSoundAhead = std::chrono::milliseconds(95);
constexpr pc::web::PageTime kSoundSlice = kIdleRunAhead;
// How often, in machine time, the program looks at the page's clock.
constexpr pc::MachineTime kLookEvery = std::chrono::milliseconds(1);

// The page's clock now.
pc::web::PageTime PageNow() { return pc::web::PageTime{emscripten_get_now()}; }

}  // namespace

namespace pc::web {

// A pad's Start is the pause on the page as in the window; the player's own
// controls come after it, so that they may set Start to something else.
constexpr pc::PadRebind kStartPauses{pc::PadControl::Start, pc::HostKey::Pause};

WebFace::WebFace(const Settings& settings)
    : pacer_(YieldPacerConfig{kIdleRunAhead, PageTime{250.0}, PageTime{50.0}}),
      settingsVersion_(PageSettingsVersion()) {
  ApplySettings(settings);
}

void WebFace::ApplySettings(const Settings& settings) {
  keyRebinds_ = settings.keys;
  padRebinds_.assign(1, kStartPauses);
  padRebinds_.insert(padRebinds_.end(), settings.pad.begin(), settings.pad.end());
  // The pads start again with the new controls (a button held now counts
  // as pressed at the next look).
  pads_.clear();
  if (settings.speaker != colour_) caseSpeaker_.reset();
  colour_ = settings.speaker;
}

void WebFace::PaceTo(MachineTime now) {
  // The page's clock is looked at once a millisecond of machine time, not
  // at every turn of the program's spin loops: each look is a call out to
  // the page.
  if (now < nextLook_) return;
  nextLook_ = now + kLookEvery;
  speaker_.RenderUpTo(now);
  while (const auto sleep = pacer_.Step(now, PageNow())) Yield(*sleep, now);
}

MachineTime WebFace::Idle(MachineTime now) {
  // The processor halts until the next interrupt: look again a millisecond
  // on, or at once when a key has come.
  if (!keys_.empty()) return now;
  const MachineTime next = now + std::chrono::milliseconds(1);
  PaceTo(next);
  return next;
}

void WebFace::CollectInput(MachineTime, KeyboardInput& input) {
  while (!keys_.empty()) {
    const Input e = keys_.front();
    keys_.pop_front();
    if (e.isBreak) {
      input.Break();
    } else {
      input.Key(e.key);
    }
  }
}

bool WebFace::OpenDisplay() {
  page_open_display();
  return true;
}

void WebFace::CloseDisplay() {
  frameDirty_ = false;
  page_close_display();
}

void WebFace::ShowFrame(const Screen& screen, MachineTime) {
  // The page draws it when the program next yields.
  frame_ = screen;
  frameDirty_ = true;
}

void WebFace::SpeakerChanged(const SpeakerState& state, MachineTime now) {
  speaker_.Change(state, now);
}

TimeOfDay WebFace::TimeOfDayAt(MachineTime) {
  const int t = page_time_of_day();
  TimeOfDay tod;
  tod.hundredths = static_cast<std::uint16_t>(t % 100);
  tod.second = static_cast<std::uint16_t>(t / 100 % 60);
  tod.minute = static_cast<std::uint16_t>(t / 6000 % 60);
  tod.hour = static_cast<std::uint16_t>(t / 360000);
  return tod;
}

void WebFace::WriteText(std::string_view cp866) {
  const std::string utf8 = text_.Feed(cp866);
  if (!utf8.empty()) page_write_text(utf8.data(), static_cast<int>(utf8.size()));
}

void WebFace::HandOver(MachineTime now) {
  if (frameDirty_) {
    frameDirty_ = false;
    std::uint8_t* out = rgba_.data();
    for (const std::uint8_t index : frame_.pixels) {
      const Rgb c = frame_.palette[index];
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
      *out++ = 255;
    }
    page_show_frame(rgba_.data(), Screen::kWidth, Screen::kHeight);
  }
  speaker_.RenderUpTo(now);
  PostSound();
}

void WebFace::PostSound(bool all) {
  const std::size_t count = all ? speaker_.Pending().size()
                                : speaker_.DueBefore(pacer_.MachineTimeAt(PageNow()) + kSoundAhead);
  if (count == 0) return;
  if (colour_ == SpeakerColour::Case) {
    // The filter runs over every sample once, in order, as the page takes
    // them: its state carries from one block to the next.
    if (!caseSpeaker_) caseSpeaker_.emplace(speaker_.sampleRate());
    coloured_.assign(speaker_.Pending().begin(),
                     speaker_.Pending().begin() + static_cast<std::ptrdiff_t>(count));
    caseSpeaker_->Apply(coloured_.data(), coloured_.size());
    page_post_audio(coloured_.data(), static_cast<int>(count));
  } else {
    page_post_audio(speaker_.Pending().data(), static_cast<int>(count));
  }
  speaker_.TakePending(count);
}

void WebFace::Sleep(PageTime time) {
  const PageTime wake = PageNow() + time;
  for (;;) {
    // Paused or hidden: the wait is HoldWhilePaused's.
    if (page_hidden() != 0) return;
    PageTime slice = wake - PageNow();
    if (speaker_.started()) slice = std::min(slice, kSoundSlice);
    page_sleep(static_cast<int>(std::max(0.0, std::floor(slice.count()))));
    // The next yield hands over what is due by then; only a long sleep
    // hands over a block of sound in between.
    if (wake - PageNow() < PageTime{1.0}) return;
    PostSound();
  }
}

void WebFace::Yield(PageTime time, MachineTime now) {
  HandOver(now);
  page_machine_time(std::chrono::duration<double, std::milli>(now).count());
  Sleep(time);
  HoldWhilePaused();
  const PageTime woke = PageNow();
  pacer_.Yielded(woke);
  if (const int version = PageSettingsVersion(); version != settingsVersion_) {
    settingsVersion_ = version;
    ApplySettings(ReadPageSettings());
  }
  TakeKeys();
  TakePads();
  if (!keys_.empty()) lastKey_ = woke;
  pacer_.SetMinSleep(lastKey_ && woke - *lastKey_ < kKeysActive ? kKeysRunAhead : kIdleRunAhead);
  if (!speaker_.started()) {
    // The sound starts with the first key press (the browser lets a page
    // sound only from then on), from that key's machine time on, however
    // long the browser took to start its sound.
    if (!soundFrom_ && !keys_.empty()) {
      soundFrom_ = now;
      speaker_.KeepFrom(*soundFrom_);
    }
    if (const int rate = page_audio_rate(); rate > 0) {
      speaker_.Start(rate, soundFrom_.value_or(now));
    }
  }
}

void WebFace::HoldWhilePaused() {
  if (page_hidden() == 0) return;
  // Machine time stops until the page plays again, and goes on from there.
  const PageTime entered = PageNow();
  // Read at the end: the page knows when its sound stopped only once its
  // clock stands.
  const double since = page_held_since();
  while (page_hidden() != 0) {
    page_wait_until_shown();
    // A key or a pad came while paused: the pause's own plays again, the
    // rest go nowhere (QueueKey), but Ctrl-Break stops the PC at once: the
    // game goes on to take it.
    TakeKeys();
    TakePads();
    if (std::any_of(keys_.begin(), keys_.end(), [](const Input& e) { return e.isBreak; })) {
      if (page_paused() != 0) page_toggle_pause();
      break;
    }
  }
  // The wait counts from the moment the sound stood still, which may be a
  // little before or after the program came here.
  const double stopped = page_held_since();
  const PageTime from = stopped >= 0 ? PageTime{stopped} : since >= 0 ? PageTime{since} : entered;
  pacer_.Paused(PageNow() - from);
}

void WebFace::TakeKeys() {
  char key[64];
  char code[64];
  for (;;) {
    const int bits = page_take_key(key, sizeof key, code, sizeof code);
    if (bits < 0) return;
    DomKeyEvent e;
    e.key = key;
    e.code = code;
    e.numLock = (bits & 1) != 0;
    e.shift = (bits & 2) != 0;
    e.ctrl = (bits & 4) != 0;
    e.alt = (bits & 8) != 0;
    e.meta = (bits & 16) != 0;
    const WebKeyAction action = TranslateDomKey(e);
    if (action.kind == WebKeyAction::Kind::Break) {
      keys_.push_back(Input{true, {}});
    } else if (action.kind == WebKeyAction::Kind::Key) {
      QueueKey(action.event);
    }
  }
}

void WebFace::TakePads() {
  for (;;) {
    int buttons = 0;
    double left = 0, right = 0;
    const int pad = page_take_pad(&buttons, &left, &right);
    if (pad < 0) return;
    const auto held = static_cast<PadControls>(buttons);
    Gamepad& gamepad = pads_.try_emplace(pad, padRebinds_).first->second;
    for (const HostKeyEvent& key : gamepad.Update(held, left, right)) QueueKey(key);
  }
}

void WebFace::QueueKey(const HostKeyEvent& event) {
  const HostKeyEvent key = RebindHostKey(event, keyRebinds_);
  if (key.key == HostKey::Pause) {
    page_toggle_pause();
    return;
  }
  if (page_paused() != 0) return;
  if (const auto stroke = MapHostKey(key)) keys_.push_back(Input{false, *stroke});
}

void WebFace::Finish(MachineTime now, int code) {
  HandOver(now);
  PostSound(true);
  const std::string rest = text_.Flush();
  if (!rest.empty()) page_write_text(rest.data(), static_cast<int>(rest.size()));
  page_program_ended(code);
}

}  // namespace pc::web
