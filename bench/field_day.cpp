// A field day of 1,000 shots on the built Quarlo program, the boards and the server: automatic
// stacking of three shots at 200 us and the automatic save of each stack, driven from outside as
// the operator would (F2 arms, boardsim fires the moment the window says armed). Prints the
// program's resident memory after the first 100 shots and then every 100, its growth since shot
// 100 (the goal: within 5 %), whether every record file came
// in order, and the shots fired against the shots stacked in the files (their STACK counts
// summed): equal when none was lost. The field day shows no box, only the progress of each save:
// any box ends the bench with its title and text, as does a shot that is not fired, not taken or
// not stacked (exit status 1), as does a missed memory goal. The growth is a figure only where
// it was measured over at least 100 shots after shot 100 (a field day of 200 shots or more);
// a shorter one says so and states no growth.
// Needs the fixed ports and a display of its own:
//   tests/netns-run tests/display-run build/bench/bench_field_day [shots]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/wfstream.h>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "bench/BenchTiming.h"
#include "support/BoardsimStatus.h"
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
  quarlo.WriteSettings("[Acquisition]\nSampleInterval=200\nNoOfSamples=4096\nNoOfStacks=" +
                       std::to_string(kStack) +
                       "\nStackingMode=1\nNoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n");
  if (!quarlo.StartInstrument({"--boards", "std,std,trig:4"}, 3) || !quarlo.Start()) {
    std::fprintf(stderr, "bench: %s\n", quarlo.Error().c_str());
    return 1;
  }
  using quarlo_test::StateShown;
  auto shown = [&] { return quarlo_test::ShownState(quarlo.MainWindow()); };
  // The progress window of a save ("Saving file: <path>") comes and goes by itself; as it comes
  // up it may show for a moment before its title.
  auto saveProgress = [&](unsigned long window) {
    bool progress = false;
    Eventually(
        [&] {
          const std::string title = quarlo.Title(window);
          if (title.rfind("Saving file: ", 0) == 0) return progress = true;
          if (!title.empty()) return true;
          const std::vector<unsigned long> shown = quarlo.Windows();
          return progress = std::find(shown.begin(), shown.end(), window) == shown.end();
        },
        2000);
    return progress;
  };
  // Any other window of the program besides the main window: a box the field day does not
  // expect, which stays until it is answered.
  auto box = [&]() -> unsigned long {
    for (unsigned long window : quarlo.Windows()) {
      if (window != quarlo.MainWindow() && !saveProgress(window)) return window;
    }
    return 0;
  };
  // Names the box that shows, with its text and size, and says whether there was one.
  auto namedBox = [&](const std::string& what) {
    const unsigned long window = box();
    if (window == 0) return false;
    const std::string title = quarlo.Title(window);
    const quarlo_test::RealQuarlo::Rect place = quarlo_test::RealQuarlo::Geometry(window);
    const std::string text = quarlo.DialogText(window);
    std::fprintf(stderr, "bench: %s: a box the field day does not expect: \"%s\" (%dx%d at %d,%d)\n%s\n",
                 what.c_str(), title.c_str(), place.width, place.height, place.x, place.y, text.c_str());
    return true;
  };
  // Waits until `done` holds; false, with the box or else `what` told, when a box shows first or
  // the time runs out.
  auto waitFor = [&](auto done, const std::string& what, int ms = 20000) {
    Eventually([&] { return done() || box() != 0; }, ms);
    if (namedBox(what)) return false;
    if (done()) return true;
    std::fprintf(stderr, "bench: %s; the field shows %s; %s; boardsim: %s\n%s\n", what.c_str(),
                 quarlo_test::StateShownName(shown()), quarlo.Focused().c_str(),
                 quarlo.Chain().Say("status").c_str(), quarlo.Output().c_str());
    return false;
  };
  // The operator's keys reach the main window once the program has given it the focus; nothing
  // here gives it.
  auto press = [&](const char* keys) {
    if (!waitFor([&] { return quarlo.FocusWindow() == quarlo.MainWindow(); },
                 std::string(keys) + " never reached the main window")) {
      return false;
    }
    return quarlo.Press(keys, 20);
  };
  // The operator's F2 opens the acquisition; it sets the boards up before it shows "No data".
  if (!press("F2") || !waitFor([&] { return shown() == StateShown::NoData; }, "the acquisition did not open")) {
    return 1;
  }
  long at100 = 0, highest = 0;
  int lastMeasured = 0;  // the last shot whose resident memory was read
  const auto start = std::chrono::steady_clock::now();
  for (int shot = 1; shot <= shots; ++shot) {
    // The window arms again by itself after a shot of a stack; after a save it waits for F2.
    if (!waitFor([&] { return shown() == StateShown::Armed || shown() == StateShown::NoData; },
                 "shot " + std::to_string(shot) + ": neither armed nor waiting for F2")) {
      return 1;
    }
    if (shown() == StateShown::NoData &&
        (!press("F2") || !waitFor([&] { return shown() == StateShown::Armed; },
                                  "shot " + std::to_string(shot) + ": F2 did not arm"))) {
      return 1;
    }
    const std::string fired = quarlo.Chain().Say("fire");
    if (fired != "ok shot " + std::to_string(shot)) {
      std::fprintf(stderr, "bench: shot %d was not fired: %s\n", shot, fired.c_str());
      return 1;
    }
    // The window takes the shot: armed anew for the next of the stack (the arm clears the shot's
    // trigger latch), or, after the stack's last, saved and waiting for F2 with the file named.
    if (!waitFor(
            [&] {
              const StateShown now = shown();
              if (now == StateShown::NoData) return true;
              if (now != StateShown::Armed) return false;
              const auto status = quarlo_test::ParseBoardsimStatus(quarlo.Chain().Say("status"));
              return status.shot >= shot && status.ArmedAnew(0);
            },
            "shot " + std::to_string(shot) + " was not taken")) {
      return 1;
    }
    if (shot % 100 == 0) {
      const long rss = ResidentKiB(quarlo.Pid());
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (shot == 100) {
        at100 = rss;
        std::printf("shot %4d: RSS %ld KiB (the reference), %.0f s\n", shot, rss, s);
      } else {
        if (rss > highest) highest = rss;
        std::printf("shot %4d: RSS %ld KiB (%+.1f %% since shot 100), %.0f s\n", shot, rss,
                    at100 > 0 ? 100.0 * (rss - at100) / at100 : 0.0, s);
      }
      lastMeasured = shot;
      std::fflush(stdout);
    }
  }
  const int files = (shots + kStack - 1) / kStack;
  if (shots % kStack != 0) {
    // A stack not yet complete: the operator saves it (F3 stops the arm and saves); the window
    // then waits in "No data".
    char last[32];
    std::snprintf(last, sizeof last, "/DAT_%04d.sg2", files);
    if (!press("F3") ||
        !waitFor([&] { return std::filesystem::exists(quarlo.work + last) && shown() == StateShown::NoData; },
                 std::string("F3 did not save ") + (last + 1))) {
      return 1;
    }
  }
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
  const int counted = quarlo_test::ParseBoardsimStatus(quarlo.Chain().Say("status")).shot;
  const bool equal = stacked == shots && counted == shots;
  std::printf("shots fired %d (boardsim's count %d), shots stacked in the files %ld: %s\n", shots,
              counted, stacked, equal ? "equal" : "NOT EQUAL");
  bool met = true;
  if (at100 > 0 && highest > 0 && lastMeasured >= 200) {
    const double growth = 100.0 * (highest - at100) / at100;
    met = growth <= 5.0;
    std::printf("RSS growth over shots 101-%d against shot 100: highest %+.1f %% (goal within 5 %%: %s)\n",
                lastMeasured, growth, met ? "met" : "MISSED");
  } else if (at100 <= 0 && lastMeasured >= 100) {
    std::printf("RSS growth: not measured (the program's resident memory could not be read)\n");
    met = false;
  } else {
    std::printf("RSS growth: no figure (it needs at least 100 shots after shot 100, a field day of"
                " 200 shots or more)\n");
  }
  quarlo.Close(quarlo.MainWindow());
  quarlo.Wait(20000);
  return met && equal && inOrder == files && total == files ? 0 : 1;
}
