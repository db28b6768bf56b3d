// The upper pane of a record window: every trace side by side, time running down one pixel row
// per decimated sample, with the time axis at the left, the header band with the current-trace
// marker (and, in the acquisition window, each trace's stack and polarity), a time cursor moved
// by '+' and '-' with its readout, and the first-break picks, set with '.'.
//
// The traces and the axis are a picture kept for the view's size and scroll position and drawn
// again only when the data, the scaling, the options, the colours, the size or the scroll
// position change; the header marks, the cursor and the picks are painted over it from the
// view's state, and a change of them repaints only the rows it touches.
#pragma once

#include <wx/bitmap.h>

#include "display/CursorAcceleration.h"
#include "display/RecordViewGeometry.h"
#include "display/ScaledTraces.h"
#include "display/TextMetrics.h"
#include "display/TraceScaler.h"
#include "gui/record/RecordViewBase.h"

class VelocityLine;

class RecordView : public RecordViewBase {
 public:
  RecordView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position, const wxSize& size,
             ViewOptions* options);

  // Geometry and scaled traces anew from the record and the options (nothing before the first
  // paint); the picture is drawn again at the next paint.
  void UpdateScaling() override;
  // Takes an index of an existing trace and repaints the header band at once; any other index
  // is ignored. The view shows every trace: nothing is rescaled.
  void SetCurrentTrace(int index) override;
  // "Record view: t=... ms, A/D=..." into status field 1 while the view has the keyboard focus.
  void UpdateStatus() override;

  // The window row of the time cursor, -1 when hidden.
  int GetCursorRow() const { return cursorRow; }
  // Pixels the content is scrolled down.
  int ScrollOffset() const;
  // A scroll repaints the whole view from a new picture, so the fixed header band and the
  // cursor, which belongs to the window, stay where they are.
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

  void OnChar(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  // The velocity analysis from the current trace and the time cursor, until its dialog closes.
  void OnVelocityAnalyzer(wxCommandEvent& event);

  // The window rectangle the velocity line covers (empty without a line).
  wxRect VelocityLineRect() const;

  // Statistics of the record's traces made as it was read, for the first scaling (a call to
  // UpdateScaling before it drops them: the samples may have changed).
  void UseStatisticsAhead(TraceScaler::StatisticsAhead& statistics);

  RecordViewGeometry geometry;  // holds the scaler's ViewContext
  ScaledTraces scaledTraces;
  int cursorRow = -1;
  // The line of an open velocity analysis, painted over the picture; not owned.
  VelocityLine* velocityLine = nullptr;

 private:
  // The geometry for the client size; with `rescale` the traces scaled anew (the rows beyond the
  // window's first, once it has been painted).
  void Relayout(bool rescale);
  // The deflections of the rows not scaled yet.
  void FinishScaling();
  void RenderPicture(const wxSize& client, int scroll) override;
  // The header marks, the cursor and the picks, in scrolled coordinates.
  void DrawMarkers(wxDC& dc, int scroll);
  void DrawVelocityLine(wxDC& dc, int scroll);
  // Repaints, at once, the window rows of a cursor before and after a move.
  void RefreshCursorRows(int before, int after);
  void RefreshHeader();
  void MoveCursorKey(bool plus, bool shift);
  void PickAtCursor();
  void TraceKey(int keyCode);
  void SelectTraceAt(const wxPoint& position);
  bool PagingAllowed() const;

  int laidOutWidth_ = -1;
  // Rows below this are scaled; the others wait for FinishScaling.
  std::size_t firstRows_ = 0;
  // Counts the rescales: a finish queued for an earlier one is dropped.
  unsigned scaling_ = 0;

  wxDECLARE_EVENT_TABLE();
};
