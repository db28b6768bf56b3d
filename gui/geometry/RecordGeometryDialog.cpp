// The record geometry dialog: the grid over the record's or the project's location rows, and OK.
#include "gui/geometry/RecordGeometryDialog.h"

#include <wx/settings.h>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/utils.h>

#include <algorithm>

#include "display/NamedColours.h"
#include "display/RecordGeometryTable.h"
#include "display/QuarloIds.h"
#include "gui/app/WindowColours.h"
#include "gui/geometry/GeometryDialogFocus.h"
#include "gui/geometry/LayoutGridCellFloatEditor.h"
#include "gui/geometry/LayoutGridCtrl.h"
#include "gui/geometry/SpreadGridTable.h"

namespace {

int s_rememberedFocus = -1;

}  // namespace

RecordGeometryDialog::RecordGeometryDialog(wxWindow* parent, const wxString& title,
                                           TraceArray*, SeismicRecord* record)
    : wxDialog(parent, wxID_ANY, _("Shot/Receiver locations"), wxPoint(0, 0), wxDefaultSize,
               wxRESIZE_BORDER, "dialog"),
      m_title(title),
      m_record(record),
      m_table(std::make_unique<RecordGeometryTable>(record)) {
  CreateControls();
  if (s_rememberedFocus < 0) s_rememberedFocus = ID_LAYOUT_GRID;
  FocusWhenShown(this, s_rememberedFocus, ID_LAYOUT_GRID);
}

RecordGeometryDialog::~RecordGeometryDialog() {
  // The grid's table reads the working copy this dialog owns: the grid goes first (a focus
  // change while the window closes still asks the table for cells).
  DestroyChildren();
}

int RecordGeometryDialog::RememberedFocus() { return s_rememberedFocus; }

void RecordGeometryDialog::ForgetFocus() { s_rememberedFocus = -1; }

void RecordGeometryDialog::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* box =
      new wxStaticBoxSizer(wxHORIZONTAL, this, m_title + _(": Shot/Receiver locations "));
  top->Add(box, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);

  auto* grid = new LayoutGridCtrl(this, ID_LAYOUT_GRID, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, "panel");
  auto* table = new SpreadGridTable(m_table.get());
  for (int column = 0; column < RecordGeometryTable::COLUMN_COUNT; ++column) {
    auto* attr = new wxGridCellAttr;
    attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    // The location cells show the stored number's text as it stands.
    if (column != RecordGeometryTable::COLUMN_TRACE) {
      attr->SetEditor(new LayoutGridCellFloatEditor(8, 2));
    }
    table->SetColumn(column, wxGetTranslation(RecordGeometryTable::ColumnLabel(column)), attr);
  }
  // Space fills one location: the receiver's X, Y and Z.
  grid->UseTable(table, RecordGeometryTable::kFirstLocationColumn);
  grid->EnableGridLines(false);
  grid->SetSelectionBackground(ToWx(NamedColours::kBlue));
  grid->SetColMinimalAcceptableWidth(105);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize((grid->GetNumberRows() > 0 ? grid->GetRowSize(0)
                                                   : grid->GetDefaultRowSize()) + 2);
  // As wide as its columns (the dialog fits the instrument's 800 pixels of screen width); the
  // rows scroll.
  int width = grid->GetRowLabelSize() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 4;
  for (int column = 0; column < grid->GetNumberCols(); ++column) width += grid->GetColSize(column);
  grid->SetInitialSize(wxSize(width, ConvertDialogToPixels(wxSize(0, 160)).y));
  box->Add(grid, 0, wxALL, 0);

  top->Add(15, 15);
  top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  top->Add(15, 15);
  top->SetSizeHints(this);
}

bool RecordGeometryDialog::TransferDataToWindow() {
  if (auto* grid = dynamic_cast<wxGrid*>(FindWindow(ID_LAYOUT_GRID))) {
    grid->ForceRefresh();
    const int rows = grid->GetNumberRows();
    if (rows > 0) grid->MakeCellVisible(rows - 1, std::max(grid->GetGridCursorCol(), 1));
  }
  return true;
}

bool RecordGeometryDialog::TransferDataFromWindow() {
  wxWindow* focus = FindFocus();
  // The cell being edited keeps what was typed into it; a refused text keeps the dialog open on
  // the cell's old value.
  if (auto* grid = dynamic_cast<LayoutGridCtrl*>(FindWindow(ID_LAYOUT_GRID))) {
    if (!grid->CommitEdit()) return false;
  }
  if (m_table->IsProjectMode()) {
    wxBusyCursor busy;
    m_table->Save();
  } else {
    m_table->Save();
  }
  if (focus && wxGetTopLevelParent(focus) == this) s_rememberedFocus = focus->GetId();
  return true;
}
