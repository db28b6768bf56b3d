// The layout helper: computed row, its full value through OK, the computed-row choice, and the
// configuration group "/LayoutGeometryHelper".
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <array>
#include <memory>
#include <string>

#include "display/LayoutHelperModel.h"
#include "records/SettingsValues.h"
#include "support/TempHome.h"

namespace {

using Texts = std::array<wxString, LayoutHelperModel::kFieldCount>;

// "x y z" texts split into the three fields of a row.
Texts Rows(const char* start, const char* end, const char* separation) {
  Texts t;
  const char* rows[3] = {start, end, separation};
  for (int r = 0; r < 3; ++r) {
    wxString rest(rows[r]);
    for (int c = 0; c < 3; ++c) {
      t[r * 3 + c] = rest.BeforeFirst(' ');
      rest = rest.AfterFirst(' ');
    }
  }
  return t;
}

std::string Row(const Texts& t, int row) {
  return (t[row * 3] + " " + t[row * 3 + 1] + " " + t[row * 3 + 2]).ToStdString();
}

}  // namespace

TEST(LayoutHelper, ComputedRowOverTheGridsSteps) {
  struct Case {
    int rows;
    int autoRow;
    const char *start, *end, *separation;
    const char* shown;  // the computed row's three texts after Enter
  };
  const Case cases[] = {
      {24, AUTO_ROW_END, "0 0 0", "0 0 0", "5 0 0", "115.00 0.00 0.00"},
      {11, AUTO_ROW_START, "7 7 7", "100 0 0", "10 0 0", "0.00 0.00 0.00"},
      {4, AUTO_ROW_SEPARATION, "0 0 0", "10 0 0", "1 1 1", "3.33 0.00 0.00"},
      // No rows: k = -1.
      {0, AUTO_ROW_END, "10 0 0", "0 0 0", "2 1 0", "8.00 -1.00 0.00"},
      {0, AUTO_ROW_START, "0 0 0", "10 0 0", "2 1 0", "12.00 1.00 0.00"},
      {0, AUTO_ROW_SEPARATION, "0 0 0", "10 4 0", "2 1 0", "-10.00 -4.00 -0.00"},
      // One row: start and end equal the other end, a computed separation stays.
      {1, AUTO_ROW_END, "3 4 5", "0 0 0", "2 1 0", "3.00 4.00 5.00"},
      {1, AUTO_ROW_SEPARATION, "0 0 0", "10 0 0", "2.5 1 0", "2.50 1.00 0.00"},
  };
  for (const Case& c : cases) {
    LayoutHelperModel helper(c.rows);
    const int field = c.autoRow * 3;
    if (helper.AutoRow() != c.autoRow) {
      ASSERT_TRUE(helper.MakeComputedRow(field).changed);
    }
    helper.ReadBack(Rows(c.start, c.end, c.separation));
    helper.Compute();
    const Texts shown = helper.Fill();
    EXPECT_EQ(Row(shown, c.autoRow), c.shown) << c.rows << " rows, row " << c.autoRow;
  }
}

TEST(LayoutHelper, OkKeepsTheComputedFullValue) {
  // 0 to 10 over 4 rows: the separation shows 3.33, and OK fills 0.00, 3.33, 6.67, 10.00.
  LayoutHelperModel helper(4);
  helper.MakeComputedRow(8);
  helper.ReadBack(Rows("0 0 0", "10 0 0", "5 0 0"));
  helper.Compute();
  const Texts shown = helper.Fill();
  EXPECT_EQ(shown[6], "3.33");
  helper.ReadBack(shown);  // OK reads the fields as they stand
  EXPECT_NEAR(helper.RowLocation(3).x, 10.0, 1e-12);
  EXPECT_NEAR(helper.RowLocation(2).x, 20.0 / 3.0, 1e-12);

  // A field the operator typed into is read as typed.
  Texts edited = shown;
  edited[6] = "2.5";
  helper.ReadBack(edited);
  EXPECT_DOUBLE_EQ(helper.RowLocation(3).x, 7.5);
}

