// The acquisition window in a main window, on fake states that record every action: queued
// events reach the state machine and the main window once each, the actions post their events,
// clearing asks first, the noise monitor opens once, a failed geophone test is reported with the
// operator's input range kept, the geophone analysis leaves the window painting, the context menus
// follow the state, closing clears field 2.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
#include <wx/msgdlg.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "FakeAcquisitionStates.h"
#include "MainWindowFixture.h"
#include "acquisition/AcquisitionEvents.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/GeophoneTester.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"
#include "records/SeismicRecord.h"
#include "records/TimePicker.h"
#include "records/TraceArray.h"

namespace {

using namespace quarlo_test;

class AcquisitionWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AcquisitionViewFrame::testStates = FakeStates(&log);
    MakeFrame();
    frame->Bind(EVT_ACQ_COMMAND, [this](wxCommandEvent& event) {
      mainWindowCodes.push_back(event.GetId());
      event.Skip();
    });
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    AcquisitionViewFrame::testStates = {};
  }

  // A new acquisition of four (or `traces`) traces with data, opened as the main window opens
  // one.
  AcquisitionViewFrame* Open(unsigned traces = 4) {
    auto* record = new SeismicRecord(&frame->cableLayout, traces, false);
    for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
      Trace* trace = record->Traces->Item(i);
      trace->Samples.assign(256, 0.0);
      for (size_t k = 20 + 8 * i; k < trace->Samples.size(); ++k) {
        trace->Samples[k] = 1000.0 * std::sin(0.3 * double(k - 20 - 8 * i)) * std::exp(-0.02 * double(k));
      }
      trace->SampleInterval = 1e-3;
      trace->StackCount = 1;
    }
    frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
    PumpEvents(50);
    window = dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
    return window;
  }

  // A menu command as the menu sends it: through the window's handler chain.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }

  int MainCount(int code) const {
    return static_cast<int>(std::count(mainWindowCodes.begin(), mainWindowCodes.end(), code));
  }

  void Forget() {
    log.actions.clear();
    mainWindowCodes.clear();
  }

  // Every item of a menu and its submenus, in order.
  static void Flatten(wxMenu* menu, std::vector<std::pair<int, bool>>& items) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->IsSeparator()) continue;
      items.emplace_back(item->GetId(), item->IsEnabled());
      if (item->GetSubMenu()) Flatten(item->GetSubMenu(), items);
    }
  }

  // Shows the window's popup (opened by `open`) and, while it is open, records its items and
  // saves a picture named `screen`, then presses Escape until it closed.
  std::vector<std::pair<int, bool>> PopupItems(const std::function<void()>& open, const std::string& screen) {
    std::vector<std::pair<int, bool>> items;
    wxMenu* shown = nullptr;
    auto onOpen = [&shown](wxMenuEvent& event) {
      if (!shown) shown = event.GetMenu();
      event.Skip();
    };
    window->Bind(wxEVT_MENU_OPEN, onOpen);
    bool returned = false;
    bool pictured = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (returned) return;
      if (!pictured) {
        if (shown) Flatten(shown, items);
        SaveScreenshot(frame, screen);
        pictured = true;
      }
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.Start(700);
    open();
    returned = true;
    timer.Stop();
    window->Unbind(wxEVT_MENU_OPEN, onOpen);
    EXPECT_TRUE(pictured) << screen;
    return items;
  }

  FakeStateLog log;
  std::vector<int> mainWindowCodes;
  AcquisitionViewFrame* window = nullptr;
};

