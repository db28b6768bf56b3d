// RecordView: the whole record, its picture, its markers and its keys.
#include "gui/record/RecordView.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>

#include "display/CheckedViewOptions.h"
#include "display/CommandRules.h"
#include "display/MenuIds.h"
#include "display/NamedColours.h"
#include "display/PixelCanvas.h"
#include "display/TraceScaler.h"
#include "display/ViewOptions.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "gui/app/WindowColours.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordViewFrame.h"
#include "gui/record/ViewPicture.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

// clang-format off
wxBEGIN_EVENT_TABLE(RecordView, RecordViewBase)
  EVT_CHAR(RecordView::OnChar)
  EVT_PAINT(RecordView::OnPaint)
  EVT_SIZE(RecordView::OnSize)
  EVT_LEFT_DOWN(RecordView::OnLeftDown)
  EVT_MOTION(RecordView::OnMotion)
  EVT_MENU(ID_VELOCITY_ANALYSIS, RecordView::OnVelocityAnalyzer)
  EVT_COMMAND(ID_RECORD_VIEW, EVT_VELOCITY_ANALYZER, RecordView::OnVelocityAnalyzer)
wxEND_EVENT_TABLE()
// clang-format on

RecordView::RecordView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position,
                       const wxSize& size, ViewOptions* options)
    : RecordViewBase(frame, parent, ID_RECORD_VIEW, position, size, "RecordView", options) {
  // The scaler gets the address of the geometry's own context, the one Relayout brings up to date
  // before scaling. It has to exist before UpdateScaling, which uses it on both of its paths.
  scaler = std::make_unique<TraceScaler>(options, &geometry.context);
  UpdateScaling();
}

// The content row at the top of the window. A window row plus this offset is a content row: row
// 120 at offset 700 is 820.
int RecordView::ScrollOffset() const { return CalcUnscrolledPosition(wxPoint(0, 0)).y; }

// Repaints everything instead of shifting the pixels already shown: the header band and the cursor
// line keep their place in the window and would be dragged along by a shift.
void RecordView::ScrollWindow(int, int, const wxRect*) { Refresh(false); }

// Until the view is initialised there is no layout or scaling here.
void RecordView::UpdateScaling() {
  if (!initialised) {
    scaler->DropStatisticsAhead();
    return;
  }
  SetStatusText(_("Scaling traces ..."), 0);
  Relayout(true);
  SetStatusText(wxEmptyString, 0);
}

// Measures text and lays out the geometry first, since the scaling below depends on the visible
// rows and the context that come from it. With rescale false the scaled traces are kept and only
// the layout changes.
void RecordView::Relayout(bool rescale) {
  TraceArray* traces = Traces();
  const wxSize client = GetClientSize();
  metrics_ = MeasureText();
  geometry.Update(traces, CheckedViewOptions::Of(*options).DecimationFactor, client.x, client.y,
                  metrics_);
  if (rescale) {
    // Each scaling gets a number that its deferred call carries along. If scaling 4 is waiting and
    // a resize starts scaling 5, the call for 4 finds another number and does nothing.
    ++scaling_;
    if (traces) {
      // The rows this window shows are scaled now, the others once it has been painted.
      const int last = geometry.PaintRows(0, client.y, ScrollOffset()).last;
      // Turns the last visible row into a count: last row 599 gives 600 rows, and a negative one
      // gives 1.
      firstRows_ = static_cast<std::size_t>(std::max(last, 0)) + 1;
      if (scaler->ScaleFirstRows(traces, &scaledTraces, firstRows_)) {
        CallAfter([this, scaling = scaling_] {
          if (scaling == scaling_) FinishScaling();
        });
      }
    } else {
      scaler->ScaleAll(nullptr, &scaledTraces);
    }
  }
  // OnSize compares the new width with this one to decide whether the traces must be scaled again.
  laidOutWidth_ = client.x;
  ++generation_;
  // The virtual width equals the client width, so the view scrolls only vertically.
  SetVirtualSize(client.x, geometry.VirtualHeight());
}

void RecordView::UseStatisticsAhead(TraceScaler::StatisticsAhead& statistics) {
  scaler->UseStatisticsAhead(statistics);
}

