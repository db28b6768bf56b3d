// The noise monitor's windows under Xvfb against the fake driver: the modal dialog of the setup
// dialog with 24 bars and one loud channel (its bar, its held peak, the threshold line at its
// computed column and the red alert label, probed in the picture), the screenshot, the dialog
// without a driver, and the modeless dialog of the acquisition window with keypad keys typed
// into it, its acquisition keys passed on to the window and Esc hiding it.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/ControllerTest.h"
#include "display/QuarloIds.h"
#include "gui/record/NoiseMonitor.h"
#include "gui/record/NoiseMonitorDialog.h"
#include "records/CableLayout.h"
#include "records/ErrorMessage.h"
#include "records/TraceArray.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"

using quarlo_test::CaptureWindow;
using quarlo_test::PixelAt;
using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using Strings = std::vector<std::string>;

namespace {

constexpr int kBars = 24;
constexpr int kLoudBar = 5;
constexpr int kFull = 8388607;

const wxColour kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0);

// A sample `db` below full scale.
int Below(double db) { return static_cast<int>(std::lround(kFull * std::pow(10.0, -db / 20.0))); }

// A window that records the acquisition events that reach it (the acquisition window).
class RecordingFrame : public wxFrame {
 public:
  RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Acquisition", wxDefaultPosition, wxSize(300, 200)) {
    Bind(EVT_ACQ_COMMAND, [this](wxCommandEvent& e) { events.push_back(e.GetId()); });
  }
  std::vector<int> events;
};

class NoiseMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    previousPrompt_ = SetAcquisitionPrompt(&prompt);
    previousPresenter_ = SetErrorMessagePresenter(
        [this](const wxString& text, const wxString& caption, MessageIcon) {
          errors.push_back((caption + "|" + text).utf8_string());
        });
    traces.Resize(kBars, 10);
    for (int i = 0; i < kBars; ++i) traces.Item(static_cast<unsigned>(i))->MapItem = TraceMapItem(i + 1, 1, true, true);
  }
  void TearDown() override {
    PumpEvents(20);
    SetErrorMessagePresenter(previousPresenter_);
    SetAcquisitionPrompt(previousPrompt_);
    AcquisitionController::DestroyInstanceForTests();
  }

  NoiseMonitorDialog* Open(wxWindow* parent, bool startSampling) {
    return new NoiseMonitorDialog(parent, &traces, &graphMin, &graphMax, &peakHold, &threshold, &layout,
                                  startSampling);
  }
  static std::string Label(wxWindow* dialog, int id) {
    wxWindow* label = dialog->FindWindow(id);
    return label ? label->GetLabel().utf8_string() : std::string("(none)");
  }

  TraceArray traces;
  CableLayout layout{kBars};
  int graphMin = -120, graphMax = 0, peakHold = 5, threshold = -40;
  acq_test::RecordingPrompt prompt;
  Strings errors;

 private:
  AcquisitionPrompt* previousPrompt_ = nullptr;
  ErrorMessagePresenter previousPresenter_;
};

}  // namespace

