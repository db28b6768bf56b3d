// The velocity analysis on a record view: the line laid over the view from its current trace and
// time cursor, and the small dialog that shows the receiver separation, the unit choice and the
// apparent velocity, and moves the line's ends on the keys of its controls (repeats accelerate).
// While the dialog is up the record view paints the line from its ends; a move repaints only the
// old and the new line's rectangles.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "display/VelocityLine.h"

class RecordView;

// The record view's limits as the line reads them: its traces, the first row that shows samples,
// the last row of its client area and the decimation.
class RecordViewLimits : public VelocityLineView {
 public:
  explicit RecordViewLimits(RecordView* view) : view_(view) {}
  int TraceCount() const override;
  int FirstRow() const override;
  int LastRow() const override;
  int DecimationFactor() const override;

 private:
  RecordView* view_;
};

class VelocityAnalyzer : public wxDialog {
 public:
  // On the view's parent window, named "VelocityAnalyzer"; the line shows on the view from now
  // on. `view` and `line` stay the caller's.
  VelocityAnalyzer(RecordView* view, VelocityLine* line, wxWindowID id, const wxPoint& position,
                   const wxSize& size);
  ~VelocityAnalyzer() override;

  // The separation into its field with two decimals; the field's number into the line.
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnShiftTraces(wxCommandEvent& event);
  void OnShiftTime(wxCommandEvent& event);
  void OnEndTime(wxCommandEvent& event);
  void OnEndTrace(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);

  int Step() const { return repeat.Step(); }

 private:
  // One move with the present step: the line repainted where it was and where it is.
  void MoveLine(void (VelocityLine::*move)(int), int direction);

  RecordView* view;
  VelocityLine* line;
  wxTextCtrl* separationText = nullptr;
  wxChoice* unitChoice = nullptr;
  LinearUnit unit;
  VelocityRepeat repeat;
  wxTimer repeatTimer;

  wxDECLARE_EVENT_TABLE();
};
