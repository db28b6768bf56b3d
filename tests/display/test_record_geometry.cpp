// The record geometry rows: a record's traces in memory, or a project's trace_info.txt whose
// trace files OK rewrites.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "display/RecordGeometryTable.h"
#include "tests/display/GeometryProject.h"

using geometry_test::GeometryProject;
using quarlo_test::ReadBytes;

namespace {

// Trace `number` as its file in `dir` holds it, read into a record of its own.
struct StoredTrace {
  StoredTrace(const GeometryProject& project, const std::string& dir, unsigned number)
      : record(const_cast<CableLayout*>(&project.layout), 0, true),
        trace(record.Traces.get(), 0, 0) {
    record.Traces->ProjectUuid = &project.uuid;
    status = trace.ReadTraceFile(wxString::FromUTF8(dir), number, &record);
  }
  SeismicRecord record;
  Trace trace;
  StatusCode status;
};

// The ".bak" of a trace file, read as a trace file (copied under its own name into a folder of
// its own).
std::string BackupFolder(const GeometryProject& project, unsigned number, const std::string& name) {
  const std::string dir = quarlo_test::MakeTempDir(name);
  const std::string file = project.TraceFile(number);
  std::filesystem::copy_file(file + ".bak", dir + "/" + file.substr(project.dir.size() + 1));
  return dir;
}

}  // namespace

TEST(RecordGeometry, RecordModeEditsTracesInMemory) {
  GeometryProject project("geometry_record", 24);
  project.layout.MeasureMode = MEASURE_STANDARD;
  const SeismicRecord before(project.record);
  RecordGeometryTable table(&project.record);
  ASSERT_FALSE(table.IsProjectMode());
  ASSERT_EQ(table.GetRowCount(), 24);
  EXPECT_EQ(table.GetText(0, RecordGeometryTable::COLUMN_TRACE), "1:");
  EXPECT_EQ(table.GetText(23, RecordGeometryTable::COLUMN_TRACE), "24:");
  // The cells show what is stored: the shortest text that reads back as the value.
  EXPECT_EQ(table.GetText(2, RecordGeometryTable::COLUMN_REC_X), "11");
  EXPECT_EQ(table.GetText(0, RecordGeometryTable::COLUMN_REC_X), "10.333333333333334");
  EXPECT_EQ(table.GetText(0, RecordGeometryTable::COLUMN_REC_Y), "-2.25");
  EXPECT_EQ(std::strtod(table.GetText(0, RecordGeometryTable::COLUMN_REC_X).c_str(), nullptr),
            10 + 1 / 3.0);
  EXPECT_TRUE(table.IsReadOnly(0, RecordGeometryTable::COLUMN_TRACE));
  EXPECT_FALSE(table.IsReadOnly(0, RecordGeometryTable::COLUMN_SHOT_X));

  table.SetText(2, RecordGeometryTable::COLUMN_REC_X, "42.5");
  table.SetText(5, RecordGeometryTable::COLUMN_SHOT_Z, "abc");
  const RecordGeometryTable::SaveResult result = table.Save();
  EXPECT_EQ(result.written, 24);
  for (unsigned i = 0; i < 24; ++i) {
    const Trace& now = *project.record.Traces->Item(i);
    const Trace& was = *before.Traces->Item(i);
    // Unchanged cells give back every digit, not the six decimals they show.
    EXPECT_EQ(now.ReceiverLocation.x, i == 2 ? 42.5 : was.ReceiverLocation.x) << i;
    EXPECT_EQ(now.SourceLocation.z, i == 5 ? 0.0 : was.SourceLocation.z) << i;
    EXPECT_EQ(now.ReceiverLocation.y, was.ReceiverLocation.y) << i;
    EXPECT_EQ(now.MapItem, was.MapItem) << i;
  }
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.Path("trace_info.txt"))));
}

