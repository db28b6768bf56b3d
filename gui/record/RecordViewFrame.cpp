// RecordViewFrame: construction, layout, the views' trace changes, the context menu and the
// pick and processing commands.
#include "gui/record/RecordViewFrame.h"

#include <wx/filedlg.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "display/ContextMenus.h"
#include "display/PickFileRules.h"
#include "display/ViewBaseRules.h"
#include "display/ViewOptions.h"
#include "gui/app/EvtHandler.h"
#include "display/QuarloIds.h"
#include "gui/app/ProgramWindows.h"
#include "gui/record/ModelMenu.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/PickfileDialog.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "records/CombFilter.h"
#include "records/CrossCorrelator.h"
#include "records/ErrorMessage.h"
#include "records/FileFormat_FIR.h"
#include "records/FileFormat_REFLEXW.h"
#include "records/FirFilter.h"
#include "records/SeismicFileMonitor.h"
#include "records/SeismicRecord.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/TimePicker.h"
#include "records/TraceArray.h"

// Builds and runs one record window: a record view above a trace and a frequency view, parted by
// two nested splitters, with a status bar of its own. A trace change in one view arrives as
// EVT_WINDOW_ITEM and is handed to the other two. Sash positions wait in members while a splitter
// is too small or unsplit. The pick and processing commands reach the record through a
// ShownRecordHold, work on its traces and repaint, rescaling the views first where samples
// changed. The window owns the record and the options and deletes them after the views.
bool RecordViewFrame::popupShown = false;

// clang-format off
wxBEGIN_EVENT_TABLE(RecordViewFrame, wxMDIChildFrame)
  EVT_CHAR(RecordViewFrame::OnChar)
  EVT_MENU(ID_AUTO_PICK, RecordViewFrame::OnAutoPick)
  EVT_MENU(ID_CLEAR_PICKS, RecordViewFrame::OnClearPicks)
  EVT_MENU(ID_LOAD_PICKS, RecordViewFrame::OnLoadPicks)
  EVT_MENU(ID_SAVE_PICKS, RecordViewFrame::OnSavePicks)
  EVT_MENU(ID_CROSS_CORRELATE, RecordViewFrame::OnCrossCorrelate)
  EVT_MENU(ID_MOVING_AVERAGE, RecordViewFrame::OnMovingAverage)
  EVT_CONTEXT_MENU(RecordViewFrame::OnContextMenu)
  wx__DECLARE_EVT1(EVT_WINDOW_ITEM, ID_RECORD_VIEW, wxCommandEventHandler(RecordViewFrame::OnWindowItem))
  wx__DECLARE_EVT1(EVT_WINDOW_ITEM, ID_TRACE_VIEW, wxCommandEventHandler(RecordViewFrame::OnWindowItem))
  wx__DECLARE_EVT1(EVT_WINDOW_ITEM, ID_FREQUENCY_VIEW, wxCommandEventHandler(RecordViewFrame::OnWindowItem))
  EVT_SIZE(RecordViewFrame::OnSize)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A tab is built at this size and gets its real one when the notebook lays it out.
constexpr int kUnsizedTab = 20;
// Share of the client height or width left to the upper or left pane when no position is known: a
// client height of 1000 puts the sash at 850.
constexpr double kDefaultSashShare = 0.85;
constexpr const char* kLayoutGroup = "/ViewSettings";
constexpr int kProgressStyle = wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                               wxPD_SMOOTH | wxPD_REMAINING_TIME;

// Both sides must exceed 20 pixels, so a tab still at its building size of 20 by 20 does not count
// and no default sash is derived from it.
bool RealSize(const wxSize& size) { return size.x > kUnsizedTab && size.y > kUnsizedTab; }

// The correlator reports its progress in percent; the dialog counts traces.
class ProgressDialogMonitor : public SeismicFileMonitor {
 public:
  // Borrows the dialog, which has to outlive the monitor.
  ProgressDialogMonitor(wxProgressDialog* dialog, int maximum)
      : dialog_(dialog), maximum_(maximum) {}
  bool Update(int percent, const wxString& message, bool*) override {
    // Integer arithmetic rounds down: with 24 traces, 50 percent gives 12 and 33 percent gives 7
    // (792 / 100). The percentage is clamped first, so the value stays within the dialog's range.
    const int value = std::clamp(percent, 0, 100) * maximum_ / 100;
    return dialog_->Update(std::clamp(value, 0, maximum_), message);
  }
  void Resume() override { dialog_->Resume(); }

