// The noise monitor's levels, peaks, alert, keys and geometry.
#include "acquisition/NoiseMonitorModel.h"

#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/TraceArray.h"

// Turns channel samples into bar levels in dB, held peaks and a threshold alert, and turns key
// presses into changed limits or requests for the window. The number of bars is fixed at
// construction, but a measurement looks up their channels afresh, so the traces and layout must
// outlive the model. Limits, hold time and threshold are read through the caller's pointers, so an
// outside change counts from the next use. Drawing positions come from a separate geometry built
// from the window width and those limits.
NoiseGraphGeometry NoiseGraphGeometry::ForWindow(int windowWidth, unsigned bars, int graphMin, int graphMax) {
  NoiseGraphGeometry g;
  g.width = windowWidth - 50;
  g.height = static_cast<int>(bars) * kBarPitch;
  g.graphMin = graphMin;
  g.graphMax = graphMax;
  return g;
}

double NoiseGraphGeometry::Scale() const {
  const int range = graphMax - graphMin;
  // The model keeps the range at 10 dB or more; a geometry made by hand never divides by zero.
  return range > 0 ? static_cast<double>(width) / range : 0.0;
}

// With a 650 pixel window and limits -120 to 0, the width is 600 and the scale 5 pixels per dB, so
// -60 dB gives 300. A level below the minimum gives a negative length.
int NoiseGraphGeometry::Length(double db) const {
  const double length = (db - graphMin) * Scale();
  // Far outside the graph (a reading above full scale, the start level): kept within int.
  return static_cast<int>(std::clamp(length, -1e6, 1e6));
}

int NoiseGraphGeometry::BarCentre(unsigned i) const {
  return static_cast<int>((static_cast<double>(i) + 0.5) * kBarPitch + y);
}

double NoiseMonitorModel::Floor() { return 20.0 * std::log10(1.0 / kFullScale); }

NoiseMonitorModel::NoiseMonitorModel(const TraceArray* traces, const CableLayout* layout, int* graphMin,
                                     int* graphMax, int* peakHoldSeconds, int* thresholdDb, bool ownsSampling,
                                     Clock clock)
    : traces_(traces),
      layout_(layout),
      graphMin_(graphMin),
      graphMax_(graphMax),
      peakHold_(peakHoldSeconds),
      threshold_(thresholdDb),
      ownsSampling_(ownsSampling),
      clock_(std::move(clock)) {
  // Must precede any use of the limits, since the caller's stored values may be out of range or
  // reversed.
  ClampRange(graphMin_, graphMax_);
  const unsigned bars = BarCount(traces, layout);
  level_.assign(bars, kStartLevel);
  held_.assign(bars, Peak{kStartLevel, 0});
  next_.assign(bars, Peak{kStartLevel, 0});
}

unsigned NoiseMonitorModel::BarCount(const TraceArray* traces, const CableLayout* layout) {
  // Before any acquisition there are no traces: the layout's active traces are what the next
  // one would record.
  if (!traces) return layout ? layout->NrOfActiveTraces : 0;
  // The trace list is not counted here, because in this mode it also holds traces that are not
  // active.
  if (layout && layout->MeasureMode == MEASURE_COMMON_OFFSET) return layout->NrOfActiveTraces;
  return traces->GetCount();
}

// The minimum goes first because the maximum's lower bound is built on it. Capping it at -10 keeps
// that bound at 0 or below, as std::clamp requires: -5 and -50 become -10 and 0.
void NoiseMonitorModel::ClampRange(int* graphMin, int* graphMax) {
  *graphMin = std::clamp(*graphMin, kLowestGraphMin, kHighestGraphMin);
  *graphMax = std::clamp(*graphMax, *graphMin + kStep, 0);
}

// The sample is compared with the already lowered level, so one slightly below the old level still
// sets the bar. From -40 dB the fall reaches -44: a sample at -42 gives -42, one at -60 gives -44.
double NoiseMonitorModel::NextLevel(double level, int32_t sample) {
  const int64_t magnitude = std::llabs(static_cast<int64_t>(sample));
  const double floor = Floor();
  // Zero is handled apart because its logarithm is minus infinity.
  if (magnitude == 0) return std::max(level - 2.0, floor);
  const double db = 20.0 * std::log10(static_cast<double>(magnitude) / kFullScale);
  double next = level - (level > -80.0 ? 4.0 : 1.5);
  if (db >= next) next = db;
  return std::max(next, floor);
}

