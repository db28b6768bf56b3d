// AcquisitionViewFrame: construction with the state machine and the driver's warm-up, the
// routing of acquisition events, the actions, clearing traces, the noise monitor and the
// geophone test's record swap.
#include "gui/record/AcquisitionViewFrame.h"

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <memory>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionEvtHandler.h"
#include "acquisition/AcquisitionRules.h"
#include "display/ContextMenus.h"
#include "display/GeophoneAnalysis.h"
#include "display/QuarloIds.h"
#include "gui/app/ProgramWindows.h"
#include "gui/record/GeophoneTester.h"
#include "gui/record/ModelMenu.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/ErrorMessage.h"
#include "gui/record/NoiseMonitorDialog.h"
#include "records/SeismicRecord.h"
#include "records/StatusCodes.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"


int AcquisitionViewFrame::noiseGraphMin = 0;
int AcquisitionViewFrame::noiseGraphMax = 0;
int AcquisitionViewFrame::noisePeakHold = 0;
int AcquisitionViewFrame::noiseThreshold = 0;
Acquisition_FSM::StateFactory AcquisitionViewFrame::testStates;

// clang-format off
wxBEGIN_EVENT_TABLE(AcquisitionViewFrame, RecordViewFrame)
  EVT_MENU(ID_RUN_GEOPHONE_TEST, AcquisitionViewFrame::OnRunGeophoneTest)
  EVT_MENU(ID_END_GEOPHONE_TEST, AcquisitionViewFrame::OnEndGeophoneTest)
  EVT_MENU(ID_CLEAR_ALL_TRACES, AcquisitionViewFrame::OnClearAllTraces)
  EVT_MENU(ID_CLEAR_ACTIVE_TRACES, AcquisitionViewFrame::OnClearActiveTraces)
  EVT_MENU(ID_CLEAR_CURRENT_TRACE, AcquisitionViewFrame::OnClearCurrentTrace)
  wx__DECLARE_EVT1(EVT_ACQ_COMMAND, wxID_ANY, wxCommandEventHandler(AcquisitionViewFrame::OnAcqCommand))
  EVT_MENU(ID_CLEAR_TRACES_POPUP, AcquisitionViewFrame::OnClearTracesPopup)
  EVT_CLOSE(AcquisitionViewFrame::OnClose)
  EVT_MENU(ID_ARM, AcquisitionViewFrame::OnArm)
  EVT_MENU(ID_GEOPHONE_TEST, AcquisitionViewFrame::OnGeophoneTest)
  EVT_MENU(ID_FORCE_TRIG, AcquisitionViewFrame::OnForceTrig)
  EVT_MENU(ID_DISARM, AcquisitionViewFrame::OnDisarm)
  EVT_MENU(ID_START_NOISE_MONITOR, AcquisitionViewFrame::OnStartNoiseMonitor)
  EVT_MENU(ID_STOP_NOISE_MONITOR, AcquisitionViewFrame::OnStopNoiseMonitor)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The failure code of a geophone test whose data could not be acquired.
constexpr int kGeophoneTestFailed = static_cast<int>(0x80000400u);

// The record's name, header and bookkeeping without its traces: the test record gets traces of
// its own, so the samples of a full record are never copied.
SeismicRecord* CopyWithoutTraces(const SeismicRecord& other) {
  auto* copy = new SeismicRecord(other.Layout, 0, other.Project);
  copy->RecordNumber = other.RecordNumber;
  copy->Modified = other.Modified;
  copy->RecordName = other.RecordName;
  copy->Header.Assign(other.Header);
  copy->ProjectName = other.ProjectName;
  copy->FileName = other.FileName;
  copy->WarningFlags = other.WarningFlags;
  copy->SelectedPosition = other.SelectedPosition;
  return copy;
}

// The record as a save wrote it, its traces the stack holding the samples `record` lends it.
// Its end does not write the stack's trace map over the one the record uses by then.
std::shared_ptr<SeismicRecord> SavedShot(SeismicRecord& record) {
  std::shared_ptr<SeismicRecord> shot(CopyWithoutTraces(record), [](SeismicRecord* saved) {
    saved->Traces = std::make_unique<TraceArray>();
    delete saved;
  });
  shot->Modified = false;
  shot->Traces = record.Traces->LendSamples();
  return shot;
}

}  // namespace

