// One tick of the setup dialog's trigger test (trigger status, then the arm, which finds the
// instrument armed) through the real chain - boardsim, primary, libkestrane.so - against a bare
// loopback TCP round trip of a small message between two threads, in interleaved rounds of the
// same run. Prints the median ratio: the tick's cost in round trips. A tick runs every 200 ms on
// the window thread, so it must stay far below that.
// The chain uses the fixed ports: run it as  tests/netns-run build/bench/bench_trig_tick
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/TrigTest.h"
#include "bench/BenchTiming.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"
#include "tests/acquisition/support/InstrumentChain.h"
#include "tests/support/SocketIo.h"

#if !defined(QUARLO_PRIMARY_BIN) || !defined(QUARLO_BOARDSIM_BIN)
#error "the benchmark needs the primary and boardsim programs"
#endif

namespace {

constexpr int kTicks = 200;   // per round
constexpr int kRounds = 7;
constexpr size_t kMessage = 32;  // bytes each way: a request and an answer of the client protocol

// A connected loopback pair whose far end echoes every message back, on a thread of its own.
class Echo {
 public:
  bool Open() {
    int port = 0;
    listener_ = quarlo_test::ListenLoopback(1, &port);
    if (listener_ < 0) return false;
    server_ = std::thread([this] {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      NoDelay(fd);
      std::uint8_t buffer[kMessage];
      while (quarlo_test::ReceiveAll(fd, buffer, kMessage) && quarlo_test::SendAll(fd, buffer, kMessage)) {
      }
      close(fd);
    });
    client_ = quarlo_test::ConnectLoopback(port);
    if (client_ >= 0) NoDelay(client_);
    return client_ >= 0;
  }
  ~Echo() {
    if (client_ >= 0) close(client_);
    if (server_.joinable()) server_.join();
    if (listener_ >= 0) close(listener_);
  }
  bool RoundTrip() {
    std::uint8_t buffer[kMessage] = {1};
    return quarlo_test::SendAll(client_, buffer, kMessage) && quarlo_test::ReceiveAll(client_, buffer, kMessage);
  }

 private:
  static void NoDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  int listener_ = -1;
  int client_ = -1;
  std::thread server_;
};

}  // namespace

int main() {
  wxInitializer init;
  wxConfigBase::DontCreateOnDemand();
  wxLog::EnableLogging(false);
  log_level_mask = 0;

  char dirTemplate[] = "/tmp/bench-trig-tick-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;
  int rc = 1;
  {
    acq_test::InstrumentChain chain(dir, 3, {"--boards", "std,std,trig"});
    std::string error;
    Echo echo;
    if (!chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error) || !chain.WaitForBoardsRunning(3)) {
      std::fprintf(stderr, "bench: the chain did not start (run under tests/netns-run): %s\n", error.c_str());
    } else if (!echo.Open()) {
      std::fprintf(stderr, "bench: no loopback pair\n");
    } else {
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
                      [&] {
                        return bench::TimeOf([&] {
                                 for (int i = 0; i < kTicks; ++i) echo.RoundTrip();
                               }) /
                               kTicks;
                      }});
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
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return rc;
}
