// The cursor keys of the three views: '+' and '-' move a cursor by a step in pixels that doubles
// after every AccelerationDelay presses while TimelineAcceleration is on, is ten times larger
// with Shift, and returns to 1 on any other key or 500 ms after the last cursor key.
#pragma once

class CursorAcceleration {
 public:
  // The one-shot time after the last cursor key that ends a run of accelerated repeats.
  static constexpr int kResetMilliseconds = 500;

  // One '+' or '-': counts the press; at every `delay`-th press (a delay below 1 counts as 1)
  // the step doubles, but never beyond `extent` (the view's size along the cursor's axis).
  // Returns the distance to move: the step (1 without acceleration), times 10 with Shift.
  int Press(bool accelerate, int delay, bool shift, int extent);
  // Any other key, or the key timer running out.
  void Reset() {
    step_ = 1;
    presses_ = 0;
  }

  int Step() const { return step_; }
  int Presses() const { return presses_; }

 private:
  int step_ = 1;
  int presses_ = 0;
};

// A cursor position after '+' (plus) or '-' by `step`, with -1 for a hidden cursor. '+' shows a
// hidden cursor at `low` whatever the step, keeps the cursor at `low` or beyond and stops at
// `high`; '-' hides the cursor when it would pass below `low`. With high below low there is no
// room for a cursor and it stays hidden.
int MoveCursor(int position, int step, bool plus, int low, int high);

// What a key does to a view's cursor keys: '+' and '-' move the cursor (and count towards the
// acceleration); any other key resets the acceleration, except '0' in the frequency view, which
// leaves it running.
enum class CursorKeyEffect { Move, Keep, Reset };
CursorKeyEffect CursorKeyEffectOf(int keyCode, bool frequencyView);
