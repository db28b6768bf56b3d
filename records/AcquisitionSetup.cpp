// AcquisitionSetup: defaults, low-cut table, delay in samples and the "/Acquisition" group.
#include "records/AcquisitionSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

// Holds the acquisition settings, turns the delay from milliseconds into the samples that are
// applied, and moves the settings to and from a configuration group. Load reads the sampling
// first, because the delay's limits and its rounding to whole samples depend on the interval and
// the record length. Both Load and Save consult SystemConfig for the sample limit or the hardware
// options, so it has to be filled before them. LoadFile and SaveFile run the same two methods on a
// settings file of their own.
constexpr const char* kGroup = "/Acquisition";

// The row is the slope code, the column the stored frequency index: index 3 means 48 in row 0 and
// 60 in row 1.
constexpr int kLowcutTable[2][16] = {
    {12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132, 144, 156, 168, 180, 192},
    {15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 224, 240},
};

// Microseconds. Load accepts no other interval, so one added here becomes loadable at once.
constexpr int kInstrumentIntervals[] = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};

using SettingsValues::ReadBool;

// A number of the group within its range; outside it, the entry's default (logged and noted).
void ReadRanged(const wxConfigBase& config, const SettingRanges::IntRange& range, int* field) {
  SettingsValues::ReadIntOr(config, range.key, range.min, range.max, range.fallback, field);
}

// The same for a key whose absence puts in the entry's default too.
void ReadRangedOrDefault(const wxConfigBase& config, const SettingRanges::IntRange& range,
                         int* field) {
  if (!config.HasEntry(range.key)) *field = range.fallback;
  ReadRanged(config, range, field);
}

// When ReadBool returns false, `missing` goes in, so the flag does not keep its value from before
// the load. The flags read with plain ReadBool ignore that result.
void ReadBoolOr(const wxConfigBase& config, const char* key, bool* field, bool missing) {
  if (!ReadBool(config, key, field)) *field = missing;
}

}  // namespace

// These values matter beyond the first start: Load leaves SampleInterval as it is when its key is
// absent. The interval is in microseconds and the delay in milliseconds.
AcquisitionSetup::AcquisitionSetup()
    : SampleInterval(100),
      NoOfSamples(4096),
      OverSampling(false),
      Delay(0),
      NoOfStacks(0),
      StackingMode(STACK_AUTO),
      RearmMode(REARM_MANUAL),
      VoltageRange(RANGE_5V),
      InputGain(0),
      InputMode(IMPEDANCE_3K),
      TrigInputMode(SETUP_TRIG_ANALOG),
      TrigInputLevel(40),
      ChannelTrigInputLevel(40),
      TrigOutputMode(SETUP_OUT_TTL_FALLING),
      ArmInputMode(SETUP_ARM_OFF),
      ArmOutputMode(SETUP_OUT_TTL_FALLING),
      ExternalArmVerify(false),
      VerifyTimeout(2500),
      NoisyTrigWarning(false),
      NoisyTrigWarningTime1(100),
      NoisyTrigWarningTime2(20),
      NoisyTrigWarningLevel(1),
      EarlyTrigWarning(false),
      NoiseMonitorEnabled(0),
      NoiseMonitorGraphMin(-100),
      NoiseMonitorGraphMax(-10),
      NoiseMonitorPeakHoldTime(2),
      NoiseMonitorThreshold(-40),
      NotchFilter(NOTCH_OFF),
      LowcutFilterEnabled(0),
      LowcutFilterSlope(LOWCUT_12DB),
      LowcutFilterFreq(0),
      AliasFrequency(0),
      AliasSlope(12),
      MeasuredDCRemoval(false),
      ChannelCalibratedDCRemoval(false),
      ChannelCalibratedAmplitudeScaling(false) {}

AcquisitionSetup::~AcquisitionSetup() = default;

// `slope` is the table row the caller asks for, not the member LowcutFilterSlope. A row or index
// outside the table gives 0. LowcutFilterEnabled is not looked at, so a frequency comes back for a
// filter that is switched off too.
int AcquisitionSetup::GetLowcutFrequency(int slope) const {
  if (slope < 0 || slope > 1 || LowcutFilterFreq < 0 || LowcutFilterFreq > 15) return 0;
  return kLowcutTable[slope][LowcutFilterFreq];
}

