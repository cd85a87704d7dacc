// Fuzz target: the keyboard path.  The input is a program of operations:
// host key events (any key, any code point, any modifiers) through
// MapHostKey into the machine's keyboard interrupt, raw keystrokes,
// Ctrl-Break, KeyPressed, ReadKey, masking and unmasking interrupts, saving
// and restoring the flags, spinning, and text output.  A model of the BIOS
// (a ring of 15, full means dropped; keys taken in only while interrupts
// are unmasked) and of the run-time's two-call extended keys must agree
// with the machine at every step, and Ctrl-Break must stop the program with
// "^C" and code 255 exactly at the next ReadKey or text.  MapHostKey must
// give the keys the BIOS gives: Home, End, PgUp, PgDn and the keypad's 7, 1,
// 9, 3 without NumLock as 0 and 71, 79, 73, 81, with it as the digits;
// printable ASCII (so capital G, O, Q, I as 71, 79, 81, 73) as typed; never a
// 0 without a scan code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>

#include "host/common/host_key.h"
#include "host/headless/headless_face.h"

#include <crt.h>
#include <ports.h>
#include <system.h>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "keyboard fuzzer: %s\n", what);
  std::abort();
}

constexpr int kHostKeys = static_cast<int>(pc::HostKey::KeypadDivide) + 1;

// Checks one mapping against what the PC's keyboard gives for that key.
void CheckMapping(const pc::HostKeyEvent& e, const std::optional<pc::KeyStroke>& k) {
  using pc::HostKey;
  if (k && k->character == 0 && k->scan == 0) Fail("a keystroke of 0 without a scan code");
  const bool plain = !e.ctrl && !e.alt;
  auto expectExtended = [&](std::uint8_t scan) {
    if (!k || k->character != 0 || k->scan != scan)
      Fail("an extended key is not 0 and its scan code");
  };
  const bool digits = e.numLock != e.shift;
  switch (e.key) {
    case HostKey::Home: expectExtended(71); break;
    case HostKey::End: expectExtended(79); break;
    case HostKey::PageUp: expectExtended(73); break;
    case HostKey::PageDown: expectExtended(81); break;
    case HostKey::Up: expectExtended(72); break;
    case HostKey::Left: expectExtended(75); break;
    case HostKey::Right: expectExtended(77); break;
    case HostKey::Down: expectExtended(80); break;
    case HostKey::Keypad7:
    case HostKey::Keypad1:
    case HostKey::Keypad9:
    case HostKey::Keypad3: {
      const int i = e.key == HostKey::Keypad7   ? 0
                    : e.key == HostKey::Keypad1 ? 1
                    : e.key == HostKey::Keypad9 ? 2
                                                : 3;
      static constexpr std::uint8_t kScan[4] = {71, 79, 73, 81};
      static constexpr char kDigit[4] = {'7', '1', '9', '3'};
      if (digits) {
        if (!k || k->character != kDigit[i]) Fail("a keypad digit with NumLock is not the digit");
      } else {
        expectExtended(kScan[i]);
      }
      break;
    }
    case HostKey::Escape:
      if (!k || k->character != 27) Fail("Esc is not 27");
      break;
    case HostKey::Enter:
      if (!k || k->character != 13) Fail("Enter is not 13");
      break;
    case HostKey::Backspace:
      if (!k || k->character != 8) Fail("Backspace is not 8");
      break;
    case HostKey::Character:
      if (plain && e.character >= 0x20 && e.character < 0x7F) {
        if (!k || k->character != e.character) Fail("a printable character is not as typed");
      }
      break;
    default: break;
  }
}

// The machine's keyboard as the BIOS and the run-time should behave.
struct Model {
  struct Event {
    bool isBreak;
    pc::KeyStroke key;
  };
  std::deque<Event> sent;  // sent by the keyboard, not yet taken in
  std::deque<pc::KeyStroke> ring;
  std::optional<std::uint8_t> pendingScan;
  bool breakPending = false;
  bool interrupts = true;

  void TakeIn() {
    for (const Event& e : sent) {
      if (e.isBreak) {
        breakPending = true;
      } else if (ring.size() < 15) {
        ring.push_back(e.key);
      }
    }
    sent.clear();
  }
  bool KeyWaits() const { return pendingScan.has_value() || !ring.empty(); }
};

std::span<const std::uint8_t> input;
std::size_t at = 0;
pc::HeadlessMachine* machine = nullptr;
bool stopExpected = false;

std::uint8_t Next() { return at < input.size() ? input[at++] : 0; }

