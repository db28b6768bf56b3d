// The main window's system monitor (one tick a second from the instrument into the status bar,
// with the low-battery alarm and the automatic power-off) and the commands that end the program:
// Exit, Reboot system, Power off system and the automatic shutdown.
#include <wx/config.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/State.h"
#include "display/NamedColours.h"
#include "display/SystemMonitor.h"
#include "display/TranslatedFormat.h"
#include "gui/app/ControllerReadings.h"
#include "gui/app/OpenDialogs.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloApp.h"
#include "gui/app/QuarloFrame.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/ShutdownNotice.h"
#include "gui/app/WindowColours.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

namespace {

// The status bar's field that shows the acquisition state and the low-battery countdown.
constexpr int kCountdownField = 2;

// The application object whose exit flags the commands set; none when the running application
// is not the operator program's (window tests that make their own).
QuarloApp* RunningApp() { return dynamic_cast<QuarloApp*>(wxApp::GetInstance()); }

}  // namespace

SystemMonitor& QuarloFrame::Monitor() {
  static SystemMonitor monitor;
  return monitor;
}

void QuarloFrame::OnSystemMonitorTimer(wxTimerEvent&) {
  ReopenDriverWhenLost();
  AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
  QuarloStatusBar* bar = GetQuarloStatusBar();

  MonitorWindows windows;
  windows.acquisitionWindow = acquisition != nullptr;
  windows.acquisitionArmed =
      acquisition && acquisition->stateMachine && acquisition->GetStateId() == ARMED;
  if (auto* active = dynamic_cast<RecordViewFrame*>(GetActiveChild()); active && active->record) {
    windows.activeRecordWindow = true;
    windows.activeRecordFlags = active->record->WarningFlags;
  }
  windows.noisyTrigWarning = acquisitionSetup.NoisyTrigWarning;
  windows.earlyTrigWarning = acquisitionSetup.EarlyTrigWarning;
  if (currentAcqRecord) {
    if (currentAcqRecord->Project) {
      windows.acquisitionRecord = MonitorWindows::Record::Project;
      windows.projectName = currentAcqRecord->GetProjectName();
      if (currentAcqRecord->Traces) windows.traceFileCount = currentAcqRecord->Traces->TraceFileCount;
    } else {
      windows.acquisitionRecord = MonitorWindows::Record::Record;
      windows.recordNumber = currentAcqRecord->RecordNumber;
    }
  }
  windows.nextRecordNumber = SystemConfig::GetInstance()->RecordNumber;
  windows.measureModeName = cableLayout.GetMeasureModeName();
  windows.referenceChannel = cableLayout.ReferenceChannel;

  ControllerReadings readings(AcquisitionController::GetInstance());
  const MonitorTick tick = Monitor().Tick(readings, windows, auxBatteryVoltage, batteryVoltage);

  if (bar) {
    for (const FieldWrite& write : tick.writes) {
      if (write.field == kCountdownField) {
        // The countdown lies over the acquisition state, which shows again once it ends.
        bar->ShowCountdown(write.text.value_or(bar->GetFieldText(kCountdownField)),
                           ToWx(write.background.value_or(NamedColours::kLightGrey)));
        continue;
      }
      if (write.background) {
        bar->SetFieldColours(ToWx(*write.background), ToWx(NamedColours::kBlack), write.field);
      }
      if (write.text) bar->SetStatusText(*write.text, write.field);
    }
    if (tick.countdownEnded) bar->EndCountdown();
  }
  ShowConnection(bar);
  ShowShutdownCountdown(bar, tick);
  for (int i = 0; i < tick.beeps; ++i) wxBell();
  // Armed on boards that went away or lost the arm: the window must not go on saying armed.
  if (tick.boardsLost && windows.acquisitionArmed) {
    acquisition->stateMachine->PostEvent(EVENT_BOARDS_OFFLINE);
  }
  if (tick.stopAndSave && acquisition && acquisition->stateMachine) {
    acquisition->stateMachine->PostEvent(EVENT_STOP_AND_SAVE);
  }
  if (tick.autoShutdown) QueueEvent(new wxCommandEvent(wxEVT_MENU, ID_AUTO_SHUTDOWN));
}

void QuarloFrame::ShowShutdownCountdown(QuarloStatusBar* bar, const MonitorTick& tick) {
  const bool running = Monitor().shutdownCountdown < SystemMonitor::kCountdownStart;
  if (!running || !bar || destroying_ || IsBeingDeleted()) {
    if (shutdownNotice_) shutdownNotice_->Withdraw();
    return;
  }
  if (!shutdownNotice_) shutdownNotice_ = new ShutdownNotice(this);
  wxRect field;
  if (!bar->GetFieldRect(kCountdownField, field)) return;
  field.SetPosition(bar->ClientToScreen(field.GetPosition()));
  const std::optional<wxString> text = tick.TextOf(kCountdownField);
  const std::optional<RgbColour> background = tick.BackgroundOf(kCountdownField);
  shutdownNotice_->ShowOver(field, text ? *text : shutdownNotice_->Text(),
                            background ? ToWx(*background) : shutdownNotice_->Background());
}

