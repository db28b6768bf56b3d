// The trace view and the frequency view of a record window under Xvfb, driven by the
// instrument's keypad keys: the cursor and reference keys with their readouts, the time ticks
// counted from time zero, picks set in the trace view, Up and Down moving all three views before
// the key returns, what a resize does to the cursors, the spectrum of a sine at computed pixels,
// panes too small for a plot, and no marker left behind after a cursor moved away and back.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "RecordWindowFixture.h"
#include "display/ViewBaseRules.h"
#include "display/QuarloIds.h"
#include "gui/app/WindowColours.h"
#include "records/TextCodec.h"

using namespace quarlo_test;

namespace {

constexpr int kKeypadPlus = WXK_NUMPAD_ADD;
constexpr int kKeypadMinus = WXK_NUMPAD_SUBTRACT;
constexpr int kKeypadPoint = WXK_NUMPAD_DECIMAL;

// A record at 1 ms starting 10 ms before time zero (its first column is decimated sample -10):
// trace 1 a 100 Hz sine, trace 2 a decaying 40 Hz wavelet, trace 3 silent.
constexpr int kSineSamples = 1000;
constexpr double kSineInterval = 1e-3;
constexpr int kSilentTrace = 2;

SeismicRecord* SineRecord(const std::string& dir) {
  auto* record = new SeismicRecord(nullptr, 3, false);
  record->RecordName = "SINE";
  record->SetFileName(dir + "/SINE.sg2");
  for (int i = 0; i < 3; ++i) {
    Trace& trace = *record->Traces->Item(static_cast<unsigned>(i));
    trace.Samples.assign(kSineSamples, 0.0);
    for (int k = 0; k < kSineSamples; ++k) {
      const double t = k * kSineInterval;
      if (i == 0) trace.Samples[k] = 1000.0 * std::sin(2 * M_PI * 100.0 * t);
      if (i == 1) trace.Samples[k] = 5000.0 * std::exp(-t / 0.05) * std::sin(2 * M_PI * 40.0 * t);
    }
    trace.SampleInterval = kSineInterval;
    trace.Delay = -0.010;
    trace.StackCount = 1;
    trace.DescalingFactor = 1.0;
  }
  return record;
}

// Ends the test program when a call does not return in time (a paint that never ends would
// otherwise hang the suite until its time-out).
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, const char* what)
      : thread_([this, limit, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_signal_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s did not return within %lld ms\n", what,
                         static_cast<long long>(limit.count()));
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_signal_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::thread thread_;
};

class TraceViewsTest : public RecordWindowFixture {
 protected:
  static void Type(int key, int count = 1, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator keyboard;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(keyboard.Char(key, modifiers));
  }
  static void TypeAndSettle(int key, int modifiers = wxMOD_NONE) {
    Type(key, 1, modifiers);
    PumpEvents(120);
  }
  // Waits until a view's run of cursor keys has counted `presses` (and so has taken them all).
  template <typename View>
  static void WaitForPresses(View* view, int presses) {
    ASSERT_TRUE(RunUntil([view, presses] { return view->acceleration.Presses() == presses; }))
        << view->acceleration.Presses();
  }
  static std::vector<int> CurrentTraces(RecordViewFrame* w) {
    return {w->recordView->GetCurrentTrace(), w->traceView->GetCurrentTrace(),
            w->frequencyView->GetCurrentTrace()};
  }
  static wxColour Foreground() { return ToWx(SystemConfig::GetInstance()->PlotForegroundColour); }
  static wxColour Marker(const RecordViewBase* view) {
    return ToWx(MarkerColourOver(SystemConfig::GetInstance()->PlotMarkerColour, view->BackgroundRgb()));
  }
  static bool SameImage(const wxImage& a, const wxImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
  }
  RecordViewFrame* OpenSine(ViewOptions* options = nullptr) {
    RecordViewFrame* window = Open(SineRecord(dir), options);
    EXPECT_TRUE(RunUntil([window] {
      return window->traceView->initialised && window->frequencyView->initialised;
    }));
    PumpEvents(50);
    return window;
  }
};

}  // namespace