TEST(LayoutHelper, FirstUseFillsFromStartAndSeparation) {
  LayoutHelperModel helper(4);
  EXPECT_EQ(helper.AutoRow(), AUTO_ROW_END);
  const Texts shown = helper.Fill();
  EXPECT_EQ(Row(shown, 0), "0.00 0.00 0.00");
  EXPECT_EQ(Row(shown, 1), "0.00 0.00 0.00");
  EXPECT_EQ(Row(shown, 2), "5.00 0.00 0.00");
  for (int f = 0; f < 9; ++f) EXPECT_EQ(helper.IsFieldEnabled(f), f / 3 != 1) << f;
  helper.ReadBack(shown);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(helper.RowLocation(i).x, 5.0 * i);
    EXPECT_DOUBLE_EQ(helper.RowLocation(i).y, 0.0);
  }
}

TEST(LayoutHelper, SpaceMovesTheComputedRow) {
  LayoutHelperModel helper(24);
  helper.MakeComputedRow(LayoutHelperModel::kFieldCount - 1);  // separation computed
  ASSERT_EQ(helper.AutoRow(), AUTO_ROW_SEPARATION);
  const Texts before = helper.Fill();

  // Space in end Y: the separation row is enabled again with the focus on dy, the end row is
  // computed now, and no value changes.
  const LayoutHelperModel::RowChange change = helper.MakeComputedRow(4);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.enabledRow, AUTO_ROW_SEPARATION);
  EXPECT_EQ(change.disabledRow, AUTO_ROW_END);
  EXPECT_EQ(change.focusField, 7);
  EXPECT_EQ(helper.AutoRow(), AUTO_ROW_END);
  EXPECT_EQ(helper.Fill(), before);

  // Space in a field of the computed row, or outside the nine, changes nothing.
  for (int field : {3, 5, -1, 9}) {
    EXPECT_FALSE(helper.MakeComputedRow(field).changed) << field;
    EXPECT_EQ(helper.AutoRow(), AUTO_ROW_END);
  }
}

TEST(LayoutHelper, ConfigurationGroup) {
  const std::string dir = quarlo_test::MakeTempDir("layout_helper");
  std::unique_ptr<wxFileConfig> config = OpenSettingsFile(wxString::FromUTF8(dir + "/Quarlo.txt"));
  config->SetPath("/Other");

  // What Save writes, Load reads back (two decimals), and the caller's path stays.
  LayoutHelperModel saved(8);
  saved.MakeComputedRow(0);
  saved.SetLocations(Location(1.234, -2, 3), Location(4, 5, 6), Location(0.5, 0, -0.25));
  saved.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Other");
  LayoutHelperModel loaded(8);
  loaded.Load(config.get());
  EXPECT_EQ(config->GetPath(), "/Other");
  EXPECT_EQ(loaded.AutoRow(), AUTO_ROW_START);
  EXPECT_DOUBLE_EQ(loaded.Start().x, 1.23);
  EXPECT_DOUBLE_EQ(loaded.End().z, 6);
  EXPECT_DOUBLE_EQ(loaded.Separation().z, -0.25);

  // Texts that do not give three finite numbers leave their location; "AutoRow" outside 0..2
  // computes the end.
  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"Start", "X=1.00, Y=2.00"},
      {"End", "X=nan, Y=0.00, Z=0.00"},
      {"Separation", "dx=inf, dy=1.00, dz=0.00"},
      {"Start", "garbage"},
  };
  for (const Case& c : cases) {
    config->DeleteAll();
    {
      ConfigPathScope scope(*config, "/LayoutGeometryHelper");
      config->Write("AutoRow", 7L);
      config->Write(c.key, wxString(c.text));
    }
    LayoutHelperModel helper(8);
    helper.SetLocations(Location(9, 9, 9), Location(8, 8, 8), Location(7, 7, 7));
    helper.Load(config.get());
    EXPECT_EQ(helper.AutoRow(), AUTO_ROW_END) << c.text;
    EXPECT_FALSE(helper.IsFieldEnabled(3)) << c.text;
    EXPECT_EQ(helper.Start(), Location(9, 9, 9)) << c.text;
    EXPECT_EQ(helper.End(), Location(8, 8, 8)) << c.text;
    EXPECT_EQ(helper.Separation(), Location(7, 7, 7)) << c.text;
  }

  // A null configuration: nothing happens.
  LayoutHelperModel none(3);
  none.Load(nullptr);
  none.Save(nullptr);
  EXPECT_EQ(none.Separation(), Location(5, 0, 0));
}
