// Automatic first-break picks on the simulator's default shots: both standard boards at the
// default 100 us interval and 5 V range, with the boards' offsets, drift, hum and noise, as
// recorded (filters off) and through the server's low-cut and 50 Hz notch (filters on). Each
// pick is checked against the simulator's truth: never before the arrival's onset, and no later
// than a plain threshold picker on the noise-free arrival, filtered the same way, finds it
// rising to six times the trace's background (plus 3 samples and 0.15 of the wavelet's period:
// the picker sees the arrival through the noise). The trigger pulse channel gets no such check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "records/TimePicker.h"
#include "server/filter.h"
#include "sim/Wavefield.h"

namespace {

using boardsim::BoardModel;
using boardsim::ChannelTruth;
using boardsim::ShotPlan;
using boardsim::Wavefield;
using boardsim::WavefieldSettings;

constexpr int kSlots = 12;         // i32 slots per frame
constexpr int kLeadIn = 5000;      // frames recorded before the trigger
constexpr int kSamples = 4096;     // the default record
constexpr int kInterval100us = 2;  // the simulator's interval index of 100 us
constexpr int kRange5V = 1;        // the board range the default 5 V setting selects
constexpr int kRate = 10000;       // Hz

// The server's filters as a record made with the default low cut (12 Hz, 12 dB per octave) and
// the 50 Hz notch gets them, over the lead-in and the record alike.
void Filter(std::vector<std::int32_t>& samples) {
  filter_hp(samples.data(), samples.data(), static_cast<std::uint32_t>(samples.size()), kRate, 1, 12);
  filter_notch(samples.data(), samples.data(), static_cast<std::uint32_t>(samples.size()), kRate, 1);
}

struct Channel {
  std::vector<double> record;  // what the picker gets: the samples from the trigger on
  std::vector<std::int32_t> signal, rest;  // the noise-free arrivals and everything else
  double onset = 0, waveletHz = 0;         // truth, in samples and Hz
};

std::vector<Channel> Shot(int board, std::uint32_t shot, bool filtered) {
  const Wavefield wave{WavefieldSettings{}};
  BoardModel model;
  model.index = board;
  for (int c = 0; c < kSlots; ++c) {
    model.channel[c].position = board * kSlots + c;
    model.channel[c].noiseSigma = 100 + 50 * (c % 5);
  }
  ShotPlan plan;
  plan.board = board;
  plan.shotNumber = shot;
  plan.intervalIndex = kInterval100us;
  plan.pretrig = -kLeadIn;
  plan.frames = kLeadIn + kSamples;
  plan.range = kRange5V;
  std::vector<std::int32_t> frames;
  std::vector<ChannelTruth> truth;
  wave.record(model, plan, frames, &truth);

  std::vector<Channel> channels(kSlots);
  for (int c = 0; c < kSlots; ++c) {
    Channel& ch = channels[static_cast<size_t>(c)];
    std::vector<std::int32_t> all(plan.frames);
    ch.signal.resize(plan.frames);
    ch.rest.resize(plan.frames);
    for (size_t k = 0; k < plan.frames; ++k) {
      all[k] = frames[k * kSlots + static_cast<size_t>(c)];
      ch.signal[k] = static_cast<std::int32_t>(std::lrint(truth[static_cast<size_t>(c)].signal[k]));
      ch.rest[k] = all[k] - ch.signal[k];
    }
    if (filtered) {
      Filter(all);
      Filter(ch.signal);
      Filter(ch.rest);
    }
    ch.record.assign(all.begin() + kLeadIn, all.end());
    ch.signal.erase(ch.signal.begin(), ch.signal.begin() + kLeadIn);
    ch.rest.erase(ch.rest.begin(), ch.rest.begin() + kLeadIn);
    ch.onset = truth[static_cast<size_t>(c)].firstArrival / 100e-6;
    ch.waveletHz = truth[static_cast<size_t>(c)].waveletHz;
  }
  return channels;
}

// The background's standard deviation: everything but the arrivals, less its mean over each
// 20 ms (one hum period, so the hum stays and the drift goes).
double Background(const std::vector<std::int32_t>& rest) {
  const long n = static_cast<long>(rest.size()), half = 100;
  double squares = 0;
  for (long k = 0; k < n; ++k) {
    double sum = 0;
    long count = 0;
    for (long j = std::max(0L, k - half); j < std::min(n, k + half); ++j, ++count) sum += rest[static_cast<size_t>(j)];
    const double e = rest[static_cast<size_t>(k)] - sum / static_cast<double>(count);
    squares += e * e;
  }
  return std::sqrt(squares / static_cast<double>(n));
}

// The first sample where the noise-free arrivals reach `level`, -1 for none.
long ThresholdPick(const std::vector<std::int32_t>& signal, double level) {
  for (size_t k = 0; k < signal.size(); ++k) {
    if (std::fabs(signal[k]) > level) return static_cast<long>(k);
  }
  return -1;
}

TEST(DefaultShotPicks, EveryTraceIsPickedOnItsFirstBreakFiltersOnAndOff) {
  for (bool filtered : {false, true}) {
    for (std::uint32_t shot : {1u, 2u, 3u}) {
      for (int board : {0, 1}) {
        const std::vector<Channel> channels = Shot(board, shot, filtered);
        for (int c = 0; c < kSlots; ++c) {
          const Channel& ch = channels[static_cast<size_t>(c)];
          const long reference = ThresholdPick(ch.signal, 6 * Background(ch.rest));
          ASSERT_GT(reference, 0);
          const int pick = TimePicker().Pick(ch.record);
          const double latest = static_cast<double>(reference) + 3 + 0.15 / ch.waveletHz / 100e-6;
          EXPECT_GE(pick, ch.onset - 2) << "filtered " << filtered << " shot " << shot << " board " << board
                                        << " channel " << c << " reference " << reference;
          EXPECT_LE(pick, latest) << "filtered " << filtered << " shot " << shot << " board " << board
                                  << " channel " << c << " onset " << ch.onset << " reference " << reference;
        }
      }
    }
  }
}

}  // namespace
