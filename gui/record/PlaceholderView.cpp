// PlaceholderView: the lower panes' stand-in.
#include "gui/record/PlaceholderView.h"

#include <wx/dcbuffer.h>

#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "records/TraceArray.h"

// clang-format off
wxBEGIN_EVENT_TABLE(PlaceholderView, RecordViewBase)
  EVT_PAINT(PlaceholderView::OnPaint)
wxEND_EVENT_TABLE()
// clang-format on

PlaceholderView::PlaceholderView(RecordViewFrame* frame, wxWindow* parent, wxWindowID id,
                                 const wxSize& size, ViewOptions* options, const wxString& title)
    : RecordViewBase(frame, parent, id, wxDefaultPosition, size,
                     wxRAISED_BORDER | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, title, options),
      title_(title) {
  // wxAutoBufferedPaintDC requires this style. The system then erases nothing, so OnPaint has to
  // fill the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void PlaceholderView::SetCurrentTrace(int index) {
  const TraceArray* traces = Traces();
  if (!traces || index < 0 || index >= static_cast<int>(traces->GetCount())) return;
  currentTrace = index;
  // No erase is needed, because OnPaint covers the whole background.
  Refresh(false);
}

void PlaceholderView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PrepareViewDC(dc);
  const wxColour background = ToWx(BackgroundRgb());
  dc.SetBrush(wxBrush(background));
  dc.SetPen(wxPen(background));
  const wxSize size = GetClientSize();
  // Drawing coordinates include the scroll position, so the window's corner is converted first:
  // scrolled down by 50 pixels, the rectangle starts at y 50 and still covers exactly the visible
  // part.
  dc.DrawRectangle(CalcUnscrolledPosition(wxPoint(0, 0)), size);
  initialised = true;
  const TraceArray* traces = Traces();
  // Without a trace array, or when Item gives null, the title alone is drawn.
  const Trace* trace = traces ? traces->Item(static_cast<unsigned>(currentTrace)) : nullptr;
  wxString text = title_;
  if (trace) text += " " + TraceInfoLine(*trace);
  dc.DrawText(text, CalcUnscrolledPosition(wxPoint(4, 4)));
}
