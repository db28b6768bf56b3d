// The main window's projects: making and opening a common-offset project, reading its newest
// trace files, writing a record's traces as trace files, paging the trace window and the
// reaction to stored traces.
#include "gui/app/QuarloFrame.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <fstream>
#include <memory>
#include <vector>

#include "display/ProjectFiles.h"
#include "display/TraceWindow.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/SeismicProgressMonitor.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/SEG2Codec.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

// Switches the main window from one project to another and moves traces between a project's trace
// files and the record on screen. Opening makes the project's file the global configuration,
// settles the trace directory, builds a record as currentAcqRecord, fills it from the newest files
// and only then makes its window. The record holds a limited run of consecutive traces;
// TraceFileCount is the project's highest trace number, and paging reloads the same array from
// another first number. Paging needs the acquisition window and currentAcqRecord to agree, and
// positions handed to SelectTrace count from 1 while array items count from 0.
int AskYesNo(const wxString& text) {
  wxMessageDialog question(ProgramWindows::BoxParent(), text, wxEmptyString,
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  return question.ShowModal();
}

// Deletes the files directly in `directory` (not in its folders), then the directory.
void DeleteTraceDirectory(const wxString& directory) {
  wxDir dir;
  {
    // A missing directory is a normal case here, so the toolkit's own error messages are held back
    // and the function just returns.
    wxLogNull quiet;
    if (!wxDirExists(directory) || !dir.Open(directory)) return;
  }
  // The names are collected first and the directory is closed before the first delete, so that the
  // listing does not run over a directory that is changing.
  std::vector<wxString> names;
  wxString name;
  for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
       more = dir.GetNext(&name)) {
    names.push_back(name);
  }
  dir.Close();
  for (const wxString& file : names) {
    const wxString path = directory + "/" + file;
    wxLogNull quiet;
    if (!wxRemoveFile(path)) wxLogMessage("Delete of file %s failed", path);
  }
  wxLogNull quiet;
  // wxRmdir removes only an empty directory: one that still holds a folder, or a file that could
  // not be deleted, stays.
  wxRmdir(directory);
}

}  // namespace

