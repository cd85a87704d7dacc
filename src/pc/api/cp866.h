// Code page 866, the PC's character set: every byte's character, both ways,
// and the game's fixed texts, written in the source as UTF-8 and turned
// into the PC's bytes while the program compiles.  The keyboard types in
// it, the text screen shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <utf8.h>

namespace pc {

// The characters of bytes 80h-FFh; bytes below 80h are ASCII.
inline constexpr std::array<char32_t, 128> kCp866UpperHalf = {
    // 80h-9Fh: А-Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    // A0h-AFh: а-п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    // B0h-DFh: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0h-EFh: р-я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    // F0h-FFh: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  //
};

// The character of a byte.
constexpr char32_t Cp866ToUnicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : kCp866UpperHalf[byte - 0x80u];
}

// The byte of a character, if the code page has one.
constexpr std::optional<std::uint8_t> UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kCp866UpperHalf.size(); ++i) {
    if (kCp866UpperHalf[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace pc

// A fixed text of the program, written as UTF-8 and kept as code page 866
// bytes: `constexpr Cp866Text kTitle{"Яйцехват"};`.  A character without a
// byte, or text that is not UTF-8, stops the build.
template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  std::size_t size = 0;

  consteval Cp866Text(const char (&utf8)[N]) {
    const std::string_view text(utf8, N - 1);
    std::size_t i = 0;
    while (i < text.size()) {
      const pc::Utf8Char c = pc::DecodeUtf8(text, i);
      if (c.length == 0) throw "the text is not UTF-8";
      const std::optional<std::uint8_t> byte = pc::UnicodeToCp866(c.code);
      if (!byte) throw "no code page 866 byte for this character";
      bytes[size++] = static_cast<char>(*byte);
      i += c.length;
    }
  }

  constexpr std::string_view view() const { return {bytes, size}; }
};
