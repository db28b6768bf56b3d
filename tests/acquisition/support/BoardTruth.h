// The noise-free parts of a shot as boardsim --dump-truth writes them per board: the signal of
// every frame and slot (lead-in frames first) and each channel's DC offset; and the check that
// every stored trace holds its own channel's shots.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "records/SeismicRecord.h"

namespace acq_test {

struct BoardTruth {
  static constexpr int kSlots = 12;
  std::vector<float> signal;  // frames x 12
  std::vector<int> offset;    // per channel of the board
  bool ringing = false;       // the geophones rang after the test relay
  int frames = 0;

  float At(int frame, int slot) const { return signal[static_cast<size_t>(frame) * kSlots + static_cast<size_t>(slot)]; }
};

// Shot `shot` (boardsim's number) of board `board` from `dir`; false when it is missing.
inline bool ReadBoardTruth(const std::filesystem::path& dir, int shot, int board, BoardTruth* truth) {
  char base[64];
  std::snprintf(base, sizeof base, "shot%04d_board%d", shot, board);
  const std::filesystem::path sigPath = dir / (std::string(base) + ".f32");
  std::ifstream sig(sigPath, std::ios::binary);
  std::ifstream text(dir / (std::string(base) + ".txt"));
  if (!sig || !text) return false;
  std::error_code error;
  const auto bytes = std::filesystem::file_size(sigPath, error);
  if (error) return false;
  truth->frames = static_cast<int>(bytes / (sizeof(float) * BoardTruth::kSlots));
  truth->signal.assign(static_cast<size_t>(truth->frames) * BoardTruth::kSlots, 0.0f);
  sig.read(reinterpret_cast<char*>(truth->signal.data()),
           static_cast<std::streamsize>(truth->signal.size() * sizeof(float)));
  if (!sig) return false;
  std::string line;
  std::getline(text, line);
  truth->ringing = line.find("ringing 1") != std::string::npos;
  truth->offset.clear();
  while (std::getline(text, line)) {
    int channel = 0, offset = 0;
    if (std::sscanf(line.c_str(), "channel %d offset %d", &channel, &offset) == 2) truth->offset.push_back(offset);
  }
  return true;
}

// Each trace of `r` is compared with the truth of every channel of the two standard boards
// (channel c on board (c - 1) / 12, slot (c - 1) % 12), `shots` summed and signed by the trace's
// polarity, from frame `leadIn` on: its own channel must fit best, within the noise of the shots
// (100 to 300 counts each).
inline void ExpectTracesFitTheirChannels(const SeismicRecord& r, const std::filesystem::path& truthDir,
                                         const std::vector<int>& shots, int leadIn) {
  constexpr int kChannels = 24;
  std::vector<std::array<BoardTruth, 2>> truth(shots.size());
  for (size_t s = 0; s < shots.size(); ++s) {
    for (int b = 0; b < 2; ++b) ASSERT_TRUE(ReadBoardTruth(truthDir, shots[s], b, &truth[s][b])) << shots[s];
  }
  for (unsigned i = 0; i < r.Traces->GetCount(); ++i) {
    const Trace& trace = *r.Traces->Item(i);
    const double sign = trace.MapItem.polarity < 0 ? -1.0 : 1.0;
    int best = 0;
    double bestRms = std::numeric_limits<double>::max(), ownRms = 0;
    for (int c = 1; c <= kChannels; ++c) {
      double sum = 0;
      for (size_t k = 0; k < trace.Samples.size(); ++k) {
        double expected = 0;
        for (const auto& shot : truth) expected += shot[static_cast<size_t>((c - 1) / 12)].At(leadIn + static_cast<int>(k), (c - 1) % 12);
        const double d = trace.Samples[k] - sign * expected;
        sum += d * d;
      }
      const double rms = std::sqrt(sum / static_cast<double>(trace.Samples.size()));
      if (rms < bestRms) {
        bestRms = rms;
        best = c;
      }
      if (c == trace.MapItem.channel) ownRms = rms;
    }
    EXPECT_EQ(best, trace.MapItem.channel) << "trace " << i;
    EXPECT_LT(ownRms, 300.0 * std::sqrt(static_cast<double>(shots.size())) * 1.5) << "trace " << i;
  }
}

}  // namespace acq_test
