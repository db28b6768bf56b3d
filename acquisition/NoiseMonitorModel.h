// The noise monitor without a window: one bar per channel with the level of the channel's latest
// sample in dB of a 24-bit converter's full scale, falling slowly after a loud sample, a held
// peak per bar, the threshold alert, the operator's keys on the graph limits and the threshold,
// the bar geometry the window draws with, and the sampling start of the setup dialog's monitor.
// Time comes from an injectable millisecond clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "records/StatusCodes.h"

class AcquisitionController;
class CableLayout;
class TraceArray;

// Where the noise monitor draws: the bar area (x, y, width, height) and the graph limits. Every
// position is truncated to whole pixels.
struct NoiseGraphGeometry {
  static constexpr int kBarPitch = 6;   // pixels from one bar to the next
  static constexpr int kBarHeight = 3;  // pixels of a bar

  int x = 20;
  int y = 25;
  int width = 0;
  int height = 0;
  int graphMin = -120;
  int graphMax = 0;

  // The bar area of a monitor `windowWidth` pixels wide with `bars` bars.
  static NoiseGraphGeometry ForWindow(int windowWidth, unsigned bars, int graphMin, int graphMax);
  // Pixels per dB.
  double Scale() const;
  // Length in pixels from the graph minimum to `db` (not clamped).
  int Length(double db) const;
  // The column of `db` on the scale, the threshold line and the peak markers.
  int XOf(double db) const { return Length(db) + x - 2; }
  // The top row of bar `i`.
  int BarTop(unsigned i) const { return y + 1 + kBarPitch * static_cast<int>(i); }
  // The centre row of bar `i` (its tick on the scale is one row above).
  int BarCentre(unsigned i) const;
};

// One tick under the scale: its column, its length and its label ("" for none).
struct NoiseScaleTick {
  int db;
  int x;
  int length;
  bool labelled;
};

class NoiseMonitorModel {
 public:
  // Milliseconds of some steady clock.
  using Clock = std::function<int64_t()>;
  // Reads the latest sample of a channel (from 0); false when it could not.
  using SampleReader = std::function<bool(int channel, int* value)>;

  struct Peak {
    double value;
    int64_t time;  // ms
  };

  static constexpr double kFullScale = 8388607.0;  // 2^23 - 1
  static constexpr double kStartLevel = -150.0;    // below the floor: no bar before the first read
  static constexpr double kExpiredPeak = -141.0;   // the next peak after an expiry
  static constexpr int kAlertHoldMs = 1000;        // the alert stays this long after an exceedance
  static constexpr int kRelayTicks = 10;           // measurements the test relay stays closed
  // The lowest level: one count, 20 x log10(1 / 8388607), about -138.47 dB.
  static double Floor();

  // Key limits.
  static constexpr int kLowestGraphMin = -140;
  static constexpr int kLowestGraphMax = -130;
  static constexpr int kHighestGraphMin = -10;
  static constexpr int kStep = 10;

  // The four values are the caller's (not owned) and are changed in place by the keys; they are
  // first brought into what the keys allow and written back (graph min -140 to -10, graph max
  // graph min + 10 to 0). The bars follow `traces` and `layout` (either may be null).
  NoiseMonitorModel(const TraceArray* traces, const CableLayout* layout, int* graphMin, int* graphMax,
                    int* peakHoldSeconds, int* thresholdDb, bool ownsSampling, Clock clock = nullptr);

  // Bars for a trace list and layout: without traces (no acquisition yet) the layout's active
  // traces, on their trace-map channels; the layout's active traces in a common-offset survey,
  // otherwise one per trace. None without traces and layout.
  static unsigned BarCount(const TraceArray* traces, const CableLayout* layout);
  // Brings a graph range into what the keys allow.
  static void ClampRange(int* graphMin, int* graphMax);
  // The next level of a bar at `level` after a sample: a sample of 0 lets it fall 2 dB, a sample
  // below the level lets it fall 4 dB (above -80 dB) or 1.5 dB, a louder one sets it; never
  // below the floor. The magnitude is taken in 64 bits (INT32_MIN is a valid reading).
  static double NextLevel(double level, int32_t sample);

