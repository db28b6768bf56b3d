// The memory the acquisition window holds through a shot cycle: the real main window opens a new
// acquisition of 60 traces x 480000 samples (F2's path, no dialog) on simulated data (the
// program's own stand-in for the driver), armed again after every save as in the field. With
// automatic stacking it takes one shot, stacks eight more, the tenth saves the record by itself,
// and one more shot starts the next record; with preview stacking each shot waits for the
// operator's answer: it accepts the first, rejects the second, accepts three more, saves (F3) and
// takes the next record's first shot. At each step it prints the resident memory the window
// added, and the peak (VmHWM) within the step, over the record's doubles (60 x 480000 x 8 bytes
// = 230.4 MB; goal at most 2.1 at every step, the program exits with 1 when missed). Each
// stacking mode runs in a process of its own (the program runs itself with "auto" and then
// "preview"; either alone with that argument). The main window needs a display: run it under
// xvfb-run.
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/State.h"
#include "bench/BenchTiming.h"
#include "bench/MainWindowBench.h"
#include "driver/kestrane.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

extern char** environ;

namespace {

constexpr unsigned kTraces = 60;
constexpr int kSamples = 480000;
constexpr double kRecordBytes = double(kTraces) * kSamples * 8;
constexpr int kStacks = 10;
constexpr double kGoal = 2.1;

// Pumps until `done` holds or `seconds` have passed; whether it held.
template <typename F>
bool PumpUntil(F&& done, double seconds = 120) {
  const auto end = bench::Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (bench::Clock::now() > end) return false;
    bench::PumpRounds(1);
    usleep(1000);
  }
  bench::PumpRounds();
  return true;
}

// Notes every paint of a record view.
class PaintWatch : public wxEventFilter {
 public:
  PaintWatch() { wxEvtHandler::AddFilter(this); }
  ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<RecordView*>(event.GetEventObject())) ++paints;
    return Event_Skip;
  }
  int paints = 0;
};

// Resident bytes of this process.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The most resident bytes this process has had.
double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// The peak (VmHWM) starts again from the resident memory of now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Record files saved into `dir`.
int SavedRecords(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.path().extension() == ".sg2";
  return n;
}

