// boardsim's answer to "status" ("ok shot N 0:0x05 1:0x05 2:0x05") read: the shot number it has
// reached and each board's status word. The boards' truth that the end-to-end tests and
// benchmarks of the real program check the window against.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace quarlo_test {

struct BoardsimStatus {
  // The board status word's bits.
  static constexpr unsigned kArm = 0x01;
  static constexpr unsigned kTrig = 0x02;
  static constexpr unsigned kSampling = 0x04;
  static constexpr unsigned kLatchedTrig = 0x10;

  int shot = -1;               // -1 when the answer was no status
  std::vector<unsigned> words;  // board b's status word at index b

  bool Has(int board, unsigned bits) const {
    return board >= 0 && static_cast<size_t>(board) < words.size() &&
           (words[static_cast<size_t>(board)] & bits) == bits;
  }
  // The board holds an arm.
  bool Armed(int board) const { return Has(board, kArm); }
  // The board holds an arm given after its last shot: arming clears the trigger latch, which a
  // shot sets and a disarm keeps.
  bool ArmedAnew(int board) const { return Armed(board) && !Has(board, kLatchedTrig); }
};

inline BoardsimStatus ParseBoardsimStatus(const std::string& reply) {
  BoardsimStatus status;
  if (reply.rfind("ok shot ", 0) != 0) return status;
  char* end = nullptr;
  status.shot = static_cast<int>(std::strtol(reply.c_str() + 8, &end, 10));
  // Each board as " B:0xWORD", in board order.
  for (size_t at = reply.find(':', 8); at != std::string::npos; at = reply.find(':', at + 1)) {
    status.words.push_back(static_cast<unsigned>(std::strtoul(reply.c_str() + at + 1, nullptr, 16)));
  }
  return status;
}

}  // namespace quarlo_test
