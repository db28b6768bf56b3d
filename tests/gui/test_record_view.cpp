// The record view under Xvfb, driven by the instrument's keypad keys and the mouse: the cursor's
// step schedule and readout, picks with '.', the trace keys with wrap-around and project paging,
// header clicks and drags, and what the picture shows at points computed from the view's
// geometry; screenshots of every mode and style.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <vector>

#include "RecordWindowFixture.h"
#include "display/NamedColours.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "FakeAcquisitionStates.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"

using namespace quarlo_test;

namespace {

constexpr int kKeypadPlus = WXK_NUMPAD_ADD;
constexpr int kKeypadMinus = WXK_NUMPAD_SUBTRACT;
constexpr int kKeypadPoint = WXK_NUMPAD_DECIMAL;

class RecordViewTest : public RecordWindowFixture {
 protected:
  // Types keys into the focused view and waits until `done` holds.
  static void Type(int key, int count = 1, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator keyboard;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(keyboard.Char(key, modifiers));
  }
  static void TypeAndSettle(int key, int modifiers = wxMOD_NONE) {
    Type(key, 1, modifiers);
    PumpEvents(120);
  }
  static void Click(wxWindow* window, const wxPoint& at) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->ClientToScreen(at));
    PumpEvents(30);
    mouse.MouseClick();
    PumpEvents(80);
  }
  static std::vector<int> CurrentTraces(RecordViewFrame* w) {
    return {w->recordView->GetCurrentTrace(), w->traceView->GetCurrentTrace(),
            w->frequencyView->GetCurrentTrace()};
  }
  static std::vector<int32_t> Picks(const SeismicRecord& record) {
    std::vector<int32_t> picks;
    for (unsigned i = 0; i < record.Traces->GetCount(); ++i) picks.push_back(record.Traces->Item(i)->Pick);
    return picks;
  }
  // A window row inside a filled VAR+ lobe of trace `i`: two rows in a row deflected at least
  // three pixels right, away from the 50-sample tic lines. -1 when there is none.
  static int LobeRow(const RecordView& view, int i) {
    const ScaledTrace& p = view.scaledTraces[static_cast<size_t>(i)];
    const int tm = view.geometry.context.timeMargin;
    for (size_t k = 1; k < p.size(); ++k) {
      const int y = tm + static_cast<int>(k) - view.ScrollOffset();
      if (y <= tm || y >= view.GetClientSize().y) continue;
      if ((static_cast<int>(k) + view.geometry.context.firstSample) % 50 == 0) continue;
      if (p[k - 1] >= 3 && p[k] >= 3) return y;
    }
    return -1;
  }
  // A spot of plain background: half way between the zero lines of traces 0 and 1, on the row of
  // the record's start (ten rows before time zero: no tic line).
  static wxPoint QuietSpot(const RecordView& view) {
    return {view.geometry.ZeroLineX(0) + view.geometry.context.traceSpacing / 2,
            view.geometry.context.timeMargin + 30};
  }
};

}  // namespace

TEST_F(RecordViewTest, CursorKeysFollowTheStepSchedule) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  Focus(view);
  const int tm = view->geometry.context.timeMargin;
  ASSERT_GT(view->GetClientSize().y, tm + 100);

  // 45 presses of '+' without a pause: 1 (showing the cursor at the top row), then steps of 1
  // up to press 19, of 2 from press 20 and of 4 from press 40.
  Type(kKeypadPlus, 45);
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 45; }));
  EXPECT_EQ(view->GetCursorRow(), tm + 18 + 20 * 2 + 6 * 4);
  // After half a second the step is 1 again; Shift makes a step ten times larger.
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 0; }));
  struct Press {
    int key;
    int modifiers;
    int move;
  };
  for (const Press& p : {Press{kKeypadMinus, wxMOD_SHIFT, -10}, Press{kKeypadPlus, wxMOD_NONE, 1},
                         Press{kKeypadPlus, wxMOD_SHIFT, 10}}) {
    const int before = view->GetCursorRow();
    Type(p.key, 1, p.modifiers);
    ASSERT_TRUE(RunUntil([&] { return view->GetCursorRow() != before; }));
    EXPECT_EQ(view->GetCursorRow(), before + p.move) << p.key << " " << p.modifiers;
  }
  // Any other key ends the run.
  TypeAndSettle(WXK_HOME);
  EXPECT_EQ(view->acceleration.Presses(), 0);
}

