// The ranges of the numbers the operator's settings hold, one table for both sides: the dialogs
// that edit a number offer exactly its range, and every load of a settings file, a project file,
// an acquisition settings file or the registry takes a stored number only inside it (a number
// outside gives way to the entry's default, see SettingsValues).
//
// An entry's default is the value a freshly made record holds, except for the noise-monitor
// limits, whose default is the value a load puts in for a missing key (the record's own start
// values lie outside the dialog's ranges).
#pragma once

#include <cstdint>

namespace SettingRanges {

struct IntRange {
  const char* key;
  int min;
  int max;
  int fallback;
  constexpr bool Holds(int value) const { return value >= min && value <= max; }
};

struct DoubleRange {
  const char* key;
  double min;
  double max;
  double fallback;
  constexpr bool Holds(double value) const { return value >= min && value <= max; }
};

// ---- The group "/Acquisition" ----------------------------------------------------------------
// Choices: an index into the dialog's list.
inline constexpr IntRange kStackingMode{"StackingMode", 0, 3, 1};
inline constexpr IntRange kRearmMode{"RearmMode", 0, 1, 0};
inline constexpr IntRange kVoltageRange{"VoltageRange", 0, 2, 1};
inline constexpr IntRange kInputGain{"InputGain", 0, 4, 0};
inline constexpr IntRange kInputMode{"InputMode", 0, 2, 0};
inline constexpr IntRange kTrigInputMode{"TrigInputMode", 0, 5, 0};
inline constexpr IntRange kTrigOutputMode{"TrigOutputMode", 0, 1, 0};
inline constexpr IntRange kArmInputMode{"ArmInputMode", 0, 2, 0};
inline constexpr IntRange kArmOutputMode{"ArmOutputMode", 0, 1, 0};
inline constexpr IntRange kNoiseMonitorEnabled{"NoiseMonitorEnabled", 0, 1, 0};
inline constexpr IntRange kNotchFilter{"NotchFilter", 0, 2, 0};
inline constexpr IntRange kLowcutFilterEnabled{"LowcutFilterEnabled", 0, 1, 0};
inline constexpr IntRange kLowcutFilterSlope{"LowcutFilterSlope", 0, 1, 0};
inline constexpr IntRange kLowcutFilterFreq{"LowcutFilterFreq", 0, 15, 0};
// The trigger-level slider.
inline constexpr IntRange kTrigInputLevel{"TrigInputLevel", 0, 100, 40};
inline constexpr IntRange kChannelTrigInputLevel{"ChannelTrigInputLevel", 0, 100, 40};
// Spin controls.
inline constexpr IntRange kNoOfStacks{"NoOfStacks", 0, 256, 0};
inline constexpr IntRange kVerifyTimeout{"VerifyTimeout", 100, 120000, 2500};
inline constexpr IntRange kNoisyTrigWarningTime1{"NoisyTrigWarningTime1", 0, 5000, 100};
inline constexpr IntRange kNoisyTrigWarningTime2{"NoisyTrigWarningTime2", 1, 5000, 20};
inline constexpr IntRange kNoisyTrigWarningLevel{"NoisyTrigWarningLevel", 1, 100, 1};
inline constexpr IntRange kNoiseMonitorGraphMin{"NoiseMonitorGraphMin", -140, 0, -100};
inline constexpr IntRange kNoiseMonitorGraphMax{"NoiseMonitorGraphMax", -130, 0, -10};
// The graph runs from NoiseMonitorGraphMin up to NoiseMonitorGraphMax: a stored pair whose lower
// limit lies above its upper gives way to both defaults.
inline constexpr IntRange kNoiseMonitorPeakHoldTime{"NoiseMonitorPeakHoldTime", 0, 30, 2};
inline constexpr IntRange kNoiseMonitorThreshold{"NoiseMonitorThreshold", -140, 0, -40};
// The delay control's own limits; a record allows only DelayLimits of its sampling.
inline constexpr IntRange kDelay{"Delay", -2000000000, 2000000000, 0};
// Numbers whose range depends on the instrument (SampleInterval: one of the instrument's
// intervals; NoOfSamples: 1 to the samples a trace may hold).
inline constexpr int kSampleIntervalFallback = 100;
inline constexpr int kNoOfSamplesFallback = 4096;

// The delays in milliseconds a record of `samples` samples at `intervalUs` allows: from
// -(samples x interval / 1000), a pre-trigger as long as the trace, to
// maxSamples x interval / 1000; exact in 64 bits, truncated, never wider than kDelay. Negative
// intervals and counts count as 0.
struct DelayLimits {
  std::int64_t lower;
  std::int64_t upper;
};
DelayLimits DelayLimitsOf(int intervalUs, int samples, int maxSamples);

// ---- The instrument's channel count ----------------------------------------------------------
// Numbers that count or name the instrument's channels run from 1 to its channel count
// (SystemConfig::ChannelLimit: the registry's NumberOfChannels, else the boards' answer, and
// until the boards answer the most channels an instrument has, so that no number that fits the
// instrument is replaced before its count is known). A count replaced falls back to all channels.
struct ChannelCount {
  const char* key;
  constexpr IntRange For(int channels) const { return {key, 1, channels, channels}; }
};
inline constexpr ChannelCount kNrOfActiveTraces{"NrOfActiveTraces"};
inline constexpr ChannelCount kNrOfTracesToDisplay{"NrOfTracesToDisplay"};
inline constexpr ChannelCount kNoOfTraces{"NoOfTraces"};
// Channel numbers (the roll-along window and step, a trace map entry's channel).
inline constexpr int kFirstChannel = 1;

// ---- The group "/Layout" ---------------------------------------------------------------------
inline constexpr IntRange kReferenceChannel{"ReferenceChannel", 0, 2, 0};
inline constexpr IntRange kMeasureMode{"MeasureMode", 0, 3, 0};
inline constexpr IntRange kUnitCode{"UnitCode", 0, 4, 0};
// Each coordinate of a position or a move-up (SourceLocation, Receiver-n, SourceMoveup,
// ReceiverMoveup, RefMoveup), and of the shot and receiver locations of a record's traces, as
// typed into the dialogs and grids.
inline constexpr DoubleRange kCoordinate{"Coordinate", -1e7, 1e7, 0.0};
// A position ("X=%lg Y=%lg Z=%lg", and the layout helper's rows) loaded: three finite numbers,
// else the position stays what it was.

// ---- The group "/System" ---------------------------------------------------------------------
inline constexpr DoubleRange kReceiverSensitivity{"ReceiverSensitivity", 0.001, 1e9, 290.0};
inline constexpr DoubleRange kReceiverImpedance{"ReceiverImpedance", 0.001, 1e9, 375.0};
inline constexpr IntRange kPrintoutStretching{"PrintoutStretching", 1, 8, 3};
inline constexpr IntRange kAccelerationDelay{"AccelerationDelay", 1, 2147483647, 20};
inline constexpr IntRange kLCDTimeout{"LCDTimeout", 0, 24 * 3600 * 1000, 300000};
// Each of the three numbers of a plot colour ("%d,%d,%d"); a colour that is not three of them
// stays what it was.
inline constexpr IntRange kColourComponent{"colour", 0, 255, 0};

// ---- The registry group "/Config" ------------------------------------------------------------
inline constexpr IntRange kNumberOfChannels{"NumberOfChannels", 1, 60, 24};
inline constexpr IntRange kProjectNumber{"ProjectNumber", 0, 99999999, 1};
// Switches: any number, non-zero is on.
inline constexpr IntRange kHighImpedanceEnable{"HighImpedanceEnable", INT32_MIN, INT32_MAX, 1};
inline constexpr IntRange kFullScreenModeEnable{"FullScreenModeEnable", INT32_MIN, INT32_MAX, 1};
inline constexpr IntRange kCalibratedDCRemoveEnable{"CalibratedDCRemoveEnable", INT32_MIN,
                                                    INT32_MAX, 0};

// ---- The dialogs' and windows' own groups ----------------------------------------------------
// "/NewAcquisitionSession": AcquistionMode (the survey types), NoOfTraces (kNoOfTraces above).
inline constexpr IntRange kAcquistionMode{"AcquistionMode", 0, 3, 0};
// "/GotoTraceSession": a trace of a project (at most 0x3FFF trace files).
inline constexpr IntRange kGotoTrace{"GotoTrace", 1, 0x3FFF, 1};
// "/LayoutGeometryHelper": the computed row (start, end, separation).
inline constexpr IntRange kAutoRow{"AutoRow", 0, 2, 1};
// "/QuickBackup": the index of the backup mode.
inline constexpr IntRange kBackupMode{"BackupMode", 0, 2, 0};
// "/VelocityAnalyzer": the line's second end from its first, in traces (a SEG-2 file holds at
// most 65535) and in samples (a trace at most 480000).
inline constexpr IntRange kTraceDiff{"TraceDiff", -65535, 65535, 10};
inline constexpr IntRange kSampleDiff{"SampleDiff", -480000, 480000, 100};
// "/ViewSettings": a record window's sashes in pixels (an X window is at most 32767 wide);
// the default is 85 % of the window, taken from its first real size.
inline constexpr IntRange kHorizontalSashPosition{"HorizontalSashPosition", 0, 32767, -1};
inline constexpr IntRange kVerticalSashPosition{"VerticalSashPosition", 0, 32767, -1};

}  // namespace SettingRanges