AcquisitionViewFrame::AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                           SeismicRecord* record, ViewOptions* options,
                                           AcquisitionSetup* setup, CableLayout* layout)
    : RecordViewFrame(parent, title, record, options, "AcquisitionViewFrame"),
      setup(setup),
      layout(layout),
      statusMessage(parent ? parent->GetStatusBar() : nullptr),
      untitled_(title.empty()) {
  ShowRecordName();
  if (untitled_) {
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      ShowRecordName();
      event.Skip();
    });
  }
  rules = CreateAcquisitionRules(this, setup, layout, record).release();
  if (testStates) {
    stateMachine = new Acquisition_FSM(this, &statusMessage, setup, record, rules, testStates);
  } else {
    stateMachine = new Acquisition_FSM(this, &statusMessage, setup, record, rules);
  }
  PushEventHandler(new AcquisitionEvtHandler(stateMachine));
  // The record's own save writes the record's samples: the stack it lent them to ends first.
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    EndSavedStack();
    event.Skip();
  }, wxID_SAVE);

  // The driver's warm-up; the window is usable without a driver, so every result is ignored.
  AcquisitionController* controller = AcquisitionController::GetInstance();
  controller->SetPowerSave(false);
  AcquisitionController::SetArmInputMode(setup->ArmInputMode, stateMachine);
  controller->SetArmOutputMode(*setup);
  controller->Setup(*setup);
  controller->Arm();
  wxMilliSleep(100);
  controller->Disarm();
  controller->SetPowerSave(true);
}

AcquisitionViewFrame::~AcquisitionViewFrame() {
  delete PopEventHandler();
  AcquisitionController::SetArmInputMode(0, nullptr);
  AcquisitionController::GetInstance()->SetPowerSave(true);
  // A window closed with the test record shown deletes its own record, not the test record.
  EndGeophoneTest();
  // The record goes with the window: its samples come back from the stack shown as they are.
  if (record && record->Traces) record->Traces->ReclaimSamples(true);
  delete stateMachine;
  stateMachine = nullptr;
  delete rules;
  rules = nullptr;
}

std::vector<wxWindow*> AcquisitionViewFrame::Views() {
  std::vector<wxWindow*> views;
  for (wxWindow* view : {static_cast<wxWindow*>(recordView), static_cast<wxWindow*>(traceView),
                         static_cast<wxWindow*>(frequencyView)}) {
    if (view) views.push_back(view);
  }
  return views;
}

int AcquisitionViewFrame::CurrentTrace() {
  return recordView ? recordView->GetCurrentTrace() : 0;
}

void AcquisitionViewFrame::PushEventHandlers() {
  RecordViewFrame::PushEventHandlers();
  for (wxWindow* view : Views()) view->PushEventHandler(new AcquisitionEvtHandler(stateMachine));
}

void AcquisitionViewFrame::PopEventHandlers() {
  for (wxWindow* view : Views()) {
    if (view->GetEventHandler() != view) delete view->PopEventHandler();
  }
  RecordViewFrame::PopEventHandlers();
}

// The views keep their pictures until the data are scaled again, so a repaint for changed data
// rescales first.
void AcquisitionViewFrame::Repaint() {
  ShowRecordName();
  RefreshViews();
}

// The tab of a window opened without a title carries the record's name, which changes with
// every record the cycle starts.
void AcquisitionViewFrame::ShowRecordName() {
  if (untitled_ && record && GetTitle() != record->RecordName) SetTitle(record->RecordName);
}

void AcquisitionViewFrame::RefreshSetup() {
  wxLogMessage("%s", _("AcquisitionViewFrame::RefreshSetup()"));
  stateMachine->PostEvent(EVENT_SETUP_CHANGED);
}

int AcquisitionViewFrame::GetStateId() const { return stateMachine->GetStateId(); }

void AcquisitionViewFrame::Queue(int code, int value) {
  wxQueueEvent(this, MakeAcquisitionEvent(code, value).Clone());
}

// Events.

void AcquisitionViewFrame::OnAcqCommand(wxCommandEvent& event) {
  wxLogMessage("Event: EVT_ACQ_COMMAND.%04X", static_cast<unsigned>(event.GetId()));
  if (event.GetId() == EVENT_REFRESH_VIEWS) {
    ShowRecordName();
    RefreshViews();
    return;
  }
  // The stack a save writes stays on screen while the state machine starts the next record,
  // without a copy: the record lends it its samples and has them back for the next shot.
  std::shared_ptr<SeismicRecord> shot;
  if (event.GetId() == EVENT_SAVED && GetStateId() == SAVING && record && record == OwnRecord() &&
      !record->Project && record->Traces && !record->Traces->IsClear()) {
    savedShot_.reset();
    shot = SavedShot(*record);
    if (holds_ > 0) shot->Traces->KeepLentSamples(true);
  }
  stateMachine->DoAction(event);
  if (shot) {
    if (record->Traces->IsClear()) {
      savedShot_ = std::move(shot);
      RefreshViews();
    } else {
      // Not started anew: the record keeps its samples as they were.
      record->Traces->ReclaimSamples(true);
    }
  } else if (savedShot_ && !StackShown()) {
    // The next shot's samples are in the record again: its data are shown from now on.
    savedShot_.reset();
  }
  event.Skip();  // on to the main window
}

