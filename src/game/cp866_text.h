// Fixed texts in code page 866, written in the source as UTF-8 and turned
// into the PC's bytes while the program compiles.
#pragma once

#include <cstddef>
#include <string_view>

template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  // Counts code page bytes without the terminating zero; a two-byte letter shrinks to one, so N
  // bytes are enough.
  std::size_t size = 0;

  consteval Cp866Text(const char (&utf8)[N]) {
    std::size_t i = 0;
    while (i + 1 < N) {
      const unsigned char b = static_cast<unsigned char>(utf8[i]);
      char32_t c;
      if (b < 0x80) {
        c = b;
        i += 1;
      } else if ((b & 0xE0) == 0xC0) {
        // For example, Я is stored as D0 AF: 0x10 << 6 | 0x2F gives 0x042F, which ToCp866 turns
        // into 0x9F.
        c = (static_cast<char32_t>(b & 0x1F) << 6) |
            (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        i += 2;
      } else {
        // A throw reached in a consteval call stops the compilation, so a bad text never reaches
        // the program.
        throw "only ASCII and Cyrillic letters have a code page 866 byte here";
      }
      bytes[size++] = static_cast<char>(ToCp866(c));
    }
  }

  static consteval unsigned char ToCp866(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (c >= 0x0410 && c <= 0x043F) return static_cast<unsigned char>(0x80 + (c - 0x0410));
    // The small letters are split: п ends at 0xAF and р resumes at 0xE0.
    if (c >= 0x0440 && c <= 0x044F) return static_cast<unsigned char>(0xE0 + (c - 0x0440));
    if (c == 0x0401) return 0xF0;  // Ё
    if (c == 0x0451) return 0xF1;  // ё
    throw "no code page 866 byte for this character";
  }

  // Points into this object, so it must not outlive it.
  constexpr std::string_view view() const { return {bytes, size}; }
};
