// The speaker rendered block by block in machine time for the page.
#include "host/web/speaker_feed.h"

#include <algorithm>
#include <cmath>

namespace pc::web {

void SpeakerFeed::Start(int sampleRate, MachineTime origin) {
  synth_ = std::make_unique<SpeakerSynth>(sampleRate);
  origin_ = origin;
  pending_.clear();
  // The state at the origin, then the changes after it.
  SpeakerState state = before_;
  while (!history_.empty() && history_.front().time <= origin) {
    state = history_.front().state;
    history_.pop_front();
  }
  // A tone that sounds at the origin is heard from its first sample.
  if (state.sounding) synth_->Change(state, synth_->EarliestChange());
  for (const SpeakerEvent& e : history_) Apply(e.state, e.time);
  history_.clear();
}

double SpeakerFeed::PositionOf(MachineTime t) const {
  return SamplePositionOf(t - origin_, synth_->sampleRate());
}

std::int64_t SpeakerFeed::ReachBefore(double at) {
  return static_cast<std::int64_t>(std::floor(at - kEdgeHalfWidth)) + 1;
}

void SpeakerFeed::Change(const SpeakerState& state, MachineTime t) {
  if (synth_) {
    Apply(state, t);
    return;
  }
  history_.push_back(SpeakerEvent{state, t});
  const MachineTime keep = keepFrom_ ? std::min(*keepFrom_, t - kHistory) : t - kHistory;
  // The state at `keep` stays known: the newest change before it is kept.
  while (history_.size() > 1 && history_[1].time <= keep) {
    before_ = history_.front().state;
    history_.pop_front();
  }
}

void SpeakerFeed::Apply(const SpeakerState& state, MachineTime t) {
  const double at = PositionOf(t);
  // Every sample before the change's reach is final: render them first, so
  // that the changes waiting in the synthesizer stay few.
  RenderUpTo(t);
  while (!synth_->Change(state, at)) {
    const std::size_t size = pending_.size();
    pending_.resize(size + 1);
    synth_->Render(pending_.data() + size, 1);
  }
}

void SpeakerFeed::RenderUpTo(MachineTime now) {
  if (!synth_) return;
  const std::int64_t end = ReachBefore(PositionOf(now));
  const std::int64_t count = end - synth_->Position();
  if (count <= 0) return;
  const std::size_t size = pending_.size();
  pending_.resize(size + static_cast<std::size_t>(count));
  synth_->Render(pending_.data() + size, static_cast<std::size_t>(count));
}

std::size_t SpeakerFeed::DueBefore(MachineTime t) const {
  if (!synth_) return 0;
  const std::int64_t first = synth_->Position() - static_cast<std::int64_t>(pending_.size());
  // Sample n sounds at machine time origin + n / rate.
  const auto end = static_cast<std::int64_t>(std::ceil(PositionOf(t)));
  if (end <= first) return 0;
  return std::min(pending_.size(), static_cast<std::size_t>(end - first));
}

void SpeakerFeed::TakePending(std::size_t count) {
  pending_.erase(pending_.begin(),
                 pending_.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending_.size())));
}

}  // namespace pc::web
