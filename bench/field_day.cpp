// A field day of 1,000 shots on the built Quarlo program, the boards and the server: automatic
// stacking of three shots and the automatic save of each stack, driven from outside as the
// operator would (F2 arms, boardsim fires). Prints the program's resident memory after the
// first 100 shots and then every 100, its growth since shot 100 (the goal: within 5 %), and
// whether every record file came in order. Needs the fixed ports and a display of its own:
//   tests/netns-run tests/display-run build/bench/bench_field_day [shots]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/BenchTiming.h"
#include "support/RealQuarlo.h"

namespace {

constexpr int kStack = 3;

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

template <typename Pred>
bool Eventually(Pred done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrintConditions("the built programs' own; Quarlo, primary and boardsim are processes of their own");
  const int shots = argc > 1 ? std::atoi(argv[1]) : 1000;
  quarlo_test::RealQuarlo quarlo("field_day");
  quarlo.WriteSettings("[Acquisition]\nSampleInterval=250\nNoOfSamples=4096\nNoOfStacks=" +
                       std::to_string(kStack) +
                       "\nStackingMode=1\nNoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n");
  if (!quarlo.StartInstrument({"--boards", "std,std,trig:4"}, 3) || !quarlo.Start()) {
    std::fprintf(stderr, "bench: %s\n", quarlo.Error().c_str());
    return 1;
  }
  auto armed = [&] {
    const std::string reply = quarlo.Chain().Say("status");
    const size_t at = reply.find(" 0:0x");
    return at != std::string::npos && (std::stoi(reply.substr(at + 5, 2), nullptr, 16) & 1) != 0;
  };
  long at100 = 0, highest = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int shot = 1; shot <= shots; ++shot) {
    bool fired = false;
    for (int attempt = 0; attempt < 10 && !fired; ++attempt) {
      if (!Eventually(armed, 250)) {
        quarlo.Keys(quarlo.MainWindow(), "F2", 20);
        if (!Eventually(armed, 10000)) continue;
      }
      fired = quarlo.Chain().Say("fire").rfind("ok shot", 0) == 0;
    }
    if (!fired) {
      std::fprintf(stderr, "bench: shot %d could not be fired\n%s\n", shot, quarlo.Output().c_str());
      return 1;
    }
    Eventually([&] { return !armed(); }, 10000);
    if (shot % 100 == 0) {
      // The save of the last stack has settled.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const long rss = ResidentKiB(quarlo.Pid());
      if (shot == 100) at100 = rss;
      if (rss > highest) highest = rss;
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("shot %4d: RSS %ld KiB (%+.1f %% since shot 100), %.0f s\n", shot, rss,
                  at100 > 0 ? 100.0 * (rss - at100) / at100 : 0.0, s);
      std::fflush(stdout);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int files = shots / kStack;
  int inOrder = 0;
  for (int n = 1; n <= files; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/DAT_%04d.sg2", n);
    if (std::filesystem::exists(quarlo.work + name)) ++inOrder;
  }
  int total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(quarlo.work)) {
    total += entry.path().extension() == ".sg2" ? 1 : 0;
  }
  if (inOrder < files) {
    for (const auto& entry : std::filesystem::directory_iterator(quarlo.work)) {
      std::printf("  %s\n", entry.path().filename().c_str());
    }
  }
  std::printf("record files: %d of %d numbered DAT_0001 on without a gap, %d in all\n", inOrder,
              files, total);
  std::printf("RSS growth after shot 100: highest %+.1f %% (goal within 5 %%)\n",
              at100 > 0 ? 100.0 * (highest - at100) / at100 : 0.0);
  quarlo.Close(quarlo.MainWindow());
  quarlo.Wait(20000);
  return 0;
}
