// The velocity line on the record view (run it on an X server, e.g. xvfb-run -s "-screen 0
// 1280x1024x24"): one move of the line by the analyzer on a 1024 x 700 view of 60 traces (the old
// and the new line's rectangles repainted from the view's picture) next to a blit of the same
// rectangles onto the window. The pairs are measured back to back, the order alternating; the
// median of the per-pair ratios is printed with its spread. Every measurement ends with a round
// trip to the X server.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <cmath>
#include <cstdio>

#include "bench/BenchTiming.h"
#include "bench/RecordOnScreen.h"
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
  bench::PrintConditions("the GUI thread and the X server");
  bench::ScreenApp app(argc, argv);
  if (!app.Started()) return 1;
  {
    const bench::RecordOnScreen screen(MakeRecord, new ViewOptions(true), wxSize(kWidth, kHeight));
    RecordView* view = screen.view;
    const wxSize client = view->GetClientSize();
    std::printf("record view %d x %d pixels, %d traces, %d rounds\n", client.x, client.y, kTraces,
                kRounds);

    view->SetCurrentTrace(20);
    view->cursorRow = view->geometry.context.timeMargin + 100;
    {
      RecordViewLimits limits(view);
      VelocityLine line(&limits, view->Traces(), 20, view->cursorRow, LinearUnit());
      VelocityAnalyzer analyzer(view, &line, wxID_ANY, wxPoint(100, 5), wxDefaultSize);
      bench::Pump();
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
        return bench::TimeOnScreen([&] {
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
        return bench::TimeOnScreen([&] {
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
  }
  return 0;
}
