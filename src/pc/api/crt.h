// The run-time's keyboard and speaker services.
#pragma once

#include <cstdint>

// True while a key waits; takes nothing.
bool KeyPressed();
// Takes the next key, waiting for one if none waits.  An extended key gives
// 0 at one call and its scan code at the next.
char ReadKey();
// The speaker sounds at `hz` (above 18; lower values change nothing) until
// NoSound.  Programs timer channel 2 and port 61h.
void Sound(std::uint16_t hz);
void NoSound();
