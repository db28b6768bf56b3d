// The context menus of the record window and the acquisition window, and the acquisition
// window's clear-traces popup, as models: the items in order with id, label and whether each is
// enabled. The window builds its popup from the model; nothing here needs a window.
#pragma once

#include <wx/string.h>

#include <vector>

struct MenuItem {
  enum class Kind { Command, Submenu, Separator };

  Kind kind = Kind::Command;
  int id = 0;      // 0 for a separator
  wxString label;  // as shown, accelerator marks included
  bool enabled = true;
  std::vector<MenuItem> children;  // a submenu's items

  static MenuItem Command(int id, const wxString& label, bool enabled = true);
  static MenuItem Submenu(int id, const wxString& label, std::vector<MenuItem> children);
  static MenuItem Separator();
};

using MenuModel = std::vector<MenuItem>;

// The record window's menu: first breaks, velocity analysis, filters, cross-correlation and
// view options.
MenuModel RecordContextMenu();

// The acquisition window's menu for the state machine's state identifier and the layout's
// survey type (MeasureMode): Arm is enabled up to NOT_ARMED, Geophone test only in IDLE, Force
// trig only in ARMED, Disarm only in ARM_PENDING; a common-offset survey offers only "Clear
// active traces".
MenuModel AcquisitionContextMenu(int stateId, int measureMode);

// The clear-traces popup that Esc opens while not armed: the clear items of the menu above.
MenuModel ClearTracesMenu(int measureMode);

// The item with this id anywhere in the model (submenus included), or null.
const MenuItem* FindMenuItem(const MenuModel& menu, int id);
