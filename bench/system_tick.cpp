// One tick of the system monitor (GPS, boards on every 20th tick, both batteries, power) through
// the real chain - boardsim, primary on the battery library's stand-in, libkestrane.so - against
// a bare request and answer over a loopback socket pair, interleaved in the same run. Prints the
// time of a tick and of a round trip and their median ratio: about the driver requests a tick
// makes (six or seven, one more per board on a poll tick).
// The chain uses the fixed ports: run it as  tests/netns-run build/bench/bench_system_tick
#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "bench/BenchTiming.h"
#include "display/SystemMonitor.h"
#include "driver/kestrane.h"
#include "gui/app/ControllerReadings.h"
#include "tests/acquisition/support/InstrumentChain.h"
#include "tests/support/SocketIo.h"

#if !defined(QUARLO_PRIMARY_BIN) || !defined(QUARLO_BOARDSIM_BIN)
#error "the benchmark needs the primary and boardsim programs"
#endif

namespace {

constexpr int kRounds = 9;
constexpr int kTicks = 40;        // two board polls
constexpr int kRoundTrips = 200;  // per round
constexpr size_t kMessage = 16;   // a small request and its answer

// A thread that answers every kMessage-byte request on one loopback connection with as many bytes.
class EchoPeer {
 public:
  EchoPeer() {
    int port = 0;
    listener_ = quarlo_test::ListenLoopback(1, &port);
    thread_ = std::thread([this] {
      const int fd = accept(listener_, nullptr, nullptr);
      std::uint8_t buffer[kMessage];
      while (fd >= 0 && quarlo_test::ReceiveAll(fd, buffer, kMessage) &&
             quarlo_test::SendAll(fd, buffer, kMessage)) {
      }
      if (fd >= 0) close(fd);
    });
    fd_ = quarlo_test::ConnectLoopback(port);
  }
  ~EchoPeer() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    thread_.join();
    if (fd_ >= 0) close(fd_);
    if (listener_ >= 0) close(listener_);
  }

  // Seconds of one request and its answer, the mean of `count`.
  double RoundTrip(int count) {
    std::uint8_t message[kMessage] = {1, 2, 3};
    const auto start = bench::Clock::now();
    for (int i = 0; i < count; ++i) {
      if (!quarlo_test::SendAll(fd_, message, kMessage) ||
          !quarlo_test::ReceiveAll(fd_, message, kMessage)) {
        return -1;
      }
    }
    return bench::Seconds(bench::Clock::now() - start) / count;
  }

 private:
  int listener_ = -1;
  int fd_ = -1;
  std::thread thread_;
};

}  // namespace

int main() {
  wxInitializer init;
  wxConfigBase::DontCreateOnDemand();
  wxLog::EnableLogging(false);
  log_level_mask = 0;

  char dirTemplate[] = "/tmp/bench-system-tick-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;
#ifdef QUARLO_SUSI_DIR
  std::ofstream(dir + "/susi.state") << "word.16.09=12450\nword.12.13=0x8001\nword.12.66=13200\n";
  setenv("LD_LIBRARY_PATH", QUARLO_SUSI_DIR, 1);
  setenv("SUSI_FAKE_STATE", (dir + "/susi.state").c_str(), 1);
#endif
  int rc = 1;
  {
    acq_test::InstrumentChain chain(dir, 3, {"--boards", "std,std,trig"});
    std::string error;
    if (!chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error) || !chain.WaitForBoardsRunning(3)) {
      std::fprintf(stderr, "bench: the chain did not start (run under tests/netns-run): %s\n",
                   error.c_str());
    } else if (!AcquisitionController::GetInstance()->DriverOpen) {
      std::fprintf(stderr, "bench: the driver did not open\n");
    } else {
      ControllerReadings readings(AcquisitionController::GetInstance());
      SystemMonitor monitor;
      MonitorWindows windows;
      double aux = 0.0, battery = 0.0;
      EchoPeer peer;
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
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return rc;
}
