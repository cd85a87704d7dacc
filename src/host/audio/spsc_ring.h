// A fixed-size lock-free ring for one producer thread and one consumer
// thread: the game thread hands speaker changes to the audio thread through
// it without locks and without allocating on either side.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>

namespace pc {

template <typename T, std::size_t Capacity>
class SpscRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                "the capacity must be a power of two");

 public:
  // Producer: appends a copy of `item`; false (and nothing stored) when full.
  bool Push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - headCache_ == Capacity) {
      headCache_ = head_.load(std::memory_order_acquire);
      if (tail - headCache_ == Capacity) return false;
    }
    slots_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item, or nullptr when empty.  It stays valid and
  // unchanged until Pop.
  const T* Front() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tailCache_) {
      tailCache_ = tail_.load(std::memory_order_acquire);
      if (head == tailCache_) return nullptr;
    }
    return &slots_[head & (Capacity - 1)];
  }

  // Consumer: drops the oldest item; only after Front gave one.
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  static constexpr std::size_t capacity() { return Capacity; }

 private:
  // Producer and consumer indices on their own cache lines, each with the
  // side's private copy of the other index so that the shared one is read
  // only when the ring looks full (or empty).
  alignas(64) std::atomic<std::size_t> tail_{0};
  std::size_t headCache_ = 0;
  alignas(64) std::atomic<std::size_t> head_{0};
  std::size_t tailCache_ = 0;
  alignas(64) std::array<T, Capacity> slots_{};
};

}  // namespace pc
