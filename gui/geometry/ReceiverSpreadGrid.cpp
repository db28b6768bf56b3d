// The receiver spread grid: keys, the channel range check and the cursor rule, over the key
// table and the selection rule of display/SpreadKeys.h.
#include "gui/geometry/ReceiverSpreadGrid.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>

#include "acquisition/AcquisitionPrompt.h"
#include "display/GridCells.h"
#include "display/NumberText.h"
#include "display/SpreadKeys.h"
#include "gui/app/EvtHandler.h"
#include "gui/geometry/GridScrollBars.h"

namespace {

// The grid's cells as the key rules see them: the texts and read-only flags the grid shows.
class GridView : public GridCells {
 public:
  explicit GridView(wxGrid* grid) : grid_(grid) {}

  int GetRowCount() const override { return grid_->GetNumberRows(); }
  int GetColumnCount() const override { return grid_->GetNumberCols(); }
  wxString GetText(int row, int column) const override {
    return Contains(row, column) ? grid_->GetCellValue(row, column) : wxString();
  }
  void SetText(int row, int column, const wxString& text) override {
    if (!IsReadOnly(row, column)) grid_->SetCellValue(row, column, text);
  }
  bool IsReadOnly(int row, int column) const override {
    return !Contains(row, column) || grid_->IsReadOnly(row, column);
  }

 private:
  wxGrid* grid_;
};

}  // namespace

wxBEGIN_EVENT_TABLE(ReceiverSpreadCtrl, wxGrid)
  EVT_KEY_DOWN(ReceiverSpreadCtrl::OnKeyDown)
  EVT_GRID_CELL_CHANGED(ReceiverSpreadCtrl::OnCellChange)
  EVT_GRID_SELECT_CELL(ReceiverSpreadCtrl::OnSelectCell)
  EVT_GRID_EDITOR_SHOWN(ReceiverSpreadCtrl::OnEditorShown)
wxEND_EVENT_TABLE()

ReceiverSpreadCtrl::ReceiverSpreadCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, int minChannel, int maxChannel,
                                       long style, const wxString& name)
    : wxGrid(parent, id, pos, size, style, name),
      m_minChannel(minChannel),
      m_maxChannel(maxChannel) {
  KeepScrollBarsVisible(this);
  PushEventHandler(new EvtHandler);
}

ReceiverSpreadCtrl::~ReceiverSpreadCtrl() { PopEventHandler(true); }

void ReceiverSpreadCtrl::OnKeyDown(wxKeyEvent& event) {
  const int row = GetGridCursorRow();
  const int column = GetGridCursorCol();
  GridView cells(this);
  const SpreadKeyResult result = ApplySpreadKey(cells, event.GetKeyCode(), event.ShiftDown(),
                                                event.ControlDown(), row, column);
  if (!result.consumed) {
    event.Skip();
    return;
  }
  if (result.focusOk) {
    if (wxWindow* ok = GetParent() ? GetParent()->FindWindow(wxID_OK) : nullptr) ok->SetFocus();
    return;
  }
  if (result.cursorRow != row) {
    // As the grid's own move down without extending the selection.
    ClearSelection();
    SetGridCursor(result.cursorRow, std::max(column, 0));
    MakeCellVisible(GetGridCursorRow(), GetGridCursorCol());
  }
}

void ReceiverSpreadCtrl::OnCellChange(wxGridEvent& event) {
  const int row = event.GetRow();
  if (event.GetCol() != 0) {
    event.Skip();
    return;
  }
  const std::optional<int> bad =
      ChannelOutOfRange(GetCellValue(row, 0), m_minChannel, m_maxChannel);
  if (!bad) {
    event.Skip();
    return;
  }
  CurrentAcquisitionPrompt().ShowMessage(
      wxString::Format(_("Error!\nChannel number %d (trace %d) out of range.\nValid range [%d,%d]"),
                       *bad, row + 1, m_minChannel, m_maxChannel),
      _("Error message"), PromptIcon::Error);
  SetCellValue(row, 0, wxString::Format("%d", m_savedChannel));
}

void ReceiverSpreadCtrl::OnSelectCell(wxGridEvent& event) {
  if (!event.Selecting()) {
    event.Skip();
    return;
  }
  GridView cells(this);
  const int column = SpreadSelectionColumn(cells, event.GetRow(), event.GetCol());
  if (column == event.GetCol()) {
    event.Skip();
    return;
  }
  // The cursor goes to the row's first editable cell instead (this event comes again for it).
  event.Veto();
  SetGridCursor(event.GetRow(), column);
}

void ReceiverSpreadCtrl::OnEditorShown(wxGridEvent& event) {
  if (GetGridCursorCol() == 0) {
    m_savedChannel = ReadLeadingInt(GetCellValue(GetGridCursorRow(), 0));
  }
  event.Skip();
}

void SpreadGridCellNumberEditor::Create(wxWindow* parent, wxWindowID id,
                                        wxEvtHandler* evtHandler) {
  SetWindow(new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text"));
  wxGridCellEditor::Create(parent, id, evtHandler);
}

void FitSpreadDialog(wxDialog* dialog, wxGrid* grid) {
  // Room for the window manager's title bar, which the dialog's size does not count.
  constexpr int kDecorations = 48;
  constexpr int kFewestRowsShown = 3;
  // The size the grid was created with is no lower bound: a short grid is as short as its rows.
  grid->SetMinSize(wxDefaultSize);
  grid->SetRowLabelSize(wxGRID_AUTOSIZE);
  grid->AutoSize();
  grid->InvalidateBestSize();
  wxSize size = grid->GetBestSize();
  grid->SetMinSize(size);
  wxSizer* sizer = dialog->GetSizer();
  // What the dialog needs, before the window system cuts it down to the screen.
  const int wanted = dialog->ClientToWindowSize(sizer->GetMinSize()).y + kDecorations;
  const int index = wxDisplay::GetFromWindow(dialog);
  const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  const int excess = wanted - display.GetClientArea().GetHeight();
  if (excess > 0) {
    const int rowHeight = grid->GetNumberRows() > 0 ? grid->GetRowSize(0) : 0;
    size.y = std::max(size.y - excess, grid->GetColLabelSize() + kFewestRowsShown * rowHeight);
    size.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid);
    grid->SetMinSize(size);
    // The rows below are reached by scrolling: the scroll bar stays on screen.
    grid->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_ALWAYS);
  }
  sizer->SetSizeHints(dialog);
  grid->ForceRefresh();
}
