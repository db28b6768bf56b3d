// The layout helper dialog and the key handler of its fields.
#include "gui/geometry/LayoutGeometryHelper.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "display/NumberText.h"
#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/SettingsValues.h"

// Lets the operator type two of three rows of coordinates and has the model compute the third.
// Each field carries a HelperEvtHandler that turns Space and Tab into queued events, which climb
// from the field to the dialog's event table. OnAutoRow then switches the computed row, while
// OnTextEnter reads the fields into m_model, computes and shows the result. Field ids, m_fields
// and the model share one index, row * 3 + column, so the ids from ID_HELPER_START_X to
// ID_HELPER_SEPARATION_Z must stay consecutive.
wxDEFINE_EVENT(EVT_LAYOUT_HELPER_ROW, wxCommandEvent);

// Sees each event before the field does. A queued event comes back through here, matches neither
// key type and goes on to the field and then its parents.
bool HelperEvtHandler::ProcessEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR) {
    const auto& key = static_cast<const wxKeyEvent&>(event);
    // Space is taken when it goes down: a GTK text field would otherwise still delete its
    // selected text for the blank that never comes.
    if (key.GetKeyCode() == WXK_SPACE) {
      wxCommandEvent row(EVT_LAYOUT_HELPER_ROW, key.GetId());
      row.SetEventObject(key.GetEventObject());
      AddPendingEvent(row);
      return true;
    }
    // Only the character event counts: a Tab press also brings a key-down, and taking both would
    // queue two recomputations. Without a return, the Tab itself still gets its usual handling.
    if (type == wxEVT_CHAR && key.GetKeyCode() == WXK_TAB) {
      // As if Enter had been pressed in the field, once the Tab has moved the focus on.
      wxCommandEvent enter(wxEVT_TEXT_ENTER, key.GetId());
      enter.SetEventObject(key.GetEventObject());
      AddPendingEvent(enter);
    }
  }
  return wxEvtHandler::ProcessEvent(event);
}

wxBEGIN_EVENT_TABLE(LayoutGeometryHelper, wxDialog)
  EVT_COMMAND_RANGE(ID_HELPER_START_X, ID_HELPER_SEPARATION_Z, EVT_LAYOUT_HELPER_ROW,
                    LayoutGeometryHelper::OnAutoRow)
  EVT_COMMAND_RANGE(ID_HELPER_START_X, ID_HELPER_SEPARATION_Z, wxEVT_TEXT_ENTER,
                    LayoutGeometryHelper::OnTextEnter)
wxEND_EVENT_TABLE()

LayoutGeometryHelper::LayoutGeometryHelper(wxWindow* parent, int rowCount)
    : wxDialog(parent, wxID_ANY, _("Layout helper"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxWANTS_CHARS, "dialog"),
      m_model(rowCount) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Seven columns: the row's label, then three pairs of axis label and field.
  auto* grid = new wxFlexGridSizer(7, 0, 0);
  top->Add(grid, 0, wxALL, 3);

  // Loaded before the fields are made, because IsFieldEnabled decides below which of them start
  // enabled.
  m_model.Load(wxConfigBase::Get(false));
  // A stored row or location that was not taken, told before the dialog shows what is used.
  SettingsValues::ShowReplaced();

  const wxString rowLabels[3] = {_("Layout start:  "), _("Layout end:  "),
                                 _("Receiver separation:  ")};
  const wxString pointLabels[3] = {_("X="), _("Y="), _("Z=")};
  const wxString stepLabels[3] = {_("dx="), _("dy="), _("dz=")};
  wxTextValidator numbers(wxFILTER_INCLUDE_CHAR_LIST);
  numbers.SetCharIncludes(kNumberFieldCharacters);
  for (int row = 0; row < 3; ++row) {
    grid->Add(new wxStaticText(this, wxID_STATIC, rowLabels[row]), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 3);
    for (int column = 0; column < 3; ++column) {
      const int field = row * 3 + column;
      grid->Add(new wxStaticText(this, wxID_STATIC,
                                 row == 2 ? stepLabels[column] : pointLabels[column]),
                0, wxALIGN_CENTER | wxALL, 3);
      auto* text = new wxTextCtrl(this, ID_HELPER_START_X + field, "0.00", wxDefaultPosition,
                                  wxDefaultSize, wxTE_PROCESS_ENTER, numbers, "text");
      text->PushEventHandler(new HelperEvtHandler);
      text->Enable(m_model.IsFieldEnabled(field));
      m_fields[static_cast<size_t>(field)] = text;
      grid->Add(text, 0, wxALIGN_CENTER | wxALL, 3);
    }
  }

  top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 9);
  SetSizer(top);
  top->SetSizeHints(this);
}

LayoutGeometryHelper::~LayoutGeometryHelper() {
  // The fields still exist here, since the base class destroys them later, and a window must not
  // be destroyed with a handler still pushed on it. Passing true deletes the handler made in the
  // constructor.
  for (wxTextCtrl* text : m_fields) {
    if (text) text->PopEventHandler(true);
  }
}

bool LayoutGeometryHelper::TransferDataToWindow() {
  // ChangeValue, unlike SetValue, sends no text event.
  const auto texts = m_model.Fill();
  for (size_t f = 0; f < m_fields.size(); ++f) m_fields[f]->ChangeValue(texts[f]);
  return true;
}

bool LayoutGeometryHelper::TransferDataFromWindow() {
  // Each enabled field holds one number, or nothing is taken and the field is named.
  const wxString rows[3] = {_("Layout start"), _("Layout end"), _("Receiver separation")};
  const wxString axes[3] = {_("X"), _("Y"), _("Z")};
  std::array<wxString, LayoutHelperModel::kFieldCount> texts;
  // The first refused field ends the loop before ReadBack, so the model keeps its old values. For
  // the message, f = 5 gives row 1 and axis 2: "Layout end Z".
  for (size_t f = 0; f < m_fields.size(); ++f) {
    texts[f] = m_fields[f]->GetValue();
    double value = 0;
    if (!FieldCheck::RealNumber(this, m_fields[f]->GetId(),
                                rows[f / 3] + " " + axes[f % 3], -1e7, 1e7, &value)) {
      return false;
    }
    // The model gets a decimal point whichever sign was typed: "12,5" goes on as "12.5".
    texts[f].Replace(",", ".");
  }
  m_model.ReadBack(texts);
  m_model.Save(wxConfigBase::Get(false));
  return true;
}

// The id's distance from the first field is the field's index: 7 is the Y separation, in row 2.
void LayoutGeometryHelper::OnAutoRow(wxCommandEvent& event) {
  const LayoutHelperModel::RowChange change = m_model.MakeComputedRow(event.GetId() - ID_HELPER_START_X);
  if (!change.changed) return;
  // Enable, focus, disable, in this order: a disabled field cannot take the focus, and disabling
  // the one that has it would leave the keyboard without a field.
  for (int column = 0; column < 3; ++column)
    m_fields[static_cast<size_t>(change.enabledRow * 3 + column)]->Enable();
  m_fields[static_cast<size_t>(change.focusField)]->SetFocus();
  for (int column = 0; column < 3; ++column)
    m_fields[static_cast<size_t>(change.disabledRow * 3 + column)]->Disable();
}

void LayoutGeometryHelper::OnTextEnter(wxCommandEvent&) {
  if (!TransferDataFromWindow()) return;
  m_model.Compute();
  TransferDataToWindow();
}