bool AcquisitionViewFrame::StackShown() const {
  const SeismicRecord* own = OwnRecord();
  return savedShot_ && own && own == record && own->Traces && own->Traces->SamplesLent() &&
         own->Traces->IsClear();
}

void AcquisitionViewFrame::EndSavedStack() {
  if (!savedShot_) return;
  // Its end gives the record its samples back, zeroed (a command still holding it keeps its
  // own); the views show the record again.
  savedShot_.reset();
  RefreshViews();
}

std::shared_ptr<SeismicRecord> AcquisitionViewFrame::HoldShownRecord() {
  ++holds_;
  if (!StackShown()) return RecordViewFrame::HoldShownRecord();
  savedShot_->Traces->KeepLentSamples(true);
  return savedShot_;
}

void AcquisitionViewFrame::ReleaseShownRecord() {
  if (holds_ == 0 || --holds_ > 0 || !savedShot_) return;
  savedShot_->Traces->KeepLentSamples(false);
  if (!StackShown()) {
    // A shot came while the command ran: its data are shown from now on.
    savedShot_.reset();
    RefreshViews();
  }
}

SeismicRecord* AcquisitionViewFrame::OwnRecord() const {
  return testTraces && traces == testTraces ? savedRecord : record;
}

TraceArray* AcquisitionViewFrame::ShownTraces() {
  if (StackShown()) return savedShot_->Traces.get();
  return RecordViewFrame::ShownTraces();
}

void AcquisitionViewFrame::OnArm(wxCommandEvent&) { stateMachine->PostEvent(EVENT_USER_ARM); }

void AcquisitionViewFrame::OnGeophoneTest(wxCommandEvent&) {
  stateMachine->PostEvent(EVENT_GEOPHONE_TEST);
}

void AcquisitionViewFrame::OnForceTrig(wxCommandEvent&) { stateMachine->PostEvent(EVENT_FORCE_TRIG); }

void AcquisitionViewFrame::OnDisarm(wxCommandEvent&) { stateMachine->PostEvent(EVENT_CANCEL); }

void AcquisitionViewFrame::OnClose(wxCloseEvent& event) {
  statusMessage.Clear();
  event.Skip();
}

// Menus.

void AcquisitionViewFrame::OnContextMenu(wxContextMenuEvent& event) {
  ShowContextMenu(AcquisitionContextMenu(GetStateId(), layout ? layout->MeasureMode : 0), event);
}

void AcquisitionViewFrame::OnClearTracesPopup(wxCommandEvent&) {
  const std::unique_ptr<wxMenu> menu = MenuFromModel(ClearTracesMenu(layout ? layout->MeasureMode : 0));
  PopupMenu(menu.get(), wxPoint(GetSize().x / 2, GetSize().y / 2));
}

// Clearing traces.

bool AcquisitionViewFrame::Confirm(const wxString& caption, const wxString& question) {
  return wxMessageBox(question, caption, wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION,
                      ProgramWindows::BoxParent()) == wxYES;
}

void AcquisitionViewFrame::RecordCleared() {
  savedShot_.reset();
  stateMachine->PostEvent(EVENT_RECORD_CHANGED);
  UpdateViews();
  RepaintViews();
}

void AcquisitionViewFrame::OnClearAllTraces(wxCommandEvent&) {
  if (!Confirm(_("Confirm?"), _("Clear all traces?"))) return;
  wxLogMessage("%s", _("Clear all traces"));
  if (record) record->ClearAll();
  RecordCleared();
}

void AcquisitionViewFrame::OnClearActiveTraces(wxCommandEvent&) {
  if (!Confirm(_("Confirm"), _("Clear active traces?"))) return;
  wxLogMessage("%s", _("Clear active traces"));
  if (record) record->ClearActiveTraces();
  RecordCleared();
}

void AcquisitionViewFrame::OnClearCurrentTrace(wxCommandEvent&) {
  if (!Confirm(_("Confirm"), _("Clear current trace?"))) return;
  wxLogMessage("%s", _("Clear current trace"));
  if (traces) {
    if (Trace* trace = traces->Item(static_cast<unsigned>(CurrentTrace()))) trace->ClearData();
  }
  RecordCleared();
}

// The noise monitor.

void AcquisitionViewFrame::OnStartNoiseMonitor(wxCommandEvent&) {
  if (noiseMonitor) return;
  wxLogMessage("Start Noise Monitor");
  noiseGraphMin = setup->NoiseMonitorGraphMin;
  noiseGraphMax = setup->NoiseMonitorGraphMax;
  noisePeakHold = setup->NoiseMonitorPeakHoldTime;
  noiseThreshold = setup->NoiseMonitorThreshold;
  noiseMonitor = new NoiseMonitorDialog(this, traces, &noiseGraphMin, &noiseGraphMax, &noisePeakHold,
                                        &noiseThreshold, record ? record->Layout : layout, false);
  noiseMonitor->Show();
}

