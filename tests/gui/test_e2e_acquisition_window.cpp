// The acquisition window against the whole chain: boardsim (two standard boards, no hum, no
// drift, every geophone at 10 Hz and damping 0.3, board 1's at 14 Hz, one dead), the real
// primary and libkestrane.so, in a main window under Xvfb. The geophone test from IDLE writes a
// report that matches the simulator's phones and shows the test record; after it the window shows
// its own record again. Then two shots are armed, fired and stacked into the record view. On the
// simulator's default signals: a stack saved by itself is named in the state field and stays in
// the views, as the file holds it, until the next shot; Ctrl+S in optimum offset saves the
// record, which then closes without a question; and the tenth geophone test of a record replaces
// the oldest record and report as one pair.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeAcquisitionStates.h"
#include "GeophoneTruth.h"
#include "AcquisitionWindowEndToEnd.h"
#include "FilesFixture.h"
#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/ErrorMessage.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TimePicker.h"
#include "records/TraceArray.h"
#include "support/ScopedEnv.h"
#include "support/ScopedTempDir.h"
#include "support/RecordFile.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr int kChannels = 24;
constexpr int kDeadBoard = 0;
constexpr int kDeadSlot = 5;

TEST_F(AcquisitionWindowEndToEnd, GeophoneTestThenTwoStackedShots) {
  ScopedTempDir dir("acq-window-e2e");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  acq_test::InstrumentChain chain(dir.path.string(), 2, TwoBoardArgs("0", "10:0.3", truthDir));
  ASSERT_NO_FATAL_FAILURE(StartTwoBoards(chain));
  ASSERT_EQ(chain.Say("geophone 1 all 14 0.3").substr(0, 2), "ok");
  ASSERT_EQ(chain.Say("geophone " + std::to_string(kDeadBoard) + " " + std::to_string(kDeadSlot) + " dead").substr(0, 2),
            "ok");

  ScopedWorkingDirectory here(dir.path);
  SystemConfig::GetInstance()->NumberOfChannels = kChannels;
  MakeFrame();
  AcquisitionSetup& setup = frame->acquisitionSetup;
  setup.SampleInterval = 1000;
  setup.NoOfStacks = 4;
  setup.StackingMode = STACK_AUTO;
  setup.NoiseMonitorEnabled = 0;
  AcquisitionViewFrame* window = OpenAcquisitionWindow(kChannels);
  ASSERT_NE(window, nullptr);
  SeismicRecord* own = window->record;
  PumpEvents(200);

  // The report viewer is answered once it shows, with a picture of the test record behind it.
  bool viewerShown = false;
  bool testRecordShown = false;
  wxString report;
  wxTimer viewerTimer;
  viewerTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(top);
      if (!dialog || !dialog->IsModal() || !dialog->IsShown()) continue;
      if (!viewerShown) {
        // Behind the viewer the window shows the test record.
        testRecordShown = window->record == window->testRecord && window->testRecord != nullptr;
        if (auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("text", dialog))) report = text->GetValue();
        SaveScreenshot(frame, "acquisition_window_geophone_test");
        SaveScreenshot(dialog, "acquisition_window_geophone_report");
      }
      viewerShown = true;
      dialog->EndModal(wxID_OK);
    }
  });
  viewerTimer.Start(500);

  // The geophone test from IDLE.
  ASSERT_EQ(window->GetStateId(), 1);
  const std::string logName = RunGeophoneTest(window, dir.path);
  ASSERT_FALSE(logName.empty());
  viewerTimer.Stop();
  EXPECT_TRUE(viewerShown);
  EXPECT_TRUE(testRecordShown);
  EXPECT_NE(report.Find(wxString(logName)), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find("Damping constant"), wxNOT_FOUND) << report;
  EXPECT_EQ(window->record, own);

  const int testShot = LatestShot(truthDir);
  ASSERT_GT(testShot, 0);
  const std::vector<Phone> phones = ReadPhonesOfTwoBoards(truthDir, testShot);
  ASSERT_EQ(phones.size(), static_cast<size_t>(kChannels));
  const std::map<int, Row> rows = ReportRows((dir.path / logName).string());
  ASSERT_EQ(rows.size(), static_cast<size_t>(kChannels));
  const double bin = 1.0 / (512 * 1e-3);
  const int dead = kDeadBoard * 12 + kDeadSlot + 1;
  double smallestLive = 1e300;
  for (int c = 1; c <= kChannels; ++c) {
    const Row& r = rows.at(c);
    const Phone& p = phones[static_cast<size_t>(c - 1)];
    if (c == dead) continue;
    smallestLive = std::min(smallestLive, std::fabs(r.peak));
    EXPECT_NEAR(r.hz, p.hz, bin * 1.0001) << "channel " << c;
    EXPECT_NEAR(r.damping, p.damping, 0.02) << "channel " << c;
  }
  EXPECT_LT(std::fabs(rows.at(dead).peak), smallestLive / 10);
  EXPECT_FALSE(rows.at(dead).responded);

  // Two shots, armed from the window and fired by the simulator, stacked into the record view.
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  for (int shot = 1; shot <= 2; ++shot) {
    SCOPED_TRACE(shot);
    Command(window, ID_ARM);
    ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 4; }, 20000)) << window->stateMachine->GetStateName();
    EXPECT_FALSE(bar->GetFieldText(2).empty());
    if (shot == 1) SaveScreenshot(frame, "acquisition_window_armed");
    const std::string reply = chain.Say("fire");
    int fired = 0;
    ASSERT_EQ(std::sscanf(reply.c_str(), "ok shot %d", &fired), 1) << reply;
    ASSERT_TRUE(RunUntil([&] { return window->traces->Item(0)->StackCount == static_cast<unsigned>(shot) &&
                                      window->GetStateId() <= 4; },
                         30000))
        << window->stateMachine->GetStateName();
    PumpEvents(300);
    window->recordView->SetFocus();
    PumpEvents(100);
    EXPECT_NE(window->GetStatusText(0).Find(wxString::Format("S=%d", shot)), wxNOT_FOUND)
        << window->GetStatusText(0);
    SaveScreenshot(frame, shot == 1 ? "acquisition_window_shot" : "acquisition_window_two_shots");
    if (shot == 1) {
      // A trace swings at its first arrival and rests on its zero line before it (50 ms, or
      // less for an arrival that early).
      const std::vector<Phone> truth = ReadPhonesOfTwoBoards(truthDir, fired);
      ASSERT_EQ(truth.size(), static_cast<size_t>(kChannels));
      // The trace that rests longest before its arrival.
      int nearest = 0;
      for (size_t i = 1; i < truth.size(); ++i) {
        if (truth[i].firstArrival > truth[static_cast<size_t>(nearest)].firstArrival) nearest = static_cast<int>(i);
      }
      RecordView* view = window->recordView;
      const wxImage picture = CaptureWindow(view);
      const double dt = window->traces->Item(0)->SampleInterval;
      const int decimation = std::max(view->geometry.Decimation(), 1);
      auto rowOf = [&](double seconds) {
        return view->geometry.context.timeMargin + static_cast<int>(seconds / dt) / decimation - view->ScrollOffset();
      };
      auto offZeroLine = [&](int row) {
        int count = 0;
        const int x0 = view->geometry.ZeroLineX(nearest);
        const wxColour background = picture.IsOk() ? PixelAt(picture, 1, row) : wxColour();
        for (int dx = 3; dx < 14; ++dx) {
          for (int x : {x0 - dx, x0 + dx}) {
            for (int y = row; y < row + 4; ++y) count += PixelAt(picture, x, y) != background;
          }
        }
        return count;
      };
      const double arrival = truth[static_cast<size_t>(nearest)].firstArrival;
      int swing = 0;
      for (double t = arrival; t < arrival + 0.03; t += dt) swing = std::max(swing, offZeroLine(rowOf(t)));
      EXPECT_GT(swing, 0) << "trace " << nearest + 1 << " at " << arrival;
      EXPECT_EQ(offZeroLine(rowOf(arrival - std::min(0.05, arrival * 0.6))), 0) << "trace " << nearest + 1;
    }
  }
  Command(window, ID_DISARM);
  RunUntil([&] { return window->GetStateId() <= 2; }, 10000);
}

