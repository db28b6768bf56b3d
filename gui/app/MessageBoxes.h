// The program's message boxes with an OK button. A text that fits the screen goes into the
// toolkit's own box; one that does not (a long list of replaced settings, the boards of a large
// instrument, many satellites) into a box of the program's own whose text scrolls above an OK
// button that always shows, so that nothing of the box lies off an 800 x 600 screen.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

// Whether a box with `text` would outgrow the screen `window` is on (the first screen without
// one): its lines, wrapped as the toolkit's box wraps them, in the box's font, with room for the
// box's margins, icon and buttons.
bool MessageTooTallForScreen(wxWindow* window, const wxString& text);

// The box for a long text: the icon, the text in a read-only field that scrolls (selectable: it
// is all selected when the field takes the focus), and OK below it, which has the focus and
// is the default. Return and Escape close it as OK does; Up, Down, Page Up, Page Down, Home and
// End scroll the text wherever the focus is. Its size never passes the screen's.
class LongMessageBox : public wxDialog {
 public:
  // `icon` is wxICON_INFORMATION, wxICON_WARNING or wxICON_ERROR.
  LongMessageBox(wxWindow* parent, const wxString& text, const wxString& caption, long icon);

  const wxString& GetMessage() const { return text_; }
  wxTextCtrl* TextField() const { return field_; }

 private:
  void OnCharHook(wxKeyEvent& event);

  wxString text_;
  wxTextCtrl* field_ = nullptr;
};

// Shows `text` with an OK button and `icon` (wxICON_INFORMATION, wxICON_WARNING or wxICON_ERROR)
// on `parent` and returns when it is closed: the toolkit's box, or a LongMessageBox when the text
// does not fit the screen.
void ShowMessageBox(wxWindow* parent, const wxString& text, const wxString& caption, long icon);
