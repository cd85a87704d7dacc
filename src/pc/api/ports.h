// The processor as the timing code programs it directly: I/O ports, the
// interrupt flag and the spin loop.
#pragma once

#include <cstdint>

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

// Mask (cli) and unmask (sti) the maskable interrupts.
void DisableInterrupts();
void EnableInterrupts();

// The processor flags (pushf / popf); bit 9 is the interrupt flag.
using CpuFlags = std::uint16_t;
CpuFlags SaveFlags();
void RestoreFlags(CpuFlags flags);

// The spin loop: decrements a 32-bit counter loaded with `turns` and jumps
// back while it is not 0.  A counter loaded with 0 runs no turn.
void SpinLoop(std::uint32_t turns);
