// The state base: polls, error display and the boards-online check.
#include "acquisition/State.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/StatusMessage.h"
#include "records/ErrorMessage.h"

namespace {

// Gives a state one background poll at a time, and pairs a coloured status line with a message box
// for failures. A started poll gets a fresh number; it ends either through the final event that
// carries this number or through a kill, and both ways join the thread, drop it and clear the
// guard. The displays write the status line first, where the machine has one, and then open the
// box, whose text depends on when the boards were lost.
std::atomic<int> gPollNumber{0};

constexpr int kKillPauseMs = 100;

}  // namespace

State::State(Acquisition_FSM* machine, const char* name, int id) : machine_(machine), name_(name), id_(id) {}

State::~State() {
  // Without this request the join would last until the poll ended by itself.
  if (worker_) worker_->RequestStop();
  JoinWorker();
}

int State::DoAction(wxCommandEvent&) { return id_; }

void State::JoinWorker() {
  if (!worker_) return;
  // The wait comes before the reset because the object must outlive the thread running in it.
  worker_->Wait();
  worker_.reset();
}

NotifyThread* State::StartThread(NotifyThread::Factory factory, wxEvtHandler* target) {
  if (worker_) KillThread();
  wxLogMessage("%s", _("StartThread"));
  std::unique_ptr<NotifyThread> thread(factory(target));
  if (!thread) return nullptr;
  // Set before Run(), so the thread starts with its final number. All states share the counter: if
  // one poll gets 7, the next gets 8 in whichever state it starts, and an event still queued from
  // poll 7 cannot match it.
  thread->SetNumber(++gPollNumber);
  // On failure the local pointer deletes the thread object, and the state is left without a worker
  // and with the guard down.
  if (!thread->Run()) return nullptr;
  worker_ = std::move(thread);
  guard_ = true;
  return worker_.get();
}

bool State::KillThread() {
  if (!worker_) return false;
  const bool wasRunning = worker_->RequestStop();
  if (wasRunning) wxLogMessage("%s", _("KillThread"));
  JoinWorker();
  guard_ = false;
  if (wasRunning) std::this_thread::sleep_for(std::chrono::milliseconds(kKillPauseMs));
  return wasRunning;
}

bool State::TakePollEvent(const wxCommandEvent& event) {
  // No worker means the poll was killed while its event was still queued; a different number means
  // a later poll has taken its place. Such an event leaves the current worker and the guard
  // untouched.
  if (!worker_ || event.GetInt() != worker_->Number()) return false;
  JoinWorker();
  guard_ = false;
  return true;
}

void State::ShowError(StatusCode code, const wxString& text) {
  StatusMessage* status = machine_->Status();
  if (status) {
    if (IsErrorStatus(code)) {
      status->Show(_("ERROR!"), ColourOf(AcqColour::Red), ColourOf(AcqColour::Black));
    } else {
      status->Show(_("WARNING!"), ColourOf(AcqColour::Gold), ColourOf(AcqColour::Black));
    }
  }
  ShowErrorMessage(code, text);
  // Runs after the box call has returned; without a status field the box alone reports the error.
  if (status) status->Clear();
}

bool State::CheckBoardsOnline() {
  if (AcquisitionController::GetInstance()->IsOnline()) return true;
  ShowBoardsOffline(_("ERROR: Arm failed!"));
  return false;
}

void State::ShowBoardsOffline(const wxString& text, bool whileArmed) {
  if (StatusMessage* status = machine_->Status()) {
    status->Show(text, ColourOf(AcqColour::Red), ColourOf(AcqColour::Black));
  }
  const wxString message =
      whileArmed ? _("The measurement boards went away while\nthe instrument was armed: it is no longer "
                     "armed.\nArm again once all boards are back.\n\nMore information is available on "
                     "the About\npage from the Help menu.")
                 : _("All measurement boards must be available\nwhen arming the instrument.\n\nMore "
                     "information is available on the About\npage from the Help menu.");
  CurrentAcquisitionPrompt().ShowMessage(message, _("Measurement boards are not online"),
                                         PromptIcon::Error);
}

namespace {

// "0", "0 and 2", "0, 1 and 2".
wxString BoardList(const std::vector<int>& boards) {
  wxString text;
  for (size_t i = 0; i < boards.size(); ++i) {
    // For {0, 1, 2}, i = 1 adds a comma and i = 2, where i + 1 equals the size, adds the "and"; a
    // single board gets neither.
    if (i > 0) text += i + 1 == boards.size() ? wxString(_(" and ")) : wxString(", ");
    text += wxString::Format("%d", boards[i]);
  }
  return text;
}

}  // namespace

void State::ShowArmLost(const wxString& status, ArmLoss when, const std::vector<int>& boards) {
  if (boards.empty()) {
    // With no board to name, a lost shot gets the same text as a loss while armed.
    ShowBoardsOffline(status, when != ArmLoss::Arming);
    return;
  }
  if (StatusMessage* line = machine_->Status()) {
    line->Show(status, ColourOf(AcqColour::Red), ColourOf(AcqColour::Black));
  }
  const wxString names = BoardList(boards);
  // Singular and plural are whole sentences, so that each can be translated as one piece.
  const bool one = boards.size() == 1;
  const wxString more = _("\n\nMore information is available on the About\npage from the Help menu.");
  wxString text;
  wxString caption;
  // There is no default: an ArmLoss value without a case here would show only the closing help
  // text under an empty caption.
  switch (when) {
    case ArmLoss::Arming:
      text = wxString::Format(one ? _("Arm failed: board %s did not take the arm.\nThe instrument is not armed.")
                                  : _("Arm failed: boards %s did not take the arm.\nThe instrument is not armed."),
                              names);
      caption = _("Arm failed");
      break;
    case ArmLoss::WhileArmed:
      text = wxString::Format(one ? _("Board %s went away or lost the arm while\nthe instrument was armed: it is no longer "
                                      "armed.\nArm again once all boards are back.")
                                  : _("Boards %s went away or lost the arm while\nthe instrument was armed: it is no "
                                      "longer armed.\nArm again once all boards are back."),
                              names);
      caption = _("Measurement boards are not online");
      break;
    case ArmLoss::Shot:
      text = wxString::Format(one ? _("Board %s lost the arm or restarted while the\nshot was recorded or sent: the shot "
                                      "is incomplete\nand was not stacked. Arm again to repeat it.")
                                  : _("Boards %s lost the arm or restarted while the\nshot was recorded or sent: the "
                                      "shot is incomplete\nand was not stacked. Arm again to repeat it."),
                              names);
      caption = _("Shot incomplete");
      break;
  }
  CurrentAcquisitionPrompt().ShowMessage(text + more, caption, PromptIcon::Error);
}
