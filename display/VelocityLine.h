// The line of the velocity analysis without its window: two ends on the record view, each a
// trace and a row (rows in the time cursor's coordinates), moved within the view's limits; the
// apparent velocity between them; the receiver separation and the unit it is shown in; the step
// by which held keys move the ends. The shape of the line (trace and row offsets of the second
// end) is kept in the group "/VelocityAnalyzer" from one use to the next.
#pragma once

#include <wx/config.h>
#include <wx/string.h>

#include <optional>
#include <vector>

#include "records/LinearUnit.h"

class TraceArray;

// What the line reads of the record view it lies on, at every move.
class VelocityLineView {
 public:
  virtual ~VelocityLineView() = default;
  virtual int TraceCount() const = 0;        // traces of the shown record
  virtual int FirstRow() const = 0;          // the first row that shows samples (timeMargin)
  virtual int LastRow() const = 0;           // the last row of the view's client area
  virtual int DecimationFactor() const = 0;  // samples of a trace per row
};

class VelocityLine {
 public:
  static constexpr int kDefaultTraceDiff = 10;
  static constexpr int kDefaultSampleDiff = 100;

  // The line from (trace, row), the view's current trace and time-cursor row (-1 without a
  // cursor), with the layout unit of the shown record. The shape comes from the global
  // configuration (made first when there is none), the separation from the traces' receivers
  // and the sample interval from the first trace. `view` and `traces` stay the caller's.
  VelocityLine(VelocityLineView* view, const TraceArray* traces, int trace, int row,
               const LinearUnit& unit);
  // Keeps the shape in the global configuration.
  virtual ~VelocityLine();
  VelocityLine(const VelocityLine&) = delete;
  VelocityLine& operator=(const VelocityLine&) = delete;

  // Both ends across traces; the ends never come to lie on one trace.
  void ShiftTraces(int delta);
  // Both ends in time, each stopping at the view's edge.
  void ShiftTime(int delta);
  // The second end in time.
  void MoveEndTime(int delta);
  // The second end across traces; it may come to lie on the first.
  void MoveEndTrace(int delta);

  // Layout units per second, rounded to a whole number; none when the ends give no time
  // difference.
  std::optional<double> GetVelocity() const;

  // The mean distance between the receivers of neighbouring traces; 0 for fewer than two.
  static double GetDefaultSeparation(const TraceArray* traces);

  // The group "/VelocityAnalyzer" (TraceDiff, SampleDiff); nothing without a configuration.
  // Load sets the second end from the first; a stored difference outside its range
  // (SettingRanges) or no number gives way to the default, noted for the operator
  // (SettingsValues::TakeReplaced). Save flushes.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config);

  int firstTrace = 0;  // the anchor, drawn with a circle
  int secondTrace = 0;
  int firstRow = 0;
  int secondRow = 0;
  LinearUnit unit;
  double separation = 0.0;      // in the layout unit
  double sampleInterval = 0.0;  // seconds, of the first trace

 private:
  int ClampTrace(long long trace) const;
  int ClampRow(long long row) const;
  // The second end one trace away from the first when both lie on one trace: the next trace, or
  // the one before at the last trace; within the record.
  void SeparateEnds();

  VelocityLineView* view_;
};

// The velocity units of the analyzer's choice, in order (translated): "none", "m/s", "cm/s",
// "ft/s", "in/s"; the choice starts at the layout unit's code.
std::vector<wxString> VelocityUnitChoices();
// The layout unit's code as the choice and the table take it: codes outside 0-4 count as none.
int VelocityUnitIndex(int layoutUnit);
// What a velocity in layout units per second is multiplied by to show it in the chosen unit.
double VelocityUnitFactor(int layoutUnit, int choice);
// The readout: "<infinite>" without a time difference, else the velocity in the chosen unit as
// "%.0f %s" with the unit's name ("none" gives the number and one blank).
wxString VelocityReadout(std::optional<double> velocity, int layoutUnit, int choice);

// The separation field, written and read in the C locale: "%.2f", and the leading number of
// what was typed (0 without one).
wxString SeparationText(double separation);
double ReadSeparation(const wxString& text);

// The step of a held key: one row or trace for the first ten moves, then two, four, ...,
// never beyond the larger of the trace count and the view height; back to one after a pause.
class VelocityRepeat {
 public:
  static constexpr int kMovesPerDoubling = 10;
  static constexpr int kPauseMs = 500;

  int Step() const { return step_; }
  // Counts a move made with the present step.
  void Moved(int largestStep);
  void Reset() {
    step_ = 1;
    moves_ = 0;
  }

 private:
  int step_ = 1;
  int moves_ = 0;
};
