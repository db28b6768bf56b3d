// The bytes this process has allocated on its heap (glibc's mallinfo2: in use in every arena and
// in blocks of their own), and their peak, read every millisecond by a thread of the watch's own.
// Memory is not timing: a bound on these bytes holds on any machine. Under a sanitizer the heap
// is the sanitizer's, not glibc's: Available() is false there.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace quarlo_test {

class HeapWatch {
 public:
  HeapWatch() : thread_([this] { Watch(); }) {}
  ~HeapWatch() {
    stop_ = true;
    thread_.join();
  }
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  static constexpr bool Available() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
  }

  // Bytes in use now.
  static double InUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  }
  // The most bytes in use since the watch began or was last reset, now included.
  double Peak() {
    Sample();
    return peak_.load();
  }
  // The peak starts again from the bytes in use now.
  void ResetPeak() { peak_ = InUse(); }

 private:
  void Sample() {
    const double now = InUse();
    double peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }
  void Watch() {
    while (!stop_) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::atomic<double> peak_{InUse()};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quarlo_test
