// The on-screen keyboard: the grid of OnScreenKeys as buttons, each click a queued character.
#include "gui/app/VirtualKeyboard.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "display/OnScreenKeys.h"

// Lays the keys of OnScreenKeys out as buttons and turns their clicks into character events. The
// constructor records each real key in keys_ under its button's window id. A click travels up to
// the dialog's one OnKey binding, which finds the key with KeyOf, has OnScreenKeys translate it
// and queues the character on the parent.
VirtualKeyboard::VirtualKeyboard(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Keyboard Emulator"), wxDefaultPosition, wxDefaultSize,
               wxSTAY_ON_TOP | wxRESIZE_BORDER, "dialog") {
  SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  auto* grid = new wxGridSizer(OnScreenKeys::kColumns, 0, 0);
  for (int i = 0; i < OnScreenKeys::kButtons; ++i) {
    const OnScreenKeys::Button key = OnScreenKeys::ButtonAt(i);
    // A blank button fills its place and is no key.
    auto* button = new wxButton(this, wxID_ANY, key.label, wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    if (key.id != 0) keys_[button->GetId()] = key.id;
    grid->Add(button, 0, wxEXPAND);
  }
  SetSizerAndFit(grid);
  Bind(wxEVT_BUTTON, &VirtualKeyboard::OnKey, this);
  Show();
}

int VirtualKeyboard::KeyOf(wxWindowID button) const {
  const auto found = keys_.find(button);
  return found == keys_.end() ? 0 : found->second;
}

void VirtualKeyboard::OnKey(wxCommandEvent& event) {
  const int code = OnScreenKeys::CharacterCode(KeyOf(event.GetId()));
  wxWindow* parent = GetParent();
  if (code < 0 || !parent) {
    event.Skip();
    return;
  }
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = code;
  key.m_uniChar = static_cast<wxChar>(code);
  key.SetEventObject(parent);
  key.SetId(parent->GetId());
  // AddPendingEvent queues a clone, so the local event may go out of scope before the parent
  // handles it.
  parent->GetEventHandler()->AddPendingEvent(key);
}
