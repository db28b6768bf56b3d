// The main window's acquisition, setup, processing, view and print commands under Xvfb: what
// each sends to the acquisition window, the dialogs it opens on the main window's settings, what
// it refuses while armed or from a file's window, and the record it changes.
#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/printdlg.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/statbox.h>

#include "FilesFixture.h"
#include "QuarloTestApp.h"
#include "display/ViewBaseRules.h"
#include "display/QuarloIds.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "gui/geometry/LayoutGeometryDialog.h"
#include "gui/geometry/ReceiverSpreadDialog.h"
#include "gui/geometry/RecordGeometryDialog.h"
#include "gui/record/RecordView.h"
#include "gui/record/ViewOptionDialog.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "gui/setup/FilterDialog.h"
#include "gui/setup/HeaderInfoDialog.h"
#include "gui/setup/PreferencesDialog.h"
#include "records/FirFilter.h"
#include "acquisition/AcquisitionPrompt.h"
#include "gui/app/OpenDialogs.h"
#include "gui/app/QuarloApp.h"
#include "support/FileBytes.h"
#include "support/MoCatalog.h"
#include "support/ScopedEnv.h"

using namespace quarlo_test;

// The language command reaches QuarloApp::ChangeLanguage as in the program.
wxApp* quarlo_test::MakeTestApp() { return new QuarloTestApp; }

using Received = std::pair<int, int>;  // code, value

namespace {

constexpr int kStateIdle = 1;
constexpr int kStateNotArmed = 2;
constexpr int kStateArmed = 4;

class MainCommandsTest : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    MakeFrame();
  }

  // The settings file as the main window last saved it.
  std::string SettingsBytes() { return ReadBytes(settingsPath); }
};

}  // namespace

// Every message box and question of the acquisition as the program's prompt shows them: modal
// boxes on the main window, with their captions; a box ended from outside answers No.
TEST_F(MainCommandsTest, TheAcquisitionsBoxesShowOnTheMainWindow) {
  struct Box {
    const char* text;
    const char* caption;
    PromptIcon icon;
    bool question;
    const char* screen;
  };
  const Box boxes[] = {
      {"Delete last shot?", "Confirm?", PromptIcon::Question, true, "prompt_delete_last_shot"},
      {"All measurement boards must be available\nwhen arming the instrument.\n\nMore information "
       "is available on the About\npage from the Help menu.",
       "Measurement boards are not online", PromptIcon::Error, false, "prompt_boards_offline"},
      {"The measurement boards went away while\nthe instrument was armed: it is no longer armed.\nArm "
       "again once all boards are back.\n\nMore information is available on the About\npage from "
       "the Help menu.",
       "Measurement boards are not online", PromptIcon::Error, false, "prompt_boards_went_away"},
      {"End of roll-along. Move receiver array to new position", "Info message",
       PromptIcon::Information, false, "prompt_end_of_roll_along"},
      {"Sampling is NOT active!", "Error", PromptIcon::Warning, false, "prompt_sampling_not_active"},
      {"Error!\nChannel number 30 (trace 2) out of range.\nValid range [1,28]", "Error message",
       PromptIcon::Error, false, "prompt_channel_out_of_range"},
  };
  wxTheApp->SetTopWindow(frame);
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.screen);
    unsigned long shown = 0;
    frame->CallAfter([&] {
      shown = SaveScreenshotOfTitled(box.caption, box.screen, 10000);
      EndOpenDialogs();
    });
    if (box.question) {
      EXPECT_FALSE(CurrentAcquisitionPrompt().AskYesNo(box.text, box.caption));
    } else {
      CurrentAcquisitionPrompt().ShowMessage(box.text, box.caption, box.icon);
    }
    EXPECT_NE(shown, 0u) << "the box showed";
  }
}

