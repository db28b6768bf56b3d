// The main window's acquisition and setup commands: the Action menu fed to the acquisition
// window's state machine, the stacked-data and saved notices, the Setup menu's dialogs on the
// settings the main window owns, the Edit menu's header and location editors, the preferences,
// the file manager and the language choice.
#include "gui/app/QuarloFrame.h"

#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <memory>
#include <utility>

#include "acquisition/AcquisitionController.h"
#include "display/CommandRules.h"
#include "display/NamedColours.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloApp.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/WindowColours.h"
#include "gui/geometry/LayoutGeometryDialog.h"
#include "gui/geometry/ReceiverSpreadDialog.h"
#include "gui/geometry/RecordGeometryDialog.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "gui/setup/HeaderInfoDialog.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

using CommandRules::kStateIdle;
using CommandRules::kStateNotArmed;

// The global configuration, made when there is none.
wxConfigBase* GlobalConfig() { return wxConfigBase::Get(); }

// The status bar's GPS field, which also tells whether the acquisition server is reachable.
constexpr int kGpsField = 7;
constexpr int kConnectedNoticeTicks = 5;

int HighestTraceFile(const SeismicRecord* record) {
  return record && record->Traces ? record->Traces->TraceFileCount : 0;
}

}  // namespace

AcquisitionViewFrame* QuarloFrame::ActiveAcquisitionFrame() {
  auto* window = dynamic_cast<AcquisitionViewFrame*>(GetActiveChild());
  return window && window->IsAcquisitionFrame() ? window : nullptr;
}

void QuarloFrame::PostToActiveAcquisition(int code) {
  if (AcquisitionViewFrame* window = ActiveAcquisitionFrame()) {
    AcquisitionLink::PostEvent(window, code);
  }
}

void QuarloFrame::ReopenDriverWhenLost() {
  if (AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
      acquisition && acquisition->GetStateId() > kStateNotArmed) {
    return;
  }
  AcquisitionController* controller = AcquisitionController::GetInstance();
  const AcquisitionController::Connection connection = controller->CheckConnection();
  if (connection == AcquisitionController::Connection::Reopened) {
    connectionNoticeTicks_ = kConnectedNoticeTicks;
    ShowConnection(GetQuarloStatusBar());
  }
  if (connection != AcquisitionController::Connection::Closed) TakeBoardsChannelCount();
}

void QuarloFrame::TakeBoardsChannelCount() {
  // Not while a dialog edits the spread, nor for a project's record (its window of traces is
  // made for the count). An acquisition that is not armed takes the count at its next arm.
  if ((currentAcqRecord && currentAcqRecord->Project) || !ProgramWindows::OpenModalDialogs().empty()) {
    return;
  }
  const int channels = AcquisitionLink::TakeInstrumentChannelCount();
  if (channels == 0) return;
  AcquisitionLink::TellInstrumentChannelCount(channels);
  // The spread for the instrument's channels, and the settings that depend on their count
  // judged against it now (until the boards answered, none was): what is in use is saved (the
  // receivers and trace-map entries past the count before stay in the file as they were), then
  // loaded again.
  Save(GlobalConfig());
  cableLayout = CableLayout(static_cast<unsigned>(channels));
  Load(GlobalConfig());
  SettingsValues::ShowReplaced();
}

void QuarloFrame::ShowConnection(QuarloStatusBar* bar) {
  if (!bar) return;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  if (!controller->DriverOpen && !controller->Simulated) {
    connectionNoticeTicks_ = 0;
    bar->SetFieldColours(ToWx(NamedColours::kRed), ToWx(NamedColours::kBlack), kGpsField);
    bar->SetStatusText(_("No instrument"), kGpsField);
  } else if (connectionNoticeTicks_ > 0) {
    --connectionNoticeTicks_;
    bar->SetFieldColours(ToWx(NamedColours::kGreen), ToWx(NamedColours::kBlack), kGpsField);
    bar->SetStatusText(_("Instrument connected"), kGpsField);
  }
}

