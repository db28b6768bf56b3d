// The instrument's keys as commands.
#include "display/KeyRules.h"

#include <wx/defs.h>

#include "display/MenuIds.h"

namespace KeyRules {

namespace {

// Menu labels' digit and Shift accelerators: key, Shift held, command.
struct Accelerator {
  int keyCode;
  bool shift;
  int command;
};
// A key may stand in the table twice, once for each Shift state: '8' alone gives ID_GOTO_TRACE,
// Shift+'8' gives ID_VELOCITY_ANALYSIS. No command here may be 0, because DigitAccelerator returns
// 0 for "no match".
constexpr Accelerator kAccelerators[] = {
    {'1', false, ID_SETUP_SAMPLING},         {'2', false, ID_SETUP_TRIG},
    {'3', false, ID_SETUP_NOISE_MONITOR},    {'4', false, ID_SETUP_FILTERS},
    {'5', false, ID_SETUP_RECEIVER_SPREAD},  {'6', false, ID_SETUP_LAYOUT_GEOMETRY},
    {'7', false, ID_SETUP_HEADER_INFO},      {'8', false, ID_GOTO_TRACE},
    {'9', false, ID_VIEW_OPTIONS},           {'0', false, ID_REPLACE_TRACE},
    {'0', true, ID_VIEW_DETAILS},            {'1', true, ID_VIEW_TOOLBAR},
    // wxGTK reports a shifted key by the first key that carries its symbol: on the evdev
    // keymaps ')' has a key of its own, so Shift+0 arrives as Shift+')'.
    {')', true, ID_VIEW_DETAILS},
    {'6', true, ID_EDIT_LOCATIONS},          {'7', true, ID_EDIT_HEADER_INFO},
    {'8', true, ID_VELOCITY_ANALYSIS},       {WXK_SPACE, true, ID_VIEW_LOGGING},
};

// Shift matters only for keypad Up and Down, which become the page keys while it is held. Filter
// calls this before it looks at the modifiers, so a modified keypad key goes on rewritten too.
int RewriteKeypad(int keyCode, bool shift) {
  switch (keyCode) {
    case WXK_NUMPAD_LEFT: return WXK_LEFT;
    case WXK_NUMPAD_RIGHT: return WXK_RIGHT;
    case WXK_NUMPAD_UP: return shift ? WXK_PAGEUP : WXK_UP;
    case WXK_NUMPAD_DOWN: return shift ? WXK_PAGEDOWN : WXK_DOWN;
    case WXK_NUMPAD_PAGEUP: return WXK_PAGEUP;
    case WXK_NUMPAD_PAGEDOWN: return WXK_PAGEDOWN;
    default: return keyCode;
  }
}

}  // namespace

FilterAction Filter(int keyCode, Modifiers modifiers) {
  FilterAction action;
  action.keyCode = RewriteKeypad(keyCode, modifiers.shift);
  // The modified keys are settled here, so Shift+F2 or Ctrl+F4 never reaches the switch below.
  // Shift is tested before Ctrl: Ctrl+Shift+F3 gives wxID_SAVEAS, while Alt+F3 gives no command.
  if (modifiers.Any()) {
    // A modified key is never consumed: Save As and the unconditional save also pass it on.
    if (modifiers.shift && action.keyCode == WXK_F3) {
      action.command = wxID_SAVEAS;
      action.log = "SAVE AS";
    } else if (modifiers.ctrl && action.keyCode == WXK_F3) {
      action.command = wxID_SAVE;
      // The value is what tells this save from plain F3, which posts the same wxID_SAVE with value
      // 0.
      action.value = 1;
      action.log = "SAVE UNCONDITIONAL";
    }
    return action;
  }
  switch (action.keyCode) {
    case WXK_F2:
      action.command = wxID_NEW;
      action.log = "New record";
      break;
    case WXK_F3:
      action.command = wxID_SAVE;
      action.log = "SAVE";
      break;
    case WXK_F4:
      action.command = wxID_PRINT;
      action.log = "PRINT";
      break;
    case WXK_F11:
      action.command = wxID_HELP;
      action.log = "HELP";
      break;
    default:
      // Returning here skips the consumed mark below, so a key without a command goes on, in its
      // rewritten form.
      return action;
  }
  action.consumed = true;
  return action;
}

VelocityAction Velocity(int keyCode, Modifiers modifiers) {
  VelocityAction action;
  // Both the main and the keypad signs count. Keypad arrows are not rewritten here, so
  // WXK_NUMPAD_LEFT matches none of the Ctrl cases below.
  const bool plus = keyCode == '+' || keyCode == WXK_NUMPAD_ADD;
  const bool minus = keyCode == '-' || keyCode == WXK_NUMPAD_SUBTRACT;
  if (modifiers.shift && (plus || minus)) {
    action.kind = VelocityKey::ShiftTraces;
    action.direction = plus ? 1 : -1;
    return action;
  }
  if (modifiers.ctrl) {
    switch (keyCode) {
      case WXK_LEFT: return {VelocityKey::EndTrace, -1};
      case WXK_RIGHT: return {VelocityKey::EndTrace, 1};
      case WXK_UP: return {VelocityKey::EndTime, -1};
      case WXK_DOWN: return {VelocityKey::EndTime, 1};
      // Other Ctrl keys fall through to the tests below: Ctrl+'+' still gives ShiftTime with +1,
      // and Ctrl+Escape still gives Escape.
      default: break;
    }
  }
  if (keyCode == WXK_ESCAPE) return {VelocityKey::Escape, 0};
  if (plus || minus) return {VelocityKey::ShiftTime, plus ? 1 : -1};
  return action;
}

HookAction Hook(int keyCode, Modifiers modifiers, bool hasAcquisitionRecord) {
  if (modifiers.ctrl) {
    if (keyCode == WXK_SPACE) return HookAction::FilePopup;
    // Ctrl+Space is taken whatever else is held, but Ctrl+F1 only without Shift and Alt.
    if (keyCode == WXK_F1 && !modifiers.shift && !modifiers.alt) return HookAction::KeyboardHelp;
    return HookAction::PassOn;
  }
  // This has to come before the Shift test below, which would otherwise pass on Shift+1 and the
  // other Shift accelerators.
  if (DigitAccelerator(keyCode, modifiers) != 0) return HookAction::Accelerator;
  if (modifiers.alt || modifiers.shift) return HookAction::PassOn;
  if (keyCode == WXK_F2) {
    return hasAcquisitionRecord ? HookAction::FocusAcquisition : HookAction::NewAcquisition;
  }
  return HookAction::PassOn;
}

int DigitAccelerator(int keyCode, Modifiers modifiers) {
  if (modifiers.ctrl || modifiers.alt) return 0;
  for (const Accelerator& accelerator : kAccelerators) {
    // The Shift state must match exactly: Shift+'9' finds nothing, although '9' alone is in the
    // table.
    if (accelerator.keyCode == keyCode && accelerator.shift == modifiers.shift) {
      return accelerator.command;
    }
  }
  return 0;
}

}  // namespace KeyRules
