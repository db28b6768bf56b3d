// The enabling rule of the main window's commands.
#include "display/CommandRules.h"

#include <wx/defs.h>

#include "display/QuarloIds.h"

namespace CommandRules {

namespace {

// Decides from a snapshot of the active child window whether a command may run, and lists the
// commands so decided. IsEnabled first reduces the snapshot to a few flags and then picks one
// condition per group of ids; it keeps no state, so the answer is only as current as the snapshot.
// The ids in this array and the case labels of the switch match one for one and have to be changed
// together, because an id without a case falls through to the default and is enabled.
constexpr int kGoverned[] = {
    wxID_CLOSE,          ID_CLOSE_ALL,         wxID_SAVE,
    wxID_SAVEAS,         wxID_PRINT,           ID_EDIT_HEADER_INFO,
    ID_EDIT_LOCATIONS,   ID_GOTO_TRACE,        ID_REPLACE_TRACE,
    ID_VELOCITY_ANALYSIS, ID_SETUP_SAMPLING,   ID_SETUP_TRIG,
    ID_SETUP_NOISE_MONITOR, ID_SETUP_FILTERS,  ID_SETUP_RECEIVER_SPREAD,
    ID_SETUP_LAYOUT_GEOMETRY, ID_SETUP_HEADER_INFO, ID_ARM,
    ID_GEOPHONE_TEST,    ID_FORCE_TRIG,        ID_DISARM,
    ID_AUTO_PICK,        ID_CLEAR_PICKS,       ID_FIR_FILTER,
    ID_MOVING_AVERAGE,   ID_UNFILTER,          ID_CROSS_CORRELATE,
};

}  // namespace

bool IsEnabled(int id, const ActiveChild& child) {
  const bool any = child.kind != ActiveChild::Kind::None;
  // The state counts only for an acquisition window: state 3 or 4 there makes it busy, while the
  // same number in a record window's snapshot is ignored.
  const bool acquisition = child.kind == ActiveChild::Kind::Acquisition;
  // Armed or acquiring: past NOT_ARMED.
  const bool busy = acquisition && child.state > kStateNotArmed;
  // A record that processing may change: never a project's, whose traces live in trace files.
  const bool processable = any && child.hasRecord && !child.project;

  switch (id) {
    case wxID_CLOSE:
    case ID_CLOSE_ALL:
    case wxID_PRINT:
    case ID_VELOCITY_ANALYSIS:
    case ID_EDIT_HEADER_INFO:
    case ID_EDIT_LOCATIONS:
    case wxID_SAVEAS:
      return any;
    case wxID_SAVE:
      return any && child.hasRecord && child.modified;
    case ID_GOTO_TRACE:
      return any && !busy;
    case ID_REPLACE_TRACE:
      return acquisition && child.hasRecord && child.project;
    case ID_SETUP_SAMPLING:
    case ID_SETUP_TRIG:
    case ID_SETUP_NOISE_MONITOR:
    case ID_SETUP_FILTERS:
    case ID_SETUP_RECEIVER_SPREAD:
    case ID_SETUP_LAYOUT_GEOMETRY:
    case ID_SETUP_HEADER_INFO:
      // True without any child window as well; only an active record window turns the setup
      // commands off.
      return child.kind != ActiveChild::Kind::Record;
    case ID_ARM:
      // Also true with no child window or with a record window, since neither can be busy.
      return !busy;
    case ID_GEOPHONE_TEST:
      return acquisition && child.state == kStateIdle;
    case ID_FORCE_TRIG:
    case ID_DISARM:
      return busy;
    case ID_AUTO_PICK:
    case ID_CLEAR_PICKS:
      return processable;
    // Filtering or correlating a record that is being stacked would corrupt the stack.
    case ID_FIR_FILTER:
    case ID_MOVING_AVERAGE:
    case ID_UNFILTER:
    case ID_CROSS_CORRELATE:
      return processable && !busy;
    default:
      return true;
  }
}

std::span<const int> GovernedCommands() { return kGoverned; }

}  // namespace CommandRules
