// The velocity analysis: the analyzer dialog, the record view's limits for the line, and the
// record view's part (opening the analysis, painting the line over its picture).
#include "gui/record/VelocityAnalyzer.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cstdlib>

#include "display/CheckedViewOptions.h"
#include "display/MenuIds.h"
#include "display/TranslatedFormat.h"
#include "display/ViewBaseRules.h"
#include "gui/app/EvtHandler.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "gui/app/WindowColours.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

// Measures an apparent velocity with a line laid over the record view.
// RecordView::OnVelocityAnalyzer builds the limits, the line and the modal dialog on its stack in
// that order, because each uses the one before it. The four move events of the dialog all end in
// MoveLine, which lets the line change its own ends and has the view repaint the old and new
// places. The view's velocityLine pointer is the state shared by both sides: the dialog's
// constructor sets it, and while it is null the view has no line to measure or draw.
int RecordViewLimits::TraceCount() const {
  const TraceArray* traces = view_->Traces();
  // The smaller count wins, so an index below it is valid in the geometry and in the array: 48
  // laid out with 24 in the array gives 24.
  return traces ? std::min(view_->geometry.TraceCount(), static_cast<int>(traces->GetCount())) : 0;
}

int RecordViewLimits::FirstRow() const { return view_->geometry.context.timeMargin; }

// Rows count from 0, so a client area 600 pixels high ends at row 599.
int RecordViewLimits::LastRow() const { return view_->GetClientSize().y - 1; }

int RecordViewLimits::DecimationFactor() const {
  return CheckedViewOptions::Of(*view_->options).DecimationFactor;
}

