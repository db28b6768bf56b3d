// The location grid's keys: the layout helper on Space, focus navigation on Tab, extrapolation on
// Ctrl+Up and Ctrl+Down, the refused label column and the check of typed coordinates.
#include "gui/geometry/LayoutGridCtrl.h"

#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "display/GridCells.h"
#include "display/LocationGridKeys.h"
#include "display/NumberText.h"
#include "gui/app/EvtHandler.h"
#include "gui/geometry/GridScrollBars.h"
#include "gui/geometry/LayoutGeometryHelper.h"
#include "gui/setup/FieldCheck.h"
#include "records/SettingRanges.h"

namespace {

// The grid's cells as the key rules see them: texts through the grid's table, read-only as the
// grid's cell attributes say.
class GridView : public GridCells {
 public:
  explicit GridView(wxGrid& grid) : m_grid(grid) {}
  int GetRowCount() const override { return m_grid.GetNumberRows(); }
  int GetColumnCount() const override { return m_grid.GetNumberCols(); }
  wxString GetText(int row, int column) const override {
    return Contains(row, column) ? m_grid.GetCellValue(row, column) : wxString();
  }
  void SetText(int row, int column, const wxString& text) override {
    if (!IsReadOnly(row, column)) m_grid.SetCellValue(row, column, text);
  }
  bool IsReadOnly(int row, int column) const override {
    return !Contains(row, column) || m_grid.IsReadOnly(row, column);
  }

 private:
  wxGrid& m_grid;
};

// The windows of `window` that Tab can reach, in creation order, depth first; `grid` stands for
// itself and its inner windows.
void CollectTabStops(wxWindow* window, const wxWindow* grid, std::vector<wxWindow*>& stops) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
    if (child == grid || child->AcceptsFocusFromKeyboard()) {
      stops.push_back(child);
    } else {
      CollectTabStops(child, grid, stops);
    }
  }
}

}  // namespace

wxBEGIN_EVENT_TABLE(LayoutGridCtrl, wxGrid)
  EVT_CHAR(LayoutGridCtrl::OnChar)
  EVT_KEY_DOWN(LayoutGridCtrl::OnKeyDown)
  EVT_GRID_SELECT_CELL(LayoutGridCtrl::OnSelectCell)
  EVT_GRID_CELL_CHANGING(LayoutGridCtrl::OnCellChanging)
  EVT_GRID_CELL_CHANGED(LayoutGridCtrl::OnCellChanged)
wxEND_EVENT_TABLE()

LayoutGridCtrl::LayoutGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : wxGrid(parent, id, pos, size, style, name) {
  KeepScrollBarsVisible(this);
  PushEventHandler(new EvtHandler);
}

LayoutGridCtrl::~LayoutGridCtrl() { PopEventHandler(true); }

void LayoutGridCtrl::UseTable(wxGridTableBase* table, int locationColumn) {
  m_locationColumn = locationColumn;
  SetTable(table, true, wxGridSelectCells);
  SetDefaultCellOverflow(false);
  for (int column = 0; column < GetNumberCols(); ++column) FitColumnToTexts(column);
  // The toolkit puts the cursor on (0, 0) with a new table; it starts in the first column after
  // the labels.
  if (GetNumberRows() > 0 && GetNumberCols() > 1) SetGridCursor(0, 1);
}

void LayoutGridCtrl::MoveFocusOut(bool forward) {
  // GTK's own focus chain (wxWindow::Navigate) would only move among the grid's inner windows,
  // and a GTK dialog does not handle navigation events itself: the next control in the dialog's
  // tab order is found here.
  std::vector<wxWindow*> stops;
  CollectTabStops(wxGetTopLevelParent(this), this, stops);
  const auto self = std::find(stops.begin(), stops.end(), this);
  if (self == stops.end() || stops.size() < 2) return;
  const size_t at = static_cast<size_t>(self - stops.begin());
  const size_t next = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  stops[next]->SetFocusFromKbd();
}

void LayoutGridCtrl::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_SPACE) {
    event.Skip();
    return;
  }
  LayoutGeometryHelper helper(this, GetNumberRows());
  helper.CentreOnParent(wxBOTH);
  if (helper.ShowModal() != wxID_OK) return;
  GridView cells(*this);
  FillLocationColumns(cells, m_locationColumn, helper.Model());
}

void LayoutGridCtrl::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_TAB) {
    MoveFocusOut(!event.ShiftDown());
    return;
  }
  if ((key == WXK_UP || key == WXK_DOWN) && event.ControlDown()) {
    GridView cells(*this);
    ExtrapolateLocationCell(cells, GetGridCursorRow(), GetGridCursorCol(), key == WXK_UP);
    if (key == WXK_UP) {
      MoveCursorUp(false);
    } else {
      MoveCursorDown(false);
    }
    return;
  }
  event.Skip();
}

void LayoutGridCtrl::OnSelectCell(wxGridEvent& event) {
  if (event.GetCol() == 0) {
    event.Veto();
    return;
  }
  event.Skip();
}

bool LayoutGridCtrl::CommitEdit() {
  if (!IsCellEditControlEnabled()) return true;
  m_refused = false;
  DisableCellEditControl();
  return !m_refused;
}

void LayoutGridCtrl::OnCellChanging(wxGridEvent& event) {
  constexpr SettingRanges::DoubleRange kRange = SettingRanges::kCoordinate;
  double value = 0;
  if (ReadTypedDouble(event.GetString(), &value) && kRange.Holds(value)) {
    event.Skip();
    return;
  }
  m_refused = true;
  event.Veto();
  const int row = event.GetRow();
  const int column = event.GetCol();
  wxString trace = GetCellValue(row, 0);
  if (trace.EndsWith(":")) trace.RemoveLast();
  const wxString name = wxString::Format(_("Trace %s, %s"), trace, GetColLabelValue(column));
  wxLogMessage("%s refused: \"%s\"", name, event.GetString());
  FieldCheck::RefuseRealNumber(this, name, kRange.min, kRange.max);
}

void LayoutGridCtrl::OnCellChanged(wxGridEvent& event) {
  FitColumnToTexts(event.GetCol());
  event.Skip();
}

void LayoutGridCtrl::FitColumnToTexts(int column) {
  constexpr int kMargin = 6;  // either side of the text
  wxGridTableBase* table = GetTable();
  if (!table || column < 0 || column >= GetNumberCols()) return;
  wxString longest;
  for (int row = 0; row < GetNumberRows(); ++row) {
    const wxString text = table->GetValue(row, column);
    if (text.length() > longest.length()) longest = text;
  }
  if (longest.empty()) return;
  int width = 0;
  int height = 0;
  const wxFont font = GetDefaultCellFont();
  GetTextExtent(longest, &width, &height, nullptr, nullptr, &font);
  if (width + 2 * kMargin > GetColSize(column)) SetColSize(column, width + 2 * kMargin);
}
