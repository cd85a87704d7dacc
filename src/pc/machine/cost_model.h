// What the program's calls into the emulated PC cost in machine time, on
// the two machines the game runs on.  The period PC charges every call what
// it took on a PC of 1992-93; the ideal machine of today charges nothing but
// the spin loop's turns, so everything but a wait takes no time at all.
//
// The period PC is a 486SX at 25 MHz (a clock is 40 ns) with a 16-bit ISA
// SVGA card of the Trident 8900 class, which takes some 2 MB/s of writes into
// video memory, MS-DOS 5 with SMARTDRV holding the game's small files, and
// the run-time and graphics library of a Turbo Pascal 7 program.  It was the
// entry-level 486 of those years, what a 256-colour game of the time was
// written for, and the slowest PC whose spin loop the start-up's
// measurement times without its count wrapping: a 386DX-33 needs some 11
// clocks a turn, 3 turns a microsecond, and the measurement needs 4.77.
//
// A call acts at the machine time it is made (a pixel is set, a port
// written, the keyboard looked at), and then its cost passes.
#pragma once

#include "pc/machine/machine_time.h"

namespace pc {

struct CostModel {
  const char* name = "";
  MachineTime spinTurn{};      // one turn of the spin loop
  MachineTime portAccess{};    // IN or OUT of one byte
  MachineTime fileOpen{};      // Reset of a text file, with its I/O check
  MachineTime fileClose{};     // Close, with its I/O check
  MachineTime readChar{};      // Read of one character, with its I/O check
  MachineTime eofTest{};       // Eof, with its I/O check
  MachineTime bufferRefill{};  // the DOS read that fills a text file's buffer
  MachineTime putPixel{};      // PutPixel through the driver
  MachineTime barCall{};       // Bar: the call, then every pixel of its area
  MachineTime barPixel{};
  MachineTime textCall{};    // OutTextXY: the call, then every glyph
  MachineTime glyphSetUp{};  // a glyph: its set-up, then every pixel of its
  MachineTime glyphCell{};   //   cell at the size in use (8 x 8 times size^2)
  MachineTime getTime{};     // GetTime (and Randomize's reading of the time)
  MachineTime keyPressed{};
  MachineTime readKey{};
  MachineTime random{};      // Random
  MachineTime initGraph{};   // InitGraph: driver file, mode set, cleared screen
  MachineTime closeGraph{};  // CloseGraph: back to the text mode
  MachineTime textWrite{};   // a write to the text screen, then every character
  MachineTime textChar{};

