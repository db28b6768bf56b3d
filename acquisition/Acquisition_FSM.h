// The acquisition state machine: states 1 to 9, one of them current, driven one event at a time
// on the GUI thread. Every event and command it queues goes to its target (the acquisition
// window) through wx's pending-event queue; other threads only queue events to it.
#pragma once

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/AcquisitionEventSink.h"
#include "acquisition/State.h"

class AcquisitionRepaint;
class AcquisitionRules;
class AcquisitionSetup;
class SeismicRecord;
class StatusMessage;

class Acquisition_FSM : public AcquisitionEventSink {
 public:
  // Makes the machine's states; entry i of the list has identifier i + 1.
  using StateFactory = std::function<std::vector<std::unique_ptr<State>>(Acquisition_FSM* machine)>;

  // Stores the pointers (none owned), makes the states and enters the first one at once, without
  // a "New state" line. The repaint target defaults to the target when it implements one.
  Acquisition_FSM(wxEvtHandler* target, StatusMessage* status, AcquisitionSetup* setup,
                  SeismicRecord* record, AcquisitionRules* rules, const StateFactory& makeStates,
                  AcquisitionRepaint* repaint = nullptr);
  // The acquisition cycle's nine states, IDLE to TESTING (the rules are needed by them).
  Acquisition_FSM(wxEvtHandler* target, StatusMessage* status, AcquisitionSetup* setup,
                  SeismicRecord* record, AcquisitionRules* rules, AcquisitionRepaint* repaint = nullptr);
  // Deletes the states, which stop and join their polls and timers; no exit action runs.
  ~Acquisition_FSM() override;
  Acquisition_FSM(const Acquisition_FSM&) = delete;
  Acquisition_FSM& operator=(const Acquisition_FSM&) = delete;

  // Queue on the target; any thread.
  void PostEvent(int code) override;
  void PostEvent(wxEventType type, int id, int value) override;
  void PostEvent(const wxCommandEvent& event) override;

  // Processes one event now: the current state's action, then on a change of state the old
  // state's exit, "New state: %s" and the new state's entry. An event that arrives on the GUI
  // thread while an action runs (from a modal box's event loop) is run after that action and its
  // transition. False only when another thread holds the machine: the event is missed.
  bool DoAction(wxCommandEvent& event);
  bool DoAction(int code);

  int GetStateId() const;
  State* GetState() const { return current_.load(); }
  const char* GetStateName() const;
  bool IsStateAbove(int id) const { return GetStateId() > id; }

  wxEvtHandler* Target() const { return target_; }
  StatusMessage* Status() const { return status_; }
  AcquisitionSetup* Setup() const { return setup_; }
  SeismicRecord* Record() const { return record_; }
  AcquisitionRules* Rules() const { return rules_; }
  // Repaints the target window, when it can be repainted.
  void Repaint();

  // A status line shown again once the transition of the running action is over, after the
  // entry of the state it leads to (which writes its own line first).
  void ShowAfterEntry(const wxString& text, const wxColour& background, const wxColour& foreground);
  // Set by EVENT_STOP_AND_SAVE, cleared when the operator arms (EVENT_USER_ARM): while set,
  // every automatic EVENT_ARM is dropped, so that nothing arms again behind a stop and save.
  bool AutoArmStopped() const { return autoArmStopped_; }

 private:
  // The state's action and the transition it asks for.
  void Run(wxCommandEvent& event);
  // The events that arrived during the actions, in their order.
  void RunDeferred();
  // The lines left by ShowAfterEntry, shown now.
  void ShowPendingLines();

  wxEvtHandler* target_;
  StatusMessage* status_;
  AcquisitionSetup* setup_;
  SeismicRecord* record_;
  AcquisitionRules* rules_;
  AcquisitionRepaint* repaint_;
  std::vector<std::unique_ptr<State>> states_;  // entry 0 empty, entry i has identifier i
  std::atomic<State*> current_{nullptr};
  bool running_ = false;  // an action runs (read and written under the action lock)
  bool autoArmStopped_ = false;
  struct PendingLine {
    wxString text;
    wxColour background, foreground;
  };
  std::vector<PendingLine> afterEntry_;
  std::deque<std::unique_ptr<wxCommandEvent>> deferred_;
};
