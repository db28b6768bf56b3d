// The simulator's truth of a geophone test and the rows of the report: each channel's phone
// from the truth dump, the report's channel table, the newest shot of the dump.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace quarlo_test {

// One channel's phone as the truth dump gives it.
struct Phone {
  double hz = 0, damping = 0, amplitude = 0, firstArrival = 0;
  double waveletHz = 0;  // peak frequency of the shot's body-wave wavelets
};

// Every channel of a board's shot from the truth text.
inline std::vector<Phone> ReadPhones(const std::filesystem::path& dir, int shot, int board) {
  char name[64];
  std::snprintf(name, sizeof name, "shot%04d_board%d.txt", shot, board);
  std::ifstream text(dir / name);
  std::vector<Phone> phones;
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("channel ", 0) != 0) continue;
    Phone p;
    auto value = [&line](const std::string& key) {
      const size_t at = line.find(" " + key + " ");
      return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + key.size() + 2);
    };
    p.hz = value("geophone_hz");
    p.damping = value("damping");
    p.amplitude = value("geophone_amp");
    p.firstArrival = value("first_arrival");
    p.waveletHz = value("wavelet_hz");
    phones.push_back(p);
  }
  return phones;
}

// Every channel of a shot on the first `boards` boards, board 0's first.
inline std::vector<Phone> ReadPhonesOfBoards(const std::filesystem::path& dir, int shot, int boards) {
  std::vector<Phone> phones;
  for (int b = 0; b < boards; ++b) {
    const std::vector<Phone> board = ReadPhones(dir, shot, b);
    phones.insert(phones.end(), board.begin(), board.end());
  }
  return phones;
}

inline std::vector<Phone> ReadPhonesOfTwoBoards(const std::filesystem::path& dir, int shot) {
  return ReadPhonesOfBoards(dir, shot, 2);
}

// The rows of the report's channel table: channel -> (peak, frequency, damping), and whether
// the channel responded (a row reading "no response" has neither frequency nor damping).
struct Row {
  double peak = 0, hz = 0, damping = 0;
  bool responded = true;
};
inline std::map<int, Row> ReportRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::map<int, Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    int channel = 0, index = 0;
    Row r;
    if (std::sscanf(line.c_str(), "%d %lf @%d %lf %lf", &channel, &r.peak, &index, &r.hz, &r.damping) == 5) {
      rows[channel] = r;
    } else if (line.find("no response") != std::string::npos &&
               std::sscanf(line.c_str(), "%d %lf @%d", &channel, &r.peak, &index) == 3) {
      r.responded = false;
      rows[channel] = r;
    }
  }
  return rows;
}

// The newest shot number among the truth files of board 0.
inline int LatestShot(const std::filesystem::path& dir) {
  int latest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    int shot = 0, board = 0;
    if (std::sscanf(entry.path().filename().string().c_str(), "shot%d_board%d.txt", &shot, &board) == 2 && board == 0) {
      latest = std::max(latest, shot);
    }
  }
  return latest;
}

}  // namespace quarlo_test