// A box that shows while a dialog of the program runs modally belongs to that dialog, not to the
// main window (the toolkit raises a box's parent: the main window would cover the dialog): the
// acquisition's messages and questions and the status-code box alike; a box over a box belongs to
// that box.
TEST_F(MainCommandsTest, BoxesShowOnTheTopmostModalDialog) {
  wxTheApp->SetTopWindow(frame);
  // The window a window is transient for, as the X server has it.
  const auto owner = [](unsigned long window) {
    const std::string text =
        CommandOutput("xprop -id " + std::to_string(window) + " WM_TRANSIENT_FOR");
    const size_t at = text.find("# 0x");
    return at == std::string::npos ? 0ul : std::stoul(text.substr(at + 2), nullptr, 16);
  };
  struct Box {
    const char* caption;
    std::function<void()> show;
  };
  const Box boxes[] = {
      {"Error",
       [] {
         CurrentAcquisitionPrompt().ShowMessage("Sampling is NOT active!", "Error",
                                                PromptIcon::Warning);
       }},
      {"Confirm?", [] { CurrentAcquisitionPrompt().AskYesNo("Delete last shot?", "Confirm?"); }},
      {"Status",
       [] {
         QuarloApp::ShowMessageDialog("Sampling failed to start!", "Status", MessageIcon::Error);
       }},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.caption);
    wxDialog dialog(frame, wxID_ANY, "Modal setup", wxDefaultPosition, wxSize(300, 200));
    unsigned long dialogWindow = 0, shown = 0, shownOwner = 0, inner = 0, innerOwner = 0;
    dialog.CallAfter([&] {
      dialogWindow = WaitForWindow(getpid(), "Modal setup", 10000);
      frame->CallAfter([&] {
        shown = WaitForWindow(getpid(), box.caption, 10000);
        shownOwner = owner(shown);
        // A second box over the first belongs to the first, the topmost box.
        frame->CallAfter([&] {
          inner = WaitForWindow(getpid(), "Inner", 10000);
          innerOwner = owner(inner);
          EndOpenDialogs();
        });
        QuarloApp::ShowMessageDialog("Over the box", "Inner", MessageIcon::Information);
        EndOpenDialogs();
      });
      box.show();
      dialog.EndModal(wxID_OK);
    });
    dialog.ShowModal();
    ASSERT_NE(dialogWindow, 0u);
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(shownOwner, dialogWindow);
    ASSERT_NE(inner, 0u);
    EXPECT_EQ(innerOwner, shown);
  }
}

// The same hooks as the program's start-up (ProgramStartUp in test_app_startup.cpp).
TEST(TestApplication, TheTestApplicationInstallsTheProgramsHooks) {
  auto* app = dynamic_cast<QuarloTestApp*>(wxApp::GetInstance());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->MissingServices(), std::vector<std::string>{});
}

TEST_F(MainCommandsTest, ActionCommandsFeedTheActiveAcquisitionOrStartOne) {
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  stateLog.actions.clear();
  for (int id : {ID_ARM, ID_GEOPHONE_TEST, ID_FORCE_TRIG, ID_DISARM}) Command(id);
  PumpEvents(50);
  EXPECT_EQ(stateLog.Codes(), (std::vector<int>{27, 22, 4, 3}));

  // With a file's record in front only Arm acts: New without its dialog, which first closes
  // the acquisition in the background.
  RecordViewFrame* file = OpenTab(MakeRecord(2).release(), false, "file.sg2");
  stateLog.actions.clear();
  for (int id : {ID_GEOPHONE_TEST, ID_FORCE_TRIG, ID_DISARM}) Command(id);
  PumpEvents(50);
  EXPECT_TRUE(stateLog.actions.empty());
  std::vector<int> news;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    news.push_back(event.GetInt());
    event.Skip();
  }, wxID_NEW);
  WithoutDialogs([&] {
    Command(ID_ARM);
    PumpEvents(100);
  });
  EXPECT_EQ(news, (std::vector<int>{341}));
  AcquisitionViewFrame* fresh = frame->FindAcquisitionFrame();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(frame->currentAcqRecord, fresh->record);
  const std::vector<RecordViewFrame*> tabs = Tabs();
  EXPECT_EQ(tabs.size(), 2u);
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), file), tabs.end());
}

TEST_F(MainCommandsTest, StackedDataAndSavedNoticesReachTheActiveWindow) {
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  stateLog.actions.clear();
  Command(ID_DATA_STACKED);
  // The current trace's line in the status bar.
  const Trace* current = acquisition->record->Traces->Item(
      static_cast<unsigned>(acquisition->recordView->GetCurrentTrace()));
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(acquisition->GetStatusText(0), TraceInfoLine(*current));
  Command(ID_RECORD_SAVED);
  PumpEvents(50);
  EXPECT_EQ(stateLog.actions,
            (std::vector<Received>{{AcquisitionLink::EVENT_SAVED, 0}}));
}

