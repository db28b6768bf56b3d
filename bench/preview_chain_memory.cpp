// Preview stacking on the built Quarlo program with the real chain (boardsim's five boards of 12
// channels, primary, libkestrane.so): a new acquisition of 60 traces x 480000 samples (20 us,
// 9.6 s a shot), each shot waiting for the operator's answer. Driven from outside as the operator
// would: F2 arms, boardsim fires, Return accepts, Escape rejects, F3 saves. It accepts the first
// shot, rejects the second, accepts the third and saves, and prints the program's resident memory
// over the record's doubles (230.4 MB) after each answer and the save, and its peak (VmHWM) over
// the whole run; both counted from the program's memory before the acquisition window opened
// (goal at most 2.1). Needs the fixed ports and a display of its own:
//   tests/netns-run tests/display-run build/bench/bench_preview_chain_memory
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

constexpr double kRecordBytes = 60.0 * 480000 * 8;

// A field of /proc/<pid>/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
double StatusBytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024.0;
  }
  return -1;
}

// The processor time the program has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is the 3rd field; utime and stime the 14th and 15th.
  const char* p = text.c_str() + close + 2;
  long utime = 0, stime = 0;
  for (int field = 3; field <= 15 && *p; ++field) {
    if (field == 14) utime = std::strtol(p, nullptr, 10);
    if (field == 15) stime = std::strtol(p, nullptr, 10);
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
  }
  return utime + stime;
}

template <typename Pred>
bool Eventually(Pred done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

}  // namespace

int main() {
  bench::PrintConditions("the built programs' own; Quarlo, primary and boardsim are processes of their own");
  quarlo_test::RealQuarlo quarlo("preview_chain_memory");
  quarlo.WriteMachineRegistry(60);
  quarlo.WriteSettings(
      "[Acquisition]\nSampleInterval=20\nNoOfSamples=480000\nNoOfStacks=0\nStackingMode=2\n"
      "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=60\n");
  if (!quarlo.StartInstrument({"--boards", "std,std,std,std,std"}, 5) || !quarlo.Start()) {
    std::fprintf(stderr, "bench: %s\n", quarlo.Error().c_str());
    return 1;
  }
  const pid_t pid = quarlo.Pid();
  const unsigned long main = quarlo.MainWindow();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double base = StatusBytes(pid, "VmRSS");
  auto armed = [&] {
    const std::string reply = quarlo.Chain().Say("status");
    const size_t at = reply.find(" 0:0x");
    return at != std::string::npos && (std::stoi(reply.substr(at + 5, 2), nullptr, 16) & 1) != 0;
  };
  auto report = [&](const char* step) {
    const double rss = StatusBytes(pid, "VmRSS") - base;
    std::printf("%-30s %10.1f MB %8.2f\n", step, rss / 1e6, rss / kRecordBytes);
    std::fflush(stdout);
  };
  // F2 opens the acquisition window; its start-up arms the instrument for a moment. Every key
  // typed so far has been handled once the About box (Shift+F1) shows and goes again.
  auto handled = [&] {
    if (!quarlo.Keys(main, "shift+F1")) return false;
    const unsigned long about = quarlo.WaitForWindow("About", 60000);
    return about != 0 && quarlo.Keys(about, "Return") && quarlo.WaitForWindowGone(about, 60000);
  };
  if (!quarlo.Keys(main, "F2") || !handled()) {
    std::fprintf(stderr, "bench: no acquisition window\n%s\n", quarlo.Output().c_str());
    return 1;
  }
  // Armed, F2 as often as it takes.
  auto arm = [&] {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (Eventually(armed, 500)) return true;
      quarlo.Keys(main, "F2", 20);
      if (Eventually(armed, 20000)) return true;
    }
    return false;
  };
  // A shot fired and transferred: the instrument no longer armed, the shot's samples in the
  // program (it grew by at least the shot's 115.2 MB) and the program idle for a second.
  auto shoot = [&](double grownFrom) {
    bool fired = false;
    for (int attempt = 0; attempt < 10 && !fired; ++attempt) {
      if (!arm()) continue;
      fired = quarlo.Chain().Say("fire").rfind("ok shot", 0) == 0;
    }
    if (!fired) {
      std::fprintf(stderr, "bench: no shot could be fired\n");
      return false;
    }
    if (!Eventually([&] { return !armed(); }, 30000)) return false;
    const bool in = Eventually(
        [&] {
          if (StatusBytes(pid, "VmRSS") - grownFrom < 0.45 * kRecordBytes) return false;
          const long before = CpuTicks(pid);
          std::this_thread::sleep_for(std::chrono::seconds(1));
          return CpuTicks(pid) == before;
        },
        120000);
    if (!in) std::fprintf(stderr, "bench: the shot did not arrive in the program\n");
    return in;
  };
  // The answer given: the program arms the next shot.
  auto answer = [&](const char* key) {
    quarlo.Keys(main, key, 20);
    return Eventually(armed, 30000);
  };

  std::printf("preview stacking on the built program: 60 traces x 480000 samples through boardsim and primary\n");
  std::printf("%-30s %10s    %s\n", "step", "RSS added", "/ record doubles");
  bool ok = arm();
  report("acquisition window, armed");
  const double withWindow = StatusBytes(pid, "VmRSS");
  ok = ok && shoot(withWindow);
  report("awaiting the answer");
  ok = ok && answer("Return");
  report("after accept");
  ok = ok && shoot(withWindow);
  report("awaiting the answer (2)");
  ok = ok && answer("Escape");
  report("after reject");
  ok = ok && shoot(withWindow) && answer("Return");
  report("after a second accept");
  if (ok) {
    quarlo.Keys(main, "F3", 20);
    ok = quarlo_test::RealQuarlo::WaitForFile(quarlo.work + "/DAT_0001.sg2", 120000);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    report("after the save");
  }
  const double peak = StatusBytes(pid, "VmHWM") - base;
  std::printf("%-30s %10.1f MB %8.2f\n", "peak (VmHWM) of the run", peak / 1e6, peak / kRecordBytes);
  std::printf("goal: at most 2.10\n");
  if (!ok) std::fprintf(stderr, "bench: the cycle did not complete\n%s\n", quarlo.Output().c_str());
  quarlo.Close(main);
  quarlo.Wait(20000);
  return ok ? 0 : 1;
}
