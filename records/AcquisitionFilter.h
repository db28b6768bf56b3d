// The filters that were in force when a trace was acquired (the SEG-2 filter keywords carry
// them). A slope of 0 means that filter was off; a notch frequency of 0 means no notch.
#pragma once

class AcquisitionFilter {
 public:
  AcquisitionFilter() = default;
  AcquisitionFilter(const AcquisitionFilter& other) = default;
  virtual ~AcquisitionFilter() = default;
  AcquisitionFilter& operator=(const AcquisitionFilter& other) = default;

  bool operator==(const AcquisitionFilter& other) const = default;

  int AliasFrequency = 0;    // Hz
  int AliasSlope = 0;        // dB per octave
  int HighCutFrequency = 0;  // Hz
  int HighCutSlope = 0;      // dB per octave
  int LowCutFrequency = 0;   // Hz
  int LowCutSlope = 0;       // dB per octave
  int NotchFrequency = 0;    // Hz, 0 = no notch
};
