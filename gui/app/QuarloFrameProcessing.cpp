// The main window's processing, view and print commands on the active record window: automatic
// picks, moving average and cross-correlation handed on to it, the FIR filter and the unfilter
// done here, refresh, velocity analysis, the view options, page set-up and printing.
#include "gui/app/QuarloFrame.h"

#include <wx/config.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/SeismicProgressMonitor.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordPrint.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/ViewOptionDialog.h"
#include "gui/setup/FilterDialog.h"
#include "records/FirFilter.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"

namespace {

RecordViewFrame* ActiveRecordWindow(wxMDIParentFrame* frame) {
  return dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
}

// Whether any trace holds a sample other than zero.
bool HoldsData(const TraceArray& traces) {
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    const SampleVector& samples = traces.Item(i)->Samples;
    if (std::any_of(samples.begin(), samples.end(), [](double v) { return v != 0.0; })) return true;
  }
  return false;
}

}  // namespace

void QuarloFrame::HandOnToActiveChild(wxCommandEvent& event) {
  // A command that rose from a tab had its turn there already: the tab does not handle it, and
  // handing it on again would send it round for ever.
  if (event.GetPropagatedFrom()) return;
  wxMDIChildFrame* child = GetActiveChild();
  if (!child) return;
  auto* copy = static_cast<wxCommandEvent*>(event.Clone());
  copy->SetEventObject(child);
  wxQueueEvent(child, copy);
}

void QuarloFrame::OnAutoPick(wxCommandEvent& event) { HandOnToActiveChild(event); }
void QuarloFrame::OnClearPicks(wxCommandEvent& event) { HandOnToActiveChild(event); }

// The commands that change samples run only while their menu item would be enabled: never on a
// record that is being stacked, whatever key or post sent them.
void QuarloFrame::OnMovingAverage(wxCommandEvent& event) {
  if (IsCommandEnabled(ID_MOVING_AVERAGE)) HandOnToActiveChild(event);
}

void QuarloFrame::OnCrossCorrelate(wxCommandEvent& event) {
  if (IsCommandEnabled(ID_CROSS_CORRELATE)) HandOnToActiveChild(event);
}

void QuarloFrame::OnFirFilter(wxCommandEvent&) {
  RecordViewFrame* window = ActiveRecordWindow(this);
  if (!window || !IsCommandEnabled(ID_FIR_FILTER)) return;
  const RecordViewFrame::ShownRecordHold shown(window);
  TraceArray* traces = shown.Traces();
  FirFilter filter(0, 2, 100, 100, 10, 100, 31);
  // The filter is checked against the rate of the record it will run on.
  double sampleRate = 0.0;
  if (traces && traces->GetCount() > 0) {
    const double interval = traces->Item(0)->SampleInterval;
    if (interval > 0.0 && std::isfinite(interval)) sampleRate = 1.0 / interval;
  }
  FilterDialog dialog(this, &filter, 0, sampleRate);
  if (dialog.ShowModal() != wxID_OK) return;
  // The dialog refuses such a filter; one that comes back even so is not run.
  if (sampleRate > 0.0 && !filter.Refusal(sampleRate).empty()) return;
  window->ApplyFirFilter(&filter, traces);
  if (shown.Record()) shown.Record()->Modified = true;
}

