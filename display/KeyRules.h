// The instrument's keys as commands, without a window: the global key filter's keypad rewrites
// and function keys, the velocity dialog's keys, the main window's key hook and the menu labels'
// digit and Shift accelerators. The windows apply what these functions decide.
#pragma once

namespace KeyRules {

// Modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool Any() const { return shift || ctrl || alt; }
};

// The global key filter's decision for a character event.
struct FilterAction {
  int keyCode = 0;          // the key as it continues (keypad keys rewritten)
  int command = 0;          // a menu command to post, 0 for none
  int value = 0;            // the command's integer value
  const char* log = nullptr;  // the log line of a posted command
  bool consumed = false;    // the key goes no further
};
FilterAction Filter(int keyCode, Modifiers modifiers);

// The velocity dialog's keys (while the dialog exists).
enum class VelocityKey { None, ShiftTraces, ShiftTime, EndTrace, EndTime, Escape };
struct VelocityAction {
  VelocityKey kind = VelocityKey::None;
  int direction = 0;  // -1 or +1
};
VelocityAction Velocity(int keyCode, Modifiers modifiers);

// The main window's key hook, after the LCD backlight and time-out were seen to.
enum class HookAction {
  PassOn,           // skip: the key goes on to the focused window
  FilePopup,        // Ctrl+Space: the File popup, the key goes no further
  NewAcquisition,   // F2 without an acquisition record: New with 341, the key goes no further
  FocusAcquisition, // F2 during an acquisition: the key goes to the acquisition window
  Accelerator,      // a digit or Shift accelerator of the menus (DigitAccelerator)
  KeyboardHelp,     // Ctrl+F1: Keyboard help, before the toolkit's own use of the key
};
HookAction Hook(int keyCode, Modifiers modifiers, bool hasAcquisitionRecord);

// The command of a menu label's digit or Shift accelerator ("8" Goto Trace, "Shift+8" Velocity
// Analysis, "Shift+Space" Logging, ...); 0 when the key is none. Shift with a digit arrives with
// the digit's own code, Shift+0 also as Shift+')'.
int DigitAccelerator(int keyCode, Modifiers modifiers);

// The LCD time-out: restarted as a one-shot above this many milliseconds, stopped otherwise.
inline constexpr int kLcdTimeoutMinimum = 1000;
inline bool RestartsLcdTimer(int lcdTimeoutMs) { return lcdTimeoutMs > kLcdTimeoutMinimum; }

}  // namespace KeyRules
