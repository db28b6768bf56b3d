// The ".fir" first-break pick file.
#include "records/FileFormat_FIR.h"

#include "records/LinearUnit.h"
#include "records/SEG2Codec.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Writes and reads first-break picks as text, one numbered row per trace below a fixed header.
// Write builds all lines in memory before handing them to WriteLines. Read skips the header by its
// line count, checks each row, collects the picks and stores them only after the last row has
// passed, so a refused file leaves the record's picks as they were. The rule is 82 dashes because
// a row is 5 + 7 * 11 columns wide.
const std::string kDashes(82, '-');

std::string Labelled(const char* label, const wxString& value) {
  // Values start at column 23: the longest label, "Sample interval [ms]:", has 21 characters and
  // still leaves a blank before its value.
  return TextCodec::CFormatBytes("%-22s", label) + TextCodec::Encode(value);
}

// A row "trace time sx sy sz rx ry rz": eight numbers apart by blanks or tabs, anything after
// them ignored. A trace number outside the int range or a number that does not fit a double
// fails the row (never an integer that wraps to another trace).
bool ParseRow(const std::string& line, int* trace, double* time) {
  std::vector<wxString> fields;
  size_t start = 0;
  while (fields.size() < 8) {
    start = line.find_first_not_of(" \t", start);
    if (start == std::string::npos) break;
    // The last field has no blank after it, so the search gives npos and the minimum turns that
    // into the end of the line.
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(TextCodec::Decode(line.data() + start, end - start));
    start = end;
  }
  if (fields.size() < 8 || !TextCodec::ParseInt(fields[0], trace)) return false;
  double coordinate = 0;
  // The six coordinates are only checked to be numbers. Their values are dropped, so reading a
  // file never moves a source or receiver.
  for (size_t i = 2; i < fields.size(); ++i) {
    if (!TextCodec::ParseDouble(fields[i], &coordinate)) return false;
  }
  return TextCodec::ParseDouble(fields[1], time);
}

}  // namespace

FileFormat_FIR::FileFormat_FIR(wxInputStream* in) : FirstArrivalFile(in) { extension = ".fir"; }

FileFormat_FIR::FileFormat_FIR(wxOutputStream* out) : FirstArrivalFile(out) {
  extension = ".fir";
}

FileFormat_FIR::~FileFormat_FIR() = default;

StatusCode FileFormat_FIR::Write(SeismicRecord* record) {
  if (!output) return ERR_PICK_STREAM;
  if (!record) return ERR_OBJECT_MISSING;
  const HeaderInfo& h = record->Header;
  const uint16_t count = static_cast<uint16_t>(record->Traces->GetCount());
  // Null for a record without traces; the interval and delay lines then show zero.
  const Trace* first = record->Traces->Item(0);
  const wxDateTime& t = h.AcquisitionTime;
  // Read starts after exactly these 16 lines, so a header line added or removed here has to be
  // matched there.
  std::vector<std::string> lines = {
      Labelled("Instrument ID:", h.Instrument),
      Labelled("Record:", record->RecordName),
      Labelled("Date:", t.IsValid() ? t.Format("%Y-%m-%d") : wxString()),
      Labelled("Time:", t.IsValid() ? TextCodec::Decode(SEG2Codec::FormatTime(t)) : wxString()),
      Labelled("Job ID:", h.JobID),
      Labelled("Client:", h.Client),
      Labelled("Company:", h.Company),
      Labelled("Observer:", h.Observer),
      Labelled("Units:", LinearUnit::GetName(record->GetUnit().code)),
      Labelled("Sample interval [ms]:",
               TextCodec::CFormat("%f", first ? first->SampleInterval * 1000.0 : 0.0)),
      Labelled("Delay [ms]:", TextCodec::CFormat("%f", first ? first->Delay * 1000.0 : 0.0)),
      Labelled("Number of traces:", TextCodec::CFormat("%u", static_cast<unsigned>(count))),
      kDashes,
      "                        |------ Source -------|          |----- Receiver ------|",
      "Trace  Time [ms]        X          Y          Z          X          Y          Z",
      kDashes};
  for (unsigned i = 0; i < count; ++i) {
    const Trace& trace = *record->Traces->Item(i);
    const Location& s = trace.SourceLocation;
    const Location& r = trace.ReceiverLocation;
    lines.push_back(TextCodec::CFormatBytes(
        "%5d %10.3f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f", static_cast<int>(i + 1),
        PickTime(trace) * 1000.0, s.x, s.y, s.z, r.x, r.y, r.z));
  }
  lines.push_back(kDashes);
  return WriteLines(lines) ? STATUS_OK : ERR_PICK_STREAM;
}

StatusCode FileFormat_FIR::Read(SeismicRecord* record) {
  BeginRead();
  std::vector<std::string> lines;
  const StatusCode read = ReadLines(record, &lines);
  if (read != STATUS_OK) return read;
  const unsigned count = static_cast<uint16_t>(record->Traces->GetCount());
  std::vector<std::pair<unsigned, int32_t>> picks;
  int rows = 0;
  for (size_t n = 16; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    // This passes over the closing rule of dashes as well as empty lines.
    if (line.empty() || line[0] == '-') continue;
    const int number = static_cast<int>(n + 1);
    int k = 0;
    double time = 0;
    if (!ParseRow(line, &k, &time)) {
      return Refuse(number, _("The line is not a pick row: a trace number, a time and six coordinates."));
    }
    ++rows;
    // A row for a trace the record lacks is noted and skipped, yet it has already counted as a
    // row, so a file of such rows alone is not refused as empty.
    if (k < 1 || static_cast<unsigned>(k) > count) {
      skippedLines.push_back(number);
      continue;
    }
    const Trace& trace = *record->Traces->Item(k - 1);
    int32_t pick = 0;
    // The file's times are in milliseconds, so the delay and interval, kept in seconds, are scaled
    // to match.
    if (!TimeToPick(time, trace.Delay * 1000.0, trace.SampleInterval * 1000.0, trace.Samples.size(), &pick)) {
      return Refuse(number, wxString::Format(_("The time %g ms is no sample of trace %d."), time, k));
    }
    picks.emplace_back(static_cast<unsigned>(k - 1), pick);
  }
  if (rows == 0) return Refuse(0, _("The file holds no pick rows."));
  // Picks are applied in file order, so the last of several rows for one trace wins.
  for (const auto& [index, pick] : picks) record->Traces->Item(index)->Pick = pick;
  return STATUS_OK;
}
