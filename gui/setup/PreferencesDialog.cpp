// The preferences dialog: its four pages, the transfers and the colour and page setup buttons.
#include "gui/setup/PreferencesDialog.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cmndata.h>
#include <wx/colordlg.h>
#include <wx/panel.h>
#include <wx/printdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "display/NumberText.h"
#include "display/PreferencesRules.h"
#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "gui/setup/MainWindowPreferences.h"
#include "records/SettingRanges.h"
#include "records/SystemConfig.h"

using namespace PreferencesRules;

namespace {

// The position here is the colour index used throughout the dialog: m_colours, kColourFields,
// kDefaultColours, the labels of the Colours page and the number each button handler passes to
// ChooseColour follow the same order. Index 2, for example, is the foreground colour in all of
// them. Reorder one and the others must follow, or a button edits a different setting than its
// label says.
constexpr int kColourButtons[] = {ID_PREFS_ACTIVE_BACKGROUND_COLOUR, ID_PREFS_BACKGROUND_COLOUR,
                                  ID_PREFS_FOREGROUND_COLOUR, ID_PREFS_MARKER_COLOUR};

// Only red, green and blue cross between the settings and the toolkit; an alpha value is dropped
// by ToRgb, and a colour read back is opaque.
wxColour ToColour(const RgbColour& c) { return wxColour(c.red, c.green, c.blue); }
RgbColour ToRgb(const wxColour& c) { return RgbColour(c.Red(), c.Green(), c.Blue()); }

// Limits which characters can be typed, not what they add up to: form and range are checked at OK
// by TransferDataFromWindow. The control keeps its own clone of the validator, so returning a
// local one is fine.
wxTextValidator CharacterFilter(const char* characters) {
  wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
  validator.SetCharIncludes(characters);
  return validator;
}

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text);
}

// A page: a panel whose vertical box holds a two-column grid with a 5-pixel border.
wxPanel* NewPage(wxWindow* book, wxFlexGridSizer** grid) {
  auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* box = new wxBoxSizer(wxVERTICAL);
  *grid = new wxFlexGridSizer(2, 0, 0);
  box->Add(*grid, 0, wxALL, 5);
  page->SetSizer(box);
  return page;
}

// Call this after the page has its controls: Fit measures what the sizer holds at that moment, and
// SetSizeHints makes that size the minimum.
void FinishPage(wxPanel* page) {
  page->GetSizer()->Fit(page);
  page->GetSizer()->SetSizeHints(page);
}

// The grids fill from left to right, two cells to a row, so an unused cell needs a spacer to keep
// the next control in its column. Two spacers starting at the left column make a narrow blank row.
void EmptyCell(wxSizer* grid) { grid->Add(2, 2); }

// The search goes down through all pages and the static box, so callers need not know where a
// control sits. The result is null for an unknown id or another control type; the transfers use it
// unchecked, so each id they ask for must be created by a page function.
template <typename T>
T* Find(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

}  // namespace

// The update range runs from the first to the last entry of kColourButtons, so the ids of the two
// buttons between them must lie inside it. OnUpdateUI passes over any other id in the range.
wxBEGIN_EVENT_TABLE(PreferencesDialog, wxPropertySheetDialog)
  EVT_BUTTON(wxID_PRINT_SETUP, PreferencesDialog::OnPageSetup)
  EVT_BUTTON(ID_PREFS_ACTIVE_BACKGROUND_COLOUR, PreferencesDialog::OnActiveBackgroundColour)
  EVT_BUTTON(ID_PREFS_BACKGROUND_COLOUR, PreferencesDialog::OnBackgroundColour)
  EVT_BUTTON(ID_PREFS_FOREGROUND_COLOUR, PreferencesDialog::OnForegroundColour)
  EVT_BUTTON(ID_PREFS_MARKER_COLOUR, PreferencesDialog::OnMarkerColour)
  EVT_BUTTON(ID_PREFS_DEFAULT_COLOURS, PreferencesDialog::OnDefaultColours)
  EVT_UPDATE_UI_RANGE(ID_PREFS_ACTIVE_BACKGROUND_COLOUR, ID_PREFS_MARKER_COLOUR,
                      PreferencesDialog::OnUpdateUI)
