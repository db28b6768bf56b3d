// The layout geometry dialog: its controls, and the cable layout into them and back through the
// dialog's working copy.
#include "gui/geometry/LayoutGeometryDialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

#include "display/NamedColours.h"
#include "display/NumberText.h"
#include "display/QuarloIds.h"
#include "gui/app/WindowColours.h"
#include "gui/geometry/GeometryDialogFocus.h"
#include "gui/geometry/LayoutGridCellFloatEditor.h"
#include "gui/geometry/LayoutGridCtrl.h"
#include "gui/geometry/SpreadGridTable.h"
#include "gui/setup/FieldCheck.h"
#include "records/CableLayout.h"
#include "records/SettingRanges.h"
#include "records/SystemConfig.h"

namespace {

// The twelve number fields in the order of the form's fields.
constexpr int kNumberFieldIds[LayoutGeometryForm::NUMBER_FIELD_COUNT] = {
    ID_LAYOUT_SOURCE_X,          ID_LAYOUT_SOURCE_Y,          ID_LAYOUT_SOURCE_Z,
    ID_LAYOUT_SOURCE_MOVEUP_X,   ID_LAYOUT_SOURCE_MOVEUP_Y,   ID_LAYOUT_SOURCE_MOVEUP_Z,
    ID_LAYOUT_RECEIVER_MOVEUP_X, ID_LAYOUT_RECEIVER_MOVEUP_Y, ID_LAYOUT_RECEIVER_MOVEUP_Z,
    ID_LAYOUT_REF_MOVEUP_X,      ID_LAYOUT_REF_MOVEUP_Y,      ID_LAYOUT_REF_MOVEUP_Z};

constexpr int kFieldWidth = 70;
constexpr int kChoiceWidth = 150;
// Rows of receivers the grid shows at once.
constexpr int kVisibleRows = 10;

// Window id that gets the focus at the next opening, shared by all dialogs of this class. A
// negative value means none is remembered: the constructor then puts the source X field in, and an
// accepted OK can replace it.
int s_rememberedFocus = -1;

// Looks the texts up when called, so a dialog built after a change of language shows the new one.
// The order of the table is kept, which matters for the choices whose selection index is passed to
// and from the form as a code.
template <size_t N>
wxArrayString Translated(const std::array<const char*, N>& texts) {
  wxArrayString list;
  for (const char* text : texts) list.Add(wxGetTranslation(text));
  return list;
}

// A grid cell attribute: right-aligned and vertically centred, with the coordinate editor for
// the coordinate columns. Their cells show the stored number's text as it stands.
wxGridCellAttr* ColumnAttr(bool coordinate) {
  auto* attr = new wxGridCellAttr;
  attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
  if (coordinate) attr->SetEditor(new LayoutGridCellFloatEditor(8, 2));
  return attr;
}

}  // namespace

// The toolkit sends update events from its idle handling, so the reference move-up fields follow
// the choice repeatedly while the dialog is open, without a handler for the selection itself.
wxBEGIN_EVENT_TABLE(LayoutGeometryDialog, wxDialog)
  EVT_UPDATE_UI(ID_LAYOUT_REF_CHANNEL, LayoutGeometryDialog::OnRefChannelUpdateUI)
wxEND_EVENT_TABLE()

