// The arithmetic of a project's trace window: the acquisition window shows `n` positions out of
// a project's trace files, numbered 1 to the trace-file count. These rules say which files a
// window shows, where a wanted trace lands, how the window moves before the next shot and when a
// project is full; the main window applies them to the record and its views.
#pragma once

#include <cstdint>

#include "records/StatusCodes.h"
#include "records/TraceArray.h"

namespace TraceWindow {

// Most trace files one project may hold.
inline constexpr int kProjectMaxTraces = static_cast<int>(TraceArray::MaxTraceFiles);

// The first trace-file number of a window that shows trace `traceNumber` at position `position`
// (1-based): the number is raised to 1, then lowered to count; the result is at least 1. A
// position of 0 or less puts the window behind the last file.
int FirstTrace(int traceNumber, int position, int count);

// What making trace `traceNumber` current does to a window of `n` positions whose first trace
// is `first`, in a record with `count` trace files.
struct Move {
  bool page = false;    // read a new window: the trace goes to `position`
  int traceNumber = 0;  // the trace to page to (clamped to the files)
  int position = 1;     // the position to select (1-based)
  bool operator==(const Move&) const = default;
};
// Inside the window the trace's position is selected. Outside it, a project record pages so that
// the window starts at the trace, or ends at the last file when the trace lies within the last
// `n` files; any other record never pages (its traces are not in files) and the nearest position
// is selected.
Move ShowTrace(int traceNumber, int first, int n, int count, bool project);

// The position at which the last stored trace stands before the next shot of `activeTraces`
// traces (0: the whole window is for the shot), or -1 when the window need not move: it pages
// only when the new traces would not fit behind the stored ones (count + active, as an unsigned
// 16-bit number, at least n).
int NextShotPosition(int count, int activeTraces, int n);

// The trace files that opening a project reads into positions 1, 2, ...: the newest `n` of
// `latest` files (first > last when there are none).
struct Range {
  int first = 1;
  int last = 0;
  bool operator==(const Range&) const = default;
};
Range OpeningRange(int latest, int n);

// Whether the next shot of `activeTraces` traces would take the project past its limit.
bool ExceedsProjectLimit(int count, int activeTraces);

// The window index made current after a shot was stored: the last filled position
// (min(n, count) - 1); -1 when nothing is stored.
int StoredShotIndex(int n, int count);

// A window position (1-based) kept within 1..n (1 when n is 0).
int ClampPosition(int position, int n);

// Whether paging keeps a trace as its file was read: read (a warning included), missing from a
// project that counts it, or read from another project (shown, never overwritten). Any other
// status leaves an empty position for the next shot.
bool KeepsTraceAsRead(StatusCode status);

}  // namespace TraceWindow