wxEND_EVENT_TABLE()

PreferencesDialog::PreferencesDialog(QuarloFrame* frame)
    : PreferencesDialog(std::make_unique<MainWindowPreferences>(frame), nullptr) {}

// The host stays the caller's and must outlive the dialog, which keeps the bare pointer.
PreferencesDialog::PreferencesDialog(PreferencesHost* host) : PreferencesDialog(nullptr, host) {}

// One of the two arguments is null: an owned host wins, otherwise the caller's is used. m_host is
// set from m_ownHost, so m_ownHost must be declared before it in the class.
PreferencesDialog::PreferencesDialog(std::unique_ptr<PreferencesHost> ownHost,
                                     PreferencesHost* host)
    : m_ownHost(std::move(ownHost)), m_host(m_ownHost ? m_ownHost.get() : host) {
  // Runs only once m_host is set, because building the General page already asks the host whether
  // there is a project record.
  Create(m_host->GetWindow(), ID_PREFERENCES, _("Preferences"));
}

PreferencesDialog::~PreferencesDialog() = default;

bool PreferencesDialog::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& position, const wxSize& size, long style,
                               const wxString& name) {
  // The base class makes the book here, so buttons and pages can only be added after it succeeds.
  if (!wxPropertySheetDialog::Create(parent, id, title, position, size, style, name)) {
    return false;
  }
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  wxBookCtrlBase* book = GetBookCtrl();
  book->AddPage(CreateGeneralPage(book), _("General"), false);
  book->AddPage(CreateColoursPage(book), _("Colours"), false);
  book->AddPage(CreatePrintoutPage(book), _("Printout"), false);
  book->AddPage(CreateHardwarePage(book), _("Hardware"), false);
  // GTK scrolls the tabs that do not fit instead of widening the book: make room for all of
  // them (a tab is its label and about 40 pixels of padding and gap).
  int tabsWidth = 8;
  // With four labels of 50 pixels each the width is 8 + 4 * (50 + 40) = 368. Measuring the
  // translated labels keeps this right in every language.
  for (size_t page = 0; page < book->GetPageCount(); ++page) {
    tabsWidth += book->GetTextExtent(book->GetPageText(page)).x + 40;
  }
  book->SetMinSize(wxSize(tabsWidth, -1));
  // Comes last, since it sizes the dialog from the finished pages and the book's minimum width.
  LayoutDialog(wxBOTH);
  return true;
}

// ---- Pages -----------------------------------------------------------------------------------

