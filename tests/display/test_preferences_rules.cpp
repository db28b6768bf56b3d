// The preferences dialog's number texts (shown and stored) and its colour tables.
#include <gtest/gtest.h>

#include "display/PreferencesRules.h"
#include "records/SystemConfig.h"

using namespace PreferencesRules;

TEST(PreferencesRules, RecordAndProjectNumbersShowFourDigitsAndStoreOnlyWhatFits) {
  const struct {
    int number;
    const char* text;
  } shown[] = {{7, "0007"}, {12345, "12345"}, {0, "0000"}, {2147483647, "2147483647"}};
  for (const auto& c : shown) EXPECT_EQ(NumberText(c.number), c.text) << c.number;

  const int old = 55;
  const struct {
    const char* text;
    int stored;
  } typed[] = {
      {"0007", 7},         {"", 0},            {"abc", 0},         {" 12x", 12},
      {"010", 10},         {"2147483647", 2147483647},            {"2147483648", old},
      {"99999999999", old}, {"99999999999999999999999", old},    {"-5", old},
  };
  for (const auto& c : typed) EXPECT_EQ(StoredNumber(c.text, old), c.stored) << '"' << c.text << '"';
}

TEST(PreferencesRules, SensitivityShowsWholeNumbersAndStoresOnlyNumbersAboveZero) {
  const struct {
    double value;
    const char* text;
  } shown[] = {{12.7, "13"}, {127, "127"}, {290, "290"}, {375.4, "375"}, {0.4, "0"}};
  for (const auto& c : shown) EXPECT_EQ(WholeNumberText(c.value), c.text) << c.value;

  const double old = 28.8;
  const struct {
    const char* text;
    double stored;
  } typed[] = {
      {"12.7e1", 127}, {"0.5", 0.5}, {"40mV", 40}, {"abc", old}, {"0", old},
      {"-5", old},     {"", old},    {"1e999", old}, {"12,7", 12},
  };
  for (const auto& c : typed) {
    EXPECT_DOUBLE_EQ(StoredSensitivity(c.text, old), c.stored) << '"' << c.text << '"';
  }
}

TEST(PreferencesRules, DefaultColoursAreTheColoursSystemConfigStartsWith) {
  // The two tables pair button i with field i: a swapped entry would store the marker colour as
  // the background.
  const SystemConfig fresh;
  for (size_t i = 0; i < kColourFields.size(); ++i) {
    EXPECT_EQ(kDefaultColours[i], fresh.*kColourFields[i]) << "colour " << i;
  }
  EXPECT_EQ(kDefaultColours[0], RgbColour(190, 230, 230));
  EXPECT_EQ(kDefaultColours[3], RgbColour(65, 230, 230));
}