// Trace and map channels count from 1 and the result from 0, hence the subtractions. A map entry
// of 0, or a bar beyond the map, falls back to the bar's own index.
std::vector<int> NoiseMonitorModel::BarChannels() const {
  const unsigned bars = Bars();
  std::vector<int> channels(bars, -1);
  const unsigned traces = traces_ ? traces_->GetCount() : 0;
  if (traces == 0) {
    // Each bar on its trace-map entry's channel, or on the channel of its own number.
    for (unsigned b = 0; b < bars; ++b) {
      const int mapped = layout_ && b < layout_->TraceMap.size() ? layout_->TraceMap[b].channel : 0;
      channels[b] = mapped >= 1 ? mapped - 1 : static_cast<int>(b);
    }
    return channels;
  }
  if (layout_ && layout_->MeasureMode == MEASURE_COMMON_OFFSET) {
    // The active traces in order; the bars after the last one read nothing of their own.
    unsigned k = 0;
    // k runs on across bars, so an active trace is used once and inactive ones are skipped: with
    // only traces 2 and 5 active, bar 0 reads trace 2 and bar 1 reads trace 5.
    for (unsigned b = 0; b < bars; ++b) {
      while (k < traces && !traces_->Item(k)->MapItem.stack) ++k;
      if (k == traces) break;
      channels[b] = traces_->Item(k++)->MapItem.channel - 1;
    }
    return channels;
  }
  for (unsigned b = 0; b < bars && b < traces; ++b) channels[b] = traces_->Item(b)->MapItem.channel - 1;
  return channels;
}

int64_t NoiseMonitorModel::Now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool NoiseMonitorModel::Measure(const SampleReader& read) {
  const int64_t hold = static_cast<int64_t>(*peakHold_) * 1000;
  const std::vector<int> channels = BarChannels();
  const int64_t now = Now();
  // Declared outside the loop so that a bar without a channel can reuse the reading before it; the
  // first bar starts from 0.
  int value = 0;
  bool above = false;
  for (unsigned b = 0; b < Bars(); ++b) {
    // A bar without a channel, or a failed read, shows the previous reading again.
    if (channels[b] >= 0 && read) read(channels[b], &value);
    double& level = level_[b];
    level = NextLevel(level, value);
    // The falling level is tested, not the raw sample, so one loud sample can keep the alert going
    // over several measurements.
    if (level > *threshold_) {
      above = true;
      alert_ = true;
      lastExceedance_ = now;
    }
    Peak& next = next_[b];
    Peak& held = held_[b];
    if (level > next.value) next = {level, now};
    if (level > held.value) held = {level, now};
    // When the held peak is older than the hold time, the candidate gathered since the last
    // handover replaces it. The candidate restarts at -141, below the floor of about -138.47, so
    // the next measurement is sure to refill it.
    if (now > held.time + hold) {
      held = next;
      next = {kExpiredPeak, 0};
    }
  }
  if (!above) ExpireAlert();
  return above;
}

bool NoiseMonitorModel::ExpireAlert() {
  if (alert_ && Now() >= lastExceedance_ + kAlertHoldMs) alert_ = false;
  return alert_;
}

// Keys that are not taken return with skip still true, so the toolkit handles them.
NoiseMonitorModel::KeyResult NoiseMonitorModel::KeyDown(int keyCode, int modifiers) {
  KeyResult result;
  if (!(modifiers & wxMOD_CONTROL)) return result;
  switch (keyCode) {
    case '-':
    case WXK_NUMPAD_SUBTRACT:
    case WXK_RETURN:
      *graphMax_ = std::max(*graphMax_ - kStep, kLowestGraphMax);
      // Lowering a maximum of -110 over a minimum of -120 gives -120, which would leave no range,
      // so it goes back to -110.
      if (*graphMax_ <= *graphMin_) *graphMax_ = *graphMin_ + kStep;
      break;
    case '+':
    case WXK_NUMPAD_ADD:
      *graphMax_ = std::min(*graphMax_ + kStep, 0);
      break;
    default:
      return result;
  }
  *graphMax_ = CutToStep(*graphMax_);
  result.skip = false;
  result.limitsChanged = true;
  return result;
}