// The window on boardsim's default signals (drift, hum, offsets, noise) at 1 ms, one shot per
// arm and stacks of `stacks` shots; null (a failure noted) when it cannot be opened.
AcquisitionViewFrame* OpenOnDefaultSignals(QuarloFrame* frame, int stacks) {
  AcquisitionSetup& setup = frame->acquisitionSetup;
  setup.SampleInterval = 1000;
  setup.NoOfStacks = stacks;
  setup.StackingMode = STACK_SINGLE;  // one shot per arm
  setup.RearmMode = REARM_MANUAL;
  setup.NoiseMonitorEnabled = 0;
  auto* record = new SeismicRecord(&frame->cableLayout, kChannels, false);
  frame->CreateViewFrame("", record, new ViewOptions(frame->viewOptions), true);
  auto* window = dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(AcquisitionController::GetInstance()->DriverOpen);
  PumpEvents(200);
  return AcquisitionController::GetInstance()->DriverOpen ? window : nullptr;
}

TEST_F(AcquisitionWindowEndToEnd, AnAutomaticSaveNamesItsFileAndItsStackStaysOnScreenUntilTheNextShot) {
  ScopedTempDir dir("acq-window-saved");
  ScopedWorkingDirectory here(dir.path);
  acq_test::InstrumentChain chain(dir.path.string(), 2, {"--boards", "std,std"});
  ASSERT_NO_FATAL_FAILURE(StartWithMainWindow(chain, kChannels));
  AcquisitionViewFrame* window = OpenOnDefaultSignals(frame, 2);
  ASSERT_NE(window, nullptr);
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  const wxString name = window->record->RecordName + ".sg2";
  const std::string path = (fs::path(frame->WorkingFolder().utf8_string()) / name.utf8_string()).string();

  // Two shots fill the stack of two: the window saves it by itself.
  ASSERT_NO_FATAL_FAILURE(ArmAndFire(window, chain));
  ASSERT_TRUE(RunUntil([&] { return window->record->Traces->Item(0)->StackCount == 1 && window->GetStateId() <= 2; },
                       30000))
      << window->stateMachine->GetStateName();
  ASSERT_NO_FATAL_FAILURE(ArmAndFire(window, chain));
  ASSERT_TRUE(RunUntil([&] { return fs::exists(path) && window->GetStateId() == 1; }, 30000))
      << window->stateMachine->GetStateName();
  PumpEvents(300);

  // The state line names the file; the record starts again empty under its next name, but the
  // views keep the stack just saved, as the file holds it.
  EXPECT_EQ(bar->GetFieldText(2), "Saved " + name);
  EXPECT_TRUE(window->record->Traces->IsClear());
  EXPECT_NE(window->record->RecordName + ".sg2", name);
  TraceArray* shown = window->recordView->Traces();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown, window->record->Traces.get());
  const std::unique_ptr<SeismicRecord> saved = quarlo_test::ReadRecordFile(path);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(shown->GetCount(), saved->Traces->GetCount());
  for (unsigned t = 0; t < shown->GetCount(); ++t) {
    const Trace& on = *shown->Item(t);
    const Trace& in = *saved->Traces->Item(t);
    EXPECT_EQ(on.StackCount, 2u) << t;
    EXPECT_EQ(in.StackCount, 2u) << t;
    ASSERT_EQ(on.Samples.size(), in.Samples.size()) << t;
    size_t differing = 0;
    for (size_t i = 0; i < on.Samples.size(); ++i) differing += std::fabs(on.Samples[i] - in.Samples[i]) >= 1.0;
    EXPECT_EQ(differing, 0u) << "trace " << t + 1;
  }
  EXPECT_EQ(window->traceView->Traces(), shown);
  SaveScreenshot(frame, "acquisition_window_saved_stack");

  // The commands act on the stack shown, under the name it was saved with, and leave it on
  // screen: Print (its dialog cancelled here; the built program's printout is checked on paper
  // elsewhere), Auto pick, which picks the saved traces, and Save As, which writes them.
  const auto fromMenu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
  };
  wxTEST_DIALOG(fromMenu(wxID_PRINT), ExpectDialog<wxPrintDialogBase>(wxID_CANCEL));
  fromMenu(ID_AUTO_PICK);
  PumpEvents(200);
  EXPECT_EQ(window->recordView->Traces(), shown);
  int picked = 0;
  TimePicker picker;
  for (unsigned t = 0; t < shown->GetCount(); ++t) {
    const Trace* trace = saved->Traces->Item(t);
    EXPECT_EQ(shown->Item(t)->Pick, picker.Pick(trace->Samples, trace->SampleInterval, trace->Filter.NotchFrequency)) << t;
    picked += shown->Item(t)->Pick > 0 ? 1 : 0;
  }
  EXPECT_GT(picked, 0) << "the picks of the saved traces, not of an empty record";
  const std::string copy = (dir.path / "copy.sg2").string();
  wxTEST_DIALOG(fromMenu(wxID_SAVEAS), ExpectFile(copy));
  PumpEvents(200);
  const std::unique_ptr<SeismicRecord> written = quarlo_test::ReadRecordFile(copy);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->Traces->GetCount(), saved->Traces->GetCount());
  for (unsigned t = 0; t < written->Traces->GetCount(); ++t) {
    EXPECT_EQ(written->Traces->Item(t)->StackCount, 2u) << t;
    EXPECT_EQ(written->Traces->Item(t)->Samples, saved->Traces->Item(t)->Samples) << t;
  }
  EXPECT_EQ(written->Header.AcquisitionTime, saved->Header.AcquisitionTime);
  EXPECT_EQ(window->recordView->Traces(), shown);
  EXPECT_TRUE(window->record->Traces->IsClear());
  EXPECT_FALSE(window->record->Modified);

  // The next shot: the views show the new record, one shot deep.
  ASSERT_NO_FATAL_FAILURE(ArmAndFire(window, chain));
  ASSERT_TRUE(RunUntil([&] { return window->record->Traces->Item(0)->StackCount == 1 && window->GetStateId() <= 2; },
                       30000))
      << window->stateMachine->GetStateName();
  PumpEvents(300);
  EXPECT_EQ(window->recordView->Traces(), window->record->Traces.get());
  EXPECT_EQ(window->recordView->Traces()->Item(0)->StackCount, 1u);
  EXPECT_NE(bar->GetFieldText(2), "Saved " + name);
  Command(window, ID_DISARM);
  RunUntil([&] { return window->GetStateId() <= 2; }, 10000);
}

