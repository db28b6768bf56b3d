// The instrument's keys as commands: the key filter's keypad rewrites and function keys, the
// velocity dialog's keys, the main window's key hook and the digit and Shift accelerators.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "display/KeyRules.h"
#include "display/MenuIds.h"

using KeyRules::Modifiers;

namespace {

// The initialisers are positional and run shift, ctrl, alt. Swapping two of those members in
// Modifiers would still compile but change what each table below tests. The empty braces leave all
// three false.
const Modifiers kNone{};
const Modifiers kShift{true, false, false};
const Modifiers kCtrl{false, true, false};
const Modifiers kAlt{false, false, true};
const Modifiers kCtrlShift{true, true, false};
const Modifiers kCtrlAlt{false, true, true};

}  // namespace

// Filter answers in two independent ways: it may replace the key code, as for keypad keys, or keep
// the code and name a command, as for function keys. No row does both. Shift on keypad Up or Down
// pages instead of stepping, while Ctrl on keypad Left leaves the plain rewrite in place.
TEST(KeyRules, FilterRewritesKeypadKeysAndTurnsFunctionKeysIntoCommands) {
  struct Case {
    int key;
    Modifiers modifiers;
    int keyAfter;
    // Zero stands for no command.
    int command;
    // An argument that goes with the command. It is 1 only where F3 is held with Ctrl and without
    // Shift, so the receiver can tell that save from a plain F3, which has the same command id.
    int value;
    // True only for unmodified function keys that yield a command. Shift+F3 and Ctrl+F3 yield one
    // too, yet are expected unconsumed, so a command does not imply consumption.
    bool consumed;
  };
  // The F3 rows fix the precedence of modifiers: Shift wins over Ctrl, so Ctrl+Shift+F3 gives
  // wxID_SAVEAS with value 0. Alt alone cancels the command, but Ctrl+Alt+F3 still gives wxID_SAVE
  // with value 1.
  const Case cases[] = {
      {WXK_NUMPAD_LEFT, kNone, WXK_LEFT, 0, 0, false},
      {WXK_NUMPAD_RIGHT, kNone, WXK_RIGHT, 0, 0, false},
      {WXK_NUMPAD_UP, kNone, WXK_UP, 0, 0, false},
      {WXK_NUMPAD_UP, kShift, WXK_PAGEUP, 0, 0, false},
      {WXK_NUMPAD_DOWN, kNone, WXK_DOWN, 0, 0, false},
      {WXK_NUMPAD_DOWN, kShift, WXK_PAGEDOWN, 0, 0, false},
      {WXK_NUMPAD_PAGEUP, kNone, WXK_PAGEUP, 0, 0, false},
      {WXK_NUMPAD_PAGEDOWN, kNone, WXK_PAGEDOWN, 0, 0, false},
      {WXK_NUMPAD_LEFT, kCtrl, WXK_LEFT, 0, 0, false},
      {WXK_F2, kNone, WXK_F2, wxID_NEW, 0, true},
      {WXK_F3, kNone, WXK_F3, wxID_SAVE, 0, true},
      {WXK_F4, kNone, WXK_F4, wxID_PRINT, 0, true},
      {WXK_F11, kNone, WXK_F11, wxID_HELP, 0, true},
      {WXK_F3, kShift, WXK_F3, wxID_SAVEAS, 0, false},
      {WXK_F3, kCtrl, WXK_F3, wxID_SAVE, 1, false},
      {WXK_F3, kCtrlShift, WXK_F3, wxID_SAVEAS, 0, false},
      {WXK_F3, kCtrlAlt, WXK_F3, wxID_SAVE, 1, false},
      {WXK_F3, kAlt, WXK_F3, 0, 0, false},
      {WXK_F2, kShift, WXK_F2, 0, 0, false},
      {WXK_F4, kAlt, WXK_F4, 0, 0, false},
      {'a', kNone, 'a', 0, 0, false},
      {WXK_F5, kNone, WXK_F5, 0, 0, false},
  };
  for (const Case& c : cases) {
    const KeyRules::FilterAction action = KeyRules::Filter(c.key, c.modifiers);
    // Names the row in each failure of this pass. The key is an int, so 'a' prints as 97.
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " shift " << c.modifiers.shift
                                      << " ctrl " << c.modifiers.ctrl << " alt " << c.modifiers.alt);
    EXPECT_EQ(action.keyCode, c.keyAfter);
    EXPECT_EQ(action.command, c.command);
    EXPECT_EQ(action.value, c.value);
    EXPECT_EQ(action.consumed, c.consumed);
    // A log text must be present exactly when there is a command, so unconsumed Shift+F3 has one
    // and a keypad rewrite has none.
    EXPECT_EQ(action.log != nullptr, c.command != 0);
  }
}

