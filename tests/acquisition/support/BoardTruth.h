// The noise-free parts of a shot as boardsim --dump-truth writes them per board: the signal of
// every frame and slot (lead-in frames first) and each channel's DC offset.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace acq_test