 private:
  wxProgressDialog* dialog_;
  int maximum_;
};

}  // namespace

// The order of the steps matters: the views exist before the splitters take them, the stored
// layout is read before the sashes are placed, and the menu's details setting comes after the
// split, because hiding the lower pane needs one to undo.
RecordViewFrame::RecordViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                 SeismicRecord* record, ViewOptions* options, const wxString& name)
    : wxMDIChildFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxMAXIMIZE, name),
      record(record),
      traces(record ? record->Traces.get() : nullptr),
      viewOptions(options),
      viewFont(7, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT, false, "",
               wxFONTENCODING_DEFAULT) {
  const wxSize display = wxGetDisplaySize();

  statusBar = new wxStatusBar(this, wxID_ANY, 0, "Status Bar");
  // Negative widths are shares, not pixels: the fields take two and three fifths, about 400 and
  // 600 pixels of a bar 1000 wide.
  const int widths[2] = {-2, -3};
  statusBar->SetFieldsCount(2, widths);
  // A wxFont copy separates from its source when changed, so the size and weight set here leave
  // viewFont, which the views draw with, as it was.
  wxFont statusFont(viewFont);
  statusFont.SetPointSize(8);
  statusFont.SetWeight(wxFONTWEIGHT_BOLD);
  statusBar->SetFont(statusFont);

  horizontalSplitter = new wxSplitterWindow(this, ID_HORIZONTAL_SPLITTER, wxDefaultPosition,
                                            wxDefaultSize, wxSP_NO_XP_THEME, "splitter");
  // A fifth of the screen, 216 pixels on a display 1080 high; the splitter keeps its sash at least
  // this far from either edge.
  horizontalSplitter->SetMinimumPaneSize(display.y / 5);
  // A gravity of 0.5 shares a change of the window's size equally between the two panes.
  horizontalSplitter->SetSashGravity(0.5);
  verticalSplitter = new wxSplitterWindow(horizontalSplitter, ID_VERTICAL_SPLITTER,
                                          wxDefaultPosition, wxDefaultSize, wxSP_NO_XP_THEME,
                                          "splitter");
  verticalSplitter->SetMinimumPaneSize(display.x / 5);
  verticalSplitter->SetSashGravity(0.5);
  horizontalSplitter->Bind(wxEVT_SIZE, &RecordViewFrame::OnSplitterSize, this);
  verticalSplitter->Bind(wxEVT_SIZE, &RecordViewFrame::OnSplitterSize, this);

  recordView = new RecordView(this, horizontalSplitter, wxDefaultPosition, wxSize(300, -1), options);
  recordView->SetScrollbars(20, 20, -1, 65536, 0, 0);
  traceView = new TraceView(this, verticalSplitter, wxDefaultPosition, wxSize(-1, 150), options);
  traceView->SetScrollbars(20, 20, 50, 50, 0, 0);
  frequencyView =
      new FrequencyView(this, verticalSplitter, wxDefaultPosition, wxSize(-1, 150), options);
  frequencyView->SetScrollbars(20, 20, 50, 50, 0, 0);
  upperPane = recordView;
  lowerPane = verticalSplitter;

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(horizontalSplitter, 1, wxEXPAND);
  sizer->Add(statusBar, 0, wxEXPAND);
  SetSizer(sizer);

  // A stored position that was not taken, told once the window runs.
  if (LoadFrameLayout(wxConfigBase::Get(false))) CallAfter([] { SettingsValues::ShowReplaced(); });
  // A negative position is one not known yet. With a real size the defaults are taken right here;
  // otherwise the flag leaves them to OnSize.
  if (horizontalSashPosition < 0 || verticalSashPosition < 0) sashDefaultsPending_ = true;
  sized_ = RealSize(GetClientSize());
  if (sized_ && sashDefaultsPending_) {
    const wxSize client = GetClientSize();
    if (horizontalSashPosition < 0) horizontalSashPosition = int(client.y * kDefaultSashShare);
    if (verticalSashPosition < 0) verticalSashPosition = int(client.x * kDefaultSashShare);
    sashDefaultsPending_ = false;
  }

  // Position 0 asks the splitter for the middle; ApplySashPositions then moves the sashes to the
  // positions that are known.
  horizontalSplitter->SplitHorizontally(recordView, verticalSplitter, 0);
  verticalSplitter->SplitVertically(traceView, frequencyView, 0);
  ApplySashPositions();
  wxLogMessage("Sash positions (%d,%d)", horizontalSashPosition, verticalSashPosition);

  bool details = true;
  if (wxMenuBar* bar = parent ? parent->GetMenuBar() : nullptr) {
    if (wxMenuItem* item = bar->FindItem(ID_VIEW_DETAILS)) details = item->IsChecked();
  }
  // The panes are already split here, so true changes nothing and false folds the lower pane away.
  // Without a menu bar or the menu item, the details stay shown.
  ShowDetails(details);

  // The focus passes through the views so that the record view ends with it; the toolkit takes
  // a focus only from a window on screen.
  CallAfter([this] {
    if (!recordView->IsShownOnScreen()) return;
    traceView->SetFocus();
    frequencyView->SetFocus();
    recordView->SetFocus();
  });
}

