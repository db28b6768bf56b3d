// Moving-average smoothing of one trace at a time, with "/MovingAverage".
#include "records/CombFilter.h"

#include <algorithm>
#include <new>

#include <wx/config.h>
#include <wx/log.h>

#include "dsp/RunningSum.h"
#include "dsp/VectorOps.h"
#include "records/ProcessingSettings.h"
#include "records/SettingsValues.h"

namespace {

constexpr const char* kGroup = "/MovingAverage";

bool ValidLength(int v) { return v >= 1; }

}  // namespace

CombFilter::CombFilter(int length) : Length(length) {}

void CombFilter::Load(wxConfigBase* config) {
  if (config == nullptr) return;
  ConfigPathScope scope(*config, kGroup);
  ProcessingSettings::ReadInt(*config, kGroup, "Length", &Length, 15, ValidLength);
}

void CombFilter::Save(wxConfigBase* config) {
  if (config == nullptr) return;
  {
    ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteInt(*config, "Length", Length);
  }
  config->Flush();
}

void CombFilter::Apply(std::span<double> samples) {
  const std::size_t n = samples.size();
  if (n == 0) return;
  // A sum longer than the trace gives the same outputs as one as long as the trace, so the
  // delay line never needs more than n values.
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(Length, 1)), n);
  try {
    dsp::RunningSum sum(length);
    sum.Process(samples.data(), n);
  } catch (const std::bad_alloc&) {
    wxLogMessage("Moving average: no memory for a sum of %lu samples",
                 static_cast<unsigned long>(length));
    return;
  }
  dsp::Scale(samples.data(), n, 1.0 / static_cast<double>(n));
}
