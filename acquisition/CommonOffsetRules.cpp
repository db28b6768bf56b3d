// The common-offset survey's hooks, position selection and layout reload.
#include "acquisition/CommonOffsetRules.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionPrompt.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"

namespace {

// The window's highest trace-file number.
uint32_t Highest(const TraceArray& traces) { return static_cast<uint32_t>(traces.TraceFileCount); }

// False, with the operator told, when trace-file number `last` would pass the project's limit:
// past it the files are neither read back nor kept apart.
bool WithinProjectLimit(unsigned long long last, uint32_t highest) {
  if (last <= TraceArray::MaxTraceFiles) return true;
  wxLogMessage("Trace %llu would pass the project's limit of %u trace files (%u stored)", last,
               TraceArray::MaxTraceFiles, highest);
  CurrentAcquisitionPrompt().ShowMessage(
      wxString::Format(_("The project holds %u trace files; one project can hold no more than "
                         "%u.\nPlease start a new project."),
                       highest, TraceArray::MaxTraceFiles),
      _("Project Max Number of Traces Reached"), PromptIcon::Error);
  return false;
}

// The cause of a failed file-system call, as the system words it.
wxString SystemCause(int error) { return wxString::FromUTF8(std::strerror(error)); }

// The trace-files folder, made again when it has gone (a card taken out, a folder deleted):
// only the folder itself, never the folders above it, so that a project folder that is gone is
// not made up somewhere else. False, with the operator told the folder and the cause, when it
// is not there and cannot be made.
bool TraceFolderReady(const wxString& directory) {
  wxString cause;
  if (directory.empty()) {
    cause = _("The project has no trace folder.");
  } else if (wxDirExists(directory)) {
    return true;
  } else if (::mkdir(static_cast<const char*>(directory.fn_str()), 0777) == 0) {
    wxLogMessage("Trace folder %s was missing: made again", directory);
    return true;
  } else {
    cause = SystemCause(errno);
  }
  wxLogMessage("Trace folder %s cannot be made: %s", directory, cause);
  CurrentAcquisitionPrompt().ShowMessage(
      wxString::Format(_("The trace folder\n%s\nis missing and cannot be made:\n%s\n\n"
                         "The shot stays in memory."),
                       directory, cause),
      _("Storing traces failed"), PromptIcon::Error);
  return false;
}

// Tells the operator which trace file could not be written, with the folder's cause when the
// folder itself refuses.
void ShowTraceFileFailure(const wxString& directory, uint32_t number) {
  const wxString path = directory + wxString::Format("/TRACE_%05u.trc", number);
  wxString text = wxString::Format(_("Trace file\n%s\ncould not be written."), path);
  if (::access(static_cast<const char*>(directory.fn_str()), W_OK | X_OK) != 0) {
    text += "\n" + SystemCause(errno);
  }
  text += "\n\n" + wxString(_("The shot stays in memory."));
  CurrentAcquisitionPrompt().ShowMessage(text, _("Storing traces failed"), PromptIcon::Error);
}

}  // namespace

CommonOffsetRules::CommonOffsetRules(wxEvtHandler* frame, AcquisitionSetup* setup, CableLayout* layout,
                                     SeismicRecord* record, AcquisitionRepaint* repaint)
    : StandardRules(frame, setup, layout, record, repaint), record_(record) {}

bool CommonOffsetRules::Pre_Init() {
  wxLogMessage("CommonOffsetRules::Pre_Init(), %s", initialised_ ? "already initalized" : "initializing");
  Controller()->SetRecord(*Setup(), Record());
  if (!initialised_) {
    if (Layout()) Manager()->Apply(*Setup(), *Layout());
    initialised_ = true;
    Repaint();
  }
  return true;
}

void CommonOffsetRules::PrepareTrace(Trace& trace, unsigned k) {
  const CableLayout& layout = *Layout();
  // A trace beyond the trace map or the receiver list gets the defaults.
  const TraceMapItem item = k < layout.TraceMap.size() ? layout.TraceMap[k] : TraceMapItem();
  trace.MapItem.channel = item.channel;
  trace.MapItem.polarity = item.polarity < 0 ? -1 : 1;
  trace.ReceiverLocation = k < layout.Receivers.size() ? layout.Receivers[k] : Location(0, 0, 0);
  trace.SourceLocation = layout.SourceLocation;
  trace.MapItem.stack = true;
  trace.MapItem.on = true;
  Manager()->ApplySetup(*Setup(), trace);
}