NoiseMonitorModel::KeyResult NoiseMonitorModel::Char(int keyCode, int modifiers) {
  KeyResult result;
  // Returns a copy of the result, so other flags have to be set before it is called, as Esc does
  // with endDialog.
  const auto queue = [&result](int code, bool skip) {
    result.event = code;
    result.skip = skip;
    return result;
  };
  if (modifiers & wxMOD_SHIFT) {
    switch (keyCode) {
      case WXK_F3:
        return queue(EVENT_SAVE_AS, false);
      case '+':
      case WXK_NUMPAD_ADD:
        *graphMin_ = std::min(*graphMin_ + kStep, 0);
        if (*graphMin_ >= *graphMax_) *graphMin_ = *graphMax_ - kStep;
        break;
      case '-':
      case WXK_NUMPAD_SUBTRACT:
        *graphMin_ = std::max(*graphMin_ - kStep, kLowestGraphMin);
        break;
      default:
        return result;
    }
    *graphMin_ = CutToStep(*graphMin_);
    result.skip = false;
    result.limitsChanged = true;
    return result;
  }
  if (modifiers & wxMOD_CONTROL) {
    switch (keyCode) {
      case WXK_F2:
        return queue(EVENT_FORCE_TRIG, true);
      case WXK_F3:
        return queue(EVENT_FORCE_SAVE, false);
      default:
        return result;
    }
  }
  const int lowest = *graphMin_ - 140;
  switch (keyCode) {
    case WXK_ESCAPE:
      result.endDialog = true;
      return queue(EVENT_CANCEL, false);
    case WXK_SPACE:
      // A monitor that does not own the sampling leaves the relay alone but still consumes the
      // key. Pressing Space again during the countdown starts it over.
      if (ownsSampling_) {
        relayCountdown_ = kRelayTicks;
        result.relayOn = true;
      }
      result.skip = false;
      return result;
    case '+':
      if (*threshold_ < lowest) {
        *threshold_ = lowest;
      } else if (*threshold_ < 0) {
        ++*threshold_;
      }
      result.thresholdChanged = true;
      result.skip = false;
      return result;
    case '-':
      // The threshold stops at the lowest value the graph can show.
      *threshold_ = *threshold_ > lowest ? *threshold_ - 1 : lowest;
      result.thresholdChanged = true;
      result.skip = false;
      return result;
    case WXK_F3:
      return queue(EVENT_SAVE, false);
    default:
      return result;
  }
}

// Returns true just once per countdown, on the tenth tick after the last Space; at zero it stays
// idle and returns false.
bool NoiseMonitorModel::TickRelay() {
  if (relayCountdown_ <= 0) return false;
  return --relayCountdown_ == 0;
}

// Needs at least two looks, as the first one that finds sampling off only notes the time. Off
// since 5000 ms, it returns false at 6900 and true from 7000 until sampling is seen on again.
bool NoiseMonitorModel::SamplingStopped(bool sampling) {
  if (sampling) {
    samplingOffSince_ = -1;
    return false;
  }
  const int64_t now = Now();
  if (samplingOffSince_ < 0) samplingOffSince_ = now;
  return now - samplingOffSince_ >= kSamplingGapMs;
}

std::vector<NoiseScaleTick> NoiseMonitorModel::ScaleTicks(const NoiseGraphGeometry& g) {
  std::vector<NoiseScaleTick> ticks;
  for (int d = g.graphMin; d <= g.graphMax; ++d) {
    const int x = g.XOf(d);
    // Tested first so that a limit is labelled even when it is no multiple of 5. The 10 dB
    // distance keeps a label away from the minimum's: for -100 to 0, -90 gets only a plain tick,
    // while -60 and -30 are labelled.
    if (d == g.graphMin || d == g.graphMax || (d % 30 == 0 && d > g.graphMin + 10)) {
      ticks.push_back({d, x, 6, true});
    } else if (d % 10 == 0) {
      ticks.push_back({d, x, 4, false});
    } else if (d % 5 == 0) {
      ticks.push_back({d, x, 2, false});
    }
  }
  return ticks;
}

// The input and start steps share one status code, so the text tells which of them failed.
NoiseSamplingFailure StartNoiseSampling(AcquisitionController& controller) {
  if (!controller.IsAvailable()) return {ERR_NO_DRIVER, "No Kestrane driver detected!"};
  if (!controller.SetInputProperties(RANGE_5V, 0, IMPEDANCE_3K, 0.0)) {
    return {ERR_SAMPLING_START, "Channel configuration failed!"};
  }
  if (!controller.SetupSampleAcquisition(20, 512, 0, 0, 0, 1)) {
    return {ERR_SAMPLING_SETUP, "Sampling initialization failed!"};
  }
  // Comes after the set-up has been accepted and before sampling starts; it gives no result to
  // check.
  controller.BeforeSampling();
  if (!controller.StartSampling()) return {ERR_SAMPLING_START, "Sampling failed to start!"};
  return {STATUS_OK, nullptr};
}
