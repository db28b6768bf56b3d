// The storage of a trace's samples: a vector of doubles that a reader can lengthen without writing
// the new samples first, so that a file's bytes go straight into it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// What an element is made from when the next write will give it its value: made from this, a
// sample is left unwritten. Where a vector assigns one instead of making it, it reads as zero.
struct Unfilled {
  operator double() const { return 0.0; }
};

// Memory as std::allocator hands it out. Elements are made as std::allocator makes them (a sample
// made without a value is zero), except those made from Unfilled.
template <typename T>
struct UnfilledAllocator {
  using value_type = T;
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  void construct(U* p, Unfilled) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  friend bool operator==(const UnfilledAllocator&, const UnfilledAllocator&) { return true; }
};

using SampleVector = std::vector<double, UnfilledAllocator<double>>;

// The same samples as a plain vector of doubles.
inline bool operator==(const SampleVector& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Lengthens `samples` by `count` samples left unwritten (storage reserved beforehand is used as
// it is, without reallocating): the caller writes every one of them before anything reads it.
// Returns the first of them.
double* AppendUnfilled(SampleVector& samples, std::size_t count);
