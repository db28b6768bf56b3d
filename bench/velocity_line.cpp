// The velocity line on the record view (run it on an X server, e.g. xvfb-run -s "-screen 0
// 1280x1024x24"): one move of the line by the analyzer on a 1024 x 700 view of 60 traces (the old
// and the new line's rectangles repainted from the view's picture) next to a blit of the same
// rectangles onto the window. The pairs are measured back to back, the order alternating; the
// median of the per-pair ratios is printed with its spread. Every measurement ends with a round
// trip to the X server.
#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdio>

#include "bench/BenchTiming.h"
#include "display/ViewOptions.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/VelocityAnalyzer.h"
#include "records/SeismicRecord.h"

namespace {

constexpr int kTraces = 60;
constexpr int kSamples = 4000;
constexpr int kRounds = 31;
constexpr int kWidth = 1024;
constexpr int kHeight = 700;

void Pump(int ms = 30) {
  const auto end = bench::Clock::now() + std::chrono::milliseconds(ms);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  do {
    wxTheApp->ProcessPendingEvents();
    while (loop->Pending()) loop->Dispatch();
    loop->ProcessIdle();
    wxMilliSleep(1);
  } while (bench::Clock::now() < end);
}

void Sync() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type == wxDisplayX11 && info.dpy) XSync(static_cast<Display*>(info.dpy), False);
}

template <typename F>
double Timed(F&& f) {
  Sync();
  const auto start = bench::Clock::now();
  f();
  Sync();
  return bench::Seconds(bench::Clock::now() - start);
}

// A shot with an arrival moving out across the spread.
SeismicRecord* MakeRecord() {
  auto* record = new SeismicRecord(nullptr, kTraces, false);
  for (int t = 0; t < kTraces; ++t) {
    Trace& trace = *record->Traces->Item(static_cast<unsigned>(t));
    trace.Samples.assign(kSamples, 0.0);
    const int arrival = 40 + 8 * t;
    for (int k = arrival; k < std::min(arrival + 200, kSamples); ++k) {
      trace.Samples[static_cast<size_t>(k)] = 80000.0 * std::sin((k - arrival) * 0.1);
    }
    trace.SampleInterval = 0.00025;
    trace.StackCount = 1;
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "no display: run on an X server (xvfb-run)\n");
    return 1;
  }
  wxConfigBase::DontCreateOnDemand();
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  wxLog::EnableLogging(false);
  {
    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 900));
    parent->Show();
    Pump();
    auto* window =
        new RecordViewFrame(parent, "bench", MakeRecord(), new ViewOptions(true), "bench");
    window->Show();
    window->ShowDetails(false);
    Pump();
    RecordView* view = window->recordView;
    for (int i = 0; i < 5; ++i) {
      const wxSize client = view->GetClientSize();
      if (client == wxSize(kWidth, kHeight)) break;
      parent->SetSize(parent->GetSize() + wxSize(kWidth, kHeight) - client);
      Pump(300);
    }
    view->Refresh();
    view->Update();
    Pump();
    const wxSize client = view->GetClientSize();
    std::printf("record view %d x %d pixels, %d traces, %d rounds\n", client.x, client.y, kTraces,
                kRounds);

    view->SetCurrentTrace(20);
    view->cursorRow = view->geometry.context.timeMargin + 100;
    {
      RecordViewLimits limits(view);
      VelocityLine line(&limits, view->Traces(), 20, view->cursorRow, LinearUnit());
      VelocityAnalyzer analyzer(view, &line, wxID_ANY, wxPoint(100, 5), wxDefaultSize);
      Pump();
      wxBitmap picture(client.x, client.y);
      {
        wxMemoryDC memory(picture);
        memory.SetBackground(*wxWHITE_BRUSH);
        memory.Clear();
      }
      int direction = 1;
      wxTimer pause;
      wxRect before, after;
      auto move = [&] {
        return Timed([&] {
          before = view->VelocityLineRect();
          wxCommandEvent event(EVT_VELOCITY_SHIFT_TRACES);
          event.SetInt(direction);
          analyzer.OnShiftTraces(event);
          after = view->VelocityLineRect();
          wxTimerEvent reset(pause);
          analyzer.OnTimer(reset);  // single steps
          direction = line.firstTrace >= 40 ? -1 : line.firstTrace <= 5 ? 1 : direction;
        });
      };
      auto blit = [&] {
        return Timed([&] {
          wxClientDC dc(view);
          wxMemoryDC memory(picture);
          for (const wxRect& r : {before, after}) {
            dc.Blit(r.x, r.y, r.width, r.height, &memory, r.x, r.y);
          }
        });
      };
      move();
      const auto times = bench::Interleaved(kRounds, {move, blit});
      std::printf("%-28s %8.3f ms   %-28s %8.3f ms   ratio %s\n", "velocity line move",
                  bench::MedianTime(times, 0) * 1e3, "blit of its two rectangles",
                  bench::MedianTime(times, 1) * 1e3,
                  bench::Describe(bench::RatioOf(times, 0, 1)).c_str());
    }
    window->Destroy();
    Pump();
    parent->Destroy();
    Pump();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