TEST_F(MainCommandsTest, SetupRefusedFromAFileWindowAndWhileArmed) {
  const std::string before = SettingsBytes();
  // A file's record in front: a beep and nothing else.
  OpenTab(MakeRecord(2).release(), false, "file.sg2");
  WithoutDialogs([&] { Command(ID_SETUP_SAMPLING); });
  EXPECT_EQ(SettingsBytes(), before);
  WithoutDialogs([&] { frame->CloseViewFrame(dynamic_cast<RecordViewFrame*>(frame->GetActiveChild())); });
  PumpEvents(30);

  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  SetState(acquisition, kStateArmed);
  stateLog.actions.clear();
  const std::string armed = SettingsBytes();
  for (int id : {ID_SETUP_SAMPLING, ID_SETUP_RECEIVER_SPREAD, ID_SETUP_HEADER_INFO}) {
    wxTEST_DIALOG(Command(id),
                  ExpectMessage(wxID_OK,
                                "It is not possible to access acquisition\nrelated parameters "
                                "while the instrument is\narmed",
                                "Instrument is armed"));
  }
  PumpEvents(50);
  EXPECT_EQ(SettingsBytes(), armed);
  EXPECT_TRUE(stateLog.actions.empty());
  SetState(acquisition, kStateIdle);
}

