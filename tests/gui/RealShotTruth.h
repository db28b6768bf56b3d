// What boardsim's truth dump says of a shot on the kit's two standard boards (24 geophone
// channels) on the simulator's default signals: each channel's noise-free signal, its DC offset,
// the tones that ride on it (mains hum with its third harmonic, drift) and its first arrival, and
// how well a stored trace fits a channel's shot, or the stack of several shots; and the check
// that measurement traces hold their own channels' signals. For the real-program tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/support/BoardTruth.h"
#include "records/Trace.h"

namespace real_truth {

constexpr int kGeophones = 24;  // the two standard boards
constexpr int kLeadIn = 5000;   // frames each board records before the window

// What the truth says of one channel beyond its signal: its DC offset, the tones on it, and the
// time of its first arrival after the trigger (s; -1 when the dump names none).
struct ChannelTruth {
  int offset = 0;
  double humHz = 0, humAmp = 0, humPhase = 0, hum3Amp = 0, driftHz = 0, driftAmp = 0, driftPhase = 0;
  double firstArrival = -1;
};

struct ShotTruth {
  acq_test::BoardTruth boards[2];
  std::vector<ChannelTruth> channels;  // channel 1 .. 24 at index 0 .. 23
  int pretrig = 0;
};

// Shot `shot` of both standard boards from `dir`; false when it is missing.
inline bool ReadShotTruth(const std::filesystem::path& dir, int shot, ShotTruth* truth) {
  truth->channels.assign(kGeophones, ChannelTruth{});
  for (int b = 0; b < 2; ++b) {
    if (!acq_test::ReadBoardTruth(dir, shot, b, &truth->boards[b])) return false;
    char name[64];
    std::snprintf(name, sizeof name, "shot%04d_board%d.txt", shot, b);
    std::ifstream text(dir / name);
    std::string line;
    if (!std::getline(text, line)) return false;
    const size_t at = line.find(" pretrig ");
    if (at == std::string::npos) return false;
    truth->pretrig = std::stoi(line.substr(at + 9));
    while (std::getline(text, line)) {
      int c = 0;
      double scale = 0;
      ChannelTruth t;
      if (std::sscanf(line.c_str(),
                      "channel %d offset %d scale %lf hum_hz %lf hum_amp %lf hum_phase %lf hum3_amp %lf "
                      "drift_hz %lf drift_amp %lf drift_phase %lf",
                      &c, &t.offset, &scale, &t.humHz, &t.humAmp, &t.humPhase, &t.hum3Amp, &t.driftHz,
                      &t.driftAmp, &t.driftPhase) == 10 &&
          c >= 0 && c < 12) {
        const size_t first = line.find(" first_arrival ");
        if (first != std::string::npos) t.firstArrival = std::stod(line.substr(first + 15));
        truth->channels[static_cast<size_t>(12 * b + c)] = t;
      }
    }
  }
  return true;
}

// Sample j of geophone channel `channel` (1..24) as the truth has it, DC offset aside: the
// signal, hum, its third harmonic and drift, sample j lying at (pretrig + lead-in + j) intervals
// of `interval` seconds after the trigger.
inline double Expected(const ShotTruth& truth, int channel, int j, double interval) {
  const int b = (channel - 1) / 12, slot = (channel - 1) % 12;
  const ChannelTruth& t = truth.channels[static_cast<size_t>(channel - 1)];
  const double time = (truth.pretrig + kLeadIn + j) * interval, w = 2 * M_PI;
  const double hum = w * t.humHz * time + t.humPhase;
  return truth.boards[b].At(kLeadIn + j, slot) + t.humAmp * std::sin(hum) + t.hum3Amp * std::sin(3 * hum) +
         t.driftAmp * std::sin(w * t.driftHz * time + t.driftPhase);
}

// The spread of `trace` against channel `channel` of the stack of `shots`: the RMS difference
// left after the mean (whatever DC correction left) is taken off.
inline double Misfit(const Trace& trace, const std::vector<ShotTruth>& shots, int channel, double interval) {
  const size_t n = trace.Samples.size();
  if (n == 0) return std::numeric_limits<double>::max();
  std::vector<double> d(n);
  double mean = 0;
  for (size_t j = 0; j < n; ++j) {
    double expected = 0;
    for (const ShotTruth& shot : shots) expected += Expected(shot, channel, static_cast<int>(j), interval);
    d[j] = trace.Samples[j] - expected;
    mean += d[j];
  }
  mean /= static_cast<double>(n);
  double sum = 0;
  for (const double x : d) sum += (x - mean) * (x - mean);
  return std::sqrt(sum / static_cast<double>(n));
}

// The geophone channel whose stack of `shots` fits `trace` best; `own` gets the misfit of
// channel `channel`.
inline int BestChannel(const Trace& trace, const std::vector<ShotTruth>& shots, double interval, int channel,
                       double* own) {
  int best = 0;
  double bestMisfit = std::numeric_limits<double>::max();
  for (int c = 1; c <= kGeophones; ++c) {
    const double misfit = Misfit(trace, shots, c, interval);
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      best = c;
    }
    if (c == channel) *own = misfit;
  }
  return best;
}

// The geophone channel whose noise-free signal in `boards` (one shot of the two standard boards)
// fits `trace` best, both with their means taken out (the offsets and the slow drift): the least
// RMS difference.
inline int BestCentredChannel(const Trace& trace, const acq_test::BoardTruth (&boards)[2]) {
  const auto centred = [](std::vector<double> v) {
    double mean = 0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    for (double& x : v) x -= mean;
    return v;
  };
  const std::vector<double> samples = centred(std::vector<double>(trace.Samples.begin(), trace.Samples.end()));
  int best = 0;
  double bestRms = std::numeric_limits<double>::max();
  for (int c = 1; c <= kGeophones; ++c) {
    std::vector<double> expected(samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
      expected[k] = boards[(c - 1) / 12].At(kLeadIn + static_cast<int>(k), (c - 1) % 12);
    }
    expected = centred(expected);
    double sum = 0;
    for (size_t k = 0; k < samples.size(); ++k) sum += (samples[k] - expected[k]) * (samples[k] - expected[k]);
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    if (rms < bestRms) {
      bestRms = rms;
      best = c;
    }
  }
  return best;
}

// Both channel boards took boardsim's shot `shot` (each dumped its noise-free signal into
// `truthDir`), and each of `traces` (a measurement channel's) holds its own channel's signal:
// against the signal of every channel of both boards, means taken out, its own fits best.
inline void ExpectOwnSignals(const std::vector<const Trace*>& traces, const std::filesystem::path& truthDir,
                             int shot) {
  acq_test::BoardTruth boards[2];
  for (int b = 0; b < 2; ++b) {
    ASSERT_TRUE(acq_test::ReadBoardTruth(truthDir, shot, b, &boards[b])) << "board " << b << " took shot " << shot;
  }
  for (size_t i = 0; i < traces.size(); ++i) {
    const int own = traces[i]->MapItem.channel;
    EXPECT_EQ(BestCentredChannel(*traces[i], boards), own) << "trace " << i + 1 << " (channel " << own << ")";
  }
}

}  // namespace real_truth
