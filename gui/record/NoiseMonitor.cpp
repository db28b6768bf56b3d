// The noise monitor's bar graph.
#include "gui/record/NoiseMonitor.h"

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/region.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/StatusMessage.h"
#include "display/QuarloIds.h"
#include "gui/record/NoiseMonitorDialog.h"

namespace {

// The clamp comes before the cast because converting a double beyond int's range is undefined; 3e9
// becomes 1000000 and 12.9 becomes 12.
int Trunc(double value) { return static_cast<int>(std::clamp(value, -1e6, 1e6)); }

}  // namespace

// The update timer measures and invalidates the bar area, the paint handler draws it, and only
// then may the next measurement run. The toolkit sends a char event only for a key that OnKeyDown
// skipped, so KeyDown's result decides whether OnChar sees the key.
wxBEGIN_EVENT_TABLE(NoiseMonitor, wxWindow)
  EVT_CHAR(NoiseMonitor::OnChar)
  EVT_KEY_DOWN(NoiseMonitor::OnKeyDown)
  EVT_PAINT(NoiseMonitor::OnPaint)
  EVT_SIZE(NoiseMonitor::OnSize)
  EVT_TIMER(ID_NOISE_UPDATE_TIMER, NoiseMonitor::OnUpdateTimer)
  EVT_TIMER(ID_NOISE_ALERT_TIMER, NoiseMonitor::OnAlertTimer)
wxEND_EVENT_TABLE()

NoiseMonitor::NoiseMonitor(NoiseMonitorDialog* parent, TraceArray* traces, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, bool ownsSampling, int* graphMin, int* graphMax,
                           int* peakHoldSeconds, int* thresholdDb, CableLayout* layout)
    : dialog_(parent),
      controller_(AcquisitionController::GetInstance()),
      model_(traces, layout, graphMin, graphMax, peakHoldSeconds, thresholdDb, ownsSampling),
      areaWidth_(size.GetWidth() - 50),
      updateTimer_(this, ID_NOISE_UPDATE_TIMER),
      alertTimer_(this, ID_NOISE_ALERT_TIMER) {
  // With this style the toolkit does not erase the background, so DrawScale has to fill the whole
  // client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, wxSUNKEN_BORDER | wxWANTS_CHARS, "panel");
  // Only the width of `size` is kept; the height follows the number of bars. The minimum size
  // makes a sizer respect it.
  const wxSize full(size.GetWidth(), static_cast<int>(model_.Bars()) * NoiseGraphGeometry::kBarPitch + 70);
  SetSize(full);
  SetMinSize(full);
  if (!RecreateBuffer(GetClientSize())) std::printf("RecreateaBuffer failed\n");
  drawnLevel_.assign(model_.Bars(), NoiseMonitorModel::kStartLevel);
  drawnPeak_.assign(model_.Bars(), NoiseMonitorModel::kStartLevel);
  SetBackgroundColour(*wxWHITE);
  SetForegroundColour(*wxBLACK);
  updateTimer_.Start(kUpdateMs);
}

NoiseMonitor::~NoiseMonitor() {
  updateTimer_.Stop();
  alertTimer_.Stop();
}

// Computed anew on each call, so changed graph limits take effect at the next use. Adding 50
// restores the width given to the constructor: 240 is stored as 190 and passed on as 240.
NoiseGraphGeometry NoiseMonitor::Geometry() const {
  NoiseGraphGeometry g =
      NoiseGraphGeometry::ForWindow(areaWidth_ + 50, model_.Bars(), model_.GraphMin(), model_.GraphMax());
  return g;
}

wxRect NoiseMonitor::BarRect() const {
  const NoiseGraphGeometry g = Geometry();
  return wxRect(g.x - 2, g.y, g.width + 2, g.height);
}

// The buffer grows but never shrinks: a 240 by 200 bitmap stays when 200 by 200 is asked for, and
// its picture with it. An empty size returns false and leaves the bitmap as it is.
bool NoiseMonitor::RecreateBuffer(const wxSize& size) {
  const wxSize want = size == wxDefaultSize ? GetClientSize() : size;
  if (want.GetWidth() > 0 && want.GetHeight() > 0 &&
      (!buffer_.IsOk() || buffer_.GetWidth() < want.GetWidth() || buffer_.GetHeight() < want.GetHeight())) {
    buffer_.Create(want);
  }
  return buffer_.IsOk() && want.GetWidth() > 0 && want.GetHeight() > 0;
}

