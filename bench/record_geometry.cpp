// OK of the record geometry dialog in project mode: a project of 1000 trace files and their
// trace_info.txt, every file read and rewritten (with its ".bak") and its line of the table
// replaced, next to `cp -a` of the same folder in the same run.
#include <wx/init.h>
#include <wx/log.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchTiming.h"
#include "display/RecordGeometryTable.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "records/Uuid.h"

extern char** environ;

namespace {

constexpr unsigned kTraceFiles = 1000;
constexpr int kSamples = 4096;
constexpr int kRounds = 3;

// `cp -a from to` (fixed argument list, no shell); false when it did not succeed.
bool CopyFolder(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", "-a", from.c_str(), to.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  wxInitializer init;
  if (!init.IsOk()) return 1;
  wxLog::EnableLogging(false);
  SystemConfig::GetInstance()->MaxSamplesPerTrace = kSamples;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("geometry_bench_" + std::to_string(getpid()));
  const std::filesystem::path project = dir / "project";
  std::filesystem::create_directories(project);

  CableLayout layout(24);
  layout.MeasureMode = MEASURE_COMMON_OFFSET;
  Uuid uuid = Uuid::Generate();
  SeismicRecord record(&layout, static_cast<int>(kTraceFiles), true);
  record.Traces->ProjectUuid = &uuid;
  record.Traces->TraceFilesDirectory = wxString::FromUTF8(project.string());
  record.Header.GpsText = "N/A";
  for (unsigned i = 0; i < kTraceFiles; ++i) {
    Trace* t = record.Traces->Item(i);
    for (int s = 0; s < kSamples; ++s)
      t->Samples[static_cast<size_t>(s)] = std::round(1e4 * std::sin(s * 0.01 + i));
    t->SampleInterval = 0.00025;
    t->MapItem.channel = static_cast<int>(i % 24 + 1);
    t->ReceiverLocation = Location(2.5 * i, 0, 0);
    if (t->WriteTraceFile(record.Traces->TraceFilesDirectory, true, &record) != STATUS_OK) {
      std::fprintf(stderr, "could not write trace file %u\n", i + 1);
      return 1;
    }
    record.Traces->TraceFileCount = static_cast<int32_t>(t->Number);
  }

  int copies = 0;
  const double copy = bench::BestOf(kRounds, [&] {
    const std::string target = (dir / ("copy" + std::to_string(copies++))).string();
    if (!CopyFolder(project.string(), target)) std::fprintf(stderr, "cp -a failed\n");
  });
  int written = 0;
  const double ok = bench::BestOf(kRounds, [&] {
    RecordGeometryTable table(&record);
    table.SetText(0, RecordGeometryTable::COLUMN_REC_X, "1.5");
    written = table.Save().written;
  });

  std::printf("Record geometry OK on a project of %u trace files x %d samples\n", kTraceFiles,
              kSamples);
  std::printf("%-28s %10s\n", "", "seconds");
  std::printf("%-28s %10.3f\n", "cp -a of the folder", copy);
  std::printf("%-28s %10.3f  (%d files rewritten)\n", "OK (read table, rewrite all)", ok, written);
  std::printf("ratio OK / cp -a: %.1f\n", ok / copy);
  std::filesystem::remove_all(dir);
  return written == static_cast<int>(kTraceFiles) ? 0 : 1;
}
