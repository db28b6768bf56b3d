// Speed and memory of the SEG-2 writer and reader on a full record (60 traces of 480000 samples)
// in both sample formats. Every SEG-2 run is interleaved with plain stdio runs over the same
// bytes (fwrite; fread into fresh memory and into memory used before), and each ratio is the
// median of the per-round ratios with its spread. The reader's peak memory is measured from the
// kernel's high-water mark of the process and compared with the record it made. Last, with the
// allocator told to keep freed memory, the read against its floor: the file's bytes from the
// page cache into memory used before, widened to doubles in memory used before (32-bit samples).
// Every goal printed is checked: a missed goal makes the exit status 1.
#include <malloc.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
constexpr int kRounds = 8;
constexpr double kFreshSpeedGoal = 0.70;  // SEG-2 read speed / fread into fresh memory, at least
constexpr double kPeakGoal = 1.10;        // the read's peak memory / the record, at most
constexpr double kFloorGoal = 1.20;       // SEG-2 read time / its floor with memory reused, at most

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Starts the peak-memory mark afresh from the present resident size.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

double PlainWrite(const std::string& path, const char* bytes, size_t size) {
  return bench::TimeOf([&] {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (std::fwrite(bytes, 1, size, f) != size) std::perror("fwrite");
    std::fclose(f);
  });
}

bool PlainRead(const std::string& path, char* into, size_t size) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = std::fread(into, 1, size, f) == size;
  std::fclose(f);
  return ok;
}

// Memory for the references that starts on a page boundary, as the page cache's pages do: the
// kernel copies into it at its fastest (into a buffer a few bytes past a boundary the copy can be
// far slower on some processors), so that each reference has the best conditions it can have.
struct FreeAligned {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Aligned = std::unique_ptr<T[], FreeAligned>;

template <typename T>
Aligned<T> PageAligned(size_t count) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t bytes = (count * sizeof(T) + page - 1) / page * page;
  return Aligned<T>(static_cast<T*>(std::aligned_alloc(page, bytes)));
}

// Page-aligned memory used before: allocated and written once.
template <typename T>
Aligned<T> PageAlignedTouched(size_t count, T fill) {
  Aligned<T> p = PageAligned<T>(count);
  std::fill(p.get(), p.get() + count, fill);
  return p;
}

// Into memory that nothing has touched yet, as the reader's record is.
double PlainReadFresh(const std::string& path, size_t size) {
  Aligned<char> fresh;
  return bench::TimeOf([&] {
    fresh = PageAligned<char>(size);
    PlainRead(path, fresh.get(), size);
  });
}

// Every 4 bytes of `bytes` as a double into `out`.
void Widen(const char* bytes, size_t size, double* out) {
  const size_t count = size / 4;
  for (size_t i = 0; i < count; ++i) {
    int32_t v;
    std::memcpy(&v, bytes + 4 * i, 4);
    out[i] = v;
  }
}

// The least a reader of 32-bit integer samples has to do: the file's bytes into memory used
// before, then every 4 bytes as a double into fresh memory (twice the file's size).
double PlainReadAndWiden(const std::string& path, char* reused, size_t size) {
  Aligned<double> widened;
  return bench::TimeOf([&] {
    PlainRead(path, reused, size);
    widened = PageAligned<double>(size / 4);
    Widen(reused, size, widened.get());
  });
}

// The floor of a read with memory reused: the file's bytes from the page cache into memory used
// before and, for 32-bit samples, widened into doubles in memory used before.
double PlainReadFloor(const std::string& path, char* reused, size_t size, double* widened) {
  return bench::TimeOf([&] {
    PlainRead(path, reused, size);
    if (widened) Widen(reused, size, widened);
  });
}

// The allocator keeps the memory freed (no block of a record's size goes back to the system
// and none is mapped on its own), so that a record read after another takes the pages the other
// left; Release puts the allocator's defaults back and returns what it kept.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

void ReleaseFreedMemory() {
  mallopt(M_TOP_PAD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  malloc_trim(0);
}

// Prints "met" or "MISSED" and notes a miss.
const char* Verdict(bool met, bool* missed) {
  if (!met) *missed = true;
  return met ? "met" : "MISSED";
}

struct ReadResult {
  double seconds = 0;
  double peakBytes = 0;  // above the resident size before the read
  std::unique_ptr<SeismicRecord> record;
};

ReadResult Seg2Read(const wxString& path) {
  ReadResult result;
  result.record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  const bool peak = ResetPeak();
  const long before = StatusKb("VmRSS");
  StatusCode status = STATUS_OK;
  result.seconds = bench::TimeOf([&] {
    wxFFileInputStream in(path, "rb");
    SEG2_File file(&in, nullptr, false);
    status = file.Read(result.record.get());
  });
  if (status != STATUS_OK) std::printf("  read failed: status 0x%X\n", static_cast<unsigned>(status));
  result.peakBytes = peak && before >= 0 ? (StatusKb("VmHWM") - before) * 1024.0 : -1;
  return result;
}

bool SameSamples(SeismicRecord& a, SeismicRecord& b) {
  if (a.Traces->GetCount() != b.Traces->GetCount()) return false;
  for (unsigned i = 0; i < a.Traces->GetCount(); ++i) {
    if (a.Traces->Item(i)->Samples != b.Traces->Item(i)->Samples) return false;
  }
  return true;
}

}  // namespace

