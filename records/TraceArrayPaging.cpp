// Paging a project record's window of trace files, kept apart from TraceArray.cpp because it
// reads trace files.
#include "records/TraceArray.h"

// Pages the window one trace file back (direction 0) or forward (direction 1). The neighbouring
// file is read into a scratch copy first, so a failed read leaves the window as it was.
StatusCode TraceArray::StepTraceFiles(int direction, SeismicRecord* record) {
  if (Traces.empty()) return ERR_FILE_NOT_EXISTING;
  Trace scratch(*Traces.front());
  scratch.ClearData();
  if (TraceFilesDirectory.empty()) return ERR_FILE_NOT_EXISTING;

  StatusCode status = ERR_FILE_NOT_EXISTING;
  if (direction == 0) {
    const uint32_t first = Traces.front()->Number;
    if (first <= 1) return ERR_NO_MORE_TRACE_FILES;
    status = scratch.ReadTraceFile(TraceFilesDirectory, first - 1, record);
    // A gap in the numbering moves the window too, so paging can pass it; every other status but
    // STATUS_OK leaves Traces alone.
    if (status == STATUS_OK || status == ERR_TRACE_FILE_MISSING) {
      ShiftTraces(1);
      Traces.front()->Assign(scratch);
    }
  } else if (direction == 1) {
    const uint32_t last = Traces.back()->Number;
    if (last >= static_cast<uint32_t>(TraceFileCount)) return ERR_NO_MORE_TRACE_FILES;
    status = scratch.ReadTraceFile(TraceFilesDirectory, last + 1, record);
    if (status == STATUS_OK || status == ERR_TRACE_FILE_MISSING) {
      ShiftTraces(0);
      Traces.back()->Assign(scratch);
    }
  }
  return status;
}