void CommonOffsetRules::RefreshViewsNow() {
  wxEvtHandler* frame = Frame();
  if (!frame) return;
  wxCommandEvent event = MakeAcquisitionEvent(EVENT_REFRESH_VIEWS);
  // The window's own event table, not the key handlers pushed onto it.
  frame->ProcessEvent(event);
}

bool CommonOffsetRules::Pre_Arm() {
  wxLogMessage("CommonOffsetRules::Pre_Arm()");
  SeismicRecord& record = *Record();
  TraceArray& window = *record.Traces;
  const long long size = window.GetCount();
  const long long active = Layout() ? Layout()->NrOfActiveTraces : 0;
  const uint32_t highest = Highest(window);

  // c: the last trace numbered at most H, the walk ending at trace H itself.
  long long c = 0;
  for (unsigned i = 0; i < window.GetCount(); ++i) {
    const uint32_t number = window.Item(i)->Number;
    if (number <= highest) c = i;
    if (number == highest) break;
  }
  const bool paging = record.SelectedPosition == 0 && c > 0 && size - active - 1 < c;
  // A new position is numbered after the newest stored trace; a selected one is stored again.
  if (record.SelectedPosition == 0 &&
      !WithinProjectLimit(static_cast<unsigned long long>(highest) + active, highest)) {
    return false;
  }

  // The shot must sample with the record's own set-up, not whatever was sent since (the noise
  // monitor's, a board's initialisation): a refused set-up refuses the arm before the window moves.
  if (!SetupHardwareForArm(*Controller(), *Setup())) return false;

  if (paging) {
    // Fewer than N traces follow trace H: page forward until N empty traces do.
    uint32_t next = static_cast<uint32_t>(highest + size - c);
    for (long long n = active + c - size + 1; n > 0; --n) {
      Trace* last = window.ShiftTraces(0);
      last->Number = next++;
      last->MapItem.stack = true;
      last->MapItem.on = true;
    }
  }

  if (Layout()) {
    long long j = std::max<long long>(1, static_cast<long long>(highest) - size + 2 * active);
    unsigned k = 0;
    for (unsigned i = 0; i < window.GetCount(); ++i, ++j) {
      Trace& trace = *window.Item(i);
      if (trace.MapItem.stack) {
        PrepareTrace(trace, k++);
      } else if (j < static_cast<long long>(highest) && trace.Number > j) {
        const uint32_t number = static_cast<uint32_t>(j);
        if (IsErrorStatus(trace.ReadTraceFile(window.TraceFilesDirectory, number, &record))) {
          trace.ClearData();
          trace.Number = number;
        }
      }
    }
  }
  RefreshViewsNow();
  return true;
}

