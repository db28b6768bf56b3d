// States 1 to 9 for an acquisition window's state machine in window tests: each action is
// recorded (code and value), and an event whose value is a state identifier moves the machine
// there; nothing touches the driver.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "acquisition/Acquisition_FSM.h"
#include "acquisition/State.h"

namespace quarlo_test {

struct FakeStateLog {
  std::vector<std::pair<int, int>> actions;  // (code, value) in order
  std::vector<wxString> texts;               // each action's event text, in the same order

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& a : actions) codes.push_back(a.first);
    return codes;
  }

  int Count(int code) const {
    int n = 0;
    for (const auto& a : actions) n += a.first == code;
    return n;
  }
};

class FakeState : public State {
 public:
  FakeState(Acquisition_FSM* machine, int id, FakeStateLog* log)
      : State(machine, Names()[id - 1], id), log_(log) {}

  int DoAction(wxCommandEvent& event) override {
    log_->actions.emplace_back(event.GetId(), event.GetInt());
    log_->texts.push_back(event.GetString());
    const int target = event.GetInt();
    return target >= IDLE && target <= TESTING ? target : 0;
  }

 private:
  static const char* const* Names() {
    static const char* const names[] = {"IDLE",         "NOT_ARMED",    "ARM_PENDING",
                                        "ARMED",        "TRIGGERED",    "TRANSFERRING",
                                        "DATA_PENDING", "SAVING",       "TESTING"};
    return names;
  }
  FakeStateLog* log_;
};

// The factory of the nine fake states, all recording into `log`.
inline Acquisition_FSM::StateFactory FakeStates(FakeStateLog* log) {
  return [log](Acquisition_FSM* machine) {
    std::vector<std::unique_ptr<State>> states;
    for (int id = IDLE; id <= TESTING; ++id) states.push_back(std::make_unique<FakeState>(machine, id, log));
    return states;
  };
}

}  // namespace quarlo_test
