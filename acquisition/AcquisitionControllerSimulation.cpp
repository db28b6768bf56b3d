// Shots without the usual cycle: the simulated shot that replaces the instrument's samples, and
// the geophone test's driver sequence from set-up to stacking.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"

namespace {

// The noise source of simulated shots: uniform over 0 to 2^31 - 1, never seeded, so the noise
// repeats from one program start to the next.
uint32_t NextNoiseDraw() {
  static std::mt19937 generator;
  return generator() >> 1;
}

// About +-2500 counts: trunc((r - 1073741823) * 5000 / 2147483647), in 64 bits.
int32_t NoiseSample() {
  const int64_t r = NextNoiseDraw();
  return static_cast<int32_t>((r - 1073741823) * 5000 / 2147483647);
}

// The first-arrival wavelet k samples after the onset in a trace of n samples.
int32_t WaveletSample(int64_t k, unsigned n) {
  const long double kk = static_cast<long double>(k);
  const long double g = (kk - 44.0L) * 0.0078125L;
  // Far from its peak the envelope keeps the wavelet below one count, which truncates to 0.
  if (g * g * 0.5L > 12.0L) return 0;
  const long double phase = 2.0L * kk * 20.0L * 3.1416L / n;
  return static_cast<int32_t>(100000.0L * std::sin(phase) * std::exp(g * g * -0.5L));
}

constexpr int kRelayWaitMs = 500;
constexpr int kSamplingPollMs = 200;
// How long after its record time the geophone test waits for the end of sampling.
constexpr int64_t kSamplingGraceMs = 10000;

}  // namespace

int AcquisitionController::GenerateSimulatedData(SeismicRecord* record) {
  if (!record || !RawBuffer) return 0;
  const TraceArray& traces = *record->Traces;
  const unsigned count = traces.GetCount();
  const uint64_t capacity = RawBufferSize / 4;
  uint64_t index = 0;
  uint64_t written = 0;
  for (unsigned i = 0; i < count; ++i) {
    const Trace& trace = *traces.Item(i);
    const unsigned n = trace.GetSampleCount();
    const int64_t onset = record->Project
                              ? 15 * (static_cast<int64_t>(traces.TraceFileCount) + i) + 20
                              : 15 * static_cast<int64_t>(trace.MapItem.channel) + 20;
    for (unsigned j = 0; j < n; ++j, ++index) {
      // The buffer is sized from the first trace; a longer trace later on stops at its end.
      if (index >= capacity) return static_cast<int>(written * 4);
      int32_t& sample = RawBuffer[index];
      if (static_cast<int64_t>(j) >= onset) sample = WaveletSample(j - onset, n);
      sample += NoiseSample();
      ++written;
    }
  }
  return static_cast<int>(written * 4);
}

bool AcquisitionController::GeophoneTest(const AcquisitionSetup& setup, int sampleCount,
                                         TraceArray& traces) {
  AcquisitionSetup local;
  if (!IsAvailable()) {
    wxLogMessage("Geophone test can't start: device driver not opened.");
    return false;
  }
  if (!Simulated && (getStatus(nullptr) & STATUS_BOARDS_ONLINE) == 0) {
    wxLogMessage("Geophone test can't start: channels are missing.");
    CurrentAcquisitionPrompt().ShowMessage(
        _("All measurement boards must be available\nwhen doing a geophone test.\n\nMore information "
          "is available on the About\npage from the Help menu."),
        _("Measurement boards are not online"), PromptIcon::Error);
    return false;
  }
  if (setup.SampleInterval <= 0) {
    wxLogMessage("Geophone test setup failed.");
    return false;
  }
  Disarm();

  int cutoff = 0, slope = 0;
  getSampleIntervalInfo(setup.SampleInterval, &cutoff, &slope, nullptr, nullptr);
  local.SetSampleInterval(setup.SampleInterval, cutoff, slope);
  // The test's traces are recorded through that anti-alias filter, with low-cut and notch off.
  AcquisitionFilter filter;
  filter.AliasFrequency = cutoff;
  filter.AliasSlope = slope;
  for (unsigned i = 0; i < traces.GetCount(); ++i) traces.Item(i)->Filter = filter;
  local.TrigInputMode = SETUP_TRIG_ANALOG;
  local.Delay = 0;
  local.TrigInputLevel = 0;
  local.NoOfSamples = sampleCount;
  if (!Setup(local)) {
    wxLogMessage("Geophone test setup failed.");
    return false;
  }

  if (!Simulated) {
    if ((getStatus(nullptr) & STATUS_BOARDS_ONLINE) == 0 || getArmState()) {
      wxLogMessage("Geophone test arm failed.");
      return false;
    }
    wxLogMessage("setArmState(true);");
    setArmState(true);
  }
  Sleep(kRelayWaitMs);
  setGeophoneTestRelayState(1, 0);
  Sleep(kRelayWaitMs);
  setGeophoneTestRelayState(1, 1);
  if (getArmState()) {
    wxLogMessage("trig();");
    trig();
  }

  // The end of sampling is awaited for the record time and a grace period at most, counted both
  // in waits and on the clock, so that a stuck instrument cannot hold the window for ever.
  const int64_t recordMs = static_cast<int64_t>(std::max(sampleCount, 0)) * setup.SampleInterval / 1000;
  const int64_t limitMs = recordMs + kSamplingGraceMs;
  const auto start = std::chrono::steady_clock::now();
  int64_t waitedMs = 0;
  bool result = false;
  bool stuck = false;
  while (getSamplingState()) {
    const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    if (waitedMs >= limitMs || elapsedMs >= limitMs) {
      stuck = true;
      break;
    }
    wxLogMessage("\tRunning ...");
    Sleep(kSamplingPollMs);
    waitedMs += kSamplingPollMs;
  }
  if (!stuck && TransferData()) {
    StackData(traces);
    result = true;
  } else {
    wxLogMessage("Geophone test DMA failed.");
  }
  Disarm();
  return result;
}
