// Code page 866 text to UTF-8 on the terminal, through iconv.
#include "platform/sdl/terminal_text.h"

#include <cerrno>

namespace pc {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

TerminalText::TerminalText(std::FILE* out) : out_(out), cd_(iconv_open("UTF-8", "CP866")) {}

TerminalText::~TerminalText() {
  Finish();
  if (cd_ != kNoConverter) iconv_close(cd_);
}

void TerminalText::Convert(std::string_view run) {
  if (run.empty()) return;
  if (cd_ == kNoConverter) {
    // No converter on this host: ASCII as it is, the rest as '?'.
    for (const char c : run) utf8_ += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return;
  }
  char* in = const_cast<char*>(run.data());
  std::size_t inLeft = run.size();
  char block[1024];
  while (inLeft > 0) {
    char* outPtr = block;
    std::size_t outLeft = sizeof block;
    const std::size_t r = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    utf8_.append(block, static_cast<std::size_t>(outPtr - block));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte the converter does not know: shown as '?', and on.
      utf8_ += '?';
      ++in;
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

void TerminalText::Write(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      if (heldCr_) {
        // A CR on its own returns the cursor to the line's start.
        utf8_ += '\r';
        heldCr_ = false;
      }
      continue;
    }
    Convert(text.substr(start, i - start));
    start = i + 1;
    if (c == '\r') {
      if (heldCr_) utf8_ += '\r';
      heldCr_ = true;
      continue;
    }
    heldCr_ = false;
    utf8_ += '\n';
    std::fwrite(utf8_.data(), 1, utf8_.size(), out_);
    std::fflush(out_);
    utf8_.clear();
  }
  Convert(text.substr(start));
  if (!utf8_.empty()) {
    std::fwrite(utf8_.data(), 1, utf8_.size(), out_);
    utf8_.clear();
  }
}

void TerminalText::Finish() {
  if (heldCr_) {
    std::fputc('\r', out_);
    heldCr_ = false;
  }
  std::fflush(out_);
}

}  // namespace pc
