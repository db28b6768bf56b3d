// The on-screen keyboard's grid: which place holds which key, its id and the character it types.
#include <gtest/gtest.h>

#include <set>

#include "display/MenuIds.h"
#include "display/OnScreenKeys.h"

// Checks the keyboard's key table from two sides: from an id to the character it types, and from a
// place in the grid to its label and id. The second test feeds the ids it finds back into the
// character lookup, so label, id and character must agree.
TEST(OnScreenKeys, EachKeyTypesItsLabelsCharacter) {
  struct Case {
    int id;
    int code;
  };
  const Case cases[] = {
      {ID_KEY_1, '1'}, {ID_KEY_9, '9'},  {ID_KEY_0, 48},        {ID_KEY_PLUS, 43},
      {ID_KEY_QUESTION, 63}, {ID_KEY_Q, 81}, {ID_KEY_P, 80},    {ID_KEY_LESS, 60},
      {ID_KEY_A, 65}, {ID_KEY_L, 76},   {ID_KEY_Z, 90},         {ID_KEY_M, 77},
  };
  for (const Case& c : cases) EXPECT_EQ(OnScreenKeys::CharacterCode(c.id), c.code) << c.id;
  // Every letter key types a capital.
  for (int id = ID_KEY_Q; id <= ID_KEY_M; ++id) {
    // '<' has code 60, outside 'A' to 'Z'.
    if (id == ID_KEY_LESS) continue;
    const int code = OnScreenKeys::CharacterCode(id);
    EXPECT_GE(code, 'A') << id;
    EXPECT_LE(code, 'Z') << id;
  }
  for (int id : {ID_KEY_1 - 1, ID_KEY_M + 1, 0, -1}) EXPECT_EQ(OnScreenKeys::CharacterCode(id), -1);
}

TEST(OnScreenKeys, FourRowsOfTwelveWithNineBlanks) {
  const char* rows[] = {"1234567890+?", "QWERTYUIOP< ", "ASDFGHJKL   ", "ZXCVBNM     "};
  std::set<int> ids;
  int blanks = 0;
  for (int i = 0; i < OnScreenKeys::kButtons; ++i) {
    const OnScreenKeys::Button button = OnScreenKeys::ButtonAt(i);
    // Places count row by row: place 22 is row 1, column 10, the '<'.
    const char expected = rows[i / OnScreenKeys::kColumns][i % OnScreenKeys::kColumns];
    if (expected == ' ') {
      EXPECT_TRUE(button.label.empty()) << i;
      EXPECT_EQ(button.id, 0) << i;
      ++blanks;
      continue;
    }
    EXPECT_EQ(button.label, std::string(1, expected)) << i;
    EXPECT_EQ(OnScreenKeys::CharacterCode(button.id), expected) << i;
    ids.insert(button.id);
  }
  EXPECT_EQ(blanks, 9);
  // 48 places less 9 blanks leave 39, so no two keys share an id.
  ASSERT_EQ(ids.size(), 39u);
  EXPECT_EQ(*ids.begin(), ID_KEY_1);
  EXPECT_EQ(*ids.rbegin(), ID_KEY_M);
  // One past the last place must give a blank button.
  EXPECT_TRUE(OnScreenKeys::ButtonAt(OnScreenKeys::kButtons).label.empty());
}
