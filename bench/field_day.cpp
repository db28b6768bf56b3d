// A field day of 1,000 shots on the built Quarlo program, the boards and the server: automatic
// stacking of three shots and the automatic save of each stack, driven from outside as the
// operator would (F2 arms, boardsim fires the moment the window says armed). Prints the
// program's resident memory after the first 100 shots and then every 100, its growth since shot
// 100 (the goal: within 5 %), whether every record file came in order, and the shots fired
// against the shots stacked in the files (their STACK counts summed): equal when none was lost.
// Exits with 1 when the goal is missed, a file is out of order or a shot was lost.
// Needs the fixed ports and a display of its own:
//   tests/netns-run tests/display-run build/bench/bench_field_day [shots]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <wx/init.h>
#include <wx/wfstream.h>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "bench/BenchTiming.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"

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
  wxInitializer wx;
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
  using quarlo_test::StateShown;
  auto shown = [&] { return quarlo_test::ShownState(quarlo.MainWindow()); };
  // The operator's keys reach the main window once the program has given it the focus; nothing
  // here gives it.
  auto press = [&](const char* keys) {
    if (quarlo.WaitForFocus(quarlo.MainWindow())) return quarlo.Press(keys, 20);
    std::fprintf(stderr, "bench: %s never reached the main window: %s\n", keys,
                 quarlo.Focused().c_str());
    return false;
  };
  // The operator's F2 opens the acquisition; its warm-up arms the boards for a moment.
  press("F2");
  if (!Eventually([&] { return shown() == StateShown::NoData; }, 20000)) {
    std::fprintf(stderr, "bench: the acquisition did not open\n%s\n", quarlo.Output().c_str());
    return 1;
  }
  long at100 = 0, highest = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int shot = 1; shot <= shots; ++shot) {
    // The window arms again by itself after a shot of a stack; after a save it waits for F2.
    bool fired = false;
    for (int attempt = 0; attempt < 3 && !fired; ++attempt) {
      Eventually([&] { return shown() == StateShown::Armed || shown() == StateShown::NoData; }, 20000);
      if (shown() == StateShown::NoData) {
        press("F2");
        if (!Eventually([&] { return shown() == StateShown::Armed; }, 20000)) continue;
      }
      if (shown() != StateShown::Armed) continue;
      fired = quarlo.Chain().Say("fire").rfind("ok shot", 0) == 0;
    }
    if (!fired) {
      std::fprintf(stderr, "bench: shot %d could not be fired\n%s\n", shot, quarlo.Output().c_str());
      return 1;
    }
    // The window took the trigger.
    Eventually([&] { return shown() != StateShown::Armed; }, 20000);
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
  // The last stack's save has settled: the window waits for F2 or is armed for the next stack.
  Eventually([&] { return shown() == StateShown::NoData || shown() == StateShown::Armed; }, 20000);
  const int files = (shots + kStack - 1) / kStack;
  if (shots % kStack != 0) {
    // A stack not yet complete: the operator saves it (F3 stops the arm and saves).
    char last[32];
    std::snprintf(last, sizeof last, "/DAT_%04d.sg2", files);
    press("F3");
    Eventually([&] { return std::filesystem::exists(quarlo.work + last); }, 20000);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int inOrder = 0;
  for (int n = 1; n <= files; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/DAT_%04d.sg2", n);
    if (std::filesystem::exists(quarlo.work + name)) ++inOrder;
  }
  // The shots in the files: each record's stack count (that of its first trace) summed.
  int total = 0;
  long stacked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(quarlo.work)) {
    if (entry.path().extension() != ".sg2") continue;
    ++total;
    wxFFileInputStream in(wxString::FromUTF8(entry.path().string()), "rb");
    SeismicRecord record(nullptr, 0, false);
    SEG2_File reader(&in, nullptr, false);
    if (!in.IsOk() || reader.Read(&record) != STATUS_OK || record.Traces->GetCount() == 0) {
      std::printf("  %s cannot be read\n", entry.path().filename().c_str());
      continue;
    }
    stacked += record.Traces->Item(0)->StackCount;
  }
  if (inOrder < files) {
    for (const auto& entry : std::filesystem::directory_iterator(quarlo.work)) {
      std::printf("  %s\n", entry.path().filename().c_str());
    }
  }
  std::printf("record files: %d of %d numbered DAT_0001 on without a gap, %d in all\n", inOrder,
              files, total);
  const std::string status = quarlo.Chain().Say("status");
  const int counted = status.rfind("ok shot ", 0) == 0 ? std::atoi(status.c_str() + 8) : -1;
  std::printf("shots fired %d (boardsim's count %d), shots stacked in the files %ld: %s\n", shots,
              counted, stacked, stacked == shots && counted == shots ? "equal" : "NOT EQUAL");
  const double growth = at100 > 0 ? 100.0 * (highest - at100) / at100 : 0.0;
  const bool met = growth <= 5.0;
  std::printf("RSS growth after shot 100: highest %+.1f %% (goal within 5 %%: %s)\n", growth,
              met ? "met" : "MISSED");
  quarlo.Close(quarlo.MainWindow());
  quarlo.Wait(20000);
  return met && inOrder == files && stacked == shots && counted == shots ? 0 : 1;
}