// A positive delay is capped at the system's longest trace, a negative one at the record length.
// With an interval of 100, 2.5 ms is 2500 microseconds and gives 25; -500 ms would be -5000
// samples and is cut to -4096 when the record has 4096.
int AcquisitionSetup::GetDelayInSamples() const {
  // Protects the division below.
  if (SampleInterval <= 0) return 0;
  // A NaN would pass through the clamp, and llround has no defined result for it.
  if (!std::isfinite(Delay)) return 0;
  // Whole microseconds in 64 bits (a delay typed with decimals, such as 2.5 ms, is a whole
  // number of microseconds exactly, whatever its binary form), so that a long delay cannot
  // overflow before it is clamped; the division truncates toward zero.
  constexpr double kLongest = 1e15;
  // The clamp bounds the product at 1e18, which still fits 64 bits.
  const std::int64_t micro = std::llround(std::clamp(Delay, -kLongest, kLongest) * 1000);
  const std::int64_t d = micro / SampleInterval;
  // The limit is applied in 64 bits, before the cast; the other way round a large count could
  // change its value when narrowed.
  if (d > 0) return static_cast<int>(std::min<std::int64_t>(d, SystemConfig::GetInstance()->MaxSamplesPerTrace));
  if (d == 0) return 0;
  // A negative record length counts as 0, which leaves no room for a negative delay.
  const std::int64_t window = std::max(NoOfSamples, 0);
  return -static_cast<int>(std::min(-d, window));
}

double AcquisitionSetup::SampleIntervalSeconds() const {
  return static_cast<double>(std::max(SampleInterval, 0)) / 1e6;
}

// Built on the sample count, so it gives the delay after truncation and limits, not the one typed:
// 2.55 ms at an interval of 100 becomes 25 samples and 0.0025 s. The cast to 64 bits comes before
// the product so that it cannot overflow an int.
double AcquisitionSetup::AppliedDelaySeconds() const {
  // Whole microseconds first: one correctly rounded division gives the decimal's nearest double.
  const std::int64_t micro =
      static_cast<std::int64_t>(GetDelayInSamples()) * std::max(SampleInterval, 0);
  return static_cast<double>(micro) / 1e6;
}

namespace {

// The delay in samples of the interval, and whether it is whole. A delay typed in milliseconds
// with decimals is a whole number of microseconds only nearly in binary: a sample count within a
// billionth of a whole one is that whole one.
double DelaySamples(double delayMs, int intervalUs, bool* whole) {
  // At an interval of 200, 2.5 ms gives 12.5 and is not whole, while 2.6 ms gives 13 and is. The
  // fraction is returned as it is; rounding is left to the caller.
  const double samples = delayMs * 1000.0 / intervalUs;
  *whole = std::fabs(samples - std::round(samples)) <= 1e-9 * std::max(1.0, std::fabs(samples));
  return samples;
}

}  // namespace

bool AcquisitionSetup::IsWholeSampleDelay(double delayMs, int intervalUs) {
  // Without a usable interval or delay there is nothing to round, so the answer is true and Load
  // leaves the delay alone.
  if (intervalUs <= 0 || !std::isfinite(delayMs)) return true;
  bool whole = false;
  DelaySamples(delayMs, intervalUs, &whole);
  return whole;
}

double AcquisitionSetup::NearestWholeSampleDelay(double delayMs, int intervalUs) {
  if (intervalUs <= 0 || !std::isfinite(delayMs)) return delayMs;
  bool whole = false;
  // Halves go away from zero: 2.5 ms at an interval of 200 is 12.5 samples, becomes 13 and returns
  // 2.6 ms. The result can therefore lie beyond a limit the given delay kept, which Load checks
  // afterwards.
  const double samples = std::round(DelaySamples(delayMs, intervalUs, &whole));
  // Whole microseconds, then milliseconds: the double nearest the decimal delay.
  return samples * intervalUs / 1000.0;
}

// The interval and its alias filter change together here. The interval is not checked against the
// instrument's list, so that is up to the caller. Load sets SampleInterval by itself and leaves
// the two alias values as they were.
void AcquisitionSetup::SetSampleInterval(int interval, int aliasFrequency, int aliasSlope) {
  SampleInterval = interval;
  AliasFrequency = aliasFrequency;
  AliasSlope = aliasSlope;
}

