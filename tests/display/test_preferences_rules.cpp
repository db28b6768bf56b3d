// The preferences dialog's number texts and its colour tables.
#include <gtest/gtest.h>

#include "display/PreferencesRules.h"
#include "records/SystemConfig.h"

using namespace PreferencesRules;

TEST(PreferencesRules, RecordAndProjectNumbersShowFourDigits) {
  const struct {
    int number;
    const char* text;
  } shown[] = {{7, "0007"}, {12345, "12345"}, {0, "0000"}, {2147483647, "2147483647"}};
  for (const auto& c : shown) EXPECT_EQ(NumberText(c.number), c.text) << c.number;
}

TEST(PreferencesRules, SensitivityShowsWholeNumbers) {
  const struct {
    double value;
    const char* text;
  } shown[] = {{12.7, "13"}, {127, "127"}, {290, "290"}, {375.4, "375"}, {0.4, "0"}};
  for (const auto& c : shown) EXPECT_EQ(WholeNumberText(c.value), c.text) << c.value;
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
