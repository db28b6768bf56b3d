// OK of the record geometry dialog in project mode: a project of 1000 trace files and their
// trace_info.txt, every file read and rewritten (with its ".bak") and its line of the table
// replaced, interleaved (A B C, C B A, ...) with two references on the same folder: the least a
// safe rewrite of the same files needs (each file read, its backup written, its bytes written
// beside it, synced once and renamed over it: one sync per file, as OK's goal) and `cp -a`
// (no sync). The syncs wait for the disk, so the times follow the machine's other writers.
// Goal: OK at most 1.2 times the safe rewrite (the exit status is 1 when missed).
#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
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
constexpr int kRounds = 5;
// OK over the safe rewrite, at most: one sync per file, as the reference.
constexpr double kGoal = 1.2;

// `cp -a from to` (fixed argument list, no shell); false when it did not succeed.
bool CopyFolder(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", "-a", from.c_str(), to.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes `bytes` to `path` and syncs it; false when any step failed.
bool WriteSynced(const std::string& path, const std::string& bytes, bool sync) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (sync) ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

// The safe rewrite of every file of the folder, the least OK needs: read, backup, the bytes
// beside it synced, renamed over it. How many files it rewrote.
int SafeRewrite(const std::filesystem::path& folder) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() != ".trc" && entry.path().filename() != "trace_info.txt") continue;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string temporary = path + ".ref.tmp";
    if (!WriteSynced(path + ".bak", bytes, false) || !WriteSynced(temporary, bytes, true) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "bench: could not rewrite %s\n", path.c_str());
      continue;
    }
    ++files;
  }
  return files;
}

}  // namespace

int main() {
  bench::PrintConditions("one");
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
  int written = 0, rewritten = 0;
  const auto times = bench::Interleaved(kRounds, {
      [&] {
        return bench::TimeOf([&] {
          RecordGeometryTable table(&record);
          table.SetText(0, RecordGeometryTable::COLUMN_REC_X, "1.5");
          written = table.Save().written;
        });
      },
      [&] { return bench::TimeOf([&] { rewritten = SafeRewrite(project); }); },
      [&] {
        const std::string target = (dir / ("copy" + std::to_string(copies++))).string();
        return bench::TimeOf([&] {
          if (!CopyFolder(project.string(), target)) std::fprintf(stderr, "cp -a failed\n");
        });
      },
  });

  std::printf("Record geometry OK on a project of %u trace files x %d samples (%d rounds, median seconds)\n",
              kTraceFiles, kSamples, kRounds);
  std::printf("%-44s %10.3f  (%d files rewritten)\n", "OK (read table, rewrite all)",
              bench::MedianTime(times, 0), written);
  std::printf("%-44s %10.3f  (%d files)\n", "safe rewrite: read, backup, write, sync, rename",
              bench::MedianTime(times, 1), rewritten);
  std::printf("%-44s %10.3f\n", "cp -a of the folder (no sync)", bench::MedianTime(times, 2));
  const bench::Ratio ok = bench::RatioOf(times, 0, 1);
  const bool met = ok.median <= kGoal;
  std::printf("time OK / safe rewrite %s   (goal at most %.2f: one sync per file; %s)\n",
              bench::Describe(ok).c_str(), kGoal, met ? "met" : "MISSED");
  std::printf("time OK / cp -a %s\n", bench::Describe(bench::RatioOf(times, 0, 2)).c_str());
  std::filesystem::remove_all(dir);
  return written == static_cast<int>(kTraceFiles) && met ? 0 : 1;
}