TEST_F(AcquisitionWindowTest, QueuedEventsReachTheStateMachineAndTheMainWindowOnce) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(window->GetStateId(), IDLE);
  EXPECT_TRUE(window->IsAcquisitionFrame());
  EXPECT_TRUE(window->ShowSpreadMarkers());
  SaveScreenshot(frame, "acquisition_window_idle");
  Forget();

  for (int code : {EVENT_ARM, EVENT_SAVE, EVENT_RECORD_CHANGED, EVENT_FAILURE}) {
    wxQueueEvent(window, MakeAcquisitionEvent(code).Clone());
    PumpEvents(30);
    EXPECT_EQ(log.Count(code), 1) << code;
    EXPECT_EQ(MainCount(code), 1) << code;
  }
  // The refresh of the views stays in the window.
  wxQueueEvent(window, MakeAcquisitionEvent(EVENT_REFRESH_VIEWS).Clone());
  PumpEvents(30);
  EXPECT_EQ(log.Count(EVENT_REFRESH_VIEWS), 0);
  EXPECT_EQ(MainCount(EVENT_REFRESH_VIEWS), 0);

  // The actions and the setup change post their events through the same queue.
  Forget();
  const std::pair<int, int> actions[] = {{ID_ARM, EVENT_USER_ARM},
                                         {ID_GEOPHONE_TEST, EVENT_GEOPHONE_TEST},
                                         {ID_FORCE_TRIG, EVENT_FORCE_TRIG},
                                         {ID_DISARM, EVENT_CANCEL}};
  for (const auto& [id, code] : actions) {
    Command(id);
    PumpEvents(30);
    EXPECT_EQ(log.Count(code), 1) << id;
    EXPECT_EQ(MainCount(code), 1) << id;
  }
  window->RefreshSetup();
  PumpEvents(30);
  EXPECT_EQ(log.Count(EVENT_SETUP_CHANGED), 1);
  EXPECT_EQ(log.actions.size(), 5u);
}

// Answers a message box after checking its caption and question.
class ExpectQuestion : public wxExpectModal<wxMessageDialog> {
 public:
  ExpectQuestion(int answer, const wxString& caption, const wxString& question)
      : wxExpectModal<wxMessageDialog>(answer), caption_(caption), question_(question) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), caption_);
    EXPECT_EQ(dialog->GetMessage(), question_);
    return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
  }

 private:
  wxString caption_, question_;
};

TEST_F(AcquisitionWindowTest, ClearingTracesAsksFirst) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    int id;
    const char* caption;
    const char* question;
    std::vector<bool> cleared;  // per trace after Yes
  };
  const Case cases[] = {
      {ID_CLEAR_CURRENT_TRACE, "Confirm", "Clear current trace?", {true, false, false, false}},
      {ID_CLEAR_ACTIVE_TRACES, "Confirm", "Clear active traces?", {true, true, false, true}},
      {ID_CLEAR_ALL_TRACES, "Confirm?", "Clear all traces?", {true, true, true, true}},
  };
  TraceArray& traces = *window->record->Traces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    for (unsigned i = 0; i < traces.GetCount(); ++i) {
      traces.Item(i)->Samples.assign(64, 100.0);
      traces.Item(i)->StackCount = 1;
      traces.Item(i)->MapItem.on = i != 2;  // trace 3 inactive
    }
    Forget();
    wxTEST_DIALOG(Command(c.id), ExpectQuestion(wxNO, c.caption, c.question));
    PumpEvents(30);
    EXPECT_TRUE(log.actions.empty());
    EXPECT_EQ(traces.Item(0)->StackCount, 1u);

    wxTEST_DIALOG(Command(c.id), ExpectQuestion(wxYES, c.caption, c.question));
    PumpEvents(30);
    EXPECT_EQ(log.Count(EVENT_RECORD_CHANGED), 1);
    EXPECT_EQ(MainCount(EVENT_RECORD_CHANGED), 1);
    for (unsigned i = 0; i < traces.GetCount(); ++i) {
      EXPECT_EQ(traces.Item(i)->StackCount == 0, c.cleared[i]) << "trace " << i + 1;
      EXPECT_EQ(traces.Item(i)->Samples[10] == 0.0, c.cleared[i]) << "trace " << i + 1;
    }
  }
}

// SAVING as the cycle's: the answer of a save (value 0) clears the record and goes to IDLE; any
// other value leaves the record as it is.
class ClearingSave : public FakeState {
 public:
  ClearingSave(Acquisition_FSM* machine, FakeStateLog* log) : FakeState(machine, SAVING, log) {}
  int DoAction(wxCommandEvent& event) override {
    FakeState::DoAction(event);
    if (event.GetId() != EVENT_SAVED || event.GetInt() != 0) return 0;
    Machine()->Record()->ClearAll();
    return IDLE;
  }
};

