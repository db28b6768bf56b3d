// The acquisition keys as one table, and the routing of acquisition events through a handler
// chain.
#include "acquisition/AcquisitionEvtHandler.h"

#include <wx/log.h>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/Acquisition_FSM.h"

namespace {

constexpr int kAnyKey = -1;
constexpr int kAnyState = 0;

// Which modifiers a row asks for. Rows are tried top to bottom; an earlier row has taken every
// key held with a modifier that a later row leaves out.
enum class Mods { CtrlShiftAlt, Shift, Ctrl, CtrlOrAlt, None };

enum class Action {
  Pass,     // the key goes on down the chain
  Act,      // DoAction(code) at once
  Queue,    // PostEvent(code): processed after the key event
  Command,  // the menu command `code` queued on the target
};

struct KeyRow {
  int key;
  Mods mods;
  int state;
  Action action;
  int code;
  bool logged;  // the code's name is logged
};

constexpr KeyRow kKeys[] = {
    {WXK_F12, Mods::CtrlShiftAlt, kAnyState, Action::Act, EVENT_TEST_SIGNAL, true},
    {WXK_F2, Mods::Shift, kAnyState, Action::Act, EVENT_GEOPHONE_TEST, false},
    {WXK_F3, Mods::Shift, kAnyState, Action::Act, EVENT_SAVE_AS, true},
    {kAnyKey, Mods::Shift, kAnyState, Action::Pass, 0, false},
    {WXK_F2, Mods::Ctrl, kAnyState, Action::Act, EVENT_FORCE_TRIG, true},
    {WXK_F3, Mods::Ctrl, kAnyState, Action::Act, EVENT_FORCE_SAVE, true},
    {kAnyKey, Mods::CtrlOrAlt, kAnyState, Action::Pass, 0, false},
    {WXK_F2, Mods::None, kAnyState, Action::Act, EVENT_USER_ARM, true},
    {WXK_F3, Mods::None, kAnyState, Action::Act, EVENT_SAVE, true},
    {WXK_ESCAPE, Mods::None, DATA_PENDING, Action::Act, EVENT_REJECT, true},
    {WXK_ESCAPE, Mods::None, NOT_ARMED, Action::Command, ID_CLEAR_TRACES_POPUP, false},
    {WXK_ESCAPE, Mods::None, kAnyState, Action::Act, EVENT_CANCEL, true},
    {WXK_BACK, Mods::None, kAnyState, Action::Queue, EVENT_DELETE_SHOT, true},
    {WXK_RETURN, Mods::None, DATA_PENDING, Action::Act, EVENT_ACCEPT, true},
    {WXK_NUMPAD_ENTER, Mods::None, DATA_PENDING, Action::Act, EVENT_ACCEPT, true},
};

bool ModsMatch(Mods mods, bool ctrl, bool shift, bool alt) {
  switch (mods) {
    case Mods::CtrlShiftAlt:
      return ctrl && shift && alt;
    case Mods::Shift:
      return shift;
    case Mods::Ctrl:
      return ctrl;
    case Mods::CtrlOrAlt:
      return ctrl || alt;
    case Mods::None:
      return true;
  }
  return false;
}

}  // namespace

bool AcquisitionEvtHandler::ProcessEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CHAR) {
    if (HandleKey(static_cast<const wxKeyEvent&>(event))) return true;
  } else if (type == EVT_ACQ_COMMAND) {
    wxLogMessage("EVT_ACQ_COMMAND: %02X", static_cast<unsigned>(event.GetId()));
    if (machine_->DoAction(static_cast<wxCommandEvent&>(event))) return true;
  }
  return wxEvtHandler::ProcessEvent(event);
}

bool AcquisitionEvtHandler::HandleKey(const wxKeyEvent& key) {
  const int code = key.GetKeyCode();
  const int state = machine_->GetStateId();
  for (const KeyRow& row : kKeys) {
    if (row.key != kAnyKey && row.key != code) continue;
    if (!ModsMatch(row.mods, key.ControlDown(), key.ShiftDown(), key.AltDown())) continue;
    if (row.state != kAnyState && row.state != state) continue;
    if (row.logged) wxLogMessage("%s", AcquisitionEventName(row.code));
    switch (row.action) {
      case Action::Pass:
        return false;
      case Action::Act:
        machine_->DoAction(row.code);
        return true;
      case Action::Queue:
        machine_->PostEvent(row.code);
        return true;
      case Action::Command:
        machine_->PostEvent(wxEVT_MENU, row.code, 0);
        return true;
    }
  }
  return false;
}
