// A project folder of trace files and its trace_info.txt, written by the records library's own
// trace-file writer, for the record geometry tests. Small traces (SystemConfig's samples per
// trace lowered while the fixture lives).
#pragma once

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "records/Uuid.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace geometry_test {

class GeometryProject {
 public:
  // `traces` traces; trace n (counted from 1) has channel n + 1, shot (0.5 n, 1, 0) and
  // receiver (10 + n / 3, -2.25, 0.125). Nothing is stored yet.
  GeometryProject(const std::string& name, unsigned traces)
      : dir(quarlo_test::MakeTempDir(name)), savedSamples_(LowerSamples()),
        layout(24), record(&layout, static_cast<int>(traces), true) {
    layout.MeasureMode = MEASURE_COMMON_OFFSET;
    uuid = Uuid::Generate();
    record.Traces->ProjectUuid = &uuid;
    record.Traces->TraceFilesDirectory = wxString::FromUTF8(dir);
    record.Header.Note = "shot note";
    for (unsigned i = 0; i < traces; ++i) {
      Trace& t = Item(i);
      const double n = i + 1;
      t.Number = i + 1;
      t.Samples = {1, -2, 3, 40000};
      t.SampleInterval = 0.00025;
      t.MapItem.channel = static_cast<int>(i + 2);
      t.SourceLocation = Location(0.5 * n, 1, 0);
      t.ReceiverLocation = Location(10 + n / 3, -2.25, 0.125);
    }
  }
  ~GeometryProject() { SystemConfig::GetInstance()->MaxSamplesPerTrace = savedSamples_; }

  Trace& Item(unsigned index) { return *record.Traces->Item(index); }

  // Stores trace `index` into the record's trace-files folder with the header's GPS text `gps`,
  // as the common-offset rules do.
  void Store(unsigned index, const wxString& gps) {
    record.Header.GpsText = gps;
    Trace& t = Item(index);
    ASSERT_EQ(t.WriteTraceFile(record.Traces->TraceFilesDirectory, true, &record), STATUS_OK);
    record.Traces->TraceFileCount =
        std::max<int32_t>(record.Traces->TraceFileCount, static_cast<int32_t>(t.Number));
    record.Header.GpsText.clear();
  }

  std::string Path(const std::string& file) const { return dir + "/" + file; }
  std::string TraceFile(unsigned number) const {
    char name[32];
    snprintf(name, sizeof name, "TRACE_%05u.trc", number);
    return Path(name);
  }
  std::string Info() const { return quarlo_test::ReadBytes(Path("trace_info.txt")); }
  void AppendInfoLine(const std::string& line) {
    quarlo_test::WriteBytes(Path("trace_info.txt"), Info() + line + "\r\n");
  }

  // The CR LF lines of trace_info.txt.
  std::vector<std::string> InfoLines() const {
    const std::string text = Info();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  const std::string dir;

 private:
  static int LowerSamples() {
    SystemConfig* config = SystemConfig::GetInstance();
    const int saved = config->MaxSamplesPerTrace;
    config->MaxSamplesPerTrace = 16;
    return saved;
  }
  int savedSamples_;

 public:
  Uuid uuid;
  CableLayout layout;
  SeismicRecord record;
};

}  // namespace geometry_test