void QuarloFrame::OnArm(wxCommandEvent&) {
  ReopenDriverWhenLost();
  if (AcquisitionViewFrame* window = ActiveAcquisitionFrame()) {
    AcquisitionLink::PostEvent(window, AcquisitionLink::EVENT_USER_ARM);
    return;
  }
  // No acquisition in front: a new one, without asking for its mode and traces.
  wxCommandEvent command(wxEVT_MENU, wxID_NEW);
  command.SetInt(kNewWithoutDialog);
  AddPendingEvent(command);
}

void QuarloFrame::OnGeophoneTest(wxCommandEvent&) {
  PostToActiveAcquisition(AcquisitionLink::EVENT_GEOPHONE_TEST);
}

void QuarloFrame::OnForceTrig(wxCommandEvent&) {
  PostToActiveAcquisition(AcquisitionLink::EVENT_FORCE_TRIG);
}

void QuarloFrame::OnDisarm(wxCommandEvent&) {
  PostToActiveAcquisition(AcquisitionLink::EVENT_CANCEL);
}

void QuarloFrame::OnDataStacked(wxCommandEvent&) {
  auto* window = dynamic_cast<RecordViewFrame*>(GetActiveChild());
  if (window && window->recordView) window->recordView->ShowTraceInfo();
}

void QuarloFrame::OnRecordSaved(wxCommandEvent&) {
  if (auto* window = dynamic_cast<RecordViewFrame*>(GetActiveChild())) {
    AcquisitionLink::PostEvent(window, AcquisitionLink::EVENT_SAVED);
  }
}

void QuarloFrame::OnSetup(wxCommandEvent& event) {
  const int id = event.GetId();
  AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
  wxMDIChildFrame* active = GetActiveChild();
  if (active && active != acquisition) {
    // The setup belongs to the acquisition: not from a file's record window.
    wxBell();
    return;
  }
  bool pastIdle = false;
  if (acquisition) {
    wxLogMessage("%s", _("Setup acqFrame"));
    pastIdle = acquisition->GetStateId() > kStateIdle;
    if (acquisition->GetStateId() > kStateNotArmed) {
      wxMessageBox(_("It is not possible to access acquisition\nrelated parameters while the "
                     "instrument is\narmed"),
                   _("Instrument is armed"), wxOK | wxICON_INFORMATION,
                   ProgramWindows::BoxParent());
      return;
    }
  }

  switch (id) {
    case ID_SETUP_SAMPLING:
    case ID_SETUP_TRIG:
    case ID_SETUP_NOISE_MONITOR:
    case ID_SETUP_FILTERS: {
      setupPage = id == ID_SETUP_SAMPLING ? 0 : id == ID_SETUP_TRIG ? 1
                : id == ID_SETUP_NOISE_MONITOR ? 2 : 3;
      // Without an acquisition a common-offset layout starts a standard survey.
      if (!acquisition && cableLayout.MeasureMode == MEASURE_COMMON_OFFSET) {
        cableLayout.MeasureMode = MEASURE_STANDARD;
      }
      TraceArray* traces =
          acquisition && acquisition->record ? acquisition->record->Traces.get() : nullptr;
      AcquisitionSetupDialog dialog(&acquisitionSetup, traces, this,
                                    static_cast<unsigned>(setupPage), pastIdle, cableLayout);
      dialog.Centre();
      if (dialog.ShowModal() == wxID_OK && acquisition) {
        acquisition->RefreshSetup();
        acquisition->Refresh();
      }
      break;
    }
    case ID_SETUP_RECEIVER_SPREAD: {
      setupPage = -1;
      ShowNextShotTraces();
      std::unique_ptr<ReceiverSpreadDialog> dialog;
      const bool acquisitionActive = active && active == acquisition;
      if (!active) {
        dialog = std::make_unique<ReceiverSpreadDialog>(
            &cableLayout, this, &cableLayout.TraceMap,
            SystemConfig::GetInstance()->NumberOfChannels, 0, 15, 0);
      } else if (acquisitionActive) {
        SeismicRecord* record = acquisition->record;
        dialog = std::make_unique<ReceiverSpreadDialog>(
            &cableLayout, this, record ? record->Traces.get() : nullptr, &cableLayout.TraceMap,
            cableLayout.NrOfActiveTraces, HighestTraceFile(record), pastIdle ? 3 : 15,
            record ? record->SelectedPosition : 0);
        dialog->SetTraceMapMode(currentAcqRecord && currentAcqRecord->Project);
      }
      if (dialog) {
        dialog->Centre();
        if (dialog->ShowModal() == wxID_OK && acquisitionActive) acquisition->Refresh(true);
      }
      break;
    }
    case ID_SETUP_LAYOUT_GEOMETRY:
      ShowLayoutGeometry();
      break;
    case ID_SETUP_HEADER_INFO:
      setupPage = -1;
      if (currentAcqRecord) {
        HeaderInfoDialog dialog(this, &currentAcqRecord->Header);
        dialog.Centre();
        if (dialog.ShowModal() == wxID_OK && acquisition) {
          currentAcqRecord->Header.Save(GlobalConfig());
          acquisition->Refresh(true);
        }
      }
      break;
    default:
      setupPage = -1;
      break;
  }

  // Whatever the dialog answered: the settings kept, the acquisition told.
  Save(GlobalConfig());
  if (acquisition) AcquisitionLink::PostEvent(acquisition, AcquisitionLink::EVENT_RECORD_CHANGED);
}

