// The time-out of a pending external arm: a one-shot timer of the state that waits for the arm
// input, which queues EVENT_ARM_TIMEOUT on the state's machine when it fires. Starting it again
// restarts the full time; it stops when the state is destroyed.
#pragma once

#include <wx/timer.h>

class State;

class StateTimeout : public wxTimer {
 public:
  explicit StateTimeout(State* owner) : owner_(owner) {}
  ~StateTimeout() override { Stop(); }

  void Notify() override;

 private:
  State* owner_;  // the state holding the timer
};