// Returns true only when reading the traces ended with STATUS_OK. False does not mean that nothing
// changed: with a missing trace directory the configuration, the record and the window have
// already been switched to the project.
bool QuarloFrame::OpenProject(const wxString& path, bool create) {
  // Goes to the configuration that is still current, before it is exchanged below. It happens even
  // when the user then refuses to replace an existing project.
  Save(wxConfigBase::Get());

  wxString projectFile;
  if (create) {
    wxFileName folder = wxFileName::DirName(path);
    folder.MakeAbsolute();
    const wxString directory = folder.GetPath();
    // Only the low 16 bits of the number count, so 65537 would give project 1. The file name, the
    // trace directory and the stored relative directory all come from this one value.
    const unsigned number = static_cast<uint16_t>(SystemConfig::GetInstance()->ProjectNumber);
    projectFile = directory + "/" + ProjectFiles::ProjectFileName(number);
    const wxString traceDirectory = directory + "/" + ProjectFiles::TraceDirectoryName(number);
    if (wxFileExists(projectFile)) {
      // The second question comes only after a Yes to the first. Any other answer leaves before a
      // file is deleted or the project number moves on.
      if (AskYesNo(wxString::Format(
              _("Project %s already exists. Continue and delete old files?"), projectFile)) !=
              wxID_YES ||
          AskYesNo(_("Are you sure you want to delete the existing project? This "
                     "operation can not be undone")) != wxID_YES) {
        return false;
      }
      {
        wxLogNull quiet;
        wxRemoveFile(projectFile);
      }
      DeleteTraceDirectory(traceDirectory);
    }
    // This project keeps its number; the next one gets the following.
    SystemConfig::GetInstance()->NextProjectNumber();
    // The project's file carries the directory in both forms, relative and absolute, so both are
    // set before the Save further down.
    relativeTraceFilesDirectory = ProjectFiles::StoredRelativeDirectory(number);
    traceFilesDirectory = traceDirectory;
    if (!wxDirExists(traceDirectory)) {
      wxLogNull quiet;
      if (!wxMkdir(traceDirectory, 0777)) wxLogMessage("creating dir:%s failed\n", traceDirectory);
    }
    wxLogMessage("Open project : %s , traces in dir:%s", projectFile, traceDirectory);
  } else {
    wxFileName file(path);
    // Made absolute while the old working directory still applies; after the change below, a
    // relative path would lead somewhere else.
    file.MakeAbsolute();
    projectFile = file.GetFullPath();
  }

  const wxString folder = wxFileName(projectFile).GetPath();
  bool changed = false;
  {
    wxLogNull quiet;
    changed = wxSetWorkingDirectory(folder);
  }
  if (changed) {
    wxLogMessage("Setting working directory to %s", folder);
  } else {
    wxLogMessage("Failed to set working dir %s", folder);
  }

  // The project file is the global configuration while the project is open; the application's
  // settings file waits in m_oldConfigPointer.
  wxFileConfig* projectConfig = OpenSettingsFile(projectFile).release();
  wxConfigBase* previous = wxConfigBase::Set(projectConfig);
  wxLogMessage("changing configuration file to %s", projectFile);
  // wxConfigBase::Set hands back the former configuration without deleting it. On the first
  // project that is the application's own, which is kept; on a second project it is the first
  // project's file, which nobody needs any more and is deleted here. The comparison keeps the
  // application's configuration from being deleted when it is the one that was current.
  if (!m_oldConfigPointer) {
    m_oldConfigPointer = previous;
  } else if (previous != m_oldConfigPointer) {
    delete previous;
  }

  if (create) {
    m_Uuid = Uuid::Generate();
    Save(projectConfig);
  } else {
    Load(projectConfig);
    FindTraceFilesDirectory(projectFile);
    // The project's stored settings that were not taken, told before its window opens.
    SettingsValues::ShowReplaced();
  }
  wxLogMessage("Tracefiles directory is %s", traceFilesDirectory);

  // Made after the project's settings are in place, because the record takes the cable layout and
  // the number of traces to display from the members.
  auto* record =
      new SeismicRecord(projectFile, &cableLayout, viewOptions.NrOfTracesToDisplay, true);
  currentAcqRecord = record;
  record->SetProjectName(projectFile);
  // The array gets the directory for later paging, and the address of m_Uuid rather than a value
  // of its own, so the frame's member has to stay valid as long as the record uses it. Both are
  // set before the first trace is read.
  record->Traces->TraceFilesDirectory = traceFilesDirectory;
  record->Traces->ProjectUuid = &m_Uuid;
  // A project never arms again by itself after a save.
  acquisitionSetup.RearmMode = REARM_MANUAL;

  const StatusCode status = ReadTraceFiles(record, traceFilesDirectory);
  wxLogMessage("# traces: %i", static_cast<int>(record->Traces->GetCount()));

  // The window gets its own copy of the view options. wxConfigBase::Get() is the project's file by
  // now, so the copy is loaded from the project and not from the application's settings.
  auto* options = new ViewOptions(viewOptions);
  options->Load(wxConfigBase::Get());
  CreateViewFrame(projectFile, record, options, true);
  // The window is made even after a cancel and closed at once: the record and the options have
  // been handed over to it, and nothing is deleted here.
  if (status == ERR_PROJECT_OPEN_CANCELLED) CloseViewFrame(FindAcquisitionFrame());
  wxLogMessage("Open project : %s\n", projectFile);
  return status == STATUS_OK;
}

