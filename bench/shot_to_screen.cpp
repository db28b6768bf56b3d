// How soon a shot is on screen after its last sample: the real main window opens a new
// acquisition of 60 traces x 480000 samples (F2's path, no dialog) on the real chain - boardsim's
// five boards of 12 channels, primary, libkestrane.so - with automatic stacking, and the
// benchmark fires shot after shot, each a moment after the window is armed. For each shot it
// times from the window's news that sampling has ended (EVENT_SAMPLING_DONE, which the state
// machine's poll queues within 20 ms of the last sample) to the end of the record view's first
// paint after the shot was stacked and the views rescaled, ending with a round trip to the X
// server. The first shot after the program's start is compared with the median of the later
// shots of the same record; the first shot of the next record after a save is printed beside it.
// The program starts three times (it runs itself with "once", each start a process of its own,
// with its own chain): the median of the three ratios, with the smallest and largest (goal at
// most 1.5; the program exits with 1 when missed). Each shot records its whole 9.6 s (20 us),
// the boards sending their samples meanwhile. The chain uses the fixed ports and the window a
// display:
//   tests/netns-run tests/display-run build/bench/bench_shot_to_screen
#include <unistd.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/State.h"
#include "bench/BenchTiming.h"
#include "bench/ChainBench.h"
#include "bench/MainWindowBench.h"
#include "driver/kestrane.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
// Last: X11's macros would clash with the names above.
#include "bench/RecordOnScreen.h"

namespace {

constexpr unsigned kTraces = 60;
constexpr int kSamples = 480000;
constexpr int kLaterShots = 6;
constexpr double kGoal = 1.5;
constexpr int kStarts = 3;

// Times one shot at a time: from the window's EVENT_SAMPLING_DONE to the end of the record view's
// first paint after the main window's refresh that follows the stacking.
class ShotWatch : public wxEventFilter {
 public:
  explicit ShotWatch(AcquisitionViewFrame* window) : window_(window) { wxEvtHandler::AddFilter(this); }
  ~ShotWatch() override { wxEvtHandler::RemoveFilter(this); }

  // Arms the watch for a shot that brings trace 1's stack count to `stackCount`.
  void Expect(uint32_t stackCount) {
    stackCount_ = stackCount;
    sampled_ = refreshed_ = painted_ = false;
  }
  bool Painted() const { return painted_; }
  double Seconds() const { return bench::Seconds(end_ - start_); }
  // Call after each dispatch: the paint done, its drawing finished by the X server.
  void AfterDispatch() {
    if (paintSeen_ && !painted_) {
      bench::SyncX();
      end_ = bench::Clock::now();
      painted_ = true;
    }
    paintSeen_ = false;
  }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == EVT_ACQ_COMMAND && event.GetId() == EVENT_SAMPLING_DONE && !sampled_) {
      start_ = bench::Clock::now();
      sampled_ = true;
    } else if (type == wxEVT_MENU && event.GetId() == wxID_REFRESH && sampled_ && Stacked()) {
      refreshed_ = true;
    } else if (type == wxEVT_PAINT && refreshed_ && !painted_ &&
               dynamic_cast<RecordView*>(event.GetEventObject()) == window_->recordView) {
      paintSeen_ = true;
    }
    return Event_Skip;
  }

 private:
  bool Stacked() const {
    const Trace* trace = window_->record ? window_->record->Traces->Item(0) : nullptr;
    return trace && trace->StackCount == stackCount_;
  }

  AcquisitionViewFrame* window_;
  uint32_t stackCount_ = 0;
  bool sampled_ = false, refreshed_ = false, paintSeen_ = false, painted_ = false;
  bench::Clock::time_point start_, end_;
};

// Dispatches what the toolkit has, one event at a time, until `done` holds or `seconds` pass.
template <typename F>
bool Run(ShotWatch* watch, F&& done, double seconds = 120) {
  const auto end = bench::Clock::now() + std::chrono::duration<double>(seconds);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  while (!done()) {
    if (bench::Clock::now() > end) return false;
    wxTheApp->ProcessPendingEvents();
    if (watch) watch->AfterDispatch();
    bool any = false;
    while (loop->Pending()) {
      loop->Dispatch();
      any = true;
      if (watch) watch->AfterDispatch();
    }
    loop->ProcessIdle();
    if (!any) usleep(500);
  }
  return true;
}