TEST_F(AcquisitionWindowTest, TheStackJustSavedStaysShownWithTheRecordsOwnSamples) {
  AcquisitionViewFrame::testStates = [this](Acquisition_FSM* machine) {
    std::vector<std::unique_ptr<State>> states = FakeStates(&log)(machine);
    states[SAVING - 1] = std::make_unique<ClearingSave>(machine, &log);
    return states;
  };
  ASSERT_NE(Open(), nullptr);
  TraceArray& traces = *window->record->Traces;
  auto save = [&](int value) {
    wxQueueEvent(window, MakeAcquisitionEvent(EVENT_RECORD_CHANGED, SAVING).Clone());
    wxQueueEvent(window, MakeAcquisitionEvent(EVENT_SAVED, value).Clone());
    PumpEvents(50);
  };
  auto stacked = [&] {
    for (unsigned i = 0; i < traces.GetCount(); ++i) {
      traces.Item(i)->Samples.assign(256, 10.0 + i);
      traces.Item(i)->StackCount = 2;
    }
  };

  // A save answered without the record started anew: the record keeps its samples.
  stacked();
  const double* storage = traces.Item(1)->Samples.data();
  save(-1);
  EXPECT_FALSE(traces.SamplesLent());
  EXPECT_EQ(traces.Item(1)->Samples, std::vector<double>(256, 11.0));
  EXPECT_EQ(window->recordView->Traces(), &traces);

  // Saved and started anew: the views show the stack, which holds the record's own samples;
  // the record itself is empty.
  save(0);
  TraceArray* shown = window->recordView->Traces();
  ASSERT_NE(shown, &traces);
  EXPECT_EQ(window->traceView->Traces(), shown);
  EXPECT_EQ(shown->Item(1)->Samples.data(), storage) << "no second copy of the samples";
  EXPECT_EQ(shown->Item(1)->Samples, std::vector<double>(256, 11.0));
  EXPECT_EQ(shown->Item(1)->StackCount, 2u);
  EXPECT_TRUE(traces.IsClear());
  EXPECT_TRUE(traces.SamplesLent());
  EXPECT_EQ(window->GetStateId(), IDLE);

  // A command on what the screen shows acts on the stack, which stays shown with the record's
  // samples still lent to it: Auto pick picks the stack's traces, not the empty record's (the
  // picks against real shots are checked end to end).
  for (unsigned i = 0; i < shown->GetCount(); ++i) shown->Item(i)->Pick = -2;
  Command(ID_AUTO_PICK);
  PumpEvents(30);
  EXPECT_TRUE(traces.SamplesLent());
  EXPECT_EQ(window->recordView->Traces(), shown);
  EXPECT_EQ(shown->Item(1)->Samples.data(), storage);
  EXPECT_EQ(shown->Item(1)->Samples, std::vector<double>(256, 11.0));
  TimePicker picker;
  for (unsigned i = 0; i < shown->GetCount(); ++i) {
    const Trace* trace = shown->Item(i);
    EXPECT_EQ(trace->Pick, picker.Pick(trace->Samples, trace->SampleInterval, trace->Filter.NotchFrequency)) << i;
  }
  EXPECT_EQ(traces.Item(1)->Pick, -1);

  // A clear of the traces ends the stack shown, and so does a geophone test (one that fails
  // here, without a driver): the record has its samples back, zeroed.
  for (int id : {ID_CLEAR_ALL_TRACES, ID_RUN_GEOPHONE_TEST}) {
    SCOPED_TRACE(id);
    stacked();
    save(0);
    ASSERT_TRUE(traces.SamplesLent());
    if (id == ID_CLEAR_ALL_TRACES) {
      wxTEST_DIALOG(Command(id), ExpectQuestion(wxYES, "Confirm?", "Clear all traces?"));
    } else {
      Command(id);
    }
    PumpEvents(30);
    EXPECT_FALSE(traces.SamplesLent());
    EXPECT_EQ(traces.Item(0)->Samples, std::vector<double>(256, 0.0));
    EXPECT_EQ(window->recordView->Traces(), &traces);
  }
}

