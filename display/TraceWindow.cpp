// The trace window of a project.
#include "display/TraceWindow.h"

#include <algorithm>

namespace TraceWindow {

int FirstTrace(int traceNumber, int position, int count) {
  const int clamped = std::min(std::max(traceNumber, 1), count);
  return std::max(1, clamped - position + 1);
}

Move ShowTrace(int traceNumber, int first, int n, int count, bool project) {
  if (n <= 0) return {};
  if (traceNumber >= first && traceNumber <= first + n - 1) {
    return {false, traceNumber, traceNumber - first + 1};
  }
  if (!project) return {false, traceNumber, traceNumber < first ? 1 : n};
  const int wanted = std::max(1, std::min(traceNumber, count));
  // A trace among the last n files: the window ends at the last file (or starts at the first,
  // in a project of fewer files than positions); the trace's own position is selected.
  const int position = wanted + n > count ? wanted + n - count : 1;
  return {true, wanted, wanted - FirstTrace(wanted, position, count) + 1};
}

int NextShotPosition(int count, int activeTraces, int n) {
  const auto total = static_cast<uint16_t>(count + activeTraces);
  if (n <= 0 || total < n) return -1;
  // No more new positions than the window has.
  return std::max(0, n - activeTraces);
}

Range OpeningRange(int latest, int n) {
  if (latest <= 0 || n <= 0) return {1, 0};
  return {std::max(1, latest - n + 1), latest};
}

bool ExceedsProjectLimit(int count, int activeTraces) {
  return static_cast<long long>(count) + activeTraces > kProjectMaxTraces;
}

int StoredShotIndex(int n, int count) { return std::min(n, count) - 1; }

int ClampPosition(int position, int n) { return std::max(1, std::min(position, n)); }

bool KeepsTraceAsRead(StatusCode status) {
  return !IsErrorStatus(status) || status == ERR_TRACE_FILE_MISSING ||
         status == ERR_TRACE_FOREIGN_PROJECT;
}

}  // namespace TraceWindow
