// Rows of the record geometry dialog and their write-back into traces or trace files.
#include "display/RecordGeometryTable.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <unordered_map>
#include <vector>

#include "display/TraceInfoRows.h"
#include "records/CableLayout.h"
#include "records/HeaderInfo.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

namespace {

// A location's coordinate in its shortest exact form: the cell shows what is stored.
ShownNumber Shown(double value) { return ShownNumber(value, TextCodec::FormatDouble(value)); }

// A header that holds only what a trace file gives it.
HeaderInfo EmptyHeader() {
  HeaderInfo h;
  h.AcquisitionTime = wxInvalidDateTime;
  h.ProcessingTime = wxInvalidDateTime;
  h.Instrument.clear();
  h.TraceSort.clear();
  return h;
}

// A trace file keeps the record's GPS text at the end of its NOTE ("<note>\nGPS: <text>"), and
// reading merges it into the note. Given the GPS text of the file's table line, split it off
// again, so that the rewritten file has the same NOTE and its table line the same GPS column.
void SplitGpsFromNote(HeaderInfo& h, const wxString& gps) {
  if (gps.empty() || !h.GpsText.empty()) return;
  const wxString suffix = "\nGPS: " + gps;
  if (!h.Note.EndsWith(suffix)) return;
  h.Note.RemoveLast(suffix.length());
  h.NoteLines.assign(1, h.Note);
  h.GpsText = gps;
}

}  // namespace

const char* RecordGeometryTable::ColumnLabel(int column) {
  static const char* const kLabels[COLUMN_COUNT] = {"Trace",  "Shot X", "Shot Y", "Shot Z",
                                                    "Rec. X", "Rec. Y", "Rec. Z"};
  return column >= 0 && column < COLUMN_COUNT ? kLabels[column] : "";
}

RecordGeometryTable::RecordGeometryTable(SeismicRecord* record) : record_(record) {
  if (!record_) return;
  project_ = record_->Layout && record_->Layout->MeasureMode == MEASURE_COMMON_OFFSET;
  if (project_) {
    // A record without a trace-files folder has no table (and never the root folder's).
    if (record_->Traces->TraceFilesDirectory.empty()) return;
    infoPath_ = record_->Traces->TraceFilesDirectory + "/trace_info.txt";
    ReadProject();
  } else {
    ReadRecord();
  }
}

void RecordGeometryTable::ReadRecord() {
  const TraceArray& traces = *record_->Traces;
  rows_.resize(traces.GetCount());
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    const Trace& trace = *traces.Item(i);
    Row& row = rows_[i];
    row.traceNumber = static_cast<int>(i + 1);
    row.editable = true;
    const Location& s = trace.SourceLocation;
    const Location& r = trace.ReceiverLocation;
    row.values = {Shown(s.x), Shown(s.y), Shown(s.z), Shown(r.x), Shown(r.y), Shown(r.z)};
  }
}

void RecordGeometryTable::ReadProject() {
  if (!wxFileExists(infoPath_)) return;
  std::ifstream in(static_cast<const char*>(infoPath_.fn_str()), std::ios::binary);
  if (!in) {
    wxLogError("Could not read file %s", infoPath_);
    return;
  }
  TraceInfoTable table = ReadTraceInfoTable(in);
  linesLeftOut_ = table.linesLeftOut;
  rows_.resize(table.rows.size());
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const TraceInfoRow& line = table.rows[i];
    Row& row = rows_[i];
    row.traceNumber = line.traceNumber;
    row.editable = line.valid;
    if (!line.valid) continue;
    const Location& s = line.shot;
    const Location& r = line.receiver;
    row.values = {Shown(s.x), Shown(s.y), Shown(s.z), Shown(r.x), Shown(r.y), Shown(r.z)};
    row.gps = line.gps;
  }
}

wxString RecordGeometryTable::GetText(int row, int column) const {
  if (!Contains(row, column)) return wxString();
  const Row& r = rows_[static_cast<size_t>(row)];
  if (column == COLUMN_TRACE)
    return r.traceNumber > 0 ? TextCodec::CFormat("%i:", r.traceNumber) : wxString();
  return r.editable ? r.values[column - COLUMN_SHOT_X].Text() : wxString();
}

void RecordGeometryTable::SetText(int row, int column, const wxString& text) {
  if (IsReadOnly(row, column)) return;
  rows_[static_cast<size_t>(row)].values[column - COLUMN_SHOT_X].SetText(text);
}