bool AcquisitionSetup::IsInstrumentInterval(int interval) {
  return std::find(std::begin(kInstrumentIntervals), std::end(kInstrumentIntervals), interval) !=
         std::end(kInstrumentIntervals);
}

// Not const, because it can also change ChannelCalibratedDCRemoval. A null configuration is
// ignored.
void AcquisitionSetup::Save(wxConfigBase* config) {
  if (!config) return;
  wxLogMessage("%s", _("Saving acquisition setup"));
  const SystemConfig* system = SystemConfig::GetInstance();
  {
    // The inner block ends this scope before the flush.
    const ConfigPathScope scope(*config, kGroup);
    using SettingsValues::WriteBool;
    using SettingsValues::WriteInt;
    WriteInt(*config, "SampleInterval", SampleInterval);
    WriteInt(*config, "NoOfSamples", NoOfSamples);
    WriteBool(*config, "OverSampling", OverSampling);
    // A whole delay as a whole number, as before decimals were taken.
    if (Delay == std::trunc(Delay) && std::fabs(Delay) < 1e15) {
      WriteInt(*config, "Delay", static_cast<long>(Delay));
    } else {
      // Also taken by a NaN, which equals nothing, and by sizes from 1e15 up, which keeps the cast
      // above within range.
      SettingsValues::WriteDouble(*config, "Delay", Delay);
    }
    WriteInt(*config, "NoOfStacks", NoOfStacks);
    WriteInt(*config, "StackingMode", StackingMode);
    WriteInt(*config, "RearmMode", RearmMode);
    WriteInt(*config, "VoltageRange", VoltageRange);
    WriteInt(*config, "InputGain", InputGain);
    WriteInt(*config, "InputMode", InputMode);
    WriteInt(*config, "TrigInputMode", TrigInputMode);
    WriteInt(*config, "TrigInputLevel", TrigInputLevel);
    WriteInt(*config, "ChannelTrigInputLevel", ChannelTrigInputLevel);
    WriteInt(*config, "TrigOutputMode", TrigOutputMode);
    WriteInt(*config, "ArmInputMode", ArmInputMode);
    WriteInt(*config, "ArmOutputMode", ArmOutputMode);
    WriteBool(*config, "ExternalArmVerify", ExternalArmVerify);
    WriteInt(*config, "VerifyTimeout", VerifyTimeout);
    WriteBool(*config, "NoisyTrigWarning", NoisyTrigWarning);
    WriteInt(*config, "NoisyTrigWarningTime1", NoisyTrigWarningTime1);
    WriteInt(*config, "NoisyTrigWarningTime2", NoisyTrigWarningTime2);
    WriteInt(*config, "NoisyTrigWarningLevel", NoisyTrigWarningLevel);
    WriteBool(*config, "EarlyTrigWarning", EarlyTrigWarning);
    WriteInt(*config, "NoiseMonitorEnabled", NoiseMonitorEnabled);
    WriteInt(*config, "NoiseMonitorGraphMin", NoiseMonitorGraphMin);
    WriteInt(*config, "NoiseMonitorGraphMax", NoiseMonitorGraphMax);
    WriteInt(*config, "NoiseMonitorPeakHoldTime", NoiseMonitorPeakHoldTime);
    WriteInt(*config, "NoiseMonitorThreshold", NoiseMonitorThreshold);
    WriteInt(*config, "NotchFilter", NotchFilter);
    WriteInt(*config, "LowcutFilterEnabled", LowcutFilterEnabled);
    WriteInt(*config, "LowcutFilterSlope", LowcutFilterSlope);
    WriteInt(*config, "LowcutFilterFreq", LowcutFilterFreq);
    WriteBool(*config, "MeasuredDCRemoval", MeasuredDCRemoval);
    // With the option off the key is not written, so an entry already stored stays as it is, and
    // the member is forced to true just as Load does.
    if (system->CalibratedDCRemoveEnable != 0) {
      WriteBool(*config, "ChannelCalibratedDCRemoval", ChannelCalibratedDCRemoval);
    } else {
      ChannelCalibratedDCRemoval = true;
    }
    WriteBool(*config, "ChannelCalibratedAmplitudeScaling", ChannelCalibratedAmplitudeScaling);
  }
  // The result is dropped here; SaveFile flushes once more to learn it.
  config->Flush();
}