LayoutGeometryDialog::LayoutGeometryDialog(CableLayout* layout, wxWindow* parent,
                                           SeismicRecord* record, int channelCount,
                                           int highestStoredTrace)
    : wxDialog(parent, -1, _("Layout geometry"), wxPoint(0, 0), wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_layout(layout),
      m_channelCount(channelCount),
      m_highestStoredTrace(highestStoredTrace),
      m_record(record),
      m_form(std::make_unique<LayoutGeometryForm>(*layout, record, channelCount,
                                                  highestStoredTrace)) {
  // The controls need m_form to exist, as the grid's table is given a pointer to its receivers.
  // The focus comes last because FocusWhenShown finds the window by id among the controls made
  // here.
  CreateControls();
  if (s_rememberedFocus < 0) s_rememberedFocus = ID_LAYOUT_SOURCE_X;
  FocusWhenShown(this, s_rememberedFocus, ID_LAYOUT_SOURCE_X);
}

// m_form is destroyed right after this body, whereas wxDialog's own destructor, which would delete
// the remaining children, runs later still. Destroying the children here makes them go while the
// receivers are there to be read.
LayoutGeometryDialog::~LayoutGeometryDialog() {
  // The grid's table reads the working copy this dialog owns: the grid goes first (a focus
  // change while the window closes still asks the table for cells).
  DestroyChildren();
}

int LayoutGeometryDialog::RememberedFocus() { return s_rememberedFocus; }

void LayoutGeometryDialog::ForgetFocus() { s_rememberedFocus = -1; }

// ---- Controls --------------------------------------------------------------------------------

void LayoutGeometryDialog::CreateControls() {
  auto* columns = new wxFlexGridSizer(3, 0, 0);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(CreateSourceLocationBox(), 0, wxEXPAND | wxALL, 3);
  left->Add(CreateReceiverGrid(), 0, wxEXPAND | wxALL, 3);
  left->Add(CreateMoveUpsBox(), 0, wxEXPAND | wxALL, 3);
  columns->Add(left, 0, wxALL, 2);
  columns->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                wxLI_VERTICAL, "staticLine"),
               0, wxEXPAND | wxALL, 3);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(CreateTypeChoices(), 0, wxEXPAND | wxALL, 3);
  right->Add(CreateRollAlongBox(), 0, wxEXPAND | wxALL, 3);
  columns->Add(right, 0, wxALL, 2);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns, 0, wxALL, 3);
  top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  // The toolkit's OK handling calls Validate and then TransferDataFromWindow, and closes the
  // dialog only when both return true; Cancel skips both, so the edits are dropped with m_form.
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 5);
  SetSizer(top);
  // Sizes the dialog to fit its sizer and makes that size its minimum, so it has to follow the
  // last addition.
  top->SetSizeHints(this);
}

wxWindow* LayoutGeometryDialog::CreateNumberField(int id) {
  // The validator has no string to transfer to, so it limits the characters and moves no value;
  // the Transfer methods do that. Permitted characters can still form no number, which is why OK
  // checks an edited text again. The control keeps its own copy of the validator, so a local one
  // will do.
  wxTextValidator numbers(wxFILTER_INCLUDE_CHAR_LIST);
  numbers.SetCharIncludes(kNumberFieldCharacters);
  return new wxTextCtrl(this, id, "0.00", wxDefaultPosition, wxSize(kFieldWidth, -1), wxTE_RIGHT,
                        numbers, "text");
}

wxSizer* LayoutGeometryDialog::CreateSourceLocationBox() {
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _(" Source location "));
  const wxString labels[3] = {_("  X:"), _("  Y:"), _("  Z:")};
  for (int k = 0; k < 3; ++k) {
    box->Add(new wxStaticText(this, wxID_STATIC, labels[k]), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             3);
    // The ids for X, Y and Z must be consecutive: k = 2 has to yield ID_LAYOUT_SOURCE_Z, because
    // the transfers look the fields up through kNumberFieldIds.
    box->Add(CreateNumberField(ID_LAYOUT_SOURCE_X + k), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  }
  return box;
}

wxSizer* LayoutGeometryDialog::CreateReceiverGrid() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _(" Receiver locations "));
  auto* grid = new LayoutGridCtrl(this, ID_LAYOUT_GRID, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, "panel");
  // The table works on the receivers inside m_form, not on a copy. TransferDataToWindow therefore
  // assigns a new form into the existing object; putting another object into m_form would leave
  // the table with a dangling pointer.
  auto* table = new SpreadGridTable(&m_form->Receivers());
  // Columns from COLUMN_X on count as coordinates and get the number editor, so a column added to
  // the receiver table must go on the right side of COLUMN_X.
  for (int column = 0; column < LayoutReceiverTable::COLUMN_COUNT; ++column) {
    table->SetColumn(column, wxGetTranslation(LayoutReceiverTable::ColumnLabel(column)),
                     ColumnAttr(column >= LayoutReceiverTable::COLUMN_X));
  }
  grid->UseTable(table, LayoutReceiverTable::kFirstLocationColumn);
  grid->EnableGridLines(false);
  grid->SetSelectionBackground(ToWx(NamedColours::kBlue));
  // SetColSize ignores a width below this limit, so the 60 pixels of the trace column below are
  // the least that takes effect.
  grid->SetColMinimalAcceptableWidth(60);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize((grid->GetNumberRows() > 0 ? grid->GetRowSize(0)
                                                   : grid->GetDefaultRowSize()) + 2);
  // The trace and channel numbers need less room than the locations. The grid is as wide as its
  // columns and ten rows high, the rest scrolled: the dialog fits the instrument's 800 x 600
  // screen.
  grid->SetColSize(LayoutReceiverTable::COLUMN_TRACE, 60);
  grid->SetColSize(LayoutReceiverTable::COLUMN_CHANNEL, 70);
  int width = grid->GetRowLabelSize() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 4;
  for (int column = 0; column < grid->GetNumberCols(); ++column) width += grid->GetColSize(column);
  // With rows of 20 pixels, for example, the column labels are 20 + 2 = 22 high and the grid is 22
  // + 10 * 20 + 4 = 226.
  const int height = grid->GetColLabelSize() + kVisibleRows * grid->GetDefaultRowSize() + 4;
  // SetInitialSize also makes this the minimum size the sizer works from; otherwise the grid's own
  // best size, which grows with the number of rows, would set the height of the dialog.
  grid->SetInitialSize(wxSize(width, height));
  box->Add(grid, 1, wxEXPAND | wxALL, 2);
  return box;
}

