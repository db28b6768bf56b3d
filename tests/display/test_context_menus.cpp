// The context-menu models: items, ids and labels in order, and the Actions items enabled by the
// acquisition state, the clear items by the survey type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/ContextMenus.h"
#include "display/MenuIds.h"

namespace {

// One line per item, submenu items indented: "id label" with "-" for a separator and "(off)"
// after a disabled item.
void Describe(const MenuModel& menu, const std::string& indent, std::vector<std::string>& out) {
  // Goes through the tree depth first: a submenu's own line comes before those of its children,
  // which are indented by two more blanks. One flat list thus shows both order and nesting.
  for (const MenuItem& item : menu) {
    if (item.kind == MenuItem::Kind::Separator) {
      out.push_back(indent + "-");
      continue;
    }
    // The label is printed with its & marks, so the expected texts also pin down the shortcut
    // keys.
    out.push_back(indent + std::to_string(item.id) + " " + item.label.ToStdString() +
                  (item.enabled ? "" : " (off)"));
    if (item.kind == MenuItem::Kind::Submenu) Describe(item.children, indent + "  ", out);
  }
}

std::vector<std::string> Describe(const MenuModel& menu) {
  std::vector<std::string> out;
  Describe(menu, "", out);
  return out;
}

// The enabled flags of Arm, Geophone test, Force trig and Disarm.
std::vector<bool> Actions(const MenuModel& menu) {
  std::vector<bool> enabled;
  for (int id : {ID_ARM, ID_GEOPHONE_TEST, ID_FORCE_TRIG, ID_DISARM}) {
    // These items sit inside the Actions submenu, so the search has to go below the menu's top
    // level.
    const MenuItem* item = FindMenuItem(menu, id);
    // An ASSERT can't be used in a function that returns a value, so the loop goes on after a
    // missing item. The next line therefore tests for null again and counts the item as disabled,
    // which keeps the result four long.
    EXPECT_NE(item, nullptr) << id;
    enabled.push_back(item != nullptr && item->enabled);
  }
  return enabled;
}

}  // namespace

TEST(ContextMenus, RecordWindowMenu) {
  // The ids are written out as numbers, so renumbering a constant fails here. No line ends in
  // "(off)": the whole menu is enabled.
  EXPECT_EQ(Describe(RecordContextMenu()),
            (std::vector<std::string>{
                "6145 &1 First breaks", "  6146 &1 Auto pick", "  6148 &2Load picks",
                "  6149 &3 Save picks", "  -", "  6147 &4 Clear picks", "6179 &2 Velocity Analyzer",
                "-", "6150 &3 FIR filter", "6158 &4 Moving average filter", "6159 &5 Unfilter data",
                "-", "6160 &6 Cross Correlate", "-", "6022 &9 View options"}));
}

TEST(ContextMenus, AcquisitionWindowMenuInIdle) {
  // State 1 is idle, so there is nothing to trigger or disarm, and just those two items are off.
  EXPECT_EQ(Describe(AcquisitionContextMenu(1, 0)),
            (std::vector<std::string>{"6145 &1 First breaks",
                                      "  6146 &1 Auto pick",
                                      "  6148 &2 Load picks",
                                      "  6149 &3 Save picks",
                                      "  -",
                                      "  6147 &4 Clear picks",
                                      "6179 &2 Velocity Analyzer",
                                      "-",
                                      "6191 &3 Actions!",
                                      "  6161 &1 Arm",
                                      "  6163 &2 Geophone test",
                                      "  6162 &3 Force trig (off)",
                                      "  -",
                                      "  6164 &0 Disarm (off)",
                                      "6192 &4 Clear traces!",
                                      "  6193 (&1) Clear all traces",
                                      "  6194 (&2) Clear active traces",
                                      "  6195 (&3) Clear current trace",
                                      "-",
                                      "6022 &9 View options"}));
}

TEST(ContextMenus, ActionsAreEnabledByTheAcquisitionState) {
  struct Case {
    int state;
    std::vector<bool> enabled;  // Arm, Geophone test, Force trig, Disarm
  };
  // Force trig and Disarm are told apart here, while the main window's commands give them one
  // shared answer: state 3 offers only Disarm, state 4 only Force trig.
  const Case cases[] = {
      {1, {true, true, false, false}},    // IDLE
      {2, {true, false, false, false}},   // NOT_ARMED
      {3, {false, false, false, true}},   // ARM_PENDING
      {4, {false, false, true, false}},   // ARMED
      {5, {false, false, false, false}},  // TRIGGERED
      {9, {false, false, false, false}},  // TESTING
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Actions(AcquisitionContextMenu(c.state, 0)), c.enabled) << "state " << c.state;
  }
}

TEST(ContextMenus, CommonOffsetOffersOnlyClearActiveTraces) {
  // Mode 3 is common offset. 7 stands for a number beyond the usual modes, which must get the full
  // list like 0, 1 and 2.
  for (int mode : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(mode);
    const MenuModel popup = ClearTracesMenu(mode);
    const MenuModel menu = AcquisitionContextMenu(1, mode);
    const MenuItem* submenu = FindMenuItem(menu, ID_CLEAR_TRACES_MENU);
    ASSERT_NE(submenu, nullptr);
    // The popup and the submenu must offer the same items, so the checks on the popup below hold
    // for the submenu too.
    EXPECT_EQ(Describe(submenu->children), Describe(popup));
    if (mode == 3) {
      // The remaining item keeps its id and its "(&2)" although it now stands alone.
      EXPECT_EQ(Describe(popup), (std::vector<std::string>{"6194 (&2) Clear active traces"}));
    } else {
      EXPECT_EQ(Describe(popup), (std::vector<std::string>{"6193 (&1) Clear all traces",
                                                           "6194 (&2) Clear active traces",
                                                           "6195 (&3) Clear current trace"}));
    }
  }
}
