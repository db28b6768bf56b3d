// The window "Noise Monitor": the threshold-alert label, the graph limits, peak-hold time and
// threshold as they stand, and the bar graph. Opened modal from the acquisition setup dialog
// (it then sets the instrument up for sampling, starts sampling and stops it when it closes) or
// modeless by the acquisition window while armed (sampling already runs). The caller's four
// values are shown and changed in place.
#pragma once

#include <wx/dialog.h>

#include <climits>

class CableLayout;
class NoiseMonitor;
class TraceArray;
class wxStaticText;
class wxUpdateUIEvent;

class NoiseMonitorDialog : public wxDialog {
 public:
  // `startSampling`: the dialog sets up and starts sampling itself (a failing step is shown with
  // its status code; the dialog opens anyway) and stops it when it is destroyed.
  NoiseMonitorDialog(wxWindow* parent, TraceArray* traces, int* graphMin, int* graphMax, int* peakHoldSeconds,
                     int* thresholdDb, CableLayout* layout, bool startSampling);
  // Deletes the monitor (its timers stop with it), then stops sampling when the dialog started it.
  ~NoiseMonitorDialog() override;

  int ShowModal() override;

  // "Threshold alert!" on red or "Ok" on green; only on a change unless forced. With no channel
  // to measure (no traces and no layout) it says instead that an acquisition must be open.
  void SetAlert(bool alert, bool force);
  bool AlertShown() const { return alertShown_; }
  // Ends a modal run with the cancel code, or hides a modeless dialog.
  void EndWithCancel();

  NoiseMonitor* Monitor() const { return monitor_; }

 private:
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // An acquisition event of the monitor's keys: passed on to the acquisition window (the parent)
  // when the dialog runs modeless; from the setup dialog it has no effect.
  void OnAcqCommand(wxCommandEvent& event);

  NoiseMonitor* monitor_ = nullptr;
  wxStaticText* alertLabel_ = nullptr;
  bool ownsSampling_;
  bool shownModal_ = false;
  int* graphMin_;
  int* graphMax_;
  int* peakHold_;
  int* threshold_;
  // What the value labels show; none at first (a value of -1 is shown too).
  int shownGraphMin_ = INT_MIN;
  int shownGraphMax_ = INT_MIN;
  int shownPeakHold_ = INT_MIN;
  int shownThreshold_ = INT_MIN;
  bool alertShown_ = false;
  bool noChannels_ = false;  // no bar: nothing is measured
  TraceArray* traces_;
  CableLayout* layout_;

  wxDECLARE_EVENT_TABLE();
};
