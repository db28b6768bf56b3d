// The location grids' coordinate cell editor.
#include "gui/geometry/LayoutGridCellFloatEditor.h"

#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

LayoutGridCellFloatEditor::LayoutGridCellFloatEditor(int width, int precision)
    : wxGridCellFloatEditor(width, precision), m_width(width), m_precision(precision) {}

LayoutGridCellFloatEditor::~LayoutGridCellFloatEditor() = default;

void LayoutGridCellFloatEditor::Create(wxWindow* parent, wxWindowID id,
                                       wxEvtHandler* evtHandler) {
  m_control = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text");
  wxGridCellEditor::Create(parent, id, evtHandler);
}

void LayoutGridCellFloatEditor::BeginEdit(int row, int col, wxGrid* grid) {
  wxGridCellFloatEditor::BeginEdit(row, col, grid);
  m_startText = Text()->GetValue();
}

bool LayoutGridCellFloatEditor::EndEdit(int row, int col, const wxGrid* grid,
                                        const wxString& oldval, wxString* newval) {
  wxString typed = Text()->GetValue();
  if (typed == m_startText) return false;
  // ',' is a decimal separator as '.'; an emptied cell is refused like any text that is no
  // number, and keeps its value.
  typed.Replace(",", ".");
  if (typed.Trim(true).Trim(false).empty()) {
    wxBell();
    return false;
  }
  Text()->ChangeValue(typed);
  return wxGridCellFloatEditor::EndEdit(row, col, grid, oldval, newval);
}

wxGridCellEditor* LayoutGridCellFloatEditor::Clone() const {
  return new LayoutGridCellFloatEditor(m_width, m_precision);
}
