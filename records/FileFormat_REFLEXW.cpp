// The ".pck" first-break pick file.
#include "records/FileFormat_REFLEXW.h"

#include "records/SeismicRecord.h"
#include "records/TextCodec.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <utility>
#include <vector>

// Writes and reads first-break picks as text lines without a header, where the position of a line,
// not a number in it, says which trace it belongs to. Read gathers the picks of all lines first
// and stores them only when none was refused, so a bad line leaves the record's picks untouched.
FileFormat_REFLEXW::FileFormat_REFLEXW(wxInputStream* in) : FirstArrivalFile(in) {
  extension = ".pck";
}

FileFormat_REFLEXW::FileFormat_REFLEXW(wxOutputStream* out) : FirstArrivalFile(out) {
  extension = ".pck";
}

FileFormat_REFLEXW::~FileFormat_REFLEXW() = default;

StatusCode FileFormat_REFLEXW::Write(SeismicRecord* record) {
  if (!output) return ERR_PICK_STREAM;
  if (!record) return ERR_OBJECT_MISSING;
  std::vector<std::string> lines;
  const unsigned count = record->Traces->GetCount();
  for (unsigned i = 0; i < count; ++i) {
    const Trace& trace = *record->Traces->Item(i);
    // Times go out in seconds with six decimals, to the microsecond. The second column is written
    // as 0, and Read ignores it.
    lines.push_back(TextCodec::CFormatBytes(
        "%10f %3d %10.2f %10.2f %10.2f %10.2f", PickTime(trace), 0, trace.SourceLocation.x,
        trace.SourceLocation.y, trace.ReceiverLocation.x, trace.ReceiverLocation.y));
  }
  return WriteLines(lines) ? STATUS_OK : ERR_PICK_STREAM;
}

StatusCode FileFormat_REFLEXW::Read(SeismicRecord* record) {
  BeginRead();
  std::vector<std::string> lines;
  const StatusCode read = ReadLines(record, &lines);
  if (read != STATUS_OK) return read;
  const unsigned count = record->Traces->GetCount();
  std::vector<std::pair<unsigned, int32_t>> picks;
  for (unsigned i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (i >= count) {
      // A line for a trace the record does not have changes nothing, but the operator hears of it.
      skippedLines.push_back(static_cast<int>(i + 1));
      continue;
    }
    double time = 0, coordinate = 0;
    // The %*d field is read but not counted, so a full line gives 5 conversions. The four
    // coordinates share one variable because only their presence matters.
    if (TextCodec::CScan(TextCodec::Decode(line), "%lg %*d %lg %lg %lg %lg", &time, &coordinate,
                         &coordinate, &coordinate, &coordinate) < 5) {
      return Refuse(static_cast<int>(i + 1),
                    _("The line is not a pick line: a time, a number and four coordinates."));
    }
    const Trace& trace = *record->Traces->Item(i);
    int32_t pick = 0;
    // Delay and interval are passed in seconds, the unit of the times in this file.
    if (!TimeToPick(time, trace.Delay, trace.SampleInterval, trace.Samples.size(), &pick)) {
      return Refuse(static_cast<int>(i + 1),
                    wxString::Format(_("The time %g s is no sample of trace %u."), time, i + 1));
    }
    picks.emplace_back(i, pick);
  }
  // Lines beyond the last trace also count as content, so only a file of blank lines, or one with
  // no lines, is refused here.
  if (picks.empty() && skippedLines.empty()) return Refuse(0, _("The file holds no pick lines."));
  for (const auto& [index, pick] : picks) record->Traces->Item(index)->Pick = pick;
  return STATUS_OK;
}
