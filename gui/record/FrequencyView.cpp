// FrequencyView: the current trace's spectrum, its picture, its cursor and its keys.
#include "gui/record/FrequencyView.h"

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

// clang-format off
wxBEGIN_EVENT_TABLE(FrequencyView, RecordViewBase)
  EVT_CHAR(FrequencyView::OnChar)
  EVT_PAINT(FrequencyView::OnPaint)
  EVT_SIZE(FrequencyView::OnSize)
wxEND_EVENT_TABLE()
// clang-format on

FrequencyView::FrequencyView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position,
                             const wxSize& size, ViewOptions* options)
    : RecordViewBase(frame, parent, ID_FREQUENCY_VIEW, position, size, "FrequencyView",
                     options) {
  scaler = std::make_unique<TraceScaler>(options, &geometry.context);
  UpdateScaling();
}

void FrequencyView::UpdateScaling() {
  if (!initialised) return;
  const wxSize client = GetClientSize();
  metrics_ = MeasureText();
  geometry.Update(client.x, client.y, metrics_);
  if (Trace* trace = CurrentTraceItem()) {
    scaler->ScaleSpectrum(trace, spectrum, pixels);
  } else {
    spectrum.clear();
    pixels.clear();
  }
  ++generation_;
  // The plot always fits the pane: the view never scrolls.
  SetVirtualSize(0, 0);
}

void FrequencyView::UpdateStatus() {
  if (!HasKeyboardFocus()) return;
  const Trace* trace = CurrentTraceItem();
  SetStatusText(geometry.Readout(cursorX, options->MaxFreq, spectrum,
                                 trace ? trace->SampleInterval : 0.0),
                1);
}

void FrequencyView::RenderPicture(const wxSize& client, int scroll) {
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
    const DrawList axes = geometry.Axes(static_cast<int>(trace->Number), o.MaxFreq,
                                        o.FFTDynamicRange, metrics_);
    canvas.Draw(axes, 0, 0, foreground);
    const DrawRect frame = geometry.Frame();
    if (frame.width > 0 && frame.height > 0) {
      DrawList outline;
      const int right = frame.x + frame.width - 1, bottom = frame.y + frame.height - 1;
      outline.Line(frame.x, frame.y, right, frame.y);
      outline.Line(right, frame.y, right, bottom);
      outline.Line(right, bottom, frame.x, bottom);
      outline.Line(frame.x, bottom, frame.x, frame.y);
      outline.Point(frame.x, frame.y);
      canvas.Draw(outline, 0, 0, foreground);
      // The curve stays inside the frame; a pane too small for a plot, or no frequency range,
      // shows the frame alone.
      canvas.SetClip(frame.x, frame.y, frame.width, frame.height);
      canvas.Draw(geometry.Curve(pixels, trace->SampleInterval, o.MaxFreq), 0, 0, foreground);
      canvas.ResetClip();
    }
    texts = axes.texts;
  }
  picture_ = PictureWithTexts(image, texts, 0, 0, frame ? frame->viewFont : wxNullFont,
                              foreground);
}

void FrequencyView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  if (!initialised && !layoutPending_) {
    // A new window's record view paints in the same round: the spectrum of the current trace
    // is made once those paints are done, so that the traces are not kept waiting for it.
    layoutPending_ = true;
    CallAfter([this] {
      layoutPending_ = false;
      LayOutOnFirstPaint();
      Refresh(false);
    });
  }
  if (layoutPending_) {
    dc.SetBackground(wxBrush(ToWx(BackgroundRgb())));
    dc.Clear();
    return;
  }
  LayOutOnFirstPaint();
  if (!DrawPicture(dc, GetClientSize(), 0)) {
    dc.SetBackground(wxBrush(ToWx(BackgroundRgb())));
    dc.Clear();
  }
  if (cursorX >= 0) {
    const DrawLine line = geometry.CursorLine(cursorX);
    dc.SetPen(wxPen(ToWx(MarkerRgb()), 1));
    dc.DrawLine(line.x1, line.y1, line.x2, line.y2);
  }
  UpdateStatus();
  ShowTraceInfo();
}

void FrequencyView::OnSize(wxSizeEvent& event) {
  // A shown cursor stays shown, moved into the frame of the new size.
  if (initialised) {
    cursorX = FrequencyCursorAfterResize(cursorX, geometry.Left(), GetClientSize().x);
  }
  UpdateScaling();
  UpdateStatus();
  event.Skip();
}

void FrequencyView::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // '0' leaves a run of accelerated cursor keys going; any other key ends it.
  if (CursorKeyEffectOf(key, true) == CursorKeyEffect::Reset) acceleration.Reset();
  switch (key) {
    case '+':
    case '-':
      MoveColumnCursor(cursorX, key == '+', event.ShiftDown(), geometry.CursorLow(),
                       geometry.CursorHigh());
      break;
    case WXK_UP:
    case WXK_DOWN:
      StepTrace(key == WXK_UP);
      break;
    default:
      break;
  }
  // Every key goes on: Space to the context menu, Tab to the next window.
  event.Skip();
}