RecordViewFrame::~RecordViewFrame() {
  // The positions are read from the splitters, so this has to come before DestroyChildren.
  SaveFrameLayout(wxConfigBase::Get(false));
  // The views go first, while the record and the options they draw from exist.
  DestroyChildren();
  if (record) record->ReleaseTraces();
  delete record;
  record = nullptr;
  traces = nullptr;
  // The options handed to the constructor belong to the window, so a caller must neither delete
  // them nor share them with another window.
  delete viewOptions;
  viewOptions = nullptr;
}

void RecordViewFrame::PushEventHandlers() {
  // The new handlers lie above the TraceEvtHandler that a view pushes onto itself and see events
  // before it. One still in place when its view is destroyed is deleted by the view.
  recordView->PushEventHandler(new EvtHandler);
  traceView->PushEventHandler(new EvtHandler);
  frequencyView->PushEventHandler(new EvtHandler);
}

void RecordViewFrame::PopEventHandlers() {
  for (wxWindow* view : {static_cast<wxWindow*>(recordView), static_cast<wxWindow*>(traceView),
                         static_cast<wxWindow*>(frequencyView)}) {
    // PopEventHandler() returns the top handler without deleting it. Calls have to pair with
    // PushEventHandlers: one too many would take whatever lies beneath, such as the view's own
    // TraceEvtHandler.
    delete view->PopEventHandler();
  }
}

void RecordViewFrame::SetFocus() {
  wxMDIChildFrame::SetFocus();
  // The window passes keys on unhandled, so the focus goes to the record view, where the cursor
  // and pick keys work.
  recordView->SetFocus();
}

TraceArray* RecordViewFrame::ShownTraces() { return record ? record->Traces.get() : nullptr; }

std::shared_ptr<SeismicRecord> RecordViewFrame::HoldShownRecord() {
  // Built on an empty owner, this pointer tests as non-null for a record but owns nothing:
  // dropping the last copy deletes nothing, and the record stays with the window.
  return std::shared_ptr<SeismicRecord>(std::shared_ptr<void>(), record);
}

// Takes the record when constructed and gives it back in the destructor, so a command can return
// at any point, a cancelled dialog included, without leaving the hold open. A null frame gives an
// empty hold, whose Traces() is null.
RecordViewFrame::ShownRecordHold::ShownRecordHold(RecordViewFrame* frame)
    : frame_(frame), record_(frame ? frame->HoldShownRecord() : nullptr) {}

RecordViewFrame::ShownRecordHold::~ShownRecordHold() {
  if (frame_) frame_->ReleaseShownRecord();
}

TraceArray* RecordViewFrame::ShownRecordHold::Traces() const {
  return record_ ? record_->Traces.get() : nullptr;
}

