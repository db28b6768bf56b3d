// The main window's record files: New, Open, Save, Save As, Close and Close All, the main
// window's own close, the change of working directory and the quick backup.
#include "gui/app/QuarloFrame.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "acquisition/RecordNumbers.h"
#include "display/CommandRules.h"
#include "display/NamedColours.h"
#include "display/TraceScaler.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/SeismicProgressMonitor.h"
#include "gui/app/WindowColours.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/TextfileViewer.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "gui/setup/QuickBackupDlg.h"
#include "records/ErrorMessage.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

using AcquisitionLink::EVENT_FAILURE;
using AcquisitionLink::EVENT_RECORD_CHANGED;
using AcquisitionLink::EVENT_SAVE;
using AcquisitionLink::EVENT_SAVE_AS;
using AcquisitionLink::EVENT_SAVED;
using AcquisitionLink::PostEvent;
using AcquisitionLink::PostFailureShown;

namespace {

// The acquisition-state field of the status bar.
constexpr int kStateField = 2;

wxConfigBase* GlobalConfig() { return wxConfigBase::Get(); }

// Lets the toolkit draw what a closed dialog uncovered (paints and sizes, no input), so that no
// picture of the dialog stays on screen while the window is busy reading.
void RedrawUncovered(wxWindow* window) {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
  window->Update();
}

// The system's text for an error number, after a line break; empty for none.
wxString Cause(int error) {
  return error != 0 ? "\n" + wxSysErrorMsgStr(error) : wxString();
}

// While it lives, keeps the last warning or error logged (a reader's reason for refusing a file)
// and passes every line on to the log target it replaced.
class ReasonCatcher : public wxLog {
 public:
  ReasonCatcher() : previous_(wxLog::SetActiveTarget(this)) {}
  ~ReasonCatcher() override { wxLog::SetActiveTarget(previous_); }
  const wxString& Reason() const { return reason_; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
    if (level <= wxLOG_Warning) reason_ = message;
    if (previous_) previous_->LogRecord(level, message, info);
  }

 private:
  wxLog* previous_;
  wxString reason_;
};

// The first of "<name>-1.<ext>", "<name>-2.<ext>", ... that does not exist beside `path`;
// empty when none of them is free.
wxString NextFreeName(const wxString& path) {
  wxString folder;
  wxString name;
  wxString extension;
  wxFileName::SplitPath(path, &folder, &name, &extension);
  for (int suffix = 1; suffix <= 999; ++suffix) {
    wxFileName candidate(folder, wxString::Format("%s-%d", name, suffix), extension);
    if (!candidate.FileExists()) return candidate.GetFullPath();
  }
  return wxString();
}

// Why `path` cannot be read as a file, before anything opens it: the system's text when it cannot
// be looked at, what it is when it is no regular file (a FIFO would block the reader for good, a
// device would be read without end); empty when it is a regular file.
wxString WhyNotAFile(const wxString& path) {
  struct stat status {};
  if (::stat(path.fn_str(), &status) != 0) return wxSysErrorMsgStr(errno);
  const mode_t type = status.st_mode & S_IFMT;
  if (type == S_IFREG) return wxString();
  switch (type) {
    case S_IFDIR:
      return _("It is a folder, not a file.");
    case S_IFIFO:
      return _("It is a FIFO (named pipe), not a file.");
    case S_IFCHR:
      return _("It is a character device, not a file.");
    case S_IFBLK:
      return _("It is a block device, not a file.");
    case S_IFSOCK:
      return _("It is a socket, not a file.");
    default:
      return _("It is not a regular file.");
  }
}

int Ask(const wxString& text, const wxString& caption, long buttons) {
  wxMessageDialog question(ProgramWindows::BoxParent(), text, caption, buttons | wxICON_QUESTION);
  return question.ShowModal();
}

}  // namespace

