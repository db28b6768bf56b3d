// Applying the acquisition parameters and the spread geometry to a record's traces.
#include "records/SeismicRecordManager.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

namespace {

unsigned NumberOfChannels() {
  return static_cast<unsigned>(std::max(0, SystemConfig::GetInstance()->NumberOfChannels));
}

// Microvolts per count of a channel counted from 1. A channel of 0 or below (a trace map read
// from settings may hold any integer) has no calibration, and the index is formed without
// overflow.
double ChannelCalibration(int channel) {
  return SystemConfig::GetInstance()->GetChannelCalibration(channel > 0 ? channel - 1 : -1);
}

}  // namespace

void SeismicRecordManager::Apply(const AcquisitionSetup& setup, const CableLayout& layout) {
  TraceArray& traces = *Record->Traces;
  // Fresh traces are made with the set-up's sample count, which ApplySetup gives them anyway:
  // sizing them to the instrument's maximum first would allocate and zero some 90 MB of a
  // 24-trace record at every arm only to cut it back.
  const int maxSamples = std::clamp(setup.NoOfSamples, 0,
                                    std::max(0, SystemConfig::GetInstance()->MaxSamplesPerTrace));
  const unsigned channels = NumberOfChannels();
  // Roll-along and optimum offset record geophones only: never the trigger board's channels.
  const unsigned geophones =
      std::min(channels, static_cast<unsigned>(SystemConfig::GetInstance()->GetGeophoneChannels()));
  unsigned count = static_cast<uint16_t>(traces.GetCount());
  const int mode = layout.MeasureMode;
  if (mode == MEASURE_STANDARD || mode == MEASURE_COMMON_OFFSET) {
    if (count == 0 || count > channels) {
      count = channels;
      if (mode == MEASURE_COMMON_OFFSET) traces.Resize(count, maxSamples);
    }
  } else if (mode == MEASURE_ROLL_ALONG) {
    if (count == 0 || count > geophones) count = geophones;
  } else if (mode == MEASURE_OPTIMUM_OFFSET) {
    count = geophones;
  } else {
    count = channels;
  }
  // Every survey type but common offset starts from fresh traces.
  if (mode != MEASURE_COMMON_OFFSET) traces.Resize(count, maxSamples);
  ApplySetupToTraces(setup, layout);
  ApplyLayout(layout);
  // Each trace scales by the calibration of the channel it records, which the layout gave it.
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    Trace& trace = *traces.Item(i);
    if (!trace.FromFile) trace.DescalingFactor = ChannelCalibration(trace.MapItem.channel);
  }
}

void SeismicRecordManager::ApplySetupToTraces(const AcquisitionSetup& setup,
                                              const CableLayout& layout) {
  TraceArray& traces = *Record->Traces;
  unsigned active = layout.NrOfActiveTraces;
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    Trace& trace = *traces.Item(i);
    if (trace.FromFile) continue;
    if (layout.MeasureMode == MEASURE_COMMON_OFFSET) {
      if (active > 0) {
        trace.MapItem.stack = true;
        trace.MapItem.on = true;
        --active;
      } else {
        trace.MapItem.stack = false;
      }
    }
    ApplySetup(setup, trace);
  }
}

void SeismicRecordManager::ApplySetup(const AcquisitionSetup& setup, Trace& trace) {
  // What the instrument applies: its interval, and the first sample where its whole-sample
  // delay puts it.
  trace.SampleInterval = setup.SampleIntervalSeconds();
  trace.Delay = setup.AppliedDelaySeconds();
  trace.DescalingFactor = ChannelCalibration(trace.MapItem.channel);
  trace.StackCount = 0;
  // The sample count sizes memory: never below 0 nor above the instrument's maximum.
  const int maxSamples = std::max(0, SystemConfig::GetInstance()->MaxSamplesPerTrace);
  const int samples = std::clamp(setup.NoOfSamples, 0, maxSamples);
  if (samples != setup.NoOfSamples)
    wxLogMessage("NoOfSamples %d out of range, traces get %d samples", setup.NoOfSamples, samples);
  trace.SetSampleCount(static_cast<size_t>(samples));

  AcquisitionFilter& filter = trace.Filter;
  filter.AliasFrequency = setup.AliasFrequency;
  filter.AliasSlope = setup.AliasSlope;
  filter.HighCutFrequency = 0;
  filter.HighCutSlope = 0;
  if (setup.LowcutFilterEnabled == 1) {
    filter.LowCutFrequency = setup.GetLowcutFrequency(setup.LowcutFilterSlope);
    filter.LowCutSlope = setup.LowcutFilterSlope != 0 ? 24 : 12;
  } else {
    filter.LowCutFrequency = 0;
    filter.LowCutSlope = 0;
  }
  switch (setup.NotchFilter) {
    case NOTCH_50HZ:
      filter.NotchFrequency = 50;
      break;
    case NOTCH_60HZ:
      filter.NotchFrequency = 60;
      break;
    default:
      filter.NotchFrequency = 0;
      break;
  }
}

