// The header info dialog.
#include "gui/setup/HeaderInfoDialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/HeaderInfo.h"

namespace {

HeaderInfoDialog::KeyboardFactory& Factory() {
  static HeaderInfoDialog::KeyboardFactory factory;
  return factory;
}

constexpr int kLabelWidth = 100;
constexpr int kEntryWidth = 300;

}  // namespace

wxBEGIN_EVENT_TABLE(HeaderInfoDialog, wxDialog)
  EVT_BUTTON(wxID_APPLY, HeaderInfoDialog::OnClear)
  EVT_CHAR(HeaderInfoDialog::OnChar)
  EVT_CHAR_HOOK(HeaderInfoDialog::OnCharHook)
wxEND_EVENT_TABLE()

void HeaderInfoDialog::SetKeyboardFactory(KeyboardFactory factory) { Factory() = std::move(factory); }

bool HeaderInfoDialog::HasKeyboardFactory() { return static_cast<bool>(Factory()); }

HeaderInfoDialog::HeaderInfoDialog(wxWindow* parent, HeaderInfo* header)
    : wxDialog(parent, wxID_ANY, _("Header info"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      m_header(header) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
  auto* fields = new wxFlexGridSizer(2, 0, 0);
  auto* notes = new wxFlexGridSizer(2, 0, 0);
  const auto label = [this](wxFlexGridSizer* grid, const wxString& text, int flags = wxALIGN_CENTER_VERTICAL) {
    grid->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxSize(kLabelWidth, -1)), 0,
              flags | wxALL, 1);
  };
  const auto entry = [this, &label](wxFlexGridSizer* grid, const wxString& text, int id) {
    label(grid, text);
    auto* control = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(kEntryWidth, -1));
    control->SetMaxLength(kMaxEntryLength);
    grid->Add(control, 0, wxALL, 1);
    return control;
  };
  const auto gap = [fields] {
    fields->Add(15, 15);
    fields->Add(15, 15);
  };
  label(fields, _("Instrument ID:"));
  fields->Add(new wxStaticText(this, wxID_ANY, header ? header->Instrument : wxString()), 0, wxALL, 1);
  gap();
  wxTextCtrl* jobId = entry(fields, _("Job ID:"), ID_HEADER_JOB_ID);
  // The header has no line: the entry is shown for its place and takes no text; it looks
  // read-only too (greyed, no caret, passed over by Tab).
  wxTextCtrl* lineId = entry(fields, _("Line ID:"), wxID_ANY);
  lineId->SetEditable(false);
  lineId->Disable();
  gap();
  entry(fields, _("Client:"), ID_HEADER_CLIENT);
  entry(fields, _("Company:"), ID_HEADER_COMPANY);
  entry(fields, _("Observer:"), ID_HEADER_OBSERVER);
  label(notes, _("Note:"), wxALIGN_TOP);
  // A multi-line entry of GTK takes no length limit: OK refuses a note past it.
  notes->Add(new wxTextCtrl(this, ID_HEADER_NOTE, wxEmptyString, wxDefaultPosition, wxSize(kEntryWidth, 80),
                            wxTE_MULTILINE),
             0, wxALL, 1);
  box->Add(fields, 0, wxALL, 1);
  box->Add(notes, 0, wxALL, 1);

  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_OK));
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->AddButton(new wxButton(this, wxID_APPLY, _("Clear")));
  buttons->Realize();

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 0, wxALL, 1);
  top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
           wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);
  top->Fit(this);
  top->SetSizeHints(this);

  // The keyboard writes into the entry last focused; the Job ID entry has the focus first.
  for (wxWindow* child : GetChildren()) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      text->Bind(wxEVT_SET_FOCUS, &HeaderInfoDialog::OnEntryFocus, this);
    }
  }
  m_target = jobId;
  jobId->SetFocus();
}

HeaderInfoDialog::~HeaderInfoDialog() = default;

wxTextCtrl* HeaderInfoDialog::Entry(int id) const { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); }

