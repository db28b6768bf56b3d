// TimeTicks: the ticks of the record and trace views' time axes.
#include "display/TimeTicks.h"

#include <algorithm>
#include <cstdint>

std::vector<TimeTick> TimeTicks(int first, int last, int firstSample) {
  std::vector<TimeTick> ticks;
  // The 64-bit index keeps the loop finite when last is INT_MAX, and the sum below from
  // overflowing.
  for (std::int64_t index = std::max(first, 0); index <= last; ++index) {
    const std::int64_t sample = index + firstSample;
    TimeTick::Kind kind;
    // Largest step first, since multiples of 100 also divide by 50 and 10. Sample -100 leaves
    // remainder 0, so it is Long.
    if (sample % 100 == 0) {
      kind = TimeTick::Long;
    } else if (sample % 50 == 0) {
      kind = TimeTick::Middle;
    } else if (sample % 10 == 0) {
      kind = TimeTick::Short;
    } else {
      continue;
    }
    ticks.push_back({static_cast<int>(index), sample, kind});
  }
  return ticks;
}
