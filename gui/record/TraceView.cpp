// TraceView: the current trace, its picture, its cursors and its keys.
#include "gui/record/TraceView.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>

#include "display/CheckedViewOptions.h"
#include "display/PixelCanvas.h"
#include "display/TraceScaler.h"
#include "display/ViewBaseRules.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/app/WindowColours.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/ViewPicture.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

namespace {

constexpr int kNormalizeMode = 1;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TraceView, RecordViewBase)
  EVT_CHAR(TraceView::OnChar)
  EVT_PAINT(TraceView::OnPaint)
  EVT_SIZE(TraceView::OnSize)
wxEND_EVENT_TABLE()
// clang-format on

TraceView::TraceView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position,
                     const wxSize& size, ViewOptions* options)
    : RecordViewBase(frame, parent, ID_TRACE_VIEW, position, size, "TraceView", options) {
  scaler = std::make_unique<TraceScaler>(options, &geometry.context);
  UpdateScaling();
}

int TraceView::ScrollOffset() const { return CalcUnscrolledPosition(wxPoint(0, 0)).x; }

void TraceView::ScrollWindow(int, int, const wxRect*) { Refresh(false); }

void TraceView::UpdateScaling() {
  if (!initialised) return;
  TraceArray* traces = Traces();
  const wxSize client = GetClientSize();
  metrics_ = MeasureText();
  const CheckedViewOptions o = CheckedViewOptions::Of(*options);
  geometry.Update(traces, o.DecimationFactor, client.x, client.y, metrics_);
  if (Trace* trace = CurrentTraceItem()) {
    // The record's peak matters only to Normalize with global scaling; it is a pass over every
    // trace, so it is not taken otherwise.
    const double peak =
        o.Mode == kNormalizeMode && o.GlobalScaling
            ? TraceScaler::GlobalPeak(traces, o.RemoveDCOffset)
            : 0.0;
    scaler->ScaleTrace(trace, pixels, peak);
  } else {
    pixels.clear();
  }
  ++generation_;
  // The view scrolls over the record's time only; its height is always the client height.
  SetVirtualSize(geometry.VirtualWidth(), 0);
}

void TraceView::UpdateStatus() {
  if (!HasKeyboardFocus()) return;
  SetStatusText(geometry.Readout(cursorX, referenceX, ScrollOffset(), CurrentTraceItem(),
                                 options->ADCDisplayUnit),
                1);
}

void TraceView::RenderPicture(const wxSize& client, int scroll) {
  if (!StartPicture(client, scroll)) return;
  const RgbColour background = pictureKey_.background;
  const RgbColour foreground = SystemConfig::GetInstance()->PlotForegroundColour;
  wxImage image(client.x, client.y, false);
  PixelCanvas canvas(image.GetData(), client.x, client.y);
  canvas.Fill(background);

  std::vector<DrawText> texts;
  const Trace* trace = CurrentTraceItem();
  if (trace && geometry.context.timeMargin >= 0) {
    const CheckedViewOptions o = CheckedViewOptions::Of(*options);
    const TraceViewGeometry::ColumnRange columns = geometry.PaintColumns(0, client.x, scroll);
    // Column c stands at window x = timeMargin + c - scroll, its deflection upward from y0.
    const DrawPoint origin = geometry.TraceOrigin();
    canvas.Draw(TraceViewLines(pixels, columns.first, columns.last, o.TraceStyle),
                origin.x - scroll, origin.y, foreground);
    // The amplitude axis stands in its own strip, which does not scroll.
    canvas.FillRect(0, 0, geometry.context.timeMargin, client.y, background);
    const DrawList amplitude =
        geometry.AmplitudeAxis(static_cast<int>(trace->Number), scroll, metrics_);
    canvas.Draw(amplitude, -scroll, 0, foreground);
    const DrawList time =
        geometry.TimeAxis(columns.first, columns.last, trace->SampleInterval, scroll, metrics_);
    canvas.Draw(time, -scroll, 0, foreground);
    texts = amplitude.texts;
    texts.insert(texts.end(), time.texts.begin(), time.texts.end());
  }
  picture_ = PictureWithTexts(image, texts, -scroll, 0, frame ? frame->viewFont : wxNullFont,
                              foreground);
}

void TraceView::DrawMarkers(wxDC& dc, int scroll) {
  const wxColour marker = ToWx(MarkerRgb());
  const int height = GetClientSize().y;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  if (cursorX >= 0) {
    dc.SetPen(wxPen(marker, 1));
    dc.DrawLine(cursorX, 0, cursorX, height);
  }
  if (const Trace* trace = CurrentTraceItem(); trace && geometry.context.timeMargin >= 0) {
    const DrawList pick = geometry.PickMarker(*trace, scroll);
    dc.SetPen(wxPen(marker, 2));
    for (const DrawCircle& c : pick.circles) {
      dc.DrawEllipse(c.x - scroll - c.diameter / 2, c.y - c.diameter / 2, c.diameter, c.diameter);
    }
    for (const DrawLine& l : pick.lines) dc.DrawLine(l.x1 - scroll, l.y1, l.x2 - scroll, l.y2);
  }
  if (referenceX >= 0) {
    dc.SetPen(wxPen(marker, 1, wxPENSTYLE_DOT));
    dc.DrawLine(referenceX, 0, referenceX, height);
  }
}

void TraceView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  LayOutOnFirstPaint();
  const int scroll = ScrollOffset();
  if (!DrawPicture(dc, GetClientSize(), scroll)) {
    dc.SetBackground(wxBrush(ToWx(BackgroundRgb())));
    dc.Clear();
  }
  DrawMarkers(dc, scroll);
  // The cursors stay on their window columns: after a scroll they read another time.
  UpdateStatus();
}

void TraceView::OnSize(wxSizeEvent& event) {
  // A new size is a new geometry: the cursors go.
  cursorX = referenceX = -1;
  UpdateScaling();
  UpdateStatus();
  event.Skip();
}

void TraceView::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (CursorKeyEffectOf(key, false) == CursorKeyEffect::Reset) acceleration.Reset();
  switch (key) {
    case '+':
    case '-':
      MoveColumnCursor(cursorX, key == '+', event.ShiftDown(), geometry.CursorLow(),
                       geometry.CursorHigh());
      break;
    case '.':
      PickAtCursor();
      break;
    case '0':
      ReferenceKeyPressed();
      break;
    case WXK_UP:
    case WXK_DOWN:
      StepTrace(key == WXK_UP);
      break;
    default:
      break;
  }
  // Every key goes on: Space to the context menu, Tab to the next window, the others to the
  // scrolling.
  event.Skip();
}

void TraceView::ReferenceKeyPressed() {
  const int before = referenceX;
  referenceX = ReferenceKey(cursorX, referenceX);
  if (referenceX != before) RefreshColumns(before, referenceX);
  UpdateStatus();
}

void TraceView::PickAtCursor() {
  Trace* trace = CurrentTraceItem();
  if (!trace) return;
  // Only where the operator placed the cursor over the trace's own samples.
  const int sample = geometry.PickAt(*trace, cursorX, ScrollOffset());
  if (sample < 0) return;
  trace->Pick = sample;
  if (frame) frame->RepaintViews();
}
