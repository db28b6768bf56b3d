// The delay limits of a record's sampling.
#include "records/SettingRanges.h"

#include <algorithm>

namespace SettingRanges {

DelayLimits DelayLimitsOf(int intervalUs, int samples, int maxSamples) {
  const std::int64_t interval = std::max(intervalUs, 0);
  // At 100 us and 4096 samples this is -(409600 / 1000) = -409: truncation towards zero keeps the
  // pre-trigger within the trace's 409.6 ms.
  const std::int64_t lower = -(std::int64_t(std::max(samples, 0)) * interval / 1000);
  const std::int64_t upper = std::int64_t(std::max(maxSamples, 0)) * interval / 1000;
  return {std::max<std::int64_t>(lower, kDelay.min), std::min<std::int64_t>(upper, kDelay.max)};
}

}  // namespace SettingRanges