TEST_F(TraceViewsTest, TraceViewCursorKeysReferenceAndReadout) {
  RecordViewFrame* window = OpenSine();
  TraceView* view = window->traceView;
  Focus(view);
  const int tm = view->geometry.context.timeMargin;
  const int width = view->GetClientSize().x;
  ASSERT_GT(width, tm + 100);

  // The first '+' shows the cursor at the left edge of the trace area.
  Type(kKeypadPlus, 3);
  WaitForPresses(view, 3);
  EXPECT_EQ(view->GetCursorX(), tm + 2);

  // '0' sets the reference at the cursor; a second '0' there removes it.
  struct Key {
    int key;
    int count;
    int cursor;
    int reference;
  };
  for (const Key& k : {Key{'0', 1, tm + 2, tm + 2}, Key{'0', 1, tm + 2, -1},
                       Key{'0', 1, tm + 2, tm + 2}, Key{kKeypadPlus, 5, tm + 7, tm + 2}}) {
    Type(k.key, k.count);
    ASSERT_TRUE(RunUntil([&] { return view->GetCursorX() == k.cursor && view->GetReferenceX() == k.reference; }))
        << k.key << ": " << view->GetCursorX() << " " << view->GetReferenceX();
  }
  // Column 7 of a record that starts at sample -10: 3 ms before time zero; the reference 5
  // columns to the left at 1 ms a column.
  PumpEvents(50);
  EXPECT_TRUE(window->GetStatusText(1).StartsWith("Trace view: t=-3.000 ms, dT=5.000 ms (200.0 Hz), A/D="))
      << window->GetStatusText(1);

  // '+' stops at the last column of the window; '-' below the trace area hides the cursor.
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 0; }));
  view->cursorX = width - 3;
  Type(kKeypadPlus, 4);
  WaitForPresses(view, 4);
  EXPECT_EQ(view->GetCursorX(), width - 1);
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 0; }));
  view->cursorX = tm;
  TypeAndSettle(kKeypadMinus);
  EXPECT_EQ(view->GetCursorX(), -1);
  EXPECT_TRUE(window->GetStatusText(1).StartsWith("Trace view:  "));
  EXPECT_FALSE(window->GetStatusText(1).Contains("t="));
}

TEST_F(TraceViewsTest, TimeTicksCountFromTimeZero) {
  RecordViewFrame* window = OpenSine();
  TraceView* view = window->traceView;
  // A flat trace, away from the time axis, in all three views.
  window->recordView->SetCurrentTrace(kSilentTrace);
  window->frequencyView->SetCurrentTrace(kSilentTrace);
  view->SetCurrentTrace(kSilentTrace);
  ASSERT_EQ(view->geometry.context.firstSample, -10);
  const int tm = view->geometry.context.timeMargin;
  const int y = view->GetClientSize().y - view->geometry.context.axisMargin;
  const wxImage image = CaptureWindow(view);
  struct Tick {
    int column;
    int length;  // 0: no tick
  };
  for (const Tick& t : {Tick{0, 4}, Tick{5, 0}, Tick{10, 10}, Tick{20, 4}, Tick{60, 7},
                        Tick{110, 10}, Tick{111, 0}}) {
    const int x = tm + t.column;
    if (t.length > 0) {
      EXPECT_EQ(PixelAt(image, x, y + t.length), Foreground()) << t.column;
    }
    if (t.length < 10) {
      EXPECT_NE(PixelAt(image, x, y + t.length + 1), Foreground()) << t.column;
    }
  }
  // Time zero (column 10) carries the label "0.0" below its tick (smoothed text: any pixel off
  // the background); column 60 has none.
  const wxColour background = ToWx(view->BackgroundRgb());
  auto labelled = [&](int column) {
    for (int dy = 11; dy < 11 + 12; ++dy)
      for (int dx = -6; dx <= 6; ++dx)
        if (PixelAt(image, tm + column + dx, y + dy) != background) return true;
    return false;
  };
  EXPECT_TRUE(labelled(10));
  EXPECT_FALSE(labelled(60));
  SaveScreenshot(window, "record_window_time_ticks");
}