TEST_F(AcquisitionWindowEndToEnd, CtrlSInOptimumOffsetSavesTheRecordAndClosingAsksNothing) {
  ScopedTempDir dir("acq-window-optimum");
  ScopedWorkingDirectory here(dir.path);
  acq_test::InstrumentChain chain(dir.path.string(), 2, {"--boards", "std,std"});
  ASSERT_NO_FATAL_FAILURE(StartWithMainWindow(chain, kChannels));
  frame->cableLayout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  AcquisitionViewFrame* window = OpenOnDefaultSignals(frame, 4);
  ASSERT_NE(window, nullptr);
  const wxString name = window->record->RecordName + ".sg2";
  const std::string path = (fs::path(frame->WorkingFolder().utf8_string()) / name.utf8_string()).string();

  // One shot onto the first trace; the record waits for more.
  ASSERT_NO_FATAL_FAILURE(ArmAndFire(window, chain));
  ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 2 && window->record->Modified; }, 30000))
      << window->stateMachine->GetStateName();

  // Ctrl+S (File > Save) writes the record as it stands and says so.
  wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
  save.SetEventObject(frame);
  frame->ProcessWindowEvent(save);
  ASSERT_TRUE(RunUntil([&] { return fs::exists(path) && !window->record->Modified; }, 10000));
  PumpEvents(100);
  EXPECT_EQ(frame->GetQuarloStatusBar()->GetFieldText(2), "Saved " + name);
  EXPECT_EQ(window->GetStateId(), 2) << "the data stay to be shot on";
  // The record keeps its name; the next new record takes the next number.
  EXPECT_EQ(window->record->RecordName + ".sg2", name);
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, window->record->RecordNumber + 1);
  const std::unique_ptr<SeismicRecord> saved = quarlo_test::ReadRecordFile(path);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Traces->Item(0)->StackCount, 1u);

  // Closing: no question claims the record has not been saved.
  bool closed = false;
  wxTEST_DIALOG(closed = frame->CloseViewFrame(window),
                wxExpectDismissableModal<wxMessageDialog>(wxID_CANCEL).Optional());
  EXPECT_TRUE(closed) << "the close asked whether to save a saved record";
  PumpEvents(100);
}

