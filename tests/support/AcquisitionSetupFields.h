// Every field of an AcquisitionSetup as "Name=value" lines, so that a test compares two records
// in one EXPECT_EQ and a difference names its field.
#pragma once

#include <string>
#include <vector>

#include "records/AcquisitionSetup.h"

namespace quarlo_test {

// Flattens a setup record into a list of strings in a fixed order, so two lists can be compared
// element by element. The add lambda formats a whole number, and the macro feeds it one member at
// a time. A member without a line here is not compared, so a new one needs its own line.
inline std::vector<std::string> AcquisitionSetupFields(const AcquisitionSetup& s) {
  std::vector<std::string> fields;
  auto add = [&fields](const char* name, long value) {
    fields.push_back(std::string(name) + "=" + std::to_string(value));
  };
// The # operator turns the member's name into the label, so the label and the value read cannot
// drift apart. The cast to long drops any fraction: 2.5 would read as 2.
#define QUARLO_FIELD(f) add(#f, static_cast<long>(s.f))
  QUARLO_FIELD(SampleInterval);
  QUARLO_FIELD(NoOfSamples);
  QUARLO_FIELD(OverSampling);
  // Bypasses the macro to keep the fraction; to_string prints six decimals.
  fields.push_back("Delay=" + std::to_string(s.Delay));  // milliseconds with decimals
  QUARLO_FIELD(NoOfStacks);
  QUARLO_FIELD(StackingMode);
  QUARLO_FIELD(RearmMode);
  QUARLO_FIELD(VoltageRange);
  QUARLO_FIELD(InputGain);
  QUARLO_FIELD(InputMode);
  QUARLO_FIELD(TrigInputMode);
  QUARLO_FIELD(TrigInputLevel);
  QUARLO_FIELD(ChannelTrigInputLevel);
  QUARLO_FIELD(TrigOutputMode);
  QUARLO_FIELD(ArmInputMode);
  QUARLO_FIELD(ArmOutputMode);
  QUARLO_FIELD(ExternalArmVerify);
  QUARLO_FIELD(VerifyTimeout);
  QUARLO_FIELD(NoisyTrigWarning);
  QUARLO_FIELD(NoisyTrigWarningTime1);
  QUARLO_FIELD(NoisyTrigWarningTime2);
  QUARLO_FIELD(NoisyTrigWarningLevel);
  QUARLO_FIELD(EarlyTrigWarning);
  QUARLO_FIELD(NoiseMonitorEnabled);
  QUARLO_FIELD(NoiseMonitorGraphMin);
  QUARLO_FIELD(NoiseMonitorGraphMax);
  QUARLO_FIELD(NoiseMonitorPeakHoldTime);
  QUARLO_FIELD(NoiseMonitorThreshold);
  QUARLO_FIELD(NotchFilter);
  QUARLO_FIELD(LowcutFilterEnabled);
  QUARLO_FIELD(LowcutFilterSlope);
  QUARLO_FIELD(LowcutFilterFreq);
  QUARLO_FIELD(AliasFrequency);
  QUARLO_FIELD(AliasSlope);
  QUARLO_FIELD(MeasuredDCRemoval);
  QUARLO_FIELD(ChannelCalibratedDCRemoval);
  QUARLO_FIELD(ChannelCalibratedAmplitudeScaling);
#undef QUARLO_FIELD
  return fields;
}

}  // namespace quarlo_test
