// Open and Save of a full record (60 traces of 480000 samples) through the main window - the
// file dialogs' work without the dialogs: progress dialog, record window, settings - printed next
// to the records library's plain read and SaveRecordFile of the same file in the same run, as
// MB/s and as a ratio. Open is timed to the end of the new record view's first paint (the X
// server's drawing included) and runs interleaved with the library's read (A B, B A, ...): the
// median of the per-round ratios open-to-paint / library read with its spread (goal at most 2).
// Both sides read into memory of the same kind: glibc is told to keep the memory freed, so each
// open and each read takes the pages the one before it left (the page faults of each are
// printed). A record of 12 traces shows the window's own cost, open less read, in milliseconds.
// Exits with 1 when a goal is missed. The main window needs a display: run it under xvfb-run.
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wx/utils.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/MainWindowBench.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

// Last: its macros would clash with names above.
#include <X11/Xlib.h>

namespace {

constexpr unsigned kTraces = 60;
constexpr unsigned kSmallTraces = 12;
constexpr unsigned kSamples = 480000;
constexpr int kRounds = 3;
constexpr int kOpenRounds = 7;
constexpr double kOpenGoal = 2.0;  // open to first paint / library read, at most

// Page faults of this process so far (minor and major).
long PageFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Notes the end of every record view's paint.
class PaintWatch : public wxEventFilter {
 public:
  PaintWatch() { wxEvtHandler::AddFilter(this); }
  ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<RecordView*>(event.GetEventObject())) {
      // The view paints after the filters: the paint ends when this event's dispatch returns.
      pending = true;
    }
    return Event_Skip;
  }
  bool pending = false;
};

// Waits until the X server has done everything the program sent it.
void SyncX() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type == wxDisplayX11 && info.dpy) XSync(static_cast<Display*>(info.dpy), False);
}