// The tenth geophone test of a record: its record and its report replace the oldest of the nine
// pairs there, together under the pair's name; the other pairs stay as they were.
TEST_F(AcquisitionWindowEndToEnd, TheTenthGeophoneTestReplacesTheOldestPairWhole) {
  ScopedTempDir dir("acq-window-tenth-test");
  ScopedWorkingDirectory here(dir.path);
  acq_test::InstrumentChain chain(dir.path.string(), 2, {"--boards", "std,std"});
  ASSERT_NO_FATAL_FAILURE(StartWithMainWindow(chain, kChannels));
  frame->acquisitionSetup.SampleInterval = 1000;
  frame->acquisitionSetup.NoiseMonitorEnabled = 0;
  AcquisitionViewFrame* window = OpenAcquisitionWindow(kChannels);
  ASSERT_NE(window, nullptr);
  PumpEvents(200);

  // Nine earlier tests of this record; pair 4 is the oldest.
  const int number = SystemConfig::GetInstance()->RecordNumber;
  const auto pair = [&](int suffix, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "TEST_%04d-%d.%s", number, suffix, extension);
    return (dir.path / name).string();
  };
  const auto now = fs::file_time_type::clock::now();
  for (int suffix = 1; suffix <= 9; ++suffix) {
    for (const char* extension : {"sg2", "LOG"}) {
      WriteBytes(pair(suffix, extension), std::string("earlier ") + extension + " " + std::to_string(suffix));
      fs::last_write_time(pair(suffix, extension),
                          now - std::chrono::hours(suffix == 4 ? 100 : 10 - suffix));
    }
  }

  wxTimer viewerTimer;
  viewerTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(top);
      if (dialog && dialog->IsModal() && dialog->IsShown()) dialog->EndModal(wxID_OK);
    }
  });
  viewerTimer.Start(500);
  Command(window, ID_GEOPHONE_TEST);
  ASSERT_TRUE(RunUntil([&] {
    return window->geophoneTester == nullptr && window->GetStateId() == 1 &&
           SEG2_File::ProbeByteOrder(wxString::FromUTF8(pair(4, "sg2"))) == 1;
  }, 60000)) << window->stateMachine->GetStateName();
  PumpEvents(300);
  viewerTimer.Stop();

  // Pair 4 holds this test: the record of every channel and the report that names itself.
  const std::unique_ptr<SeismicRecord> saved = quarlo_test::ReadRecordFile(pair(4, "sg2"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kChannels));
  const std::string report = ReadBytes(pair(4, "LOG"));
  EXPECT_EQ(report.rfind(fs::path(pair(4, "LOG")).filename().string(), 0), 0u) << report;
  EXPECT_NE(report.find("Amplitude statistics"), std::string::npos) << report;
  // Nothing else was written: no record under a name of its own beside the pair.
  for (int suffix = 1; suffix <= 9; ++suffix) {
    if (suffix == 4) continue;
    for (const char* extension : {"sg2", "LOG"}) {
      EXPECT_EQ(ReadBytes(pair(suffix, extension)), std::string("earlier ") + extension + " " + std::to_string(suffix));
    }
  }
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TEST_", 0) != 0) continue;
    EXPECT_EQ(name.size(), fs::path(pair(1, "sg2")).filename().string().size()) << name;
  }
}

}  // namespace

