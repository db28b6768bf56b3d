// The context-menu models of the record and acquisition windows.
#include "display/ContextMenus.h"

#include <wx/intl.h>

#include "display/CommandRules.h"
#include "display/MenuIds.h"
#include "records/CableLayout.h"

namespace {

// The state machine's state identifiers the menus are enabled by.
using CommandRules::kStateArmed;
using CommandRules::kStateArmPending;
using CommandRules::kStateIdle;
using CommandRules::kStateNotArmed;

// Builds the popup menus as plain trees of MenuItem values, which the caller owns and can search
// with FindMenuItem. The static factories make the nodes, and the two context menus put them in
// display order, sharing this first-breaks submenu and differing in the label of its load item.
// Survey type and acquisition state are read once while a model is built, so a model does not
// follow later changes and has to be built anew for each popup.
MenuItem FirstBreaksMenu(const char* loadLabel) {
  return MenuItem::Submenu(ID_FIRST_BREAKS_MENU, wxGetTranslation("&1 First breaks"),
                           {MenuItem::Command(ID_AUTO_PICK, "&1 Auto pick"),
                            MenuItem::Command(ID_LOAD_PICKS, loadLabel),
                            MenuItem::Command(ID_SAVE_PICKS, "&3 Save picks"),
                            MenuItem::Separator(),
                            MenuItem::Command(ID_CLEAR_PICKS, "&4 Clear picks")});
}

}  // namespace

MenuItem MenuItem::Command(int id, const wxString& label, bool enabled) {
  MenuItem item;
  item.kind = Kind::Command;
  item.id = id;
  item.label = label;
  item.enabled = enabled;
  return item;
}

MenuItem MenuItem::Submenu(int id, const wxString& label, std::vector<MenuItem> children) {
  MenuItem item;
  item.kind = Kind::Submenu;
  item.id = id;
  item.label = label;
  // The children arrive by value and are moved on, so the subtree is not copied a second time
  // here.
  item.children = std::move(children);
  return item;
}

// Keeps id 0 and an empty label, so code that looks at ids has to test the kind first.
MenuItem MenuItem::Separator() {
  MenuItem item;
  item.kind = Kind::Separator;
  return item;
}

// Takes no state, so each item keeps the default enabled flag; whether a filter may run on the
// current record is answered by CommandRules::IsEnabled, not by this model.
MenuModel RecordContextMenu() {
  return {FirstBreaksMenu("&2Load picks"),
          MenuItem::Command(ID_VELOCITY_ANALYSIS, wxGetTranslation("&2 Velocity Analyzer")),
          MenuItem::Separator(),
          MenuItem::Command(ID_FIR_FILTER, wxGetTranslation("&3 FIR filter")),
          MenuItem::Command(ID_MOVING_AVERAGE, wxGetTranslation("&4 Moving average filter")),
          MenuItem::Command(ID_UNFILTER, wxGetTranslation("&5 Unfilter data")),
          MenuItem::Separator(),
          MenuItem::Command(ID_CROSS_CORRELATE, wxGetTranslation("&6 Cross Correlate")),
          MenuItem::Separator(),
          MenuItem::Command(ID_VIEW_OPTIONS, "&9 View options")};
}

MenuModel ClearTracesMenu(int measureMode) {
  // In a common-offset survey both conditional items drop out and the menu holds one entry,
  // otherwise three; the numbers in the labels are fixed, so the single entry still reads (&2).
  const bool commonOffset = measureMode == MEASURE_COMMON_OFFSET;
  MenuModel items;
  if (!commonOffset) {
    items.push_back(
        MenuItem::Command(ID_CLEAR_ALL_TRACES, wxGetTranslation("(&1) Clear all traces")));
  }
  items.push_back(
      MenuItem::Command(ID_CLEAR_ACTIVE_TRACES, wxGetTranslation("(&2) Clear active traces")));
  if (!commonOffset) {
    items.push_back(
        MenuItem::Command(ID_CLEAR_CURRENT_TRACE, wxGetTranslation("(&3) Clear current trace")));
  }
  return items;
}

// The enabled flags are fixed from stateId: in state 2 only Arm of the four actions is enabled, in
// state 3 only Disarm, in state 4 only Force trig.
MenuModel AcquisitionContextMenu(int stateId, int measureMode) {
  return {FirstBreaksMenu("&2 Load picks"),
          MenuItem::Command(ID_VELOCITY_ANALYSIS, wxGetTranslation("&2 Velocity Analyzer")),
          MenuItem::Separator(),
          MenuItem::Submenu(ID_ACTIONS_MENU, wxGetTranslation("&3 Actions!"),
                            {MenuItem::Command(ID_ARM, "&1 Arm", stateId <= kStateNotArmed),
                             MenuItem::Command(ID_GEOPHONE_TEST, "&2 Geophone test",
                                               stateId == kStateIdle),
                             MenuItem::Command(ID_FORCE_TRIG, "&3 Force trig",
                                               stateId == kStateArmed),
                             MenuItem::Separator(),
                             MenuItem::Command(ID_DISARM, "&0 Disarm",
                                               stateId == kStateArmPending)}),
          MenuItem::Submenu(ID_CLEAR_TRACES_MENU, wxGetTranslation("&4 Clear traces!"),
                            ClearTracesMenu(measureMode)),
          MenuItem::Separator(),
          MenuItem::Command(ID_VIEW_OPTIONS, "&9 View options")};
}

// Searches depth first in menu order and returns the first match. The pointer refers into the
// caller's model, so it must not outlive that model or a change to its vectors; passing a
// temporary menu leaves it dangling.
const MenuItem* FindMenuItem(const MenuModel& menu, int id) {
  for (const MenuItem& item : menu) {
    // Without the kind test a search for id 0 would stop at a separator.
    if (item.kind != MenuItem::Kind::Separator && item.id == id) return &item;
    // A command has no children, so the recursion ends there with null.
    if (const MenuItem* child = FindMenuItem(item.children, id)) return child;
  }
  return nullptr;
}
