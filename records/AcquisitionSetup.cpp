// AcquisitionSetup: defaults, low-cut table, delay in samples and the "/Acquisition" group.
#include "records/AcquisitionSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

constexpr const char* kGroup = "/Acquisition";

constexpr int kLowcutTable[2][16] = {
    {12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132, 144, 156, 168, 180, 192},
    {15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 224, 240},
};

constexpr int kInstrumentIntervals[] = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};

using SettingsValues::ReadBool;
using SettingsValues::ReadInt;

// Reads an integer key and applies it only when the check accepts it; a value that parses but
// is refused is logged.
template <typename Check>
void ReadChecked(const wxConfigBase& config, const char* key, int* field, Check accept) {
  int value = 0;
  if (!ReadInt(config, key, &value)) return;
  if (accept(value)) {
    *field = value;
  } else {
    wxLogMessage("Acquisition setup: %s=%d is not valid, keeping %d", key, value, *field);
  }
}

// An integer key whose absence (or unparsable text) puts in a fixed value.
void ReadOr(const wxConfigBase& config, const char* key, int* field, int missing) {
  if (!ReadInt(config, key, field)) *field = missing;
}

void ReadBoolOr(const wxConfigBase& config, const char* key, bool* field, bool missing) {
  if (!ReadBool(config, key, field)) *field = missing;
}

}  // namespace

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
      NoiseMonitorGraphMin(30),
      NoiseMonitorGraphMax(0),
      NoiseMonitorPeakHoldTime(0),
      NoiseMonitorThreshold(0),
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

int AcquisitionSetup::GetLowcutFrequency(int slope) const {
  if (slope < 0 || slope > 1 || LowcutFilterFreq < 0 || LowcutFilterFreq > 15) return 0;
  return kLowcutTable[slope][LowcutFilterFreq];
}

int AcquisitionSetup::GetDelayInSamples() const {
  if (SampleInterval <= 0) return 0;
  if (!std::isfinite(Delay)) return 0;
  // Whole microseconds in 64 bits (a delay typed with decimals, such as 2.5 ms, is a whole
  // number of microseconds exactly, whatever its binary form), so that a long delay cannot
  // overflow before it is clamped; the division truncates toward zero.
  constexpr double kLongest = 1e15;
  const std::int64_t micro = std::llround(std::clamp(Delay, -kLongest, kLongest) * 1000);
  const std::int64_t d = micro / SampleInterval;
  if (d > 0) return static_cast<int>(std::min<std::int64_t>(d, SystemConfig::GetInstance()->MaxSamplesPerTrace));
  if (d == 0) return 0;
  const std::int64_t window = std::max(NoOfSamples, 0);
  return -static_cast<int>(std::min(-d, window));
}

void AcquisitionSetup::SetSampleInterval(int interval, int aliasFrequency, int aliasSlope) {
  SampleInterval = interval;
  AliasFrequency = aliasFrequency;
  AliasSlope = aliasSlope;
}

bool AcquisitionSetup::IsInstrumentInterval(int interval) {
  return std::find(std::begin(kInstrumentIntervals), std::end(kInstrumentIntervals), interval) !=
         std::end(kInstrumentIntervals);
}

void AcquisitionSetup::Save(wxConfigBase* config) {
  if (!config) return;
  wxLogMessage("%s", _("Saving acquisition setup"));
  const SystemConfig* system = SystemConfig::GetInstance();
  {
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
    if (system->CalibratedDCRemoveEnable != 0) {
      WriteBool(*config, "ChannelCalibratedDCRemoval", ChannelCalibratedDCRemoval);
    } else {
      ChannelCalibratedDCRemoval = true;
    }
    WriteBool(*config, "ChannelCalibratedAmplitudeScaling", ChannelCalibratedAmplitudeScaling);
  }
  config->Flush();
}