int main() {
  bench::PrintConditions("one");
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
  const double recordBytes = double{kTraces} * kSamples * sizeof(double);
  bool missed = false;

  std::printf("SEG-2 record of %u traces x %u samples (%.0f MB in memory), %d rounds, each run\n"
              "interleaved with its references; ratios: median (smallest-largest) of the rounds\n",
              kTraces, kSamples, recordBytes / 1e6, kRounds);
  for (bool doubles : {false, true}) {
    const std::string path = (dir / (doubles ? "f5.sg2" : "f2.sg2")).string();
    const std::string plainPath = (dir / "plain.bin").string();
    const wxString wpath = wxString::FromUTF8(path);
    if (SEG2_File::SaveRecordFile(wpath, record.get(), false, doubles) != STATUS_OK) {
      std::printf("writing %s failed\n", path.c_str());
      return 1;
    }
    const size_t size = std::filesystem::file_size(path);
    const Aligned<char> bytes = PageAlignedTouched<char>(size, 1);
    Aligned<char> reused = PageAlignedTouched<char>(size, 1);

    const auto writes = bench::Interleaved(kRounds, {
        [&] { return bench::TimeOf([&] { SEG2_File::SaveRecordFile(wpath, record.get(), false, doubles); }); },
        [&] { return PlainWrite(plainPath, bytes.get(), size); },
    });
    std::filesystem::remove(plainPath);

    double peak = 0;
    bool identical = true;
    const auto reads = bench::Interleaved(kRounds, {
        [&] {
          ReadResult r = Seg2Read(wpath);
          peak = std::max(peak, r.peakBytes);
          identical = identical && SameSamples(*record, *r.record);
          return r.seconds;
        },
        [&] { return PlainReadFresh(path, size); },
        [&] { return bench::TimeOf([&] { PlainRead(path, reused.get(), size); }); },
        [&] { return doubles ? 0.0 : PlainReadAndWiden(path, reused.get(), size); },
    });

    // With memory reused: the read against its floor.
    KeepFreedMemory();
    Aligned<double> widened = doubles ? nullptr : PageAlignedTouched<double>(size / 4, 1.0);
    {
      ReadResult warm = Seg2Read(wpath);  // its pages are left for the rounds
    }
    const auto reusedReads = bench::Interleaved(kRounds, {
        [&] {
          ReadResult r = Seg2Read(wpath);
          identical = identical && SameSamples(*record, *r.record);
          return r.seconds;
        },
        [&] { return PlainReadFloor(path, reused.get(), size, widened.get()); },
    });
    widened.reset();
    ReleaseFreedMemory();

    std::printf("\nformat %s, %zu bytes\n", doubles ? "5 (64-bit float)" : "2 (32-bit integer)", size);
    std::printf("  write: SEG-2 %.1f ms, plain fwrite %.1f ms; speed SEG-2 / plain %s\n",
                bench::MedianTime(writes, 0) * 1e3, bench::MedianTime(writes, 1) * 1e3,
                bench::Describe(bench::RatioOf(writes, 1, 0)).c_str());
    std::printf("  read:  SEG-2 %.1f ms, plain fread into fresh memory %.1f ms, into reused memory %.1f ms\n",
                bench::MedianTime(reads, 0) * 1e3, bench::MedianTime(reads, 1) * 1e3,
                bench::MedianTime(reads, 2) * 1e3);
    const bench::Ratio fresh = bench::RatioOf(reads, 1, 0);
    std::printf("         speed SEG-2 / plain into fresh memory  %s   (goal at least %.2f: %s)\n",
                bench::Describe(fresh).c_str(), kFreshSpeedGoal,
                Verdict(fresh.median >= kFreshSpeedGoal, &missed));
    std::printf("         speed SEG-2 / plain into reused memory %s\n",
                bench::Describe(bench::RatioOf(reads, 2, 0)).c_str());
    if (!doubles) {
      std::printf("         speed SEG-2 / plain fread then widened to doubles in fresh memory %s"
                  " (%.1f ms)\n",
                  bench::Describe(bench::RatioOf(reads, 3, 0)).c_str(),
                  bench::MedianTime(reads, 3) * 1e3);
    }
    if (peak >= 0) {
      std::printf("         peak memory of the read / record in memory %.3f   (goal at most %.2f: %s)\n",
                  peak / recordBytes, kPeakGoal, Verdict(peak / recordBytes <= kPeakGoal, &missed));
    } else {
      std::printf("         peak memory: not measured (no /proc/self/clear_refs)\n");
    }
    const bench::Ratio floor = bench::RatioOf(reusedReads, 0, 1);
    std::printf("  read with memory reused: SEG-2 %.1f ms, floor %.1f ms (%s)\n",
                bench::MedianTime(reusedReads, 0) * 1e3, bench::MedianTime(reusedReads, 1) * 1e3,
                doubles ? "fread" : "fread, then widened to doubles");
    std::printf("         time SEG-2 / floor %s   (goal at most %.2f: %s)\n",
                bench::Describe(floor).c_str(), kFloorGoal,
                Verdict(floor.median <= kFloorGoal, &missed));
    std::printf("         samples read back identical: %s\n", identical ? "yes" : "NO");
    if (!identical) missed = true;
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(dir);
  std::printf("\n%s\n", missed ? "goals: MISSED" : "goals: all met");
  return missed ? 1 : 0;
}
