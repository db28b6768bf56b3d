// Auto pick's time on one core: the automatic first-break picker over every trace of a 60-channel
// record of the default 4096 samples (five boards of the simulator's shot, with their offsets,
// drift, hum and noise), at each sample interval the instrument offers, as recorded and through
// the low cut and the mains notch, with the default hum and three times it at 60 Hz. Prints the
// best of three runs' seconds for the whole record. Goal: at most 0.5 s a record (the operator
// waits for Auto pick); it exits with 1 when the goal is missed.
#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "records/TimePicker.h"
#include "server/filter.h"
#include "sim/Wavefield.h"

namespace {

constexpr int kSlots = 12;       // i32 slots per frame
constexpr int kBoards = 5;       // 60 channels
constexpr int kLeadIn = 5000;    // frames recorded before the trigger
constexpr int kSamples = 4096;   // the default record
constexpr double kGoal = 0.5;    // s a record

volatile long sink = 0;  // the picks, so that none is left out

struct Record {
  std::vector<std::vector<double>> traces;
  double interval = 0;
  int notchHz = 0;
};

Record Shot(int intervalIndex, bool filters, double humHz, double hum) {
  boardsim::WavefieldSettings settings;
  settings.humHz = humHz;
  settings.humAmplitude *= hum;
  settings.humThirdAmplitude *= hum;
  const boardsim::Wavefield wave{settings};
  Record record;
  record.interval = boardsim::intervalSeconds(intervalIndex);
  record.notchHz = filters ? static_cast<int>(humHz) : 0;
  const int rate = static_cast<int>(std::lround(1.0 / record.interval));
  for (int board = 0; board < kBoards; ++board) {
    boardsim::BoardModel model;
    model.index = board;
    for (int c = 0; c < kSlots; ++c) {
      model.channel[c].position = board * kSlots + c;
      model.channel[c].noiseSigma = 100 + 50 * (c % 5);
    }
    boardsim::ShotPlan plan;
    plan.board = board;
    plan.shotNumber = 1;
    plan.intervalIndex = intervalIndex;
    plan.pretrig = -kLeadIn;
    plan.frames = kLeadIn + kSamples;
    plan.range = 1;  // 5 V
    plan.gain = 0;
    std::vector<std::int32_t> frames;
    wave.record(model, plan, frames);
    for (int c = 0; c < kSlots; ++c) {
      std::vector<std::int32_t> block(plan.frames);
      for (std::size_t k = 0; k < plan.frames; ++k) block[k] = frames[k * kSlots + static_cast<std::size_t>(c)];
      if (filters) {
        const auto count = static_cast<std::uint32_t>(block.size());
        filter_hp(block.data(), block.data(), count, rate, 1, 12);
        filter_notch(block.data(), block.data(), count, rate, humHz == 50 ? 1 : 0);
      }
      record.traces.emplace_back(block.begin() + kLeadIn, block.end());
    }
  }
  return record;
}

}  // namespace

int main() {
  // One core: the record view picks its traces one after the other.
  cpu_set_t one;
  CPU_ZERO(&one);
  if (sched_getaffinity(0, sizeof one, &one) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &one)) {
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        break;
      }
    }
  }
  struct Case {
    bool filters;
    double humHz, hum;
    const char* what;
  };
  const Case cases[] = {{false, 50, 1, "filters off, 50 Hz hum"},
                        {true, 50, 1, "filters on, 50 Hz hum"},
                        {false, 60, 3, "filters off, 60 Hz hum x3"},
                        {true, 60, 3, "filters on, 60 Hz hum x3"}};
  const int intervalsUs[] = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};
  bench::PrintConditions("1, the first this process may run on");
  bool met = true;
  std::printf("Auto pick of 60 traces of %d samples on one core, best of 3 (goal at most %.1f s)\n", kSamples, kGoal);
  for (const Case& c : cases) {
    std::printf("%-28s", c.what);
    for (int i = 0; i < static_cast<int>(std::size(intervalsUs)); ++i) {
      const Record record = Shot(i, c.filters, c.humHz, c.hum);
      const double seconds = bench::BestOf(3, [&] {
        TimePicker picker;
        for (const auto& trace : record.traces) sink = sink + picker.Pick(trace, record.interval, record.notchHz);
      });
      met = met && seconds <= kGoal;
      std::printf("  %4d us %.3f s", intervalsUs[i], seconds);
    }
    std::printf("\n");
  }
  std::printf("%s\n", met ? "met" : "missed");
  return met ? 0 : 1;
}
