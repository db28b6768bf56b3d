// First-break pick files: the abstract pick file on a caller's stream. The two formats are
// FileFormat_FIR (".fir") and FileFormat_REFLEXW (".pck").
#pragma once

#include "records/StatusCodes.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

class SeismicRecord;
class Trace;

class FirstArrivalFile {
 public:
  virtual ~FirstArrivalFile();
  // Sets the picks of the record's traces from the file; nothing else changes. The whole file
  // is read first: the picks are set all together, or none is.
  // 0, ERR_PICK_STREAM without an input stream, ERR_PICK_FORMAT for a line that does not parse
  // or holds a time that is no sample (its number then in BadLine; every pick stays) and for a
  // file without a single pick row. Why a file was refused is in Reason; the lines of rows for
  // traces the record does not have, which change nothing, are in SkippedLines.
  virtual StatusCode Read(SeismicRecord* record) = 0;
  // 0, or ERR_PICK_STREAM without an output stream or when a write fails.
  virtual StatusCode Write(SeismicRecord* record) = 0;

  const wxString& GetExtension() const { return extension; }
  // The line (from 1) the last Read refused; 0 when it refused none.
  int BadLine() const { return badLine; }
  // Why the last Read refused the file (empty when it did not).
  const wxString& Reason() const { return reason; }
  // The lines (from 1) of rows the last Read skipped: rows for traces the record does not have.
  const std::vector<int>& SkippedLines() const { return skippedLines; }

  // Largest pick file read (the files hold one short line per trace).
  static constexpr size_t MaxFileSize = 16 * 1024 * 1024;

 protected:
  explicit FirstArrivalFile(wxInputStream* in);
  explicit FirstArrivalFile(wxOutputStream* out);

  // The lines of the input (CR LF or LF) for the picks of a record: ERR_PICK_STREAM without an
  // input or when it fails or is too large, ERR_OBJECT_MISSING without a record.
  StatusCode ReadLines(const SeismicRecord* record, std::vector<std::string>* lines);
  // Writes the lines, each with CR LF; false when a write fails.
  bool WriteLines(const std::vector<std::string>& lines);
  // The sample index of a pick time (same unit as interval and delay) on a trace of `samples`
  // samples, rounded to the nearest sample; false when it is not finite, lies before the trace
  // (below -1, the index a file holds for a trace without a pick) or after its last sample.
  static bool TimeToPick(double time, double delay, double interval, size_t samples, int32_t* pick);
  // Starts a Read: no refusal, nothing skipped.
  void BeginRead();
  // Refuses the file at a line (0: the file as a whole) for a reason; returns ERR_PICK_FORMAT.
  StatusCode Refuse(int line, const wxString& why);
  // The time of a trace's pick in seconds: pick x interval + delay.
  static double PickTime(const Trace& trace);

  wxInputStream* input;
  wxOutputStream* output;
  wxString extension;
  int badLine = 0;
  wxString reason;
  std::vector<int> skippedLines;
};
