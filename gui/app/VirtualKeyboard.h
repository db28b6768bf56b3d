// The on-screen keyboard "Keyboard Emulator": a small modeless window of 39 key buttons (digits,
// capital letters, '+', '?', '<') whose clicks reach the window that opened it as typed
// characters. Its creator deletes it; as a child it also goes down with its parent.
#pragma once

#include <wx/dialog.h>

#include <map>

class VirtualKeyboard : public wxDialog {
 public:
  // Creates the keyboard over `parent`, sized to its grid, and shows it at once (not modal).
  explicit VirtualKeyboard(wxWindow* parent);

  // A key button's click: its character, without modifier keys, queued on the parent's top
  // event handler. Clicks of other buttons pass on.
  void OnKey(wxCommandEvent& event);

  // The key (ID_KEY_1 ... ID_KEY_M) of a button, by the button's window id; 0 for a blank.
  int KeyOf(wxWindowID button) const;

 private:
  // The toolkit takes window ids below 32767 only: the buttons have ids of its own choice, and
  // this table gives each its key.
  std::map<wxWindowID, int> keys_;
};
