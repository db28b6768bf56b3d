// The lower left pane of a record window: the current trace alone, time running from left to
// right one pixel column per decimated sample, with the amplitude axis at the left, the time axis
// along the bottom, the trace's pick, and two vertical cursors moved by the keys: the cursor
// ('+', '-'), whose time, distance from the reference cursor ('0') with its frequency and sample
// value are read out in the window's status bar. Up and Down step through the traces of all three
// views; '.' picks the current trace at the cursor.
//
// The trace and both axes are a picture kept for the view's size and scroll position and drawn
// again only when the trace, the scaling, the options, the colours, the size or the scroll
// position change; the cursors and the pick marker are painted over it from the view's state,
// and a cursor move repaints only the columns it left and reached.
#pragma once

#include <wx/bitmap.h>

#include "display/ScaledTraces.h"
#include "display/TraceViewGeometry.h"
#include "gui/record/RecordViewBase.h"

class Trace;

class TraceView : public RecordViewBase {
 public:
  TraceView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position, const wxSize& size,
            ViewOptions* options);

  // Geometry and the current trace's deflections anew (nothing before the first paint); the
  // picture is drawn again at the next paint. No repaint.
  void UpdateScaling() override;
  // "Trace view: t=... ms, dT=... ms (... Hz), A/D=..." into status field 1 while the view has
  // the keyboard focus.
  void UpdateStatus() override;

  // Window x of the cursor and of the reference cursor, -1 when hidden.
  int GetCursorX() const { return cursorX; }
  int GetReferenceX() const { return referenceX; }
  // Pixels the content is scrolled to the left.
  int ScrollOffset() const;
  // A scroll repaints the whole view from a new picture: the amplitude axis does not scroll, and
  // the cursors belong to the window.
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

  void OnChar(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  TraceViewGeometry geometry;  // holds the scaler's ViewContext
  PixelVector pixels;
  int cursorX = -1;
  int referenceX = -1;

 private:
  void RenderPicture(const wxSize& client, int scroll) override;
  // The cursors and the pick marker, in window coordinates.
  void DrawMarkers(wxDC& dc, int scroll);
  void ReferenceKeyPressed();
  void PickAtCursor();

  wxDECLARE_EVENT_TABLE();
};
