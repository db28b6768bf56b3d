// The filters in force at acquisition.
#include "records/AcquisitionFilter.h"

// Copies and compares the filter settings field by field. Both operators go through the same seven
// fields, so two objects compare equal right after one is assigned to the other; a slope of 0 gets
// no special treatment, and its frequency still counts.
AcquisitionFilter& AcquisitionFilter::operator=(const AcquisitionFilter& other) {
  if (this != &other) {
    AliasFrequency = other.AliasFrequency;
    AliasSlope = other.AliasSlope;
    HighCutFrequency = other.HighCutFrequency;
    HighCutSlope = other.HighCutSlope;
    LowCutFrequency = other.LowCutFrequency;
    LowCutSlope = other.LowCutSlope;
    NotchFrequency = other.NotchFrequency;
  }
  return *this;
}

bool AcquisitionFilter::operator==(const AcquisitionFilter& other) const {
  return AliasFrequency == other.AliasFrequency && AliasSlope == other.AliasSlope &&
         HighCutFrequency == other.HighCutFrequency && HighCutSlope == other.HighCutSlope &&
         LowCutFrequency == other.LowCutFrequency && LowCutSlope == other.LowCutSlope &&
         NotchFrequency == other.NotchFrequency;
}