void AcquisitionViewFrame::OnStopNoiseMonitor(wxCommandEvent&) {
  if (!noiseMonitor) return;
  wxLogMessage("Stop Noise Monitor");
  noiseMonitor->Destroy();
  noiseMonitor = nullptr;
  setup->NoiseMonitorGraphMin = noiseGraphMin;
  setup->NoiseMonitorGraphMax = noiseGraphMax;
  setup->NoiseMonitorPeakHoldTime = noisePeakHold;
  setup->NoiseMonitorThreshold = noiseThreshold;
}

// The geophone test.

void AcquisitionViewFrame::OnRunGeophoneTest(wxCommandEvent&) {
  SystemConfig* config = SystemConfig::GetInstance();
  const int samples = GeophoneAnalysis::TestSampleCount(setup->SampleInterval, config->MaxSamplesPerTrace);
  // A test still held from before is let go first; the test's record is shown, not the last
  // saved stack, which gives the window's record its samples back.
  EndGeophoneTest();
  savedShot_.reset();
  testRecord = CopyWithoutTraces(*record);
  testRecord->Initialize(SystemConfig::GetTestRecordFileName());
  // The record is saved under the name chosen with its report's, in the working folder: after
  // nine tests the oldest pair is replaced whole, record and report alike.
  testRecord->SetFileName(testRecord->RecordName + ".sg2");
  // The test record is acquired now, not when the window's record was.
  testRecord->Header.AcquisitionTime = wxDateTime::Now();
  testRecord->Header.AcquisitionTime.SetMillisecond(0);
  testTraces = testRecord->Traces.get();
  testTraces->Resize(static_cast<unsigned>(std::max(config->NumberOfChannels, 0)), samples);
  // The test always tests every channel once, in order, whatever trace map a survey left.
  for (unsigned i = 0; i < testTraces->GetCount(); ++i) {
    TraceMapItem& item = testTraces->Item(i)->MapItem;
    item.channel = static_cast<int>(i + 1);
    item.polarity = 1;
    item.stack = true;
    item.on = true;
  }

  const int voltageRange = setup->VoltageRange;
  const int inputGain = setup->InputGain;
  setup->VoltageRange = 1;
  setup->InputGain = 0;
  geophoneTester = new GeophoneTester(this, setup, layout, testRecord, testTraces);
  if (geophoneTester->Run()) {
    savedRecord = record;
    savedTraces = traces;
    record = testRecord;
    traces = testTraces;
    UpdateViews();
    RepaintViews();
    Queue(EVENT_GEOPHONE_TEST_DONE);
    geophoneTester->Analyze();
    Queue(EVENT_CANCEL);
  } else {
    Queue(EVENT_FAILURE, kGeophoneTestFailed);
  }
  setup->VoltageRange = voltageRange;
  setup->InputGain = inputGain;
}

bool AcquisitionViewFrame::WriteWithRecord(SeismicRecord* saved, const wxString& path) {
  if (!saved || saved != testRecord || !geophoneTester) return true;
  return SaveTestReport(path);
}

bool AcquisitionViewFrame::SaveTestReport(const wxString& recordPath) {
  wxString reportPath;
  int error = 0;
  if (geophoneTester->SaveReport(recordPath, &reportPath, &error)) return true;
  // The test's record and its report are on the card together or not at all: the record just
  // written goes again, and one box says why.
  wxLogMessage("Could not write %s: %s is removed with it", reportPath, recordPath);
  {
    wxLogNull quiet;
    wxRemoveFile(recordPath);
  }
  ShowErrorMessage(ERR_OUTPUT_STREAM,
                   wxString::Format(_("Error saving file: %s"), reportPath) +
                       (error != 0 ? "\n" + wxSysErrorMsgStr(error) : wxString()) +
                       wxString::Format(_("\nNeither %s nor its report is kept."),
                                        wxFileName(recordPath).GetFullName()));
  return false;
}

void AcquisitionViewFrame::OnEndGeophoneTest(wxCommandEvent&) {
  if (!geophoneTester) return;
  const bool shown = traces == testTraces;
  EndGeophoneTest();
  // The views were scaled for the test record; they show the window's own record again.
  if (shown) {
    UpdateViews();
    RepaintViews();
  }
}

void AcquisitionViewFrame::EndGeophoneTest() {
  if (testTraces && traces == testTraces) {
    record = savedRecord;
    traces = savedTraces;
  }
  savedRecord = nullptr;
  savedTraces = nullptr;
  delete testRecord;
  delete geophoneTester;
  testRecord = nullptr;
  testTraces = nullptr;
  geophoneTester = nullptr;
}
