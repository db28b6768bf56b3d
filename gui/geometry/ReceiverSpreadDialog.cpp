// The receiver spread dialog: a window over ReceiverSpreadRows.
#include "gui/geometry/ReceiverSpreadDialog.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "acquisition/AcquisitionPrompt.h"
#include "display/QuarloIds.h"
#include "gui/geometry/ReceiverSpreadGrid.h"
#include "gui/geometry/ReceiverSpreadHelper.h"
#include "gui/geometry/SpreadGridTable.h"
#include "records/SystemConfig.h"

// Shows the rows of m_rows in a grid and writes them back when OK is accepted or the helper
// closes. The grid's table reads m_rows directly, so a change to the rows needs only
// RefreshSpreadGrid to become visible. OK and the helper both end in WriteRows, which first closes
// an open cell edit, then may ask about a shared channel, and only then writes. &Default and the
// helper renumber channels, so each asks m_rows for permission before it starts.
wxBEGIN_EVENT_TABLE(ReceiverSpreadDialog, wxDialog)
  EVT_BUTTON(wxID_APPLY, ReceiverSpreadDialog::OnDefault)
  EVT_MENU(ID_SPREAD_HELPER, ReceiverSpreadDialog::OnHelper)
wxEND_EVENT_TABLE()

ReceiverSpreadDialog::ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent,
                                           std::vector<TraceMapItem>* list, int rows,
                                           int highestStoredTrace, int columnMask,
                                           int selectedPosition)
    : m_traces(nullptr),
      m_rows(layout, list, MakeSetup(rows, highestStoredTrace, columnMask, selectedPosition)) {
  // The window is created only now, after the initializer list has built m_rows, because
  // CreateControls takes the row count, trace numbers and button state from it.
  Create(parent, wxID_ANY, _("Receiver spread"), wxPoint(0, 0), wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, "dialog");
  CreateControls();
}

// Rows over a trace array. The pointer is also kept in m_traces, which lets TransferDataToWindow
// log when trace-map mode is on without an array.
ReceiverSpreadDialog::ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent,
                                           TraceArray* traces, int rows, int highestStoredTrace,
                                           int columnMask, int selectedPosition)
    : m_traces(traces),
      m_rows(layout, traces, MakeSetup(rows, highestStoredTrace, columnMask, selectedPosition)) {
  Create(parent, wxID_ANY, _("Receiver spread"), wxPoint(0, 0), wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, "dialog");
  CreateControls();
}

ReceiverSpreadDialog::ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent,
                                           TraceArray* traces, std::vector<TraceMapItem>* list,
                                           int rows, int highestStoredTrace, int columnMask,
                                           int selectedPosition)
    : m_traces(traces),
      m_rows(layout, traces, list,
             MakeSetup(rows, highestStoredTrace, columnMask, selectedPosition)) {
  Create(parent, wxID_ANY, _("Receiver spread"), wxPoint(0, 0), wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, "dialog");
  CreateControls();
}

ReceiverSpreadDialog::~ReceiverSpreadDialog() {
  // The grid's table reads the rows: the grid goes first.
  DestroyChildren();
}

// Called while m_rows is still being constructed, so it must not use m_rows or the controls. The
// channel count comes from the system configuration, not from the caller.
ReceiverSpreadRows::Setup ReceiverSpreadDialog::MakeSetup(int rows, int highestStoredTrace,
                                                          int columnMask, int selectedPosition) {
  ReceiverSpreadRows::Setup setup;
  setup.rows = rows;
  setup.highestStoredTrace = highestStoredTrace;
  setup.columnMask = columnMask;
  setup.selectedPosition = selectedPosition;
  setup.channelCount = SystemConfig::GetInstance()->NumberOfChannels;
  return setup;
}

// Looks the grid up by id each time; the result is null when there is no such child or it has
// another type, which callers must check.
ReceiverSpreadCtrl* ReceiverSpreadDialog::Grid() const {
  return dynamic_cast<ReceiverSpreadCtrl*>(FindWindow(ID_SPREAD_GRID));
}

