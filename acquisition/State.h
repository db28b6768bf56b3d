// The common base of the acquisition states: entry, exit and event actions, the polling thread a
// state owns, and the error and board checks the states share.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <memory>
#include <vector>

#include "acquisition/NotifyThread.h"
#include "records/StatusCodes.h"

class Acquisition_FSM;

// The state identifiers, ordered so that above IDLE means data in memory or more, and above
// NOT_ARMED armed or acquiring.
enum AcquisitionStateId {
  IDLE = 1,
  NOT_ARMED = 2,
  ARM_PENDING = 3,
  ARMED = 4,
  TRIGGERED = 5,
  TRANSFERRING = 6,
  DATA_PENDING = 7,
  SAVING = 8,
  TESTING = 9,
};

class State {
 public:
  State(Acquisition_FSM* machine, const char* name, int id);
  // Stops and joins a poll that still runs (no event follows).
  virtual ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual void Enter() {}
  virtual void Exit() {}
  // The next state's identifier, or 0 to stay. The default re-enters the state.
  virtual int DoAction(wxCommandEvent& event);

  Acquisition_FSM* Machine() const { return machine_; }
  const char* Name() const { return name_; }
  int Id() const { return id_; }

  // Starts a poll made by `factory` on `target` at low priority and keeps it as the state's
  // worker (a worker still running is stopped first). Null when no thread could be made.
  NotifyThread* StartThread(NotifyThread::Factory factory, wxEvtHandler* target);
  // Stops the worker and waits for its end; true when it was still running (then after a
  // 100 ms pause). An ended worker is only joined. Either way the worker is forgotten.
  bool KillThread();
  // True when `event` is the final event of the state's own worker, which is then joined and
  // forgotten; an event of an earlier poll gives false.
  bool TakePollEvent(const wxCommandEvent& event);
  NotifyThread* Worker() const { return worker_.get(); }
  // Set while a poll started by the state has not ended or been stopped (GUI thread only).
  bool PollGuard() const { return guard_; }

  // "WARNING!" in gold or "ERROR!" in red by the code, the status-code box, then a clear field.
  void ShowError(StatusCode code, const wxString& text);
  // True when every measurement board is online (or the data are simulated); otherwise the red
  // "ERROR: Arm failed!" line and the boards-offline box, and false.
  bool CheckBoardsOnline();
  // The red status line `status` and the boards-offline box: about arming, or, `whileArmed`,
  // about boards that went away under an armed instrument.
  void ShowBoardsOffline(const wxString& status, bool whileArmed = false);
  // The red status line `status` and the boards box naming the boards that refused the arm
  // (arming), lost it while armed (`whileArmed`), or lost it or restarted while the shot was being
  // recorded or sent (`shot`). Without named boards the boards-offline box as above.
  enum class ArmLoss { Arming, WhileArmed, Shot };
  void ShowArmLost(const wxString& status, ArmLoss when, const std::vector<int>& boards);

 private:
  void JoinWorker();

  Acquisition_FSM* machine_;
  const char* name_;
  int id_;
  std::unique_ptr<NotifyThread> worker_;
  bool guard_ = false;
};
