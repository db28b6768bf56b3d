// Stacking a full shot (60 traces of 480000 samples) into the record and taking it off again,
// against a plain dst[j] += src[j] loop over the same traces and raw buffer, in interleaved pairs
// of the same run. Prints the median ratio of each pair; the target is within 1.5x (the exit
// status is 1 when it is missed).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "bench/BenchTiming.h"
#include "bench/QuietDriver.h"
#include "driver/kestrane.h"
#include "records/SeismicRecord.h"

namespace {

constexpr int kTraces = 60;
constexpr int kRounds = 7;

// The reference: the raw buffer's blocks added into (or taken off) the traces in a plain loop.
void PlainLoop(TraceArray& traces, const int32_t* raw, unsigned samples, bool subtract) {
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    double* dst = traces.Item(i)->Samples.data();
    const int32_t* src = raw + static_cast<size_t>(i) * samples;
    if (subtract) {
      for (unsigned j = 0; j < samples; ++j) dst[j] -= src[j];
    } else {
      for (unsigned j = 0; j < samples; ++j) dst[j] += src[j];
    }
  }
}

}  // namespace

int main() {
  bench::PrintConditions("one (stacking runs on the GUI thread)");
  bench::QuietDriver quiet;
  // No instrument: the controller works on simulated data.
  s_server_port = 1;

  AcquisitionController* c = AcquisitionController::GetInstance();
  c->Simulated = true;
  SeismicRecord record(nullptr, kTraces, false);
  c->Record = &record;
  if (!c->TransferData()) {
    std::fprintf(stderr, "bench: simulated transfer failed\n");
    return 1;
  }
  TraceArray& traces = *record.Traces;
  const unsigned samples = traces.Item(0)->GetSampleCount();

  std::vector<double> stackRatios, deleteRatios;
  for (int round = 0; round < kRounds; ++round) {
    const double plainAdd = bench::BestOf(1, [&] { PlainLoop(traces, c->RawBuffer, samples, false); });
    const double stack = bench::BestOf(1, [&] { c->StackData(traces); });
    const double plainSub = bench::BestOf(1, [&] { PlainLoop(traces, c->RawBuffer, samples, true); });
    const double remove = bench::BestOf(1, [&] { c->DeleteFromStack(traces); });
    stackRatios.push_back(stack / plainAdd);
    deleteRatios.push_back(remove / plainSub);
  }
  const double mb = static_cast<double>(c->RawBufferSize) / 1e6;
  std::printf("shot of %d traces x %u samples (%.1f MB of samples)\n", kTraces, samples, mb);
  std::printf("StackData / plain loop:       median ratio %5.2f over %d pairs\n", bench::Median(stackRatios), kRounds);
  std::printf("DeleteFromStack / plain loop: median ratio %5.2f over %d pairs\n", bench::Median(deleteRatios), kRounds);
  const bool met = bench::Median(stackRatios) <= 1.5 && bench::Median(deleteRatios) <= 1.5;
  std::printf("target: within 1.5x: %s\n", met ? "met" : "MISSED");
  return met ? 0 : 1;
}
