// The scaled picture of a whole record: one vector of pixel deflections per trace, in record
// order. A display keeps one and refills it on every rescale; the vectors and their memory are
// reused from one rescale to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using PixelVector = std::vector<std::int32_t>;

class ScaledTraces {
 public:
  ScaledTraces() = default;
  virtual ~ScaledTraces() { Clear(); }

  // Frees every pixel vector and empties the list.
  void Clear() { vectors_.clear(); }
  // Keeps exactly `count` pixel vectors: the ones already there stay (with their memory),
  // missing ones are added empty, surplus ones freed.
  void Resize(std::size_t count) { vectors_.resize(count); }

  std::size_t size() const { return vectors_.size(); }
  bool empty() const { return vectors_.empty(); }
  PixelVector& operator[](std::size_t i) { return vectors_[i]; }
  const PixelVector& operator[](std::size_t i) const { return vectors_[i]; }
  // The pixel vector of a trace index, or null past the end.
  const PixelVector* Item(std::size_t i) const {
    return i < vectors_.size() ? &vectors_[i] : nullptr;
  }

 private:
  std::vector<PixelVector> vectors_;
};
