// Throughput of the SEG-2 writer and reader on a full record (60 traces of 480000 samples) in
// both sample formats, printed next to a plain write and read of the same number of bytes in the
// same run, as MB/s and as a ratio.
#include <wx/ffile.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

namespace {

constexpr unsigned kTraces = 60;
constexpr unsigned kSamples = 480000;
constexpr int kRounds = 3;

// Best time in seconds of kRounds runs.
template <typename F>
double Seconds(F&& run) {
  return bench::BestOf(kRounds, run);
}

void PlainWrite(const std::string& path, const std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void PlainRead(const std::string& path, std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  (void)got;
  std::fclose(f);
}

}  // namespace

int main() {
  wxInitializer init;
  if (!init.IsOk()) return 1;
  wxLog::EnableLogging(false);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("seg2_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  record->Traces->Resize(kTraces, 0);
  for (unsigned i = 0; i < kTraces; ++i) {
    Trace* t = record->Traces->Item(i);
    t->Samples.resize(kSamples);
    for (unsigned s = 0; s < kSamples; ++s) t->Samples[s] = std::round(1e5 * std::sin(s * 1e-3 + i));
    t->SampleInterval = 0.00025;
  }

  std::printf("SEG-2 record of %u traces x %u samples\n", kTraces, kSamples);
  std::printf("%-10s %12s %12s %12s %12s %12s %8s %8s\n", "format", "bytes", "write MB/s",
              "plain MB/s", "read MB/s", "plain MB/s", "w ratio", "r ratio");
  for (bool doubles : {false, true}) {
    const std::string path = (dir / (doubles ? "f5.sg2" : "f2.sg2")).string();
    const wxString wpath = wxString::FromUTF8(path);
    const double write = Seconds([&] {
      SEG2_File::SaveRecordFile(wpath, record.get(), false, doubles);
    });
    const size_t size = std::filesystem::file_size(path);
    auto back = std::make_unique<SeismicRecord>(nullptr, 0, false);
    const double read = Seconds([&] {
      wxFFileInputStream in(wpath, "rb");
      SEG2_File file(&in, nullptr, false);
      file.Read(back.get());
    });
    std::vector<char> bytes(size, 1);
    const std::string plainPath = (dir / "plain.bin").string();
    const double plainWrite = Seconds([&] { PlainWrite(plainPath, bytes); });
    const double plainRead = Seconds([&] { PlainRead(plainPath, bytes); });
    const double mb = size / 1e6;
    std::printf("%-10s %12zu %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f\n",
                doubles ? "5 (double)" : "2 (int32)", size, mb / write, mb / plainWrite,
                mb / read, mb / plainRead, plainWrite / write, plainRead / read);
    std::filesystem::remove(plainPath);
    std::filesystem::remove(path);
  }
  std::printf("ratios: SEG-2 speed / plain speed of the same bytes (w = write, last = read)\n");
  std::filesystem::remove_all(dir);
  return 0;
}
