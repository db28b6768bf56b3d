// A toolkit menu built from a menu model of the display library (ids, labels, enabling,
// submenus and separators), for the popup menus of the record and acquisition windows.
#pragma once

#include <wx/menu.h>

#include <memory>

#include "display/ContextMenus.h"

std::unique_ptr<wxMenu> MenuFromModel(const MenuModel& model);