bool HeaderInfoDialog::TransferDataToWindow() {
  if (!m_header) return true;
  struct Field {
    int id;
    const wxString* text;
    unsigned cap;
  };
  const Field fields[] = {{ID_HEADER_CLIENT, &m_header->Client, kMaxEntryLength},
                          {ID_HEADER_COMPANY, &m_header->Company, kMaxEntryLength},
                          {ID_HEADER_JOB_ID, &m_header->JobID, kMaxEntryLength},
                          {ID_HEADER_OBSERVER, &m_header->Observer, kMaxEntryLength},
                          {ID_HEADER_NOTE, &m_header->Note, kMaxNoteLength}};
  // A longer text (from a record file) is shown whole, its entry's limit raised to it: a limited
  // entry of GTK would refuse it and show nothing, and OK keeps what it is not told to change.
  for (const Field& field : fields) {
    wxTextCtrl* entry = Entry(field.id);
    if (!entry) continue;
    if (field.id != ID_HEADER_NOTE) {
      entry->SetMaxLength(std::max<unsigned long>(field.cap, field.text->length()));
    }
    entry->ChangeValue(*field.text);
  }
  return true;
}

bool HeaderInfoDialog::TransferDataFromWindow() {
  if (!m_header) return true;
  // Every text as typed, or OK refused naming the field: characters the record and settings
  // files cannot hold, or a note past its length.
  const std::pair<int, wxString> names[] = {{ID_HEADER_JOB_ID, _("Job ID")},
                                            {ID_HEADER_CLIENT, _("Client")},
                                            {ID_HEADER_COMPANY, _("Company")},
                                            {ID_HEADER_OBSERVER, _("Observer")},
                                            {ID_HEADER_NOTE, _("Note")}};
  for (const auto& [id, name] : names) {
    if (!FieldCheck::StorableText(this, id, name)) return false;
  }
  if (wxTextCtrl* entry = Entry(ID_HEADER_NOTE)) {
    const wxString typed = entry->GetValue();
    if (typed != m_header->Note && typed.length() > kMaxNoteLength) {
      FieldCheck::Refuse(entry, wxString::Format(_("Note: %zu characters; a note holds at most %u."),
                                                 typed.length(), kMaxNoteLength));
      return false;
    }
  }
  const std::pair<int, wxString*> fields[] = {{ID_HEADER_CLIENT, &m_header->Client},
                                              {ID_HEADER_COMPANY, &m_header->Company},
                                              {ID_HEADER_JOB_ID, &m_header->JobID},
                                              {ID_HEADER_OBSERVER, &m_header->Observer}};
  // The entries' limits hold typed texts to their length; a longer stored text stays whole.
  for (const auto& [id, text] : fields) {
    if (const wxTextCtrl* entry = Entry(id)) *text = entry->GetValue();
  }
  if (const wxTextCtrl* entry = Entry(ID_HEADER_NOTE)) {
    // The entry shows the whole note: what it holds now is the note, not a line to add to it.
    // An edited note is within its length (checked above); an unedited one stays whole.
    const wxString note = entry->GetValue();
    m_header->Note = note;
    m_header->NoteLines.clear();
    if (!note.empty()) m_header->NoteLines.push_back(note);
  }
  return true;
}

void HeaderInfoDialog::OnClear(wxCommandEvent&) {
  // The header changes only at OK; the Line ID entry and the instrument text stay.
  for (int id : {ID_HEADER_CLIENT, ID_HEADER_COMPANY, ID_HEADER_JOB_ID, ID_HEADER_OBSERVER, ID_HEADER_NOTE}) {
    if (wxTextCtrl* entry = Entry(id)) entry->Clear();
  }
}

void HeaderInfoDialog::ToggleKeyboard() {
  if (wxWindow* open = m_keyboard.get()) {
    m_keyboard = nullptr;
    open->Destroy();
    return;
  }
  if (Factory()) m_keyboard = Factory()(this);
}

void HeaderInfoDialog::OnCharHook(wxKeyEvent& event) {
  // A key typed in an entry reaches this hook, not the dialog's character handler.
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == '9') {
    ToggleKeyboard();
    return;
  }
  event.Skip();
}

void HeaderInfoDialog::OnChar(wxKeyEvent& event) {
  // Characters addressed to the dialog itself: Ctrl+9, and the keys of the on-screen keyboard.
  // None goes further.
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == '9') {
    ToggleKeyboard();
    return;
  }
  const int code = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_NONE && code > ' ' && code < 127 && m_target) {
    m_target->WriteText(wxString(static_cast<wxChar>(code)));
  }
}

void HeaderInfoDialog::OnEntryFocus(wxFocusEvent& event) {
  auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
  if (entry && entry->IsEditable()) m_target = entry;
  event.Skip();
}
