// The scaled picture of a whole record: the pixel deflections of every trace, in record order.
// A display keeps one and refills it on every rescale; the storage is reused from one rescale to
// the next.
//
// A deflection is a pixel offset from the trace's zero line, so 16 bits hold every one a window
// can show; the rare deflection outside -32767 .. 32767 (a clip limit beyond the 16-bit range)
// is kept whole beside the short ones, so that every value reads back exactly as it was scaled.
// A trace without data keeps its row count and no values: all its deflections read 0; the memory
// its values will take is kept ready.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

using PixelVector = std::vector<std::int32_t>;

// An allocator whose vectors grow without zero-filling what they add: the scaler writes every
// deflection of a trace, so a fill before it would write the whole picture twice.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The short deflections of one trace; resized, they hold what the scaler then writes.
using NarrowPixels = std::vector<std::int16_t, UninitialisedAllocator<std::int16_t>>;

class ScaledTrace {
 public:
  // The short value that stands for a deflection kept whole.
  static constexpr std::int16_t kWide = INT16_MIN;

  // The number of rows (deflections) of the trace.
  std::size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  // The deflection of row k (k < size()).
  int operator[](std::size_t k) const {
    if (narrow_.empty()) return 0;
    const std::int16_t v = narrow_[k];
    return v != kWide ? v : WideAt(k);
  }
  // True when no deflection is kept whole: data() then holds every one of them.
  bool AllNarrow() const { return wide_.empty(); }
  // The short deflections, or null when the trace holds no values (all read 0).
  const std::int16_t* data() const { return narrow_.empty() ? nullptr : narrow_.data(); }

  // `rows` deflections, all 0. The memory for their values is had now (its pages touched) and
  // kept: a trace without data is shown before its first shot, whose values then go into
  // memory already in use instead of fresh pages after the trigger.
  void SetBlank(std::size_t rows) {
    rows_ = rows;
    wide_.clear();
    if (narrow_.capacity() < rows) narrow_.assign(rows, 0);
    narrow_.clear();
  }
  // The deflections p[0 .. rows-1], reusing the memory held.
  void Assign(const std::int32_t* p, std::size_t rows) {
    rows_ = rows;
    wide_.clear();
    if (rows == 0) {
      narrow_.clear();
      return;
    }
    narrow_.resize(rows);
    std::int16_t* out = narrow_.data();
    bool wide = false;
    for (std::size_t k = 0; k < rows; ++k) {
      const std::int32_t v = p[k];
      wide |= v < -INT16_MAX || v > INT16_MAX;
      out[k] = static_cast<std::int16_t>(v);
    }
    if (!wide) return;
    for (std::size_t k = 0; k < rows; ++k) {
      if (p[k] < -INT16_MAX || p[k] > INT16_MAX) {
        out[k] = kWide;
        wide_.emplace_back(static_cast<std::uint32_t>(k), p[k]);
      }
    }
  }
  // The deflections as `fill` leaves the short vector it is given (its memory reused): every
  // value it writes must lie within -32767 .. 32767.
  template <class Fill>
  void FillNarrow(Fill&& fill) {
    wide_.clear();
    fill(narrow_);
    rows_ = narrow_.size();
  }
  // Every deflection as a plain int.
  PixelVector ToPixels() const {
    PixelVector p(rows_);
    for (std::size_t k = 0; k < rows_; ++k) p[k] = (*this)[k];
    return p;
  }

 private:
  int WideAt(std::size_t k) const {
    const auto it = std::lower_bound(
        wide_.begin(), wide_.end(), k,
        [](const std::pair<std::uint32_t, std::int32_t>& w, std::size_t i) { return w.first < i; });
    return it != wide_.end() && it->first == k ? it->second : 0;
  }

  std::size_t rows_ = 0;
  NarrowPixels narrow_;
  // Row and value of every deflection outside the short range, by row.
  std::vector<std::pair<std::uint32_t, std::int32_t>> wide_;
};

class ScaledTraces {
 public:
  ScaledTraces() = default;
  virtual ~ScaledTraces() { Clear(); }

  // Frees every trace's deflections and empties the list.
  void Clear() { traces_.clear(); }
  // Keeps exactly `count` traces: the ones already there stay (with their memory), missing ones
  // are added empty, surplus ones freed.
  void Resize(std::size_t count) { traces_.resize(count); }

  std::size_t size() const { return traces_.size(); }
  bool empty() const { return traces_.empty(); }
  ScaledTrace& operator[](std::size_t i) { return traces_[i]; }
  const ScaledTrace& operator[](std::size_t i) const { return traces_[i]; }
  // The deflections of a trace index, or null past the end.
  const ScaledTrace* Item(std::size_t i) const { return i < traces_.size() ? &traces_[i] : nullptr; }

 private:
  std::vector<ScaledTrace> traces_;
};
