// Automatic first-break picks on the simulator's default shots at every sample interval the
// instrument offers (20 to 1000 us, 4096 samples): both standard boards at the default 5 V range,
// with the boards' offsets, drift, hum and noise, as recorded (filters off) and through the
// server's low cut and 50 Hz notch (filters on). Against the simulator's truth: every trace whose
// break stands out is picked, not before the arrival's onset and at most 8 ms after the
// noise-free arrival (filtered the same way) rises above three times the channel's noise; an AIC
// picker on the same traces, their background taken off, stays within 6.2 ms of that point. The
// other traces get no pick or one on their arrival: never before the onset, never past where the
// arrival is plain to see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "records/TimePicker.h"
#include "sim/Wavefield.h"
#include "support/FirstBreakTruth.h"

namespace {

using boardsim::BoardModel;
using boardsim::ChannelTruth;
using boardsim::ShotPlan;
using boardsim::Wavefield;
using boardsim::WavefieldSettings;

constexpr int kSlots = 12;      // i32 slots per frame
constexpr int kLeadIn = 5000;   // frames recorded before the trigger
constexpr int kSamples = 4096;  // the default record
constexpr int kRange5V = 1;     // the board range the default 5 V setting selects

struct Channel {
  std::vector<double> record;   // what the picker gets: the samples from the trigger on
  std::vector<double> arrival;  // the noise-free arrivals
  std::vector<double> clean;    // the record less its noise-free background (offset, hum, drift)
  double onset = 0, noise = 0;  // s after the trigger; counts
};

std::vector<double> FromTrigger(const std::vector<std::int32_t>& block) {
  return std::vector<double>(block.begin() + kLeadIn, block.end());
}

std::vector<Channel> Shot(int intervalIndex, int board, std::uint32_t shot, bool filtered) {
  const Wavefield wave{WavefieldSettings{}};
  BoardModel model;
  model.index = board;
  for (int c = 0; c < kSlots; ++c) {
    model.channel[c].position = board * kSlots + c;
    model.channel[c].noiseSigma = 100 + 50 * (c % 5);
  }
  BoardModel quiet = model;
  for (int c = 0; c < kSlots; ++c) quiet.channel[c].noiseSigma = 0;
  ShotPlan plan;
  plan.board = board;
  plan.shotNumber = shot;
  plan.intervalIndex = intervalIndex;
  plan.pretrig = -kLeadIn;
  plan.frames = kLeadIn + kSamples;
  plan.range = kRange5V;
  std::vector<std::int32_t> frames, noiseless;
  std::vector<ChannelTruth> truth;
  wave.record(model, plan, frames, &truth);
  wave.record(quiet, plan, noiseless);
  const int rate = static_cast<int>(std::lround(1.0 / boardsim::intervalSeconds(intervalIndex)));

  std::vector<Channel> channels(kSlots);
  for (int c = 0; c < kSlots; ++c) {
    std::vector<std::int32_t> all(plan.frames), signal(plan.frames), background(plan.frames);
    for (std::size_t k = 0; k < plan.frames; ++k) {
      const std::size_t slot = k * kSlots + static_cast<std::size_t>(c);
      all[k] = frames[slot];
      signal[k] = static_cast<std::int32_t>(std::lrint(truth[static_cast<std::size_t>(c)].signal[k]));
      background[k] = noiseless[slot] - signal[k];
    }
    if (filtered) {
      for (auto* block : {&all, &signal, &background}) first_break::ApplyFilters(*block, rate);
    }
    Channel& ch = channels[static_cast<std::size_t>(c)];
    ch.record = FromTrigger(all);
    ch.arrival = FromTrigger(signal);
    const std::vector<double> rest = FromTrigger(background);
    ch.clean.resize(ch.record.size());
    for (std::size_t k = 0; k < ch.record.size(); ++k) ch.clean[k] = ch.record[k] - rest[k];
    ch.onset = truth[static_cast<std::size_t>(c)].firstArrival;
    ch.noise = model.channel[c].noiseSigma;
  }
  return channels;
}

TEST(DefaultShotPicks, EveryBreakThatStandsOutIsPickedAtEveryIntervalFiltersOnAndOff) {
  const int intervalsUs[] = {20, 40, 100, 200, 400, 1000};
  for (int index = 0; index < 6; ++index) {
    const double dt = intervalsUs[index] * 1e-6;
    for (bool filtered : {false, true}) {
      int standingOut = 0;
      for (std::uint32_t shot : {1u, 2u, 3u}) {
        for (int board : {0, 1}) {
          const std::vector<Channel> channels = Shot(index, board, shot, filtered);
          for (int c = 0; c < kSlots; ++c) {
            const Channel& ch = channels[static_cast<std::size_t>(c)];
            const std::string what = std::to_string(intervalsUs[index]) + " us, filters " +
                                     (filtered ? "on" : "off") + ", shot " + std::to_string(shot) +
                                     ", channel " + std::to_string(board * kSlots + c + 1);
            const long onset = static_cast<long>(std::ceil(ch.onset / dt - 1e-6));
            const long reference = first_break::Reference(ch.arrival, ch.noise);
            ASSERT_GT(reference, 0) << what;
            const int pick = TimePicker().Pick(ch.record);
            if (first_break::StandsOut(ch.arrival, ch.noise, onset, reference, dt)) {
              ++standingOut;
              const long aic = first_break::AicPickAround(ch.clean, ch.onset, reference, dt);
              EXPECT_LE(std::fabs((aic - reference) * dt), first_break::kAicTolerance) << what << ", AIC " << aic;
              EXPECT_GE(pick, onset) << what << ", reference " << reference;
              EXPECT_LE((pick - reference) * dt, first_break::kTolerance) << what << ", pick " << pick
                                                                          << ", reference " << reference;
            } else if (pick >= 0) {
              const long visible = first_break::Visible(ch.arrival, ch.noise);
              EXPECT_GE(pick, onset) << what;
              EXPECT_LE((pick - visible) * dt, first_break::kTolerance) << what << ", pick " << pick;
            }
          }
        }
      }
      // Filters off, every break stands out; the filters take some far geophones' first swing.
      if (filtered) {
        EXPECT_GE(standingOut, intervalsUs[index] == 40 ? 40 : 60) << intervalsUs[index] << " us";
      } else {
        EXPECT_EQ(standingOut, 72) << intervalsUs[index] << " us";
      }
    }
  }
}

}  // namespace