void ReceiverSpreadDialog::CreateControls() {
  // The flag columns hold "1" and "0"; the check-box editor must know both texts.
  wxGridCellBoolEditor::UseStringValues("1", "0");

  auto* box = new wxBoxSizer(wxVERTICAL);
  SetSizer(box);

  auto* grid = new ReceiverSpreadCtrl(this, ID_SPREAD_GRID, wxDefaultPosition, wxSize(310, 320),
                                      1, SystemConfig::GetInstance()->NumberOfChannels,
                                      wxWANTS_CHARS, "panel");
  // The table holds a pointer to m_rows, so m_rows must outlive it.
  auto* table = new SpreadGridTable(&m_rows);
  for (int column = 0; column < ReceiverSpreadRows::COLUMN_COUNT; ++column) {
    // Each column gets its own attribute, so alignment, renderer and editor apply to all its
    // cells.
    auto* attr = new wxGridCellAttr;
    switch (column) {
      case ReceiverSpreadRows::COLUMN_CHANNEL:
        attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE_VERTICAL);
        attr->SetEditor(new SpreadGridCellNumberEditor);
        break;
      case ReceiverSpreadRows::COLUMN_POLARITY: {
        const wxString signs[] = {"+", "-"};
        attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE_VERTICAL);
        // The false keeps the choice to the two signs; no other text can be typed.
        attr->SetEditor(new wxGridCellChoiceEditor(2, signs, false));
        break;
      }
      // The remaining columns are the flags, drawn and edited as check boxes.
      default:
        attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE_VERTICAL);
        attr->SetRenderer(new wxGridCellBoolRenderer);
        attr->SetEditor(new wxGridCellBoolEditor);
        break;
    }
    table->SetColumn(column, wxGetTranslation(ReceiverSpreadRows::ColumnLabel(column)), attr);
  }
  for (int row = 0; row < m_rows.GetRowCount(); ++row) {
    table->SetRowLabelValue(row, wxString::Format(_("Trace %2u:"), m_rows.RowTraceNumber(row)));
  }
  // Passing true gives the table to the grid, which deletes it. Columns and row labels are already
  // set, so the grid shows them from the start.
  grid->SetTable(table, true, wxGrid::wxGridSelectCells);
  grid->EnableGridLines(false);
  // The cursor where OK last left it, within this grid; none without rows.
  if (const auto cursor = ReceiverSpreadRows::RestoreCursor(m_rows.GetRowCount())) {
    grid->SetGridCursor(cursor->first, cursor->second);
  }

  box->Add(grid, 0, 0, 0);
  box->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  auto* defaultButton = new wxButton(this, wxID_APPLY, _("&Default"));
  defaultButton->Enable(m_rows.IsDefaultEnabled());
  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK));
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->AddButton(defaultButton);
  buttons->Realize();
  box->Add(buttons, 0, wxEXPAND | wxALL, 1);
  // Fitted last, when the sizer holds the grid, the line and the buttons.
  FitSpreadDialog(this, grid);

  // The accelerator arrives as a menu event with this id, which is why the event table binds
  // OnHelper with EVT_MENU although the dialog has no menu.
  wxAcceleratorEntry helperKey(wxACCEL_CTRL, WXK_SPACE, ID_SPREAD_HELPER);
  SetAcceleratorTable(wxAcceleratorTable(1, &helperKey));
  grid->SetFocus();
}

// The mode is set before Fill, so that the rows are filled under the new mode. Without a grid the
// rows still change, but nothing is redrawn.
void ReceiverSpreadDialog::SetTraceMapMode(bool on) {
  m_rows.SetTraceMapMode(on);
  m_rows.Fill();
  ReceiverSpreadCtrl* grid = Grid();
  if (!grid) return;
  RefreshSpreadGrid(grid);
  // The rows now stand for other traces: a cursor on a cell that became read-only moves on.
  if (grid->GetGridCursorRow() >= 0 && grid->GetGridCursorCol() >= 0) {
    grid->SetGridCursor(grid->GetGridCursorRow(), grid->GetGridCursorCol());
  }
}

// Refills the rows before repainting. The missing trace array is only logged and does not stop the
// fill.
bool ReceiverSpreadDialog::TransferDataToWindow() {
  if (m_rows.IsTraceMapMode() && !m_traces) wxLogMessage("pointer to trace array not set");
  ReceiverSpreadCtrl* grid = Grid();
  if (!grid) return false;
  m_rows.Fill();
  RefreshSpreadGrid(grid);
  return true;
}

// The OK path, which asks about a shared channel; the helper path calls WriteRows(false) instead.
bool ReceiverSpreadDialog::TransferDataFromWindow() { return WriteRows(true); }