TEST_F(AcquisitionWindowTest, NoiseMonitorOpensOnceAndKeepsItsSettings) {
  ASSERT_NE(Open(), nullptr);
  frame->acquisitionSetup.NoiseMonitorGraphMin = -90;
  frame->acquisitionSetup.NoiseMonitorGraphMax = -20;
  frame->acquisitionSetup.NoiseMonitorPeakHoldTime = 3;
  frame->acquisitionSetup.NoiseMonitorThreshold = -40;
  // A stop without a monitor does nothing.
  Command(ID_STOP_NOISE_MONITOR);
  EXPECT_EQ(window->noiseMonitor, nullptr);
  EXPECT_EQ(frame->acquisitionSetup.NoiseMonitorThreshold, -40);

  Command(ID_START_NOISE_MONITOR);
  wxDialog* monitor = window->noiseMonitor;
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->IsShown());
  EXPECT_FALSE(monitor->IsModal());
  EXPECT_EQ(AcquisitionViewFrame::noiseGraphMin, -90);
  EXPECT_EQ(AcquisitionViewFrame::noiseGraphMax, -20);
  EXPECT_EQ(AcquisitionViewFrame::noisePeakHold, 3);
  EXPECT_EQ(AcquisitionViewFrame::noiseThreshold, -40);
  Command(ID_START_NOISE_MONITOR);
  EXPECT_EQ(window->noiseMonitor, monitor);

  // What the operator changed in the dialog is kept.
  AcquisitionViewFrame::noiseGraphMax = -10;
  AcquisitionViewFrame::noiseThreshold = -30;
  Command(ID_STOP_NOISE_MONITOR);
  EXPECT_EQ(window->noiseMonitor, nullptr);
  EXPECT_EQ(frame->acquisitionSetup.NoiseMonitorGraphMax, -10);
  EXPECT_EQ(frame->acquisitionSetup.NoiseMonitorThreshold, -30);
  EXPECT_EQ(frame->acquisitionSetup.NoiseMonitorGraphMin, -90);
}

TEST_F(AcquisitionWindowTest, FailedGeophoneTestIsReportedAndTheRecordStays) {
  ASSERT_NE(Open(), nullptr);
  frame->acquisitionSetup.VoltageRange = 3;
  frame->acquisitionSetup.InputGain = 2;
  SeismicRecord* own = window->record;
  TraceArray* ownTraces = window->traces;
  Forget();
  // Nothing listens: the test shot cannot be acquired.
  Command(ID_RUN_GEOPHONE_TEST);
  PumpEvents(50);
  ASSERT_EQ(log.actions.size(), 1u);
  EXPECT_EQ(log.actions[0].first, EVENT_FAILURE);
  EXPECT_EQ(static_cast<unsigned>(log.actions[0].second), 0x80000400u);
  EXPECT_EQ(frame->acquisitionSetup.VoltageRange, 3);
  EXPECT_EQ(frame->acquisitionSetup.InputGain, 2);
  EXPECT_EQ(window->record, own);
  EXPECT_EQ(window->traces, ownTraces);
  ASSERT_NE(window->testRecord, nullptr);
  EXPECT_TRUE(window->testRecord->RecordName.StartsWith("TEST_"));
  EXPECT_EQ(window->testTraces->GetCount(),
            static_cast<unsigned>(SystemConfig::GetInstance()->NumberOfChannels));

  // The end of the test frees the test record and the tester and leaves the record in place.
  Command(ID_END_GEOPHONE_TEST);
  EXPECT_EQ(window->testRecord, nullptr);
  EXPECT_EQ(window->testTraces, nullptr);
  EXPECT_EQ(window->geophoneTester, nullptr);
  EXPECT_EQ(window->record, own);
  Command(ID_END_GEOPHONE_TEST);  // no tester: nothing
  EXPECT_EQ(window->record, own);
}

