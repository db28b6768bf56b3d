// The receiver spread helper: a window over SpreadGroups (display/SpreadGroups.h).
#include "gui/geometry/ReceiverSpreadHelper.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "display/QuarloIds.h"
#include "gui/geometry/ReceiverSpreadGrid.h"
#include "gui/geometry/SpreadGridTable.h"
#include "records/SystemConfig.h"

// Shows a trace map as groups and lets the operator reverse or renumber them, all through one
// SpreadGroups object built over the caller's list. The grid's SpreadGridTable reads that same
// object, so the cells follow the groups. The digit keys and the Default button change the groups
// and then refresh the grid; OK carries out the marked reversals and closes. Cancel has no handler
// here, so a renumbering already done by Default stays.
wxBEGIN_EVENT_TABLE(ReceiverSpreadHelper, wxDialog)
  EVT_BUTTON(wxID_APPLY, ReceiverSpreadHelper::OnDefault)
  EVT_BUTTON(wxID_OK, ReceiverSpreadHelper::OnOK)
  EVT_MENU_RANGE(ID_SPREAD_REVERSE_GROUP_1, ID_SPREAD_REVERSE_GROUP_4,
                 ReceiverSpreadHelper::OnReverseGroup)
wxEND_EVENT_TABLE()

ReceiverSpreadHelper::ReceiverSpreadHelper(wxWindow* parent, std::vector<TraceMapItem>* list)
    : m_groups(list, SystemConfig::GetInstance()->GetChannelsPerGroup()) {
  // The window is made in a second step, when m_groups is already built: CreateControls takes its
  // rows and labels from it.
  Create(parent, wxID_ANY, _("Receiver spread helper"), wxPoint(0, 0), wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, "dialog");
  CreateControls();
  Grid()->SetFocus();
}

// Members are destroyed before the wxDialog base, which would otherwise delete the child windows
// only after m_groups was gone.
ReceiverSpreadHelper::~ReceiverSpreadHelper() {
  // The grid's table reads the groups: the grid goes first.
  DestroyChildren();
}

ReceiverSpreadCtrl* ReceiverSpreadHelper::Grid() const {
  return dynamic_cast<ReceiverSpreadCtrl*>(FindWindow(ID_SPREAD_HELPER_GRID));
}

void ReceiverSpreadHelper::CreateControls() {
  auto* box = new wxBoxSizer(wxVERTICAL);
  SetSizer(box);

  // Every cell is read-only, so the grid's channel range (1 to the group count) is never used.
  auto* grid = new ReceiverSpreadCtrl(this, ID_SPREAD_HELPER_GRID, wxDefaultPosition,
                                      wxSize(310, 320), 1, m_groups.GroupCount(), wxWANTS_CHARS,
                                      "panel");
  auto* table = new SpreadGridTable(&m_groups);
  const wxString labels[] = {_("Start Channel"), _("End Channel")};
  for (int column = 0; column < 2; ++column) {
    auto* attr = new wxGridCellAttr;
    attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE_VERTICAL);
    attr->SetEditor(new SpreadGridCellNumberEditor);
    table->SetColumn(column, labels[column], attr);
  }
  for (int group = 0; group < m_groups.GroupCount(); ++group) {
    table->SetRowLabelValue(group, wxString::Format(_("Trace %2u - %2u:"),
                                                    m_groups.FirstTrace(group),
                                                    m_groups.LastTrace(group)));
  }
  // Passing true makes the grid the table's owner, which deletes it. Columns and labels are set
  // before, so the grid finds them from the start.
  grid->SetTable(table, true, wxGrid::wxGridSelectCells);
  grid->EnableGridLines(false);
  // The first cell; a helper without rows places no cursor.
  if (m_groups.GroupCount() > 0) grid->SetGridCursor(0, 0);

  box->Add(grid, 0, 0, 0);
  box->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK));
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->AddButton(new wxButton(this, wxID_APPLY, _("&Default")));
  buttons->Realize();
  box->Add(buttons, 0, wxEXPAND | wxALL, 1);
  // Comes after the buttons are added, because the fit measures the whole sizer: anything added
  // later would be missing from the height.
  FitSpreadDialog(this, grid);

  wxAcceleratorEntry keys[] = {
      {wxACCEL_NORMAL, '1', ID_SPREAD_REVERSE_GROUP_1},
      {wxACCEL_NORMAL, '2', ID_SPREAD_REVERSE_GROUP_2},
      {wxACCEL_NORMAL, '3', ID_SPREAD_REVERSE_GROUP_3},
      {wxACCEL_NORMAL, '4', ID_SPREAD_REVERSE_GROUP_4},
  };
  SetAcceleratorTable(wxAcceleratorTable(4, keys));
}

bool ReceiverSpreadHelper::TransferDataToWindow() {
  ReceiverSpreadCtrl* grid = Grid();
  if (!grid) return false;
  RefreshSpreadGrid(grid);
  return true;
}

void ReceiverSpreadHelper::OnReverseGroup(wxCommandEvent& event) {
  // The subtraction needs consecutive ids: key 3 sends ID_SPREAD_REVERSE_GROUP_3, which gives
  // index 2, the third row.
  m_groups.ToggleMark(event.GetId() - ID_SPREAD_REVERSE_GROUP_1);
  TransferDataToWindow();
  Refresh();
  Update();
}

void ReceiverSpreadHelper::OnDefault(wxCommandEvent&) {
  m_groups.NumberAll();
  TransferDataToWindow();
  Refresh();
  Update();
}

void ReceiverSpreadHelper::OnOK(wxCommandEvent&) {
  // No validation and no read-back: OK works on the list alone.
  m_groups.ReverseMarked();
  // EndModal is valid only while ShowModal runs; a window shown modelessly is hidden with the same
  // return code instead.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    SetReturnCode(wxID_OK);
    Hide();
  }
}
