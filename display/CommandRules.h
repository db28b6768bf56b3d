// Which of the main window's commands are enabled: one rule, read from the active child window
// and its acquisition state, shared by the menu's update handler, the key path and the command
// handlers, so that a key never does what its greyed-out menu item would not.
#pragma once

#include <span>

// What the rule needs to know about the main window's active child window.
struct ActiveChild {
  enum class Kind { None, Record, Acquisition };
  Kind kind = Kind::None;
  bool hasRecord = false;
  bool modified = false;  // the record's modified flag
  bool project = false;   // the record belongs to a project
  int state = 0;          // the acquisition window's state identifier (IDLE 1, NOT_ARMED 2, ...)
};

namespace CommandRules {

// The acquisition state machine's identifiers that the windows' rules compare with.
inline constexpr int kStateIdle = 1;
inline constexpr int kStateNotArmed = 2;
inline constexpr int kStateArmPending = 3;
inline constexpr int kStateArmed = 4;

// Whether command `id` is enabled for `child`. Commands the rule does not govern are enabled.
bool IsEnabled(int id, const ActiveChild& child);

// The menu commands the rule governs, in menu order (27 of them).
std::span<const int> GovernedCommands();

}  // namespace CommandRules
