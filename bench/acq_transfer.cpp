// TransferData of a full shot (five boards, 60 channels of 480000 samples, filters off) through
// the real chain - boardsim, primary, libkestrane.so - against the fastest plain two-leg loopback
// transfer of the same bytes (bench/TwoLegLoopback.h: the boards' frames into one buffer over
// kept connections, the 115.2 MB answer on to a client), interleaved (A B, B A, ...). Prints the
// median of the per-round ratios with their spread.
// The chain uses the fixed ports: run it as  tests/netns-run build/bench/bench_acq_transfer
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "bench/BenchTiming.h"
#include "bench/ChainBench.h"
#include "bench/QuietDriver.h"
#include "bench/TwoLegLoopback.h"
#include "records/AcquisitionSetup.h"
#include "sim/BoardProtocol.h"

namespace {

constexpr int kSamples = 480000;
constexpr int kChannels = 60;
constexpr size_t kShotBytes = static_cast<size_t>(kChannels) * kSamples * 4;
constexpr int kBoards = 5;
constexpr int kRounds = 7;
// What each board sends: its 12 channels' frames of the samples and the lead-in, 4 bytes each.
constexpr size_t kBoardBytes = static_cast<size_t>(kSamples + boardsim::kLeadIn) * 12 * 4;

}  // namespace

int main() {
  bench::PrintConditions("one client thread; boardsim and primary are processes of their own");
  bench::QuietDriver quiet;

  const bench::TempDir dir("bench-acq-transfer");
  if (!dir.Made()) return 1;
  int rc = 1;
  {
    acq_test::InstrumentChain chain(dir.Path(), 5, {"--boards", "std,std,std,std,trig:12", "--max-record", "0.2"});
    if (bench::StartChain(chain, 5)) {
      AcquisitionController* c = AcquisitionController::GetInstance();
      AcquisitionSetup setup;
      setup.SampleInterval = 1000;
      setup.NoOfSamples = kSamples;
      setup.Delay = 0;
      setup.TrigInputMode = SETUP_TRIG_MANUAL;
      setup.LowcutFilterEnabled = 0;
      setup.NotchFilter = NOTCH_OFF;
      bool ok = c->DriverOpen && c->Setup(setup) && c->Arm() && c->Trig();
      for (int i = 0; ok && i < 500 && c->GetSamplingState(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      c->Disarm();
      const std::vector<std::uint8_t> board(kBoardBytes, 0x5A);
      bench::TwoLegLoopback loopback(kBoards, board, kShotBytes);
      bool transferred = ok;
      const auto times = bench::Interleaved(kRounds, {
          [&] {
            const double t = bench::TimeOf([&] { transferred = transferred && c->TransferData(); });
            transferred = transferred && c->RawBufferSize == kShotBytes;
            return t;
          },
          [&] { return loopback.Run(); },
      });
      for (const auto& round : times) ok = ok && round[1] > 0;
      ok = ok && transferred;
      if (!ok) {
        std::fprintf(stderr, "bench: the shot could not be set up or transferred\n");
      } else {
        const double mb = kShotBytes / 1e6;
        std::printf("shot of %d channels x %d samples (%.1f MB), five boards, filters off\n", kChannels,
                    kSamples, mb);
        std::printf("reference: plain two-leg loopback, %d x %.1f MB of frames into one buffer over kept "
                    "connections, %.1f MB of it on to a client\n", kBoards, kBoardBytes / 1e6, mb);
        std::printf("TransferData:          %8.1f MB/s (median)\n", mb / bench::MedianTime(times, 0));
        std::printf("two-leg loopback:      %8.1f MB/s (median)\n", mb / bench::MedianTime(times, 1));
        std::printf("TransferData / loopback: %s over %d rounds\n",
                    bench::Describe(bench::RatioOf(times, 0, 1)).c_str(), kRounds);
        rc = 0;
      }
    }
  }
  return rc;
}