  unsigned Bars() const { return static_cast<unsigned>(level_.size()); }
  // The channel (from 0) each bar reads, as the traces and layout are now; -1 for a bar with no
  // active trace left (it repeats the previous bar's reading).
  std::vector<int> BarChannels() const;

  // One measurement of every bar, at the clock's time: levels, peaks and the alert. Returns
  // whether a bar is above the threshold.
  bool Measure(const SampleReader& read);
  double Level(unsigned bar) const { return level_.at(bar); }
  Peak HeldPeak(unsigned bar) const { return held_.at(bar); }

  // A bar was above the threshold within the last kAlertHoldMs (as of the last measurement or
  // expiry check).
  bool Alert() const { return alert_; }
  // The alert ends kAlertHoldMs after the last exceedance; returns the alert.
  bool ExpireAlert();
  // The alert ends now (the window's alert timer ran out).
  void EndAlert() { alert_ = false; }

  // What a key asks of the window.
  struct KeyResult {
    bool skip = true;            // the key goes on to the toolkit
    bool limitsChanged = false;  // graph limits changed: redraw every bar, measure once
    bool thresholdChanged = false;
    int event = 0;               // acquisition event to queue (value 0), 0 for none
    bool endDialog = false;      // Esc: stop measuring and close the monitor
    bool relayOn = false;        // Space: close the geophone test relay for kRelayTicks
  };
  // Modifier bits as the toolkit's wxMOD_SHIFT and wxMOD_CONTROL.
  // A key-down: only Ctrl with "-" / keypad minus / Enter (graph max down) or "+" / keypad plus
  // (graph max up) is taken.
  KeyResult KeyDown(int keyCode, int modifiers);
  // A character: Shift + F3, Shift + "+"/"-" (graph min), Ctrl + F2, Ctrl + F3, Esc, Space,
  // "+"/"-" (threshold) and F3. Shift is tested before Ctrl.
  KeyResult Char(int keyCode, int modifiers);
  // One update tick of the relay countdown; true when the relay is to be released now.
  bool TickRelay();
  // Sampling seen off for this long, and not seen on in between, has stopped. A shorter gap is
  // the boards taking a new set-up (sampling goes 1 -> 0 -> 1 while the monitor's is sent), or
  // the server's state catching up with them; it is no failure.
  static constexpr int kSamplingGapMs = 2000;
  // One look at the sampling state, at the clock's time: true once sampling has been seen off
  // without a break for kSamplingGapMs.
  bool SamplingStopped(bool sampling);

  bool OwnsSampling() const { return ownsSampling_; }
  int GraphMin() const { return *graphMin_; }
  int GraphMax() const { return *graphMax_; }
  int Threshold() const { return *threshold_; }
  int PeakHoldSeconds() const { return *peakHold_; }
  // The scale's ticks for a geometry: every 5 dB a short one, every 10 dB a longer one, the
  // limits and every 30 dB more than 10 dB above the minimum labelled.
  static std::vector<NoiseScaleTick> ScaleTicks(const NoiseGraphGeometry& geometry);

 private:
  int64_t Now() const;
  // A changed limit cut toward zero to a multiple of 10.
  static int CutToStep(int value) { return value / kStep * kStep; }

  const TraceArray* traces_;
  const CableLayout* layout_;
  int* graphMin_;
  int* graphMax_;
  int* peakHold_;
  int* threshold_;
  bool ownsSampling_;
  Clock clock_;
  std::vector<double> level_;
  std::vector<Peak> held_;
  std::vector<Peak> next_;
  bool alert_ = false;
  int64_t lastExceedance_ = 0;
  int relayCountdown_ = 0;
  int64_t samplingOffSince_ = -1;  // when sampling was first seen off in a row; -1 while it runs
};

// A failed step of the sampling start: its status code and its (untranslated) message.
struct NoiseSamplingFailure {
  StatusCode code;
  const char* text;
};

// The instrument set up and started for the monitor opened from the setup dialog: input range
// 5 V, gain 0, 3 kOhm; 20 us and 512 samples; then sampling on. Stops at the first failing step
// and returns it ({STATUS_OK, nullptr} when sampling runs).
NoiseSamplingFailure StartNoiseSampling(AcquisitionController& controller);