void SeismicRecordManager::ApplyLayout(const CableLayout& layout) {
  wxLogMessage("%s", _("Initializing layout"));
  TraceArray& traces = *Record->Traces;
  uint32_t next = static_cast<uint32_t>(traces.TraceFileCount) + 1;
  const size_t mapSize = layout.TraceMap.size();
  const size_t receiverCount = layout.Receivers.size();
  // A trace beyond the trace map or the receiver list gets the defaults: no channel, positive
  // polarity, position (0, 0, 0).
  auto receiver = [&](size_t j) {
    return j < receiverCount ? layout.Receivers[j] : Location(0, 0, 0);
  };
  size_t j = 0;
  unsigned activeSet = 0;
  for (unsigned index = 0; index < traces.GetCount(); ++index) {
    Trace& trace = *traces.Item(index);
    if (trace.FromFile) continue;
    trace.Number = static_cast<uint32_t>(j + 1);
    switch (layout.MeasureMode) {
      case MEASURE_ROLL_ALONG:
      case MEASURE_OPTIMUM_OFFSET:
        break;
      case MEASURE_COMMON_OFFSET:
        trace.Number = next++;
        if (activeSet < layout.NrOfActiveTraces) {
          trace.ClearData();
          trace.MapItem.stack = true;
          trace.MapItem.on = true;
          ++activeSet;
        }
        break;
      default:
        trace.MapItem.stack = true;
        trace.MapItem.on = true;
        break;
    }
    if (j < mapSize) {
      trace.MapItem.channel = layout.TraceMap[j].channel;
      trace.MapItem.polarity = layout.TraceMap[j].polarity < 0 ? -1 : 1;
      // A roll-along trace takes part as its trace-map entry says (the receiver spread sets
      // both alike), not as a record of another survey type left the trace.
      if (layout.MeasureMode == MEASURE_ROLL_ALONG) {
        trace.MapItem.stack = layout.TraceMap[j].stack;
        trace.MapItem.on = layout.TraceMap[j].on;
      }
    } else {
      const TraceMapItem defaults;
      trace.MapItem.channel = defaults.channel;
      trace.MapItem.polarity = defaults.polarity;
      if (layout.MeasureMode == MEASURE_ROLL_ALONG) {
        trace.MapItem.stack = defaults.stack;
        trace.MapItem.on = defaults.on;
      }
    }
    if (layout.MeasureMode == MEASURE_OPTIMUM_OFFSET) {
      trace.MapItem.stack = j == 0;
      trace.MapItem.on = j == 0;
    }
    // A roll-along trace reads the geophone of its channel's station wherever the roll has
    // brought its channel: receiver c - 1 is the station of channel c.
    if (layout.MeasureMode == MEASURE_ROLL_ALONG && trace.MapItem.channel >= 1) {
      trace.ReceiverLocation = receiver(static_cast<size_t>(trace.MapItem.channel - 1));
    } else {
      trace.ReceiverLocation = receiver(j);
    }
    trace.SourceLocation = layout.SourceLocation;
    if (layout.MeasureMode == MEASURE_OPTIMUM_OFFSET && j > 0)
      trace.SourceLocation =
          layout.SourceLocation + static_cast<double>(j) * (receiver(j) - receiver(j - 1));
    ++j;
  }
}

bool SeismicRecordManager::RollAlong(const AcquisitionSetup& setup, CableLayout& layout) {
  int16_t step = static_cast<int16_t>(layout.RollAlongStep);
  if (layout.RollAlongReverse) step = static_cast<int16_t>(-step);
  const int16_t first = static_cast<int16_t>(layout.RollAlongFirst);
  const int16_t last = static_cast<int16_t>(layout.RollAlongLast);

  layout.TraceMap.resize(layout.NrOfActiveTraces, TraceMapItem());

  // The channels stay on the geophones, before the trigger board's first channel.
  const long long highest = SystemConfig::GetInstance()->GetGeophoneChannels();
  for (const TraceMapItem& item : layout.TraceMap) {
    const long long channel = static_cast<long long>(item.channel) + step;
    if (channel <= 0 || channel > highest) return false;
  }
  for (TraceMapItem& item : layout.TraceMap) {
    item.channel += step;
    item.polarity = item.polarity < 0 ? -1 : 1;
  }
  layout.RollAlongFirst = static_cast<int16_t>(first + step);
  layout.RollAlongLast = static_cast<int16_t>(last + step);
  Apply(setup, layout);
  return true;
}