TEST_F(MainCommandsTest, EverySetupCommandSavesAndTellsTheAcquisitionAlsoOnCancel) {
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  SeismicRecord* record = acquisition->record;
  stateLog.actions.clear();
  std::filesystem::remove(settingsPath);

  struct Case {
    int id;
    int answer;
    std::vector<int> codes;  // what the acquisition window hears
  };
  // OK on the setup pages also refreshes the window's setup (25) before the record change (20).
  const Case cases[] = {
      {ID_SETUP_SAMPLING, wxID_CANCEL, {20}},  {ID_SETUP_TRIG, wxID_OK, {25, 20}},
      {ID_SETUP_NOISE_MONITOR, wxID_CANCEL, {20}}, {ID_SETUP_FILTERS, wxID_CANCEL, {20}},
      {ID_SETUP_RECEIVER_SPREAD, wxID_CANCEL, {20}}, {ID_SETUP_LAYOUT_GEOMETRY, wxID_OK, {20}},
      {ID_SETUP_HEADER_INFO, wxID_OK, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::filesystem::remove(settingsPath);
    switch (c.id) {
      case ID_SETUP_RECEIVER_SPREAD:
        // Not armed but past idle (data in memory): channels and polarities fixed.
        SetState(acquisition, kStateNotArmed);
        record->SelectedPosition = 5;
        wxTEST_DIALOG(Command(c.id), ExpectDialog<ReceiverSpreadDialog>(c.answer, [&](auto* d) {
                        EXPECT_EQ(d->Rows().GetSetup().selectedPosition, 5);
                        EXPECT_EQ(d->Rows().GetTraces(), record->Traces.get());
                        EXPECT_EQ(d->Rows().GetList(), &frame->cableLayout.TraceMap);
                        EXPECT_EQ(d->Rows().GetSetup().rows, frame->cableLayout.NrOfActiveTraces);
                        EXPECT_EQ(d->Rows().GetSetup().columnMask, 3);
                        EXPECT_FALSE(d->Rows().IsTraceMapMode());
                      }));
        SetState(acquisition, kStateIdle);
        break;
      case ID_SETUP_LAYOUT_GEOMETRY:
        wxTEST_DIALOG(Command(c.id), ExpectDialog<LayoutGeometryDialog>(c.answer, [&](auto* d) {
                        EXPECT_EQ(d->GetRecord(), record);
                        EXPECT_EQ(d->GetChannelCount(), frame->cableLayout.NrOfActiveTraces);
                      }));
        break;
      case ID_SETUP_HEADER_INFO:
        wxTEST_DIALOG(Command(c.id), ExpectDialog<HeaderInfoDialog>(c.answer, [&](auto* d) {
                        EXPECT_EQ(d->GetHeader(), &record->Header);
                        record->Header.Client = "Setup client";
                      }));
        break;
      default:
        wxTEST_DIALOG(Command(c.id), ExpectDialog<AcquisitionSetupDialog>(c.answer));
        break;
    }
    PumpEvents(50);
    EXPECT_TRUE(std::filesystem::exists(settingsPath));
    EXPECT_EQ(stateLog.Codes(), c.codes);
    stateLog.actions.clear();
  }
  // The header's OK wrote its texts into the settings.
  EXPECT_NE(SettingsBytes().find("Setup client"), std::string::npos);
}

// A record number set in Preferences names the record the acquisition waits to shoot: the
// window hears that its record changed, whichever button closed the dialog.
TEST_F(MainCommandsTest, PreferencesTellTheAcquisitionItsRecordChanged) {
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  for (const int answer : {wxID_OK, wxID_CANCEL}) {
    SCOPED_TRACE(answer);
    stateLog.actions.clear();
    wxTEST_DIALOG(Command(ID_PREFERENCES), ExpectDialog<PreferencesDialog>(answer));
    PumpEvents(50);
    EXPECT_EQ(stateLog.Codes(), std::vector<int>{EVENT_RECORD_CHANGED});
  }
}

TEST_F(MainCommandsTest, SetupWithoutAWindow) {
  // Sampling turns a common-offset layout into a standard one before the dialog opens.
  frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
  wxTEST_DIALOG(Command(ID_SETUP_SAMPLING),
                ExpectDialog<AcquisitionSetupDialog>(wxID_CANCEL, [&](AcquisitionSetupDialog*) {
                  EXPECT_EQ(frame->cableLayout.MeasureMode, MEASURE_STANDARD);
                }));
  EXPECT_EQ(frame->setupPage, 0);
  // The spread form: the instrument's channels, nothing measured, every column.
  wxTEST_DIALOG(Command(ID_SETUP_RECEIVER_SPREAD),
                ExpectDialog<ReceiverSpreadDialog>(wxID_OK, [&](ReceiverSpreadDialog* d) {
                  EXPECT_EQ(d->Rows().GetTraces(), nullptr);
                  EXPECT_EQ(d->Rows().GetSetup().rows, SystemConfig::GetInstance()->NumberOfChannels);
                  EXPECT_EQ(d->Rows().GetSetup().highestStoredTrace, 0);
                  EXPECT_EQ(d->Rows().GetSetup().columnMask, 15);
                }));
  EXPECT_EQ(frame->setupPage, -1);
  // Header info without an acquisition: no dialog, the settings saved all the same.
  std::filesystem::remove(settingsPath);
  WithoutDialogs([&] { Command(ID_SETUP_HEADER_INFO); });
  EXPECT_TRUE(std::filesystem::exists(settingsPath));
}

TEST_F(MainCommandsTest, EditorsMarkTheRecordTheyEdited) {
  auto* fileRecord = MakeRecord(2).release();
  fileRecord->RecordName = "DAT_0003";
  RecordViewFrame* file = OpenTab(fileRecord, false, "DAT_0003.sg2");
  wxTEST_DIALOG(Command(ID_EDIT_HEADER_INFO), ExpectDialog<HeaderInfoDialog>(wxID_CANCEL));
  EXPECT_FALSE(fileRecord->Modified);
  wxTEST_DIALOG(Command(ID_EDIT_HEADER_INFO), ExpectDialog<HeaderInfoDialog>(wxID_OK));
  EXPECT_TRUE(fileRecord->Modified);
  fileRecord->Modified = false;
  // A file's record is titled by its name and marked modified, whatever the layout's survey.
  frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
  wxTEST_DIALOG(Command(ID_EDIT_LOCATIONS),
                ExpectDialog<RecordGeometryDialog>(wxID_OK, [&](RecordGeometryDialog* d) {
                  // The record's name heads the locations box.
                  bool titled = false;
                  for (wxWindow* child : d->GetChildren()) {
                    if (auto* box = dynamic_cast<wxStaticBox*>(child)) {
                      titled = titled || box->GetLabel().StartsWith("DAT_0003: ");
                    }
                  }
                  EXPECT_TRUE(titled);
                  EXPECT_EQ(d->GetRecord(), fileRecord);
                }));
  EXPECT_TRUE(fileRecord->Modified);
  fileRecord->Modified = false;
  WithoutDialogs([&] { frame->CloseViewFrame(file); });
  PumpEvents(30);
}

TEST_F(MainCommandsTest, HandedOnCommandsRunTheWindowsOwnHandlerOnce) {
  WithoutDialogs([&] {
    for (int id : {ID_AUTO_PICK, ID_CLEAR_PICKS, ID_MOVING_AVERAGE, ID_CROSS_CORRELATE}) {
      Command(id);
    }
  });
  RecordViewFrame* tab = OpenTab(MakeRecord(2).release(), false, "file.sg2");
  std::vector<int> ran;
  for (int id : {ID_AUTO_PICK, ID_CLEAR_PICKS, ID_MOVING_AVERAGE, ID_CROSS_CORRELATE}) {
    tab->Bind(wxEVT_MENU, [&ran](wxCommandEvent& event) { ran.push_back(event.GetId()); }, id);
  }
  for (int id : {ID_AUTO_PICK, ID_CLEAR_PICKS, ID_MOVING_AVERAGE, ID_CROSS_CORRELATE}) {
    Command(id);
    // Queued to the window by the main window when it reached it first.
    wxCommandEvent queued(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(queued);
  }
  PumpEvents(100);
  EXPECT_EQ(ran, (std::vector<int>{ID_AUTO_PICK, ID_AUTO_PICK, ID_CLEAR_PICKS, ID_CLEAR_PICKS,
                                   ID_MOVING_AVERAGE, ID_MOVING_AVERAGE, ID_CROSS_CORRELATE,
                                   ID_CROSS_CORRELATE}));
  // A window without such a handler: the command comes back and stops.
  RecordViewFrame* other = OpenTab(MakeRecord(2).release(), false, "other.sg2");
  ASSERT_NE(other, tab);
  Command(ID_AUTO_PICK);
  PumpEvents(100);
  EXPECT_EQ(ran.size(), 8u);
}

TEST_F(MainCommandsTest, FirFilterOpensAtALengthTheRecordTakesAndMarksTheRecordOnlyOnOk) {
  SeismicRecord* record = MakeRecord(2).release();
  OpenTab(record, false, "file.sg2");
  const std::vector<double> original(record->Traces->Item(0)->Samples.begin(), record->Traces->Item(0)->Samples.end());
  // The record is at 250 us: the default 31 taps cannot reach 100 Hz at 4 kHz, so the dialog
  // opens with a length that can, and one that could not is refused.
  wxTEST_DIALOG(Command(ID_FIR_FILTER),
                ExpectDialog<FilterDialog>(wxID_CANCEL, [](FilterDialog* d) {
                  EXPECT_EQ(d->GetOption(), 0);
                  EXPECT_EQ(d->GetFilter()->LP_Freq, 100);
                  EXPECT_GT(d->GetFilter()->Length, 31);
                  d->TransferDataToWindow();  // as showing it does
                  EXPECT_TRUE(d->TransferDataFromWindow()) << d->GetRefusal();
                  static_cast<wxSpinCtrl*>(d->FindWindow(ID_FIR_LENGTH))->SetValue(31);
                  EXPECT_FALSE(d->TransferDataFromWindow());
                  EXPECT_TRUE(d->GetRefusal().StartsWith("A filter of 31 taps cannot reach its cut-off"))
                      << d->GetRefusal();
                }));
  EXPECT_FALSE(record->Modified);
  EXPECT_EQ(record->Traces->Item(0)->Samples, original);
  // OK on what the dialog shows runs the filter.
  wxTEST_DIALOG(Command(ID_FIR_FILTER), ExpectDialog<FilterDialog>(wxID_OK, [](FilterDialog*) {}));
  EXPECT_TRUE(record->Modified);
  EXPECT_NE(record->Traces->Item(0)->Samples, original);
}

TEST_F(MainCommandsTest, FilterAndUnfilterRefuseWhileTheAcquisitionIsArmed) {
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  SetState(acquisition, kStateArmed);
  WithoutDialogs([&] {
    for (int id : {ID_FIR_FILTER, ID_UNFILTER}) Command(id);
  });
  EXPECT_FALSE(acquisition->record->Modified);
  // Not armed, the filter acts.
  SetState(acquisition, kStateNotArmed);
  wxTEST_DIALOG(Command(ID_FIR_FILTER), ExpectDialog<FilterDialog>(wxID_OK, [](FilterDialog* d) {
                  d->GetFilter()->Length = 1023;
                }));
  EXPECT_TRUE(acquisition->record->Modified);
  acquisition->record->Modified = false;
  SetState(acquisition, kStateIdle);
}

TEST_F(MainCommandsTest, VelocityAnalysisIsQueuedToTheRecordView) {
  WithoutDialogs([&] { Command(ID_VELOCITY_ANALYSIS); });
  RecordViewFrame* tab = OpenTab(MakeRecord(2).release(), false, "file.sg2");
  std::vector<int> ids;
  tab->recordView->Bind(EVT_VELOCITY_ANALYZER,
                        [&ids](wxCommandEvent& event) { ids.push_back(event.GetId()); });
  Command(ID_VELOCITY_ANALYSIS);
  PumpEvents(50);
  EXPECT_EQ(ids, (std::vector<int>{ID_RECORD_VIEW}));
}

TEST_F(MainCommandsTest, UnfilterReadsTheFileBackOnlyWhenAskedAndWhole) {
  const std::string path = data + "/shot.sg2";
  WriteRecordFile(path, 3);
  ASSERT_TRUE(frame->OpenSeg2File(path));
  auto* tab = dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  ASSERT_NE(tab, nullptr);
  SeismicRecord* record = tab->record;
  const std::vector<double> fromFile(record->Traces->Item(1)->Samples.begin(), record->Traces->Item(1)->Samples.end());
  auto filter = [&] {
    for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
      for (double& sample : record->Traces->Item(i)->Samples) sample *= 0.5;
    }
    record->Modified = true;
  };
  const auto question = [](int answer) {
    return ExpectMessage(answer, "Read back original data. Continue?", "Unfilter data");
  };

  // No: nothing read.
  filter();
  const std::vector<double> filtered(record->Traces->Item(1)->Samples.begin(), record->Traces->Item(1)->Samples.end());
  wxTEST_DIALOG(Command(ID_UNFILTER), question(wxID_NO));
  EXPECT_EQ(record->Traces->Item(1)->Samples, filtered);
  EXPECT_TRUE(record->Modified);

  // A file cut short: the error, and the filtered record as it was.
  const std::string whole = ReadBytes(path);
  WriteBytes(path, whole.substr(0, whole.size() / 2));
  wxTEST_DIALOG(Command(ID_UNFILTER), question(wxID_YES),
                ExpectDialog<wxMessageDialog>(wxID_OK, [](wxMessageDialog* box) {
                  EXPECT_EQ(box->GetTitle(), "Error message");
                  EXPECT_TRUE(box->GetMessage().StartsWith(
                      "Error!\nA failure with code 000"));
                }));
  EXPECT_EQ(record->Traces->GetCount(), 3u);
  EXPECT_EQ(record->Traces->Item(1)->Samples, filtered);
  EXPECT_TRUE(record->Modified);

  // Yes on the whole file: its samples back, the flag cleared.
  WriteBytes(path, whole);
  wxTEST_DIALOG(Command(ID_UNFILTER), question(wxID_YES));
  EXPECT_EQ(record->Traces->Item(1)->Samples, fromFile);
  EXPECT_EQ(record->Traces->Item(1)->Owner, record->Traces.get());
  EXPECT_FALSE(record->Modified);
}

TEST_F(MainCommandsTest, ViewOptionsWithoutAWindowAndWithAProject) {
  // No window: only the defaults change, nothing is written to "/RecordView" yet.
  const std::string before = SettingsBytes();
  wxTEST_DIALOG(Command(ID_VIEW_OPTIONS),
                ExpectDialog<ViewOptionDialog>(wxID_OK, [&](ViewOptionDialog* d) {
                  EXPECT_EQ(d->options, &frame->viewOptions);
                  d->options->NrOfTracesToDisplay = 12;
                }));
  EXPECT_EQ(frame->viewOptions.NrOfTracesToDisplay, 12);
  EXPECT_EQ(SettingsBytes(), before);

  // A project open: accepted options on any window open the project again with the new count.
  SystemConfig::GetInstance()->ProjectNumber = 3;
  SystemConfig::GetInstance()->Save(wxConfigBase::Get(false));
  frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
  frame->cableLayout.NrOfActiveTraces = 4;
  frame->viewOptions.NrOfTracesToDisplay = 24;
  frame->viewOptions.ShowLayoutGeometry = false;
  frame->viewOptions.Save(wxConfigBase::Get(false));
  frame->cableLayout.Save(wxConfigBase::Get(false));
  WithoutDialogs([&] { Command(wxID_NEW, 341); });
  AcquisitionViewFrame* project = frame->FindAcquisitionFrame();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->record->Traces->GetCount(), 24u);
  OpenTab(MakeRecord(2).release(), false, "file.sg2");
  wxTEST_DIALOG(Command(ID_VIEW_OPTIONS),
                ExpectDialog<ViewOptionDialog>(wxID_OK, [&](ViewOptionDialog* d) {
                  EXPECT_NE(d->options, &frame->viewOptions);
                  d->options->NrOfTracesToDisplay = 12;
                }));
  PumpEvents(50);
  AcquisitionViewFrame* reopened = frame->FindAcquisitionFrame();
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->record->Project);
  EXPECT_EQ(reopened->record->GetProjectName(), data + "/co0003.prj");
  EXPECT_EQ(reopened->record->Traces->GetCount(), 12u);
}