void Run() {
  Model model;
  pc::HeadlessMachine& m = *machine;
  while (at < input.size()) {
    if (m.machine.Bios().Size() > 15) Fail("the BIOS ring holds more than 15 keys");
    if (m.machine.Bios().Size() != model.ring.size()) Fail("the BIOS ring lost or gained a key");
    const std::uint8_t op = Next();
    switch (op % 11) {
      case 0:
      case 1: {  // a host key
        pc::HostKeyEvent e;
        e.key = static_cast<pc::HostKey>(Next() % kHostKeys);
        const std::uint8_t mods = Next();
        e.numLock = mods & 1;
        e.shift = mods & 2;
        e.ctrl = mods & 4;
        e.alt = mods & 8;
        if (e.key == pc::HostKey::Character) {
          std::uint32_t c = Next();
          if (mods & 16) c |= static_cast<std::uint32_t>(Next()) << 8;
          if (mods & 32) c |= static_cast<std::uint32_t>(Next()) << 16;
          if (mods & 64) c |= static_cast<std::uint32_t>(Next()) << 24;
          e.character = static_cast<char32_t>(c);
        }
        const std::optional<pc::KeyStroke> k = pc::MapHostKey(e);
        CheckMapping(e, k);
        m.face.PressAt(m.machine.Now(), e);
        if (k) model.sent.push_back({false, *k});
        break;
      }
      case 2: {  // a raw keystroke
        const pc::KeyStroke k{Next(), Next()};
        m.face.PressAt(m.machine.Now(), k);
        model.sent.push_back({false, k});
        break;
      }
      case 3:  // Ctrl-Break, now and then
        if (Next() % 8 == 0) {
          m.face.BreakAt(m.machine.Now());
          model.sent.push_back({true, {}});
        }
        break;
      case 4: {
        if (model.interrupts) model.TakeIn();
        const bool expected = model.breakPending || model.KeyWaits();
        if (KeyPressed() != expected) Fail("KeyPressed disagrees");
        break;
      }
      case 5: {  // ReadKey, when it would not wait for ever
        model.TakeIn();
        if (model.breakPending) {
          stopExpected = true;
          ReadKey();
          Fail("ReadKey went on past a Ctrl-Break");
        }
        if (!model.KeyWaits()) break;
        std::uint8_t expected;
        if (model.pendingScan) {
          expected = *model.pendingScan;
          model.pendingScan.reset();
        } else {
          const pc::KeyStroke k = model.ring.front();
          model.ring.pop_front();
          expected = k.character;
          if (k.character == 0) model.pendingScan = k.scan;
        }
        if (static_cast<std::uint8_t>(ReadKey()) != expected) Fail("ReadKey gave another key");
        // The BIOS waits with interrupts unmasked and leaves them so.
        break;
      }
      case 6:
        DisableInterrupts();
        model.interrupts = false;
        break;
      case 7:
        EnableInterrupts();
        model.interrupts = true;
        model.TakeIn();
        break;
      case 8: {
        const CpuFlags flags = SaveFlags();
        if (((flags & 0x0200) != 0) != model.interrupts) Fail("the interrupt flag is wrong");
        RestoreFlags(static_cast<CpuFlags>(Next() % 2 ? flags | 0x0200 : flags & ~0x0200));
        model.interrupts = (SaveFlags() & 0x0200) != 0;
        if (model.interrupts) model.TakeIn();
        break;
      }
      case 9:
        SpinLoop(Next() * 1000u);
        if (model.interrupts) model.TakeIn();
        break;
      default:  // a text, which a pending Ctrl-Break stops
        if (model.interrupts) model.TakeIn();
        if (model.breakPending) stopExpected = true;
        Write("k");
        if (stopExpected) Fail("a text went out past a Ctrl-Break");
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input = std::span(data, size);
  at = 0;
  stopExpected = false;
  pc::HeadlessMachine m;
  machine = &m;
  const int code = m.Run(Run);
  machine = nullptr;
  const std::string& text = m.face.Text();
  if (stopExpected) {
    if (code != 255) Fail("Ctrl-Break did not end with code 255");
    if (text.size() < 4 || text.compare(text.size() - 4, 4, "^C\r\n") != 0)
      Fail("Ctrl-Break wrote no ^C");
    if (text.find_first_not_of('k') != text.size() - 4) Fail("other text than the program's");
  } else {
    if (code != 0) Fail("the program did not end normally");
    if (text.find_first_not_of('k') != std::string::npos) Fail("other text than the program's");
  }
  return 0;
}