void QuarloFrame::OnUnfilter(wxCommandEvent&) {
  RecordViewFrame* window = ActiveRecordWindow(this);
  if (!window || !window->record || !IsCommandEnabled(ID_UNFILTER)) return;
  const RecordViewFrame::ShownRecordHold shown(window);
  SeismicRecord* record = shown.Record();
  if (!record) return;
  {
    wxMessageDialog question(ProgramWindows::BoxParent(), _("Read back original data. Continue?"),
                             _("Unfilter data"),
                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (question.ShowModal() != wxID_YES) return;
  }
  wxBusyCursor busy;
  const wxString path = record->GetFileName();
  wxLogMessage("\n========================================================\nReading back file: %s\n",
               path);
  std::unique_ptr<wxFFileInputStream> in;
  if (!path.empty()) {
    wxLogNull quiet;
    in = std::make_unique<wxFFileInputStream>(path, "rb");
  }
  if (!in || !in->IsOk()) {
    const wxString text =
        wxString::Format(_("File open error!\nCould not open file %s for reading"), path);
    wxLogMessage("%s", text);
    wxMessageDialog message(ProgramWindows::BoxParent(), text, wxEmptyString, wxOK | wxICON_ERROR);
    message.ShowModal();
    return;
  }
  // The file is read into a fresh record; only a whole read replaces the filtered traces.
  auto original = std::make_unique<SeismicRecord>(path, record->Layout, 0, record->Project);
  StatusCode status = STATUS_OK;
  {
    SeismicProgressMonitor monitor(wxString::Format(_("Reading: %s"), path), _("Initializing ..."),
                                   nullptr);
    SEG2_File reader(in.get(), &monitor, false);
    status = reader.Read(original.get());
  }
  in.reset();
  if (static_cast<uint32_t>(status) & 0xFFFF0000u) {
    const wxString text = wxString::Format(
        _("Error!\nA failure with code %08Xh occurred while reading\nfile: %s"),
        static_cast<unsigned>(status), path);
    wxLogMessage("%s", text);
    wxMessageDialog message(ProgramWindows::BoxParent(), text, _("Error message"),
                            wxOK | wxICON_ERROR);
    message.ShowModal();
    return;
  }
  // The file's traces and header take the filtered ones' place; the samples move, not copied.
  record->Traces->Clear();
  for (unsigned i = 0; i < original->Traces->GetCount(); ++i) {
    Trace* read = original->Traces->Item(i);
    SampleVector samples;
    samples.swap(read->Samples);
    auto trace = std::make_unique<Trace>(*read);
    trace->Samples.swap(samples);
    if (!record->Traces->Append(std::move(trace))) break;
  }
  record->Header.Assign(original->Header);
  record->Modified = false;
  window->UpdateViews();
  Refresh(true);
  Update();
}

void QuarloFrame::OnRefresh(wxCommandEvent&) {
  RecordViewFrame* window = ActiveRecordWindow(this);
  if (!window) return;
  window->UpdateViews();
  window->Refresh(true);
  window->Update();
}

void QuarloFrame::OnVelocityAnalysis(wxCommandEvent&) {
  wxMDIChildFrame* child = GetActiveChild();
  if (!child) return;
  wxWindow* view = child->FindWindow(ID_RECORD_VIEW);
  if (!view) return;
  auto* event = new wxCommandEvent(EVT_VELOCITY_ANALYZER, view->GetId());
  event->SetEventObject(view);
  wxQueueEvent(view, event);
}

void QuarloFrame::OnViewOptions(wxCommandEvent&) {
  RecordViewFrame* window = ActiveRecordWindow(this);
  ViewOptions* options = window && window->viewOptions ? window->viewOptions : &viewOptions;
  int answer = wxID_CANCEL;
  {
    ViewOptionDialog dialog(this, options, cableLayout);
    answer = dialog.ShowModal();
  }
  if (!window || answer != wxID_OK) return;

  options->Save(wxConfigBase::Get());
  viewOptions = *options;
  if (currentAcqRecord && currentAcqRecord->Project) {
    // The project's window shows NrOfTracesToDisplay traces: it is opened again with the new
    // count.
    const wxString project = currentAcqRecord->GetProjectName();
    AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
    if (!acquisition || !CloseViewFrame(acquisition)) return;
    if (project.EndsWith(".prj")) {
      OpenProject(project, false);
    } else {
      auto* fresh = new ViewOptions(viewOptions);
      fresh->Load(wxConfigBase::Get());
      auto* record = new SeismicRecord(&cableLayout, cableLayout.NrOfActiveTraces, false);
      currentAcqRecord = record;
      CreateViewFrame(wxEmptyString, record, fresh, true);
    }
    return;
  }
  window->RefreshViews();
}

void QuarloFrame::OnPageSetup(wxCommandEvent&) {
  wxPageSetupDialog dialog(this, &pageSetupData);
  if (dialog.ShowModal() != wxID_OK) return;
  pageSetupData = dialog.GetPageSetupDialogData();
  printData = pageSetupData.GetPrintData();
}

void QuarloFrame::OnPrint(wxCommandEvent&) {
  RecordViewFrame* window = ActiveRecordWindow(this);
  if (!window) return;
  // What the window shows is printed: after a save, the stack saved, under its own name.
  const RecordViewFrame::ShownRecordHold shown(window);
  SeismicRecord* record = shown.Record();
  if (!record || !record->Traces) return;
  if (window->IsAcquisitionFrame() && !HoldsData(*record->Traces)) {
    // A record still waiting for its first shot would print as empty pages.
    wxLogMessage("Nothing to print: %s holds no data", record->RecordName);
    wxMessageDialog message(ProgramWindows::BoxParent(),
                            wxString::Format(_("%s holds no data yet: there is nothing to print."),
                                             record->RecordName),
                            _("Print"), wxOK | wxICON_INFORMATION);
    message.ShowModal();
    return;
  }
  wxPrintDialogData dialogData(printData);
  wxPrinter printer(&dialogData);
  RecordPrint printout(record, window->viewOptions, &pageSetupData);
  if (!printer.Print(this, &printout, true)) return;
  printData = printer.GetPrintDialogData().GetPrintData();
}
