// The wait box.
#include "gui/setup/Message.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

// Fits the box around its one line of text at construction; with no setter, another text needs
// another box.
Message::Message(const wxString& text)
    : wxDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE, "dialog"),
      m_text(text) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(new wxStaticText(this, wxID_ANY, m_text), 0, wxALL, 2);
  SetSizerAndFit(box);
}