TEST_F(TraceViewsTest, UpAndDownMoveAllThreeViewsBeforeTheKeyReturns) {
  RecordViewFrame* window = OpenSine();
  for (RecordViewBase* sender : {static_cast<RecordViewBase*>(window->traceView),
                                 static_cast<RecordViewBase*>(window->frequencyView)}) {
    window->recordView->SetCurrentTrace(2);
    window->traceView->SetCurrentTrace(2);
    window->frequencyView->SetCurrentTrace(2);
    struct Step {
      int key;
      int trace;
    };
    for (const Step& s : {Step{WXK_UP, 0}, Step{WXK_DOWN, 2}, Step{WXK_DOWN, 1}}) {
      wxKeyEvent key(wxEVT_CHAR);
      key.m_keyCode = s.key;
      key.SetEventObject(sender);
      sender->GetEventHandler()->ProcessEvent(key);
      EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, s.trace)) << sender->GetName() << " " << s.key;
    }
  }
  // From the keyboard, with the trace view's label and the window's info line following.
  Focus(window->traceView);
  TypeAndSettle(WXK_UP);
  EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, 2));
  EXPECT_TRUE(RunUntil([window] { return window->GetStatusText(0).StartsWith("#3 [T=1000 us, D=-10 ms"); }))
      << window->GetStatusText(0);
}

TEST_F(TraceViewsTest, PointPicksOnlyWhereTheCursorStandsOverTheTrace) {
  RecordViewFrame* window = OpenSine();
  TraceView* view = window->traceView;
  auto pick = [window] { return window->traces->Item(0)->Pick; };
  Focus(view);
  const int tm = view->geometry.context.timeMargin;

  // Hidden cursor: nothing.
  TypeAndSettle(kKeypadPoint);
  EXPECT_EQ(pick(), -1);

  // Column 30 is the trace's own sample 30 (19 presses of 1 from the left edge, then 6 of 2); the
  // pick shows in the trace view and the record view.
  Type(kKeypadPlus, 25);
  WaitForPresses(view, 25);
  ASSERT_EQ(view->GetCursorX(), tm + 30);
  bool recordPainted = false;
  window->recordView->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { recordPainted = true; e.Skip(); });
  TypeAndSettle(kKeypadPoint);
  EXPECT_EQ(pick(), 30);
  EXPECT_TRUE(RunUntil([&] { return recordPainted; }));
  // The pick marker's upper line, ten pixels above the middle of the plot, in the marker colour.
  const int middle = (view->GetClientSize().y - view->geometry.context.axisMargin) / 2;
  const wxImage image = CaptureWindow(view);
  const wxColour marker = Marker(view);
  EXPECT_TRUE(PixelAt(image, tm + 30, middle - 10) == marker ||
              PixelAt(image, tm + 31, middle - 10) == marker ||
              PixelAt(image, tm + 29, middle - 10) == marker);

  // Scrolled to the end, the last column lies past the trace's last sample: nothing.
  view->Scroll(view->GetVirtualSize().x, 0);
  PumpEvents(80);
  ASSERT_GE(view->ScrollOffset() + view->GetClientSize().x - 1 - tm, kSineSamples);
  view->cursorX = view->GetClientSize().x - 2;
  TypeAndSettle(kKeypadPlus);
  TypeAndSettle(kKeypadPoint);
  EXPECT_EQ(pick(), 30);
  CloseAll();  // while the flag the paint handler sets still exists
}