TEST_F(MainCommandsTest, PageSetupAndPrintCancelledChangeNothing) {
  const wxPoint topLeft = frame->pageSetupData.GetMarginTopLeft();
  const wxPoint bottomRight = frame->pageSetupData.GetMarginBottomRight();
  EXPECT_EQ(topLeft, wxPoint(15, 10));
  EXPECT_EQ(bottomRight, wxPoint(0, 10));
  wxTEST_DIALOG(Command(wxID_SETUP), ExpectDialog<wxPageSetupDialogBase>(wxID_CANCEL));
  EXPECT_EQ(frame->pageSetupData.GetMarginTopLeft(), topLeft);
  EXPECT_EQ(frame->pageSetupData.GetMarginBottomRight(), bottomRight);

  OpenTab(MakeRecord(2).release(), false, "file.sg2");
  frame->printData.SetNoCopies(3);
  wxTEST_DIALOG(Command(wxID_PRINT), ExpectDialog<wxPrintDialogBase>(wxID_CANCEL));
  EXPECT_EQ(frame->printData.GetNoCopies(), 3);
}

TEST_F(MainCommandsTest, LanguageDialogOffersEnglishAndSwedishAndCancelKeepsTheMenus) {
  wxMenuBar* before = frame->GetMenuBar();
  wxTEST_DIALOG(Command(ID_LANGUAGE),
                ExpectDialog<wxSingleChoiceDialog>(wxID_CANCEL, [](wxSingleChoiceDialog* d) {
                  EXPECT_EQ(d->GetTitle(), "Language");
                  d->Show();
                  PumpEvents(100);
                  SaveScreenshot(d, "language_dialog");
                  d->Hide();
                }));
  EXPECT_EQ(frame->GetMenuBar(), before);
}