bool CommonOffsetRules::Pre_Save() {
  wxLogMessage("CommonOffsetRules::Pre_Save()");
  SeismicRecord& record = *Record();
  TraceArray& window = *record.Traces;
  CableLayout* layout = Layout();
  const unsigned active = layout ? layout->NrOfActiveTraces : 0;
  bool result = true;

  // Nothing is written when a trace would pass the project's limit or the folder is gone for
  // good: the shot stays in memory.
  uint32_t largest = 0;
  for (unsigned i = 0, n = 0; i < window.GetCount() && n < active; ++i) {
    const Trace& trace = *window.Item(i);
    if (!trace.MapItem.stack) continue;
    largest = std::max(largest, trace.Number);
    ++n;
  }
  if (!WithinProjectLimit(largest, Highest(window)) ||
      !TraceFolderReady(window.TraceFilesDirectory)) {
    return false;
  }

  unsigned written = 0;
  unsigned last = 0;
  bool told = false;
  for (unsigned i = 0; i < window.GetCount() && written < active; ++i) {
    Trace& trace = *window.Item(i);
    // An active trace without a shot has nothing to store.
    if (!trace.MapItem.stack || trace.StackCount == 0) continue;
    trace.SourceLocation = layout->SourceLocation;
    if (trace.WriteTraceFile(window.TraceFilesDirectory, true, &record) != STATUS_OK) {
      result = false;
      wxLogMessage("Writing trace %d to file failed", static_cast<int>(trace.Number));
      if (!told) ShowTraceFileFailure(window.TraceFilesDirectory, trace.Number);
      told = true;
      continue;
    }
    if (trace.Number > Highest(window)) window.TraceFileCount = static_cast<int32_t>(trace.Number);
    wxLogMessage("Trace %d stored to file and stack is turned off", static_cast<int>(trace.Number));
    trace.MapItem.stack = false;
    ++written;
    last = i;
  }
  if (written == 0 && result) {
    // No shot in memory: no file is written and the layout stays where it is.
    wxLogMessage("No shot in the active traces: nothing stored");
    Repaint();
    CurrentAcquisitionPrompt().ShowMessage(
        _("No active trace holds a shot yet: nothing is stored.\n\nThe next shot is recorded "
          "on the active traces."),
        _("Save refused"), PromptIcon::Warning);
    return false;
  }
  record.Modified = false;

  // A trace that could not be written stays active at this position: the layout stays too, so
  // that the next save stores it with this shot's source and then moves on once.
  if (result) {
    if (layout) layout->MoveUp();
    if (written > 0) {
      // The next position: the new traces after the last one stored.
      const uint32_t highest = Highest(window);
      uint32_t next = highest + 1;
      unsigned k = 0;
      for (unsigned i = last + 1; i < window.GetCount() && k < active; ++i) {
        Trace& trace = *window.Item(i);
        if (trace.Number <= highest) continue;
        trace.Number = next++;
        PrepareTrace(trace, k++);
      }
    }
    if (record.SelectedPosition != 0) ReloadStoredTraces();
  }
  QueueEvent(EVENT_TRACES_STORED);
  return result;
}

bool CommonOffsetRules::Post_Save() {
  wxLogMessage("CommonOffsetRules::Post_Save()");
  return true;
}

int CommonOffsetRules::MeasureMode() const { return MEASURE_COMMON_OFFSET; }

void CommonOffsetRules::SelectPosition(uint16_t first) {
  SeismicRecord* record = record_;
  if (!record || !record->Traces) return;
  TraceArray& window = *record->Traces;
  CableLayout* layout = Layout();
  const unsigned count = window.GetCount();
  if (count > 0 && layout && first >= window.Item(0)->Number && first < window.Item(count - 1)->Number) {
    const uint32_t end = static_cast<uint32_t>(first) + layout->NrOfActiveTraces;  // one past the last
    size_t receiver = 0;
    for (unsigned i = 0; i < count; ++i) {
      Trace& trace = *window.Item(i);
      if (trace.Number >= first && trace.Number < end) {
        layout->SourceLocation = trace.SourceLocation;
        if (receiver < layout->Receivers.size()) layout->Receivers[receiver] = trace.ReceiverLocation;
        ++receiver;
        trace.ClearData();
        trace.MapItem.stack = true;
        trace.MapItem.on = true;
      } else {
        trace.MapItem.stack = false;
      }
    }
    RefreshViewsNow();
  }
  record->SelectedPosition = first;
}

void CommonOffsetRules::ReloadStoredTraces() {
  SeismicRecord* record = record_;
  CableLayout* layout = Layout();
  if (!record || !layout) return;
  TraceArray& window = *record->Traces;
  const long long highest = Highest(window);
  const unsigned active = layout->NrOfActiveTraces;
  layout->SourceLocation = Location(0, 0, 0);
  bool anyRead = false;
  for (unsigned i = 0; i < active; ++i) {
    const long long number = highest - active + 1 + i;
    Trace stored(&window, -1, SystemConfig::GetInstance()->MaxSamplesPerTrace);
    const bool read = number >= 1 && !IsErrorStatus(stored.ReadTraceFile(window.TraceFilesDirectory,
                                                                         static_cast<unsigned>(number), record));
    if (i < layout->Receivers.size()) layout->Receivers[i] = read ? stored.ReceiverLocation : Location(0, 0, 0);
    if (read) {
      layout->SourceLocation = stored.SourceLocation;
      anyRead = true;
    }
  }
  if (anyRead) layout->MoveUp();
  record->SelectedPosition = 0;
}
