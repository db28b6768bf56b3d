// PickfileDialog: format and name of a pick file.
#include "gui/record/PickfileDialog.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "display/PickFileRules.h"
#include "display/QuarloIds.h"

// clang-format off
wxBEGIN_EVENT_TABLE(PickfileDialog, wxDialog)
  EVT_UPDATE_UI(ID_PICKFILE_FORMAT, PickfileDialog::OnUpdateUI)
  EVT_UPDATE_UI(ID_PICKFILE_NAME, PickfileDialog::OnUpdateUI)
  EVT_UPDATE_UI(wxID_OK, PickfileDialog::OnUpdateOk)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Characters a pick file's name may not hold: the folder separators, the extension's dot, the
// blank and '+'.
constexpr const char* kRefusedCharacters[] = {"/", "\\", ".", " ", "+"};

}  // namespace

// The dialog keeps both string pointers and writes through them later, so the caller's strings
// must outlive it. The name is read while the controls are built and must not be null.
PickfileDialog::PickfileDialog(wxWindow* parent, const wxString& path, wxString* name,
                               wxString* extension, int format)
    : wxDialog(parent, wxID_ANY, _("Save first arrival times"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      path(path),
      fileName(name),
      extension(extension),
      format(format) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* form = new wxFlexGridSizer(2, 0, 0);
  top->Add(form, 0, wxALL, 2);
  auto* nameGroup = new wxFlexGridSizer(2, 0, 0);

  // The validator holds the caller's string, so the base class transfers copy it into the field
  // and back. The text control takes its own copy of the validator, which is why a local object is
  // enough here.
  wxTextValidator validator(wxFILTER_EXCLUDE_CHAR_LIST, fileName);
  wxArrayString refused;
  for (const char* c : kRefusedCharacters) refused.Add(c);
  validator.SetExcludes(refused);

  const int cell = wxALL | wxALIGN_CENTER_VERTICAL;
  form->Add(new wxStaticText(this, wxID_ANY, _("Select file format:")), 0, cell, 1);
  const wxString formats[] = {_("IVAK format (.fir)"), _("REFLEXW format (.pck)")};
  auto* choice = new wxChoice(this, ID_PICKFILE_FORMAT, wxDefaultPosition, wxDefaultSize, 2,
                              formats);
  form->Add(choice, 0, cell, 1);

  form->Add(new wxStaticText(this, wxID_ANY, _("File name:")), 0, cell, 1);
  auto* text = new wxTextCtrl(this, ID_PICKFILE_NAME, *fileName, wxDefaultPosition,
                              wxDefaultSize, 0, validator, "text");
  nameGroup->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND, 0);
  // The label starts empty; ShowExtensionOfChoice fills it at the first UI update.
  auto* label = new wxStaticText(this, ID_PICKFILE_EXTENSION, wxEmptyString);
  label->SetFont(label->GetFont().Bold());
  nameGroup->Add(label, 0, wxALIGN_CENTER_VERTICAL, 0);
  form->Add(nameGroup, 0, cell | wxEXPAND, 1);

  form->Add(new wxStaticText(this, wxID_ANY, _("Path: ")), 0, cell, 1);
  form->Add(new wxStaticText(this, wxID_ANY, path), 0, cell, 1);

  top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxEXPAND | wxALL, 5);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 1);
  SetSizer(top);
  top->Fit(this);
  top->SetSizeHints(this);
  Centre(wxBOTH);
}

// The base call fills the name field through its validator. The format choice has no validator, so
// its selection is set by hand from the format field.
bool PickfileDialog::TransferDataToWindow() {
  wxDialog::TransferDataToWindow();
  if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_PICKFILE_FORMAT)))
    choice->SetSelection(format);
  return true;
}

// A name field that cannot be found counts as no name, which keeps OK disabled.
bool PickfileDialog::HasName() const {
  const auto* text = dynamic_cast<const wxTextCtrl*>(FindWindow(ID_PICKFILE_NAME));
  return text && !text->GetValue().empty();
}

// Runs with the UI updates, so the button follows the typing. TransferDataFromWindow tests the
// name again because OK can arrive before such an update.
void PickfileDialog::OnUpdateOk(wxUpdateUIEvent& event) { event.Enable(HasName()); }

bool PickfileDialog::TransferDataFromWindow() {
  // Without a name the file would be a hidden ".fir" or ".pck" beside the record.
  if (!HasName()) return false;
  wxDialog::TransferDataFromWindow();
  if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_PICKFILE_FORMAT))) {
    const int selection = choice->GetSelection();
    // With nothing selected GetSelection returns -1; the format then keeps its earlier value.
    if (selection == 0 || selection == 1) format = selection;
  }
  // The extension always names the format chosen, also when OK came before the dialog was ever
  // idle: a name with the record's own extension would be written over the record.
  ShowExtensionOfChoice();
  return true;
}

// Writes the caller's extension as soon as the selection is seen, not just at OK, so after Cancel
// the string can differ from what was passed in. If a control or a valid selection is lacking,
// both string and label stay as they are.
void PickfileDialog::ShowExtensionOfChoice() {
  auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_PICKFILE_FORMAT));
  auto* label = dynamic_cast<wxStaticText*>(FindWindow(ID_PICKFILE_EXTENSION));
  if (!choice || !label) return;
  const int selection = choice->GetSelection();
  if (selection != 0 && selection != 1) return;
  *extension = PickFileExtension(static_cast<PickFileFormat>(selection));
  const wxString shown = "." + *extension;
  // This runs at every UI update, so the label is compared first; otherwise the dialog would be
  // measured and repainted again and again.
  if (label->GetLabel() != shown) {
    label->SetLabel(shown);
    // The bold label may now be wider or narrower, so the dialog is fitted to its contents again.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Refresh();
    Update();
  }
}

void PickfileDialog::OnUpdateUI(wxUpdateUIEvent& event) {
  ShowExtensionOfChoice();
  event.Skip();
}