// Reached from the deferred call and from RenderPicture, whichever comes first; the test for rows
// left makes the later call do nothing.
void RecordView::FinishScaling() {
  if (scaler->RowsLeft()) scaler->FinishAll(Traces(), &scaledTraces);
}

void RecordView::SetCurrentTrace(int index) {
  const TraceArray* traces = Traces();
  if (!traces || index < 0 || index >= static_cast<int>(traces->GetCount())) return;
  currentTrace = index;
  // The drawn traces do not depend on the current trace, so the header band is all that needs
  // repainting.
  RefreshHeader();
}

void RecordView::UpdateStatus() {
  // A view without the keyboard focus leaves the status field alone.
  if (!HasKeyboardFocus()) return;
  SetStatusText(
      geometry.Readout(cursorRow, ScrollOffset(), CurrentTraceItem(), options->ADCDisplayUnit), 1);
}

// Draws the traces and the time axis into picture_, a bitmap of the client area. The markers are
// left to DrawMarkers, so moving the cursor needs no new picture. When StartPicture returns false,
// picture_ stays as it is.
void RecordView::RenderPicture(const wxSize& client, int scroll) {
  if (!StartPicture(client, scroll)) return;
  const SystemConfig& config = *SystemConfig::GetInstance();
  const RgbColour background = pictureKey_.background;
  const RgbColour foreground = config.PlotForegroundColour;
  wxImage image(client.x, client.y, false);
  PixelCanvas canvas(image.GetData(), client.x, client.y);
  canvas.Fill(background);

  std::vector<DrawText> texts;
  const TraceArray* traces = Traces();
  // The smallest of the three counts keeps every index below valid in both the traces and their
  // scaled copies.
  const int count = traces ? std::min({geometry.TraceCount(), static_cast<int>(traces->GetCount()),
                                       static_cast<int>(scaledTraces.size())})
                           : 0;
  if (count > 0) {
    const CheckedViewOptions o = CheckedViewOptions::Of(*options);
    const auto rows = geometry.PaintRows(0, client.y, scroll);
    // Scrolling or a taller window can reach rows whose scaling is still waiting. With 600 rows
    // scaled, indices 0 to 599 are ready, so a last row of 600 finishes the rest now.
    if (rows.last < 0 || static_cast<std::size_t>(rows.last) >= firstRows_) FinishScaling();
    for (int i = 0; i < count; ++i) {
      const Trace& trace = *traces->Item(static_cast<unsigned>(i));
      if (!trace.MapItem.on) continue;
      const DrawList lines = RecordTraceLines(scaledTraces[static_cast<size_t>(i)], rows.first,
                                              rows.last, o.TraceStyle, trace.StackCount > 0);
      // The origin is in content coordinates while the image starts at the window's top, hence the
      // scroll is taken off when drawing.
      const DrawPoint origin = geometry.TraceOrigin(i);
      canvas.Draw(lines, origin.x, origin.y - scroll,
                  trace.OwnProject ? foreground : NamedColours::kRed);
    }
    // The header band stays clear of the traces; the axis starts at the first row below it, so
    // that its unit label stands in the band above the axis.
    canvas.FillRect(0, 0, client.x, geometry.context.timeMargin, background);
    // One sample interval, that of the first trace, serves the axis for all traces.
    const DrawList axis =
        geometry.TimeAxis(geometry.CursorRow(geometry.context.timeMargin, scroll), rows.last,
                          traces->Item(0)->SampleInterval, o.ShowTicLines, client.x, metrics_);
    canvas.Draw(axis, 0, -scroll, foreground);
    texts = axis.texts;
  }
  picture_ = PictureWithTexts(image, texts, 0, -scroll, frame ? frame->viewFont : wxNullFont,
                              foreground);
}