void NoiseMonitor::PostEvent(int code, int value) {
  wxCommandEvent event = MakeAcquisitionEvent(code, value);
  // wxQueueEvent takes ownership, hence the heap copy; the dialog handles it later, from the event
  // loop.
  wxQueueEvent(dialog_, event.Clone());
}

void NoiseMonitor::Escape() {
  updateTimer_.Stop();
  PostEvent(EVENT_CANCEL, 0);
  dialog_->EndWithCancel();
}

void NoiseMonitor::Measure() {
  // DrawBars sets the flag again. Ticks that come before the repaint are dropped, so slow painting
  // lowers the measuring rate instead of piling up work.
  if (!drawn_) return;  // the previous measurement is not on screen yet
  drawn_ = false;
  AcquisitionController* controller = controller_;
  const bool above = model_.Measure([controller](int channel, int* value) {
    return controller->GetChannelSample(channel, value);
  });
  if (above) {
    dialog_->SetAlert(true, false);
    // Starting a running timer restarts it, so the alert lasts kAlertHoldMs beyond the last
    // measurement that raised it.
    alertTimer_.StartOnce(NoiseMonitorModel::kAlertHoldMs);
  }
  // Nothing outside the bars is invalidated, which lets OnPaint leave out the scale.
  RefreshRect(BarRect(), true);
}

void NoiseMonitor::ResetBars() {
  // drawnLevel_ and drawnPeak_ record what the buffer shows. Overwriting them makes DrawBars see a
  // difference and paint the rows again.
  std::fill(drawnLevel_.begin(), drawnLevel_.end(), NoiseMonitorModel::kExpiredPeak);
  std::fill(drawnPeak_.begin(), drawnPeak_.end(), NoiseMonitorModel::kExpiredPeak);
  Refresh(true);
}

void NoiseMonitor::OnSize(wxSizeEvent& event) {
  RecreateBuffer(GetClientSize());
  event.Skip();
}

void NoiseMonitor::OnUpdateTimer(wxTimerEvent&) {
  // Act switches the relay on and this tick switches it off. It stands before the sampling checks
  // so that ticks without a measurement count too.
  if (model_.TickRelay()) controller_->SetGeophoneTestRelayState(false, false);
  const bool sampling = controller_->GetSamplingState();
  if (!model_.SamplingStopped(sampling) && (sampling || controller_->IsAvailable())) {
    // Sampling runs, or has only paused (a set-up taken by the boards): measured while it runs.
    if (sampling) Measure();
    return;
  }
  // Sampling stopped, or there is no driver to sample: the graph freezes with its last picture.
  updateTimer_.Stop();
  // The timer is already stopped here, so no later tick can bring up the message a second time.
  if (model_.OwnsSampling()) {
    CurrentAcquisitionPrompt().ShowMessage(_("Sampling is NOT active!"), _("Error"), PromptIcon::Warning);
  }
}

void NoiseMonitor::OnAlertTimer(wxTimerEvent&) {
  model_.EndAlert();
  dialog_->SetAlert(false, false);
}

void NoiseMonitor::OnPaint(wxPaintEvent& event) {
  std::unique_ptr<wxBufferedPaintDC> dc;
  if (buffer_.IsOk() && buffer_.GetWidth() >= GetClientSize().GetWidth() &&
      buffer_.GetHeight() >= GetClientSize().GetHeight()) {
    // Drawing goes into the persistent bitmap, which still holds the last picture; that is why
    // drawing only the differences is enough.
    dc = std::make_unique<wxBufferedPaintDC>(this, buffer_);
  } else {
    dc = std::make_unique<wxBufferedPaintDC>(this);  // a temporary buffer: everything is drawn
    std::fill(drawnLevel_.begin(), drawnLevel_.end(), NoiseMonitorModel::kExpiredPeak);
    std::fill(drawnPeak_.begin(), drawnPeak_.end(), NoiseMonitorModel::kExpiredPeak);
  }
  SetupDC(*dc);
  const wxRegion& update = GetUpdateRegion();
  const wxRect bars = BarRect();
  wxRegion outside(update);
  outside.Subtract(bars);
  // True when the invalid area reaches beyond the bars, as after Refresh, but not after a
  // measurement's RefreshRect.
  const bool scale = !outside.IsEmpty() || !buffer_.IsOk();
  if (scale) {
    DrawScale(*dc);
    DrawLines(*dc);
  }
  if (scale || update.Contains(bars) != wxOutRegion) DrawBars(*dc);
  // Drawn last because the bar rows painted above cover the threshold line.
  DrawLines(*dc);
  event.Skip();
}