void RecordViewFrame::SetStatusText(const wxString& text, int number) {
  if (!statusBar || number < 0 || number >= statusBar->GetFieldsCount()) return;
  // Text that has not changed is not written again, which spares the bar a repaint while a held
  // cursor key keeps producing the same readout.
  if (statusBar->GetStatusText(number) != text) statusBar->SetStatusText(text, number);
}

wxString RecordViewFrame::GetStatusText(int number) const {
  if (!statusBar || number < 0 || number >= statusBar->GetFieldsCount()) return wxString();
  return statusBar->GetStatusText(number);
}

// Layout.

bool RecordViewFrame::LoadFrameLayout(wxConfigBase* config) {
  if (config == nullptr) return false;
  const wxSize client = GetClientSize();
  // A position not stored (or stored negative) takes the default of the first real size.
  // A stored position that is no number of the range is named for the operator.
  using SettingRanges::kHorizontalSashPosition;
  using SettingRanges::kVerticalSashPosition;
  int horizontal = kHorizontalSashPosition.fallback, vertical = kVerticalSashPosition.fallback;
  bool replaced = false;
  {
    const ConfigPathScope scope(*config, kLayoutGroup);
    for (const auto& [range, value, share] :
         {std::tuple{&kHorizontalSashPosition, &horizontal, _("85 % of the window's height")},
          std::tuple{&kVerticalSashPosition, &vertical, _("85 % of the window's width")}}) {
      // A missing entry keeps the fallback and does not count as replaced. A stored value that
      // ReadIntOr does not take does count, and the result makes the constructor tell the
      // operator.
      if (!config->HasEntry(range->key)) continue;
      replaced |= !SettingsValues::ReadIntOr(*config, range->key, range->min, range->max,
                                             range->fallback, share, value);
    }
  }
  // Before the tab has a real size an unknown position stays negative, which the constructor takes
  // as the sign to wait for OnSize.
  if (horizontal < 0 && RealSize(client)) horizontal = int(client.y * kDefaultSashShare);
  if (vertical < 0 && RealSize(client)) vertical = int(client.x * kDefaultSashShare);
  // Any negative value is folded to -1, so -7 and -1 both mean a position not known.
  horizontalSashPosition = std::max(horizontal, -1);
  verticalSashPosition = std::max(vertical, -1);
  wxLogMessage("Loaded frame layout (%d,%d)", horizontalSashPosition, verticalSashPosition);
  return replaced;
}

void RecordViewFrame::SaveFrameLayout(wxConfigBase* config) {
  if (config == nullptr) return;
  // An unsplit splitter reports its minimum pane size: while the lower pane is hidden (or the
  // tab was never laid out) the remembered positions are the layout.
  if (sized_ && horizontalSplitter->IsSplit()) {
    horizontalSashPosition = horizontalSplitter->GetSashPosition();
    verticalSashPosition = verticalSplitter->GetSashPosition();
  }
  {
    const ConfigPathScope scope(*config, kLayoutGroup);
    // A position still unknown is not written, so the next window takes the default from its own
    // size.
    if (horizontalSashPosition >= 0)
      SettingsValues::WriteInt(*config, "HorizontalSashPosition", horizontalSashPosition);
    if (verticalSashPosition >= 0)
      SettingsValues::WriteInt(*config, "VerticalSashPosition", verticalSashPosition);
  }
  config->Flush();
  wxLogMessage("Saved frame layout (%d,%d)", horizontalSashPosition, verticalSashPosition);
}

void RecordViewFrame::ApplySashPositions() {
  // An unsplit splitter has no sash to place, so the position waits until ShowDetails splits it
  // again. The inner splitter stays split while its pane is hidden and can be set at any time.
  if (horizontalSplitter->IsSplit() && horizontalSashPosition >= 0)
    horizontalSplitter->SetSashPosition(horizontalSashPosition, true);
  if (verticalSashPosition >= 0) verticalSplitter->SetSashPosition(verticalSashPosition, true);
}

void RecordViewFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  // What follows runs once, at the first real size; later changes of size are left to the
  // splitters and their gravity.
  if (sized_ || !RealSize(GetClientSize())) return;
  sized_ = true;
  if (!sashDefaultsPending_) return;
  sashDefaultsPending_ = false;
  const wxSize client = GetClientSize();
  if (horizontalSashPosition < 0) horizontalSashPosition = int(client.y * kDefaultSashShare);
  if (verticalSashPosition < 0) verticalSashPosition = int(client.x * kDefaultSashShare);
  ApplySashPositions();
}

