// MenuFromModel: a wxMenu from a display menu model.
#include "gui/record/ModelMenu.h"

// Builds the menu in model order and calls itself for a submenu's children; Append takes over the
// released submenu, so the caller's one pointer owns the whole tree.
std::unique_ptr<wxMenu> MenuFromModel(const MenuModel& model) {
  auto menu = std::make_unique<wxMenu>();
  for (const MenuItem& item : model) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        menu->AppendSeparator();
        break;
      case MenuItem::Kind::Submenu:
        menu->Append(item.id, item.label, MenuFromModel(item.children).release())
            ->Enable(item.enabled);
        break;
      case MenuItem::Kind::Command:
        menu->Append(item.id, item.label)->Enable(item.enabled);
        break;
    }
  }
  return menu;
}