// For plus and minus only Shift matters: with it traces shift, without it time does, even under
// Ctrl or Alt. Arrows need Ctrl, and Escape works with Shift as well.
TEST(KeyRules, VelocityKeys) {
  using KeyRules::VelocityKey;
  struct Case {
    int key;
    Modifiers modifiers;
    VelocityKey kind;
    // Minus, Left and Up give -1; plus, Right and Down give 1. Escape and unhandled keys give 0.
    int direction;
  };
  const Case cases[] = {
      {'+', kShift, VelocityKey::ShiftTraces, 1},  {'-', kShift, VelocityKey::ShiftTraces, -1},
      {'+', kNone, VelocityKey::ShiftTime, 1},     {'-', kNone, VelocityKey::ShiftTime, -1},
      {'+', kCtrl, VelocityKey::ShiftTime, 1},     {'-', kAlt, VelocityKey::ShiftTime, -1},
      {WXK_LEFT, kCtrl, VelocityKey::EndTrace, -1}, {WXK_RIGHT, kCtrl, VelocityKey::EndTrace, 1},
      {WXK_UP, kCtrl, VelocityKey::EndTime, -1},   {WXK_DOWN, kCtrl, VelocityKey::EndTime, 1},
      {WXK_ESCAPE, kNone, VelocityKey::Escape, 0}, {WXK_ESCAPE, kShift, VelocityKey::Escape, 0},
      {WXK_LEFT, kNone, VelocityKey::None, 0},     {WXK_LEFT, kShift, VelocityKey::None, 0},
      {'a', kCtrl, VelocityKey::None, 0},
  };
  for (const Case& c : cases) {
    const KeyRules::VelocityAction action = KeyRules::Velocity(c.key, c.modifiers);
    EXPECT_EQ(action.kind, c.kind) << c.key;
    EXPECT_EQ(action.direction, c.direction) << c.key;
  }
}

// Each row goes through both Hook, which picks the kind of action, and DigitAccelerator, which
// picks the menu id. The two must agree: rows whose action is not Accelerator expect command 0.
TEST(KeyRules, HookAndTheDigitAccelerators) {
  using KeyRules::HookAction;
  struct Case {
    int key;
    Modifiers modifiers;
    // Decides between two actions for plain F2: NewAcquisition when false, FocusAcquisition when
    // true. Ctrl+F1 gives the help either way.
    bool acquisition;
    HookAction action;
    int command;
  };
  // Shift+0 is listed both as '0' and as ')', the character it types on a US layout; ')' without
  // Shift is passed on. The 8 key shows all the cases: plain goes to a trace, Shift opens velocity
  // analysis, Ctrl or Alt passes on.
  const Case cases[] = {
      {WXK_SPACE, kCtrl, false, HookAction::FilePopup, 0},
      {WXK_SPACE, kCtrlShift, false, HookAction::FilePopup, 0},
      {'8', kCtrl, false, HookAction::PassOn, 0},
      {WXK_F1, kCtrl, false, HookAction::KeyboardHelp, 0},
      {WXK_F1, kCtrl, true, HookAction::KeyboardHelp, 0},
      {WXK_F1, kCtrlShift, false, HookAction::PassOn, 0},
      {WXK_F1, kNone, false, HookAction::PassOn, 0},
      {WXK_F2, kNone, false, HookAction::NewAcquisition, 0},
      {WXK_F2, kNone, true, HookAction::FocusAcquisition, 0},
      {WXK_F2, kShift, false, HookAction::PassOn, 0},
      {WXK_F3, kNone, true, HookAction::PassOn, 0},
      {'1', kNone, false, HookAction::Accelerator, ID_SETUP_SAMPLING},
      {'2', kNone, false, HookAction::Accelerator, ID_SETUP_TRIG},
      {'3', kNone, false, HookAction::Accelerator, ID_SETUP_NOISE_MONITOR},
      {'4', kNone, false, HookAction::Accelerator, ID_SETUP_FILTERS},
      {'5', kNone, false, HookAction::Accelerator, ID_SETUP_RECEIVER_SPREAD},
      {'6', kNone, false, HookAction::Accelerator, ID_SETUP_LAYOUT_GEOMETRY},
      {'7', kNone, false, HookAction::Accelerator, ID_SETUP_HEADER_INFO},
      {'8', kNone, false, HookAction::Accelerator, ID_GOTO_TRACE},
      {'9', kNone, false, HookAction::Accelerator, ID_VIEW_OPTIONS},
      {'0', kNone, false, HookAction::Accelerator, ID_REPLACE_TRACE},
      {'0', kShift, false, HookAction::Accelerator, ID_VIEW_DETAILS},
      {')', kShift, false, HookAction::Accelerator, ID_VIEW_DETAILS},
      {')', kNone, false, HookAction::PassOn, 0},
      {'1', kShift, false, HookAction::Accelerator, ID_VIEW_TOOLBAR},
      {'6', kShift, false, HookAction::Accelerator, ID_EDIT_LOCATIONS},
      {'7', kShift, false, HookAction::Accelerator, ID_EDIT_HEADER_INFO},
      {'8', kShift, false, HookAction::Accelerator, ID_VELOCITY_ANALYSIS},
      {WXK_SPACE, kShift, false, HookAction::Accelerator, ID_VIEW_LOGGING},
      {'2', kShift, false, HookAction::PassOn, 0},
      {'9', kShift, false, HookAction::PassOn, 0},
      {'8', kAlt, false, HookAction::PassOn, 0},
      {WXK_SPACE, kNone, false, HookAction::PassOn, 0},
      {'a', kNone, false, HookAction::PassOn, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " shift " << c.modifiers.shift
                                      << " ctrl " << c.modifiers.ctrl << " alt " << c.modifiers.alt);
    EXPECT_EQ(KeyRules::Hook(c.key, c.modifiers, c.acquisition), c.action);
    // DigitAccelerator is called for every row, whatever Hook returned, so it has to reject Ctrl+8
    // by itself.
    EXPECT_EQ(KeyRules::DigitAccelerator(c.key, c.modifiers), c.command);
  }
}

TEST(KeyRules, LcdTimerRestartsOnlyAboveOneSecond) {
  EXPECT_FALSE(KeyRules::RestartsLcdTimer(0));
  // The limit is exclusive: 1000 does not restart the timer, 1001 does.
  EXPECT_FALSE(KeyRules::RestartsLcdTimer(1000));
  EXPECT_TRUE(KeyRules::RestartsLcdTimer(1001));
  EXPECT_TRUE(KeyRules::RestartsLcdTimer(300000));
}