// Draws over the finished picture at every paint. The device context is already shifted by the
// scroll position, so whatever stays fixed in the window is drawn at scroll plus its window row.
void RecordView::DrawMarkers(wxDC& dc, int scroll) {
  const TraceArray* traces = Traces();
  const int count = traces ? std::min(geometry.TraceCount(), static_cast<int>(traces->GetCount())) : 0;
  if (count <= 0) return;
  const SystemConfig& config = *SystemConfig::GetInstance();
  const wxColour foreground = ToWx(config.PlotForegroundColour);
  const wxColour marker = ToWx(MarkerRgb());

  const RecordViewGeometry::HeaderBand band =
      geometry.Header(*traces, currentTrace, scroll, frame && frame->ShowSpreadMarkers());
  // The band pixel by pixel: the marker in exclusive-or lets the current trace's own square show
  // through it, as on the original display.
  const int bandHeight = geometry.context.timeMargin;
  const int width = GetClientSize().x;
  if (bandHeight > 0 && width > 0) {
    // Over the band as the picture has it (the time axis' unit label and top labels reach into it).
    wxImage image;
    // GetSubBitmap needs a rectangle inside the bitmap; a missing or smaller picture is replaced
    // by plain background.
    if (picture_.IsOk() && picture_.GetWidth() >= width && picture_.GetHeight() >= bandHeight) {
      image = picture_.GetSubBitmap(wxRect(0, 0, width, bandHeight)).ConvertToImage();
    } else {
      image.Create(width, bandHeight, false);
      PixelCanvas(image.GetData(), width, bandHeight).Fill(pictureKey_.background);
    }
    PixelCanvas canvas(image.GetData(), width, bandHeight);
    // The band's coordinates include the scroll position but this image starts at row 0, so the
    // offset is removed here and added again when the bitmap is drawn.
    RenderHeaderBand(canvas, band, 0, -scroll,
                     {config.PlotForegroundColour, config.PlotBackgroundColour,
                      config.PlotMarkerColour});
    dc.DrawBitmap(wxBitmap(image), 0, scroll);
  }
  if (!band.number.text.empty()) {
    dc.SetTextForeground(foreground);
    // The label ("3: Channel 25") stays readable where it runs over the next traces' markers.
    dc.SetTextBackground(ToWx(pictureKey_.background));
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.DrawText(band.number.text, band.number.x, band.number.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  }

  if (cursorRow >= 0) {
    dc.SetPen(wxPen(marker, 1));
    const int y = scroll + cursorRow;
    dc.DrawLine(0, y, GetClientSize().x, y);
  }

  dc.SetPen(wxPen(marker, 2));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (int i = 0; i < count; ++i) {
    const Trace& trace = *traces->Item(static_cast<unsigned>(i));
    if (!trace.MapItem.on) continue;
    const DrawList pick = geometry.PickMarker(trace, i, scroll);
    // DrawCircle takes a radius, and the integer division rounds down: a diameter of 7 gives 3.
    for (const DrawCircle& c : pick.circles) dc.DrawCircle(c.x, c.y, c.diameter / 2);
    for (const DrawLine& l : pick.lines) dc.DrawLine(l.x1, l.y1, l.x2, l.y2);
  }
}

// The layout comes first because the scroll offset and everything drawn rest on it. The picture
// covers just the client area and is drawn before PrepareViewDC shifts the origin; the markers
// count in content rows and come after it.
void RecordView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  LayOutOnFirstPaint();
  const int scroll = ScrollOffset();
  DrawPicture(dc, GetClientSize(), scroll);
  PrepareViewDC(dc);
  DrawMarkers(dc, scroll);
  DrawVelocityLine(dc, scroll);
  // Looked up at each paint, as the window may be absent. wxQueueEvent takes over the event and
  // returns at once, so the other window handles it after this paint.
  if (wxWindow* analyzer = wxWindow::FindWindowByName("VelocityAnalyzer")) {
    wxQueueEvent(analyzer, new wxCommandEvent(EVT_VELOCITY_REDRAW, 0));
  }
  // The cursor stays on its window row: after a scroll it reads another time.
  UpdateStatus();
  ShowTraceInfo();
}

void RecordView::OnSize(wxSizeEvent& event) {
  // Before initialisation there is no layout to renew. If a greater height uncovers rows not yet
  // scaled, RenderPicture finishes them.
  if (initialised) {
    // The deflections depend on the width only: a new height needs the layout, not the scaling.
    if (GetClientSize().x != laidOutWidth_) {
      UpdateScaling();
    } else {
      Relayout(false);
    }
  }
  event.Skip();
}

// Both are window rows, so no scroll offset is added, and a negative row means no line to repaint.
// Update paints at once, which lets the line keep up with a held key.
void RecordView::RefreshCursorRows(int before, int after) {
  const int width = GetClientSize().x;
  for (int row : {before, after}) {
    if (row >= 0) RefreshRect(wxRect(0, row, width, 1), false);
  }
  Update();
}