// One program start: its shots timed; "ratios <first after the start> <first after a save>" over
// the later shots' median as its last line. Whether its shots completed.
int RunOnce(int argc, char** argv) {
  log_level_mask = 0;  // the driver library's log
  const bench::TempDir dir("bench-shot-to-screen");
  if (!dir.Made()) return 1;
  acq_test::InstrumentChain chain(dir.Path(), 5,
                                  {"--boards", "std,std,std,std,std"});
  if (!bench::StartChain(chain, 5)) return 1;
  bench::MainWindowBench app(argc, argv, "shot_to_screen_bench");
  if (!app.Started()) return 1;
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = kTraces;
  system->MaxSamplesPerTrace = kSamples;
  system->SaveDataAsFloat = false;

  auto* frame = new QuarloFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700),
                                wxString::FromUTF8(app.dir.string()));
  frame->Show();
  wxLog::EnableLogging(false);
  AcquisitionSetup& setup = frame->acquisitionSetup;
  setup.SampleInterval = 20;
  setup.NoOfSamples = kSamples;
  setup.NoOfStacks = 0;
  setup.StackingMode = STACK_AUTO;
  setup.NoiseMonitorEnabled = 0;
  setup.LowcutFilterEnabled = 0;
  setup.NotchFilter = NOTCH_OFF;
  frame->cableLayout.NrOfActiveTraces = kTraces;
  frame->Save(wxConfigBase::Get());
  AcquisitionController* controller = AcquisitionController::GetInstance();
  bench::PumpRounds();

  wxCommandEvent command(wxEVT_MENU, wxID_NEW);
  command.SetInt(QuarloFrame::kNewWithoutDialog);
  frame->ProcessWindowEvent(command);
  AcquisitionViewFrame* window = nullptr;
  bool ok = Run(nullptr, [&] {
    window = frame->FindAcquisitionFrame();
    return window && window->GetStateId() == IDLE;
  });
  if (!ok || !controller->DriverOpen || window->record->Traces->GetCount() != kTraces) {
    std::fprintf(stderr, "bench: no acquisition window of %u traces on the instrument\n", kTraces);
    return 1;
  }
  ShotWatch watch(window);
  bench::Pump(500);

  // A shot: armed (by the program itself after a shot, else by the operator's arm), fired, and
  // timed until it is on screen.
  auto shot = [&](uint32_t stackCount, double* seconds) {
    if (window->GetStateId() != ARMED) {
      AcquisitionLink::PostEvent(window, EVENT_USER_ARM);
      if (!Run(&watch, [&] { return window->GetStateId() == ARMED; })) return false;
    }
    bench::Pump(300);  // the instrument waits for its trigger a while, as in the field
    watch.Expect(stackCount);
    const std::string reply = chain.Say("fire");
    if (reply.rfind("ok shot", 0) != 0) {
      std::fprintf(stderr, "bench: fire: %s\n", reply.c_str());
      return false;
    }
    if (!Run(&watch, [&] { return watch.Painted(); })) return false;
    *seconds = watch.Seconds();
    return Run(&watch, [&] { return window->GetStateId() == ARMED; });
  };

  double first = 0;
  std::vector<double> later;
  ok = shot(1, &first);
  for (int i = 0; ok && i < kLaterShots; ++i) {
    double seconds = 0;
    ok = shot(static_cast<uint32_t>(i + 2), &seconds);
    later.push_back(seconds);
  }
  double afterSave = 0;
  if (ok) {
    AcquisitionLink::PostEvent(window, EVENT_STOP_AND_SAVE);
    ok = Run(&watch, [&] { return window->GetStateId() == IDLE; }) && shot(1, &afterSave);
  }
  if (ok) {
    const double median = bench::Median(later);
    std::printf("  first shot %.3f s; shots 2-%d:", first, kLaterShots + 1);
    for (double seconds : later) std::printf(" %.3f", seconds);
    std::printf(" (median %.3f s); first shot after a save %.3f s\n", median, afterSave);
    std::printf("ratios %.4f %.4f\n", first / median, afterSave / median);
  } else {
    std::fprintf(stderr, "bench: the shots did not complete (state %s)\n%s\n", window->stateMachine->GetStateName(),
                 chain.Output("boardsim.out").c_str());
  }
  AcquisitionLink::PostEvent(window, EVENT_CANCEL);
  Run(nullptr, [&] { return window->GetStateId() <= NOT_ARMED; }, 20);
  frame->Destroy();
  bench::PumpRounds();
  return ok ? 0 : 1;
}

// Runs this program again for one start; its ratios come back from its last line.
bool RunChild(const char* self, double* first, double* afterSave) {
  std::fflush(stdout);
  FILE* child = popen((std::string("'") + self + "' once").c_str(), "r");
  if (!child) return false;
  char line[512];
  bool got = false;
  while (std::fgets(line, sizeof line, child)) {
    if (std::sscanf(line, "ratios %lf %lf", first, afterSave) == 2) {
      got = true;
      continue;
    }
    std::fputs(line, stdout);
  }
  return pclose(child) == 0 && got;
}

std::string Spread(std::vector<double> v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", bench::Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "once") == 0) return RunOnce(argc, argv);
  bench::PrintConditions("the program's GUI thread; boardsim and primary are processes of their own");
  std::printf("automatic stacking, %u traces x %d samples (record's doubles %.1f MB), five boards; from the "
              "window's news that sampling ended to the record view's paint of the shot\n",
              kTraces, kSamples, kTraces * kSamples * 8.0 / 1e6);
  std::vector<double> firsts, afterSaves;
  for (int start = 1; start <= kStarts; ++start) {
    std::printf("start %d of %d:\n", start, kStarts);
    double first = 0, afterSave = 0;
    if (!RunChild(argv[0], &first, &afterSave)) {
      std::fprintf(stderr, "bench: start %d did not complete\n", start);
      return 1;
    }
    firsts.push_back(first);
    afterSaves.push_back(afterSave);
  }
  const bool met = bench::Median(firsts) <= kGoal;
  std::printf("over %d program starts, median (smallest-largest):\n", kStarts);
  std::printf("first shot after the start / later shots' median: %s (goal at most %.1f: %s)\n",
              Spread(firsts).c_str(), kGoal, met ? "met" : "MISSED");
  std::printf("first shot after a save / later shots' median:    %s\n", Spread(afterSaves).c_str());
  return met ? 0 : 1;
}
