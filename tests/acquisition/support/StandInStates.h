// Small stand-in states for the machine's core tests: nine states named as the real ones, each
// recording what reached it, showing its name on entry, and answering from a script.
// EVENT_SELECT_POSITION with a state identifier as value goes to that state.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/State.h"
#include "acquisition/StateTimeout.h"
#include "acquisition/StatusMessage.h"

namespace acq_test {

class ScriptedState : public State {
 public:
  using Action = std::function<int(ScriptedState& state, wxCommandEvent& event)>;

  ScriptedState(Acquisition_FSM* machine, const char* name, int id) : State(machine, name, id) {}

  void Enter() override {
    ++enters;
    if (StatusMessage* status = Machine()->Status()) {
      status->Show(Name(), ColourOf(AcqColour::Green), ColourOf(AcqColour::Black));
    }
    if (onEnter) onEnter(*this);
  }
  void Exit() override { ++exits; }
  int DoAction(wxCommandEvent& event) override {
    received.push_back(event.GetId());
    const auto scripted = script.find(event.GetId());
    if (scripted != script.end()) return scripted->second(*this, event);
    if (event.GetId() == EVENT_SELECT_POSITION) return event.GetInt();
    return fallback;
  }

  std::map<int, Action> script;
  std::function<void(ScriptedState&)> onEnter;
  int fallback = 0;  // the answer to a code without a script
  std::vector<int> received;
  int enters = 0;
  int exits = 0;
  StateTimeout timeout{this};
};

// The nine stand-ins for a machine; `made` receives them by identifier (entry 0 empty).
inline Acquisition_FSM::StateFactory StandIns(std::vector<ScriptedState*>* made) {
  return [made](Acquisition_FSM* machine) {
    static const char* const kNames[] = {"IDLE",         "NOT_ARMED",    "ARM_PENDING",
                                         "ARMED",        "TRIGGERED",    "TRANSFERRING",
                                         "DATA_PENDING", "SAVING",       "TESTING"};
    std::vector<std::unique_ptr<State>> states;
    made->assign(1, nullptr);
    for (int id = 1; id <= 9; ++id) {
      auto state = std::make_unique<ScriptedState>(machine, kNames[id - 1], id);
      made->push_back(state.get());
      states.push_back(std::move(state));
    }
    return states;
  };
}

// An EVT_ACQ_COMMAND event with a value.
inline wxCommandEvent Event(int code, int value = 0) { return MakeAcquisitionEvent(code, value); }

}  // namespace acq_test
