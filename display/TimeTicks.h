// The ticks of a time axis over pixel-vector indexes (rows of the record view, columns of the
// trace view): a long labelled tick at every 100th decimated sample counted from time zero, a
// middle one at every 50th and a short one at every 10th, negative times included.
#pragma once

#include <cstdint>
#include <vector>

struct TimeTick {
  enum Kind { Short = 4, Middle = 7, Long = 10 };  // the tick lengths in pixels

  int index = 0;            // pixel-vector index
  std::int64_t sample = 0;  // decimated sample counted from time zero (index + firstSample)
  Kind kind = Short;
  bool operator==(const TimeTick&) const = default;
};

// The ticks of indexes max(first, 0) .. last, with index 0 at decimated sample firstSample.
std::vector<TimeTick> TimeTicks(int first, int last, int firstSample);

// The time of a decimated sample in milliseconds.
inline double TickMilliseconds(std::int64_t sample, int decimation, double interval) {
  return static_cast<double>(sample) * decimation * interval * 1000.0;
}
