// Auto pick of a whole record: the automatic first-break picker over the 60 traces of a standard
// record (five boards of the simulator, 4096 samples, the boards' offsets, drift, hum and noise),
// at every sample interval the instrument offers, at the default gain and at 36 dB with three times
// the hum and seven times the noise. Prints the best of five runs of the 60 picks on one core and
// the slowest trace. Goal: the 60 traces take less than 1 s at every interval and setting. It exits
// with 1 when the goal is missed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "records/TimePicker.h"
#include "sim/BoardProtocol.h"
#include "sim/Wavefield.h"

namespace {

constexpr int kSlots = 12;
constexpr int kBoards = 5;
constexpr int kSamples = 4096;
constexpr int kRange5V = 1;
constexpr int kIntervals = 6;  // 20 to 1000 us, the record intervals
constexpr double kGoalSeconds = 1.0;

struct Setting {
  const char* name;
  int gain;     // board gain index
  double hum;   // against the default hum
  double noise; // against the default noise
};

// The 60 traces of one shot at the interval, from the trigger on.
std::vector<std::vector<double>> Record(const Setting& setting, int intervalIndex) {
  boardsim::WavefieldSettings settings;
  settings.humAmplitude *= setting.hum;
  settings.humThirdAmplitude *= setting.hum;
  const boardsim::Wavefield wave{settings};
  std::vector<std::vector<double>> traces;
  for (int board = 0; board < kBoards; ++board) {
    boardsim::BoardModel model;
    model.index = board;
    for (int c = 0; c < kSlots; ++c) {
      model.channel[c].position = board * kSlots + c;
      model.channel[c].noiseSigma = (100 + 50 * (c % 5)) * setting.noise;
    }
    boardsim::ShotPlan plan;
    plan.board = board;
    plan.shotNumber = 1;
    plan.intervalIndex = intervalIndex;
    plan.pretrig = 0;
    plan.frames = kSamples;
    plan.range = kRange5V;
    plan.gain = setting.gain;
    std::vector<std::int32_t> frames;
    wave.record(model, plan, frames);
    for (int c = 0; c < kSlots; ++c) {
      std::vector<double> trace(kSamples);
      for (int k = 0; k < kSamples; ++k) trace[static_cast<std::size_t>(k)] = frames[static_cast<std::size_t>(k * kSlots + c)];
      traces.push_back(std::move(trace));
    }
  }
  return traces;
}

}  // namespace

int main() {
  const Setting settings[] = {{"default", 0, 1, 1}, {"36 dB, hum x3, noise x7", 3, 3, 7}};
  bool met = true;
  std::printf("Auto pick of %d traces of %d samples, one core (best of 5 runs)\n", kBoards * kSlots, kSamples);
  for (const Setting& setting : settings) {
    for (int index = 0; index < kIntervals; ++index) {
      const std::vector<std::vector<double>> traces = Record(setting, index);
      const double dt = boardsim::intervalSeconds(index);
      double slowest = 0.0;
      int picked = 0;
      const double seconds = bench::BestOf(5, [&] {
        picked = 0;
        for (const std::vector<double>& trace : traces) {
          TimePicker picker;
          const double one = bench::TimeOf([&] { picked += picker.Pick(trace, dt) >= 0 ? 1 : 0; });
          slowest = std::max(slowest, one);
        }
      });
      const bool ok = seconds < kGoalSeconds;
      met = met && ok;
      std::printf("  %-26s %5.0f us: %7.1f ms (%2d picked, slowest trace %5.1f ms)  goal < %.0f s: %s\n", setting.name,
                  dt * 1e6, seconds * 1e3, picked, slowest * 1e3, kGoalSeconds, ok ? "met" : "missed");
    }
  }
  return met ? 0 : 1;
}