void RecordViewFrame::OnSplitterSize(wxSizeEvent& event) {
  event.Skip();
  auto* splitter = dynamic_cast<wxSplitterWindow*>(event.GetEventObject());
  if (!splitter || !RealSize(splitter->GetSize())) return;
  // The splitters have separate flags because they may reach a real size in different events. The
  // first such event places the stored sash, and later ones leave alone what the operator has
  // dragged since.
  bool& placed = splitter == horizontalSplitter ? horizontalPlaced_ : verticalPlaced_;
  if (placed) return;
  placed = true;
  // Put off until the size event is done with, because the splitter itself still has to handle it
  // and may shift its sash. The position is read when the call runs, so a default that OnSize
  // filled in meanwhile is used.
  CallAfter([this, splitter] {
    if (splitter == horizontalSplitter) {
      if (horizontalSplitter->IsSplit() && horizontalSashPosition >= 0)
        horizontalSplitter->SetSashPosition(horizontalSashPosition, true);
    } else if (verticalSashPosition >= 0) {
      verticalSplitter->SetSashPosition(verticalSashPosition, true);
    }
  });
}

void RecordViewFrame::MoveSash(int id, int delta) {
  if (id == ID_HORIZONTAL_SPLITTER) {
    if (horizontalSplitter->IsSplit()) {
      horizontalSplitter->SetSashPosition(horizontalSplitter->GetSashPosition() + delta, true);
    } else if (horizontalSashPosition >= 0) {
      // With the lower pane hidden, the remembered position moves instead and shows when the pane
      // returns. A position of 30 with a delta of -50 becomes 0, since a negative one would mean
      // unknown.
      horizontalSashPosition = std::max(horizontalSashPosition + delta, 0);
    }
  } else if (id == ID_VERTICAL_SPLITTER && horizontalSplitter->IsSplit()) {
    verticalSplitter->SetSashPosition(verticalSplitter->GetSashPosition() + delta, true);
  }
}

void RecordViewFrame::ShowDetails(bool show) {
  if (show) {
    if (horizontalSplitter->IsSplit()) return;
    horizontalSplitter->SplitHorizontally(recordView, verticalSplitter, 0);
    traceView->SetFocus();
    // The split above put the sash in the middle; this brings back the positions from before the
    // pane was hidden.
    ApplySashPositions();
  } else {
    if (!horizontalSplitter->IsSplit()) return;
    // Read before Unsplit(), after which the splitter no longer reports a usable position. In a
    // tab not laid out yet the splitters have nothing meaningful to report, so the remembered
    // positions stand.
    if (sized_) {
      horizontalSashPosition = horizontalSplitter->GetSashPosition();
      verticalSashPosition = verticalSplitter->GetSashPosition();
    }
    horizontalSplitter->Unsplit();
    recordView->SetFocus();
  }
}

bool RecordViewFrame::IsDetailsShown() const { return horizontalSplitter->IsSplit(); }

// Views.

void RecordViewFrame::UpdateViews() {
  // Rescales without painting, so a caller follows with a repaint. New samples need both steps;
  // new picks are painted over the picture and need the repaint alone.
  recordView->UpdateScaling();
  traceView->UpdateScaling();
  frequencyView->UpdateScaling();
}

void RecordViewFrame::RefreshViews() {
  UpdateViews();
  RepaintViews();
}

void RecordViewFrame::RepaintViews() {
  // Refresh marks the window as due for painting and Update paints at once instead of waiting for
  // the event loop.
  Refresh(true);
  Update();
}

void RecordViewFrame::OnWindowItem(wxCommandEvent& event) {
  // The id tells which view changed its trace; that view is up to date, so the other two are set.
  // SetCurrentTrace sends no event, so the change does not come back here.
  switch (event.GetId()) {
    case ID_RECORD_VIEW:
      traceView->SetCurrentTrace(recordView->currentTrace);
      frequencyView->SetCurrentTrace(recordView->currentTrace);
      break;
    case ID_TRACE_VIEW:
      recordView->SetCurrentTrace(traceView->currentTrace);
      frequencyView->SetCurrentTrace(traceView->currentTrace);
      break;
    case ID_FREQUENCY_VIEW:
      recordView->SetCurrentTrace(frequencyView->currentTrace);
      traceView->SetCurrentTrace(frequencyView->currentTrace);
      break;
    default:
      break;
  }
}

