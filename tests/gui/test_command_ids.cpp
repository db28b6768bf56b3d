// The shared command and window id table: every id has its own number (the two unit choices that
// never appear together excepted), within the program's ranges and clear of the toolkit's ids.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "display/QuarloIds.h"

TEST(CommandIds, UniqueAndInRange) {
  std::map<int, std::set<std::string>> byValue;
  std::set<std::string> names;
  for (const QuarloIdEntry& entry : kQuarloIds) {
    EXPECT_TRUE(names.insert(entry.name).second) << "name twice: " << entry.name;
    byValue[entry.value].insert(entry.name);
    const int v = entry.value;
    const bool inRange = (v >= 256 && v <= 261) || (v >= 4096 && v <= 4104) ||
                         (v >= 4710 && v <= 4714) || (v >= 6000 && v <= 6214) ||
                         (v >= 1001000 && v <= 1001038);
    EXPECT_TRUE(inRange) << entry.name << " = " << v;
    EXPECT_FALSE(v >= 4999 && v <= 5999) << entry.name << " lies among the toolkit's stock ids";
  }
  for (const auto& [value, owners] : byValue) {
    if (owners.size() == 1) continue;
    EXPECT_EQ(owners, (std::set<std::string>{"ID_ANALYZER_UNIT", "ID_LAYOUT_UNITS"}))
        << "shared number " << value;
  }
  EXPECT_EQ(byValue.at(6181).size(), 2u);
}

TEST(CommandIds, KeyboardKeysAreOneRun) {
  std::set<int> keys;
  for (const QuarloIdEntry& entry : kQuarloIds) {
    if (entry.value >= 1001000) keys.insert(entry.value);
  }
  ASSERT_EQ(keys.size(), 39u);
  EXPECT_EQ(*keys.begin(), ID_KEY_1);
  EXPECT_EQ(*keys.rbegin(), ID_KEY_M);
}