TEST_F(MainCommandsTest, ChoosingSwedishRebuildsTheMenusTranslated) {
  // The language command looks for catalogs inside the installation directory.
  const std::filesystem::path install = dir + "/installation";
  WriteMoCatalog(install / "locale/sv/LC_MESSAGES/i18n.mo",
                 {{"&File", "&Arkiv"}, {"&Edit", "&Redigera"}});
  ScopedEnv path("QUARLO_PATH", install.string());
  auto choose = [&](int index) {
    wxTEST_DIALOG(Command(ID_LANGUAGE),
                  ExpectDialog<wxSingleChoiceDialog>(wxID_OK, [index](wxSingleChoiceDialog* d) {
                    d->SetSelection(index);
                  }));
  };
  choose(1);  // Swedish
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&Arkiv");
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(1), "&Redigera");
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(2), "&View") << "no catalog entry: the text stays";
  EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 7u);
  choose(0);  // English: no catalog, the program's own texts
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&File");
}

TEST_F(MainCommandsTest, TheArmedRefusalOnScreen) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing";
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  SetState(acquisition, kStateArmed);
  // The toolkit's message box is found on the screen by its title, captured and closed.
  unsigned long box = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (box) return;
    box = SaveScreenshotOfTitled("Instrument is armed", "armed_refusal", 1000);
    if (box) {
      timer.Stop();
      RequestClose(box);
    }
  });
  timer.Start(300);
  Command(ID_SETUP_TRIG);
  timer.Stop();
  EXPECT_NE(box, 0u);
  SetState(acquisition, kStateIdle);
}
