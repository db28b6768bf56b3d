// The rows of a project's trace_info.txt as the record geometry dialog reads them: three heading
// lines, then one row per line. A row's first word is its trace number (1 to 99999), its last
// seven words the channel and the shot and receiver locations, each word a complete finite
// number; the date, the time and the GPS words between them are skipped, whatever shape the GPS
// text has. A line that gives less is kept as an unreadable row, never to be written back.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

#include "records/Location.h"

struct TraceInfoRow {
  int traceNumber = 0;  // 0 when the first word is not a trace number
  bool valid = false;   // trace number, channel and all six locations read, number not repeated
  int channel = 0;
  Location shot{0, 0, 0};
  Location receiver{0, 0, 0};
  wxString gps;         // the GPS words, joined by one blank
};

struct TraceInfoTable {
  // A table holds at most this many rows; the lines after them are counted, not read.
  static constexpr size_t kMaxRows = 65535;
  // Longest line read; a longer one is an unreadable row.
  static constexpr size_t kMaxLineLength = 4096;

  std::vector<TraceInfoRow> rows;
  size_t linesLeftOut = 0;
};

// One data line (without its line end).
TraceInfoRow ReadTraceInfoRow(std::string_view line);

// The whole table. Blank lines are no rows. A trace number that an earlier row already holds
// makes the later row unreadable: the trace's file and its line in the table are one.
TraceInfoTable ReadTraceInfoTable(std::istream& in);