void QuarloFrame::FindTraceFilesDirectory(const wxString& projectFile) {
  const ProjectFiles::TraceDirectory found = ProjectFiles::ResolveTraceDirectory(
      projectFile, relativeTraceFilesDirectory, traceFilesDirectory);
  if (found.replaced) {
    // The values come from the file: they go into the log as text, never as a format.
    wxLogMessage("Project %s: RelativeTraceFilesDirectory \"%s\", TraceFilesDirectory \"%s\" "
                 "name no folder inside the project's folder; using \"%s\"",
                 projectFile, relativeTraceFilesDirectory, traceFilesDirectory, found.directory);
  }
  // Replaced only after the message above, which quotes the values as they were stored.
  traceFilesDirectory = found.directory;
  relativeTraceFilesDirectory = found.stored;
}

// Fills the record with the newest traces of the directory and sets TraceFileCount. A missing
// directory is an error, while one without any numbered trace is a new project and gives
// STATUS_OK.
StatusCode QuarloFrame::ReadTraceFiles(SeismicRecord* record, const wxString& directory) {
  if (directory.empty() || !wxDirExists(directory)) {
    wxLogMessage("ERR_FILE_NOT_EXISTING");
    return ERR_FILE_NOT_EXISTING;
  }
  if (!record || !record->Traces) return STATUS_OK;
  std::vector<wxString> names;
  {
    wxLogNull quiet;
    wxDir dir;
    if (!dir.Open(directory) || !dir.HasFiles()) return STATUS_OK;
    wxString name;
    for (bool more = dir.GetFirst(&name, "*.trc", wxDIR_FILES); more; more = dir.GetNext(&name)) {
      names.push_back(name);
    }
  }
  // Only "TRACE_nnnnn.trc" names count: a stray file cannot move the project's end. A number
  // the table holds is used too, so that a newest file that has gone is never numbered again.
  unsigned latest = ProjectFiles::LatestTraceNumber(names);
  {
    std::ifstream in(static_cast<const char*>((directory + "/trace_info.txt").fn_str()),
                     std::ios::binary);
    if (in) {
      // With trace files up to 5 and a table that lists 7, the project ends at 7 and the next
      // trace is not numbered 6. A table that lists less than the files changes nothing.
      const unsigned listed = ProjectFiles::LatestTraceNumber(ReadTraceInfoTable(in));
      if (listed > latest) {
        wxLogMessage("trace_info.txt lists trace %u, the newest trace file is %u", listed, latest);
        latest = listed;
      }
    }
  }
  if (latest == 0) return STATUS_OK;
  TraceArray* traces = record->Traces.get();
  // The highest number, not how many files there are: with only traces 1, 2 and 7 present it is 7.
  traces->TraceFileCount = static_cast<int32_t>(latest);
  wxLogMessage("Latest known trace number is %u", latest);

  SeismicProgressMonitor monitor(wxString::Format(_("Reading: %s"), _("project file")),
                                 _("Initializing ..."), nullptr);
  const TraceWindow::Range range =
      TraceWindow::OpeningRange(static_cast<int>(latest), static_cast<int>(traces->GetCount()));
  StatusCode status = STATUS_OK;
  bool suppressForeign = false;
  unsigned index = 0;
  // Numbers and positions advance together: a range from 41 to 64 puts trace 41 into item 0 and
  // trace 64 into item 23. A trace that fails to read keeps its position, so the ones after it do
  // not move up.
  for (int number = range.first; number <= range.last; ++number, ++index) {
    Trace* trace = traces->Item(index);
    if (!trace) break;
    status = trace->ReadTraceFile(directory, static_cast<unsigned>(number), record);
    if (!IsErrorStatus(status)) continue;
    if (status == ERR_TRACE_FOREIGN_PROJECT && !suppressForeign) {
      wxMessageDialog question(
          ProgramWindows::BoxParent(),
          wxString::Format("Trace %d does not belong to this project\nSurpress further messages "
                           "or cancel open project?",
                           number),
          "Project Open Error", wxYES_NO | wxCANCEL | wxICON_QUESTION);
      const int answer = question.ShowModal();
      // Yes stops the question for the remaining foreign traces, which are still logged. No goes
      // on and asks again at the next one. Everything else, closing the box included, counts as
      // cancel and empties the record.
      if (answer == wxID_YES) {
        suppressForeign = true;
      } else if (answer != wxID_NO) {
        record->ClearAll();
        return ERR_PROJECT_OPEN_CANCELLED;
      }
    }
    wxLogMessage("Reading trace %d failed with error code err = 0x%x\n", number, status);
  }
  return status;
}

