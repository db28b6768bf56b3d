// One tick of the system monitor (GPS, boards on every 20th tick, both batteries, power) through
// the real chain - boardsim, primary on the battery library's stand-in, libkestrane.so - against
// a bare request and answer over a loopback socket pair, interleaved in the same run. Prints the
// time of a tick and of a round trip and their median ratio: about the driver requests a tick
// makes (six or seven, one more per board on a poll tick).
// The chain uses the fixed ports: run it as  tests/netns-run build/bench/bench_system_tick
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "bench/BenchTiming.h"
#include "bench/ChainBench.h"
#include "bench/LoopbackEcho.h"
#include "bench/QuietDriver.h"
#include "display/SystemMonitor.h"
#include "gui/app/ControllerReadings.h"

namespace {

constexpr int kRounds = 9;
constexpr int kTicks = 40;        // two board polls
constexpr int kRoundTrips = 200;  // per round
constexpr size_t kMessage = 16;   // a small request and its answer

}  // namespace

int main() {
  bench::PrintConditions("one client thread; boardsim and primary are processes of their own");
  bench::QuietDriver quiet;

  const bench::TempDir temp("bench-system-tick");
  if (!temp.Made()) return 1;
  const std::string& dir = temp.Path();
#ifdef QUARLO_SUSI_DIR
  std::ofstream(dir + "/susi.state") << "word.16.09=12450\nword.12.13=0x8001\nword.12.66=13200\n";
  setenv("LD_LIBRARY_PATH", QUARLO_SUSI_DIR, 1);
  setenv("SUSI_FAKE_STATE", (dir + "/susi.state").c_str(), 1);
#endif
  int rc = 1;
  {
    acq_test::InstrumentChain chain(dir, 3, {"--boards", "std,std,trig"});
    const bool started = bench::StartChain(chain, 3);
    if (started && !AcquisitionController::GetInstance()->DriverOpen) {
      std::fprintf(stderr, "bench: the driver did not open\n");
    } else if (started) {
      ControllerReadings readings(AcquisitionController::GetInstance());
      SystemMonitor monitor;
      MonitorWindows windows;
      double aux = 0.0, battery = 0.0;
      bench::LoopbackEcho peer(kMessage);
      auto ticks = [&] {
        const auto start = bench::Clock::now();
        for (int i = 0; i < kTicks; ++i) monitor.Tick(readings, windows, aux, battery);
        return bench::Seconds(bench::Clock::now() - start) / kTicks;
      };
      ticks();  // warm-up
      const auto times = bench::Interleaved(kRounds, {ticks, [&] { return peer.RoundTrip(kRoundTrips); }});
      const double roundTrip = bench::MedianTime(times, 1);
      if (roundTrip <= 0) {
        std::fprintf(stderr, "bench: the loopback round trip failed\n");
      } else {
        std::printf("system monitor tick, 3 boards (poll every 20th tick): %8.1f us (median)\n",
                    bench::MedianTime(times, 0) * 1e6);
        std::printf("bare loopback round trip of %zu bytes:              %8.1f us (median)\n",
                    kMessage, roundTrip * 1e6);
        std::printf("tick / round trip: median ratio %s over %d rounds (battery %.2f V, aux %.2f V)\n",
                    bench::Describe(bench::RatioOf(times, 0, 1)).c_str(), kRounds, battery, aux);
        rc = 0;
      }
    }
  }
  return rc;
}
