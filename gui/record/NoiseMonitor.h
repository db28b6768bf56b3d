// The noise monitor's bar graph: one bar per channel with its held peak, the threshold line and
// the scale, measured every 50 ms while the instrument samples and drawn by difference into a
// persistent off-screen bitmap. Its keys change the graph limits and the threshold, pulse the
// geophone test relay and queue acquisition events on the dialog. The levels, peaks, alert and
// key rules are the headless NoiseMonitorModel's.
#pragma once

#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <vector>

#include "acquisition/NoiseMonitorModel.h"

class AcquisitionController;
class CableLayout;
class NoiseMonitorDialog;
class TraceArray;
class wxDC;

class NoiseMonitor : public wxWindow {
 public:
  static constexpr int kUpdateMs = 50;

  // A child of `parent`, `size` wide; the bars follow `traces` and `layout`. The four values
  // are the dialog's (changed in place by the keys). Starts the update timer.
  NoiseMonitor(NoiseMonitorDialog* parent, TraceArray* traces, wxWindowID id, const wxPoint& pos,
               const wxSize& size, bool ownsSampling, int* graphMin, int* graphMax, int* peakHoldSeconds,
               int* thresholdDb, CableLayout* layout);
  // Stops both timers.
  ~NoiseMonitor() override;

  // One measurement of every bar (skipped while the previous one is not drawn yet), then a
  // repaint of the bar area.
  void Measure();
  // Every bar and marker drawn anew with the whole window.
  virtual void ResetBars();
  // A buffer at least `size` large (the client size by default); whether a buffer is there.
  bool RecreateBuffer(const wxSize& size = wxDefaultSize);
  // Queues an acquisition event on the dialog.
  void PostEvent(int code, int value);
  // Esc: stops measuring, queues EVENT_CANCEL and ends the dialog with the cancel code.
  void Escape();

  const NoiseMonitorModel& Model() const { return model_; }
  // Where the bars, the threshold line and the scale are drawn (client coordinates).
  NoiseGraphGeometry Geometry() const;
  // The rectangle a measurement repaints: every bar row with the frame's first column.
  wxRect BarRect() const;
  bool IsMeasuring() const { return updateTimer_.IsRunning(); }

 private:
  void SetupDC(wxDC& dc);
  void DrawScale(wxDC& dc);
  void DrawBars(wxDC& dc);
  void DrawLines(wxDC& dc);
  // Carries out what a key asked for; `skip` when the key goes on to the toolkit.
  void Act(const NoiseMonitorModel::KeyResult& result, wxKeyEvent& event);

  void OnChar(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnUpdateTimer(wxTimerEvent& event);
  void OnAlertTimer(wxTimerEvent& event);

  NoiseMonitorDialog* dialog_;
  AcquisitionController* controller_;
  NoiseMonitorModel model_;
  int areaWidth_;
  wxBitmap buffer_;
  std::vector<double> drawnLevel_;
  std::vector<double> drawnPeak_;
  int drawnThreshold_ = 0;
  bool drawn_ = false;
  wxTimer updateTimer_;
  wxTimer alertTimer_;

  wxDECLARE_EVENT_TABLE();
};
