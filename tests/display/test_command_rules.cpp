// The enabling rule of the main window's commands: one truth table over the active child window
// (none, record window, acquisition window per state; modified, project, no record).
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <set>
#include <string>
#include <vector>

#include "display/CommandRules.h"
#include "display/QuarloIds.h"

namespace {

using Kind = ActiveChild::Kind;

// Asks the rule about each command in each listed window situation, then checks that the commands
// it governs are just those of the groups. Groups() sets the order of the columns, and each case
// holds a string with one digit per group, so adding or moving a group means changing each of
// those strings. Child() builds the situation, and the states reach it as plain numbers that must
// agree with the ones the rule uses.
enum State { IDLE = 1, NOT_ARMED = 2, ARM_PENDING = 3, ARMED = 4, SAVING = 8, TESTING = 9 };

// Groups of commands that always share one answer.
struct Group {
  const char* name;
  std::vector<int> ids;
};

const std::vector<Group>& Groups() {
  // Built on the first call and shared afterwards, so both tests work from the same groups.
  static const std::vector<Group> groups = {
      {"close/print/velocity/header/locations",
       {wxID_CLOSE, ID_CLOSE_ALL, wxID_PRINT, ID_VELOCITY_ANALYSIS, ID_EDIT_HEADER_INFO,
        ID_EDIT_LOCATIONS}},
      {"save", {wxID_SAVE}},
      {"save as", {wxID_SAVEAS}},
      {"goto trace", {ID_GOTO_TRACE}},
      {"replace trace", {ID_REPLACE_TRACE}},
      {"setup",
       {ID_SETUP_SAMPLING, ID_SETUP_TRIG, ID_SETUP_NOISE_MONITOR, ID_SETUP_FILTERS,
        ID_SETUP_RECEIVER_SPREAD, ID_SETUP_LAYOUT_GEOMETRY, ID_SETUP_HEADER_INFO}},
      {"arm", {ID_ARM}},
      {"geophone test", {ID_GEOPHONE_TEST}},
      {"force trig/disarm", {ID_FORCE_TRIG, ID_DISARM}},
      {"picks", {ID_AUTO_PICK, ID_CLEAR_PICKS}},
      {"filters", {ID_FIR_FILTER, ID_MOVING_AVERAGE, ID_UNFILTER, ID_CROSS_CORRELATE}},
  };
  return groups;
}

struct Case {
  const char* name;
  ActiveChild child;
  // One letter per group of Groups(), in order: '1' enabled, '0' disabled.
  const char* expected;
};

// The default state 0 matches none of the State values; it is for situations without an
// acquisition window.
ActiveChild Child(Kind kind, bool record, bool modified, bool project, int state = 0) {
  ActiveChild child;
  child.kind = kind;
  child.hasRecord = record;
  child.modified = modified;
  child.project = project;
  child.state = state;
  return child;
}

}  // namespace

TEST(CommandRules, TruthTable) {
  // The quoted digits join into one string of 11. In "acquisition IDLE, project", save is '0'
  // because nothing is modified, replace trace is '1' because of the project, and picks and
  // filters are '0' for the same reason. The rows without a record show that save stays off there
  // even when modified is set.
  const Case cases[] = {
      //                                                     cl sv sa gt rp su ar ge fd pk fi
      {"no child", Child(Kind::None, false, false, false), "0" "0" "0" "0" "0" "1" "1" "0" "0" "0" "0"},
      {"record window", Child(Kind::Record, true, false, false), "1" "0" "1" "1" "0" "0" "1" "0" "0" "1" "1"},
      {"record window, modified", Child(Kind::Record, true, true, false), "1" "1" "1" "1" "0" "0" "1" "0" "0" "1" "1"},
      {"record window, project", Child(Kind::Record, true, true, true), "1" "1" "1" "1" "0" "0" "1" "0" "0" "0" "0"},
      {"record window, no record", Child(Kind::Record, false, true, false), "1" "0" "1" "1" "0" "0" "1" "0" "0" "0" "0"},
      {"acquisition IDLE", Child(Kind::Acquisition, true, false, false, IDLE), "1" "0" "1" "1" "0" "1" "1" "1" "0" "1" "1"},
      {"acquisition NOT_ARMED, modified", Child(Kind::Acquisition, true, true, false, NOT_ARMED), "1" "1" "1" "1" "0" "1" "1" "0" "0" "1" "1"},
      {"acquisition ARM_PENDING", Child(Kind::Acquisition, true, false, false, ARM_PENDING), "1" "0" "1" "0" "0" "1" "0" "0" "1" "1" "0"},
      {"acquisition ARMED, modified", Child(Kind::Acquisition, true, true, false, ARMED), "1" "1" "1" "0" "0" "1" "0" "0" "1" "1" "0"},
      {"acquisition TESTING", Child(Kind::Acquisition, true, false, false, TESTING), "1" "0" "1" "0" "0" "1" "0" "0" "1" "1" "0"},
      {"acquisition IDLE, project", Child(Kind::Acquisition, true, false, true, IDLE), "1" "0" "1" "1" "1" "1" "1" "1" "0" "0" "0"},
      {"acquisition SAVING, project", Child(Kind::Acquisition, true, true, true, SAVING), "1" "1" "1" "0" "1" "1" "0" "0" "1" "0" "0"},
      {"acquisition without record", Child(Kind::Acquisition, false, true, true, IDLE), "1" "0" "1" "1" "0" "1" "1" "1" "0" "0" "0"},
  };
  for (const Case& c : cases) {
    // A string of the wrong length would shift the columns or be read past its end, so the test
    // stops before using it.
    ASSERT_EQ(std::string(c.expected).size(), Groups().size()) << c.name;
    for (size_t g = 0; g < Groups().size(); ++g) {
      for (int id : Groups()[g].ids) {
        EXPECT_EQ(CommandRules::IsEnabled(id, c.child), c.expected[g] == '1')
            << c.name << ": " << Groups()[g].name << " (id " << id << ")";
      }
    }
  }
}

TEST(CommandRules, GovernsExactlyTheTableAndLeavesTheRestEnabled) {
  std::set<int> grouped;
  for (const Group& group : Groups()) grouped.insert(group.ids.begin(), group.ids.end());
  const auto governed = CommandRules::GovernedCommands();
  // The set comparison below would hide a command listed twice; the count catches it, as the
  // groups hold 27 different ids.
  EXPECT_EQ(governed.size(), 27u);
  EXPECT_EQ(std::set<int>(governed.begin(), governed.end()), grouped);

  // Items the rule leaves to the toolkit are enabled in every situation.
  const ActiveChild armed = Child(Kind::Acquisition, true, true, true, ARMED);
  const ActiveChild none;
  const int untouched[] = {wxID_NEW, wxID_OPEN, ID_CHANGE_WORKING_DIR, wxID_SETUP, wxID_EXIT, ID_REBOOT,
                 ID_POWER_OFF, ID_PREFERENCES, ID_VIEW_TOOLBAR, ID_VIEW_LOGGING, ID_VIEW_DETAILS,
                 wxID_REFRESH, ID_VIEW_OPTIONS, wxID_HELP, ID_KEYBOARD_HELP, ID_SYSTEM_INFO,
                 ID_ABOUT};
  // These ids are in no group, so the rule's answer for a command it doesn't know has to be
  // "enabled". An answer of "disabled" would grey out such items as Exit and Help. Two very
  // different situations are tried to show that the window plays no part.
  for (int id : untouched) {
    EXPECT_TRUE(CommandRules::IsEnabled(id, armed)) << id;
    EXPECT_TRUE(CommandRules::IsEnabled(id, none)) << id;
  }
}