// Runs this program again with `mode` as its argument; whether it succeeded.
bool RunMode(const char* self, const char* mode) {
  char* const args[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    bench::PrintConditions("the program's own (resident memory, not time)");
    // Each mode from the same start: a process of its own.
    std::fflush(stdout);
    const bool automatic = RunMode(argv[0], "auto");
    std::printf("\n");
    std::fflush(stdout);
    const bool preview = RunMode(argv[0], "preview");
    return automatic && preview ? 0 : 1;
  }
  const bool previewMode = std::strcmp(argv[1], "preview") == 0;
  if (!previewMode && std::strcmp(argv[1], "auto") != 0) {
    std::fprintf(stderr, "usage: %s [auto|preview]\n", argv[0]);
    return 2;
  }
  log_level_mask = 0;  // the driver library's log: it finds no instrument here
  bench::MainWindowBench app(argc, argv, "acq_memory_bench");
  if (!app.Started()) return 1;
  const std::filesystem::path& dir = app.dir;
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = kTraces;
  system->MaxSamplesPerTrace = kSamples;
  system->SaveDataAsFloat = false;

  auto* frame = new QuarloFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700),
                                wxString::FromUTF8(dir.string()));
  frame->Show();
  wxLog::EnableLogging(false);  // the log pane is not measured
  // The set-up New reads: 60 traces of 480000 samples, armed again after every save. Automatic
  // stacking saves by itself after ten shots; preview stacking waits for the operator's save.
  frame->acquisitionSetup.NoOfSamples = kSamples;
  frame->acquisitionSetup.NoOfStacks = previewMode ? 0 : kStacks;
  frame->acquisitionSetup.StackingMode = previewMode ? STACK_PREVIEW : STACK_AUTO;
  frame->acquisitionSetup.RearmMode = REARM_AUTO;
  frame->acquisitionSetup.NoiseMonitorEnabled = 0;
  frame->cableLayout.NrOfActiveTraces = kTraces;
  frame->Save(wxConfigBase::Get());
  AcquisitionController* controller = AcquisitionController::GetInstance();
  controller->Simulated = true;
  bench::PumpRounds();
  malloc_trim(0);
  const double base = ResidentBytes();

  std::printf("%s stacking: acquisition window of %u traces x %d samples on simulated data; record's doubles %.1f MB\n",
              previewMode ? "preview" : "automatic", kTraces, kSamples, kRecordBytes / 1e6);
  std::printf("%-36s %14s %20s\n", "step (peak: VmHWM within the step)", "RSS added MB", "/ record doubles");
  bool ok = true;
  double worst = 0;
  PaintWatch paints;
  // Each step is measured once the window has shown it: its views painted and the toolkit idle.
  int mark = 0;  // paints before the step began
  ResetPeak();
  auto report = [&](const char* step) {
    if (!PumpUntil([&] { return paints.paints > mark; }, 20)) std::fprintf(stderr, "bench: %s: no paint\n", step);
    const auto settle = bench::Clock::now() + std::chrono::milliseconds(300);
    PumpUntil([&] { return bench::Clock::now() > settle; });
    const double added = ResidentBytes() - base;
    const double peak = PeakResidentBytes() - base;
    worst = std::max(worst, peak);
    mark = paints.paints;
    std::printf("%-36s %6.1f peak %6.1f %9.2f peak %5.2f\n", step, added / 1e6, peak / 1e6,
                added / kRecordBytes, peak / kRecordBytes);
    std::fflush(stdout);
    ResetPeak();
  };

  wxCommandEvent command(wxEVT_MENU, wxID_NEW);
  command.SetInt(QuarloFrame::kNewWithoutDialog);
  frame->ProcessWindowEvent(command);
  AcquisitionViewFrame* window = nullptr;
  ok = PumpUntil([&] {
    window = frame->FindAcquisitionFrame();
    return window && window->GetStateId() == IDLE;
  });
  if (!ok || !window->record || window->record->Traces->GetCount() != kTraces) {
    std::fprintf(stderr, "no acquisition window of %u traces\n", kTraces);
    return 1;
  }
  report("before the first shot");

  // Armed when not yet, as the operator's F2 does.
  auto arm = [&] {
    if (window->GetStateId() == ARMED) return true;
    AcquisitionLink::PostEvent(window, EVENT_ARM);
    return PumpUntil([&] { return window->GetStateId() == ARMED; });
  };
  // Automatic stacking: a shot stacked, and the program armed again (after the save that the
  // last shot of a stack brings).
  auto shot = [&] {
    const uint32_t before = controller->ShotCount;
    const int saves = SavedRecords(dir);
    if (!arm()) return false;
    AcquisitionLink::PostEvent(window, EVENT_TEST_SIGNAL);
    return PumpUntil([&] {
      return window->GetStateId() == ARMED && (controller->ShotCount > before || SavedRecords(dir) > saves);
    });
  };
  // Preview stacking: a shot shown, waiting for the answer; then the answer.
  auto preview = [&] {
    if (!arm()) return false;
    AcquisitionLink::PostEvent(window, EVENT_TEST_SIGNAL);
    return PumpUntil([&] { return window->GetStateId() == DATA_PENDING; });
  };
  auto answer = [&](int event) {
    const uint32_t before = controller->ShotCount;
    AcquisitionLink::PostEvent(window, event);
    return PumpUntil([&] {
      return window->GetStateId() == ARMED && controller->ShotCount == before + (event == EVENT_ACCEPT ? 1 : 0);
    });
  };
  if (previewMode) {
    ok = preview();
    report("awaiting the answer");
    ok = ok && answer(EVENT_ACCEPT);
    report("after accept");
    ok = ok && preview();
    report("awaiting the answer (2)");
    ok = ok && answer(EVENT_REJECT);
    report("after reject");
    for (int i = 0; ok && i < 3; ++i) ok = preview() && answer(EVENT_ACCEPT);
    report("after accepting 4 shots");
    if (ok) {
      // The operator's save (F3 while armed): the program saves and arms again at once.
      AcquisitionLink::PostEvent(window, EVENT_SAVE);
      ok = PumpUntil([&] { return SavedRecords(dir) == 1 && window->GetStateId() == ARMED; });
      report("after the save, armed again");
    }
    ok = ok && preview();
    report("the next shot awaiting the answer");
    ok = ok && answer(EVENT_ACCEPT);
    report("after accepting it");
  } else {
    ok = shot();
    report("after a shot");
    for (int i = 1; ok && i < kStacks - 1; ++i) ok = shot();
    report("after stacking 9 shots");
    ok = ok && shot() && SavedRecords(dir) == 1;
    report("the 10th: the save, armed again");
    ok = ok && shot();
    report("the next shot after the save");
  }
  const int saved = SavedRecords(dir);
  if (!ok || saved != 1) std::fprintf(stderr, "the shot cycle did not complete (%d records saved)\n", saved);
  const double peak = PeakResidentBytes() - base;
  worst = std::max(worst, peak);
  const bool met = worst <= kGoal * kRecordBytes;
  std::printf("%-36s %6.1f %29.2f\n", "peak of the whole cycle (VmHWM)", worst / 1e6, worst / kRecordBytes);
  std::printf("goal: at most %.2f at every step: %s\n", kGoal, met ? "met" : "MISSED");

  AcquisitionLink::PostEvent(window, EVENT_CANCEL);
  PumpUntil([&] { return window->GetStateId() <= NOT_ARMED; }, 10);
  frame->Destroy();
  bench::PumpRounds();
  return ok && saved == 1 && met ? 0 : 1;
}
