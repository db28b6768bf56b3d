// CursorAcceleration: the step of the cursor keys and the cursor's movement.
#include "display/CursorAcceleration.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// Turns repeated key presses into a growing step and applies a step to a cursor position. The
// press count and step persist between calls until Reset, and both advance even while acceleration
// is off.
int CursorAcceleration::Press(bool accelerate, int delay, bool shift, int extent) {
  const int every = std::max(delay, 1);
  // Restarting at a multiple of the delay avoids overflow and keeps the doubling rhythm.
  presses_ = presses_ == INT_MAX ? every : presses_ + 1;
  // With delay 3 and extent 100 the third press already returns 2; a step of 64 grows to 100, not
  // 128.
  if (presses_ % every == 0 && step_ < extent) step_ = std::min(step_ * 2, extent);
  const int step = accelerate ? step_ : 1;
  return shift ? std::min(step, INT_MAX / 10) * 10 : step;
}

int MoveCursor(int position, int step, bool plus, int low, int high) {
  if (high < low) return -1;
  if (plus) {
    if (position < 0) return low;
    // 64 bits, because position plus a large Shift step can exceed int.
    const std::int64_t next = static_cast<std::int64_t>(position) + step;
    if (next < low) return low;
    if (next > high) return high;
    return static_cast<int>(next);
  }
  if (position < 0) return -1;
  const std::int64_t next = static_cast<std::int64_t>(position) - step;
  return next < low ? -1 : static_cast<int>(next);
}

CursorKeyEffect CursorKeyEffectOf(int keyCode, bool frequencyView) {
  if (keyCode == '+' || keyCode == '-') return CursorKeyEffect::Move;
  if (keyCode == '0' && frequencyView) return CursorKeyEffect::Keep;
  return CursorKeyEffect::Reset;
}