// clang-format off
wxBEGIN_EVENT_TABLE(VelocityAnalyzer, wxDialog)
  EVT_UPDATE_UI(wxID_ANY, VelocityAnalyzer::OnUpdateUI)
  EVT_COMMAND(wxID_ANY, EVT_VELOCITY_SHIFT_TRACES, VelocityAnalyzer::OnShiftTraces)
  EVT_COMMAND(wxID_ANY, EVT_VELOCITY_SHIFT_TIME, VelocityAnalyzer::OnShiftTime)
  EVT_COMMAND(wxID_ANY, EVT_VELOCITY_END_TIME, VelocityAnalyzer::OnEndTime)
  EVT_COMMAND(wxID_ANY, EVT_VELOCITY_END_TRACE, VelocityAnalyzer::OnEndTrace)
  EVT_TIMER(wxID_ANY, VelocityAnalyzer::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

VelocityAnalyzer::VelocityAnalyzer(RecordView* view, VelocityLine* line, wxWindowID id,
                                   const wxPoint& position, const wxSize& size)
    : wxDialog(view->GetParent(), id, _("Velocity Analyzer"), position, size, 0,
               "VelocityAnalyzer"),
      view(view),
      line(line),
      unit(line->unit),
      repeatTimer(this) {
  // Escape belongs to the key handler of the controls, which ends the dialog with -1.
  SetEscapeId(wxID_NONE);
  auto* box = new wxBoxSizer(wxVERTICAL);
  // The six controls added below fill one row, so the order of the Add calls is the order on
  // screen.
  auto* grid = new wxFlexGridSizer(6, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  grid->Add(new wxStaticText(this, wxID_ANY,
                             TranslatedFormat(" Receiver separation [%s]:",
                                              {LinearUnit::GetName(unit.code)})),
            0, flags, 0);
  // The text is a placeholder: TransferDataToWindow puts the line's own separation here when the
  // dialog is initialised.
  separationText = new wxTextCtrl(this, ID_ANALYZER_SEPARATION, "5.00", wxDefaultPosition,
                                  wxSize(80, -1), 0, wxTextValidator(wxFILTER_NUMERIC));
  grid->Add(separationText, 0, flags, 0);
  grid->Add(new wxStaticText(this, wxID_ANY, _("  Units:")), 0, flags, 0);
  wxArrayString units;
  for (const wxString& name : VelocityUnitChoices()) units.Add(name);
  unitChoice = new wxChoice(this, ID_ANALYZER_UNIT, wxDefaultPosition, wxSize(80, -1), units);
  unitChoice->SetSelection(VelocityUnitIndex(unit.code));
  grid->Add(unitChoice, 0, flags, 0);
  auto* label = new wxStaticText(this, wxID_ANY, _("  Velocity:"));
  label->SetFont(label->GetFont().Bold());
  grid->Add(label, 0, flags, 3);
  // Without automatic resizing the readout keeps its 120 pixels when OnUpdateUI changes the text.
  auto* readout = new wxStaticText(this, ID_ANALYZER_VELOCITY, wxEmptyString, wxDefaultPosition,
                                   wxSize(120, -1), wxST_NO_AUTORESIZE);
  readout->SetFont(readout->GetFont().Bold());
  grid->Add(readout, 0, flags, 3);

  // The key filter sees each key first, then the velocity keys.
  for (wxWindow* control : {static_cast<wxWindow*>(separationText),
                            static_cast<wxWindow*>(unitChoice)}) {
    // Each control needs its own pair from the heap, because the destructor pops and deletes them
    // control by control.
    control->PushEventHandler(new VelocityAnalyzerHandler);
    control->PushEventHandler(new EvtHandler);
  }
  box->Add(grid, 0, wxALL, 2);
  SetSizerAndFit(box);

  // The pointer must be set before the rectangle is asked for; with a null pointer
  // VelocityLineRect is empty and nothing would be repainted.
  view->velocityLine = line;
  view->RefreshRect(view->VelocityLineRect(), false);
  view->Update();
}

// Pushed handlers have to come off before their window is destroyed. This body runs while the
// child controls still exist; the base class deletes them afterwards.
VelocityAnalyzer::~VelocityAnalyzer() {
  repeatTimer.Stop();
  for (wxWindow* control : {static_cast<wxWindow*>(separationText),
                            static_cast<wxWindow*>(unitChoice)}) {
    control->PopEventHandler(true);
    control->PopEventHandler(true);
  }
  if (view->velocityLine == line) view->velocityLine = nullptr;
}

// ChangeValue, unlike SetValue, sends no text event.
bool VelocityAnalyzer::TransferDataToWindow() {
  separationText->ChangeValue(SeparationText(line->separation));
  return true;
}

bool VelocityAnalyzer::TransferDataFromWindow() {
  line->separation = ReadSeparation(separationText->GetValue());
  return true;
}

// Runs on the toolkit's update events, so the velocity follows typing and unit changes without
// handlers of their own. The label is written only when its text differs, which spares needless
// repaints.
void VelocityAnalyzer::OnUpdateUI(wxUpdateUIEvent&) {
  auto* readout = dynamic_cast<wxStaticText*>(FindWindow(ID_ANALYZER_VELOCITY));
  if (!readout) return;
  TransferDataFromWindow();
  const wxString text = VelocityReadout(line->GetVelocity(), unit.code, unitChoice->GetSelection());
  if (readout->GetLabel() != text) readout->SetLabel(text);
}

void VelocityAnalyzer::MoveLine(void (VelocityLine::*move)(int), int direction) {
  // Taken before the move, since afterwards the line no longer knows where it was drawn.
  const wxRect before = view->VelocityLineRect();
  (line->*move)(repeat.Step() * direction);
  TransferDataToWindow();
  view->RefreshRect(before, false);
  view->RefreshRect(view->VelocityLineRect(), false);
  // Paints at once, so that the line keeps up with a held key.
  view->Update();
  // One repeat state serves moves along traces and along rows, so it is given the larger of the
  // two extents.
  repeat.Moved(std::max(RecordViewLimits(view).TraceCount(), view->GetClientSize().y));
  // Each move restarts the pause. Only when no move follows within it does OnTimer reset the step.
  repeatTimer.StartOnce(VelocityRepeat::kPauseMs);
}

void VelocityAnalyzer::OnShiftTraces(wxCommandEvent& event) {
  MoveLine(&VelocityLine::ShiftTraces, event.GetInt());
}

void VelocityAnalyzer::OnShiftTime(wxCommandEvent& event) {
  MoveLine(&VelocityLine::ShiftTime, event.GetInt());
}

void VelocityAnalyzer::OnEndTime(wxCommandEvent& event) {
  MoveLine(&VelocityLine::MoveEndTime, event.GetInt());
}

void VelocityAnalyzer::OnEndTrace(wxCommandEvent& event) {
  MoveLine(&VelocityLine::MoveEndTrace, event.GetInt());
}

void VelocityAnalyzer::OnTimer(wxTimerEvent&) { repeat.Reset(); }

// The record view's part.

void RecordView::OnVelocityAnalyzer(wxCommandEvent&) {
  TraceArray* traces = Traces();
  if (!traces || traces->IsEmpty() || !frame || !frame->record) return;
  RecordViewLimits limits(this);
  VelocityLine line(&limits, traces, currentTrace, cursorRow, frame->record->GetUnit());
  // A stored shape that was not taken, told before the line shows.
  SettingsValues::ShowReplaced();
  {
    // Deleted before the line: nothing queued to the dialog reaches a line that is gone.
    VelocityAnalyzer analyzer(this, &line, wxID_ANY, wxPoint(100, 5), wxDefaultSize);
    analyzer.ShowModal();
    // Cleared before the repaint, so that the view is drawn without the line while the dialog
    // object still exists.
    velocityLine = nullptr;
    Refresh();
    Update();
    SetFocus();
  }
}

wxRect RecordView::VelocityLineRect() const {
  if (!velocityLine) return wxRect();
  // Must equal the radius in DrawVelocityLine, or a move would leave parts of the circle behind. A
  // spacing of 3 gives 3, a spacing of 12 gives 5.
  const int radius = std::clamp(geometry.context.traceSpacing, 0, 5);
  const int x1 = geometry.ZeroLineX(velocityLine->firstTrace);
  const int x2 = geometry.ZeroLineX(velocityLine->secondTrace);
  const int y1 = velocityLine->firstRow;
  const int y2 = velocityLine->secondRow;
  // The circle's radius and the pen's width around both ends.
  const int margin = radius + 3;
  // With radius 5 the margin is 8, so ends at x 100 and 160 give a rectangle from 92 to 168.
  return wxRect(wxPoint(std::min(x1, x2) - margin, std::min(y1, y2) - margin),
                wxPoint(std::max(x1, x2) + margin, std::max(y1, y2) + margin));
}

void RecordView::DrawVelocityLine(wxDC& dc, int scroll) {
  if (!velocityLine) return;
  const SystemConfig& config = *SystemConfig::GetInstance();
  const wxColour marker = ToWx(MarkerColourOver(config.PlotMarkerColour, BackgroundRgb()));
  dc.SetPen(wxPen(marker, 2, wxPENSTYLE_SOLID));
  // The circle stays unfilled, so the trace under it can still be seen.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The ends are window rows, as the time cursor's: drawn on those rows whatever the scroll.
  const wxPoint first(geometry.ZeroLineX(velocityLine->firstTrace), scroll + velocityLine->firstRow);
  const wxPoint second(geometry.ZeroLineX(velocityLine->secondTrace),
                       scroll + velocityLine->secondRow);
  const int radius = std::clamp(geometry.context.traceSpacing, 0, 5);
  // The ellipse is given by its bounding box, hence the corner one radius up and left of the end
  // and sides of twice the radius.
  dc.DrawEllipse(first.x - radius, first.y - radius, 2 * radius, 2 * radius);
  dc.DrawLine(first, second);
}
