// A lower pane of the record window (trace view or frequency view) until those views exist: a
// view on RecordViewBase with its window id, its current trace and the shared focus colours,
// which paints its background and names the pane and its current trace.
#pragma once

#include "gui/record/RecordViewBase.h"

class PlaceholderView : public RecordViewBase {
 public:
  PlaceholderView(RecordViewFrame* frame, wxWindow* parent, wxWindowID id, const wxSize& size,
                  ViewOptions* options, const wxString& title);

  // Takes an index of an existing trace and repaints; any other index is ignored.
  void SetCurrentTrace(int index);
  // Nothing to scale.
  void UpdateScaling() {}
  // No readout of its own.
  void UpdateStatus() override {}

  void OnPaint(wxPaintEvent& event);

 private:
  wxString title_;

  wxDECLARE_EVENT_TABLE();
};
