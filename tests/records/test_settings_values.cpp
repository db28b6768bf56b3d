// The notes of stored settings that were replaced: what a load notes, and the one box that
// tells the operator, file by file, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/ErrorMessage.h"
#include "records/SettingsValues.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

namespace {

// Every box shown while it exists: its caption and text.
class ShownBoxes {
 public:
  ShownBoxes()
      : previous_(SetErrorMessagePresenter([this](const wxString& text, const wxString& caption,
                                                  MessageIcon icon) {
          boxes.push_back({caption, text});
          EXPECT_EQ(icon, MessageIcon::Information);
        })) {}
  ~ShownBoxes() { SetErrorMessagePresenter(previous_); }

  std::vector<std::pair<wxString, wxString>> boxes;

 private:
  ErrorMessagePresenter previous_;
};

}  // namespace

TEST(SettingsValues, ReplacedSettingsAreToldInOneBoxFileByFileAndOnlyOnce) {
  const std::string dir = quarlo_test::MakeTempDir("settings_values");
  settings_test::WriteBytes(dir + "/a.txt", "[G]\nCount=12\nLevel=x\nFine=3\n");
  settings_test::WriteBytes(dir + "/b.txt", "[G]\nCount=-1\n");
  SettingsValues::TakeReplaced();
  ShownBoxes shown;
  const auto a = OpenSettingsFile(dir + "/a.txt");
  const auto b = OpenSettingsFile(dir + "/b.txt");
  a->SetPath("/G");
  b->SetPath("/G");
  int count = 5, level = 5, fine = 5, missing = 5;
  EXPECT_FALSE(SettingsValues::ReadIntOr(*a, "Count", 0, 10, 1, &count));
  EXPECT_FALSE(SettingsValues::ReadIntOr(*b, "Level", 0, 10, 1, &missing));  // absent
  EXPECT_FALSE(SettingsValues::ReadIntOr(*b, "Count", 0, 10, 1, &count));
  EXPECT_FALSE(SettingsValues::ReadIntInRange(*a, "Level", 0, 10, &level));
  EXPECT_TRUE(SettingsValues::ReadIntOr(*a, "Fine", 0, 10, 1, &fine));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(missing, 5);
  EXPECT_EQ(level, 5);
  EXPECT_EQ(fine, 3);
  // The same setting read twice is noted once.
  EXPECT_FALSE(SettingsValues::ReadIntOr(*a, "Count", 0, 10, 1, &count));

  EXPECT_TRUE(SettingsValues::ShowReplaced());
  ASSERT_EQ(shown.boxes.size(), 1u);
  EXPECT_EQ(shown.boxes[0].first, "Settings replaced");
  EXPECT_EQ(shown.boxes[0].second,
            "Stored settings outside their ranges were replaced:\n\n" + dir + "/a.txt:\n" +
                "/G/Count=12, 1 is used\n/G/Level=x, 5 is used\n\n" + dir + "/b.txt:\n" +
                "/G/Count=-1, 1 is used");
  // Nothing new: no box. The settings read again (a project opened later reads the settings
  // file again): no box either.
  EXPECT_FALSE(SettingsValues::ShowReplaced());
  SettingsValues::ReadIntOr(*a, "Count", 0, 10, 1, &count);
  EXPECT_FALSE(SettingsValues::ShowReplaced());
  EXPECT_EQ(shown.boxes.size(), 1u);
}
