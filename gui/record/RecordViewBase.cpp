// RecordViewBase: the views' shared links, colours, keys and status bar.
#include "gui/record/RecordViewBase.h"

#include <algorithm>

#include "display/MenuIds.h"
#include "display/TraceScaler.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/TraceEvtHandler.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

// Holds what the views of a record window have in common: drawing from a kept picture, cursor
// keys, focus colours and the current trace. LayOutOnFirstPaint scales the view once; from then on
// DrawPicture has the derived view render anew when the noted key no longer matches. A trace key
// goes through StepTrace, which changes the view's own trace and then sends EVT_WINDOW_ITEM, so
// that the window can hand the trace to the other views. In a focus change the two views work on
// each other: the one losing the focus colours the one gaining it, and the other way round.
wxDEFINE_EVENT(EVT_WINDOW_ITEM, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(WindowItemEvent, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(RecordViewBase, wxScrolledWindow)
  EVT_CHAR(RecordViewBase::OnChar)
  EVT_KILL_FOCUS(RecordViewBase::OnKillFocus)
  EVT_SET_FOCUS(RecordViewBase::OnSetFocus)
  EVT_TIMER(ID_KEY_TIMER, RecordViewBase::OnKeyTimer)
wxEND_EVENT_TABLE()
// clang-format on

RecordViewBase::RecordViewBase(RecordViewFrame* frame, wxWindow* parent, wxWindowID id,
                               const wxPoint& position, const wxSize& size, const wxString& name,
                               ViewOptions* options)
    : wxScrolledWindow(parent, id, position, size,
                       wxVSCROLL | wxRAISED_BORDER | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
                       name),
      frame(frame),
      options(options),
      keyTimer(this, ID_KEY_TIMER),
      traceHandler_(new TraceEvtHandler) {
  // With this style the toolkit does not erase the window before a paint event, so the paint code
  // has to cover the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  PushEventHandler(traceHandler_);
}

RecordViewBase::~RecordViewBase() {
  keyTimer.Stop();
  // Everything down to our own handler was pushed by the program; the scrolled window's handler
  // below it is the toolkit's and stays.
  bool ours = false;
  // Walks the handler stack from the top towards the window itself. If our handler is not on it,
  // nothing is popped, since the loop below would have no mark to stop at.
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
  return frame ? frame->ShownTraces() : nullptr;
}

Trace* RecordViewBase::CurrentTraceItem() const {
  TraceArray* traces = Traces();
  return traces ? traces->Item(static_cast<unsigned>(currentTrace)) : nullptr;
}

// An index out of range leaves currentTrace alone but still rescales and repaints. Because no
// event goes out, the views do not answer each other endlessly when the window hands a trace
// round.
void RecordViewBase::SetCurrentTrace(int index) {
  const TraceArray* traces = Traces();
  if (traces && index >= 0 && index < static_cast<int>(traces->GetCount())) currentTrace = index;
  UpdateScaling();
  Refresh(false);
  Update();
}

// The event follows the change, because the window reads currentTrace from the sending view.
// Wrapping needs at least one trace, hence the early return.
void RecordViewBase::StepTrace(bool up) {
  const TraceArray* traces = Traces();
  if (!traces || traces->GetCount() == 0) return;
  SetCurrentTrace(WrapTrace(currentTrace, static_cast<int>(traces->GetCount()), up));
  SendWindowItem();
  UpdateStatus();
}

bool RecordViewBase::PictureCurrent(const wxSize& client, int scroll) const {
  return picture_.IsOk() &&
         pictureKey_ == PictureKey{generation_, client.x, client.y, scroll, BackgroundRgb()};
}

// The key is noted even for an empty client area; the dropped bitmap then keeps PictureCurrent
// false, so the next paint tries again.
bool RecordViewBase::StartPicture(const wxSize& client, int scroll) {
  pictureKey_ = {generation_, client.x, client.y, scroll, BackgroundRgb()};
  if (client.x > 0 && client.y > 0) return true;
  picture_ = wxBitmap();
  return false;
}

void RecordViewBase::LayOutOnFirstPaint() {
  // The flag goes up before UpdateScaling, whose contract is to do nothing before the first paint.
  if (initialised) return;
  initialised = true;
  UpdateScaling();
}

bool RecordViewBase::DrawPicture(wxDC& dc, const wxSize& client, int scroll) {
  // The scroll offset is already part of the bitmap, so `dc` must not have been shifted by
  // PrepareViewDC when this runs.
  if (!PictureCurrent(client, scroll)) RenderPicture(client, scroll);
  if (!picture_.IsOk()) return false;
  dc.DrawBitmap(picture_, 0, 0);
  return true;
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
  if (const Trace* trace = CurrentTraceItem()) SetStatusText(TraceInfoLine(*trace), 0);
}

void RecordViewBase::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_TAB) NavigateByTab(event);
  if (event.GetKeyCode() == WXK_SPACE) {
    // No position: the window opens its menu in its middle.
    auto* menu = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, 0);
    menu->SetEventObject(this);
    // QueueEvent takes over the heap event and delivers it after this key has been handled;
    // returning without Skip() stops Space here.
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
  // Set ahead of the other view's own focus event, because its readout is written only while it
  // counts as focused.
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

// ProcessEvent starts at the top of the view's handler stack; as a command event it then climbs
// through the parent windows to the record window.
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
  // The function captures the view, so a copy of the metrics must not be used after the view is
  // gone.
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

void RecordViewBase::OnKeyTimer(wxTimerEvent&) { acceleration.Reset(); }

// A press restarts the one-shot timer, so a run of keys lasts until kResetMilliseconds pass
// without another one. An empty view counts as one pixel long.
int RecordViewBase::AcceleratedStep(bool shift, int extent) {
  keyTimer.StartOnce(CursorAcceleration::kResetMilliseconds);
  const SystemConfig& config = *SystemConfig::GetInstance();
  return acceleration.Press(config.TimelineAcceleration, config.AccelerationDelay, shift,
                            std::max(extent, 1));
}

void RecordViewBase::MoveColumnCursor(int& cursorX, bool plus, bool shift, int low, int high) {
  const int step = AcceleratedStep(shift, GetClientSize().x);
  const int before = cursorX;
  cursorX = MoveCursor(cursorX, step, plus, low, high);
  // A cursor already held at `low` or `high` stays put and nothing is repainted; the readout is
  // written in either case.
  if (cursorX != before) RefreshColumns(before, cursorX);
  UpdateStatus();
}

void RecordViewBase::RefreshColumns(int before, int after) {
  const int height = GetClientSize().y;
  // A cursor that was hidden, say moving from -1 to 40, repaints column 40 alone.
  for (int x : {before, after}) {
    if (x >= 0) RefreshRect(wxRect(x, 0, 1, height), false);
  }
  Update();
}
