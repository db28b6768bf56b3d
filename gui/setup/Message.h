// The wait box: a small borderless window without caption that shows one line while the program
// is busy. It does not show itself; its owner shows it and destroys it.
#pragma once

#include <wx/dialog.h>

class Message : public wxDialog {
 public:
  explicit Message(const wxString& text);

  const wxString& GetText() const { return m_text; }

 private:
  wxString m_text;
};