TEST_F(TraceViewsTest, AResizeHidesBothTraceCursorsButKeepsTheFrequencyCursorInItsFrame) {
  RecordViewFrame* window = OpenSine();
  TraceView* trace = window->traceView;
  FrequencyView* spectrum = window->frequencyView;
  // Room for the frequency view to narrow (the splitter may take its first wanted position now).
  window->verticalSplitter->SetMinimumPaneSize(50);
  PumpEvents(100);
  Focus(trace);
  Type(kKeypadPlus, 20);
  WaitForPresses(trace, 20);
  TypeAndSettle('0');
  ASSERT_GE(trace->GetReferenceX(), 0);
  Focus(spectrum);
  spectrum->cursorX = spectrum->GetClientSize().x - 7;
  TypeAndSettle(kKeypadPlus);
  ASSERT_EQ(spectrum->GetCursorX(), spectrum->GetClientSize().x - 6);

  // The frequency view narrower by 60 pixels, the trace view wider.
  const int before = spectrum->GetClientSize().x;
  window->MoveSash(ID_VERTICAL_SPLITTER, 60);
  ASSERT_TRUE(RunUntil([&] { return spectrum->GetClientSize().x == before - 60; }))
      << spectrum->GetClientSize().x;
  PumpEvents(80);
  EXPECT_EQ(trace->GetCursorX(), -1);
  EXPECT_EQ(trace->GetReferenceX(), -1);
  EXPECT_EQ(spectrum->GetCursorX(), spectrum->GetClientSize().x - 6);
}

TEST_F(TraceViewsTest, SinePeakOnTheCurveAndInTheReadout) {
  auto* options = new ViewOptions(true);
  options->MaxFreq = 250;
  RecordViewFrame* window = OpenSine(options);
  FrequencyView* view = window->frequencyView;
  const int left = view->geometry.Left();
  const int plot = view->geometry.PlotWidth();
  ASSERT_GT(plot, 100);

  // Row 0 (the peak) is reached only around the column of 100 Hz: one row below the frame's top
  // edge the curve shows nowhere else.
  const int column100 = left + static_cast<int>(std::lround(100.0 * plot / 250));
  const wxImage image = CaptureWindow(view);
  std::vector<int> reached;
  for (int x = left + 5; x < left + plot - 1; ++x)
    if (PixelAt(image, x, 6) == Foreground()) reached.push_back(x);
  ASSERT_FALSE(reached.empty());
  int nearest = plot;
  for (int x : reached) {
    EXPECT_LE(std::abs(x - column100), 2) << x;
    nearest = std::min(nearest, std::abs(x - column100));
  }
  EXPECT_LE(nearest, 1);

  // The cursor on the column of 100 Hz (the curve's rule) reads the peak.
  const int target = column100;
  Focus(view);
  view->cursorX = target - 1;
  TypeAndSettle(kKeypadPlus);
  ASSERT_EQ(view->GetCursorX(), target);
  const wxString readout = window->GetStatusText(1);
  double frequency = 0, level = -1;
  ASSERT_EQ(TextCodec::CScan(readout, "Freq. view: f=%lf Hz, Level=%lf dB", &frequency, &level), 2)
      << readout;
  EXPECT_NEAR(frequency, 100.0, 1.0);
  EXPECT_TRUE(readout.EndsWith("Level=0.0 dB")) << readout;
  SaveScreenshot(window, "record_window_sine_spectrum");
}

