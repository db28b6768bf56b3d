// One tick of the setup dialog's trigger test (trigger status, then the arm, which finds the
// instrument armed) through the real chain - boardsim, primary, libkestrane.so - against a bare
// loopback TCP round trip of a small message between two threads, in interleaved rounds of the
// same run. Prints the median ratio: the tick's cost in round trips. A tick runs every 200 ms on
// the window thread, so it must stay far below that.
// The chain uses the fixed ports: run it as  tests/netns-run build/bench/bench_trig_tick
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/TrigTest.h"
#include "bench/BenchTiming.h"
#include "bench/ChainBench.h"
#include "bench/LoopbackEcho.h"
#include "bench/QuietDriver.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"

namespace {

constexpr int kTicks = 200;   // per round
constexpr int kRounds = 7;
constexpr size_t kMessage = 32;  // bytes each way: a request and an answer of the client protocol

}  // namespace

int main() {
  bench::PrintConditions("two (the poll and its loopback partner)");
  bench::QuietDriver quiet;

  const bench::TempDir dir("bench-trig-tick");
  if (!dir.Made()) return 1;
  int rc = 1;
  {
    acq_test::InstrumentChain chain(dir.Path(), 3, {"--boards", "std,std,trig"});
    bench::LoopbackEcho echo(kMessage);
    const bool started = bench::StartChain(chain, 3);
    if (started && !echo.Connected()) {
      std::fprintf(stderr, "bench: no loopback pair\n");
    } else if (started) {
      AcquisitionController* c = AcquisitionController::GetInstance();
      AcquisitionSetup setup;
      setup.TrigInputMode = SETUP_TRIG_MANUAL;  // no trigger comes: every tick is a quiet one
      std::int16_t countdown = 0;
      bool ok = c->DriverOpen && c->Setup(setup);
      for (int i = 0; ok && i < 100 && !getArmState(); ++i) {
        TrigTestTick(*c, countdown);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ok = ok && getArmState();
      if (!ok) {
        std::fprintf(stderr, "bench: the instrument could not be set up and armed\n");
      } else {
        const auto times = bench::Interleaved(
            kRounds, {[&] {
                        return bench::TimeOf([&] {
                                 for (int i = 0; i < kTicks; ++i) TrigTestTick(*c, countdown);
                               }) /
                               kTicks;
                      },
                      [&] { return echo.RoundTrip(kTicks); }});
        c->Disarm();
        std::printf("trigger-test tick (getTrigStatus, getStatus, getArmState): %8.1f us (median)\n",
                    bench::MedianTime(times, 0) * 1e6);
        std::printf("bare loopback TCP round trip of %zu bytes:                 %8.1f us (median)\n", kMessage,
                    bench::MedianTime(times, 1) * 1e6);
        std::printf("tick / round trip: %s over %d rounds of %d\n", bench::Describe(bench::RatioOf(times, 0, 1)).c_str(),
                    kRounds, kTicks);
        std::printf("share of the 200 ms tick interval: %.3f %%\n", bench::MedianTime(times, 0) / 0.2 * 100);
        rc = 0;
      }
    }
  }
  AcquisitionController::DestroyInstanceForTests();
  return rc;
}