TEST_F(NoiseMonitorTest, TheModalMonitorShowsTheLoudChannelAboveTheThresholdAndEndsWithEsc) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.channelSample = [](int channel) { return channel == kLoudBar ? Below(20) : 1000; };  // -20, -78.5 dB
  });
  NoiseMonitorDialog* dialog = Open(nullptr, true);
  NoiseMonitor* monitor = dialog->Monitor();
  EXPECT_EQ(monitor->Model().Bars(), static_cast<unsigned>(kBars));
  const int result = quarlo_test::ShowModalWith(dialog, [&] {
    ASSERT_TRUE(RunUntil([&] {
      return std::fabs(monitor->Model().Level(kLoudBar) + 20.0) < 0.01 && monitor->Model().Level(0) < -78 &&
             dialog->AlertShown();
    }));
    PumpEvents(200);  // drawn
    const NoiseGraphGeometry g = monitor->Geometry();
    const wxImage picture = CaptureWindow(monitor);
    const int loud = g.BarTop(kLoudBar) + 1;
    const int quiet = g.BarTop(0) + 1;
    const int between = g.BarTop(2) + 4;  // a row between two bars
    EXPECT_EQ(PixelAt(picture, g.XOf(-30), loud), kBlack) << "the loud bar";
    EXPECT_EQ(PixelAt(picture, g.XOf(-20), loud), kRed) << "its held peak";
    EXPECT_EQ(PixelAt(picture, g.XOf(-10), loud), kWhite) << "past its end";
    EXPECT_EQ(PixelAt(picture, g.XOf(-90), quiet), kBlack) << "a quiet bar";
    EXPECT_EQ(PixelAt(picture, g.XOf(-60), quiet), kWhite) << "past its end";
    EXPECT_EQ(PixelAt(picture, g.XOf(threshold), between), kRed) << "the threshold line";
    EXPECT_EQ(PixelAt(picture, g.XOf(threshold) + 3, between), kWhite);

    wxWindow* alert = dialog->FindWindow(ID_NOISE_ALERT);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetLabel(), "Threshold alert!");
    const wxImage whole = CaptureWindow(dialog);
    const wxRect at = alert->GetRect();
    EXPECT_EQ(PixelAt(whole, at.x + 2, at.y + 2), kRed) << "the alert label";
    EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_GRAPH_MIN), "-120");
    EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_GRAPH_MAX), "0");
    EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_PEAK_HOLD), "5");
    EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_THRESHOLD), "-40");
    quarlo_test::SaveDialogScreenshot(dialog, "noise_monitor");
    quarlo_test::PressEscape(dialog);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(monitor->IsMeasuring());
  delete dialog;
  const Strings sampling = fake_kestrane::CallsNamed("setSamplingState");
  EXPECT_EQ(sampling, (Strings{"setSamplingState(1)", "setSamplingState(0)"})) << "started, and stopped on close";
  EXPECT_EQ(fake_kestrane::CallsNamed("setupSampleAcquisition"), Strings{"setupSampleAcquisition(20, 512, 0)"});
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(NoiseMonitorTest, BeforeAnyAcquisitionTheMonitorMeasuresTheLayoutsChannelsAndNeverSaysOkOverNothing) {
  // The setup dialog's Show noise with no acquisition open has no traces: the layout's active
  // traces give the bars, and a loud channel among them raises the alert.
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.channelSample = [](int channel) { return channel == kLoudBar ? 300000 : 1000; };
  });
  layout.NrOfActiveTraces = 12;
  for (int j = 0; j < kBars; ++j) layout.TraceMap[static_cast<size_t>(j)].channel = j + 1;
  auto* dialog = new NoiseMonitorDialog(nullptr, nullptr, &graphMin, &graphMax, &peakHold, &threshold,
                                        &layout, true);
  EXPECT_EQ(dialog->Monitor()->Model().Bars(), 12u);
  int result = quarlo_test::ShowModalWith(dialog, [&] {
    EXPECT_TRUE(RunUntil([&] { return dialog->AlertShown(); }));
    EXPECT_EQ(Label(dialog, ID_NOISE_ALERT), "Threshold alert!");
    quarlo_test::PressEscape(dialog);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  delete dialog;

  // Nothing to measure at all: the label says an acquisition must be open, and keeps saying it.
  dialog = new NoiseMonitorDialog(nullptr, nullptr, &graphMin, &graphMax, &peakHold, &threshold, nullptr, true);
  EXPECT_EQ(dialog->Monitor()->Model().Bars(), 0u);
  result = quarlo_test::ShowModalWith(dialog, [&] {
    PumpEvents(200);
    EXPECT_EQ(Label(dialog, ID_NOISE_ALERT), "Open an acquisition");
    quarlo_test::SaveDialogScreenshot(dialog, "noise_monitor_without_channels");
    dialog->SetAlert(false, true);
    EXPECT_EQ(Label(dialog, ID_NOISE_ALERT), "Open an acquisition");
    quarlo_test::PressEscape(dialog);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  delete dialog;
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(NoiseMonitorTest, WithoutADriverTheDialogSaysSoAndFreezesAtTheFirstTick) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = false; });
  NoiseMonitorDialog* dialog = Open(nullptr, true);
  EXPECT_EQ(errors, Strings{"Error [80000001h]|No Kestrane driver detected!"});
  const int result = quarlo_test::ShowModalWith(dialog, [&] {
    EXPECT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }));
    EXPECT_EQ(prompt.boxes, Strings{"Error|Sampling is NOT active!"});
    EXPECT_FALSE(dialog->Monitor()->IsMeasuring());
    quarlo_test::PressEscape(dialog);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  delete dialog;
  EXPECT_TRUE(fake_kestrane::CallsNamed("setSamplingState").empty());
}

