// Circular cross-correlation of the traces of a record with a reference trace.
#include "records/CrossCorrelator.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "dsp/Correlation.h"
#include "records/ProcessingSettings.h"
#include "records/SeismicFileMonitor.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/TraceArray.h"

namespace {

// Correlates the traces of a record in place with one of its own traces. Run walks the traces by
// index, passes over the reference and hands the others to CorrelateTrace, which reports progress,
// correlates into a scratch buffer and then writes the result back in lag order. Load and Save
// carry only the reference index to and from the configuration.
constexpr const char* kGroup = "/CrossCorrelate";

bool ValidReference(int v) { return v >= 0; }

}  // namespace

CrossCorrelator::CrossCorrelator(SeismicRecord* record, int referenceTrace,
                                 SeismicFileMonitor* progress)
    : Record(record), ReferenceTrace(referenceTrace), Progress(progress) {}

void CrossCorrelator::Load(wxConfigBase* config) {
  if (config == nullptr) return;
  ConfigPathScope scope(*config, kGroup);
  ProcessingSettings::ReadInt(*config, kGroup, "ReferenceTrace", &ReferenceTrace, 0,
                              ValidReference);
}

void CrossCorrelator::Save(wxConfigBase* config) {
  if (config == nullptr) return;
  {
    ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteInt(*config, "ReferenceTrace", ReferenceTrace);
  }
  config->Flush();
}

void CrossCorrelator::CorrelateTrace(int index) {
  if (Record == nullptr || !Record->Traces || ReferenceTrace < 0) return;
  const unsigned position = static_cast<unsigned>(index) & 0xFFFFu;
  TraceArray& traces = *Record->Traces;
  Trace* trace = traces.Item(position);
  const Trace* reference = traces.Item(static_cast<unsigned>(ReferenceTrace));
  if (trace == nullptr || reference == nullptr) return;
  const std::size_t n = reference->Samples.size();
  if (n == 0) return;

  if (Progress != nullptr) {
    const unsigned count = traces.GetCount();
    // The percentage counts from 1, so trace 3 of 24 reports 300 / 24 = 12. The count cannot be
    // zero here, since the trace was found.
    Progress->Update(static_cast<int>((position + 1) * 100ull / count),
                     wxString::Format(_("Processing trace #%d"), static_cast<int>(position + 1)));
  }

  try {
    // The trace cut or padded with zeros to the reference's length.
    std::vector<double>& x = trace_;
    std::vector<double>& r = correlation_;
    x.resize(n);
    r.resize(n);
    const std::size_t taken = std::min(n, trace->Samples.size());
    std::copy(trace->Samples.begin(), trace->Samples.begin() + static_cast<std::ptrdiff_t>(taken),
              x.begin());
    // The buffer still holds the previous trace, so a shorter trace must have its tail cleared or
    // old samples would enter the sum.
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(taken), x.end(), 0.0);
    if (!dsp::CircularCorrelate(reference->Samples.data(), x.data(), r.data(), n)) {
      wxLogMessage("Cross-correlation: no memory for trace %u", position + 1);
      return;
    }
    SampleVector& samples = trace->Samples;
    // The lag order is reversed so that a delay d peaks at sample d: with n = 8 and d = 3, r peaks
    // at 5 and sample 3 reads r[(8 - 3) % 8]. A trace longer than the reference repeats the
    // period, and a shorter one keeps only the first lags.
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = r[(n - k % n) % n];
  } catch (const std::bad_alloc&) {
    wxLogMessage("Cross-correlation: no memory for trace %u", position + 1);
  }
}

int CrossCorrelator::Run() {
  if (Record == nullptr || !Record->Traces) return 0;
  const unsigned count = Record->Traces->GetCount();
  for (unsigned i = 0; i < count; ++i) {
    // The other traces are all correlated against the reference, so it has to keep its samples
    // through the loop.
    if (static_cast<int>(i) == ReferenceTrace) continue;
    CorrelateTrace(static_cast<int>(i));
  }
  return static_cast<std::uint16_t>(count);
}