  // One glyph of OutTextXY at character size `size`.
  constexpr MachineTime Glyph(int size) const { return glyphSetUp + 64 * size * size * glyphCell; }
};

namespace detail {
// Clocks of the period PC's 486SX-25.
constexpr MachineTime Clocks(std::int64_t n) { return n * MachineTime{40'000}; }
constexpr MachineTime Us(std::int64_t n) { return std::chrono::microseconds(n); }
}  // namespace detail

// The period PC's costs, each with how it was estimated.  Instruction counts
// are the 486's in real mode (a far CALL 18 clocks, RETF 13, INT 26, IRET
// 15, IN 14, OUT 16, DEC 1, a jump taken 3); DOS and BIOS calls from the
// work their code does; video memory at the card's 2 MB/s.  Everything not
// in the table (SetColor and the other settings, Assign, the flags, CLI and
// STI) is a few dozen clocks of bookkeeping and costs nothing.
//
// The spin loop and the port accesses keep the start-up's calibration exact
// (5 turns a microsecond, 5 x 200 ns = 1 us, so every Pause(ms) spins ms
// milliseconds to the picosecond).  Worked out, from power-on:
//   - MeasureSpin reads and writes port 61h and writes 43h and the low byte
//     to 42h: 4 x 0.64 = 2.56 us.  The high byte's write lands there, 3.055
//     timer ticks from power-on: the count starts 0.055 tick after the
//     timer's third clock edge.
//   - The span timed: the high byte's own 0.64 us and the 262144 turns'
//     52428.8 us.  The latch lands at 52432.00 us, 62560.92 ticks from
//     power-on, so 62560 - 3 = 62557 edges are counted.
//   - 312785 div 62557 = 5, with nothing over (5 x 62557 = 312785).
// The margin is thin by nature: at any rate r with r x turn = 1 us the
// turns alone last 312785.5 / r ticks, already at or above the largest count
// that still gives r (312785 div r), so the port accesses in the span and
// the timer's phase at its start must fit in the one tick above it: for
// r = 5 the turns take 62557.10 ticks and leave 0.90 of it.
// Here the latch lands 0.08 tick (68 ns) before the edge that would make the
// count 62558 and the rate 4: a port access one clock dearer (the latch
// five accesses, 200 ns, later), or an ISA bus cycle's wait states on the
// timer's ports, would shorten every wait by a fifth.
inline constexpr CostModel kPeriodPc = {
    .name = "period",
    // dec ecx with its operand-size prefix (2 clocks) and jnz taken (3).
    .spinTurn = detail::Clocks(5),
    // OUT DX,AL 16 clocks (IN 14, taken as 16 too); the timer and port 61h
    // answer on the motherboard within the instruction's own clocks.
    .portAccess = detail::Clocks(16),
    // DOS open (INT 21h 3Dh): the name expanded and the folder's one
    // directory sector searched in DOS's buffers, a file handle set up;
    // some 7500 clocks with the run-time's Reset around it.
    .fileOpen = detail::Us(300),
    // DOS close (3Eh) of a file read only: the handle freed, nothing
    // written; some 2000 clocks.
    .fileClose = detail::Us(80),
    // The run-time's Read(f, c) from the buffer: two far calls (the read,
    // then the I/O check, 62 clocks) and some 30 instructions: 125 clocks.
    .readChar = detail::Clocks(125),
    // Eof from the buffer: the same two far calls, fewer instructions.
    .eofTest = detail::Clocks(100),
    // A DOS read (3Fh) of the buffer's 128 bytes: the dispatch, the handle
    // and position, DOS's buffer or SMARTDRV's cache searched, 128 bytes
    // copied, a new sector from the cache every fourth time: 3750 clocks.
    .bufferRefill = detail::Us(150),
    // PutPixel: the library's far call, viewport offset and clip test, the
    // driver's dispatch and far call, the row's offset (MUL) and bank check,
    // one byte into video memory (taken by the 486's write buffer): some
    // 160 clocks.
    .putPixel = detail::Clocks(160),
    // Bar: the library's clipping and fill set-up and the driver's call
    // (300 clocks), then a byte of video memory a pixel at 2 MB/s.
    .barCall = detail::Clocks(300),
    .barPixel = MachineTime{500'000},
    // OutTextXY: the library's copy of the text, its width for the
    // justification and the driver's call: 300 clocks.
    .textCall = detail::Clocks(300),
    // The driver's bitmap text, a glyph at a time: its 8 bytes found and its
    // place set up (100 clocks), then every pixel of the scaled cell tested
    // and the lit ones written: 10 clocks a pixel, 16 x 16 of them at size 2.
    .glyphSetUp = detail::Clocks(100),
    .glyphCell = detail::Clocks(10),
    // DOS get time (2Ch): the dispatch, the clock driver's request and the
    // BIOS tick count divided into hours to hundredths: 1500 clocks.
    .getTime = detail::Us(60),
    // Crt's KeyPressed: a far call and the BIOS's INT 16h function 1 (the
    // keyboard buffer's head and tail compared): 150 clocks.
    .keyPressed = detail::Clocks(150),
    // Crt's ReadKey: a far call, INT 16h function 0 taking the key from the
    // buffer, the scan code kept for an extended key: 175 clocks.
    .readKey = detail::Clocks(175),
    // Random: the 32-bit seed stepped with three 16-bit MULs and the range
    // applied with a fourth: 100 clocks.
    .random = detail::Clocks(100),
    // InitGraph: the driver file read through DOS, the BIOS's mode set
    // (its registers and its clearing of video memory), the driver clearing
    // the 64000 bytes again at 2 MB/s and setting the palette: some 50 ms.
    .initGraph = detail::Us(50'000),
    // CloseGraph: the BIOS's set of the text mode, with its font loaded and
    // the text screen cleared: some 20 ms.
    .closeGraph = detail::Us(20'000),
    // A text to the screen: Crt's write and the BIOS's cursor update (500
    // clocks), then 38 clocks a character into the text screen.
    .textWrite = detail::Clocks(500),
    .textChar = detail::Clocks(38),
};

// The ideal machine: a spin loop of 2 ns a turn and no cost for anything
// else.  The start-up's 262144 turns then last 625.57 timer ticks from
// power-on, in step with the timer's clock: 625 edges, 312785 div 625 = 500
// (the true quotient is 500.456), and 500 x 2 ns = 1 us.  Started more than
// 0.43 tick out of step the count would be 626 and the rate 499; nothing
// before it costs anything here.  The wait of 1000 ms (5e8 turns) stays far
// inside the 32-bit turn counter.
inline constexpr CostModel kIdealPc = {
    .name = "ideal",
    .spinTurn = std::chrono::nanoseconds(2),
};

}  // namespace pc
