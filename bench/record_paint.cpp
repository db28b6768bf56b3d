// The record view on screen (run it on an X server, e.g. xvfb-run -s "-screen 0 1280x1024x24"):
// a 1024 x 700 view of a 60 x 480000 record.
//   - the paint of the whole view in each trace style (the picture drawn anew and shown, as after
//     a change of focus) next to a blit of a ready picture of the view's size onto the view;
//   - the default view's full redraw (rescale and paint) against the 100 ms budget;
//   - one move of the time cursor (its old and new rows repainted) next to copying that strip of
//     the picture onto the window.
// Each pair is measured back to back, the order alternating; the median of the per-pair ratios
// is printed with its spread. Every measurement ends with a round trip to the X server, so that
// what it sent there is drawn. Exits with 1 when the redraw misses its budget.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/RecordOnScreen.h"
#include "display/ViewOptions.h"
#include "gui/app/WindowColours.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "tests/support/RandomSamples.h"

namespace {

constexpr int kTraces = 60;
constexpr int kSamples = 480000;
constexpr int kRounds = 9;
constexpr int kWidth = 1024;
constexpr int kHeight = 700;
constexpr double kBudgetMs = 100.0;

// A shot: noise on a DC offset on every trace and an arrival moving out across the spread.
SeismicRecord* MakeRecord() {
  auto* record = new SeismicRecord(nullptr, kTraces, false);
  for (int t = 0; t < kTraces; ++t) {
    Trace& trace = *record->Traces->Item(static_cast<unsigned>(t));
    trace.Samples = quarlo_test::RandomSamples<SampleVector>(kSamples, 100 + t);
    const int arrival = 40 + 3 * t;
    for (int k = 0; k < kSamples; ++k) {
      double& x = trace.Samples[static_cast<size_t>(k)];
      x = x * 200.0 + 1500.0;
      if (k >= arrival && k < arrival + 400) x += 80000.0 * std::sin((k - arrival) * 0.05);
    }
    trace.SampleInterval = 0.00025;
    trace.StackCount = 1;
  }
  return record;
}

void Report(const char* what, const std::vector<std::vector<double>>& times, const char* reference) {
  std::printf("%-28s %8.2f ms   %-26s %8.3f ms   ratio %s\n", what, bench::MedianTime(times, 0) * 1e3,
              reference, bench::MedianTime(times, 1) * 1e3,
              bench::Describe(bench::RatioOf(times, 0, 1)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrintConditions("the GUI thread and the X server");
  bench::ScreenApp app(argc, argv);
  if (!app.Started()) return 1;
  bool budgetMet = true;
  {
    auto* options = new ViewOptions(true);
    const bench::RecordOnScreen screen(MakeRecord, options, wxSize(kWidth, kHeight));
    RecordViewFrame* window = screen.window;
    RecordView* view = screen.view;
    const wxSize client = view->GetClientSize();
    std::printf("record view %d x %d pixels, %d traces x %d samples, %d rounds\n", client.x,
                client.y, kTraces, kSamples, kRounds);

    const SystemConfig& system = *SystemConfig::GetInstance();
    const wxColour colours[2] = {ToWx(system.PlotBackgroundColour),
                                 ToWx(system.ActivePlotBackgroundColour)};
    const wxColour foreground = ToWx(system.PlotForegroundColour);
    int flip = 0;
    // The whole view painted from a new picture: a change of its background asks for one.
    auto paint = [&] {
      return bench::TimeOnScreen([&] {
        view->SetColours(colours[flip ^= 1], foreground);
        view->Refresh(false);
        view->Update();
      });
    };
    // The reference: a ready picture of the whole view, as large as the view's, put on the
    // window - the least a paint of the view does.
    wxBitmap ready(client.x, client.y);
    {
      wxMemoryDC memory(ready);
      memory.SetBackground(wxBrush(colours[0]));
      memory.Clear();
      memory.SetPen(wxPen(foreground));
      for (int y = 0; y < client.y; y += 7) memory.DrawLine(0, y, client.x, (y * 13) % client.y);
    }
    auto blitView = [&] {
      return bench::TimeOnScreen([&] {
        wxClientDC dc(view);
        wxMemoryDC memory(ready);
        dc.Blit(0, 0, client.x, client.y, &memory, 0, 0);
      });
    };
    std::printf("reference of the paints: a blit of a ready %d x %d picture onto the view\n", client.x,
                client.y);

    const char* const styles[] = {"VAR+", "VAR-", "Wiggle", "Dotted"};
    for (int style = 0; style < 4; ++style) {
      options->TraceStyle = style;
      window->UpdateViews();
      paint();
      char what[64];
      std::snprintf(what, sizeof what, "paint, %s", styles[style]);
      Report(what, bench::Interleaved(kRounds, {paint, blitView}), "blit of a ready picture");
    }

    // The default view (Normalize, VAR+): rescale and paint.
    options->TraceStyle = 0;
    options->Mode = 1;
    std::vector<double> redraws;
    for (int r = 0; r < kRounds; ++r) {
      redraws.push_back(bench::TimeOnScreen([&] {
        window->UpdateViews();
        view->Refresh(false);
        view->Update();
      }));
    }
    const double redrawMs = bench::Median(redraws) * 1e3;
    budgetMet = redrawMs <= kBudgetMs;
    std::printf("%-28s %8.2f ms   budget %.0f ms: %s\n", "full redraw, default view", redrawMs,
                kBudgetMs, budgetMet ? "met" : "MISSED");

    // The cursor: one '+' (its old and new rows repainted) against copying its strip of the
    // picture onto the window.
    view->SetFocus();
    bench::Pump();
    wxBitmap picture(client.x, client.y);
    {
      wxMemoryDC memory(picture);
      memory.SetBackground(wxBrush(colours[0]));
      memory.Clear();
    }
    int row = view->GetCursorRow();
    auto move = [&] {
      return bench::TimeOnScreen([&] {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = '+';
        key.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(key);
        view->acceleration.Reset();
        row = view->GetCursorRow();
      });
    };
    auto blit = [&] {
      return bench::TimeOnScreen([&] {
        wxClientDC dc(view);
        wxMemoryDC memory(picture);
        dc.Blit(0, std::max(row, 0), client.x, 1, &memory, 0, std::max(row, 0));
      });
    };
    move();
    std::printf("reference of the cursor move: a blit of its one-row strip of a ready picture\n");
    Report("cursor move", bench::Interleaved(kRounds * 3, {move, blit}), "blit of its strip");
  }
  return budgetMet ? 0 : 1;
}
