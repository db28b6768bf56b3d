// The trace_info.txt rows: lines of every GPS shape the table's writer makes, lines it cuts,
// numbers that are no numbers, and the row limit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "display/TraceInfoRows.h"
#include "tests/display/GeometryProject.h"

using geometry_test::GeometryProject;

namespace {

const char* const kDate = "         05/Mar/2024            14:03:59";

std::string Line(int number, const std::string& gps, const std::string& rest) {
  char head[16];
  snprintf(head, sizeof head, "%8d", number);
  return head + std::string(kDate) + " " + gps + " " + rest;
}

}  // namespace

TEST(TraceInfoRows, OneLine) {
  struct Case {
    std::string line;
    int number;
    bool valid;
    const char* gps;
  };
  const std::string locations = "3   0 0.5 0   10.5 -1e-3 2";
  const Case cases[] = {
      {Line(7, "N/A", locations), 7, true, "N/A"},
      {Line(7, "- - -", locations), 7, true, "- - -"},
      {Line(7, "LAT 47.376887 LONG 8.541694 ALT 408.000000m", locations), 7, true,
       "LAT 47.376887 LONG 8.541694 ALT 408.000000m"},
      {Line(7, "k. A.", locations), 7, true, "k. A."},
      {Line(99999, "N/A", locations), 99999, true, "N/A"},
      // Cut after the GPS column, as the table's first writer did with a long GPS text.
      {Line(9, "N/A", ""), 9, false, ""},
      {Line(9, "LAT 47.1 LONG 8.5 ALT 400.0m", "LAT 47.1 LONG 8.5 ALT 400.0m LAT 47.1 LONG"), 9,
       false, ""},
      // Words that are no complete finite numbers.
      {Line(7, "N/A", "3 0 0 0 nan 0 0"), 7, false, ""},
      {Line(7, "N/A", "3 0 0 0 0x10 0 0"), 7, false, ""},
      {Line(7, "N/A", "3 0 0 inf 0 0 0"), 7, false, ""},
      {Line(7, "N/A", "3 0 0 0 10,5 0 0"), 7, false, ""},
      {Line(7, "N/A", "3.5 0 0 0 0 0 0"), 7, false, ""},
      // No GPS word at all: the date or time would be taken for one.
      {"       7 05/Mar/2024 3 0 0 0 10.5 0 0", 7, false, ""},
      // Trace numbers outside 1..99999 or not whole.
      {Line(0, "N/A", locations), 0, false, ""},
      {Line(100000, "N/A", locations), 0, false, ""},
      {"  +7" + std::string(kDate) + " N/A " + locations, 0, false, ""},
      {"  7.0" + std::string(kDate) + " N/A " + locations, 0, false, ""},
      {"  abc" + std::string(kDate) + " N/A " + locations, 0, false, ""},
      {"", 0, false, ""},
  };
  for (const Case& c : cases) {
    const TraceInfoRow row = ReadTraceInfoRow(c.line);
    EXPECT_EQ(row.traceNumber, c.number) << c.line;
    EXPECT_EQ(row.valid, c.valid) << c.line;
    EXPECT_EQ(row.gps, c.gps) << c.line;
    if (c.valid) {
      EXPECT_EQ(row.channel, 3);
      EXPECT_EQ(row.shot, Location(0, 0.5, 0));
      EXPECT_EQ(row.receiver, Location(10.5, -1e-3, 2));
    }
  }
}

TEST(TraceInfoRows, TableOfTheRecordsWriter) {
  GeometryProject project("trace_info_rows", 5);
  const wxString gps[5] = {"N/A", "", "LAT 47.376887 LONG 8.541694 ALT 408.000000m", "k. A.", ""};
  for (unsigned i = 0; i < 5; ++i) project.Store(i, gps[i]);
  project.AppendInfoLine(Line(6, "N/A", ""));                     // cut after the GPS column
  project.AppendInfoLine(Line(7, "N/A", "8 0 0 0 nan 0 0"));      // "nan"
  project.AppendInfoLine("   ");                                  // blank: no row
  project.AppendInfoLine(Line(2, "N/A", "3 0 0 0 1 1 1"));        // trace 2 again
  project.AppendInfoLine(Line(8, "N/A", "9 4 1 0 0x10 1 1"));     // "0x10"

  std::ifstream in(project.Path("trace_info.txt"), std::ios::binary);
  const TraceInfoTable table = ReadTraceInfoTable(in);
  ASSERT_EQ(table.rows.size(), 9u);
  EXPECT_EQ(table.linesLeftOut, 0u);
  const char* const shownGps[5] = {"N/A", "- - -", "LAT 47.376887 LONG 8.541694 ALT 408.000000m",
                                   "k. A.", "- - -"};
  for (unsigned i = 0; i < 5; ++i) {
    const TraceInfoRow& row = table.rows[i];
    const Trace& trace = project.Item(i);
    EXPECT_TRUE(row.valid) << i;
    EXPECT_EQ(row.traceNumber, static_cast<int>(i + 1));
    EXPECT_EQ(row.channel, trace.MapItem.channel);
    EXPECT_EQ(row.gps, shownGps[i]);
    EXPECT_EQ(row.shot, trace.SourceLocation);
    EXPECT_NEAR(row.receiver.x, trace.ReceiverLocation.x, 1e-8);
    EXPECT_EQ(row.receiver.y, -2.25);
    EXPECT_EQ(row.receiver.z, 0.125);
  }
  const int numbers[4] = {6, 7, 2, 8};
  for (unsigned i = 5; i < 9; ++i) {
    EXPECT_FALSE(table.rows[i].valid) << i;
    EXPECT_EQ(table.rows[i].traceNumber, numbers[i - 5]) << i;
  }
}

TEST(TraceInfoRows, AtMost65535Rows) {
  std::ostringstream text;
  text << "GUID: \r\nTrace ID\r\n" << std::string(171, '=') << "\r\n";
  for (int n = 1; n <= 65536; ++n) text << Line(n, "N/A", "1 0 0 0 1 0 0") << "\r\n";
  std::istringstream in(text.str());
  const TraceInfoTable table = ReadTraceInfoTable(in);
  ASSERT_EQ(table.rows.size(), 65535u);
  EXPECT_EQ(table.linesLeftOut, 1u);
  EXPECT_EQ(table.rows.back().traceNumber, 65535);
  EXPECT_TRUE(table.rows.back().valid);

  // Fewer than four lines: no rows; a line without its line end still counts.
  for (const char* short_text : {"", "GUID:\r\n", "a\nb\nc\n"}) {
    std::istringstream none(short_text);
    EXPECT_TRUE(ReadTraceInfoTable(none).rows.empty()) << short_text;
  }
  std::istringstream last("a\nb\nc\n" + Line(4, "N/A", "1 0 0 0 1 0 0"));
  EXPECT_EQ(ReadTraceInfoTable(last).rows.size(), 1u);

  // A line beyond the longest one read is an unreadable row.
  std::istringstream longLine("a\nb\nc\n" + Line(4, "N/A", "1 0 0 0 1 0 0") +
                              std::string(5000, ' ') + "\n" + Line(5, "N/A", "1 0 0 0 1 0 0"));
  const TraceInfoTable cut = ReadTraceInfoTable(longLine);
  ASSERT_EQ(cut.rows.size(), 2u);
  EXPECT_FALSE(cut.rows[0].valid);
  EXPECT_TRUE(cut.rows[1].valid);
}