void NoiseMonitor::SetupDC(wxDC& dc) {
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(*wxWHITE, wxBRUSHSTYLE_SOLID));
  dc.SetFont(wxFont(7, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT));
}

void NoiseMonitor::DrawScale(wxDC& dc) {
  const NoiseGraphGeometry g = Geometry();
  const wxPen pen = dc.GetPen();
  const wxBrush brush = dc.GetBrush();
  const wxColour background = GetBackgroundColour();
  dc.SetPen(wxPen(background));
  dc.SetBrush(wxBrush(background));
  const wxSize client = GetClientSize();
  dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);

  // The frame lies two pixels outside the graph: for g.x = 30 and a width of 200 it spans columns
  // 28 to 231.
  dc.DrawRectangle(g.x - 2, g.y - 2, g.width + 4, g.height + 4);
  const int below = g.y + g.height + 2;
  const int charWidth = dc.GetCharWidth();
  const int charHeight = dc.GetCharHeight();
  for (const NoiseScaleTick& tick : NoiseMonitorModel::ScaleTicks(g)) {
    dc.DrawLine(tick.x, below, tick.x, below + tick.length);
    if (!tick.labelled) continue;
    const wxString label = wxString::Format("%d", tick.db);
    // Centred by the average character width: "-60" at 6 pixels a character starts 9 pixels left
    // of its tick.
    dc.DrawText(label, tick.x - charWidth * static_cast<int>(label.length()) / 2, below + 7);
  }
  const wxString unit = "dB";
  const int unitWidth = dc.GetTextExtent(unit).GetWidth();
  dc.DrawText(unit, g.x - 2 + (g.width + 4 - unitWidth) / 2, below + 5 + charHeight);

  for (unsigned i = 0; i < model_.Bars(); ++i) {
    const int centre = g.BarCentre(i);
    dc.DrawLine(g.x - 4, centre - 1, g.x - 2, centre - 1);
    // Every fourth bar is numbered by its position, counted from 1: i = 3 gives 4, i = 7 gives 8.
    if ((i + 1) % 4 == 0) {
      const wxString label = wxString::Format("%2d", i + 1);
      dc.DrawText(label, g.x - 2 - charWidth * (static_cast<int>(label.length()) + 1), centre - charHeight / 2);
    }
    // The fill above wiped the bars, so the record of what is drawn must be reset with it, or
    // DrawBars would leave unchanged rows blank.
    drawnLevel_[i] = NoiseMonitorModel::kExpiredPeak;
    drawnPeak_[i] = NoiseMonitorModel::kExpiredPeak;
  }
  dc.SetPen(pen);
  dc.SetBrush(brush);
}