// Writes the traces the record holds at the moment, not the whole project. The first failure ends
// the run with false, and the files written before it stay.
bool QuarloFrame::SaveTraceFiles(RecordViewFrame* window, const wxString& directory) {
  if (directory.empty()) {
    wxLogMessage("SaveTraceFiles no path set");
    return false;
  }
  if (!window || !window->record || !window->record->Traces) return false;
  SeismicRecord* record = window->record;
  // Only a project's own traces go into its trace files: the traces of another record, numbered
  // from 1, would replace the project's first traces.
  if (!record->Project) {
    wxLogMessage("SaveTraceFiles: %s is no project's record, nothing written to %s",
                 record->GetFileName(), directory);
    return false;
  }
  wxLogMessage("Writing traces to %s", directory);
  wxBusyCursor busy;
  SeismicProgressMonitor monitor("Saving TraceFiles", _("Initializing ..."), nullptr);
  if (!wxDirExists(directory)) {
    wxLogNull quiet;
    if (!wxMkdir(directory, 0777)) wxLogMessage("creating dir:%s failed\n", directory);
  }

  const bool asDouble = SystemConfig::GetInstance()->SaveDataAsFloat;
  const TraceArray* traces = record->Traces.get();
  const auto count = static_cast<uint32_t>(traces->TraceFileCount);
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    // With 48 trace files, an unstacked position numbered 49 is skipped, but an unstacked trace
    // numbered 30 is still written, since it belongs to the stored range.
    const Trace* trace = traces->Item(i);
    // An empty position past the last trace file (or one a shift left unnumbered) holds nothing.
    if (trace->StackCount == 0 && (trace->Number == 0 || trace->Number > count)) continue;
    StatusCode status = STATUS_OK;
    // Number 0 gets here only with stacked data, because the unstacked case was skipped above.
    // Such data has no file name to go to, so the save fails instead of passing over it.
    if (trace->Number < 1 || trace->Number > TraceWindow::kProjectMaxTraces) {
      wxLogMessage("Trace number %u is no trace file of a project", trace->Number);
      status = ERR_OUTPUT_STREAM;
    } else {
      // Each file under the trace's own number, through a temporary file that replaces it only
      // when the whole trace was written.
      const wxString path = directory + "/" + ProjectFiles::TraceFileName(trace->Number);
      const std::unique_ptr<ReplacementFile> out = SEG2Codec::OpenReplacement(path);
      if (!out->IsOk()) {
        wxLogError("allocating output file stream failed");
        status = WARN_SAVE_CANCELLED;
      } else {
        SEG2_File writer(out.get(), &monitor, false, asDouble);
        status = writer.WriteTrace(record, i);
        // Close can still fail after every write succeeded, so its result decides about the trace
        // as well.
        if (status != STATUS_OK) {
          out->Discard();
        } else if (!out->Close()) {
          status = ERR_OUTPUT_STREAM;
        }
      }
    }
    if (status != STATUS_OK) {
      wxLogMessage("SaveTraceFiles failed with error code %d", static_cast<int>(status));
      return false;
    }
  }
  return true;
}