wxSizer* LayoutGeometryDialog::CreateMoveUpsBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _(" Move-ups "));
  auto* rows = new wxFlexGridSizer(7, 0, 0);
  const wxString names[3] = {_("Source "), _("Receiver "), _("Ref. channel ")};
  const int firstIds[3] = {ID_LAYOUT_SOURCE_MOVEUP_X, ID_LAYOUT_RECEIVER_MOVEUP_X,
                           ID_LAYOUT_REF_MOVEUP_X};
  const wxString labels[3] = {_("  dX:"), _("  dY:"), _("  dZ:")};
  // Set close: the dialog fits the instrument's 800 pixels of screen width.
  for (int row = 0; row < 3; ++row) {
    rows->Add(new wxStaticText(this, wxID_STATIC, names[row]), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 2);
    for (int k = 0; k < 3; ++k) {
      rows->Add(new wxStaticText(this, wxID_STATIC, labels[k]), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 2);
      // As with the source location, each group of three ids must be consecutive: row 1 with k = 2
      // gives ID_LAYOUT_RECEIVER_MOVEUP_X + 2, which has to be ID_LAYOUT_RECEIVER_MOVEUP_Z.
      rows->Add(CreateNumberField(firstIds[row] + k), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
  }
  box->Add(rows, 0, wxALL, 0);
  return box;
}

wxSizer* LayoutGeometryDialog::CreateTypeChoices() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* types = new wxFlexGridSizer(2, 0, 0);
  types->Add(new wxStaticText(this, wxID_STATIC, _("Units:")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 3);
  // The form's UnitCode is the position in this list, so reordering kUnitNames changes what a code
  // means.
  types->Add(new wxChoice(this, ID_LAYOUT_UNITS, wxDefaultPosition, wxSize(kChoiceWidth, -1),
                          Translated(LayoutGeometryForm::kUnitNames)),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  // The type boxes are 150 pixels wide, or as wide as a GTK box with its button needs for the
  // longest proposal.
  const auto typeBox = [this](int id, const wxArrayString& proposals) {
    // Without wxCB_READONLY the box also takes a type that is not among the proposals; what is
    // typed is checked at OK with StorableText.
    auto* box = new wxComboBox(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               proposals, wxCB_DROPDOWN);
    int longest = 0;
    for (const wxString& text : proposals) longest = std::max(longest, box->GetTextExtent(text).x);
    box->SetInitialSize(
        wxSize(std::max(kChoiceWidth, box->GetSizeFromTextSize(longest).x), -1));
    return box;
  };
  types->Add(new wxStaticText(this, wxID_STATIC, _("Source type (*):")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 3);
  types->Add(typeBox(ID_LAYOUT_SOURCE_TYPE, Translated(LayoutGeometryForm::kSourceTypes)), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 3);
  types->Add(new wxStaticText(this, wxID_STATIC, _("Receiver type: (*)")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 3);
  types->Add(typeBox(ID_LAYOUT_RECEIVER_TYPE, Translated(LayoutGeometryForm::kReceiverTypes)),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  column->Add(types, 0, wxALL, 0);
  column->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                               wxLI_HORIZONTAL, "staticLine"),
              0, wxEXPAND | wxALL, 5);
  auto* reference = new wxFlexGridSizer(2, 0, 0);
  reference->Add(new wxStaticText(this, wxID_STATIC, _("Ref. channel:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 3);
  reference->Add(new wxChoice(this, ID_LAYOUT_REF_CHANNEL, wxDefaultPosition, wxDefaultSize,
                              Translated(LayoutGeometryForm::kReferenceChannels)),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  column->Add(reference, 0, wxALL, 0);
  column->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                               wxLI_HORIZONTAL, "staticLine"),
              0, wxEXPAND | wxALL, 5);
  return column;
}

wxSizer* LayoutGeometryDialog::CreateRollAlongBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _(" Roll-along "));
  box->Add(new wxCheckBox(this, ID_LAYOUT_ROLL_REVERSE, _("Roll-along reverse direction")), 0,
           wxALL, 3);
  auto* rows = new wxFlexGridSizer(2, 0, 0);
  // The spin range is the instrument's channel count, not the dialog's row count (until the
  // boards answer it, any an instrument may have: a stored step is never cut to the stand-in).
  const int channels = SystemConfig::GetInstance()->ChannelLimit();
  const wxString labels[2] = {_("Number of traces:"), _("Step size:")};
  const int ids[2] = {ID_LAYOUT_NO_OF_TRACES, ID_LAYOUT_ROLL_STEP};
  for (int k = 0; k < 2; ++k) {
    rows->Add(new wxStaticText(this, wxID_STATIC, labels[k]), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              3);
    auto* spin = new TypedSpinCtrl(this, ids[k], wxEmptyString, wxDefaultSize, 1, channels, 1);
    // 70 pixels, or what a GTK spin button with its two buttons needs for three digits.
    spin->SetInitialSize(wxSize(
        std::max(kFieldWidth, spin->GetSizeFromTextSize(spin->GetTextExtent("999").x).x), -1));
    rows->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  }
  // It only shows how many traces a shot takes.
  FindWindow(ID_LAYOUT_NO_OF_TRACES)->Disable();
  box->Add(rows, 0, wxALL, 0);
  return box;
}

// ---- Transfers -------------------------------------------------------------------------------

bool LayoutGeometryDialog::TransferDataToWindow() {
  *m_form = LayoutGeometryForm(*m_layout, m_record, m_channelCount, m_highestStoredTrace);
  // The texts set here are also the reference for OK: TransferDataFromWindow treats a field as
  // edited when its text differs from GetNumberText. ChangeValue sets a text without sending the
  // change event that SetValue would.
  for (int f = 0; f < LayoutGeometryForm::NUMBER_FIELD_COUNT; ++f) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kNumberFieldIds[f])))
      text->ChangeValue(m_form->GetNumberText(f));
  }
  if (auto* grid = dynamic_cast<wxGrid*>(FindWindow(ID_LAYOUT_GRID))) grid->ForceRefresh();
  const auto select = [this](int id, int index) {
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
    if (!choice) return;
    // With three entries, index 2 selects the last one, while 3 or -1 clears the selection instead
    // of reaching SetSelection as an invalid position.
    const bool inList = index >= 0 && static_cast<unsigned>(index) < choice->GetCount();
    choice->SetSelection(inList ? index : wxNOT_FOUND);
  };
  select(ID_LAYOUT_REF_CHANNEL, m_form->ReferenceChannel);
  select(ID_LAYOUT_UNITS, m_form->UnitCode);
  if (auto* box = dynamic_cast<wxComboBox*>(FindWindow(ID_LAYOUT_SOURCE_TYPE)))
    box->ChangeValue(m_form->SourceType);
  if (auto* box = dynamic_cast<wxComboBox*>(FindWindow(ID_LAYOUT_RECEIVER_TYPE)))
    box->ChangeValue(m_form->ReceiverType);
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_LAYOUT_NO_OF_TRACES)))
    spin->SetValue(m_form->ActiveTraces);
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_LAYOUT_ROLL_STEP)))
    spin->SetValue(m_form->RollAlongStep);
  if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(ID_LAYOUT_ROLL_REVERSE)))
    check->SetValue(m_form->RollAlongReverse);
  return true;
}

