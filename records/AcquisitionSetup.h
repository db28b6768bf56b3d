// The acquisition parameters of the operator's program: sampling, stacking, input range, gain
// and impedance, trigger and arm inputs and outputs, trigger warnings, noise-monitor limits and
// the analogue filters. Persisted as the group "/Acquisition" (settings, project and .acq files).
#pragma once

#include <wx/config.h>
#include <wx/string.h>

enum { STACK_FAST = 0, STACK_AUTO = 1, STACK_PREVIEW = 2, STACK_SINGLE = 3 };
enum { REARM_MANUAL = 0, REARM_AUTO = 1 };
enum { RANGE_500MV = 0, RANGE_5V = 1, RANGE_12_5V = 2 };
enum { IMPEDANCE_3K = 0, IMPEDANCE_20K = 1, IMPEDANCE_HIGH = 2 };
enum {
  SETUP_TRIG_ANALOG = 0,
  SETUP_TRIG_MAKE_BREAK = 1,
  SETUP_TRIG_TTL_RISING = 2,
  SETUP_TRIG_TTL_FALLING = 3,
  SETUP_TRIG_CHANNEL = 4,
  SETUP_TRIG_MANUAL = 5,
};
enum { SETUP_ARM_OFF = 0, SETUP_ARM_TTL_FALLING = 1, SETUP_ARM_TTL_RISING = 2 };
enum { SETUP_OUT_TTL_FALLING = 0, SETUP_OUT_TTL_RISING = 1 };
enum { NOTCH_OFF = 0, NOTCH_50HZ = 1, NOTCH_60HZ = 2 };
enum { LOWCUT_12DB = 0, LOWCUT_24DB = 1 };

class AcquisitionSetup {
 public:
  AcquisitionSetup();
  AcquisitionSetup(const AcquisitionSetup& other) = default;
  virtual ~AcquisitionSetup();
  virtual AcquisitionSetup& operator=(const AcquisitionSetup& other) = default;

  // Copies every field of the other setup (the dialog's backup, Cancel and Default).
  void Assign(const AcquisitionSetup& other) { *this = other; }

  // Low-cut corner in Hz of LowcutFilterFreq in the row of the slope (0: 12 dB, 1: 24 dB);
  // 0 for any other slope or an index outside 0..15.
  int GetLowcutFrequency(int slope) const;
  // Delay (positive, at most MaxSamplesPerTrace) or pre-trigger window (negative, never longer
  // than the trace) in samples; 0 when SampleInterval is not positive.
  int GetDelayInSamples() const;
  // What the instrument applies, in seconds: the sample interval, and the time of the first
  // sample after the trigger (the whole samples of GetDelayInSamples times the interval). Each is
  // the double nearest its decimal value (0.002, 19.19996), so its shortest text is exact.
  double SampleIntervalSeconds() const;
  double AppliedDelaySeconds() const;
  // Whether a delay of `delayMs` is a whole number of samples of `intervalUs`; the nearest delay
  // that is (halves away from zero). A non-positive interval takes every delay as it is.
  static bool IsWholeSampleDelay(double delayMs, int intervalUs);
  static double NearestWholeSampleDelay(double delayMs, int intervalUs);
  // Sets the sample interval with the anti-alias filter figures the instrument reports for it.
  void SetSampleInterval(int interval, int aliasFrequency, int aliasSlope);

  // The group "/Acquisition"; a null configuration does nothing. Load takes a stored number only
  // within its range (SettingRanges; the sample interval: one of the instrument's, the delay:
  // what the loaded sampling allows); a number outside it, or text that is no number, gives way
  // to the default, logged and noted for the operator (SettingsValues::TakeReplaced); so do both
  // noise-monitor graph limits when the lower is stored above the upper. A delay that is not a
  // whole number of samples is rounded to the nearest that is, noted the same way. Load never flushes;
  // Save flushes.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config);

  // An acquisition settings file (.acq): Load or Save on a configuration made on the file.
  // LoadFile is false when the file does not exist; SaveFile is false when it could not be
  // written (the old file is then left as it was).
  bool LoadFile(const wxString& path);
  bool SaveFile(const wxString& path);

  // True for one of the instrument's sample intervals (20, 40, 100, 200, 400, 1000, 2000, 4000,
  // 10000 microseconds).
  static bool IsInstrumentInterval(int interval);

  int SampleInterval;  // microseconds
  int NoOfSamples;
  bool OverSampling;
  double Delay;  // milliseconds, with decimals; negative: pre-trigger window
  int NoOfStacks;
  int StackingMode;
  int RearmMode;
  int VoltageRange;
  int InputGain;  // 0..4 = 0, 12, 24, 36, 48 dB
  int InputMode;
  int TrigInputMode;
  int TrigInputLevel;
  int ChannelTrigInputLevel;
  int TrigOutputMode;
  int ArmInputMode;
  int ArmOutputMode;
  bool ExternalArmVerify;
  int VerifyTimeout;  // milliseconds
  bool NoisyTrigWarning;
  int NoisyTrigWarningTime1;
  int NoisyTrigWarningTime2;
  int NoisyTrigWarningLevel;
  bool EarlyTrigWarning;
  int NoiseMonitorEnabled;
  int NoiseMonitorGraphMin;
  int NoiseMonitorGraphMax;
  int NoiseMonitorPeakHoldTime;
  int NoiseMonitorThreshold;
  int NotchFilter;
  int LowcutFilterEnabled;
  int LowcutFilterSlope;
  int LowcutFilterFreq;
  int AliasFrequency;  // Hz, not persisted
  int AliasSlope;      // dB per octave, not persisted
  bool MeasuredDCRemoval;
  bool ChannelCalibratedDCRemoval;
  bool ChannelCalibratedAmplitudeScaling;
};