void NoiseMonitor::DrawBars(wxDC& dc) {
  const NoiseGraphGeometry g = Geometry();
  const double scale = g.Scale();
  const double min = g.graphMin;
  const wxBrush brush = dc.GetBrush();
  const wxPen pen = dc.GetPen();
  dc.SetPen(*wxTRANSPARENT_PEN);
  const wxBrush red(ColourOf(AcqColour::Red));
  for (unsigned i = 0; i < model_.Bars(); ++i) {
    const int top = g.BarTop(i);
    const double level = model_.Level(i);
    // Compared with the drawn level, not the previous measurement, so slow drift still shows: from
    // -40, a level of -40.8 is ignored and -41.2 is drawn.
    if (std::fabs(drawnLevel_[i] - level) > 1.0) {
      const int previous = Trunc((drawnLevel_[i] - min) * scale);
      const int now = Trunc((level - min) * scale);
      dc.SetBrush(*wxWHITE_BRUSH);
      // White starts one pixel right of where black starts, which spares the frame's left line.
      // With a minimum of -100 and 2 pixels per dB, going from -30 to -40 clears 140 pixels and
      // then draws 120.
      dc.DrawRectangle(g.x - 1, top, previous < 1 ? g.width : std::min(previous, g.width), 3);
      drawnLevel_[i] = level;
      if (now > 0) {
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(g.x - 2, top, std::min(now, g.width), 3);
      }
    }
    const double peak = model_.HeldPeak(i).value;
    if (std::fabs(drawnPeak_[i] - peak) > 1.0) {
      // Same scale as the bar, so a peak equal to the level sits just past its end: a 120 pixel
      // bar ends at g.x + 117 and the marker starts at g.x + 118.
      const int oldX = Trunc((drawnPeak_[i] - min) * scale) + g.x - 2;
      const int newX = Trunc((peak - min) * scale) + g.x - 2;
      const auto inside = [&g](int markerX) { return g.x < markerX && markerX + 2 < g.x + g.width; };
      // The old marker lay on the bar (black) or beyond it (white); one that was never drawn
      // (outside the graph) leaves the frame alone.
      if (inside(oldX)) {
        const bool onBar = min < drawnPeak_[i] && drawnPeak_[i] < level;
        dc.SetBrush(onBar ? *wxBLACK_BRUSH : *wxWHITE_BRUSH);
        dc.DrawRectangle(oldX, top, 2, 3);
      }
      if (inside(newX)) {
        dc.SetBrush(red);
        dc.DrawRectangle(newX, top, 2, 3);
      }
      // Recorded even when the marker falls outside the graph; the inside test on oldX then tells
      // the next pass that there is nothing to erase.
      drawnPeak_[i] = peak;
    }
  }
  dc.SetBrush(brush);
  dc.SetPen(pen);
  // Releases Measure, even when no bar had changed enough to be painted.
  drawn_ = true;
}

void NoiseMonitor::DrawLines(wxDC& dc) {
  const NoiseGraphGeometry g = Geometry();
  const int threshold = model_.Threshold();
  const wxPen pen = dc.GetPen();
  if (drawnThreshold_ - g.graphMin > 0 && threshold != drawnThreshold_) {
    const int x = g.XOf(drawnThreshold_);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(x, g.y, x, g.y + g.height);
    // Every bar is drawn again over the erased line.
    std::fill(drawnLevel_.begin(), drawnLevel_.end(), 0.0);
  }
  const int x = g.XOf(threshold);
  // A threshold equal to the graph minimum gets no line, nor does one at or past the right edge.
  // drawnThreshold_ changes only when a line is really drawn.
  if (threshold - g.graphMin > 0 && x < g.x + g.width) {
    dc.SetPen(wxPen(ColourOf(AcqColour::Red)));
    dc.DrawLine(x, g.y, x, g.y + g.height);
    drawnThreshold_ = threshold;
  }
  dc.SetPen(pen);
}

void NoiseMonitor::Act(const NoiseMonitorModel::KeyResult& result, wxKeyEvent& event) {
  if (result.event == EVENT_FORCE_TRIG) wxLogMessage("NoiseMonitor: force trig ...");
  // Escape queues its own EVENT_CANCEL, so an event in the result is not posted as well.
  if (result.endDialog) {
    Escape();
  } else if (result.event != 0) {
    PostEvent(result.event, 0);
  }
  if (result.relayOn) controller_->SetGeophoneTestRelayState(true, false);
  if (result.limitsChanged) {
    // New limits change the scale and its labels, so the whole window is invalidated, whereas a
    // new threshold below needs only the bar area.
    ResetBars();
    Measure();
  }
  if (result.thresholdChanged) RefreshRect(BarRect(), true);
  if (result.skip) event.Skip();
}

void NoiseMonitor::OnKeyDown(wxKeyEvent& event) {
  Act(model_.KeyDown(event.GetKeyCode(), event.GetModifiers()), event);
}

void NoiseMonitor::OnChar(wxKeyEvent& event) {
  if (!controller_->GetLcdBacklight()) {
    controller_->SetLcdBacklight(true);
    event.Skip();
  }
  Act(model_.Char(event.GetKeyCode(), event.GetModifiers()), event);
}