void QuarloFrame::ShowLayoutGeometry() {
  setupPage = -1;
  AcquisitionViewFrame* acquisition = ActiveAcquisitionFrame();
  // A roll-along's rows are its geophone channels: where the trigger board begins is asked first.
  if (cableLayout.MeasureMode == MEASURE_ROLL_ALONG) AcquisitionLink::UpdateGeophoneChannels();
  const int rows = LayoutReceiverTable::RowCountOf(cableLayout, currentAcqRecord != nullptr);
  const int measured =
      currentAcqRecord ? HighestTraceFile(acquisition ? acquisition->record : nullptr) : 0;
  LayoutGeometryDialog dialog(&cableLayout, this, acquisition ? acquisition->record : nullptr,
                              rows, measured);
  dialog.Centre();
  if (dialog.ShowModal() == wxID_OK && currentAcqRecord && acquisition) acquisition->Refresh(true);
}

void QuarloFrame::OnEditHeaderInfo(wxCommandEvent&) {
  auto* window = dynamic_cast<RecordViewFrame*>(GetActiveChild());
  if (!window || !window->record) return;
  HeaderInfoDialog dialog(this, &window->record->Header);
  if (dialog.ShowModal() == wxID_OK) window->record->Modified = true;
}

void QuarloFrame::OnEditLocations(wxCommandEvent&) {
  auto* window = dynamic_cast<RecordViewFrame*>(GetActiveChild());
  if (!window || !window->record) return;
  SeismicRecord* record = window->record;
  wxString title = record->RecordName;
  if (currentAcqRecord && currentAcqRecord->Project) {
    const wxString project = record->GetProjectName();
    // The last ten characters, or the whole name when it is shorter.
    title = project.Right(10);
  }
  RecordGeometryDialog dialog(this, title, record->Traces.get(), record);
  if (dialog.ShowModal() != wxID_OK) return;
  // A project's record keeps its flag as the project decides; any other record now holds
  // unsaved changes, whatever survey the layout is set to.
  record->Modified = record->Modified || !record->Project;
}

void QuarloFrame::OnLanguage(wxCommandEvent&) {
  // The languages by their full names; a catalog folder named after the language alone ("sv")
  // is found as well as one named in full ("sv_SE").
  const std::pair<const char*, const char*> languages[] = {{"English", "en_GB"},
                                                           {"Swedish", "sv_SE"}};
  wxArrayString names;
  wxArrayString canonical;
  for (const auto& [description, name] : languages) {
    names.Add(description);
    canonical.Add(name);
  }
  wxSingleChoiceDialog dialog(nullptr, _("Select language:"), _("Language"), names);
  dialog.SetSize(200, 150);
  dialog.Centre();
  if (dialog.ShowModal() != wxID_OK) return;
  const int chosen = dialog.GetSelection();
  if (chosen < 0 || chosen >= static_cast<int>(names.size())) return;
  wxLogMessage("%s", names[chosen]);
  if (auto* app = dynamic_cast<QuarloApp*>(wxTheApp)) {
    app->ChangeLanguage(names[chosen], canonical[chosen], "C", true, false);
  }
  CreateMenuBar();
}