void AcquisitionSetup::Load(wxConfigBase* config) {
  if (!config) return;
  wxLogMessage("%s", _("Loading acquisition setup"));
  const SystemConfig* system = SystemConfig::GetInstance();
  const ConfigPathScope scope(*config, kGroup);
  const wxConfigBase& c = *config;

  ReadChecked(c, "SampleInterval", &SampleInterval, IsInstrumentInterval);
  const int maxSamples = system->MaxSamplesPerTrace;
  ReadChecked(c, "NoOfSamples", &NoOfSamples,
              [maxSamples](int n) { return n >= 1 && n <= maxSamples; });
  ReadBool(c, "OverSampling", &OverSampling);
  SettingsValues::ReadDouble(c, "Delay", &Delay);
  ReadInt(c, "NoOfStacks", &NoOfStacks);
  ReadInt(c, "StackingMode", &StackingMode);
  ReadInt(c, "RearmMode", &RearmMode);
  ReadInt(c, "VoltageRange", &VoltageRange);
  ReadInt(c, "InputGain", &InputGain);
  ReadInt(c, "InputMode", &InputMode);
  if (system->HighImpedanceEnable == 0 && InputMode == IMPEDANCE_HIGH) InputMode = IMPEDANCE_20K;
  ReadInt(c, "TrigInputMode", &TrigInputMode);
  ReadInt(c, "TrigInputLevel", &TrigInputLevel);
  ReadInt(c, "ChannelTrigInputLevel", &ChannelTrigInputLevel);
  ReadInt(c, "TrigOutputMode", &TrigOutputMode);
  ReadInt(c, "ArmInputMode", &ArmInputMode);
  ReadInt(c, "ArmOutputMode", &ArmOutputMode);
  ReadBool(c, "ExternalArmVerify", &ExternalArmVerify);
  ReadChecked(c, "VerifyTimeout", &VerifyTimeout, [](int t) { return t > 0; });
  ReadBool(c, "NoisyTrigWarning", &NoisyTrigWarning);
  ReadInt(c, "NoisyTrigWarningTime1", &NoisyTrigWarningTime1);
  ReadInt(c, "NoisyTrigWarningTime2", &NoisyTrigWarningTime2);
  ReadInt(c, "NoisyTrigWarningLevel", &NoisyTrigWarningLevel);
  ReadBool(c, "EarlyTrigWarning", &EarlyTrigWarning);
  ReadInt(c, "NoiseMonitorEnabled", &NoiseMonitorEnabled);
  ReadOr(c, "NoiseMonitorGraphMin", &NoiseMonitorGraphMin, -100);
  ReadOr(c, "NoiseMonitorGraphMax", &NoiseMonitorGraphMax, -10);
  ReadOr(c, "NoiseMonitorPeakHoldTime", &NoiseMonitorPeakHoldTime, 2);
  ReadOr(c, "NoiseMonitorThreshold", &NoiseMonitorThreshold, -40);
  ReadInt(c, "NotchFilter", &NotchFilter);
  ReadInt(c, "LowcutFilterEnabled", &LowcutFilterEnabled);
  ReadInt(c, "LowcutFilterSlope", &LowcutFilterSlope);
  ReadChecked(c, "LowcutFilterFreq", &LowcutFilterFreq, [](int i) { return i >= 0 && i <= 15; });
  ReadBoolOr(c, "MeasuredDCRemoval", &MeasuredDCRemoval, false);
  if (system->CalibratedDCRemoveEnable != 0) {
    ReadBoolOr(c, "ChannelCalibratedDCRemoval", &ChannelCalibratedDCRemoval, false);
  } else {
    ChannelCalibratedDCRemoval = true;
  }
  ReadBoolOr(c, "ChannelCalibratedAmplitudeScaling", &ChannelCalibratedAmplitudeScaling, false);
}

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
  if (!config->Flush()) {
    wxLogMessage("Acquisition setup file %s could not be written", path);
    return false;
  }
  return true;
}