bool QuarloFrame::RequestClose() {
  if (closeState_ != CloseState::None || destroying_ || IsBeingDeleted()) return false;
  closeState_ = CloseState::Requested;
  const bool closed = Close();
  closeState_ = CloseState::None;
  return closed;
}

void QuarloFrame::OnCloseGuard(wxCloseEvent& event) {
  switch (closeState_) {
    case CloseState::Requested:
      // The close an exit command asked for: on to the close rules.
      closeState_ = CloseState::Running;
      event.Skip();
      return;
    case CloseState::None:
      if (!event.CanVeto()) {
        event.Skip();
        return;
      }
      if (!RequestClose()) event.Veto();
      return;
    case CloseState::Asking:
    case CloseState::Running:
      // Timers and queued events run inside the questions of a close; a second close would ask
      // about windows the first may already have scheduled for deletion.
      if (event.CanVeto()) {
        event.Veto();
      } else {
        event.Skip();
      }
      return;
  }
}

bool QuarloFrame::ExitCommand(const char* logLine, const wxString& question,
                              const wxString& caption) {
  wxLogMessage("%s", logLine);
  if (closeState_ != CloseState::None || destroying_ || IsBeingDeleted()) return false;
  if (!question.empty() && promptBeforeExit) {
    closeState_ = CloseState::Asking;
    wxMessageDialog box(ProgramWindows::BoxParent(), question, caption, wxYES_NO | wxICON_QUESTION);
    const int answer = box.ShowModal();
    closeState_ = CloseState::None;
    if (answer != wxID_YES) return false;
  }
  return RequestClose();
}

void QuarloFrame::OnExit(wxCommandEvent&) {
  ExitCommand("QuarloFrame::OnExit", TranslatedFormat("Exit %s?", {"Quarlo"}), _("Exit"));
}

void QuarloFrame::OnReboot(wxCommandEvent&) {
  if (!ExitCommand("QuarloFrame::OnReboot", _("Reboot system?"), _("Shutdown"))) return;
  if (QuarloApp* app = RunningApp()) app->rebootOnExit = true;
}

void QuarloFrame::OnShutdown(wxCommandEvent&) {
  if (!ExitCommand("QuarloFrame::OnShutdown", _("Power off system?"), _("Shutdown"))) return;
  if (QuarloApp* app = RunningApp()) app->powerOffOnExit = true;
}

void QuarloFrame::OnAutoShutdown(wxCommandEvent&) {
  wxLogMessage("QuarloFrame::OnAutoShutdown");
  if (autoShutdown_ || destroying_ || IsBeingDeleted()) return;
  // The battery is spent: nothing may keep the instrument on, no question is asked.
  autoShutdown_ = true;
  if (QuarloApp* app = RunningApp()) app->powerOffOnExit = true;
  shutdownTimer_ = new wxTimer(this);
  // The tries run from the event queue, never inside the timer's own notification: the last one
  // deletes the timer with the window.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CallAfter([this] { ContinueAutoShutdown(); }); },
       shutdownTimer_->GetId());
  ContinueAutoShutdown();
}

void QuarloFrame::ContinueAutoShutdown() {
  // The window may only go once no dialog's event loop runs: each try ends the innermost dialogs
  // (their code goes on as after Cancel), and the next try looks again.
  if (destroying_ || IsBeingDeleted()) return;
  if (EndOpenDialogs() > 0 || closeState_ != CloseState::None) {
    if (!shutdownTimer_->IsRunning()) shutdownTimer_->Start(100);
    return;
  }
  shutdownTimer_->Stop();
  CloseTabsForShutdown();
  closeState_ = CloseState::Running;
  Close(true);
}

void QuarloFrame::CloseTabsForShutdown() {
  for (RecordViewFrame* window : RecordWindows()) {
    if (auto* acquisition = dynamic_cast<AcquisitionViewFrame*>(window)) {
      // Whatever it was doing, the instrument stops before its window goes.
      if (acquisition->GetStateId() > NOT_ARMED) AcquisitionController::GetInstance()->Disarm();
      Save(wxConfigBase::Get());
      RestoreConfig();
      currentAcqRecord = nullptr;
    }
    window->Close(true);
  }
}