wxWindow* PreferencesDialog::CreateGeneralPage(wxWindow* book) {
  wxFlexGridSizer* grid = nullptr;
  wxPanel* page = NewPage(book, &grid);
  auto number = [page](int id) {
    return new wxTextCtrl(page, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_LEFT,
                          CharacterFilter(kDigitCharacters));
  };
  wxStaticText* recordLabel = Label(page, _("Next record number:"));
  wxTextCtrl* record = number(ID_PREFS_NEXT_RECORD);
  grid->Add(recordLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(record, 0, wxALIGN_CENTER_VERTICAL);
  // A project numbers its own records: the next record number is shown, not edited.
  if (m_host->HasProjectRecord()) {
    // The disabled entry is still filled and read by the transfers; its text stays as shown, so OK
    // puts back the stored number unchanged.
    recordLabel->Disable();
    record->Disable();
  }
  grid->Add(Label(page, _("Next project number:")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(number(ID_PREFS_NEXT_PROJECT), 0, wxALIGN_CENTER_VERTICAL);
  EmptyCell(grid);
  EmptyCell(grid);

  // The order matters: the transfers take selection 1 as SaveDataAsFloat and 0 as integer.
  const wxString formats[] = {_("32-bit Integer"), _("64-bit Float")};
  auto* formatGrid = new wxFlexGridSizer(2, 0, 0);
  formatGrid->Add(new wxRadioBox(page, ID_PREFS_SAVE_FORMAT, _("Data Save Format"),
                                 wxDefaultPosition, wxDefaultSize, 2, formats, 1,
                                 wxRA_SPECIFY_COLS));
  grid->Add(formatGrid);
  // Closes the radio box's row; the two spacers after it form a blank row, so the check box starts
  // at the left column.
  EmptyCell(grid);
  EmptyCell(grid);
  EmptyCell(grid);
  grid->Add(new wxCheckBox(page, ID_PREFS_PROMPT_BEFORE_EXIT, _("Prompt before exit:")));
  EmptyCell(grid);
  FinishPage(page);
  return page;
}

wxWindow* PreferencesDialog::CreateColoursPage(wxWindow* book) {
  wxFlexGridSizer* grid = nullptr;
  wxPanel* page = NewPage(book, &grid);
  const wxString labels[] = {_("Plot background colour (active):"), _("Plot background colour:"),
                             _("Plot foreground colour:"), _("Plot marker colour:")};
  for (int i = 0; i < 4; ++i) {
    grid->Add(Label(page, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    // The button has no text because its background is the display: OnUpdateUI paints it with the
    // chosen colour.
    grid->Add(new wxButton(page, kColourButtons[i], wxEmptyString), 0, wxALIGN_CENTER_VERTICAL);
  }
  // Goes into the page's outer box, below the grid, so it does not take a cell of the two columns.
  page->GetSizer()->Add(new wxButton(page, ID_PREFS_DEFAULT_COLOURS, _("Set Default Colours")), 0,
                        wxALL, 10);
  FinishPage(page);
  return page;
}

wxWindow* PreferencesDialog::CreatePrintoutPage(wxWindow* book) {
  wxFlexGridSizer* grid = nullptr;
  wxPanel* page = NewPage(book, &grid);
  // 40 pixels wide where the toolkit allows it: GTK 3 draws the + and - buttons beside the
  // entry and refuses a spin control narrower than its best size.
  grid->Add(Label(page, _("Printout stretch factor:")), 0, wxALIGN_CENTER_VERTICAL);
  // The 2 stands only until TransferDataToWindow puts in the stored factor.
  auto* stretch = new TypedSpinCtrl(page, ID_PREFS_PRINTOUT_STRETCH, "2", wxDefaultSize,
                                    SettingRanges::kPrintoutStretching.min,
                                    SettingRanges::kPrintoutStretching.max, 2);
  // A best width of 30 is raised to 40; one of 120 is left alone, as asking for 40 would be too
  // narrow.
  if (stretch->GetBestSize().GetWidth() < 40) stretch->SetInitialSize(wxSize(40, -1));
  grid->Add(stretch, 0, wxALIGN_CENTER_VERTICAL);
  EmptyCell(grid);
  EmptyCell(grid);
  // Fills the left cell, so the button lands in the right column.
  EmptyCell(grid);
  grid->Add(new wxButton(page, wxID_PRINT_SETUP, _("Page setup")), 0, wxALIGN_RIGHT);
  FinishPage(page);
  return page;
}

wxWindow* PreferencesDialog::CreateHardwarePage(wxWindow* book) {
  auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* box = new wxBoxSizer(wxVERTICAL);
  auto* receivers = new wxStaticBoxSizer(wxVERTICAL, page, _(" Receivers "));
  // The fields are children of the static box, not of the page directly; Find and ShowPageOf still
  // reach them, as both look through all levels.
  wxWindow* frame = receivers->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  receivers->Add(grid);
  // The texts given here are starting values, replaced by the stored ones in TransferDataToWindow.
  auto field = [frame](int id, const char* text) {
    return new wxTextCtrl(frame, id, text, wxDefaultPosition, wxSize(50, -1), wxTE_RIGHT,
                          CharacterFilter(kNumberFieldCharacters));
  };
  grid->Add(Label(frame, _("Receiver impedance [ohm]:")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(field(ID_PREFS_RECEIVER_IMPEDANCE, "375"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(Label(frame, _("Receiver sensitivity [mV/cm/s]:")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(field(ID_PREFS_RECEIVER_SENSITIVITY, "290"), 0, wxALIGN_CENTER_VERTICAL);
  box->Add(receivers, 0, wxALL, 2);
  page->SetSizer(box);
  FinishPage(page);
  return page;
}

// ---- Transfers -------------------------------------------------------------------------------

bool PreferencesDialog::TransferDataToWindow() {
  const SystemConfig* config = SystemConfig::GetInstance();
  Find<wxTextCtrl>(this, ID_PREFS_NEXT_RECORD)->ChangeValue(NumberText(config->RecordNumber));
  Find<wxTextCtrl>(this, ID_PREFS_NEXT_PROJECT)->ChangeValue(NumberText(config->ProjectNumber));
  Find<wxRadioBox>(this, ID_PREFS_SAVE_FORMAT)->SetSelection(config->SaveDataAsFloat ? 1 : 0);
  Find<wxCheckBox>(this, ID_PREFS_PROMPT_BEFORE_EXIT)->SetValue(m_host->GetPromptBeforeExit());
  // The dialog edits these copies; the settings get them back only at OK, so Cancel drops every
  // colour change.
  for (size_t i = 0; i < m_colours.size(); ++i) {
    m_colours[i] = ToColour(config->*kColourFields[i]);
  }
  Find<wxSpinCtrl>(this, ID_PREFS_PRINTOUT_STRETCH)->SetValue(config->PrintoutStretching);
  Find<wxTextCtrl>(this, ID_PREFS_RECEIVER_IMPEDANCE)
      ->ChangeValue(WholeNumberText(config->ReceiverImpedance));
  Find<wxTextCtrl>(this, ID_PREFS_RECEIVER_SENSITIVITY)
      ->ChangeValue(WholeNumberText(config->ReceiverSensitivity));
  // Remembers each text as the control returns it, for TransferDataFromWindow to tell an edited
  // field from an untouched one. Where a text shows fewer digits than the stored value, an OK that
  // left the field alone therefore does not round the setting.
  m_shownTexts.clear();
  for (int id : {ID_PREFS_NEXT_RECORD, ID_PREFS_NEXT_PROJECT, ID_PREFS_RECEIVER_IMPEDANCE,
                 ID_PREFS_RECEIVER_SENSITIVITY}) {
    m_shownTexts[id] = Find<wxTextCtrl>(this, id)->GetValue();
  }
  return true;
}

bool PreferencesDialog::TransferDataFromWindow() {
  SystemConfig* config = SystemConfig::GetInstance();
  // Every edited number is checked before anything is stored; a field that still shows the
  // text it was given keeps the stored value.
  const auto edited = [this](int id) {
    // A field with no remembered text counts as edited and is checked. One changed and then typed
    // back to the same text counts as untouched.
    const auto shown = m_shownTexts.find(id);
    return shown == m_shownTexts.end() || Find<wxTextCtrl>(this, id)->GetValue() != shown->second;
  };
  // The locals start from the stored values, so a field that is skipped below writes back what was
  // there.
  long long recordNumber = config->RecordNumber;
  long long projectNumber = config->ProjectNumber;
  double impedance = config->ReceiverImpedance;
  double sensitivity = config->ReceiverSensitivity;
  int stretch = config->PrintoutStretching;
  // The checks stop at the first refusal, so the operator deals with one field at a time. The
  // stretch factor has no edited test: its spin control is read at each OK.
  if ((edited(ID_PREFS_NEXT_RECORD) &&
       !FieldCheck::WholeNumber(this, ID_PREFS_NEXT_RECORD, _("Next record number"), 0,
                                SystemConfig::kMaxNumber, &recordNumber)) ||
      (edited(ID_PREFS_NEXT_PROJECT) &&
       !FieldCheck::WholeNumber(this, ID_PREFS_NEXT_PROJECT, _("Next project number"), 0,
                                SystemConfig::kMaxNumber, &projectNumber)) ||
      !FieldCheck::SpinNumber(this, ID_PREFS_PRINTOUT_STRETCH, _("Printout stretch factor"),
                              &stretch) ||
      (edited(ID_PREFS_RECEIVER_IMPEDANCE) &&
       !FieldCheck::RealNumber(this, ID_PREFS_RECEIVER_IMPEDANCE, _("Receiver impedance [ohm]"),
                               SettingRanges::kReceiverImpedance.min,
                               SettingRanges::kReceiverImpedance.max, &impedance)) ||
      (edited(ID_PREFS_RECEIVER_SENSITIVITY) &&
       !FieldCheck::RealNumber(this, ID_PREFS_RECEIVER_SENSITIVITY,
                               _("Receiver sensitivity [mV/cm/s]"),
                               SettingRanges::kReceiverSensitivity.min,
                               SettingRanges::kReceiverSensitivity.max, &sensitivity))) {
    // The page is found from the window that has the focus, since the refused field may be on a
    // page that is not showing.
    ShowPageOf(FindFocus());
    return false;
  }
  // Nothing from here on can refuse, so the settings change together or not at all. Edited numbers
  // lie within 0 to kMaxNumber, which must fit an int for these casts.
  config->RecordNumber = static_cast<int>(recordNumber);
  config->ProjectNumber = static_cast<int>(projectNumber);
  config->SaveDataAsFloat = Find<wxRadioBox>(this, ID_PREFS_SAVE_FORMAT)->GetSelection() == 1;
  m_host->SetPromptBeforeExit(Find<wxCheckBox>(this, ID_PREFS_PROMPT_BEFORE_EXIT)->GetValue());
  for (size_t i = 0; i < m_colours.size(); ++i) {
    config->*kColourFields[i] = ToRgb(m_colours[i]);
  }
  config->PrintoutStretching = stretch;
  config->ReceiverImpedance = impedance;
  config->ReceiverSensitivity = sensitivity;
  return true;
}

void PreferencesDialog::ShowPageOf(wxWindow* field) {
  wxBookCtrlBase* book = GetBookCtrl();
  if (!book || !field) return;
  for (size_t page = 0; page < book->GetPageCount(); ++page) {
    // IsDescendant also holds for fields nested in a static box. The page already showing is left
    // as it is.
    if (book->GetPage(page)->IsDescendant(field) && book->GetSelection() != int(page)) {
      // ChangeSelection, unlike SetSelection, sends no page change events. The focus is set
      // afterwards because turning the page can move it.
      book->ChangeSelection(page);
      field->SetFocus();
    }
  }
}

// Keeps the character filters from running their own check and message at OK;
// TransferDataFromWindow does the checking and passes the field's name along.
bool PreferencesDialog::Validate() { return true; }

// ---- Buttons ---------------------------------------------------------------------------------

void PreferencesDialog::ChooseColour(int index) {
  wxColourData data;
  // The colour dialog opens on the current choice, which may be one not yet saved.
  data.SetColour(m_colours[index]);
  data.SetChooseFull(true);
  wxColourDialog dialog(this, &data);
  if (dialog.ShowModal() == wxID_OK) m_colours[index] = dialog.GetColourData().GetColour();
}

void PreferencesDialog::OnActiveBackgroundColour(wxCommandEvent&) { ChooseColour(0); }
void PreferencesDialog::OnBackgroundColour(wxCommandEvent&) { ChooseColour(1); }
void PreferencesDialog::OnForegroundColour(wxCommandEvent&) { ChooseColour(2); }
void PreferencesDialog::OnMarkerColour(wxCommandEvent&) { ChooseColour(3); }

// Changes only the dialog's copies: the buttons follow at their next update event, the settings at
// OK.
void PreferencesDialog::OnDefaultColours(wxCommandEvent&) {
  for (size_t i = 0; i < m_colours.size(); ++i) m_colours[i] = ToColour(kDefaultColours[i]);
}

void PreferencesDialog::OnUpdateUI(wxUpdateUIEvent& event) {
  for (size_t i = 0; i < m_colours.size(); ++i) {
    if (event.GetId() != kColourButtons[i]) continue;
    wxWindow* button = FindWindow(kColourButtons[i]);
    // Update events keep coming while the program is idle; without this comparison each one would
    // repaint the button.
    if (button && button->GetBackgroundColour() != m_colours[i]) {
      button->SetBackgroundColour(m_colours[i]);
      button->Refresh();
    }
  }
  event.Skip();
}

void PreferencesDialog::OnPageSetup(wxCommandEvent&) {
  // Works on a copy, so cancelling the page setup leaves the host's data as it was.
  wxPageSetupDialogData data(m_host->GetPageSetupData());
  wxPageSetupDialog dialog(this, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  // The host keeps print data apart from the print data inside its page setup data, so both are
  // written to stay in step. This happens as soon as the page setup is confirmed, not at the OK of
  // the preferences.
  m_host->GetPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
  m_host->GetPageSetupData() = dialog.GetPageSetupDialogData();
}