std::vector<RecordViewFrame*> QuarloFrame::RecordWindows() {
  std::vector<RecordViewFrame*> windows;
  auto collect = [&](const wxWindowList& children) {
    for (wxWindow* child : children) {
      auto* window = dynamic_cast<RecordViewFrame*>(child);
      if (!window || window->IsBeingDeleted() ||
          (wxTheApp && wxTheApp->IsScheduledForDestruction(window))) {
        continue;
      }
      if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
        windows.push_back(window);
      }
    }
  };
  // The tabs are children of the client window on GTK, of the frame elsewhere.
  if (wxWindow* client = GetClientWindow()) collect(client->GetChildren());
  collect(GetChildren());
  return windows;
}

AcquisitionViewFrame* QuarloFrame::FindAcquisitionFrame() {
  for (RecordViewFrame* window : RecordWindows()) {
    if (window->GetName() == "AcquisitionViewFrame" && window->IsAcquisitionFrame()) {
      return dynamic_cast<AcquisitionViewFrame*>(window);
    }
  }
  return nullptr;
}

void QuarloFrame::OnNew(wxCommandEvent& event) {
  ReopenDriverWhenLost();
  if (!AcquisitionLink::IsControllerUsable()) {
    // "ERROR!" in the acquisition-state field while the message is up.
    QuarloStatusBar* bar = GetQuarloStatusBar();
    if (bar) {
      bar->SetFieldColours(ToWx(NamedColours::kRed), ToWx(NamedColours::kBlack), kStateField);
      bar->SetStatusText(_("ERROR!"), kStateField);
    }
    ShowErrorMessage(ERR_NO_DRIVER, _("No Kestrane driver detected."));
    if (bar) {
      bar->SetFieldColours(ToWx(NamedColours::kLightGrey), ToWx(NamedColours::kLightGrey),
                           kStateField);
      bar->SetStatusText(wxEmptyString, kStateField);
    }
    return;
  }
  if (AcquisitionViewFrame* acquisition = FindAcquisitionFrame()) {
    if (!CloseViewFrame(acquisition)) return;
  }
  if (currentAcqRecord) return;

  Load(GlobalConfig());
  if (event.GetInt() != kNewWithoutDialog) {
    // The dialog offers the geophone channels: where the trigger board begins is asked first.
    AcquisitionLink::UpdateGeophoneChannels();
    NewAcquisitionDialog dialog(this, &cableLayout, &viewOptions);
    if (dialog.ShowModal() != wxID_OK) return;
    cableLayout.NrOfActiveTraces = static_cast<uint16_t>(dialog.GetNoOfTraces() & 0xFFFF);
  }

  if (cableLayout.MeasureMode == MEASURE_COMMON_OFFSET) {
    if (!EnterWorkingDir()) {
      ShowErrorMessage(ERR_FILE_NOT_EXISTING,
                       wxString::Format(_("The working directory %s is not available."),
                                        WorkingFolder()));
      return;
    }
    cableLayout.ResetTraceMap();
    OpenProject(WorkingFolder(), true);
    return;
  }
  // Nothing of an earlier survey (a roll-along's rolled channels) carries into this one.
  cableLayout.StartTraceMap();
  auto* options = new ViewOptions(viewOptions);
  options->Load(GlobalConfig());
  // The new record takes a number whose file the working folder does not hold.
  KeepRecordNumbersFree();
  auto* record = new SeismicRecord(&cableLayout, cableLayout.NrOfActiveTraces, false);
  currentAcqRecord = record;
  CreateViewFrame(wxEmptyString, record, options, true);
}