bool RecordGeometryTable::IsReadOnly(int row, int column) const {
  return !Contains(row, column) || column == COLUMN_TRACE || !IsRowEditable(row);
}

bool RecordGeometryTable::IsRowEditable(int row) const {
  return row >= 0 && row < GetRowCount() && rows_[static_cast<size_t>(row)].editable;
}

int RecordGeometryTable::TraceNumber(int row) const {
  return row >= 0 && row < GetRowCount() ? rows_[static_cast<size_t>(row)].traceNumber : 0;
}

RecordGeometryTable::SaveResult RecordGeometryTable::Save() {
  SaveResult result;
  if (!record_) return result;
  if (project_) return SaveProject();
  TraceArray& traces = *record_->Traces;
  for (size_t i = 0; i < rows_.size() && i < traces.GetCount(); ++i) {
    const std::array<ShownNumber, 6>& v = rows_[i].values;
    Trace& trace = *traces.Item(static_cast<unsigned>(i));
    trace.SourceLocation = Location(v[0].Value(), v[1].Value(), v[2].Value());
    trace.ReceiverLocation = Location(v[3].Value(), v[4].Value(), v[5].Value());
    ++result.written;
  }
  return result;
}

RecordGeometryTable::SaveResult RecordGeometryTable::SaveProject() {
  SaveResult result;
  const TraceArray& traces = *record_->Traces;
  const wxString directory = traces.TraceFilesDirectory;
  // The files are read into and written from a record of their own: each keeps its own header,
  // and the record on show keeps its header and traces.
  SeismicRecord scratch(record_->Layout, 0, true);
  scratch.Traces->TraceFilesDirectory = directory;
  scratch.Traces->ProjectUuid = traces.ProjectUuid;
  // Every row written is a line of the table: it is replaced, never appended again.
  int highest = traces.TraceFileCount;
  for (const Row& row : rows_) highest = std::max(highest, row.traceNumber);
  scratch.Traces->TraceFileCount = highest;
  // Each file is replaced safely on its own; their lines of trace_info.txt are replaced
  // together, in one write of the table.
  std::vector<std::pair<unsigned, wxString>> lines;
  // The record's traces by number, found once (a project holds thousands).
  std::unordered_multimap<int, Trace*> shownByNumber;
  // The bytes of the file being rewritten, as read: its backup is written from them.
  std::string bytes;
  TraceArray& shown = *record_->Traces;
  for (unsigned i = 0; i < shown.GetCount(); ++i) {
    Trace* t = shown.Item(i);
    shownByNumber.emplace(static_cast<int>(t->Number), t);
  }

  for (const Row& row : rows_) {
    if (!row.editable) {
      ++result.skipped;
      continue;
    }
    scratch.Header = EmptyHeader();
    Trace trace(scratch.Traces.get(), -1, 0);
    const StatusCode read =
        trace.ReadTraceFile(directory, static_cast<unsigned>(row.traceNumber), &scratch, &bytes);
    if (read != STATUS_OK) {
      ++result.skipped;
      continue;
    }
    SplitGpsFromNote(scratch.Header, row.gps);
    const std::array<ShownNumber, 6>& v = row.values;
    trace.SourceLocation = Location(v[0].Value(), v[1].Value(), v[2].Value());
    trace.ReceiverLocation = Location(v[3].Value(), v[4].Value(), v[5].Value());
    const StatusCode written = trace.WriteTraceFileOnly(directory, true, &scratch, &bytes);
    if (written == STATUS_OK) {
      ++result.written;
      wxString line;
      trace.getTraceInfoFileLine(line, &scratch);
      lines.emplace_back(trace.Number, line);
      // The trace in memory holds what its file now holds: a later save of the record's
      // traces writes the new locations, not the old ones.
      const auto [first, last] = shownByNumber.equal_range(row.traceNumber);
      for (auto it = first; it != last; ++it) {
        it->second->SourceLocation = trace.SourceLocation;
        it->second->ReceiverLocation = trace.ReceiverLocation;
      }
    } else {
      ++result.failed;
      wxLogError("Trace %d: new locations not written (status 0x%x)", row.traceNumber,
                 static_cast<unsigned>(written));
    }
  }
  Trace::ReplaceTraceInfoLines(directory, lines);
  return result;
}
