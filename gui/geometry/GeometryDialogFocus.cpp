// The geometry dialogs' focus on opening.
#include "gui/geometry/GeometryDialogFocus.h"

#include <wx/dialog.h>

void FocusWhenShown(wxDialog* dialog, int id, int fallbackId) {
  const auto focus = [dialog, id, fallbackId] {
    // Ids the toolkit made (the grid's inner windows, a cell editor) name no window of a new
    // dialog.
    wxWindow* window = id > 0 ? dialog->FindWindow(id) : nullptr;
    if (!window || window == dialog) window = dialog->FindWindow(fallbackId);
    if (window) window->SetFocus();
  };
  focus();
  dialog->Bind(wxEVT_SHOW, [dialog, focus](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) dialog->CallAfter(focus);
  });
}