TEST_F(NoiseMonitorTest, SamplingThatPausesGoesOnMeasuringAndOnlySamplingThatStaysOffFreezes) {
  NoiseMonitorDialog* dialog = Open(nullptr, true);
  NoiseMonitor* monitor = dialog->Monitor();
  const auto sampling = [](bool on) { fake_kestrane::Configure([on](fake_kestrane::Script& s) { s.samplingOn = on; }); };
  const auto looks = [] { return fake_kestrane::CallsNamed("getSamplingState").size(); };
  const int result = quarlo_test::ShowModalWith(dialog, [&] {
    ASSERT_TRUE(RunUntil([&] { return monitor->Model().Level(0) > -139; }));
    // The boards take a set-up: sampling goes 1 -> 0 -> 1, seen off at several ticks.
    sampling(false);
    const size_t before = looks();
    ASSERT_TRUE(RunUntil([&] { return looks() >= before + 4; }));
    sampling(true);
    PumpEvents(300);
    EXPECT_TRUE(prompt.boxes.empty()) << prompt.boxes[0];
    EXPECT_TRUE(monitor->IsMeasuring());
    // Sampling stops for good: the graph freezes, and the operator is told.
    sampling(false);
    EXPECT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }, 10000));
    EXPECT_EQ(prompt.boxes, Strings{"Error|Sampling is NOT active!"});
    EXPECT_FALSE(monitor->IsMeasuring());
    quarlo_test::PressEscape(dialog);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  delete dialog;
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(NoiseMonitorTest, TheModelessMonitorTakesKeypadKeysPassesItsEventsOnAndHidesOnEsc) {
  // Armed: the instrument samples already; the monitor only watches.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.samplingOn = true; });
  graphMax = -20;
  auto* frame = new RecordingFrame;
  frame->Show();
  NoiseMonitorDialog* dialog = Open(frame, false);
  dialog->Show();
  NoiseMonitor* monitor = dialog->Monitor();
  monitor->SetFocus();
  ASSERT_TRUE(RunUntil([monitor] { return wxWindow::FindFocus() == monitor; }));
  ASSERT_TRUE(RunUntil([monitor] { return monitor->Model().Level(0) > -139; }));
  fake_kestrane::ClearCalls();

  wxUIActionSimulator keyboard;
  struct Press {
    int key, modifiers;
    int wantMin, wantMax;
  };
  const Press presses[] = {
      {WXK_NUMPAD_SUBTRACT, wxMOD_CONTROL, -120, -30},  // graph max down
      {WXK_NUMPAD_ADD, wxMOD_CONTROL, -120, -20},       // graph max up
      {WXK_NUMPAD_ADD, wxMOD_SHIFT, -110, -20},         // graph min up
      {WXK_NUMPAD_SUBTRACT, wxMOD_SHIFT, -120, -20},    // graph min down
  };
  for (const Press& p : presses) {
    ASSERT_TRUE(keyboard.Char(p.key, p.modifiers));
    EXPECT_TRUE(RunUntil([&] { return graphMin == p.wantMin && graphMax == p.wantMax; }, 3000))
        << "key " << p.key << " modifiers " << p.modifiers << ": " << graphMin << " " << graphMax;
  }
  // "+" (a key of the instrument's keyboard, Shift on a PC's) raises the threshold; Space would
  // pulse the test relay, but sampling is not the monitor's here.
  for (const int key : {int{'+'}, int{WXK_SPACE}}) {
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = key;
    monitor->HandleWindowEvent(typed);
  }
  EXPECT_EQ(threshold, -39);
  PumpEvents(100);
  EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_GRAPH_MIN), "-120");
  EXPECT_EQ(Label(dialog, ID_ACQSETUP_NOISE_THRESHOLD), "-39");
  EXPECT_TRUE(fake_kestrane::CallsNamed("setGeophoneTestRelayState").empty());

  // The acquisition keys act on the acquisition window; Esc also hides the monitor.
  for (const auto& [key, modifiers] : {std::pair{WXK_F3, wxMOD_NONE}, std::pair{WXK_F3, wxMOD_SHIFT},
                                       std::pair{WXK_F3, wxMOD_CONTROL}, std::pair{WXK_ESCAPE, wxMOD_NONE}}) {
    ASSERT_TRUE(keyboard.Char(key, modifiers));
    PumpEvents(50);
  }
  EXPECT_TRUE(RunUntil([&] { return frame->events.size() == 4; }, 3000));
  EXPECT_EQ(frame->events, (std::vector<int>{EVENT_SAVE, EVENT_SAVE_AS, EVENT_FORCE_SAVE, EVENT_CANCEL}));
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_FALSE(monitor->IsMeasuring());
  delete dialog;
  EXPECT_TRUE(fake_kestrane::CallsNamed("setSamplingState").empty()) << "sampling stays the instrument's";
  frame->Destroy();
}