TEST(RecordGeometry, ProjectModeRewritesEveryReadableTraceFile) {
  GeometryProject project("geometry_project", 7);
  const wxString gps[7] = {"N/A", "", "LAT 47.376887 LONG 8.541694 ALT 408.000000m", "k. A.",
                           "", "N/A", "N/A"};
  for (unsigned i = 0; i < 7; ++i) project.Store(i, gps[i]);
  {
    // Trace 8 of another project, in the same folder and table.
    GeometryProject other("geometry_foreign", 8);
    other.record.Traces->TraceFilesDirectory = wxString::FromUTF8(project.dir);
    other.Store(7, "N/A");
  }
  std::filesystem::remove(project.TraceFile(5));  // trace 5 missing
  // Trace 6's line cut after its GPS column, trace 7's with "nan".
  std::vector<std::string> lines = project.InfoLines();
  ASSERT_EQ(lines.size(), 11u);
  lines[8] = lines[8].substr(0, 68);
  lines[9].replace(lines[9].rfind(' ') + 1, std::string::npos, "nan");
  std::string table;
  for (const std::string& line : lines) table += line + "\r\n";
  quarlo_test::WriteBytes(project.Path("trace_info.txt"), table);
  const std::vector<std::string> linesBefore = project.InfoLines();

  std::map<unsigned, std::string> filesBefore;
  for (unsigned n : {1u, 2u, 3u, 4u, 6u, 7u, 8u}) filesBefore[n] = ReadBytes(project.TraceFile(n));
  const HeaderInfo headerBefore = project.record.Header;
  // A record that does not know its highest trace file still replaces the table's lines.
  project.record.Traces->TraceFileCount = 0;

  RecordGeometryTable rows(&project.record);
  ASSERT_TRUE(rows.IsProjectMode());
  ASSERT_EQ(rows.GetRowCount(), 8);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(rows.TraceNumber(r), r + 1);
    EXPECT_EQ(rows.IsRowEditable(r), r != 5 && r != 6) << r;
  }
  EXPECT_EQ(rows.GetText(5, RecordGeometryTable::COLUMN_TRACE), "6:");
  EXPECT_EQ(rows.GetText(5, RecordGeometryTable::COLUMN_REC_X), "");
  EXPECT_TRUE(rows.IsReadOnly(6, RecordGeometryTable::COLUMN_REC_X));

  // Rec. X edited in trace 1 (a valid row), trace 5 (file missing), trace 8 (another project's)
  // and the two bad rows.
  for (int r : {0, 4, 5, 6, 7}) rows.SetText(r, RecordGeometryTable::COLUMN_REC_X, "42.5");
  const RecordGeometryTable::SaveResult result = rows.Save();
  EXPECT_EQ(result.written, 4);
  EXPECT_EQ(result.skipped, 4);
  EXPECT_EQ(result.failed, 0);

  // Every valid row's file rewritten, its old bytes kept as ".bak"; each keeps its own header
  // (note and GPS text), samples and trace note.
  for (unsigned n : {1u, 2u, 3u, 4u}) {
    EXPECT_EQ(ReadBytes(project.TraceFile(n) + ".bak"), filesBefore[n]) << n;
    const StoredTrace now(project, project.dir, n);
    const StoredTrace was(project, BackupFolder(project, n, "geometry_bak"), n);
    ASSERT_EQ(now.status, STATUS_OK) << n;
    ASSERT_EQ(was.status, STATUS_OK) << n;
    EXPECT_EQ(now.record.Header.Note, was.record.Header.Note) << n;
    EXPECT_EQ(now.record.Header.Instrument, was.record.Header.Instrument) << n;
    EXPECT_EQ(now.trace.Note, was.trace.Note) << n;
    EXPECT_EQ(now.trace.Samples, was.trace.Samples) << n;
    EXPECT_EQ(now.trace.AcquisitionTime, was.trace.AcquisitionTime) << n;
    EXPECT_EQ(now.trace.SourceLocation, was.trace.SourceLocation) << n;
    EXPECT_EQ(now.trace.ReceiverLocation,
              n == 1 ? Location(42.5, -2.25, 0.125) : was.trace.ReceiverLocation) << n;
  }
  // The bad rows' files, the foreign one and the missing one untouched.
  for (unsigned n : {6u, 7u, 8u}) {
    EXPECT_EQ(ReadBytes(project.TraceFile(n)), filesBefore[n]) << n;
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.TraceFile(n) + ".bak"))) << n;
  }
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.TraceFile(5))));

  // The table's lines replaced in place: only trace 1's receiver column changed.
  const std::vector<std::string> linesAfter = project.InfoLines();
  ASSERT_EQ(linesAfter.size(), linesBefore.size());
  for (size_t i = 0; i < linesAfter.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(linesAfter[i], linesBefore[i]) << i;
  }
  EXPECT_EQ(linesAfter[3].substr(0, 128), linesBefore[3].substr(0, 128));
  EXPECT_EQ(linesAfter[3].substr(128), std::string(40 - 16, ' ') + "42.5 -2.25 0.125");

  // The record on show keeps its header; its traces whose files were rewritten hold what the
  // files now hold (trace 1 the new location), the others (bad rows, the missing file) keep
  // theirs.
  EXPECT_EQ(project.record.Header.Note, headerBefore.Note);
  EXPECT_EQ(project.record.Header.GpsText, headerBefore.GpsText);
  EXPECT_EQ(project.Item(0).ReceiverLocation, Location(42.5, -2.25, 0.125));
  for (unsigned n = 1; n <= 4; ++n) {
    const StoredTrace now(project, project.dir, n);
    EXPECT_EQ(project.Item(n - 1).ReceiverLocation, now.trace.ReceiverLocation) << n;
    EXPECT_EQ(project.Item(n - 1).SourceLocation, now.trace.SourceLocation) << n;
  }
  for (unsigned n = 5; n <= 7; ++n) {
    EXPECT_EQ(project.Item(n - 1).ReceiverLocation, Location(10 + n / 3.0, -2.25, 0.125)) << n;
    EXPECT_EQ(project.Item(n - 1).SourceLocation, Location(0.5 * n, 1, 0)) << n;
  }

  // OK again: each backup now holds the file the first OK wrote.
  std::map<unsigned, std::string> filesAfterFirst;
  for (unsigned n : {1u, 2u, 3u, 4u}) filesAfterFirst[n] = ReadBytes(project.TraceFile(n));
  RecordGeometryTable again(&project.record);
  again.SetText(1, RecordGeometryTable::COLUMN_REC_X, "7");
  EXPECT_EQ(again.Save().written, 4);
  for (unsigned n : {1u, 2u, 3u, 4u}) {
    EXPECT_EQ(ReadBytes(project.TraceFile(n) + ".bak"), filesAfterFirst[n]) << n;
  }
  EXPECT_EQ(StoredTrace(project, project.dir, 2).trace.ReceiverLocation.x, 7.0);
  EXPECT_EQ(StoredTrace(project, project.dir, 1).trace.ReceiverLocation,
            Location(42.5, -2.25, 0.125));
}

TEST(RecordGeometry, ProjectWithoutTable) {
  GeometryProject project("geometry_empty", 3);
  RecordGeometryTable rows(&project.record);
  EXPECT_TRUE(rows.IsProjectMode());
  EXPECT_EQ(rows.GetRowCount(), 0);
  const RecordGeometryTable::SaveResult result = rows.Save();
  EXPECT_EQ(result.written + result.skipped + result.failed, 0);

  project.record.Traces->TraceFilesDirectory.clear();
  RecordGeometryTable noFolder(&project.record);
  EXPECT_TRUE(noFolder.IsProjectMode());
  EXPECT_EQ(noFolder.GetRowCount(), 0);

  RecordGeometryTable none(nullptr);
  EXPECT_EQ(none.GetRowCount(), 0);
  EXPECT_EQ(none.Save().written, 0);
}
