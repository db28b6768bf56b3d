// Leading-number reading of field and cell texts, and whole-word numbers.
#include <gtest/gtest.h>

#include <climits>

#include "display/NumberText.h"
#include "support/GermanLocale.h"

namespace {

// Checks two kinds of number reading from text. The leading readers take as much of the start as
// forms a number and give 0 if there is none, while the whole-word readers report by their result
// whether the entire text is one number. The tables hold plain texts, turned into wxString for the
// leading readers.
struct RealCase {
  const char* text;
  double value;
};

struct IntCase {
  const char* text;
  int value;
};

}  // namespace

TEST(NumberText, LeadingRealNumber) {
  const RealCase cases[] = {
      {" 12abc", 12},  {"-.5", -0.5},    {"0x10", 0},     {"inf", 0},       {"nan", 0},
      {"2,5", 2},      {"", 0},          {"abc", 0},      {"+3.25e2m", 325}, {"1e", 1},
      {"1e+", 1},      {"7.", 7},        {".", 0},        {"-", 0},         {"\t-4.5 6", -4.5},
      {"1e999", 0},    {"12.5.3", 12.5}, {"- 5", 0},      {"5e-2", 0.05},
      {"-inf", 0},     {"1.5e3x", 1500}, {"1E-2", 0.01},  {"+.e5", 0},       {"1e-999", 0},
      {"e5", 0},       {"  7.25 m", 7.25},
  };
  for (const RealCase& c : cases) {
    EXPECT_DOUBLE_EQ(ReadLeadingDouble(wxString(c.text)), c.value) << c.text;
  }
  // A German locale changes nothing: the decimal point stays '.'.
  quarlo_test::GermanLocale german;
  ASSERT_TRUE(german.Active());
  EXPECT_DOUBLE_EQ(ReadLeadingDouble(wxString("3.75")), 3.75);
  EXPECT_DOUBLE_EQ(ReadLeadingDouble(wxString("3,75")), 3);
}

TEST(NumberText, LeadingInteger) {
  const IntCase cases[] = {
      {" 12abc", 12}, {"-7", -7},  {"+48", 48}, {"0x10", 0},           {"12.9", 12},
      {"", 0},        {"abc", 0},  {"2,5", 2},  {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"65537", 65537}, {"\t-7x", -7}, {"- 5", 0}, {"1e3", 1},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
  };
  for (const IntCase& c : cases) EXPECT_EQ(ReadLeadingInt(wxString(c.text)), c.value) << c.text;
  // A character outside ASCII ends the number.
  EXPECT_EQ(ReadLeadingInt(wxString::FromUTF8("4\xc2\xb5")), 4);
}

TEST(NumberText, WholeWords) {
  const char* const reals[] = {"0", "-12.5", "1e3", "168", ".5"};
  for (const char* text : reals) {
    // A value no failed read would plausibly store: still finding -1 below shows that a refusal
    // leaves the output untouched.
    double value = -1;
    EXPECT_TRUE(ReadWholeDouble(text, &value)) << text;
  }
  const char* const notReals[] = {"nan", "inf", "0x10", "1e999", "12,5", "400m", "", "-", "N/A"};
  for (const char* text : notReals) {
    double value = -1;
    EXPECT_FALSE(ReadWholeDouble(text, &value)) << text;
    EXPECT_EQ(value, -1) << text;
  }
  long long n = 0;
  EXPECT_TRUE(ReadWholeInt("42", &n));
  EXPECT_EQ(n, 42);
  // Even "4.0" is refused as an integer, and twenty nines, too large for long long, are refused
  // rather than clamped as ReadLeadingInt does.
  for (const char* text : {"4.0", "0x10", "99999999999999999999", "1e3"})
    EXPECT_FALSE(ReadWholeInt(text, &n)) << text;
}