TEST_F(RecordViewTest, CursorAtTheTopRowReadsTheStartAndMinusThereHidesIt) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  Focus(view);
  const int tm = view->geometry.context.timeMargin;
  const wxPoint quiet = QuietSpot(*view);
  const SystemConfig& system = *SystemConfig::GetInstance();
  const wxColour background = ToWx(view->BackgroundRgb());
  EXPECT_EQ(PixelAt(CaptureWindow(view), quiet.x, tm), background);

  TypeAndSettle(kKeypadPlus);
  ASSERT_EQ(view->GetCursorRow(), tm);
  // The top row is the record's first sample: 10 ms before time zero.
  EXPECT_TRUE(window->GetStatusText(1).StartsWith("Record view: t=-10.000 ms, A/D="))
      << window->GetStatusText(1);
  EXPECT_TRUE(window->GetStatusText(1).EndsWith(" mV"));
  EXPECT_EQ(PixelAt(CaptureWindow(view), quiet.x, tm),
            ToWx(MarkerColourOver(system.PlotMarkerColour, view->BackgroundRgb())));

  TypeAndSettle(kKeypadMinus);
  EXPECT_EQ(view->GetCursorRow(), -1);
  EXPECT_EQ(window->GetStatusText(1), "Record view:  ");
  EXPECT_EQ(PixelAt(CaptureWindow(view), quiet.x, tm), background);
}

TEST_F(RecordViewTest, PointStoresThePickAtTheCursorAndRepaintsEveryView) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  const std::vector<int32_t> before = Picks(*window->record);
  Focus(view);
  // No cursor: nothing is picked.
  TypeAndSettle(kKeypadPoint);
  EXPECT_EQ(Picks(*window->record), before);

  Type(kKeypadPlus, 11);  // the cursor on the eleventh row: sample 10 of every trace
  ASSERT_TRUE(RunUntil([view] { return view->acceleration.Presses() == 11; }));
  TypeAndSettle(WXK_RIGHT);
  TypeAndSettle(WXK_RIGHT);
  ASSERT_EQ(view->GetCurrentTrace(), 2);
  bool tracePainted = false, frequencyPainted = false;
  window->traceView->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { tracePainted = true; e.Skip(); });
  window->frequencyView->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { frequencyPainted = true; e.Skip(); });
  TypeAndSettle(kKeypadPoint);
  std::vector<int32_t> expected = before;
  expected[2] = 10;
  EXPECT_EQ(Picks(*window->record), expected);
  EXPECT_TRUE(RunUntil([&] { return tracePainted && frequencyPainted; }));

  // The new pick's whisker, right of its circle, in the marker colour.
  const int x = view->geometry.ZeroLineX(2) + 7;
  const int y = view->geometry.context.timeMargin + 10;
  const wxColour marker = ToWx(MarkerColourOver(SystemConfig::GetInstance()->PlotMarkerColour,
                                                view->BackgroundRgb()));
  const wxImage image = CaptureWindow(view);
  EXPECT_TRUE(PixelAt(image, x, y) == marker || PixelAt(image, x, y - 1) == marker);
  SaveScreenshot(window, "record_window_cursor_and_pick");
  CloseAll();  // while the flags the paint handlers set still exist
}

TEST_F(RecordViewTest, TraceKeysWrapInARecordFileAndHomeScrollsToTheTop) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  Focus(view);
  struct Key {
    int key;
    int trace;
  };
  for (const Key& k : {Key{WXK_LEFT, 11}, Key{WXK_RIGHT, 0}, Key{WXK_END, 11}, Key{WXK_LEFT, 10},
                       Key{WXK_HOME, 0}, Key{WXK_RIGHT, 1}}) {
    TypeAndSettle(k.key);
    EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, k.trace)) << k.key;
  }
  view->Scroll(0, 20);
  PumpEvents(50);
  ASSERT_GT(view->ScrollOffset(), 0);
  TypeAndSettle(WXK_HOME);
  EXPECT_EQ(view->ScrollOffset(), 0);
}

