// A child window of the main window that shows one record. This is the minimal window the main
// window needs until the record window with its views is built: it owns the record and its view
// options, has the three views with their current trace (the record view above, the trace and
// frequency views in the lower pane that View Details shows and hides), and lists the record's
// traces with the current one marked.
#pragma once

#include <wx/wx.h>

#include <wx/mdi.h>
#include <wx/panel.h>

class FirFilter;
class RecordViewFrame;
class SeismicRecord;
class TraceArray;
class ViewOptions;

// One view of the minimal record window: a panel with the current trace index the three views
// share. It shows the window's trace numbers and marks the current trace.
class RecordViewStandIn : public wxPanel {
 public:
  RecordViewStandIn(RecordViewFrame* frame, wxWindow* parent, wxWindowID id);

  // Takes the index only when it lies within the record's traces.
  void SetCurrentTrace(int index);
  void UpdateScaling() {}
  // The current trace's summary: counted here, shown by the real view.
  void ShowTraceInfo() { ++traceInfoShown; }

  RecordViewFrame* frame;
  int currentTrace = 0;
  int traceInfoShown = 0;

 private:
  void OnPaint(wxPaintEvent& event);
};

class RecordViewFrame : public wxMDIChildFrame {
 public:
  // Takes ownership of `record` and `options`.
  RecordViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                  ViewOptions* options, const wxString& name);
  ~RecordViewFrame() override;

  virtual bool ShowSpreadMarkers() { return false; }
  virtual bool IsAcquisitionFrame() { return false; }
  // Pushes the key filters onto the views (none in this window yet).
  virtual void PushEventHandlers() {}
  virtual void PopEventHandlers() {}

  // Shows or hides the lower pane.
  void ShowDetails(bool show);
  bool IsDetailsShown() const;
  // Rescales the three views from the record, then (RefreshViews) repaints the window at once.
  void UpdateViews();
  void RefreshViews();
  // Runs the filter over every trace, then rescales and repaints; the modified flag is the
  // caller's.
  void ApplyFirFilter(FirFilter* filter);

  SeismicRecord* record;
  TraceArray* traces;
  ViewOptions* viewOptions;
  RecordViewStandIn* recordView = nullptr;
  RecordViewStandIn* traceView = nullptr;
  RecordViewStandIn* frequencyView = nullptr;
  wxPanel* lowerPane = nullptr;
};
