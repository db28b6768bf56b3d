// The minimal text file viewer.
#include "gui/record/TextfileViewer.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <string>

#include "records/TextCodec.h"

namespace {

// The file's lines, each ended by "\r\n", whatever line ends it was written with.
wxString ReadLines(const wxString& path) {
  // A device or a pipe would never end: only plain files are read.
  if (!wxFileName::FileExists(path)) {
    wxLogMessage("Textfile viewer: %s is no file that can be read", path);
    return wxString();
  }
  wxFFile file;
  std::string bytes;
  {
    wxLogNull quiet;
    if (!file.Open(path, "rb")) return wxString();
  }
  const wxFileOffset length = file.Length();
  if (length <= 0) return wxString();
  bytes.resize(static_cast<size_t>(length));
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  wxString text;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    text += TextCodec::Decode(std::string_view(bytes).substr(start, stop - start)) + "\r\n";
    start = end + 1;
  }
  return text;
}

}  // namespace

TextfileViewer::TextfileViewer(wxWindow* parent, const wxString& path)
    : wxDialog(parent, wxID_ANY, _("Textfile viewer"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      path(path) {
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 420),
                        wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL, wxDefaultValidator, "text");
  text->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  text->SetValue(ReadLines(path));
  grid->Add(text, 0, wxALL, 0);
  grid->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER, 5);
  SetSizerAndFit(grid);
  Centre(wxBOTH);
}

TextfileViewer::~TextfileViewer() = default;
