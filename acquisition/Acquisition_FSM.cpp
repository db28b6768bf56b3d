// The acquisition state machine.
#include "acquisition/Acquisition_FSM.h"

#include <wx/log.h>

#include <mutex>
#include <string_view>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/ArmPending.h"
#include "acquisition/Armed.h"
#include "acquisition/DataPending.h"
#include "acquisition/Idle.h"
#include "acquisition/NotArmed.h"
#include "acquisition/Saving.h"
#include "acquisition/StatusMessage.h"
#include "acquisition/Testing.h"
#include "acquisition/Transferring.h"
#include "acquisition/Triggered.h"

namespace {

// The one lock of every state machine's actions: tried, never waited for, so the GUI thread
// never blocks on it; recursive, so that an action may lead to another DoAction on its thread.
std::recursive_mutex& ActionLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Codes with a meaning for the states; the unused numbers (12, 24 and any other) reach none.
bool IsStateEvent(int code) {
  return code != EVENT_REFRESH_VIEWS && code != EVENT_TRACES_STORED &&
         std::string_view(AcquisitionEventName(code)) != "EVENT_UNKNOWN";
}

// The nine states of the acquisition cycle, in identifier order.
std::vector<std::unique_ptr<State>> CycleStates(Acquisition_FSM* machine) {
  std::vector<std::unique_ptr<State>> states;
  states.push_back(std::make_unique<Idle>(machine));
  states.push_back(std::make_unique<NotArmed>(machine));
  states.push_back(std::make_unique<ArmPending>(machine));
  states.push_back(std::make_unique<Armed>(machine));
  states.push_back(std::make_unique<Triggered>(machine));
  states.push_back(std::make_unique<Transferring>(machine));
  states.push_back(std::make_unique<DataPending>(machine));
  states.push_back(std::make_unique<Saving>(machine));
  states.push_back(std::make_unique<Testing>(machine));
  return states;
}

}  // namespace

Acquisition_FSM::Acquisition_FSM(wxEvtHandler* target, StatusMessage* status, AcquisitionSetup* setup,
                                 SeismicRecord* record, AcquisitionRules* rules, AcquisitionRepaint* repaint)
    : Acquisition_FSM(target, status, setup, record, rules, StateFactory(CycleStates), repaint) {}

Acquisition_FSM::Acquisition_FSM(wxEvtHandler* target, StatusMessage* status, AcquisitionSetup* setup,
                                 SeismicRecord* record, AcquisitionRules* rules,
                                 const StateFactory& makeStates, AcquisitionRepaint* repaint)
    : target_(target),
      status_(status),
      setup_(setup),
      record_(record),
      rules_(rules),
      repaint_(repaint ? repaint : dynamic_cast<AcquisitionRepaint*>(target)) {
  states_.emplace_back();
  for (std::unique_ptr<State>& state : makeStates(this)) {
    wxASSERT_MSG(state && state->Id() == static_cast<int>(states_.size()), "states in identifier order");
    states_.push_back(std::move(state));
  }
  wxASSERT_MSG(states_.size() > 1, "a machine needs a first state");
  current_.store(states_.at(1).get());
  std::lock_guard<std::recursive_mutex> lock(ActionLock());
  running_ = true;
  current_.load()->Enter();
  ShowPendingLines();
  RunDeferred();
  running_ = false;
}

Acquisition_FSM::~Acquisition_FSM() = default;

void Acquisition_FSM::PostEvent(int code) { PostEvent(EVT_ACQ_COMMAND, code, 0); }

void Acquisition_FSM::PostEvent(wxEventType type, int id, int value) {
  wxCommandEvent event(type, id);
  event.SetInt(value);
  PostEvent(event);
}

void Acquisition_FSM::PostEvent(const wxCommandEvent& event) {
  // The window learns that the request is its state machine's, not a key's or a menu's.
  wxEvent* queued = event.Clone();
  if (!queued->GetEventObject()) queued->SetEventObject(target_);
  wxQueueEvent(target_, queued);
}

bool Acquisition_FSM::DoAction(int code) {
  wxCommandEvent event = MakeAcquisitionEvent(code);
  return DoAction(event);
}

bool Acquisition_FSM::DoAction(wxCommandEvent& event) {
  std::unique_lock<std::recursive_mutex> lock(ActionLock(), std::try_to_lock);
  if (!lock.owns_lock()) {
    wxLogMessage("Missed event: %s:%04X", GetStateName(), static_cast<unsigned>(event.GetId()));
    return false;
  }
  if (running_) {
    // A modal box's event loop inside an action: the event waits for the action's end.
    wxLogMessage("Deferred event: %s:%04X", GetStateName(), static_cast<unsigned>(event.GetId()));
    deferred_.push_back(std::unique_ptr<wxCommandEvent>(static_cast<wxCommandEvent*>(event.Clone())));
    return true;
  }
  running_ = true;
  Run(event);
  RunDeferred();
  running_ = false;
  return true;
}

void Acquisition_FSM::RunDeferred() {
  while (!deferred_.empty()) {
    std::unique_ptr<wxCommandEvent> next = std::move(deferred_.front());
    deferred_.pop_front();
    Run(*next);
  }
}

void Acquisition_FSM::Run(wxCommandEvent& event) {
  State* state = current_.load();
  const int code = event.GetId();
  wxLogMessage("DoAction: %s:%04X", state->Name(), static_cast<unsigned>(code));
  if (!IsStateEvent(code)) return;
  if (code == EVENT_STOP_AND_SAVE) {
    autoArmStopped_ = true;
  } else if (code == EVENT_USER_ARM) {
    autoArmStopped_ = false;
  } else if ((code == EVENT_ARM || code == EVENT_EXTERNAL_ARM) && autoArmStopped_) {
    // After a stop and save only the operator arms again, not the re-arm nor the arm input.
    wxLogMessage("Automatic arm dropped after stop and save");
    return;
  }
  if (code == EVENT_SAVED && state->Id() >= NOT_ARMED && state->Id() <= DATA_PENDING && rules_) {
    // No save was asked for from here: the operator saved the record in memory (File > Save,
    // Save As). SAVING's answer goes to the rules' Post_Save, and IDLE and TESTING see the
    // geophone test's record saved, not the acquisition's.
    rules_->RecordWritten();
  }
  const int next = state->DoAction(event);
  if (next > 0 && next < static_cast<int>(states_.size())) {
    state->Exit();
    State* entered = states_[static_cast<size_t>(next)].get();
    current_.store(entered);
    wxLogMessage("New state: %s", entered->Name());
    entered->Enter();
  } else if (next > 0) {
    wxLogMessage("%s: no state %d to go to", state->Name(), next);
  }
  ShowPendingLines();
}

void Acquisition_FSM::ShowAfterEntry(const wxString& text, const wxColour& background,
                                     const wxColour& foreground) {
  afterEntry_.push_back({text, background, foreground});
}

void Acquisition_FSM::ShowPendingLines() {
  std::vector<PendingLine> lines;
  lines.swap(afterEntry_);
  if (!status_) return;
  for (const PendingLine& line : lines) status_->Show(line.text, line.background, line.foreground);
}

int Acquisition_FSM::GetStateId() const { return current_.load()->Id(); }

const char* Acquisition_FSM::GetStateName() const { return current_.load()->Name(); }

void Acquisition_FSM::Repaint() {
  if (repaint_) repaint_->Repaint();
}
