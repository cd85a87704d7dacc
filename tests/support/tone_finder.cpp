// Finding tones by the edges of the wave.
#include "support/tone_finder.h"

#include <cmath>
#include <cstddef>

#include "host/audio/speaker_synth.h"

namespace testing_support {
namespace {

// An edge of the wave: its centre (the centroid of the sample differences
// around it, as EdgePosition takes it), its size and the level after it.
struct Edge {
  double pos;
  double delta;
  double before;
  double after;
  double moment;     // sum of difference x index: delta x (pos + 1/2)
  std::size_t last;  // the last sample whose difference is part of it
};

std::vector<Edge> FindEdges(std::span<const float> x) {
  std::vector<Edge> edges;
  constexpr double kEps = 1e-9;
  const std::size_t n = x.size();
  std::size_t i = 1;
  while (i < n) {
    if (std::fabs(static_cast<double>(x[i]) - x[i - 1]) <= kEps) {
      ++i;
      continue;
    }
    // A run of changing samples: one edge, or edges too close to tell apart.
    const std::size_t first = i;
    while (i < n && std::fabs(static_cast<double>(x[i]) - x[i - 1]) > kEps) ++i;
    double sum = 0, moment = 0;
    for (std::size_t k = first; k < i; ++k) {
      const double d = static_cast<double>(x[k]) - x[k - 1];
      sum += d;
      moment += d * static_cast<double>(k);
    }
    if (std::fabs(sum) <= kEps) continue;  // a blip that ends where it began
    edges.push_back(Edge{moment / sum - 0.5, sum, x[first - 1], x[i - 1], moment, i - 1});
  }
  return edges;
}

bool Silent(double level) { return std::fabs(level) < 1e-6; }

}  // namespace

std::vector<FoundTone> FindTones(std::span<const float> samples) {
  const std::vector<Edge> edges = FindEdges(samples);
  std::vector<FoundTone> tones;
  constexpr double kTolerance = 0.05;  // samples off the running grid
  // An edge at t changes the differences of samples up to t + 2.5.
  constexpr double kEdgeReach = pc::kEdgeHalfWidth + 0.5;
  bool sounding = false;
  FoundTone current;
  double previous = 0;  // the last edge of the running tone's grid
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (!sounding) {
      if (Silent(e.before) && !Silent(e.after)) {
        current = FoundTone{e.pos, 0, 0};
        previous = e.pos;
        sounding = true;
      }
      continue;
    }
    if (Silent(e.after)) {
      current.stop = e.pos;
      // A flip of the wave due within reach of this edge has merged with
      // it: the stop is what remains of the edge's moment without the flip.
      const double flip = previous + current.halfPeriod;
      if (current.halfPeriod > 0 && flip < static_cast<double>(e.last) + kEdgeReach) {
        const double flipDelta = -2.0 * e.before;
        const double stopDelta = e.delta - flipDelta;
        current.stop = (e.moment - flipDelta * (flip + 0.5)) / stopDelta - 0.5;
      }
      tones.push_back(current);
      sounding = false;
      continue;
    }
    if (current.halfPeriod == 0) {
      current.halfPeriod = e.pos - previous;  // the first flip, half a cycle in
      previous = e.pos;
      continue;
    }
    if (std::fabs(e.pos - (previous + current.halfPeriod)) <= kTolerance) {
      previous = e.pos;
      continue;
    }
    // Off the grid: a new tone has started since the last flip.  It starts
    // high: from a low level that shows as a rising edge at its start; from
    // a high one nothing shows until its first flip, half its cycle in.
    double boundary;
    double nextHalf = 0;
    if (e.delta > 0) {
      boundary = e.pos;
    } else {
      nextHalf = i + 1 < edges.size() ? edges[i + 1].pos - e.pos : 0;
      boundary = e.pos - nextHalf;
    }
    current.stop = boundary;
    tones.push_back(current);
    current = FoundTone{boundary, 0, nextHalf};
    previous = nextHalf > 0 ? e.pos : boundary;
  }
  return tones;
}

}  // namespace testing_support