void RecordViewFrame::OnChar(wxKeyEvent& event) { event.Skip(); }

void RecordViewFrame::OnContextMenu(wxContextMenuEvent& event) {
  ShowContextMenu(RecordContextMenu(), event);
}

void RecordViewFrame::ShowContextMenu(const MenuModel& model, const wxContextMenuEvent& event) {
  // The flag is static and so shared by the record windows. PopupMenu returns when the menu
  // closes, and a request that arrives from any of them in the meantime is dropped.
  if (popupShown) return;
  popupShown = true;
  const std::unique_ptr<wxMenu> menu = MenuFromModel(model);
  wxPoint position = event.GetPosition();
  // A menu asked for by key has no position and opens in the middle, at 400, 300 in a window of
  // 800 by 600. A mouse position comes in screen coordinates, while PopupMenu wants the window's
  // own.
  if (position == wxDefaultPosition) {
    position = wxPoint(GetSize().x / 2, GetSize().y / 2);
  } else {
    position = ScreenToClient(position);
  }
  PopupMenu(menu.get(), position);
  popupShown = false;
}

// First breaks.

void RecordViewFrame::OnAutoPick(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  if (TraceArray* traces = shown.Traces()) {
    TimePicker picker;
    for (unsigned i = 0; i < traces->GetCount(); ++i) {
      // Picks set by hand are replaced as well. A single picker serves the whole record, and an
      // empty slot in the array is passed over.
      if (Trace* trace = traces->Item(i)) trace->Pick = picker.Pick(trace->Samples, trace->SampleInterval, trace->Filter.NotchFrequency);
    }
  }
  RepaintViews();
}