TEST_F(RecordViewTest, HeaderClicksAndDragsSelectTraces) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  const RecordViewGeometry& g = view->geometry;
  const int band = g.context.timeMargin / 2;
  struct ClickAt {
    wxPoint at;
    int trace;  // the current trace afterwards
  };
  for (const ClickAt& c : {ClickAt{{g.ZeroLineX(5), band}, 5},
                           ClickAt{{g.ZeroLineX(8), g.context.timeMargin + 60}, 5},  // below the band
                           ClickAt{{g.context.axisMargin - 3, band}, 5},              // over the axis
                           ClickAt{{g.ZeroLineX(11), 1}, 11}}) {
    Click(view, c.at);
    EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, c.trace)) << c.at.x << "," << c.at.y;
  }
  wxUIActionSimulator mouse;
  mouse.MouseMove(view->ClientToScreen(wxPoint(g.ZeroLineX(2), band)));
  PumpEvents(30);
  mouse.MouseDown();
  for (int trace : {3, 5, 7}) {
    mouse.MouseMove(view->ClientToScreen(wxPoint(g.ZeroLineX(trace), band)));
    PumpEvents(40);
    EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, trace));
  }
  mouse.MouseUp();
  PumpEvents(40);
}

TEST_F(RecordViewTest, ThePictureAtComputedPoints) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  const RecordViewGeometry& g = view->geometry;
  const wxColour foreground = ToWx(SystemConfig::GetInstance()->PlotForegroundColour);
  const wxImage image = CaptureWindow(view);
  const wxPoint quiet = QuietSpot(*view);
  EXPECT_EQ(PixelAt(image, quiet.x, quiet.y), ToWx(view->BackgroundRgb()));
  const int lobe = LobeRow(*view, 0);
  ASSERT_GT(lobe, 0);
  EXPECT_EQ(PixelAt(image, g.ZeroLineX(0) + 1, lobe), foreground);
  // Time zero (sample 40 of the record) is a labelled tic: 10 pixels left of the axis.
  const int zero = g.context.timeMargin - g.context.firstSample;
  ASSERT_EQ(g.context.firstSample, -40);
  EXPECT_EQ(PixelAt(image, g.context.axisMargin - 1 - 5, zero), foreground);
  EXPECT_EQ(PixelAt(image, g.context.axisMargin - 1 - 5, zero + 1), ToWx(view->BackgroundRgb()));
  // The current-trace triangle's widest row, in the marker colour.
  EXPECT_EQ(PixelAt(image, g.ZeroLineX(0) - 3, 1),
            ToWx(MarkerColourOver(SystemConfig::GetInstance()->PlotMarkerColour, view->BackgroundRgb())));
}

TEST_F(RecordViewTest, EveryModeAndStyleOnScreen) {
  RecordViewFrame* window = Open();
  const char* const modes[] = {"enhanced", "normalize", "agc", "hyperbolic"};
  for (int mode = 0; mode < 4; ++mode) {
    window->viewOptions->Mode = mode;
    window->RefreshViews();
    SaveScreenshot(window, std::string("record_window_mode_") + modes[mode]);
    // Every mode draws the arrival of trace 0.
    EXPECT_GT(LobeRow(*window->recordView, 0), 0) << modes[mode];
  }
  window->viewOptions->Mode = 1;
  const char* const styles[] = {"var_plus", "var_minus", "wiggle", "dotted"};
  const wxColour foreground = ToWx(SystemConfig::GetInstance()->PlotForegroundColour);
  for (int style = 0; style < 4; ++style) {
    window->viewOptions->TraceStyle = style;
    window->RefreshViews();
    SaveScreenshot(window, std::string("record_window_style_") + styles[style]);
    // Inside a positive lobe: filled only in VAR+ (up to the pixel before the deflection, as
    // a line leaves out its end); the outline's point is drawn in the three others.
    RecordView* view = window->recordView;
    const int row = LobeRow(*view, 0);
    const int k = row - view->geometry.context.timeMargin;
    const int deflection = view->scaledTraces[0][static_cast<size_t>(k)];
    const wxImage image = CaptureWindow(view);
    const int x0 = view->geometry.ZeroLineX(0);
    EXPECT_EQ(PixelAt(image, x0 + 1, row) == foreground, style == 0) << styles[style];
    EXPECT_EQ(PixelAt(image, x0 + deflection - (style == 0 ? 1 : 0), row), foreground)
        << styles[style];
  }
  window->viewOptions->TraceStyle = 0;
  window->RefreshViews();
  const int fullHeight = window->recordView->GetVirtualSize().y;
  window->viewOptions->DecimationFactor = 2;
  window->RefreshViews();
  const int tm = window->recordView->geometry.context.timeMargin;
  EXPECT_NEAR(2 * (window->recordView->GetVirtualSize().y - tm), fullHeight - tm, 2);
  SaveScreenshot(window, "record_window_time_compression_2");
}

