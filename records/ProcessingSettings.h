// Reading the integer keys of the trace-processing groups ("/FIRFilter", "/MovingAverage",
// "/CrossCorrelate"): a missing key gives its default, a valid value is taken, and a value that
// does not parse or is out of range keeps the field as it was, with a log line.
#pragma once

#include <wx/config.h>

namespace ProcessingSettings {

using IntCheck = bool (*)(int);

void ReadInt(const wxConfigBase& config, const char* group, const char* key, int* field,
             int missing, IntCheck valid);

}  // namespace ProcessingSettings
