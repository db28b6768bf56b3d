// The location grids' coordinate cell editor.
#include "gui/geometry/LayoutGridCellFloatEditor.h"

#include <wx/textctrl.h>

#include "display/NumberText.h"
#include "records/TextCodec.h"

// Edits a cell as plain text and looks for a number only when storing it. BeginEdit keeps the
// cell's text, EndEdit compares the field with it and keeps what was typed, and ApplyEdit stores
// that, so the three depend on running in this order.
LayoutGridCellFloatEditor::LayoutGridCellFloatEditor(int width, int precision)
    : wxGridCellFloatEditor(width, precision), m_width(width), m_precision(precision) {}

LayoutGridCellFloatEditor::~LayoutGridCellFloatEditor() = default;

void LayoutGridCellFloatEditor::Create(wxWindow* parent, wxWindowID id,
                                       wxEvtHandler* evtHandler) {
  // Made here rather than by the float editor's Create, so no validator filters the typing; the
  // base call below then attaches the grid's handler to m_control.
  m_control = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text");
  wxGridCellEditor::Create(parent, id, evtHandler);
}

bool LayoutGridCellFloatEditor::IsAcceptedKey(wxKeyEvent& event) {
  return wxGridCellEditor::IsAcceptedKey(event);
}

void LayoutGridCellFloatEditor::StartingKey(wxKeyEvent& event) {
  wxGridCellTextEditor::StartingKey(event);
}

void LayoutGridCellFloatEditor::BeginEdit(int row, int col, wxGrid* grid) {
  m_startText = grid->GetTable()->GetValue(row, col);
  DoBeginEdit(m_startText);
}

bool LayoutGridCellFloatEditor::EndEdit(int, int, const wxGrid*, const wxString&,
                                        wxString* newval) {
  m_typed = Text()->GetValue();
  // With false the grid drops the edit and does not call ApplyEdit.
  if (m_typed == m_startText) return false;
  if (newval) *newval = m_typed;
  return true;
}

// Text that does not read as a number is stored unchanged.
void LayoutGridCellFloatEditor::ApplyEdit(int row, int col, wxGrid* grid) {
  double value = 0;
  grid->GetTable()->SetValue(
      row, col, ReadTypedDouble(m_typed, &value) ? TextCodec::FormatDouble(value) : m_typed);
}

wxGridCellEditor* LayoutGridCellFloatEditor::Clone() const {
  return new LayoutGridCellFloatEditor(m_width, m_precision);
}
