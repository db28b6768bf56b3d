// ViewContext: the time range of a record and the placement of one trace in it.
#include "display/ViewContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/DisplayMath.h"
#include "records/TraceArray.h"

using display::ClampToInt;
using display::ClipToInt;
using display::RoundToInt;

// Converts between a trace's own samples and the rows of a pixel vector that all traces of a
// record share. SetTimeRange has to run first, because it sets the sampleOffset that the row
// methods add to each trace's delay. They need the same decimation as that call, or delay and
// offset would count in different units. Sums are formed in 64 bits before they are brought back
// to int.
int TraceDelayIndex(const Trace& trace, int decimation) {
  const int d = std::max(decimation, 1);
  const double samples = trace.Delay / trace.SampleInterval;
  if (!std::isfinite(samples)) return 0;
  return RoundToInt(samples) / d;
}

void ViewContext::SetTimeRange(const TraceArray* traces, int decimation) {
  const int d = std::max(decimation, 1);
  startTime = endTime = 0.0;
  firstSample = lastSample = sampleOffset = 0;
  sampleCount = 0;
  if (traces == nullptr || traces->IsEmpty()) return;
  const double interval = traces->Item(0)->SampleInterval;
  if (!std::isfinite(interval) || interval <= 0.0) return;

  std::int64_t longest = 0;
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    longest = std::max<std::int64_t>(longest, traces->Item(i)->GetSampleCount() / d);
  }
  startTime = traces->GetMinDelay();
  endTime = traces->GetMaxEndTime();
  firstSample = RoundToInt(startTime / interval) / d;
  lastSample = ClampToInt(static_cast<std::int64_t>(ClipToInt(endTime / interval / d)) - 1);
  // INT_MIN has no positive counterpart in an int, so negating it would overflow; INT_MAX takes
  // its place.
  sampleOffset = firstSample == INT_MIN ? INT_MAX : -firstSample;
  const std::int64_t rows = static_cast<std::int64_t>(lastSample) - firstSample + 2;
  // At D = 1, a record from sample -10 to an end at 100 has last sample 99 and 111 rows. The cap
  // keeps widely separated delays from producing enormous vectors.
  sampleCount = ClampToInt(std::clamp<std::int64_t>(rows, 0, 2 * longest));
}

int ViewContext::RowOffset(const Trace& trace, int decimation) const {
  return ClampToInt(static_cast<std::int64_t>(TraceDelayIndex(trace, decimation)) + sampleOffset);
}

int ViewContext::SampleAtRow(const Trace& trace, int decimation, int row) const {
  const int d = std::max(decimation, 1);
  const std::int64_t k = static_cast<std::int64_t>(row) - RowOffset(trace, decimation);
  // Leftover samples that do not fill a decimated step have no row: 1003 samples at D = 4 give 250
  // rows, the last showing sample 996.
  if (k < 0 || k >= static_cast<std::int64_t>(trace.GetSampleCount() / d)) return -1;
  return static_cast<int>(k * d);
}

int ViewContext::RowOfSample(const Trace& trace, int decimation, int sample) const {
  const int d = std::max(decimation, 1);
  return ClampToInt(static_cast<std::int64_t>(sample / d) + RowOffset(trace, decimation));
}