void WriteSource(const wxString& path, bool asDouble, unsigned traces) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  record->Traces->Resize(traces, 0);
  for (unsigned i = 0; i < traces; ++i) {
    Trace* trace = record->Traces->Item(i);
    trace->Samples.resize(kSamples);
    for (unsigned s = 0; s < kSamples; ++s) {
      trace->Samples[s] = std::round(1e5 * std::sin(s * 1e-3 + i));
    }
    trace->SampleInterval = 0.00025;
    trace->StackCount = 1;
  }
  SEG2_File::SaveRecordFile(path, record.get(), false, asDouble);
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrintConditions("the GUI thread and the X server, as the program opens and saves");
  // Memory freed stays with the allocator (no block of a record's size goes back to the system or
  // is mapped on its own): the library's read and the window's open both take pages used before.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
  bench::MainWindowBench app(argc, argv, "main_window_bench");
  if (!app.Started()) return 1;
  const std::filesystem::path& dir = app.dir;
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = kTraces;
  system->MaxSamplesPerTrace = kSamples;

  auto* frame = new QuarloFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600),
                                wxString::FromUTF8(dir.string()));
  frame->Show();
  wxLog::EnableLogging(false);  // the log pane is not measured
  bench::PumpRounds();

  std::printf("SEG-2 records of %u and %u traces x %u samples\n", kTraces, kSmallTraces, kSamples);
  std::printf("%-15s %8s %10s %10s %7s %10s %10s %7s %13s\n", "traces, format", "MB", "open MB/s",
              "read MB/s", "ratio", "save MB/s", "write MB/s", "ratio", "faults o / r");
  struct Result {
    std::string what;
    bench::Ratio ratio;
    double openMs, readMs;
  };
  std::vector<Result> results;
  struct Case {
    unsigned traces;
    bool asDouble;
  };
  for (const Case c : {Case{kTraces, false}, Case{kTraces, true}, Case{kSmallTraces, false},
                       Case{kSmallTraces, true}}) {
    const bool asDouble = c.asDouble;
    system->SaveDataAsFloat = asDouble;
    system->NumberOfChannels = static_cast<int>(c.traces);
    const wxString source = wxString::FromUTF8((dir / "source.sg2").string());
    const wxString plainCopy = wxString::FromUTF8((dir / "plain.sg2").string());
    const wxString windowCopy = wxString::FromUTF8((dir / "window.sg2").string());
    WriteSource(source, asDouble, c.traces);
    const double mb = std::filesystem::file_size(source.ToStdString()) / 1e6;

    // The records library alone, into a new record each time as Open reads.
    auto plain = std::make_unique<SeismicRecord>(nullptr, 0, false);
    std::vector<double> readFaults, openFaults;
    auto libraryRead = [&] {
      plain = std::make_unique<SeismicRecord>(nullptr, 0, false);
      const long faults = PageFaults();
      const double seconds = bench::TimeOf([&] {
        wxFFileInputStream in(source, "rb");
        SEG2_File reader(&in, nullptr, false);
        reader.Read(plain.get());
      });
      readFaults.push_back(static_cast<double>(PageFaults() - faults));
      return seconds;
    };
    // Open through the main window until the new view's first paint is on screen.
    PaintWatch paints;
    bool painted = true;
    auto openToPaint = [&] {
      for (RecordViewFrame* window : frame->RecordWindows()) frame->CloseViewFrame(window);
      bench::PumpRounds();
      SyncX();
      paints.pending = false;
      const long faults = PageFaults();
      const auto start = bench::Clock::now();
      frame->OpenSeg2File(source);
      const auto end = start + std::chrono::seconds(30);
      wxEventLoopBase* loop = wxEventLoopBase::GetActive();
      while (!paints.pending && bench::Clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        if (loop->Pending()) loop->Dispatch();
      }
      // The dispatch that carried the paint has returned: what it drew is sent; wait for it.
      SyncX();
      const double seconds = bench::Seconds(bench::Clock::now() - start);
      openFaults.push_back(static_cast<double>(PageFaults() - faults));
      painted = painted && paints.pending;
      return seconds;
    };
    openToPaint();
    libraryRead();
    readFaults.clear();
    openFaults.clear();
    const auto openTimes = bench::Interleaved(kOpenRounds, {openToPaint, libraryRead});
    const double read = bench::MedianTime(openTimes, 1);
    const double write = bench::BestOf(kRounds, [&] {
      SEG2_File::SaveRecordFile(plainCopy, plain.get(), false, asDouble);
    });
    plain.reset();

    const double open = bench::MedianTime(openTimes, 0);
    bench::PumpRounds();
    auto* window = dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
    const double save = window ? bench::BestOf(kRounds, [&] {
      frame->SaveRecord(window, windowCopy, true, false);
      bench::PumpRounds();
    })
                               : 0;
    const std::string what =
        std::to_string(c.traces) + ", " + (asDouble ? "5 (double)" : "2 (int32)");
    results.push_back({what, bench::RatioOf(openTimes, 0, 1), open * 1e3, read * 1e3});
    if (!painted) std::fprintf(stderr, "bench: an opened record was never painted\n");
    char faults[32];
    std::snprintf(faults, sizeof faults, "%.0f / %.0f", bench::Median(openFaults),
                  bench::Median(readFaults));
    std::printf("%-15s %8.1f %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %13s\n", what.c_str(), mb,
                mb / open, mb / read, read / open, save > 0 ? mb / save : 0.0, mb / write,
                save > 0 ? write / save : 0.0, faults);
    for (RecordViewFrame* open : frame->RecordWindows()) frame->CloseViewFrame(open);
    bench::PumpRounds();
  }
  std::printf("ratios: the library's time / the main window's time (1.00 = no cost of its own);\n"
              "faults: median page faults of an open and of a read\n");
  std::printf("reference of Open: the records library's read of the same file into a new record, "
              "both into memory used before (glibc keeps what is freed)\n");
  bool met = true;
  for (const Result& r : results) {
    if (r.what.rfind(std::to_string(kTraces) + ",", 0) == 0) {
      const bool ok = r.ratio.median <= kOpenGoal;
      met = met && ok;
      std::printf("open to first paint / library read, %s: %s  goal at most %.2f: %s\n",
                  r.what.c_str(), bench::Describe(r.ratio).c_str(), kOpenGoal,
                  ok ? "met" : "MISSED");
    } else {
      std::printf("open to first paint / library read, %s: %s  (the window's own cost %.1f ms)\n",
                  r.what.c_str(), bench::Describe(r.ratio).c_str(), r.openMs - r.readMs);
    }
  }

  frame->Destroy();
  bench::PumpRounds();
  return met ? 0 : 1;
}
