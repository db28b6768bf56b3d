// The on-screen keyboard's keys without a window: its 4 x 12 grid of buttons, which of them are
// keys, their ids (1001000 on, in grid order) and the character each one types.
#pragma once

#include <string>

namespace OnScreenKeys {

inline constexpr int kColumns = 12;
inline constexpr int kRows = 4;
inline constexpr int kButtons = kColumns * kRows;
inline constexpr int kKeys = 39;

// The button at grid place `index` (row by row, 0 to kButtons - 1): its label (empty for a blank
// button) and its id (0 for a blank button, which has no id of its own).
struct Button {
  std::string label;
  int id = 0;
};
Button ButtonAt(int index);

// The character code a key button types (the ASCII code of its label: digits, capital letters,
// '+', '?', '<'); -1 for any id that is no key of the keyboard.
int CharacterCode(int id);

}  // namespace OnScreenKeys
