// Reading the program's trace file (see the header).
#include "support/program_trace.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

namespace {

// The pixel bytes after each "F" and "R" line.
constexpr std::size_t kFramePixels = 320 * 200;

// An "R" line's time and bytes; false if it is not one.
bool ParseRead(const std::string& line, TracedRead& read) {
  long long ns = 0;
  unsigned count = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "R %lld %u%n", &ns, &count, &used) != 2) return false;
  read.at = pc::HostTime{ns};
  read.keys.clear();
  const char* p = line.c_str() + used;
  for (unsigned i = 0; i < count; ++i) {
    unsigned byte = 0;
    int n = 0;
    if (std::sscanf(p, " %u%n", &byte, &n) != 1) return false;
    read.keys.push_back(static_cast<std::uint8_t>(byte));
    p += n;
  }
  return true;
}

}  // namespace

ProgramTrace ReadProgramTrace(const std::filesystem::path& path) {
  ProgramTrace trace;
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t eol = all.find('\n', at);
    if (eol == std::string::npos) break;
    const std::string line = all.substr(at, eol - at);
    at = eol + 1;
    long long ns = 0, ps = 0;
    int code = 0;
    unsigned divisor = 0;
    unsigned long long stalls = 0, late = 0, outOfStep = 0, dropped = 0;
    double drift = 0;
    if (line.empty()) continue;
    switch (line[0]) {
      case 'K':
        if (std::sscanf(line.c_str(), "K %lld %d", &ns, &code) == 2) {
          trace.keys.push_back({pc::HostTime{ns}, code});
        }
        break;
      case 'F':
        if (std::sscanf(line.c_str(), "F %lld", &ns) == 1) {
          trace.frames.push_back(pc::HostTime{ns});
          at += kFramePixels;
        }
        break;
      case 'R':
        if (TracedRead read; ParseRead(line, read)) {
          if (all.size() - at < kFramePixels) break;
          read.screen.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(at + kFramePixels));
          trace.reads.push_back(std::move(read));
          at += kFramePixels;
        }
        break;
      case 'S':
        if (std::sscanf(line.c_str(), "S %lld %lld %u", &ns, &ps, &divisor) == 3) {
          trace.speaker.push_back({pc::HostTime{ns}, pc::MachineTime{ps}, divisor});
        }
        break;
      case 'T':
        if (std::sscanf(line.c_str(), "T %lld %lld", &ns, &ps) == 2) {
          trace.stalls.push_back({pc::HostTime{ns}, pc::HostTime{ps}});
        }
        break;
      case 'A':
        if (std::sscanf(line.c_str(), "A %lld %llu %llu %llu %llu %lf", &ns, &stalls, &late,
                        &outOfStep, &dropped, &drift) == 6) {
          trace.sound = TracedSound{stalls, late, outOfStep, dropped, drift, pc::HostTime{ns}};
        }
        break;
      default: break;  // not ours
    }
  }
  return trace;
}

bool TraceFollower::Poll() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  in.seekg(static_cast<std::streamoff>(read_));
  const std::string added((std::istreambuf_iterator<char>(in)), {});
  read_ += added.size();
  pending_ += added;
  bool newFrame = false;
  std::size_t at = 0;
  for (;;) {
    const std::size_t eol = pending_.find('\n', at);
    if (eol == std::string::npos) break;
    if (pending_[at] == 'F') {
      // A frame's line and its pixels, once all of them are there.
      if (pending_.size() - (eol + 1) < kFramePixels) break;
      const auto* pixels = reinterpret_cast<const std::uint8_t*>(pending_.data() + eol + 1);
      frame_.assign(pixels, pixels + kFramePixels);
      ++frames_;
      newFrame = true;
      at = eol + 1 + kFramePixels;
    } else if (TracedRead read;
               pending_[at] == 'R' && ParseRead(pending_.substr(at, eol - at), read)) {
      if (pending_.size() - (eol + 1) < kFramePixels) break;
      const auto* pixels = reinterpret_cast<const std::uint8_t*>(pending_.data() + eol + 1);
      read.screen.assign(pixels, pixels + kFramePixels);
      reads_.push_back(std::move(read));
      at = eol + 1 + kFramePixels;
    } else {
      const std::string line = pending_.substr(at, eol - at);
      std::size_t open = 0;
      long long ns = 0, ps = 0;
      unsigned divisor = 0;
      if (line[0] == 'B') {
        ++breaks_;
      } else if (line[0] == 'W') {
        ++openings_;
      } else if (line[0] == 'P' && std::sscanf(line.c_str(), "P %lld %zu", &ns, &open) == 2) {
        pads_.push_back(open);
      } else if (line[0] == 'S' &&
                 std::sscanf(line.c_str(), "S %lld %lld %u", &ns, &ps, &divisor) == 3) {
        if (divisor != 0 && divisor != divisor_) ++tones_;
        divisor_ = divisor;
      }
      at = eol + 1;
    }
  }
  pending_.erase(0, at);
  return newFrame;
}

bool NearStall(const std::vector<TracedStall>& stalls, pc::HostTime from, pc::HostTime to) {
  const auto reach = std::chrono::duration_cast<pc::HostTime>(
      std::chrono::duration<double, std::milli>(kStallReachMs));
  for (const TracedStall& s : stalls) {
    if (s.to.count() == 0) return true;  // times not kept: any may be its
    if (s.from - reach <= to && from <= s.to + reach) return true;
  }
  return false;
}

// Changes at times 0, 5, 5 and 9 with divisors 1000, 0, 1000 and 0 give one tone of length 9: the
// silence at 5 is overridden in the same instant, and the repeated 1000 does not split the tone.
std::vector<TracedTone> TonesOf(const std::vector<TracedSpeaker>& speaker) {
  std::vector<TracedTone> tones;
  std::uint32_t sounding = 0;
  TracedTone open{};
  for (std::size_t i = 0; i < speaker.size(); ++i) {
    const TracedSpeaker& s = speaker[i];
    // Only the last change of an instant counts.
    if (i + 1 < speaker.size() && speaker[i + 1].time == s.time) continue;
    if (s.divisor == sounding) continue;
    if (sounding != 0) {
      open.length = s.time - open.start;
      tones.push_back(open);
    }
    if (s.divisor != 0) open = TracedTone{s.time, {}, s.divisor, s.due};
    sounding = s.divisor;
  }
  // A tone still sounding after the last change has no known length and is not returned.
  return tones;
}

}  // namespace testing_support
