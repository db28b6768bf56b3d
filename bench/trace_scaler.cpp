// Rescaling a full record (60 traces of 480000 samples) in each scaling mode at time
// compression 1 and 8, against one plain pass over the same samples measured in the same run,
// shared out among as many threads as the scaler takes (every n-th trace each):
// each repeat times the reference and the rescale back to back (the order alternating), and the
// median of the per-pair ratios is printed with its spread. Goals: at most 4x the plain pass in
// Normalize, Enhanced and AGC at D = 1; Hyperbolic at most 1.5x one asinh per sample at D = 1 (at
// D = 8 the rescale makes one value of every eight samples, the reference one of each); the
// default view's rescale well inside the 100 ms redraw budget (the paint is measured with the
// record window). AGC is measured twice: the record rescaled again (as on a size change), and
// two records in turn, so that every rescale meets new samples. Exits with 1 when a goal is
// missed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "display/ScaledTraces.h"
#include "display/TraceScaler.h"
#include "display/ViewContext.h"
#include "display/ViewOptions.h"
#include "records/TraceArray.h"
#include "tests/support/RandomSamples.h"

namespace {

constexpr int kTraces = 60;
constexpr int kSamples = 480000;
constexpr int kRepeats = 9;

volatile std::int32_t g_sink;

struct Mode {
  int mode;
  const char* name;
};

// Seconds of one call of f.
template <typename F>
double Time(F&& f) {
  const auto start = bench::Clock::now();
  f();
  return bench::Seconds(bench::Clock::now() - start);
}

// A record like a shot: noise with a DC offset on every trace and an arrival moving out.
std::unique_ptr<TraceArray> MakeRecord() {
  auto record = std::make_unique<TraceArray>();
  for (int t = 0; t < kTraces; ++t) {
    auto trace = std::make_unique<Trace>(record.get(), t + 1, 0);
    trace->Samples = quarlo_test::RandomSamples<SampleVector>(kSamples, 100 + t);
    const int arrival = 2000 + 300 * t;
    for (int k = 0; k < kSamples; ++k) {
      double& x = trace->Samples[k];
      x = x * 200.0 + 1500.0;
      if (k >= arrival && k < arrival + 400) x += 80000.0 * std::sin((k - arrival) * 0.05);
    }
    trace->SampleInterval = 0.00025;
    trace->StackCount = 1;
    record->Append(std::move(trace));
  }
  return record;
}

}  // namespace

