// The table of named status codes.
#include "records/StatusCodes.h"

#include <iterator>

namespace {

// Maps status codes to a symbolic name and a short meaning through one constant array, which both
// functions below read. One hands out the array itself for callers that walk it, the other
// searches it for a single code. The rows must be kept in ascending order by hand, since nothing
// here sorts or checks them, and a code defined in the header gets a name only once it has a row
// here.
constexpr StatusCodeInfo kTable[] = {
    {STATUS_OK, "STATUS_OK", "success"},
    {WARN_INSTRUMENT_ARMED, "WARN_INSTRUMENT_ARMED", "cannot close while the instrument is armed"},
    {WARN_TRACE_UUID_UNREADABLE, "WARN_TRACE_UUID_UNREADABLE",
     "trace file note holds no readable project identifier"},
    {WARN_SAVE_CANCELLED, "WARN_SAVE_CANCELLED", "save did not take place"},
    {ERR_OBJECT_MISSING, "ERR_OBJECT_MISSING", "a needed object is missing"},
    {ERR_FILE_NOT_EXISTING, "ERR_FILE_NOT_EXISTING", "file or trace-files directory missing"},
    {ERR_RECORD_STREAM, "ERR_RECORD_STREAM", "no usable record stream"},
    {ERR_PICK_STREAM, "ERR_PICK_STREAM", "no pick-file stream"},
    {ERR_PICK_FORMAT, "ERR_PICK_FORMAT", "pick-file line does not parse"},
    {ERR_FILE_OPEN, "ERR_FILE_OPEN", "file could not be opened"},
    {ERR_INPUT_STREAM, "ERR_INPUT_STREAM", "no usable input stream"},
    {ERR_OUTPUT_STREAM, "ERR_OUTPUT_STREAM", "no usable output stream or write failed"},
    {ERR_FILE_EXISTS, "ERR_FILE_EXISTS", "trace file already exists"},
    {ERR_TRACE_FILE_MISSING, "ERR_TRACE_FILE_MISSING", "trace file missing"},
    {ERR_NO_MORE_TRACE_FILES, "ERR_NO_MORE_TRACE_FILES", "first or last trace file reached"},
    {ERR_SEG2_FILE_ID, "ERR_SEG2_FILE_ID", "not a SEG-2 file"},
    {ERR_SEG2_TRACE_POINTER, "ERR_SEG2_TRACE_POINTER", "bad SEG-2 trace pointer"},
    {ERR_SEG2_TRACE_DESCRIPTOR, "ERR_SEG2_TRACE_DESCRIPTOR", "SEG-2 trace descriptor unreadable"},
    {ERR_SEG2_DATA_FORMAT, "ERR_SEG2_DATA_FORMAT", "bad SEG-2 data format code"},
    {ERR_SEG2_FORMAT_UNSUPPORTED, "ERR_SEG2_FORMAT_UNSUPPORTED", "SEG-2 data format unsupported"},
    {ERR_TRACE_FOREIGN_PROJECT, "ERR_TRACE_FOREIGN_PROJECT", "trace file of another project"},
    {ERR_PROJECT_OPEN_CANCELLED, "ERR_PROJECT_OPEN_CANCELLED", "project open cancelled"},
    {ERR_FIR_FILTER_TYPE, "ERR_FIR_FILTER_TYPE", "unknown FIR filter type"},
    {ERR_FIR_FILTER_DESIGN, "ERR_FIR_FILTER_DESIGN", "FIR filter not possible at this sample rate"},
    {ERR_NO_DRIVER, "ERR_NO_DRIVER", "driver library not open"},
    {ERR_TRANSFER_FAILED, "ERR_TRANSFER_FAILED", "data transfer failed"},
    {ERR_DELETE_SHOT_FAILED, "ERR_DELETE_SHOT_FAILED", "deleting the last shot failed"},
    {ERR_SAMPLING_SETUP, "ERR_SAMPLING_SETUP", "sampling set-up failed"},
    {ERR_SAMPLING_START, "ERR_SAMPLING_START", "sampling did not start"},
    {ERR_ARM_TIMEOUT, "ERR_ARM_TIMEOUT", "pending external arm timed out"},
    {ERR_GEOPHONE_TEST, "ERR_GEOPHONE_TEST", "geophone test failed"},
};

}  // namespace

// The pointer refers to static constant storage, so it stays valid for the whole run and the
// caller must not free it. There is no end marker row, so a walk has to stop at the count.
const StatusCodeInfo* StatusCodeTable(std::size_t* count) {
  // A null count is accepted, for a caller that wants only the pointer.
  if (count) *count = std::size(kTable);
  return kTable;
}

const char* StatusCodeName(StatusCode code) {
  // A linear scan that compares for equality, so the lookup does not depend on the row order:
  // 0x20011 passes the rows before it and stops at ERR_FILE_OPEN.
  for (const StatusCodeInfo& row : kTable) {
    if (row.code == code) return row.name;
  }
  // A string literal rather than null, so the result can go straight into a log format.
  return "UNKNOWN_STATUS";
}