TEST_F(TraceViewsTest, TwoLinesOnAnOffsetShowTheirOwnLevelsAndTheStrongerOneAtThePeak) {
  // 1 ms, 1024 samples: a line at bin 10 and one 14 dB weaker at bin 100 (near 9.8 and 97.7 Hz)
  // on a DC offset of 5000 counts.
  auto* record = new SeismicRecord(nullptr, 1, false);
  record->RecordName = "LINES";
  record->SetFileName(dir + "/LINES.sg2");
  Trace& trace = *record->Traces->Item(0);
  trace.Samples.assign(1024, 0.0);
  const double weak = 1000.0 * std::pow(10.0, -14.0 / 20);
  for (int k = 0; k < 1024; ++k) {
    trace.Samples[k] = 5000.0 + 1000.0 * std::sin(2 * M_PI * 10 * k / 1024) +
                       weak * std::sin(2 * M_PI * 100 * k / 1024);
  }
  trace.SampleInterval = 1e-3;
  trace.StackCount = 1;
  trace.DescalingFactor = 1.0;
  auto* options = new ViewOptions(true);
  options->MaxFreq = 250;
  options->RemoveDCOffset = true;
  options->FFTWindowFunc = 0;
  RecordViewFrame* window = Open(record, options);
  ASSERT_TRUE(RunUntil([window] { return window->frequencyView->initialised; }));
  PumpEvents(50);
  FrequencyView* view = window->frequencyView;
  ASSERT_EQ(view->spectrum.size(), 1024u);
  // The levels of a plain DFT of the trace less its mean: 0 dB at bin 10, -14 dB at bin 100.
  EXPECT_NEAR(view->spectrum[10], 0.0, 0.01);
  EXPECT_NEAR(view->spectrum[100], -14.0, 0.01);
  const int left = view->geometry.Left();
  const int plot = view->geometry.PlotWidth();
  const std::vector<int> columns = view->geometry.CurveColumns(view->pixels, 1e-3, 250);
  const int top = static_cast<int>(std::min_element(columns.begin(), columns.end()) - columns.begin());
  EXPECT_NEAR(top * 250.0 / plot, 10 / 1.024, 250.0 / plot + 0.5);
  // The cursor on the curve's highest column reads the peak; on the weak line's, its level.
  Focus(view);
  for (const auto& [hz, level] : {std::pair{10 / 1.024, 0.0}, std::pair{100 / 1.024, -14.0}}) {
    // The column that draws the line: the highest of those around its frequency.
    int column = static_cast<int>(std::lround(hz * plot / 250));
    for (int x = column - 2; x <= column + 2; ++x) {
      if (columns[static_cast<size_t>(x)] < columns[static_cast<size_t>(column)]) column = x;
    }
    view->cursorX = left + column - 1;
    TypeAndSettle(kKeypadPlus);
    const wxString readout = window->GetStatusText(1);
    double f = 0, shown = 1;
    ASSERT_EQ(TextCodec::CScan(readout, "Freq. view: f=%lf Hz, Level=%lf dB", &f, &shown), 2)
        << readout;
    EXPECT_NEAR(shown, level, 0.06) << readout;
  }
  SaveScreenshot(window, "record_window_two_line_spectrum");
}

TEST_F(TraceViewsTest, FrequencyCursorKeys) {
  RecordViewFrame* window = OpenSine();
  FrequencyView* view = window->frequencyView;
  Focus(view);
  const int left = view->geometry.Left();
  const int width = view->GetClientSize().x;
  TypeAndSettle(kKeypadPlus);
  EXPECT_EQ(view->GetCursorX(), left);

  // '0' leaves a run of cursor keys going; any other key ends it.
  struct Key {
    int key;
    int pressesAfter;
  };
  for (const Key& k : {Key{'0', 3}, Key{'a', 0}}) {
    ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 0; }));
    Type(kKeypadPlus, 3);
    WaitForPresses(view, 3);
    TypeAndSettle(k.key);
    EXPECT_EQ(view->acceleration.Presses(), k.pressesAfter) << k.key;
  }

  // '+' stops at the last column inside the frame; '-' left of it hides the cursor.
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 0; }));
  view->cursorX = width - 8;
  Type(kKeypadPlus, 4);
  WaitForPresses(view, 4);
  EXPECT_EQ(view->GetCursorX(), width - 6);
  view->cursorX = left;
  TypeAndSettle(kKeypadMinus);
  EXPECT_EQ(view->GetCursorX(), -1);
  EXPECT_EQ(window->GetStatusText(1), "Freq. view:  ");
}

