// The on-screen keyboard's grid: four rows of twelve places, a blank where the row has no key.
#include "display/OnScreenKeys.h"

#include "display/MenuIds.h"

namespace OnScreenKeys {

namespace {

// Row by row; ' ' is a blank button.
constexpr char kGrid[kRows][kColumns + 1] = {
    "1234567890+?",
    "QWERTYUIOP< ",
    "ASDFGHJKL   ",
    "ZXCVBNM     ",
};

char GridChar(int index) { return kGrid[index / kColumns][index % kColumns]; }

}  // namespace

Button ButtonAt(int index) {
  Button button;
  if (index < 0 || index >= kButtons || GridChar(index) == ' ') return button;
  // The keys are numbered in grid order from ID_KEY_1.
  int id = ID_KEY_1;
  for (int i = 0; i < index; ++i) {
    if (GridChar(i) != ' ') ++id;
  }
  button.label = std::string(1, GridChar(index));
  button.id = id;
  return button;
}

int CharacterCode(int id) {
  if (id < ID_KEY_1 || id > ID_KEY_M) return -1;
  int key = ID_KEY_1;
  for (int i = 0; i < kButtons; ++i) {
    const char c = GridChar(i);
    if (c == ' ') continue;
    if (key == id) return static_cast<unsigned char>(c);
    ++key;
  }
  return -1;
}

}  // namespace OnScreenKeys
