// Location, LinearUnit and the project Uuid.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "records/LinearUnit.h"
#include "records/Location.h"
#include "records/Uuid.h"

// Checks three small value types that other records are built from. Location is tested for
// arithmetic and exact comparison, LinearUnit for its code-to-text lookup, and Uuid for parsing,
// printing and generation. Each test builds its own values and shares nothing with the others, so
// order does not matter. For Uuid, text goes through Parse into bytes and back through ToString.
TEST(Location, Arithmetic) {
  const Location a(1, 2, 3);
  EXPECT_TRUE(a - Location(1, 1, 1) == Location(0, 1, 2));
  EXPECT_TRUE(a + Location(1, 1, 1) == Location(2, 3, 4));
  EXPECT_TRUE(2.0 * a == Location(2, 4, 6));
  EXPECT_TRUE(a * 2.0 == Location(2, 4, 6));
  EXPECT_TRUE(a / 2.0 == Location(0.5, 1, 1.5));
  EXPECT_DOUBLE_EQ(Location(0, 0, 0).Distance(Location(3, 4, 12)), 13.0);
  EXPECT_DOUBLE_EQ(Location(3, 4, 12).Distance(Location(0, 0, 0)), 13.0);
  EXPECT_TRUE(Location() == Location(0, 0, 0));
}

TEST(Location, EqualityHasNoTolerance) {
  // In binary doubles 0.1 + 0.2 is 0.30000000000000004, one step above 0.3, so a comparison with
  // any tolerance would call the two equal.
  const double x = 0.1 + 0.2;
  EXPECT_FALSE(Location(x, 0, 0) == Location(0.3, 0, 0));
  EXPECT_FALSE(Location(1, 2, std::nextafter(3.0, 4.0)) == Location(1, 2, 3));
  Location copy(7, 8, 9);
  // Assigning through a reference to the same object makes this a self-assignment, which must
  // leave 7, 8, 9 in place.
  Location& self = copy;
  copy = self;
  EXPECT_TRUE(copy == Location(7, 8, 9));
}

TEST(LinearUnit, NamesAndAbbreviations) {
  // Codes 1 to 4 have texts. The values just outside, 0 and 5, and a negative code must give the
  // placeholder for both name and abbreviation.
  struct Case {
    int code;
    const char* name;
    const char* abbreviation;
  } cases[] = {{1, "METERS", "m"},        {2, "CENTIMETERS", "cm"},
               {3, "FEET", "ft"},         {4, "INCHES", "in"},
               {0, "<No unit defined>", "<No unit defined>"},
               {5, "<No unit defined>", "<No unit defined>"},
               {-1, "<No unit defined>", "<No unit defined>"}};
  for (const Case& c : cases) {
    EXPECT_EQ(LinearUnit::GetName(c.code), c.name) << c.code;
    EXPECT_EQ(LinearUnit::GetAbbreviation(c.code), c.abbreviation) << c.code;
  }
  LinearUnit unit(UNIT_FEET);
  LinearUnit other = unit;
  EXPECT_EQ(other.code, UNIT_FEET);
  EXPECT_EQ(LinearUnit().code, UNIT_NONE);
}

TEST(Uuid, TextRoundTripAndBytes) {
  const wxString text = "0123abcd-4567-89ef-0a1b-2c3d4e5f6789";
  Uuid id;
  ASSERT_TRUE(Uuid::Parse(text, &id));
  EXPECT_TRUE(id.IsSet());
  EXPECT_EQ(id.ToString(), text);
  // Bytes follow the order of the text, two digits each: 01 23 ab cd puts 0xCD at index 3, and the
  // final 89 lands at index 15.
  EXPECT_EQ(id.GetBytes()[0], 0x01);
  EXPECT_EQ(id.GetBytes()[3], 0xCD);
  EXPECT_EQ(id.GetBytes()[15], 0x89);
  id.Clear();
  EXPECT_FALSE(id.IsSet());
  EXPECT_EQ(id.ToString(), "");
  EXPECT_EQ(Uuid().ToString(), "");

  // Upper-case digits are read too; the text is always written in lower case.
  Uuid upper;
  ASSERT_TRUE(Uuid::Parse("0123ABCD-4567-89EF-0A1B-2C3D4E5F6789", &upper));
  ASSERT_TRUE(Uuid::Parse(text, &id));
  EXPECT_TRUE(upper == id);
  EXPECT_EQ(upper.ToString(), text);
}

TEST(Uuid, ParseRejectsAnythingElse) {
  const char* bad[] = {
      "",
      "0123abcd-4567-89ef-0a1b-2c3d4e5f678",    // short
      "0123abcd-4567-89ef-0a1b-2c3d4e5f67890",  // long
      "0123abcd4567-89ef-0a1b-2c3d4e5f67890",   // dash missing
      "0123abcd-4567-89ef-0a1b_2c3d4e5f6789",   // wrong separator
      "{0123abcd-4567-89ef-0a1b-2c3d4e5f678}",  // braces
      "0123abcg-4567-89ef-0a1b-2c3d4e5f6789",   // not hexadecimal
      " 0123abcd-4567-89ef-0a1b-2c3d4e5f678",   // blank
  };
  for (const char* text : bad) {
    // The target starts as a set identifier, so a Parse that stored digits before meeting the bad
    // character would show up as a changed value.
    Uuid id = Uuid::Generate();
    const Uuid before = id;
    EXPECT_FALSE(Uuid::Parse(text, &id)) << text;
    EXPECT_TRUE(id == before) << text;
  }
}

TEST(Uuid, GeneratedIdentifiersAreVersion4AndDistinct) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 50; ++i) {
    const Uuid id = Uuid::Generate();
    const wxString text = id.ToString();
    ASSERT_EQ(text.length(), 36u);
    // Character 14 opens the third group (8 + 1 + 4 + 1) and holds the version. Character 19 opens
    // the fourth, whose top two bits are 10, which leaves only 8, 9, a or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_TRUE(wxString("89ab").Contains(text[19]));
    Uuid back;
    ASSERT_TRUE(Uuid::Parse(text, &back));
    EXPECT_TRUE(back == id);
    EXPECT_TRUE(seen.insert(text.ToStdWstring()).second);
  }
}
