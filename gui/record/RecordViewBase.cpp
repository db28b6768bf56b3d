// RecordViewBase: the views' shared links, colours, keys and status bar.
#include "gui/record/RecordViewBase.h"

#include "display/MenuIds.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/TraceEvtHandler.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

wxDEFINE_EVENT(EVT_WINDOW_ITEM, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(WindowItemEvent, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(RecordViewBase, wxScrolledWindow)
  EVT_CHAR(RecordViewBase::OnChar)
  EVT_KILL_FOCUS(RecordViewBase::OnKillFocus)
  EVT_SET_FOCUS(RecordViewBase::OnSetFocus)
wxEND_EVENT_TABLE()
// clang-format on

RecordViewBase::RecordViewBase(RecordViewFrame* frame, wxWindow* parent, wxWindowID id,
                               const wxPoint& position, const wxSize& size, long style,
                               const wxString& name, ViewOptions* options)
    : wxScrolledWindow(parent, id, position, size, style, name),
      frame(frame),
      options(options),
      keyTimer(this, ID_KEY_TIMER),
      traceHandler_(new TraceEvtHandler) {
  PushEventHandler(traceHandler_);
}

RecordViewBase::~RecordViewBase() {
  keyTimer.Stop();
  // Everything down to our own handler was pushed by the program; the scrolled window's handler
  // below it is the toolkit's and stays.
  bool ours = false;
  for (wxEvtHandler* h = GetEventHandler(); h && h != this; h = h->GetNextHandler()) {
    if (h == traceHandler_) ours = true;
  }
  while (ours) {
    wxEvtHandler* top = PopEventHandler(false);
    delete top;
    if (top == traceHandler_) break;
  }
}

TraceArray* RecordViewBase::Traces() const {
  return frame && frame->record ? frame->record->Traces.get() : nullptr;
}

RgbColour RecordViewBase::BackgroundRgb() const {
  if (UseBgCol()) {
    const wxColour c = GetBackgroundColour();
    return {c.Red(), c.Green(), c.Blue()};
  }
  return SystemConfig::GetInstance()->PlotBackgroundColour;
}

void RecordViewBase::PrepareViewDC(wxDC& dc) {
  DoPrepareDC(dc);
  const wxColour foreground = ToWx(SystemConfig::GetInstance()->PlotForegroundColour);
  dc.SetPen(wxPen(foreground, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.SetTextForeground(foreground);
  if (frame) dc.SetFont(frame->viewFont);
}

void RecordViewBase::SetStatusText(const wxString& text, int field) {
  if (frame) frame->SetStatusText(text, field);
}

void RecordViewBase::SetColours(const wxColour& background, const wxColour& foreground) {
  SetBackgroundColour(background);
  SetForegroundColour(foreground);
}

void RecordViewBase::ShowTraceInfo() {
  const TraceArray* traces = Traces();
  const Trace* trace = traces ? traces->Item(static_cast<unsigned>(currentTrace)) : nullptr;
  if (trace) SetStatusText(TraceInfoLine(*trace), 0);
}

void RecordViewBase::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE) {
    // No position: the window opens its menu in its middle.
    auto* menu = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, 0);
    menu->SetEventObject(this);
    GetEventHandler()->QueueEvent(menu);
    return;
  }
  event.Skip();
}

void RecordViewBase::OnKillFocus(wxFocusEvent& event) {
  focused_ = false;
  wxWindow* next = event.GetWindow();
  if (next == nullptr) return;
  auto* view = dynamic_cast<RecordViewBase*>(next);
  const auto colours = FocusColours(next->GetId(), true, *SystemConfig::GetInstance());
  if (!view || !colours) {
    event.Skip();
    return;
  }
  view->SetColours(ToWx(colours->background), ToWx(colours->foreground));
  view->Refresh(true);
  view->focused_ = true;
  view->UpdateStatus();
}

void RecordViewBase::OnSetFocus(wxFocusEvent& event) {
  focused_ = true;
  wxWindow* previous = event.GetWindow();
  if (previous == nullptr) return;
  auto* view = dynamic_cast<RecordViewBase*>(previous);
  const auto colours = FocusColours(previous->GetId(), false, *SystemConfig::GetInstance());
  if (!view || !colours) {
    event.Skip();
    return;
  }
  view->SetColours(ToWx(colours->background), ToWx(colours->foreground));
  view->Refresh(true);
}

void RecordViewBase::SendWindowItem() {
  wxCommandEvent event(EVT_WINDOW_ITEM, GetId());
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

TextMetrics RecordViewBase::MeasureText() {
  wxClientDC dc(this);
  TextMetrics metrics;
  metrics.charWidth = dc.GetCharWidth();
  metrics.charHeight = dc.GetCharHeight();
  metrics.textWidth = [this](const wxString& text) { return GetTextExtent(text).x; };
  return metrics;
}

RgbColour RecordViewBase::MarkerRgb() const {
  return MarkerColourOver(SystemConfig::GetInstance()->PlotMarkerColour, BackgroundRgb());
}

void RecordViewBase::NavigateByTab(const wxKeyEvent& event) {
  Navigate((event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                              : wxNavigationKeyEvent::IsForward) |
           (event.ControlDown() ? wxNavigationKeyEvent::WinChange : 0));
}
