// The receiver spread grid: keys, the channel range check and the cursor rule, over the key
// table and the selection rule of display/SpreadKeys.h.
#include "gui/geometry/ReceiverSpreadGrid.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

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
  EVT_CHAR(ReceiverSpreadCtrl::OnChar)
  EVT_GRID_CELL_CHANGING(ReceiverSpreadCtrl::OnCellChanging)
  EVT_GRID_SELECT_CELL(ReceiverSpreadCtrl::OnSelectCell)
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

bool ReceiverSpreadCtrl::CommitEdit() {
  if (!IsCellEditControlEnabled()) return true;
  m_refused = false;
  DisableCellEditControl();
  return !m_refused;
}

void ReceiverSpreadCtrl::RefuseChannel(int row, const wxString& text) {
  const ChannelText judged = JudgeChannelText(text, m_minChannel, m_maxChannel);
  const wxString message =
      judged.number
          ? wxString::Format(
                _("Error!\nChannel number %lld (trace %d) out of range.\nValid range [%d,%d]"),
                judged.value, row + 1, m_minChannel, m_maxChannel)
          : wxString::Format(
                _("Error!\nChannel number \"%s\" (trace %d) is not a whole number.\n"
                  "Valid range [%d,%d]"),
                text, row + 1, m_minChannel, m_maxChannel);
  wxLogMessage("Channel of trace %d refused: \"%s\"", row + 1, text);
  CurrentAcquisitionPrompt().ShowMessage(message, _("Error message"), PromptIcon::Error);
}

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

void ReceiverSpreadCtrl::OnChar(wxKeyEvent& event) {
  // A character the fast keys left: in a channel cell it starts the editor (and is judged when
  // the edit ends); in an editable sign or flag cell it means nothing, and the operator is told
  // so instead of the key being lost without a word.
  const int row = GetGridCursorRow();
  const int column = GetGridCursorCol();
  const wxChar typed = event.GetUnicodeKey();
  if (column < 1 || row < 0 || event.HasModifiers() || typed == WXK_NONE || typed < WXK_SPACE ||
      typed == WXK_DELETE || IsReadOnly(row, column) ||
      ClassifySpreadKey(static_cast<int>(typed)) != SpreadKeyGroup::Other) {
    event.Skip();
    return;
  }
  const wxString keys = column == 1 ? _("Type + or -, or Space to switch it.")
                                    : _("Type 1 or 0, or Space to switch it.");
  CurrentAcquisitionPrompt().ShowMessage(
      wxString::Format(_("Error!\n\"%s\" typed into column \"%s\" of trace %d.\n%s"),
                       wxString(typed), GetColLabelValue(column), row + 1, keys),
      _("Error message"), PromptIcon::Error);
}

void ReceiverSpreadCtrl::OnCellChanging(wxGridEvent& event) {
  const int row = event.GetRow();
  if (event.GetCol() != 0 ||
      JudgeChannelText(event.GetString(), m_minChannel, m_maxChannel).taken) {
    event.Skip();
    return;
  }
  // Refused: the cell keeps the channel it held.
  m_refused = true;
  event.Veto();
  RefuseChannel(row, event.GetString());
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

void SpreadGridCellNumberEditor::Create(wxWindow* parent, wxWindowID id,
                                        wxEvtHandler* evtHandler) {
  SetWindow(new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text"));
  wxGridCellEditor::Create(parent, id, evtHandler);
}

bool SpreadGridCellNumberEditor::IsAcceptedKey(wxKeyEvent& event) {
  return wxGridCellEditor::IsAcceptedKey(event);
}

void SpreadGridCellNumberEditor::StartingKey(wxKeyEvent& event) {
  wxGridCellTextEditor::StartingKey(event);
}

void SpreadGridCellNumberEditor::BeginEdit(int row, int col, wxGrid* grid) {
  DoBeginEdit(grid->GetTable()->GetValue(row, col));
}

bool SpreadGridCellNumberEditor::EndEdit(int, int, const wxGrid*, const wxString& oldval,
                                         wxString* newval) {
  const wxString text = Text()->GetValue();
  long long value = 0;
  m_typed = ReadTypedInt(text, &value) ? wxString::Format("%lld", value) : text;
  if (m_typed == oldval) return false;
  if (newval) *newval = m_typed;
  return true;
}

void SpreadGridCellNumberEditor::ApplyEdit(int row, int col, wxGrid* grid) {
  grid->GetTable()->SetValue(row, col, m_typed);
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
