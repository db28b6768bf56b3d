// TransferData of a full shot (five boards, 60 channels of 480000 samples, filters off) through
// the real chain - boardsim, primary, libkestrane.so - against a raw loopback socket pair moving
// the same 115.2 MB, in interleaved pairs of the same run. Prints the median ratio.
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
#include "records/AcquisitionSetup.h"
#include "tests/support/SocketIo.h"

namespace {

constexpr int kSamples = 480000;
constexpr int kChannels = 60;
constexpr size_t kShotBytes = static_cast<size_t>(kChannels) * kSamples * 4;
constexpr int kRounds = 5;

// One pass of the shot's bytes over a fresh loopback connection, sender and receiver on their
// own threads as the server and the program are.
double LoopbackPass(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in) {
  int port = 0;
  const int listener = quarlo_test::ListenLoopback(1, &port);
  if (listener < 0) return -1;
  const auto start = bench::Clock::now();
  std::thread sender([&] {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    quarlo_test::SendAll(fd, out.data(), out.size());
    close(fd);
  });
  const int fd = quarlo_test::ConnectLoopback(port);
  const bool ok = fd >= 0 && quarlo_test::ReceiveAll(fd, in.data(), in.size());
  const double seconds = bench::Seconds(bench::Clock::now() - start);
  sender.join();
  if (fd >= 0) close(fd);
  close(listener);
  return ok ? seconds : -1;
}

}  // namespace

int main() {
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
      std::vector<std::uint8_t> out(kShotBytes, 0x5A), in(kShotBytes);
      std::vector<double> ratios;
      double bestTransfer = 1e9, bestLoopback = 1e9;
      for (int round = 0; ok && round < kRounds; ++round) {
        const double loopback = LoopbackPass(out, in);
        const auto start = bench::Clock::now();
        ok = c->TransferData() && c->RawBufferSize == kShotBytes && loopback > 0;
        const double transfer = bench::Seconds(bench::Clock::now() - start);
        ratios.push_back(transfer / loopback);
        bestTransfer = std::min(bestTransfer, transfer);
        bestLoopback = std::min(bestLoopback, loopback);
      }
      if (!ok) {
        std::fprintf(stderr, "bench: the shot could not be set up or transferred\n");
      } else {
        const double mb = kShotBytes / 1e6;
        std::printf("shot of %d channels x %d samples (%.1f MB), five boards, filters off\n", kChannels,
                    kSamples, mb);
        std::printf("raw loopback socket pair: %8.1f MB/s (best)\n", mb / bestLoopback);
        std::printf("TransferData:             %8.1f MB/s (best)\n", mb / bestTransfer);
        std::printf("TransferData / loopback:  median ratio %5.2f over %d pairs\n", bench::Median(ratios), kRounds);
        rc = 0;
      }
    }
  }
  return rc;
}