// Reloads the array in place so that it starts at the trace FirstTrace chooses, then selects
// `position`, counted from 1. It does nothing unless the acquisition window shows
// currentAcqRecord, as the traces on screen would otherwise not be the ones replaced.
void QuarloFrame::LoadTraceWindow(int traceNumber, int position) {
  AcquisitionViewFrame* window = FindAcquisitionFrame();
  SeismicRecord* record = currentAcqRecord;
  if (!window || !record || window->record != record || !record->Traces) return;
  TraceArray* traces = record->Traces.get();
  const int count = traces->TraceFileCount;
  const int first = TraceWindow::FirstTrace(traceNumber, position, count);
  int switchedOn = 0;
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    Trace* trace = traces->Item(i);
    const int number = first + static_cast<int>(i);
    const StatusCode status =
        trace->ReadTraceFile(traces->TraceFilesDirectory, static_cast<unsigned>(number), record);
    if (TraceWindow::KeepsTraceAsRead(status)) continue;
    // The positions past the last file are the ones the next shot fills.
    trace->ClearData();
    trace->Number = static_cast<uint32_t>(number);
    // With 48 files, a window from 37 to 60 and 6 active traces, positions 49 to 54 are switched
    // on and 55 to 60 stay off. A number up to 48 that could not be read is off too, so a gap
    // among the stored traces does not use up an active channel.
    trace->MapItem.on = number > count && switchedOn < cableLayout.NrOfActiveTraces;
    if (trace->MapItem.on) ++switchedOn;
  }
  SelectTrace(position);
}

void QuarloFrame::ShowTrace(int traceNumber) {
  SeismicRecord* record = currentAcqRecord;
  if (!record || !record->Traces || record->Traces->IsEmpty()) return;
  const TraceArray* traces = record->Traces.get();
  // The number in item 0 tells where the loaded window starts. LoadTraceWindow therefore has to
  // number the positions it clears as well.
  const TraceWindow::Move move =
      TraceWindow::ShowTrace(traceNumber, static_cast<int>(traces->Item(0)->Number),
                             static_cast<int>(traces->GetCount()), traces->TraceFileCount,
                             record->Project);
  if (move.page) {
    LoadTraceWindow(move.traceNumber, move.position);
  } else {
    SelectTrace(move.position);
  }
}

void QuarloFrame::ShowNextShotTraces() {
  SeismicRecord* record = currentAcqRecord;
  if (!record || !record->Project || !record->Traces) return;
  const int count = record->Traces->TraceFileCount;
  const int position = TraceWindow::NextShotPosition(
      count, cableLayout.NrOfActiveTraces, static_cast<int>(record->Traces->GetCount()));
  // A negative position means there is nothing to page, and the window stays as it is.
  if (position >= 0) LoadTraceWindow(count, position);
}

void QuarloFrame::OnAcqCommand(wxCommandEvent& event) {
  if (event.GetId() != AcquisitionLink::EVENT_TRACES_STORED) return;
  // The acquisition window stored the shot: it is that window that moves and is checked, also
  // while another tab is in front.
  AcquisitionViewFrame* window = FindAcquisitionFrame();
  if (!window || !window->record || !window->record->Traces) return;
  const TraceArray* traces = window->record->Traces.get();
  const int count = traces->TraceFileCount;
  const int index = TraceWindow::StoredShotIndex(static_cast<int>(traces->GetCount()), count);
  // The index counts from 0 and SelectTrace from 1: index 23 goes in as 24 and comes out as item
  // 23. A negative index leaves the selection alone.
  if (index >= 0) SelectTrace(index + 1);

  if (TraceWindow::ExceedsProjectLimit(count, cableLayout.NrOfActiveTraces)) {
    wxMessageDialog message(ProgramWindows::BoxParent(),
                            "The maximal number of traces in one project will be exceeded with "
                            "this measurement, please start a new project",
                            "Project Max Number of Traces Reached", wxOK | wxICON_INFORMATION);
    message.ShowModal();
    // Close closes the active tab: the project's.
    if (GetActiveChild() != window) window->Activate();
    // Queued, so both commands run after this handler has returned, and in this order: the full
    // project closes before the new one is asked for. The frame's event queue takes ownership of
    // the events.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, wxID_CLOSE));
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, wxID_NEW));
    return;
  }
  // The geometry of the next shot is checked in the project's own window only.
  if (viewOptions.ShowLayoutGeometry && GetActiveChild() == window) ShowLayoutGeometry();
}