// Runs in two stages: first the cell edit is committed and the checks run, with a return at the
// first refusal, then the form is filled from the controls and stored. Keep new checks in the
// first stage, so that a refusal does not leave the form half filled.
bool LayoutGeometryDialog::TransferDataFromWindow() {
  // Taken before anything else, since ending the cell edit below can move the focus. wxID_NONE,
  // for a focus outside this dialog, leaves the remembered id as it is.
  wxWindow* focus = FindFocus();
  auto* grid = dynamic_cast<LayoutGridCtrl*>(FindWindow(ID_LAYOUT_GRID));
  // With the focus in the grid the next opening starts at the source location again.
  const int focusId = !focus || wxGetTopLevelParent(focus) != this ? wxID_NONE
                      : grid && (focus == grid || grid->IsDescendant(focus)) ? ID_LAYOUT_SOURCE_X
                                                                               : focus->GetId();
  // The cell being edited keeps what was typed into it; a refused text keeps the dialog open on
  // the cell's old value.
  if (grid && !grid->CommitEdit()) return false;
  // Every edited field holds one number, or OK is refused naming it and nothing is stored.
  static const char* const kFieldNames[LayoutGeometryForm::NUMBER_FIELD_COUNT] = {
      wxTRANSLATE("Source location X"),  wxTRANSLATE("Source location Y"),
      wxTRANSLATE("Source location Z"),  wxTRANSLATE("Source move-up dX"),
      wxTRANSLATE("Source move-up dY"),  wxTRANSLATE("Source move-up dZ"),
      wxTRANSLATE("Receiver move-up dX"), wxTRANSLATE("Receiver move-up dY"),
      wxTRANSLATE("Receiver move-up dZ"), wxTRANSLATE("Ref. channel move-up dX"),
      wxTRANSLATE("Ref. channel move-up dY"), wxTRANSLATE("Ref. channel move-up dZ")};
  int rollStep = m_form->RollAlongStep;
  std::array<wxString, LayoutGeometryForm::NUMBER_FIELD_COUNT> texts;
  for (int f = 0; f < LayoutGeometryForm::NUMBER_FIELD_COUNT; ++f) {
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kNumberFieldIds[f]));
    if (!text) continue;
    texts[f] = text->GetValue();
    // An untouched field skips the range check, so a stored value outside the limits does not
    // block OK until someone edits it.
    if (texts[f] == m_form->GetNumberText(f)) continue;
    double value = 0;
    if (!FieldCheck::RealNumber(this, kNumberFieldIds[f], wxGetTranslation(kFieldNames[f]),
                                SettingRanges::kCoordinate.min, SettingRanges::kCoordinate.max,
                                &value)) {
      return false;
    }
    // A comma that passed the check is handed on as a decimal point: "12,5" becomes "12.5".
    texts[f].Replace(",", ".");
  }
  if (!FieldCheck::SpinNumber(this, ID_LAYOUT_ROLL_STEP, _("Step size"), &rollStep)) return false;
  // The types are kept as typed, or refused when the settings file cannot hold them.
  if (!FieldCheck::StorableText(this, ID_LAYOUT_SOURCE_TYPE, _("Source type")) ||
      !FieldCheck::StorableText(this, ID_LAYOUT_RECEIVER_TYPE, _("Receiver type"))) {
    return false;
  }
  for (int f = 0; f < LayoutGeometryForm::NUMBER_FIELD_COUNT; ++f) {
    // A field that was not found left texts[f] empty; testing for the window again keeps that
    // empty text out of the form.
    if (FindWindow(kNumberFieldIds[f])) m_form->SetNumberText(f, texts[f]);
  }
  if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_LAYOUT_REF_CHANNEL)))
    m_form->ReferenceChannel = choice->GetSelection();
  if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_LAYOUT_UNITS)))
    m_form->UnitCode = choice->GetSelection();
  if (auto* box = dynamic_cast<wxComboBox*>(FindWindow(ID_LAYOUT_SOURCE_TYPE)))
    m_form->SourceType = box->GetValue();
  if (auto* box = dynamic_cast<wxComboBox*>(FindWindow(ID_LAYOUT_RECEIVER_TYPE)))
    m_form->ReceiverType = box->GetValue();
  if (FindWindow(ID_LAYOUT_ROLL_STEP)) m_form->RollAlongStep = rollStep;
  if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(ID_LAYOUT_ROLL_REVERSE)))
    m_form->RollAlongReverse = check->GetValue();
  // Up to this call the edits live in m_form, so a Cancel or a refused OK does not bring them into
  // the layout.
  m_form->Store(*m_layout);
  // Reached only after acceptance, so a cancelled or refused dialog does not change where the next
  // one starts.
  if (focusId != wxID_NONE) s_rememberedFocus = focusId;
  return true;
}

// The selection is copied into the form first, so that IsRefMoveupEnabled can go by what is on
// screen rather than by the last transfer. A disabled field keeps its text, and OK still reads it
// like the others.
void LayoutGeometryDialog::OnRefChannelUpdateUI(wxUpdateUIEvent&) {
  auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_LAYOUT_REF_CHANNEL));
  if (!choice) return;
  m_form->ReferenceChannel = choice->GetSelection();
  const bool enabled = m_form->IsRefMoveupEnabled();
  for (int id : {ID_LAYOUT_REF_MOVEUP_X, ID_LAYOUT_REF_MOVEUP_Y, ID_LAYOUT_REF_MOVEUP_Z}) {
    if (wxWindow* field = FindWindow(id)) field->Enable(enabled);
  }
}
