// The acquisition window's memory on the built Quarlo program with the real chain (boardsim's five
// boards of 12 channels, primary, libkestrane.so): a new acquisition of 60 traces x 480000
// samples (20 us, 9.6 s a shot), armed again after every save, driven from outside as the
// operator would, in both stacking modes, each in a Quarlo of its own:
// - preview: F2 arms, boardsim fires, each shot waits for the answer; it accepts the first,
//   rejects the second, accepts the third, saves (F3), and takes the next record's first shot;
// - automatic: stacks of three, the third saved by the program itself, then the next record's
//   first shot.
// At each step it prints the program's resident memory and its peak (VmHWM) within the step
// (started again at each step through /proc/<pid>/clear_refs), both over the record's doubles
// (230.4 MB) counted from the program's memory before the acquisition window opened (goal at
// most 2.1 at every step; the program exits with 1 when missed). Needs the fixed ports and a
// display of its own:
//   tests/netns-run tests/display-run build/bench/bench_preview_chain_memory
// Each mode runs in a process of its own (the program runs itself with "preview" and then "auto";
// either alone with that argument).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/BenchTiming.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"

namespace {

constexpr double kRecordBytes = 60.0 * 480000 * 8;
constexpr double kGoal = 2.1;

// A field of /proc/<pid>/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
double StatusBytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024.0;
  }
  return -1;
}

// The program's peak (VmHWM) starts again from its resident memory of now; false when it cannot.
bool ResetPeak(pid_t pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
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

// One stacking mode on a Quarlo of its own; whether its cycle completed, the worst step's peak
// over the record's doubles in *worst.
bool RunMode(bool preview, double* worst) {
  const char* name = preview ? "preview" : "automatic";
  quarlo_test::RealQuarlo quarlo(std::string("chain_memory_") + (preview ? "preview" : "auto"));
  quarlo.WriteMachineRegistry(60);
  quarlo.WriteSettings(std::string("[Acquisition]\nSampleInterval=20\nNoOfSamples=480000\n") +
                       (preview ? "NoOfStacks=0\nStackingMode=2\n" : "NoOfStacks=3\nStackingMode=1\n") +
                       "RearmMode=1\nNoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=60\n");
  if (!quarlo.StartInstrument({"--boards", "std,std,std,std,std"}, 5) || !quarlo.Start()) {
    std::fprintf(stderr, "bench: %s\n", quarlo.Error().c_str());
    return false;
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
  // The program's memory settled: its resident memory the same (within a megabyte) for a second.
  auto settled = [&] {
    return Eventually(
        [&] {
          const double before = StatusBytes(pid, "VmRSS");
          std::this_thread::sleep_for(std::chrono::seconds(1));
          return std::fabs(StatusBytes(pid, "VmRSS") - before) < 1e6;
        },
        60000);
  };
  const bool peaks = ResetPeak(pid);
  auto report = [&](const char* step) {
    settled();
    const double rss = StatusBytes(pid, "VmRSS") - base;
    const double peak = StatusBytes(pid, "VmHWM") - base;
    *worst = std::max(*worst, peak / kRecordBytes);
    std::printf("%-38s %7.1f MB peak %7.1f MB %7.2f peak %5.2f\n", step, rss / 1e6, peak / 1e6,
                rss / kRecordBytes, peak / kRecordBytes);
    std::fflush(stdout);
    ResetPeak(pid);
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
    return false;
  }
  // Armed, F2 as often as it takes.
  auto arm = [&] {
    for (int attempt = 0; attempt < 10 && quarlo.Running(); ++attempt) {
      if (Eventually(armed, 500)) return true;
      quarlo.Keys(main, "F2", 20);
      if (Eventually(armed, 20000)) return true;
    }
    return false;
  };
  // A shot fired and in the program: in preview stacking shown for the answer, in automatic
  // stacking stacked (and saved, after the third) with the instrument armed again.
  auto shoot = [&] {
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
    const bool in = preview ? Eventually([&] { return quarlo_test::ShownState(main) == quarlo_test::StateShown::AcceptOrReject; },
                                         120000)
                            : Eventually(armed, 120000);
    if (!in) std::fprintf(stderr, "bench: the shot did not arrive in the program\n");
    return in;
  };
  // The answer given: the program arms the next shot.
  auto answer = [&](const char* key) {
    quarlo.Keys(main, key, 20);
    return Eventually(armed, 30000);
  };
  auto saved = [&](int number) {
    char file[32];
    std::snprintf(file, sizeof file, "/DAT_%04d.sg2", number);
    return quarlo_test::RealQuarlo::WaitForFile(quarlo.work + file, 120000) && Eventually(armed, 60000);
  };

  std::printf("%s stacking on the built program: 60 traces x 480000 samples through boardsim and primary\n", name);
  std::printf("%-38s %-24s %s\n", "step", "RSS added, its peak", "/ record doubles");
  if (!peaks) std::printf("(the program's peak could not be started again: each peak is the run's so far)\n");
  bool ok = arm();
  report("acquisition window, armed");
  if (preview) {
    ok = ok && shoot();
    report("awaiting the answer");
    ok = ok && answer("Return");
    report("after accept");
    ok = ok && shoot();
    report("awaiting the answer (2)");
    ok = ok && answer("Escape");
    report("after reject");
    ok = ok && shoot() && answer("Return");
    report("after a second accept");
    if (ok) quarlo.Keys(main, "F3", 20);
    ok = ok && saved(1);
    report("after the save (F3), armed again");
    ok = ok && shoot();
    report("the next record's first shot");
    ok = ok && answer("Return");
    report("after accepting it");
  } else {
    ok = ok && shoot();
    report("after a shot");
    ok = ok && shoot();
    report("after a second shot");
    ok = ok && shoot() && saved(1);
    report("the third: saved, armed again");
    ok = ok && shoot();
    report("the next record's first shot");
  }
  if (!ok) std::fprintf(stderr, "bench: the %s cycle did not complete\n%s\n", name, quarlo.Output().c_str());
  quarlo.Keys(main, "Escape", 20);
  quarlo.Close(main);
  quarlo.Wait(20000);
  return ok;
}

// Runs this program again for one mode; its largest step peak comes back on its last line.
bool RunChild(const char* self, const char* mode, double* worst) {
  std::fflush(stdout);
  const std::string command = std::string("'") + self + "' " + mode;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return false;
  char line[512];
  std::string last;
  while (std::fgets(line, sizeof line, child)) {
    if (std::strncmp(line, "worst ", 6) == 0) {
      *worst = std::max(*worst, std::strtod(line + 6, nullptr));
      continue;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  return pclose(child) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    // One mode, in a process of its own.
    const bool preview = std::strcmp(argv[1], "preview") == 0;
    if (!preview && std::strcmp(argv[1], "auto") != 0) {
      std::fprintf(stderr, "usage: %s [preview|auto]\n", argv[0]);
      return 2;
    }
    double worst = 0;
    const bool ok = RunMode(preview, &worst);
    std::printf("worst %.4f\n", worst);
    return ok ? 0 : 1;
  }
  bench::PrintConditions("the built programs' own; Quarlo, primary and boardsim are processes of their own");
  double worst = 0;
  const bool preview = RunChild(argv[0], "preview", &worst);
  std::printf("\n");
  const bool automatic = RunChild(argv[0], "auto", &worst);
  const bool met = worst <= kGoal;
  std::printf("\nlargest peak (VmHWM) of any step / record doubles: %.2f (goal at most %.2f: %s)\n", worst, kGoal,
              met ? "met" : "MISSED");
  return preview && automatic && met ? 0 : 1;
}