int main() {
  bench::PrintConditions("the scaler's share-out: one per processor, at most 8; the reference alike");
  const std::unique_ptr<TraceArray> record = MakeRecord();
  // The same samples in other memory: rescaled in turn with the record, every AGC rescale meets
  // samples other than those of its last rescale.
  const std::unique_ptr<TraceArray> other = MakeRecord();
  ViewOptions options(true);
  ViewContext context;
  TraceScaler scaler(&options, &context);
  ScaledTraces scaled;
  // The reference's own output vectors, as long as the traces, of the view's 16-bit values.
  std::vector<std::vector<std::int16_t>> plainOut(kTraces, std::vector<std::int16_t>(kSamples));
  // The scaler's share-out: one thread per core, at most 8.
  const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u);
  auto shared = [&](auto pass) {
    std::vector<std::thread> helpers;
    for (unsigned h = 1; h < threads; ++h) {
      helpers.emplace_back([&, h] {
        for (int t = static_cast<int>(h); t < kTraces; t += static_cast<int>(threads)) pass(t);
      });
    }
    for (int t = 0; t < kTraces; t += static_cast<int>(threads)) pass(t);
    for (std::thread& helper : helpers) helper.join();
    g_sink = plainOut[kTraces - 1][kSamples / 2];
  };

  // One plain pass: every sample read once, one multiply, one short written.
  auto plainPass = [&] {
    shared([&](int t) {
      const double* x = record->Item(t)->Samples.data();
      std::int16_t* out = plainOut[t].data();
      for (int k = 0; k < kSamples; ++k) out[k] = static_cast<std::int16_t>(x[k] * 0.001);
    });
  };
  // One asinh per sample, the floor of the Hyperbolic mode.
  auto asinhPass = [&] {
    shared([&](int t) {
      const double* x = record->Item(t)->Samples.data();
      std::int16_t* out = plainOut[t].data();
      for (int k = 0; k < kSamples; ++k) {
        out[k] = static_cast<std::int16_t>(std::asinh(x[k] * 0.001) * 3.0);
      }
    });
  };

  std::printf("rescale of %d traces x %d samples, %d interleaved pairs per case\n", kTraces,
              kSamples, kRepeats);
  std::printf("reference: one plain pass over the same samples on %u threads, one short written "
              "per sample\n", threads);
  std::printf("%-11s %2s %12s %12s %9s %17s %s\n", "mode", "D", "rescale ms", "reference ms",
              "ratio", "spread", "goal");
  const Mode modes[] = {{1, "Normalize"}, {0, "Enhanced"}, {2, "AGC"}, {3, "Hyperbolic"},
                        {2, "AGC, new"}};
  bool allMet = true;
  double defaultViewMs = 0.0;
  for (const Mode& m : modes) {
    const bool fresh = &m == &modes[4];
    for (int d : {1, 8}) {
      options.Mode = m.mode;
      options.DecimationFactor = d;
      context.SetTimeRange(record.get(), d);
      context.amplitude = 8;
      const bool hyperbolic = m.mode == 3;
      bool turn = false;
      auto rescale = [&] {
        turn = !turn;
        scaler.ScaleAll(fresh && turn ? other.get() : record.get(), &scaled);
        g_sink = scaled[kTraces - 1][context.sampleCount / 2];
      };
      auto reference = [&] { hyperbolic ? asinhPass() : plainPass(); };
      rescale();  // the first rescale sizes the pixel vectors; later ones reuse them
      reference();
      std::vector<double> ratios, rescaleTimes, referenceTimes;
      for (int r = 0; r < kRepeats; ++r) {
        double tRef, tScale;
        if (r % 2 == 0) {
          tRef = Time(reference);
          tScale = Time(rescale);
        } else {
          tScale = Time(rescale);
          tRef = Time(reference);
        }
        ratios.push_back(tScale / tRef);
        rescaleTimes.push_back(tScale);
        referenceTimes.push_back(tRef);
      }
      const double ratio = bench::Median(ratios);
      const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
      // Goals only at D = 1: at D = 8 the rescale makes one value of every eight samples (for
      // Hyperbolic one asinh of eight), the reference still one of each, so no goal holds there.
      double goal = 0.0;
      if (d == 1) goal = hyperbolic ? 1.5 : 4.0;
      char spread[40];
      std::snprintf(spread, sizeof spread, "%.2f .. %.2f", *lo, *hi);
      char goalText[40] = "";
      if (goal > 0) {
        const bool met = ratio <= goal;
        allMet = allMet && met;
        std::snprintf(goalText, sizeof goalText, "<= %.1fx %s", goal, met ? "met" : "MISSED");
      }
      std::printf("%-11s %2d %12.1f %12.1f %8.2fx %17s %s\n", m.name, d, bench::Median(rescaleTimes) * 1e3,
                  bench::Median(referenceTimes) * 1e3, ratio, spread, goalText);
      if (m.mode == 1 && d == 1) defaultViewMs = bench::Median(rescaleTimes) * 1e3;
    }
  }
  std::printf("default view (Normalize, D = 1) rescale: %.1f ms of the 100 ms redraw budget\n",
              defaultViewMs);
  std::printf("(AGC: the same record rescaled again, as on a size change; AGC, new: two records\n"
              " rescaled in turn, so that every rescale meets other samples than its last)\n");
  std::printf("%s\n", allMet ? "all ratio goals met" : "some ratio goals MISSED");
  return allMet ? 0 : 1;
}
