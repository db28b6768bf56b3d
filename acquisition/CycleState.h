// What the nine states of the acquisition cycle share on top of the state base: the machine's
// setup, record and rules, the controller, the status line, queued events and commands, the
// "back to rest" rule and the two arm sequences.
#pragma once

#include "acquisition/State.h"
#include "acquisition/StatusMessage.h"

class AcquisitionController;
class AcquisitionRules;
class AcquisitionSetup;
class SeismicRecord;

class CycleState : public State {
 public:
  using State::State;

 protected:
  AcquisitionController& Controller() const;
  AcquisitionSetup& AcqSetup() const;
  SeismicRecord& Record() const;
  AcquisitionRules* Rules() const;

  // The status field: the text through the translation lookup, then the colours.
  void Status(const char* text, AcqColour background, AcqColour foreground);
  // A menu command queued on the target (the acquisition window, or up to the main window).
  void QueueCommand(int id, int value = 0);
  // An EVT_ACQ_COMMAND event queued on the target.
  void QueueEvent(int code, int value = 0);
  // EVENT_FAILURE queued on the target for a failure whose cause the operator has been shown.
  void QueueFailureShown(int value = 0);
  // The main window brings the record window, its views and menus up to date.
  void Refresh();
  // The target window repainted at once.
  void Repaint();

  // No trace holds stacked data of its own.
  bool RecordEmpty() const;
  // IDLE when the record is empty, else NOT_ARMED.
  int Rest() const;
  // Rest after a failed save: an empty record (a common-offset shot already stored as trace
  // files) is marked unmodified, there being nothing left in memory to save again.
  int RestAfterFailedSave();
  // The stack in memory saved from NOT_ARMED (EVENT_FORCE_SAVE queued); IDLE when it is empty.
  int SaveStack();
  // The rules carry out the common-offset survey (they store the traces themselves).
  bool CommonOffset() const;

  // Arm sequence A: the rules prepare the record and send the set-up, then the controller arms.
  // False after "ARM: failed!", a disarm and the failed-arm line.
  bool ArmSequenceA();
  // Arm sequence B (data in memory): the record's set-up sent again, then the controller arms;
  // the record keeps its traces and the shot count. False after a disarm and the failed-arm line.
  bool ArmSequenceB();
  // After a refused arm: "ARM: failed!", a disarm, and the red "ERROR: Arm failed!" line, now
  // and again after the entry of the next state, so that a failed arm stays visible. False.
  bool ArmFailed();
};