// A geophone test on a full card (a small file system of the test's own): one box says why, and
// neither the test's record nor its report is left there; the test stays on screen, and F3 saves
// that same test, record and report together, once there is room. A card with room for the
// record but none for its report keeps neither either; F2 then arms and lets the test go.
TEST_F(AcquisitionWindowEndToEnd, AGeophoneTestOnAFullCardKeepsNeitherFileAndSaysWhyOnce) {
  ScopedTempDir dir("acq-window-full-card");
  acq_test::InstrumentChain chain(dir.path.string(), 2, {"--boards", "std,std"});
  ASSERT_NO_FATAL_FAILURE(StartWithMainWindow(chain, kChannels));
  const fs::path card = dir.path / "card";
  fs::create_directories(card);
  if (mount("tmpfs", card.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{card.string()};
  ScopedWorkingDirectory here(card);
  std::vector<std::string> boxes;
  const ErrorMessagePresenter previous = SetErrorMessagePresenter(
      [&](const wxString& text, const wxString& caption, MessageIcon) {
        boxes.push_back((caption + "|" + text).utf8_string());
      });
  struct Restore {
    ErrorMessagePresenter presenter;
    ~Restore() { SetErrorMessagePresenter(presenter); }
  } restore{previous};
  frame->acquisitionSetup.SampleInterval = 1000;
  frame->acquisitionSetup.NoiseMonitorEnabled = 0;
  AcquisitionViewFrame* window = OpenAcquisitionWindow(kChannels);
  ASSERT_NE(window, nullptr);
  PumpEvents(200);
  // The report's viewer is closed as the operator would.
  wxTimer viewerTimer;
  viewerTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(top);
      if (dialog && dialog->IsModal() && dialog->IsShown()) dialog->EndModal(wxID_OK);
    }
  });
  viewerTimer.Start(300);
  const int number = SystemConfig::GetInstance()->RecordNumber;
  const auto named = [&](int suffix, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "TEST_%04d-%d.%s", number, suffix, extension);
    return (card / name).string();
  };
  const auto onCard = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(card)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("TEST_", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto seen = [&] {
    std::string text = std::string(window->stateMachine->GetStateName()) + "; on the card:";
    for (const std::string& name : onCard()) text += " " + name;
    for (const std::string& box : boxes) text += "\nbox: " + box;
    return text;
  };
  // The test from the window's menu, until its save has failed (`failed`) and the window is at
  // rest again, still showing the test.
  const auto runFailingTest = [&](const std::function<bool()>& failed) {
    Command(window, ID_GEOPHONE_TEST);
    return RunUntil([&] { return failed() && window->testHeld && window->GetStateId() == 1; }, 60000);
  };
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();

  // The record does not fit: the box names the file and the cause, and nothing is left.
  ASSERT_TRUE(runFailingTest([&] { return !boxes.empty(); })) << seen();
  PumpEvents(300);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error [00020013h]|Error saving file: " + named(1, "sg2") + "\n" + std::strerror(ENOSPC));
  EXPECT_EQ(onCard(), std::vector<std::string>{});
  // The test is still what the window shows, and in memory.
  ASSERT_NE(window->testRecord, nullptr);
  EXPECT_EQ(window->record, window->testRecord);
  EXPECT_EQ(bar->GetFieldText(2), "Geophone test data");
  std::vector<std::vector<double>> tested;
  for (unsigned t = 0; t < window->testTraces->GetCount(); ++t) {
    const SampleVector& s = window->testTraces->Item(t)->Samples;
    tested.emplace_back(s.begin(), s.end());
  }
  ASSERT_EQ(tested.size(), static_cast<size_t>(kChannels));

  // Room again: F3 saves that same test, its record and its report together under its name.
  ASSERT_EQ(mount(nullptr, card.c_str(), nullptr, MS_REMOUNT, "size=1m"), 0) << std::strerror(errno);
  wxUIActionSimulator keyboard;
  keyboard.MouseMove(window->recordView->GetScreenRect().GetPosition() + wxPoint(20, 20));
  window->recordView->SetFocus();
  PumpEvents(100);
  ASSERT_TRUE(keyboard.Char(WXK_F3));
  ASSERT_TRUE(RunUntil([&] { return fs::exists(named(1, "LOG")) && window->geophoneTester == nullptr; }, 20000))
      << seen();
  PumpEvents(300);
  EXPECT_EQ(boxes.size(), 1u);
  const std::string test1 = fs::path(named(1, "sg2")).filename().string();
  const std::string report1 = fs::path(named(1, "LOG")).filename().string();
  EXPECT_EQ(onCard(), (std::vector<std::string>{report1, test1}));
  const std::unique_ptr<SeismicRecord> saved = quarlo_test::ReadRecordFile(named(1, "sg2"));
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kChannels));
  for (unsigned t = 0; t < saved->Traces->GetCount(); ++t) {
    EXPECT_EQ(saved->Traces->Item(t)->Samples, tested[t]) << "trace " << t + 1;
  }
  EXPECT_EQ(ReadBytes(named(1, "LOG")).rfind(report1, 0), 0u) << "the report names itself";
  EXPECT_EQ(bar->GetFieldText(2).utf8_string(), "Saved " + test1);
  EXPECT_FALSE(window->testHeld);
  EXPECT_NE(window->record, window->testRecord) << "the window shows its own record again";

  // Room for one more file only: the record is written, its report is not, and the record goes
  // again; one more box says why, and the test is held again.
  ASSERT_EQ(mount(nullptr, card.c_str(), nullptr, MS_REMOUNT, "size=1m,nr_inodes=4"), 0) << std::strerror(errno);
  ASSERT_TRUE(runFailingTest([&] { return boxes.size() == 2; })) << seen();
  PumpEvents(300);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error [00020013h]|Error saving file: " + named(2, "LOG") + "\n" + std::strerror(ENOSPC) +
                          "\nNeither " + fs::path(named(2, "sg2")).filename().string() + " nor its report is kept.");
  EXPECT_EQ(onCard(), (std::vector<std::string>{report1, test1}));
  EXPECT_EQ(window->record, window->testRecord);

  // F2 arms instead and lets the test go: the window shows the record it acquires into.
  frame->currentAcqRecord = window->savedRecord;  // as File > New leaves it: F2 goes to the acquisition
  keyboard.MouseMove(window->recordView->GetScreenRect().GetPosition() + wxPoint(20, 20));
  window->recordView->SetFocus();
  PumpEvents(100);
  ASSERT_TRUE(keyboard.Char(WXK_F2));
  ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 4 && window->geophoneTester == nullptr; }, 20000))
      << seen();
  EXPECT_FALSE(window->testHeld);
  EXPECT_EQ(window->record, frame->currentAcqRecord);
  EXPECT_EQ(window->testRecord, nullptr);
  Command(window, ID_DISARM);
  ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 1; }, 20000)) << seen();
  EXPECT_EQ(onCard(), (std::vector<std::string>{report1, test1}));
  EXPECT_EQ(boxes.size(), 2u);
  viewerTimer.Stop();
}