void RecordView::RefreshHeader() {
  RefreshRect(wxRect(0, 0, GetClientSize().x, std::max(geometry.context.timeMargin, 0)), false);
  Update();
}

void RecordView::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // The reset comes before the key acts, so that a step taken for this key already starts from the
  // reset acceleration.
  if (CursorKeyEffectOf(key, false) == CursorKeyEffect::Reset) acceleration.Reset();
  switch (key) {
    case '+':
    case '-':
      MoveCursorKey(key == '+', event.ShiftDown());
      break;
    case '.':
      PickAtCursor();
      break;
    case WXK_HOME:
    case WXK_END:
    case WXK_LEFT:
    case WXK_RIGHT:
      TraceKey(key);
      break;
    default:
      break;
  }
  // Every key goes on: Space to the context menu, Tab to the next window, Home, End and the
  // others to the scrolling.
  event.Skip();
}

void RecordView::MoveCursorKey(bool plus, bool shift) {
  const int step = AcceleratedStep(shift, GetClientSize().y);
  const int before = cursorRow;
  cursorRow = MoveCursor(cursorRow, step, plus, geometry.CursorLow(), geometry.CursorHigh());
  // At a limit the row may stay the same; then nothing is repainted and just the status is
  // written.
  if (cursorRow != before) RefreshCursorRows(before, cursorRow);
  UpdateStatus();
}

void RecordView::PickAtCursor() {
  Trace* trace = CurrentTraceItem();
  if (!trace || cursorRow < 0) return;
  // The geometry needs the scroll offset as well, because the same window row stands for another
  // time after scrolling. A negative result leaves the old pick in place.
  const int sample = geometry.PickAt(*trace, cursorRow, ScrollOffset());
  if (sample < 0) return;
  // The pick is stored in the record's trace, not in this view, so the frame's views are all
  // repainted.
  trace->Pick = sample;
  if (frame) frame->RepaintViews();
}

// Without a project paging is free. Within one, the rule is given whether the acquisition window
// exists and whether its state is above the not armed one.
bool RecordView::PagingAllowed() const {
  const bool project = frame && frame->record && frame->record->Project;
  if (!project) return true;
  // The cast gives null when no such window is open, and the state is then not asked for.
  auto* acquisition =
      dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
  return RecordViewPagingAllowed(true, acquisition != nullptr,
                                 acquisition && acquisition->GetStateId() > CommandRules::kStateNotArmed);
}

void RecordView::TraceKey(int keyCode) {
  TraceArray* traces = Traces();
  if (!traces) return;
  const bool paging = keyCode == WXK_LEFT || keyCode == WXK_RIGHT;
  // PagingAllowed is asked only for Left and Right; Home and End pass false without looking for
  // the acquisition window.
  const TraceKeyResult result = RecordViewTraceKey(
      keyCode, currentTrace, static_cast<int>(traces->GetCount()), paging && PagingAllowed(),
      [&](int direction) { return traces->StepTraceFiles(direction, frame->record); });
  if (!result.handled) return;
  currentTrace = result.currentTrace;
  // A result that asks for rescaling needs a new layout and a full repaint; otherwise the header
  // band is enough.
  if (result.rescale) {
    UpdateScaling();
    Refresh(false);
  }
  RefreshHeader();
  SendWindowItem();
}

void RecordView::SelectTraceAt(const wxPoint& position) {
  const int index = geometry.TraceAt(position.x, position.y);
  // A position that belongs to no trace keeps the current one.
  if (index < 0) return;
  currentTrace = index;
  RefreshHeader();
  SendWindowItem();
}

void RecordView::OnLeftDown(wxMouseEvent& event) {
  SelectTraceAt(event.GetPosition());
  // Skipping lets the default handling of a click go on, which gives the window the keyboard focus
  // that the keys need.
  event.Skip();
}

void RecordView::OnMotion(wxMouseEvent& event) {
  // Dragging is true while any mouse button is held, so the selection follows the pointer with
  // each of them.
  if (event.Dragging()) SelectTraceAt(event.GetPosition());
  event.Skip();
}