void QuarloFrame::OnOpen(wxCommandEvent&) {
  EnterWorkingDir();
  wxString path;
  {
    wxFileDialog dialog(this, _("Open"), WorkingFolder(), wxEmptyString,
                        _("SEG-2 Files (*.sg2;*.dat)|*.sg2;*.dat|Pick files (*.fir;*.pck)|*.fir;*.pck|"
                          "Project files (*.prj;*.trc)|*.prj;*.trc|Text files (*.txt;*.log)|"
                          "*.log;*.txt|All files (*.*)|*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.SetFilterIndex(0);
    if (dialog.ShowModal() != wxID_OK) return;
    path = dialog.GetPath();
  }
  // The dialog is gone before anything is read: what it covered is drawn again first.
  RedrawUncovered(this);
  // The working folder follows a file that was opened; one that was refused leaves it where it
  // was (the next record is saved there, never among the system's devices).
  if (OpenPath(path)) SetWorkingDir(wxFileName(path).GetPath());
}

bool QuarloFrame::OpenPath(const wxString& path) {
  const wxString refusal = WhyNotAFile(path);
  if (!refusal.empty()) {
    wxLogMessage("Not opened: %s: %s", path, refusal);
    ShowErrorMessage(ERR_FILE_OPEN,
                     wxString::Format(_("Could not open file %s for reading."), path) + "\n" + refusal);
    return false;
  }
  wxBusyCursor busy;
  const int byteOrder = SEG2_File::ProbeByteOrder(path);
  if (path.EndsWith(".prj")) {
    AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
    if (acquisition && !CloseViewFrame(acquisition)) return false;
    Load(GlobalConfig());
    OpenProject(path, false);
    return true;
  }
  if (byteOrder == 2) {
    ShowErrorMessage(ERR_FILE_OPEN,
                     wxString::Format(_("Quarlo does not support big endian data.\nFile: %s"), path));
    return false;
  }
  if (byteOrder == 1 || byteOrder == -1) {
    // A trace file of a project is a one-trace SEG-2 file: it opens as a record.
    return OpenSeg2File(path);
  }
  TextfileViewer viewer(this, path);
  viewer.ShowModal();
  return true;
}

void QuarloFrame::OpenCommandLineFile(const wxString& path) {
  wxLogMessage("Opening %s, named on the command line", path);
  OpenPath(path);
}

bool QuarloFrame::OpenSeg2File(const wxString& path) {
  std::unique_ptr<wxFFileInputStream> in;
  int error = 0;
  {
    wxLogNull quiet;
    errno = 0;
    in = std::make_unique<wxFFileInputStream>(path, "rb");
    error = errno;
  }
  if (!in->IsOk()) {
    ShowErrorMessage(ERR_FILE_OPEN,
                     wxString::Format(_("Could not open file %s for reading."), path) + Cause(error));
    return false;
  }
  // The reader makes the record's traces from the file: the record starts without any.
  auto record = std::make_unique<SeismicRecord>(path, &cableLayout, 0, false);
  // The statistics the record view's first scaling needs are made from each trace as soon as
  // it has been read, beside the read (made after the record: they end before it goes).
  TraceScaler::StatisticsAhead statistics;
  StatusCode status = STATUS_OK;
  wxString reason;
  {
    // Field 0 tells that the record is being read until the read ends.
    QuarloStatusBar* bar = GetQuarloStatusBar();
    const wxString shown = bar ? bar->GetFieldText(0) : wxString();
    struct Restore {
      QuarloStatusBar* bar;
      wxString text;
      ~Restore() {
        if (bar) bar->SetStatusText(text, 0);
      }
    } restore{bar, shown};
    if (bar) {
      bar->SetStatusText(wxString::Format(_("Reading: %s"), path), 0);
      bar->Update();
    }
    ReasonCatcher catcher;
    SeismicProgressMonitor monitor(wxString::Format(_("Reading: %s"), path), _("Initializing ..."),
                                   nullptr);
    SEG2_File reader(in.get(), &monitor, false);
    reader.OnTraceRead([&statistics](const Trace& trace) { statistics.Add(trace); });
    status = reader.Read(record.get());
    reason = catcher.Reason();
  }
  in.reset();
  if (IsErrorStatus(status)) {
    ShowErrorMessage(status, wxString::Format(_("Error reading file: %s"), path) +
                                 (reason.empty() ? wxString() : "\n" + reason));
    return false;
  }
  // The traces came from a file: saved again, each keeps the NOTE it was read with instead of
  // gaining another date and project prefix at every save.
  for (unsigned i = 0; i < record->Traces->GetCount(); ++i) record->Traces->Item(i)->FromFile = true;
  auto* options = new ViewOptions(viewOptions);
  options->Load(GlobalConfig());
  RecordViewFrame* window = CreateViewFrame(path, record.release(), options, false);
  window->recordView->UseStatisticsAhead(statistics);
  wxLogMessage("Open SEG-2 file: %s\n", path);
  return true;
}

void QuarloFrame::GiveDefaultFileName(SeismicRecord* record) {
  if (!record) return;
  const wxString name = record->GetFileName();
  // A name without a folder (a geophone test's record) is a name in the working folder.
  if (!name.empty() && wxFileName(name).IsAbsolute()) return;
  // In the working folder, also while its card is out: such a save fails and names the folder.
  EnterWorkingDir();
  // The acquisition's record takes a number whose file the folder does not hold.
  if (record == currentAcqRecord && name.empty()) KeepRecordNumbersFree();
  record->SetFileName(
      wxFileName(WorkingFolder(), name.empty() ? record->RecordName + ".sg2" : name).GetFullPath());
}

RecordViewFrame* QuarloFrame::SaveTarget(const wxCommandEvent& event) {
  // The state machine's save requests carry its acquisition window: that window's record is
  // saved whatever tab is active. A key or a menu saves the tab it came from, the active one (on
  // GTK the tabs pass events on through the client window, which does not tell the tab).
  if (auto* acquisition = dynamic_cast<AcquisitionViewFrame*>(event.GetEventObject())) {
    return acquisition;
  }
  auto* from = dynamic_cast<wxWindow*>(event.GetPropagatedFrom());
  for (wxWindow* window = from; window && window != this; window = window->GetParent()) {
    if (auto* tab = dynamic_cast<RecordViewFrame*>(window)) return tab;
  }
  return dynamic_cast<RecordViewFrame*>(GetActiveChild());
}

void QuarloFrame::KeepRecordNumbersFree() {
  const wxString folder = WorkingFolder();
  SystemConfig* config = SystemConfig::GetInstance();
  SeismicRecord* record = currentAcqRecord;
  if (record && !record->Project && record->GetFileName().empty()) {
    // Not written yet: it takes the first number from its own whose file is not there.
    const int free = RecordNumbers::FirstFree(record->RecordNumber, folder);
    if (free != record->RecordNumber) {
      wxLogMessage("Record %s becomes number %d", record->RecordName, free);
      config->RecordNumber = free;
      record->Initialize(SystemConfig::GetRecordFileName());
      Save(GlobalConfig());
    }
  }
  RecordNumbers::TakeFree(folder);
}

bool QuarloFrame::PassedToAcquisition(const wxCommandEvent& event, int code) {
  auto* acquisition = dynamic_cast<AcquisitionViewFrame*>(SaveTarget(event));
  // The state machine's own requests come with its window; a key or a menu does not.
  if (!acquisition || event.GetEventObject() == acquisition ||
      acquisition->GetStateId() <= CommandRules::kStateNotArmed) {
    return false;
  }
  // Armed or taking a shot: the stack is not written under way; the key does what F3 does.
  wxLogMessage("Save while the acquisition is busy: passed on to it");
  PostEvent(acquisition, code);
  return true;
}

void QuarloFrame::OnSave(wxCommandEvent& event) {
  if (PassedToAcquisition(event, EVENT_SAVE)) return;
  RecordViewFrame* window = SaveTarget(event);
  if (!window || !window->record) return;
  SeismicRecord* record = window->record;
  const bool mayNotAsk = event.GetInt() != 0;
  const bool named = !record->GetFileName().empty();
  GiveDefaultFileName(record);
  if (mayNotAsk && !named && wxFileExists(record->GetFileName())) {
    // A save that may not ask never replaces another record's file: it takes the next free name.
    const wxString free = NextFreeName(record->GetFileName());
    wxLogMessage("%s exists, the record is saved as %s", record->GetFileName(), free);
    if (free.empty()) {
      ShowErrorMessage(ERR_FILE_OPEN, wxString::Format(_("Could not open file %s for writing."),
                                                       record->GetFileName()) +
                                          Cause(EEXIST));
      record->SetFileName(wxEmptyString);
      PostFailureShown(window, ERR_FILE_OPEN);
      return;
    }
    record->SetFileName(free);
  }
  // A default name whose save failed is made again at the next save: the working folder may
  // have changed or come back meanwhile.
  if (!SaveRecord(window, record->GetFileName(), mayNotAsk, false) && !named) {
    record->SetFileName(wxEmptyString);
  }
}

void QuarloFrame::OnSaveAs(wxCommandEvent& event) {
  if (PassedToAcquisition(event, EVENT_SAVE_AS)) return;
  SaveRecordAs(SaveTarget(event));
}

bool QuarloFrame::SaveRecordAs(RecordViewFrame* window) {
  if (!window || !window->record) return false;
  // After a save, the stack saved that the window shows.
  const RecordViewFrame::ShownRecordHold shown(window);
  SeismicRecord* record = shown.Record();
  if (!record) return false;
  const bool project = record->GetFileName().EndsWith(".prj");
  if (!record->GetFileName().empty()) GiveDefaultFileName(record);
  wxString directory;
  wxString name;
  wxString extension;
  if (record->GetFileName().empty()) {
    GiveDefaultFileName(record);
    directory = WorkingFolder();
    name = record->RecordName;
    extension = "sg2";
  } else {
    wxFileName::SplitPath(record->GetFileName(), &directory, &name, &extension);
  }
  wxString initial = name.empty() ? wxString() : extension.empty() ? name : name + "." + extension;
  wxString title = "Save As";
  if (project) {
    title = "Export Project As";
    initial.Replace(".prj", ".sg2");
  }
  wxFileDialog dialog(this, title, directory, initial,
                      _("SEG-2 file (*.dat)|*.dat|SEG-2 file (*.sg2)|*.sg2|Trace file (*.trc)|*.trc"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
  dialog.SetFilterIndex(1);
  if (dialog.ShowModal() != wxID_OK) {
    PostEvent(window, EVENT_FAILURE, WARN_SAVE_CANCELLED);
    return false;
  }
  const wxString path = dialog.GetPath();
  SetWorkingDir(wxFileName(path).GetPath());
  return SaveRecord(window, path, true, project, record);
}

bool QuarloFrame::SaveRecord(RecordViewFrame* window, const wxString& path,
                             bool overwriteWithoutAsking, bool exportProject, SeismicRecord* shown) {
  if (!window) return false;
  SeismicRecord* record = shown ? shown : window->record;
  if (record && !record->Project && path.EndsWith(".trc") && path == record->GetFileName()) {
    // A trace file opened on its own is written through its project, or under another name:
    // said at once, before any question about the file, and Save As offered.
    wxLogMessage("%s is a project's trace file, not saved as a record", path);
    if (Ask(wxString::Format(_("%s is a trace file of a project: it is saved through its "
                               "project or with Save As.\nSave As now?"),
                             path),
            _("Save"), wxYES_NO | wxYES_DEFAULT) == wxID_YES) {
      return SaveRecordAs(window);
    }
    PostEvent(window, EVENT_FAILURE, WARN_SAVE_CANCELLED);
    return false;
  }
  wxLogMessage("Saving file: %s\n", path);
  // The record's own file, written by an earlier save of it, is written again without a question.
  const bool ownFile =
      record && !record->WrittenFile.empty() && wxFileName(path).SameAs(wxFileName(record->WrittenFile));
  if (!overwriteWithoutAsking && !ownFile && wxFileExists(path) &&
      Ask(wxString::Format(_("File %s already exists. Overwrite?\n"), path), wxEmptyString,
          wxYES_NO | wxNO_DEFAULT) != wxID_YES) {
    PostEvent(window, EVENT_FAILURE, WARN_SAVE_CANCELLED);
    return false;
  }
  if (path.EndsWith(".trc")) {
    // The project's trace files, each under its own number; the chosen name itself is not used.
    const bool saved = SaveTraceFiles(window, traceFilesDirectory);
    if (saved) {
      PostEvent(window, EVENT_SAVED);
    } else {
      PostEvent(window, EVENT_FAILURE, ERR_OUTPUT_STREAM);
    }
    return saved;
  }
  if (!record || path.EndsWith(".prj")) {
    // A project file holds the project's settings: a record is never written over it.
    wxLogMessage("No record is written over the project file %s", path);
    ShowErrorMessage(ERR_FILE_OPEN, wxString::Format(_("Could not open file %s for writing."), path));
    PostFailureShown(window, ERR_FILE_OPEN);
    return false;
  }

  // A folder that is gone (its card pulled) is never replaced by another: the data stay in
  // memory until it is back.
  const wxString folder = wxFileName(path).GetPath();
  if (!folder.empty() && !wxDirExists(folder)) {
    wxLogMessage("Folder %s is not available, %s is not saved", folder, path);
    ShowErrorMessage(ERR_FILE_NOT_EXISTING,
                     wxString::Format(_("Could not save %s: the folder %s is not available.\n"
                                        "The data are kept in memory."),
                                      wxFileName(path).GetFullName(), folder));
    PostFailureShown(window, ERR_FILE_OPEN);
    return false;
  }

  wxLogMessage("Saving file %s", path);
  StatusCode status = STATUS_OK;
  int error = 0;
  {
    wxBusyCursor busy;
    SeismicProgressMonitor monitor(wxString::Format(_("Saving file: %s"), path),
                                   _("Initializing ..."), nullptr);
    // Through a temporary file: a write that fails keeps the old file.
    status = SEG2_File::SaveRecordFile(path, record, exportProject,
                                       SystemConfig::GetInstance()->SaveDataAsFloat, &monitor,
                                       &error);
  }
  if (status == ERR_FILE_OPEN) {
    ShowErrorMessage(ERR_FILE_OPEN,
                     wxString::Format(_("Could not open file %s for writing."), path) + Cause(error));
    PostFailureShown(window, ERR_FILE_OPEN);
    return false;
  }
  if (IsErrorStatus(status)) {
    ShowErrorMessage(status, wxString::Format(_("Error saving file: %s"), path) + Cause(error));
    PostFailureShown(window, ERR_OUTPUT_STREAM);
    return false;
  }
  if (!window->WriteWithRecord(record, path)) {
    PostFailureShown(window, ERR_OUTPUT_STREAM);
    return false;
  }
  // The file under the record's own name holds it now (a copy saved elsewhere does not make
  // that file its own).
  if (!exportProject && wxFileName(path).SameAs(wxFileName(record->GetFileName()))) {
    record->WrittenFile = path;
  }
  const wxString name = wxFileName(path).GetFullName();
  wxLogMessage("Saved %s", path);
  // The acquisition window's state line names the file once its state machine has taken the
  // save in; a record window of its own has the field while no acquisition uses it.
  PostEvent(window, EVENT_SAVED, 0, name);
  if (!window->IsAcquisitionFrame() && !FindAcquisitionFrame()) {
    if (QuarloStatusBar* bar = GetQuarloStatusBar()) {
      bar->SetFieldColours(ToWx(NamedColours::kLightGrey), ToWx(NamedColours::kBlack), kStateField);
      bar->SetStatusText(wxString::Format(_("Saved %s"), name), kStateField);
    }
  }
  Save(GlobalConfig());
  return true;
}

bool QuarloFrame::CloseViewFrame(RecordViewFrame* window) {
  if (!window) return false;
  const bool acquisition = window->IsAcquisitionFrame();
  if (acquisition) {
    auto* frame = dynamic_cast<AcquisitionViewFrame*>(window);
    if (frame && frame->GetStateId() > CommandRules::kStateNotArmed) {
      ShowErrorMessage(WARN_INSTRUMENT_ARMED,
                       _("Cannot close record/application while the instrument is armed."));
      wxBell();
      return false;
    }
  }

  SeismicRecord* record = window->record;
  if (record && record->Modified) {
    const bool project = record->Project;
    const int answer =
        project ? Ask(wxString::Format(_("%s has an ongoing measurement, discard the data?"),
                                       record->GetFileName()),
                      _("Close Project"), wxYES_NO | wxCANCEL | wxNO_DEFAULT)
                : Ask(wxString::Format(_("%s has not been saved.\nSave before closing?"),
                                       record->RecordName),
                      _("Close record"), wxYES_NO | wxCANCEL | wxYES_DEFAULT);
    if (answer == wxID_YES) {
      GiveDefaultFileName(record);
      // Yes discards a project's measurement; an ordinary record is saved, and a save that
      // failed or was declined keeps the window and its data.
      if (!project) {
        if (!SaveRecord(window, record->GetFileName(), false, false)) return false;
        if (acquisition) {
          // The next new record takes a number whose file is not there yet.
          RecordNumbers::AdvancePast(*record);
        } else {
          SystemConfig::GetInstance()->NextRecordNumber();
        }
      }
    } else if (answer != wxID_NO || project) {
      return false;
    }
  }

  if (acquisition) {
    Save(GlobalConfig());
    RestoreConfig();
    currentAcqRecord = nullptr;
  }
  window->Close();
  return true;
}

void QuarloFrame::OnCloseRecord(wxCommandEvent&) {
  if (auto* window = dynamic_cast<RecordViewFrame*>(GetActiveChild())) CloseViewFrame(window);
}

void QuarloFrame::OnCloseAll(wxCommandEvent&) {
  // A window that stays open does not stop the others.
  for (RecordViewFrame* window : RecordWindows()) CloseViewFrame(window);
}

void QuarloFrame::OnCloseWindow(wxCloseEvent& event) {
  if (autoShutdown_) {
    CloseTabsForShutdown();
  } else if (event.CanVeto()) {
    for (RecordViewFrame* window : RecordWindows()) {
      if (!CloseViewFrame(window)) {
        event.Veto();
        return;
      }
    }
  }
  Save(GlobalConfig());
  event.Skip();
}

void QuarloFrame::OnChangeWorkingDir(wxCommandEvent&) {
  wxDirDialog dialog(this, _("Change working directory"), WorkingFolder(), wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() != wxID_OK) return;
  const wxString old = WorkingFolder();
  int error = 0;
  if (!SetWorkingDir(dialog.GetPath(), &error)) {
    wxLogMessage("Failed to set working dir %s", dialog.GetPath());
    ShowErrorMessage(ERR_FILE_OPEN,
                     wxString::Format(_("Change working directory: %s cannot be the working "
                                        "directory."),
                                      dialog.GetPath()) +
                         Cause(error) +
                         wxString::Format(_("\nThe working directory stays %s."), old));
    return;
  }
  // The next record takes a number whose file the new folder does not hold.
  KeepRecordNumbersFree();
  Save(GlobalConfig());
  if (auto* child = dynamic_cast<RecordViewFrame*>(GetActiveChild())) {
    PostEvent(child, EVENT_RECORD_CHANGED);
  }
}

void QuarloFrame::OnQuickBackup(wxCommandEvent&) {
  QuickBackupDlg dialog(this);
  if (dialog.ShowModal() != wxID_OK) return;
  {
    wxLogNull quiet;
    if (!wxDir(".").IsOpened()) return;
  }
  // Every file below the working directory, hidden ones included; a symbolic link to a folder
  // is not followed, so the list never leaves the folder or loops.
  wxArrayString files;
  wxDir::GetAllFiles(".", &files, wxEmptyString,
                     wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
  for (size_t i = 0; i < files.size(); ++i) {
    std::printf("File %d: %s\n", static_cast<int>(i), static_cast<const char*>(files[i].fn_str()));
  }
  std::fflush(stdout);
}
