// TextfileViewer: a text file, read-only.
#include "gui/record/TextfileViewer.h"

#include <wx/file.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/TextViewerText.h"

namespace {

// The text of the file's first bytes; empty when it cannot be opened or read.
wxString ReadShownText(const wxString& path) {
  wxFile file;
  if (!file.Open(path, wxFile::read)) return wxString();  // the toolkit logged why
  const wxFileOffset length = file.Length();
  if (length < 0) return wxString();
  const std::uint64_t size = static_cast<std::uint64_t>(length);
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTextViewerLimit)), '\0');
  const ssize_t got = bytes.empty() ? 0 : file.Read(bytes.data(), bytes.size());
  if (got == wxInvalidOffset) return wxString();
  bytes.resize(static_cast<std::size_t>(got));
  return TextViewerText(bytes, std::max<std::uint64_t>(size, bytes.size()));
}

}  // namespace

TextfileViewer::TextfileViewer(wxWindow* parent, const wxString& path)
    : TextfileViewer(parent, path, ReadShownText(path), 0) {}

TextfileViewer::TextfileViewer(wxWindow* parent, const wxString& path, const std::string& bytes)
    : TextfileViewer(parent, path, TextViewerText(bytes, bytes.size()), 0) {}

TextfileViewer::TextfileViewer(wxWindow* parent, const wxString& path, const wxString& shown, int)
    : wxDialog(parent, wxID_ANY, _("Textfile viewer"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      path(path) {
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 420),
                        wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL, wxDefaultValidator, "text");
  text->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                       wxEmptyString));
  grid->Add(text, 0, wxALL, 0);
  // Set once: a text control given its text piece by piece lays it out again each time.
  text->ChangeValue(shown);
  text->SetInsertionPoint(0);
  grid->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  Centre(wxBOTH);
}

TextfileViewer::~TextfileViewer() {
  // The text control's buffer and layout of a large file are freed here, not when the toolkit
  // gets round to the children, so that trimming the heap can give them back.
  if (text) text->ChangeValue(wxEmptyString);
  malloc_trim(0);
}