// Works on the object in place, so a setting without a key may keep its earlier value, depending
// on the reader used for it. The order of the first three settings matters, as each later limit
// builds on them.
void AcquisitionSetup::Load(wxConfigBase* config) {
  if (!config) return;
  wxLogMessage("%s", _("Loading acquisition setup"));
  const SystemConfig* system = SystemConfig::GetInstance();
  const ConfigPathScope scope(*config, kGroup);
  const wxConfigBase& c = *config;

  using namespace SettingRanges;
  wxString text;
  // An absent key changes nothing. Text that is no number, or a number such as 50 that the
  // instrument does not offer, gives way to the fallback and is noted with the stored text.
  if (SettingsValues::ReadText(c, "SampleInterval", &text)) {
    int interval = 0;
    if (TextCodec::ParseInt(text, &interval) && IsInstrumentInterval(interval)) {
      SampleInterval = interval;
    } else {
      SampleInterval = kSampleIntervalFallback;
      SettingsValues::NoteReplaced(SettingsValues::SourceOf(c), wxString(kGroup) + "/SampleInterval",
                                   text, TextCodec::CFormat("%d", SampleInterval));
    }
  }
  // The fallback is capped as well, since a system limit below it would otherwise let it break the
  // range it stands in for.
  SettingsValues::ReadIntOr(c, "NoOfSamples", 1, system->MaxSamplesPerTrace,
                            std::min(kNoOfSamplesFallback, system->MaxSamplesPerTrace),
                            &NoOfSamples);
  ReadBool(c, "OverSampling", &OverSampling);
  // The delay the sampling read above allows.
  const DelayLimits delay = DelayLimitsOf(SampleInterval, NoOfSamples, system->MaxSamplesPerTrace);
  // Rounding is tried only if ReadDoubleOr returns true and the value does not fall on a sample.
  if (SettingsValues::ReadDoubleOr(c, kDelay.key, static_cast<double>(delay.lower),
                                   static_cast<double>(delay.upper), kDelay.fallback, &Delay) &&
      !IsWholeSampleDelay(Delay, SampleInterval)) {
    // The instrument delays by whole samples: the nearest whole one within the limits is used,
    // and the operator is told.
    double rounded = NearestWholeSampleDelay(Delay, SampleInterval);
    // Rounding to the nearest can step over a limit, so the count is then cut toward zero instead.
    // With an interval of 2000 and an upper limit of 5 ms, a delay of 5 ms is 2.5 samples:
    // rounding gives 3 samples or 6 ms, cutting gives 2 samples or 4 ms.
    if (rounded < static_cast<double>(delay.lower) || rounded > static_cast<double>(delay.upper)) {
      rounded = std::trunc(Delay * 1000.0 / SampleInterval) * SampleInterval / 1000.0;
    }
    wxString stored;
    // Read again as text so that the note quotes the entry as it stands in the configuration, not
    // the parsed number.
    SettingsValues::ReadText(c, kDelay.key, &stored);
    SettingsValues::NoteReplaced(SettingsValues::SourceOf(c), wxString(kGroup) + "/" + kDelay.key,
                                 stored, TextCodec::FormatDouble(rounded));
    Delay = rounded;
  }
  ReadRanged(c, kNoOfStacks, &NoOfStacks);
  ReadRanged(c, kStackingMode, &StackingMode);
  ReadRanged(c, kRearmMode, &RearmMode);
  ReadRanged(c, kVoltageRange, &VoltageRange);
  ReadRanged(c, kInputGain, &InputGain);
  ReadRanged(c, kInputMode, &InputMode);
  // The range check cannot know the hardware option, so a stored high impedance is lowered here.
  // Unlike the replacements above, this one is not noted.
  if (system->HighImpedanceEnable == 0 && InputMode == IMPEDANCE_HIGH) InputMode = IMPEDANCE_20K;
  ReadRanged(c, kTrigInputMode, &TrigInputMode);
  ReadRanged(c, kTrigInputLevel, &TrigInputLevel);
  ReadRanged(c, kChannelTrigInputLevel, &ChannelTrigInputLevel);
  ReadRanged(c, kTrigOutputMode, &TrigOutputMode);
  ReadRanged(c, kArmInputMode, &ArmInputMode);
  ReadRanged(c, kArmOutputMode, &ArmOutputMode);
  ReadBool(c, "ExternalArmVerify", &ExternalArmVerify);
  ReadRanged(c, kVerifyTimeout, &VerifyTimeout);
  ReadBool(c, "NoisyTrigWarning", &NoisyTrigWarning);
  ReadRanged(c, kNoisyTrigWarningTime1, &NoisyTrigWarningTime1);
  ReadRanged(c, kNoisyTrigWarningTime2, &NoisyTrigWarningTime2);
  ReadRanged(c, kNoisyTrigWarningLevel, &NoisyTrigWarningLevel);
  ReadBool(c, "EarlyTrigWarning", &EarlyTrigWarning);
  ReadRanged(c, kNoiseMonitorEnabled, &NoiseMonitorEnabled);
  ReadRangedOrDefault(c, kNoiseMonitorGraphMin, &NoiseMonitorGraphMin);
  ReadRangedOrDefault(c, kNoiseMonitorGraphMax, &NoiseMonitorGraphMax);
  // Each value may be within its own range and the pair still be reversed, as with -20 for the
  // minimum and -60 for the maximum. Equal values pass.
  if (NoiseMonitorGraphMin > NoiseMonitorGraphMax) {
    // The graph runs upwards: a pair the other way round gives way to both defaults.
    for (const auto& [range, field] : {std::pair{&kNoiseMonitorGraphMin, &NoiseMonitorGraphMin},
                                       std::pair{&kNoiseMonitorGraphMax, &NoiseMonitorGraphMax}}) {
      *field = range->fallback;
      wxString stored;
      // A key that is absent has no stored text to report; its default is already in place.
      if (!SettingsValues::ReadText(c, range->key, &stored)) continue;
      SettingsValues::NoteReplaced(SettingsValues::SourceOf(c),
                                   wxString(kGroup) + "/" + range->key, stored,
                                   TextCodec::CFormat("%d", *field));
    }
  }
  ReadRangedOrDefault(c, kNoiseMonitorPeakHoldTime, &NoiseMonitorPeakHoldTime);
  ReadRangedOrDefault(c, kNoiseMonitorThreshold, &NoiseMonitorThreshold);
  ReadRanged(c, kNotchFilter, &NotchFilter);
  ReadRanged(c, kLowcutFilterEnabled, &LowcutFilterEnabled);
  ReadRanged(c, kLowcutFilterSlope, &LowcutFilterSlope);
  ReadRanged(c, kLowcutFilterFreq, &LowcutFilterFreq);
  ReadBoolOr(c, "MeasuredDCRemoval", &MeasuredDCRemoval, false);
  // With the option off the stored entry is not even read, and the removal counts as on.
  if (system->CalibratedDCRemoveEnable != 0) {
    ReadBoolOr(c, "ChannelCalibratedDCRemoval", &ChannelCalibratedDCRemoval, false);
  } else {
    ChannelCalibratedDCRemoval = true;
  }
  ReadBoolOr(c, "ChannelCalibratedAmplitudeScaling", &ChannelCalibratedAmplitudeScaling, false);
}

// False means only that the file does not exist, and the settings are then unchanged. Bad values
// inside an existing file are replaced by Load and still give true.
bool AcquisitionSetup::LoadFile(const wxString& path) {
  if (!wxFileName::FileExists(path)) {
    wxLogMessage("Acquisition setup file %s does not exist", path);
    return false;
  }
  const auto config = OpenSettingsFile(path);
  Load(config.get());
  return true;
}

bool AcquisitionSetup::SaveFile(const wxString& path) {
  const auto config = OpenSettingsFile(path);
  Save(config.get());
  // Save returns nothing, so this flush is what tells whether the file was written.
  if (!config->Flush()) {
    wxLogMessage("Acquisition setup file %s could not be written", path);
    return false;
  }
  return true;
}
