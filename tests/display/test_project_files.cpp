// A project's file names and where its trace files may be: crafted project files cannot point
// the trace files out of the project's folder, and stray names do not count as trace files.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display/ProjectFiles.h"

namespace {

TEST(ProjectFilesTest, Names) {
  EXPECT_EQ(ProjectFiles::ProjectFileName(5), "co0005.prj");
  EXPECT_EQ(ProjectFiles::TraceDirectoryName(5), "traceFiles_0005");
  EXPECT_EQ(ProjectFiles::StoredRelativeDirectory(5), "\\traceFiles_0005");
  EXPECT_EQ(ProjectFiles::TraceFileName(7), "TRACE_00007.trc");
  EXPECT_EQ(ProjectFiles::ProjectNumberOf("/d/co0005.prj"), 5u);
  EXPECT_EQ(ProjectFiles::ProjectNumberOf("co12345.prj"), 12345u);
  EXPECT_FALSE(ProjectFiles::ProjectNumberOf("/d/survey.prj"));
  EXPECT_FALSE(ProjectFiles::ProjectNumberOf("/d/co99999.prj"));
  EXPECT_FALSE(ProjectFiles::ProjectNumberOf("/d/co.prj"));
  EXPECT_FALSE(ProjectFiles::ProjectNumberOf("/d/co0005.PRJ"));
}

TEST(ProjectFilesTest, TraceDirectoryStaysInTheProjectFolder) {
  struct Case {
    const char* name;
    const char* relative;
    const char* absolute;
    const char* directory;
    const char* stored;
    bool replaced;
  } const cases[] = {
      {"as written", "\\traceFiles_0005", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", false},
      {"forward slash", "/traceFiles_0005", "", "/d/p/traceFiles_0005", "/traceFiles_0005", false},
      {"no separator", "traces", "", "/d/p/traces", "traces", false},
      {"relative wins over absolute", "\\traceFiles_0005", "/d/p/other", "/d/p/traceFiles_0005",
       "\\traceFiles_0005", false},
      {"parent folder", "\\..", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"climbs out", "\\..\\..\\etc", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"two folders", "\\a\\b", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"two leading separators", "\\\\traces", "", "/d/p/traceFiles_0005", "\\traceFiles_0005",
       true},
      {"the folder itself", "\\.", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"absolute below the folder", "", "/d/p/sub/traces", "/d/p/sub/traces", "", false},
      {"absolute elsewhere", "", "/etc", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"absolute climbing out", "", "/d/p/../../etc", "/d/p/traceFiles_0005",
       "\\traceFiles_0005", true},
      {"absolute is the folder", "", "/d/p", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
      {"a Windows path", "", "C:\\data\\traceFiles_0005", "/d/p/traceFiles_0005",
       "\\traceFiles_0005", true},
      {"nothing stored", "", "", "/d/p/traceFiles_0005", "\\traceFiles_0005", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectFiles::TraceDirectory found =
        ProjectFiles::ResolveTraceDirectory("/d/p/co0005.prj", c.relative, c.absolute);
    EXPECT_EQ(found.directory, c.directory);
    EXPECT_EQ(found.stored, c.stored);
    EXPECT_EQ(found.replaced, c.replaced);
  }
  // A project file whose name carries no number has no place to fall back to.
  const ProjectFiles::TraceDirectory none =
      ProjectFiles::ResolveTraceDirectory("/d/p/survey.prj", "\\..", "");
  EXPECT_TRUE(none.directory.empty());
  EXPECT_TRUE(none.replaced);
}

TEST(ProjectFilesTest, OnlyTraceFileNamesCount) {
  struct Case {
    const char* name;
    unsigned number;  // 0: not a trace file
  } const cases[] = {
      {"TRACE_00001.trc", 1},   {"TRACE_16383.trc", 16383}, {"TRACE_16384.trc", 0},
      {"TRACE_00000.trc", 0},   {"TRACE_99999.trc", 0},     {"TRACE_0001.trc", 0},
      {"TRACE_000001.trc", 0},  {"trace_00001.trc", 0},     {"TRACE_00001.TRC", 0},
      {"TRACE_00001.trc.bak", 0}, {"TRACE_0000a.trc", 0},   {"X_TRACE_00001.trc", 0},
      {"TRACE_+0001.trc", 0},   {"TRACE_ 0001.trc", 0},     {"notes_99999.trc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto number = ProjectFiles::TraceFileNumber(c.name);
    EXPECT_EQ(number.value_or(0), c.number);
  }
  // A stray name sorted after the real ones does not make the count.
  const std::vector<wxString> names = {"TRACE_00099.trc", "TRACE_00100.trc", "TRACE_00007.trc",
                                       "zz_00500.trc", "TRACE_99999.trc", "trace_info.txt"};
  EXPECT_EQ(ProjectFiles::LatestTraceNumber(names), 100u);
  EXPECT_EQ(ProjectFiles::LatestTraceNumber({"trace_info.txt"}), 0u);
}

TEST(ProjectFilesTest, LatestTraceNumberOfTheTable) {
  // A row counts with its number whether it read completely or not (its file may be gone); a
  // number past the project's limit or none does not.
  TraceInfoTable table;
  for (const auto& [number, valid] : std::vector<std::pair<int, bool>>{
           {3, true}, {12, false}, {7, true}, {20000, true}, {0, false}, {-4, false}}) {
    TraceInfoRow row;
    row.traceNumber = number;
    row.valid = valid;
    table.rows.push_back(row);
  }
  EXPECT_EQ(ProjectFiles::LatestTraceNumber(table), 12u);
  table.rows.resize(1);
  EXPECT_EQ(ProjectFiles::LatestTraceNumber(table), 3u);
  EXPECT_EQ(ProjectFiles::LatestTraceNumber(TraceInfoTable()), 0u);
}

}  // namespace