// The geophone test's analysis runs off the window's thread: windows are repainted meanwhile
// while the status field shows the trace the analysis has come to, and the results are every
// channel's as one channel after the other gives them, labelled with its channel.
TEST_F(AcquisitionWindowTest, TheGeophoneAnalysisLeavesWindowsPaintingAndGivesTheSerialResults) {
  constexpr unsigned kTraces = 60;
  constexpr double kInterval = 1e-3;
  ASSERT_NE(Open(kTraces), nullptr);
  TraceArray* traces = window->traces;
  for (unsigned i = 0; i < kTraces; ++i) {
    Trace* trace = traces->Item(i);
    trace->MapItem.channel = static_cast<int>(kTraces - i);
    trace->SampleInterval = kInterval;
    trace->Samples.assign(512, 0.0);
    const double hz = 5.0 + 0.7 * i, z = 0.2 + 0.01 * i, w = 2 * M_PI * hz;
    for (size_t k = 0; k < trace->Samples.size(); ++k) {
      const double t = kInterval * static_cast<double>(k);
      trace->Samples[k] = std::round(-800 + 150 * std::sin(2 * M_PI * 50 * t + i) +
                                     (i % 7 == 4 ? 0.0 : 1e5 * std::exp(-z * w * t) * std::sin(w * std::sqrt(1 - z * z) * t)));
    }
  }
  // A window elsewhere on the screen that wants painting when the analysis starts.
  wxFrame probe(nullptr, wxID_ANY, "probe", wxPoint(600, 10), wxSize(120, 80));
  wxWindow canvas(&probe, wxID_ANY);
  probe.Show();
  PumpEvents(100);
  int painted = 0;
  canvas.Bind(wxEVT_PAINT, [&painted, &canvas](wxPaintEvent&) {
    wxPaintDC dc(&canvas);
    ++painted;
  });
  // What the window's status field held whenever its bar was painted: held by the handler too,
  // which stays bound to the bar after this test's body has returned.
  auto shown = std::make_shared<std::vector<wxString>>();
  wxStatusBar* bar = window->statusBar;
  ASSERT_NE(bar, nullptr);
  bar->Bind(wxEVT_PAINT, [shown, bar](wxPaintEvent& event) {
    shown->push_back(bar->GetStatusText(0));
    event.Skip();
  });
  canvas.Refresh();
  AcquisitionSetup setup = frame->acquisitionSetup;
  GeophoneTester tester(window, &setup, nullptr, window->record, traces);
  ASSERT_TRUE(tester.AnalyzeChannels());

  // Nothing but the analysis's own waiting lets the canvas paint before the call returns.
  EXPECT_GT(painted, 0);
  EXPECT_TRUE(std::any_of(shown->begin(), shown->end(),
                          [](const wxString& text) { return text.StartsWith("Analyzing trace #"); }))
      << shown->size() << " paints of the status bar";
  EXPECT_EQ(window->GetStatusText(0), "");
  ASSERT_EQ(tester.results.size(), kTraces);
  for (unsigned i = 0; i < kTraces; ++i) {
    EXPECT_EQ(tester.results[i].channel, static_cast<int>(kTraces - i));
    EXPECT_EQ(Responded(tester.results[i]), i % 7 != 4) << "trace " << i;
  }
  for (unsigned i : {0u, 4u, 33u, 59u}) {
    const SampleVector& samples = traces->Item(i)->Samples;
    const TestResult serial =
        GeophoneAnalysis::AnalyzeChannel(std::vector<double>(samples.begin(), samples.end()), kInterval);
    EXPECT_EQ(tester.results[i].frequency, serial.frequency) << "trace " << i;
    EXPECT_EQ(tester.results[i].damping, serial.damping) << "trace " << i;
    EXPECT_EQ(tester.results[i].peak, serial.peak) << "trace " << i;
    EXPECT_EQ(tester.results[i].peakIndex, serial.peakIndex) << "trace " << i;
  }
}

TEST_F(AcquisitionWindowTest, MenusFollowTheStateAndTheSurveyType) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    int state;
    std::vector<int> enabled;  // of Arm, Geophone test, Force trig, Disarm
  };
  const int actions[] = {ID_ARM, ID_GEOPHONE_TEST, ID_FORCE_TRIG, ID_DISARM};
  for (const Case& c : {Case{ARMED, {ID_FORCE_TRIG}}, Case{IDLE, {ID_ARM, ID_GEOPHONE_TEST}},
                        Case{ARM_PENDING, {ID_DISARM}}}) {
    wxCommandEvent move = MakeAcquisitionEvent(EVENT_TRANSFER, c.state);
    window->stateMachine->DoAction(move);
    ASSERT_EQ(window->GetStateId(), c.state);
    std::vector<std::pair<int, bool>> top = PopupItems(
        [this] {
          wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, 0);
          window->GetEventHandler()->ProcessEvent(menu);
        },
        c.state == ARMED ? "acquisition_window_menu_armed" : "acquisition_window_menu");
    ASSERT_FALSE(top.empty());
    for (int id : actions) {
      auto item = std::find_if(top.begin(), top.end(), [id](const auto& i) { return i.first == id; });
      ASSERT_NE(item, top.end()) << id;
      EXPECT_EQ(item->second, std::count(c.enabled.begin(), c.enabled.end(), id) == 1) << id;
    }
    const int clearItems[] = {ID_CLEAR_ALL_TRACES, ID_CLEAR_ACTIVE_TRACES, ID_CLEAR_CURRENT_TRACE};
    for (int id : clearItems) {
      EXPECT_EQ(std::count_if(top.begin(), top.end(), [id](const auto& i) { return i.first == id; }), 1);
    }
  }

  // Common offset: the Esc popup offers only "Clear active traces".
  frame->cableLayout.MeasureMode = 3;
  std::vector<std::pair<int, bool>> clear = PopupItems(
      [this] { Command(ID_CLEAR_TRACES_POPUP); }, "acquisition_window_clear_popup");
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_EQ(clear[0].first, ID_CLEAR_ACTIVE_TRACES);
  frame->cableLayout.MeasureMode = 0;
  clear = PopupItems([this] { Command(ID_CLEAR_TRACES_POPUP); }, "acquisition_window_clear_popup_all");
  EXPECT_EQ(clear.size(), 3u);
}