namespace {

// A project of three trace files, the second written by another project, shown two at a time.
class ProjectRecordTest : public RecordViewTest {
 protected:
  SeismicRecord* MakeProject() {
    traceDir = dir + "/traceFiles_0001";
    std::filesystem::create_directories(traceDir);
    project = Uuid::Generate();
    foreign = Uuid::Generate();
    auto* record = new SeismicRecord(nullptr, 2, true);
    record->RecordName = "co0001";
    for (unsigned n = 1; n <= 3; ++n) {
      TraceArray writer;
      writer.ProjectUuid = n == 2 ? &foreign : &project;
      writer.TraceFileCount = 3;
      auto trace = std::make_unique<Trace>(&writer, static_cast<int>(n), 0);
      trace->Samples = ShotSamples(static_cast<int>(n));
      trace->SampleInterval = kShotInterval;
      trace->Delay = kShotDelay;
      trace->StackCount = 1;
      EXPECT_EQ(trace->WriteTraceFile(traceDir, true, record), STATUS_OK) << n;
    }
    TraceArray& traces = *record->Traces;
    traces.TraceFilesDirectory = traceDir;
    traces.ProjectUuid = &project;
    traces.TraceFileCount = 3;
    EXPECT_EQ(traces.Item(0)->ReadTraceFile(traceDir, 1, record), STATUS_OK);
    EXPECT_EQ(traces.Item(1)->ReadTraceFile(traceDir, 2, record), ERR_TRACE_FOREIGN_PROJECT);
    return record;
  }
  static std::vector<uint32_t> Numbers(const RecordViewFrame* w) {
    return {w->traces->Item(0)->Number, w->traces->Item(1)->Number};
  }

  std::string traceDir;
  Uuid project, foreign;
};

}  // namespace

TEST_F(ProjectRecordTest, PagesOnlyBesideAnIdleAcquisitionWindowAndShowsForeignTracesRed) {
  RecordViewFrame* window = Open(MakeProject());
  RecordView* view = window->recordView;
  const int lobe = LobeRow(*view, 1);
  ASSERT_GT(lobe, 0);
  EXPECT_EQ(PixelAt(CaptureWindow(view), view->geometry.ZeroLineX(1) + 1, lobe),
            ToWx(NamedColours::kRed));

  // No acquisition window: Left and Right do nothing in a project record.
  Focus(view);
  TypeAndSettle(WXK_RIGHT);
  EXPECT_EQ(view->GetCurrentTrace(), 0);
  // An acquisition window on fake states, moved from state to state below.
  FakeStateLog stateLog;
  AcquisitionViewFrame::testStates = FakeStates(&stateLog);
  AcquisitionSetup acquisitionSetup;
  CableLayout acquisitionLayout(2);
  auto* acquisition = new AcquisitionViewFrame(parent, "Acquisition", new SeismicRecord(nullptr, 2, false),
                                               new ViewOptions(true), &acquisitionSetup, &acquisitionLayout);
  AcquisitionViewFrame::testStates = {};
  acquisition->Show();
  PumpEvents(100);
  window->Activate();  // back to the project's tab
  PumpEvents(100);
  Focus(view);

  struct Step {
    int state;  // the acquisition window's state
    int key;
    std::vector<uint32_t> files;
    int trace;
  };
  const Step steps[] = {
      {1, WXK_RIGHT, {1, 2}, 1},
      {1, WXK_RIGHT, {2, 3}, 1},  // paged forward
      {4, WXK_LEFT, {2, 3}, 1},   // armed: nothing
      {1, WXK_LEFT, {2, 3}, 0},
      {1, WXK_LEFT, {1, 2}, 0},   // paged back
      {1, WXK_LEFT, {1, 2}, 0},   // the first trace file: no wrap-around
      {2, WXK_END, {1, 2}, 1},
      {2, WXK_RIGHT, {2, 3}, 1},  // not armed yet: pages
  };
  for (const Step& s : steps) {
    wxCommandEvent move = MakeAcquisitionEvent(EVENT_ARM, s.state);
    acquisition->stateMachine->DoAction(move);
    ASSERT_EQ(acquisition->GetStateId(), s.state);
    TypeAndSettle(s.key);
    EXPECT_EQ(Numbers(window), s.files) << s.key << " in state " << s.state;
    EXPECT_EQ(CurrentTraces(window), std::vector<int>(3, s.trace)) << s.key << " in state " << s.state;
  }
  // The window goes before the setup and layout it was given.
  delete acquisition;
  PumpEvents(50);
}