TEST_F(TraceViewsTest, APaneTooSmallOrNoFrequencyRangePaintsAndReturns) {
  struct Case {
    const char* name;
    const char* settings;  // the "/RecordView" group the window's options are loaded from
    int paneWidth;         // 0: as laid out
  };
  const Case cases[] = {{"MaxFreq 0", "[RecordView]\nMaxFreq=0\n", 0},
                        {"MaxFreq -50", "[RecordView]\nMaxFreq=-50\n", 0},
                        {"30 px pane", "", 30}};
  for (const Case& c : cases) {
    initialSettings = c.settings;
    RecordWindowFixture::TearDown();
    RecordWindowFixture::SetUp();
    RecordViewFrame* window = OpenSine(new ViewOptions(false));
    FrequencyView* view = window->frequencyView;
    if (c.paneWidth > 0) {
      wxSplitterWindow* splitter = window->verticalSplitter;
      splitter->SetMinimumPaneSize(1);
      splitter->SetSashPosition(splitter->GetClientSize().x - splitter->GetSashSize() - c.paneWidth);
      ASSERT_TRUE(RunUntil([&] { return view->GetClientSize().x <= c.paneWidth; })) << c.name;
    }
    {
      Watchdog watchdog(std::chrono::milliseconds(2000), c.name);
      view->Refresh();
      view->Update();
      PumpEvents(50);
    }
    // Its frame stands; the left edge is drawn.
    const wxImage image = CaptureWindow(view);
    const int left = view->geometry.Left();
    if (left < view->GetClientSize().x) {
      EXPECT_EQ(PixelAt(image, left, 10), Foreground()) << c.name;
    }
    Focus(view);
    TypeAndSettle(kKeypadPlus);
    EXPECT_TRUE(window->GetStatusText(1).StartsWith("Freq. view: ")) << c.name;
  }
}

TEST_F(TraceViewsTest, NoMarkerIsLeftAfterACursorMovedAwayAndBack) {
  RecordViewFrame* window = Open();
  struct Case {
    RecordViewBase* view;
    bool reference;
  };
  for (const Case& c : {Case{window->traceView, true}, Case{window->frequencyView, false}}) {
    Focus(c.view);
    Type(kKeypadPlus, 40);
    ASSERT_TRUE(RunUntil([&] { return window->GetStatusText(1).Contains("Hz") || window->GetStatusText(1).Contains("ms"); }));
    PumpEvents(100);
    if (c.reference) TypeAndSettle('0');
    ASSERT_TRUE(RunUntil([&] {
      auto* trace = dynamic_cast<TraceView*>(c.view);
      auto* spectrum = dynamic_cast<FrequencyView*>(c.view);
      return (trace ? trace->acceleration.Presses() : spectrum->acceleration.Presses()) == 0;
    }));
    // Away by 7 columns and back, as '+' and '-' move it.
    Type(kKeypadPlus, 7);
    PumpEvents(100);
    Type(kKeypadMinus, 7);
    PumpEvents(200);
    const wxImage moved = CaptureWindow(c.view);
    c.view->Refresh();
    c.view->Update();
    const wxImage fresh = CaptureWindow(c.view);
    EXPECT_TRUE(SameImage(moved, fresh)) << c.view->GetName();
  }
}

TEST_F(TraceViewsTest, RecordWindowWithEveryCursorOnScreen) {
  RecordViewFrame* window = Open();
  TraceView* trace = window->traceView;
  Focus(window->recordView);
  TypeAndSettle(WXK_RIGHT);
  TypeAndSettle(WXK_RIGHT);
  Focus(trace);
  // The reference 62 columns in, the cursor and the pick 25 columns later, on the arrival of
  // trace 3 (sample 84).
  Type(kKeypadPlus, 40);
  WaitForPresses(trace, 40);
  TypeAndSettle('0');
  Type(kKeypadPlus, 22);
  WaitForPresses(trace, 22);
  TypeAndSettle(kKeypadPoint);
  EXPECT_EQ(window->traces->Item(2)->Pick, 87);
  Focus(window->frequencyView);
  Type(kKeypadPlus, 30);
  WaitForPresses(window->frequencyView, 30);
  PumpEvents(100);
  EXPECT_TRUE(window->GetStatusText(1).StartsWith("Freq. view: f=")) << window->GetStatusText(1);
  SaveScreenshot(window, "record_window_trace_and_frequency_cursors");
}
