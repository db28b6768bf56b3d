// Typed numbers count by their leading number, in the C locale whatever the user's locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "display/LeadingNumbers.h"
#include "support/GermanLocale.h"

namespace {

// Runs two readers, one for ints and one for doubles, over tables of texts with the value each
// must give. Both tests go through the same loop, the second while a German locale object is
// alive, so a reader that took the comma as decimal sign would fail on "2,5".
struct IntCase {
  const char* text;
  int value;
};

// Values out of range clamp: 2147483648 is one above INT_MAX and gives INT_MAX.
const IntCase kIntCases[] = {
    {"12", 12},           {" 12abc", 12},        {"\t-7x", -7},         {"+5", 5},
    {"- 5", 0},           {"", 0},               {"abc", 0},            {"0x10", 0},
    {"12.7", 12},         {"2,5", 2},            {"inf", 0},            {"1e3", 1},
    {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
    {"-99999999999999999999", INT_MIN},          {"99999999999999999999", INT_MAX},
};

struct DoubleCase {
  const char* text;
  double value;
};

// An exponent counts only with digits behind it, so "1e+" gives 1.
const DoubleCase kDoubleCases[] = {
    {" 12abc", 12},   {"-.5", -0.5},     {"0x10", 0},        {"inf", 0},       {"nan", 0},
    {"-inf", 0},      {"2,5", 2},        {"2.5", 2.5},       {"1.5e3x", 1500}, {"1e", 1},
    {"1e+", 1},       {"1E-2", 0.01},    {".", 0},           {"-", 0},         {"+.e5", 0},
    {"3.", 3},        {"  7.25 m", 7.25}, {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX},
    {"1e-999", 0},    {"e5", 0},
};

void ExpectAllCases() {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(ReadLeadingInt(c.text), c.value) << '"' << c.text << '"';
  }
  for (const DoubleCase& c : kDoubleCases) {
    EXPECT_DOUBLE_EQ(ReadLeadingDouble(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(LeadingNumbers, ReadTheLeadingNumberOnly) { ExpectAllCases(); }

TEST(LeadingNumbers, ReadTheSameUnderAGermanLocale) {
  quarlo_test::GermanLocale german;
  // Stops here without the locale, as the tables would then pass without testing it.
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 is not installed: run scripts/setup";
  ExpectAllCases();
}

}  // namespace