void RecordViewFrame::OnClearPicks(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  TraceArray* traces = shown.Traces();
  if (wxMessageBox(_("Continue?"), _("Clear first breaks"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                   ProgramWindows::BoxParent()) == wxYES &&
      traces) {
    for (unsigned i = 0; i < traces->GetCount(); ++i) {
      // A Pick of -1 stands for a trace without a pick.
      if (Trace* trace = traces->Item(i)) trace->Pick = -1;
    }
  }
  RepaintViews();
}

void RecordViewFrame::OnLoadPicks(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  SeismicRecord* record = shown.Record();
  const wxFileName file(record ? record->GetFileName() : wxString());
  wxFileDialog dialog(this, _("Load first arrival file"), file.GetPath(), file.GetName(),
                      _("IVAK First Breaks (*.fir)|*.fir|REFLEXW First Breaks (*.pck)|*.pck|All "
                        "files (*.*)|*.*"),
                      wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return;
  const wxString path = dialog.GetPath();
  // Declared ahead of the reader, which keeps a raw pointer to the stream, so that the reader is
  // destroyed first.
  std::unique_ptr<wxFileInputStream> in;
  {
    // Mutes the toolkit's own message, since a failure is reported just below with the name of the
    // file.
    wxLogNull quiet;
    in = std::make_unique<wxFileInputStream>(path);
  }
  if (!in->IsOk()) {
    ShowErrorMessage(ERR_FILE_OPEN, FillTranslated("Could not open file %s", {path}));
    return;
  }
  wxBusyCursor busy;
  std::unique_ptr<FirstArrivalFile> reader;
  // The path alone decides the format; the filter chosen in the dialog is not consulted.
  switch (PickFileFormatOf(path)) {
    case PickFileFormat::Fir:
      reader = std::make_unique<FileFormat_FIR>(in.get());
      break;
    case PickFileFormat::Reflexw:
      reader = std::make_unique<FileFormat_REFLEXW>(in.get());
      break;
    case PickFileFormat::Unknown:
      ShowErrorMessage(ERR_PICK_FORMAT, FillTranslated("Invalid file format.\n(%s)", {path}));
      return;
  }
  const StatusCode status = reader->Read(record);
  if (status != STATUS_OK) {
    // Nothing was taken from the file: the operator is told which line to mend.
    wxString text = FillTranslated("File error loading first arrivals from file.\n%s", {path});
    if (reader->BadLine() > 0) {
      text += "\n" + FillTranslated("Line %d is not a valid pick; no pick was changed.",
                                    {wxString::Format("%d", reader->BadLine())});
    } else if (status == ERR_PICK_FORMAT) {
      text += "\n" + FillTranslated("No pick was changed.", {});
    }
    if (!reader->Reason().empty()) text += "\n" + reader->Reason();
    ShowErrorMessage(status, text);
  } else if (!reader->SkippedLines().empty()) {
    // The picks were taken, so they are painted before the message box holds up the handler.
    RepaintViews();
    const std::vector<int>& skipped = reader->SkippedLines();
    wxString lines;
    // Up to five line numbers are listed, as in "12, 13, 20"; from six on just the first and the
    // last are given, as in "12 ... 40".
    if (skipped.size() <= 5) {
      for (int line : skipped) lines += (lines.empty() ? "" : ", ") + wxString::Format("%d", line);
    } else {
      lines = wxString::Format("%d ... %d", skipped.front(), skipped.back());
    }
    wxMessageBox(FillTranslated("The picks of %s were loaded, but %s rows of the file (lines %s) "
                                "are for traces this record does not have (%s traces); they were "
                                "skipped.",
                                {path, wxString::Format("%zu", skipped.size()), lines,
                                 wxString::Format("%u", record->Traces->GetCount())}),
                 _("Load first arrivals"), wxOK | wxICON_WARNING, this);
    return;
  }
  RepaintViews();
}

void RecordViewFrame::OnSavePicks(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  SeismicRecord* record = shown.Record();
  const wxFileName file(record ? record->GetFileName() : wxString());
  const wxString directory = file.GetPath();
  wxString name = file.GetName();
  wxString extension = file.GetExt();
  // The dialog gets pointers to the name and the extension, so the path below is built from what
  // they hold after it closes.
  PickfileDialog dialog(this, directory, &name, &extension, 1);
  // A file needs a name: the dialog refuses an empty one.
  if (dialog.ShowModal() != wxID_OK || name.empty()) return;
  const int format = dialog.GetFormat();
  const wxString path = PickFilePath(directory, name, extension);
  // An existing file needs an explicit Yes; No, the default, ends the save before anything is
  // opened.
  if (wxFileName::Exists(path) &&
      wxMessageBox(FillTranslated("File %s already exists. Overwrite?\n", {path}), wxEmptyString,
                   wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                   ProgramWindows::BoxParent()) != wxYES) {
    return;
  }
  // Written beside the target and renamed over it only when every write succeeded: a failed
  // save keeps the old file.
  std::unique_ptr<wxTempFileOutputStream> out;
  {
    wxLogNull quiet;
    out = std::make_unique<wxTempFileOutputStream>(path);
  }
  if (!out->IsOk()) {
    ShowErrorMessage(ERR_FILE_OPEN, FillTranslated("Could not open file %s", {path}));
    return;
  }
  wxBusyCursor busy;
  std::unique_ptr<FirstArrivalFile> writer;
  if (format == 0) {
    writer = std::make_unique<FileFormat_FIR>(out.get());
  } else {
    writer = std::make_unique<FileFormat_REFLEXW>(out.get());
  }
  StatusCode status = writer->Write(record);
  // The writer holds a raw pointer to the stream, so it is let go before the stream is committed
  // or discarded.
  writer.reset();
  if (status == STATUS_OK) {
    wxLogNull quiet;
    // The old file is replaced here. If that fails, the status becomes an error and is reported
    // below in the same way as a failed write.
    if (!out->Commit()) status = ERR_OUTPUT_STREAM;
  } else {
    out->Discard();
  }
  if (status != STATUS_OK) {
    ShowErrorMessage(status, FillTranslated("File error saving first arrivals to file.\n%s", {path}));
  }
}

// Processing.

void RecordViewFrame::OnCrossCorrelate(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  SeismicRecord* record = shown.Record();
  TraceArray* traces = shown.Traces();
  const int count = traces ? static_cast<int>(traces->GetCount()) : 0;
  if (count <= 0) return;
  wxProgressDialog progress(_("Cross correlation"), wxEmptyString, count, this, kProgressStyle);
  // The correlator reports to the monitor and the monitor to the dialog. Declared in this order
  // they are destroyed in reverse, so none is left with a dead pointer.
  ProgressDialogMonitor monitor(&progress, count);
  CrossCorrelator correlator(record, 0, &monitor);
  wxConfigBase* config = wxConfigBase::Get(false);
  correlator.Load(config);
  // The correlator counts traces from 0, the operator from 1: a stored 4 is offered as 5 and goes
  // back as 4. A stored 30 in a record of 24 traces is clamped to 24, the last trace.
  wxNumberEntryDialog ask(this, _("Select the trace containing the reference signal"),
                          _("Ref. trace:"), _("Reference trace selection"),
                          std::clamp(correlator.ReferenceTrace + 1, 1, count), 1, count);
  if (ask.ShowModal() == wxID_OK) {
    wxBusyCursor busy;
    correlator.ReferenceTrace = static_cast<int>(ask.GetValue()) - 1;
    correlator.Run();
    // Saved after a confirmed run, so a cancelled dialog leaves the stored settings as they were.
    correlator.Save(config);
    // The samples have changed, so the views must be scaled again; a repaint alone would show the
    // old traces from the kept pictures.
    UpdateViews();
    Refresh();
    record->Modified = true;
  }
}

void RecordViewFrame::OnMovingAverage(wxCommandEvent&) {
  const ShownRecordHold shown(this);
  SeismicRecord* record = shown.Record();
  TraceArray* traces = shown.Traces();
  const int count = traces ? static_cast<int>(traces->GetCount()) : 0;
  if (count <= 0) return;
  // The dialog stays at zero: the filter runs in one go.
  wxProgressDialog progress(_("Moving average"), wxEmptyString, count, this, kProgressStyle);
  // The length is 15 unless Load brings another. The dialog's range is 1 to 1023, so a stored 2000
  // would be offered as 1023.
  CombFilter filter(15);
  wxConfigBase* config = wxConfigBase::Get(false);
  filter.Load(config);
  wxNumberEntryDialog ask(this, _("Moving average filter"), _("Filter length:"),
                          _("Enter filter length"), std::clamp(filter.Length, 1, 1023), 1, 1023);
  if (ask.ShowModal() == wxID_OK) {
    wxBusyCursor busy;
    filter.Length = static_cast<int>(ask.GetValue());
    for (int i = 0; i < count; ++i) {
      // The filter works on the record's own samples, so running the command twice filters data
      // that is already filtered.
      if (Trace* trace = traces->Item(static_cast<unsigned>(i))) filter.Apply(trace->Samples);
    }
    filter.Save(config);
    UpdateViews();
    Refresh();
    record->Modified = true;
  }
}

void RecordViewFrame::ApplyFirFilter(FirFilter* filter, TraceArray* target) {
  // Without a target the filter runs over the window's own traces; the parameter lets a caller
  // name another array.
  TraceArray* traces = target ? target : this->traces;
  const int count = traces ? static_cast<int>(traces->GetCount()) : 0;
  if (filter && count > 0) {
    wxProgressDialog progress(_("Processing (digital filter)"), wxEmptyString, count, this,
                              wxPD_AUTO_HIDE | wxPD_SMOOTH);
    for (int i = 0; i < count; ++i) {
      // The count shown runs from 1 to `count`, the dialog's maximum, where wxPD_AUTO_HIDE makes
      // the dialog disappear.
      progress.Update(i + 1, FillTranslated("Processing trace #%d", {wxString::Format("%d", i + 1)}));
      if (Trace* trace = traces->Item(static_cast<unsigned>(i))) {
        // The filter takes a sampling rate where the trace stores an interval: 0.0005 becomes
        // 2000. It is worked out per trace, so traces with different intervals can share one
        // filter object.
        filter->Apply(trace->Samples, 1.0 / trace->SampleInterval);
      }
    }
  }
  // Reached without a filter or traces too, so a caller can count on rescaled and repainted views
  // after the call.
  UpdateViews();
  RepaintViews();
}