// Returns true only when the rows were written. Each earlier exit comes before WriteBack, so a
// refused edit or a "No" to the question leaves the target as it was.
bool ReceiverSpreadDialog::WriteRows(bool askSharedChannel) {
  ReceiverSpreadCtrl* grid = Grid();
  if (!grid) return false;
  // A number still being typed counts (and is checked) like one whose edit ended; a refused
  // one keeps the dialog open on the old channel.
  if (!grid->CommitEdit()) return false;
  // Two traces on one channel record it twice and leave another unrecorded: OK asks.
  const auto shared = askSharedChannel && m_rows.IsColumnEditable(ReceiverSpreadRows::COLUMN_CHANNEL)
                          ? m_rows.SharedChannel()
                          : std::nullopt;
  // The pair holds two row indices, not trace numbers. For rows 2 and 5 the message names their
  // traces, and a "No" puts the cursor on row 5, the second one, ready for correction.
  if (shared) {
    const wxString channel =
        m_rows.GetText(shared->second, ReceiverSpreadRows::COLUMN_CHANNEL).Strip(wxString::both);
    const wxString question = wxString::Format(
        _("Traces %d and %d both record channel %s.\nKeep two traces on one channel?"),
        m_rows.RowTraceNumber(shared->first), m_rows.RowTraceNumber(shared->second), channel);
    if (!CurrentAcquisitionPrompt().AskYesNo(question, _("Two traces on one channel"))) {
      grid->SetGridCursor(shared->second, ReceiverSpreadRows::COLUMN_CHANNEL);
      grid->MakeCellVisible(shared->second, ReceiverSpreadRows::COLUMN_CHANNEL);
      grid->SetFocus();
      return false;
    }
  }
  // Stays at -1 unless WriteBack names a row, so a failure without a row returns false with no
  // message.
  int refused = -1;
  if (m_rows.WriteBack(grid->GetGridCursorRow(), grid->GetGridCursorCol(), &refused)) return true;
  // A channel the fill keys numbered past the instrument: the operator is told which.
  if (refused >= 0) {
    // The cell is selected and scrolled into view before the refusal appears, so the operator sees
    // which channel is meant.
    grid->SetGridCursor(refused, ReceiverSpreadRows::COLUMN_CHANNEL);
    grid->MakeCellVisible(refused, ReceiverSpreadRows::COLUMN_CHANNEL);
    grid->RefuseChannel(refused, m_rows.GetText(refused, ReceiverSpreadRows::COLUMN_CHANNEL));
  }
  return false;
}

void ReceiverSpreadDialog::OnDefault(wxCommandEvent&) {
  // Channels fixed: "&Default" would renumber them (its button is disabled then).
  if (!m_rows.IsDefaultEnabled()) return;
  // The defaults go into the rows first; TransferDataToWindow then fills and redraws the grid from
  // them.
  m_rows.ApplyDefault();
  TransferDataToWindow();
  Refresh();
  Update();
}

void ReceiverSpreadDialog::OnHelper(wxCommandEvent&) {
  // Channels fixed (data in memory, or a stored record): the helper would renumber them.
  if (!m_rows.IsHelperAllowed()) {
    wxLogMessage("Receiver spread helper refused: the channels are fixed");
    CurrentAcquisitionPrompt().ShowMessage(
        _("The channels of these traces cannot be changed:\nthey hold recorded data."),
        _("Receiver spread"), PromptIcon::Information);
    return;
  }
  // An open edit is closed first, so a number still being typed is in the rows before
  // PrepareHelper readies the list the helper works on. A refused number keeps the helper from
  // opening.
  ReceiverSpreadCtrl* grid = Grid();
  if (!grid) return;
  if (!grid->CommitEdit()) return;
  m_rows.PrepareHelper();
  {
    // Whatever the helper's result, what it changed stays in the list.
    ReceiverSpreadHelper helper(this, m_rows.EditedList());
    helper.ShowModal();
  }
  // Taken over only after the helper dialog is gone, and before the redraw, which would otherwise
  // show the old channels.
  m_rows.TakeHelperResult();
  RefreshSpreadGrid(grid);
  Refresh();
  Update();
  // Written at once, without waiting for OK. The shared-channel question is skipped here; OK still
  // asks it.
  WriteRows(false);
}