TEST_F(AcquisitionWindowTest, TheHeaderNamesTheChannelOfTheCurrentTrace) {
  // A new common-offset project on the kit's 28 channels: its single trace records channel 25,
  // and the window says so above the current trace.
  SystemConfig* system = SystemConfig::GetInstance();
  const int channels = system->NumberOfChannels;
  system->NumberOfChannels = 28;
  CableLayout& layout = frame->cableLayout;
  layout.NrOfActiveTraces = 1;
  layout.ResetTraceMap();
  ASSERT_EQ(layout.TraceMap[0].channel, 25);
  ASSERT_NE(Open(), nullptr);
  window->record->Traces->Item(0)->MapItem.channel = layout.TraceMap[0].channel;
  RecordView* view = window->recordView;
  ASSERT_NE(view, nullptr);
  view->SetCurrentTrace(0);
  view->Refresh();
  PumpEvents(50);
  const auto band = view->geometry.Header(*window->record->Traces, 0, 0, window->ShowSpreadMarkers());
  EXPECT_EQ(band.number.text, "1: Channel 25");
  SaveScreenshot(frame, "acquisition_window_channel_label");
  system->NumberOfChannels = channels;
}

TEST_F(AcquisitionWindowTest, AnOptimumOffsetRecordShowsOnScreenWhereTheNextShotGoes) {
  // The first of 24 traces shot, the second active: the label of the current (first) trace
  // leaves the second's filled square on the screen.
  frame->cableLayout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  ASSERT_NE(Open(24), nullptr);
  TraceArray& traces = *window->record->Traces;
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    traces.Item(i)->MapItem.stack = i == 1;
    traces.Item(i)->MapItem.channel = static_cast<int>(i) + 1;
  }
  RecordView* view = window->recordView;
  ASSERT_NE(view, nullptr);
  view->SetCurrentTrace(0);
  view->Refresh();
  PumpEvents(50);
  const wxImage picture = CaptureWindow(view);
  const SystemConfig& system = *SystemConfig::GetInstance();
  const int scroll = view->GetViewStart().y;
  ASSERT_EQ(scroll, 0);
  // The active trace's square, filled.
  EXPECT_EQ(PixelAt(picture, view->geometry.ZeroLineX(1), 4), ToWx(system.PlotForegroundColour));
  // The next trace's square, empty.
  EXPECT_EQ(PixelAt(picture, view->geometry.ZeroLineX(2), 4), ToWx(system.PlotBackgroundColour));
  // Made active itself, the current trace's square shows through its marker.
  traces.Item(0)->MapItem.stack = true;
  traces.Item(1)->MapItem.stack = false;
  view->Refresh();
  PumpEvents(50);
  EXPECT_EQ(PixelAt(CaptureWindow(view), view->geometry.ZeroLineX(0), 4),
            ToWx(MarkerColourOver(system.PlotMarkerColour, system.PlotForegroundColour)));
  traces.Item(0)->MapItem.stack = false;
  traces.Item(1)->MapItem.stack = true;
  view->Refresh();
  PumpEvents(50);
  SaveScreenshot(frame, "acquisition_window_optimum_offset_next_trace");
}

TEST_F(AcquisitionWindowTest, StateInFieldTwoClearedOnClose) {
  ASSERT_NE(Open(), nullptr);
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  ASSERT_NE(bar, nullptr);
  window->statusMessage.Show("<<< ARMED >>>", wxColour(0, 255, 0), wxColour(0, 0, 0));
  EXPECT_EQ(bar->GetFieldText(2), "<<< ARMED >>>");
  EXPECT_EQ(bar->fieldTexts[2]->GetBackgroundColour(), wxColour(0, 255, 0));
  window->Close();
  PumpEvents(50);
  EXPECT_EQ(bar->GetFieldText(2), "");
  EXPECT_EQ(bar->fieldTexts[2]->GetBackgroundColour(), wxColour(192, 192, 192));
  EXPECT_EQ(bar->fieldTexts[2]->GetForegroundColour(), wxColour(192, 192, 192));
  EXPECT_EQ(wxWindow::FindWindowByName("AcquisitionViewFrame"), nullptr);
}

}  // namespace
