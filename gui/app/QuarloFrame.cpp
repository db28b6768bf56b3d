// The main window: construction, menus, toolbar, log pane, command enabling and the frame's end.
#include "gui/app/QuarloFrame.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "display/StartupPaths.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/EvtHandler.h"
#include "gui/app/LogPane.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/ToolbarPixmaps.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/ErrorMessage.h"
#include "records/HeaderInfo.h"
#include "records/ReplacementFile.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

// clang-format off
wxBEGIN_EVENT_TABLE(QuarloFrame, wxMDIParentFrame)
  EVT_MENU(wxID_NEW, QuarloFrame::OnNew)
  EVT_MENU(wxID_OPEN, QuarloFrame::OnOpen)
  EVT_MENU(wxID_CLOSE, QuarloFrame::OnCloseRecord)
  EVT_MENU(ID_CLOSE_ALL, QuarloFrame::OnCloseAll)
  EVT_MENU(wxID_SAVE, QuarloFrame::OnSave)
  EVT_MENU(ID_RECORD_SAVED, QuarloFrame::OnRecordSaved)
  EVT_MENU(wxID_SAVEAS, QuarloFrame::OnSaveAs)
  EVT_MENU(ID_CHANGE_WORKING_DIR, QuarloFrame::OnChangeWorkingDir)
  EVT_MENU(ID_FILE_MANAGER, QuarloFrame::OnFileManager)
  EVT_MENU(wxID_SETUP, QuarloFrame::OnPageSetup)
  EVT_MENU(wxID_PRINT, QuarloFrame::OnPrint)
  EVT_MENU(wxID_EXIT, QuarloFrame::OnExit)
  EVT_MENU(ID_REBOOT, QuarloFrame::OnReboot)
  EVT_MENU(ID_POWER_OFF, QuarloFrame::OnShutdown)
  EVT_MENU(ID_EDIT_HEADER_INFO, QuarloFrame::OnEditHeaderInfo)
  EVT_MENU(ID_EDIT_LOCATIONS, QuarloFrame::OnEditLocations)
  EVT_MENU(ID_GOTO_TRACE, QuarloFrame::OnGotoTrace)
  EVT_MENU(ID_REPLACE_TRACE, QuarloFrame::OnReplaceTrace)
  EVT_MENU(ID_PREFERENCES, QuarloFrame::OnPreferences)
  EVT_MENU(ID_VIEW_TOOLBAR, QuarloFrame::OnViewToolbar)
  EVT_MENU(ID_VIEW_LOGGING, QuarloFrame::OnViewLogging)
  EVT_MENU(ID_VIEW_DETAILS, QuarloFrame::OnViewDetails)
  EVT_MENU(wxID_REFRESH, QuarloFrame::OnRefresh)
  EVT_MENU(ID_VELOCITY_ANALYSIS, QuarloFrame::OnVelocityAnalysis)
  EVT_MENU(ID_VIEW_OPTIONS, QuarloFrame::OnViewOptions)
  EVT_MENU(ID_SETUP_SAMPLING, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_TRIG, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_NOISE_MONITOR, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_FILTERS, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_RECEIVER_SPREAD, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_LAYOUT_GEOMETRY, QuarloFrame::OnSetup)
  EVT_MENU(ID_SETUP_HEADER_INFO, QuarloFrame::OnSetup)
  EVT_MENU(ID_LANGUAGE, QuarloFrame::OnLanguage)
  EVT_MENU(ID_AUTO_PICK, QuarloFrame::OnAutoPick)
  EVT_MENU(ID_CLEAR_PICKS, QuarloFrame::OnClearPicks)
  EVT_MENU(ID_FIR_FILTER, QuarloFrame::OnFirFilter)
  EVT_MENU(ID_MOVING_AVERAGE, QuarloFrame::OnMovingAverage)
  EVT_MENU(ID_UNFILTER, QuarloFrame::OnUnfilter)
  EVT_MENU(ID_CROSS_CORRELATE, QuarloFrame::OnCrossCorrelate)
  EVT_MENU(ID_ARM, QuarloFrame::OnArm)
  EVT_MENU(ID_GEOPHONE_TEST, QuarloFrame::OnGeophoneTest)
  EVT_MENU(ID_FORCE_TRIG, QuarloFrame::OnForceTrig)
  EVT_MENU(ID_DISARM, QuarloFrame::OnDisarm)
  EVT_MENU(ID_QUICK_BACKUP, QuarloFrame::OnQuickBackup)
  EVT_MENU(wxID_HELP, QuarloFrame::OnHelp)
  EVT_MENU(ID_KEYBOARD_HELP, QuarloFrame::OnKeyboardHelp)
  EVT_MENU(ID_SYSTEM_INFO, QuarloFrame::OnSystemInfo)
  EVT_MENU(ID_ABOUT, QuarloFrame::OnAbout)
  EVT_CHAR_HOOK(QuarloFrame::OnCharHook)
  EVT_SASH_DRAGGED_RANGE(ID_LOG_WINDOW, ID_LOG_WINDOW, QuarloFrame::OnSashDragged)
  EVT_SIZE(QuarloFrame::OnSize)
  EVT_UPDATE_UI(wxID_ANY, QuarloFrame::OnUpdateUI)
  EVT_TIMER(ID_MONITOR_TIMER, QuarloFrame::OnSystemMonitorTimer)
  EVT_CLOSE(QuarloFrame::OnCloseWindow)
  EVT_MENU(ID_DATA_STACKED, QuarloFrame::OnDataStacked)
  EVT_MENU(ID_AUTO_SHUTDOWN, QuarloFrame::OnAutoShutdown)
  // The acquisition events (EVT_ACQ_COMMAND, any id) are bound in the constructor: their type is
  // the acquisition engine's, made at run time.
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Starting width of the log pane in pixels; a drag of its sash replaces it for as long as the
// frame lives (OnSashDragged).
constexpr int kLogPaneWidth = 200;
const long kToolbarStyle = wxBORDER_NONE | wxTB_FLAT | wxTB_HORIZONTAL;

}  // namespace

// Builds the window from the settings outwards: Load comes before the pane, the menus and the icon
// because they read what it sets or the folder it changes to, and the layout comes after the bars
// and the pane, whose room it has to subtract. The frame is still hidden here, so a box has to
// wait for the event loop.
QuarloFrame::QuarloFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position, const wxSize& size,
                         const wxString& installDirectory)
    : wxMDIParentFrame(parent, id, title, position, size,
                       wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL | wxMAXIMIZE | wxWANTS_CHARS,
                       "frame"),
      installDirectory(installDirectory),
      lcdTimer(this, wxWindow::NewControlId()) {
  // The timer's id is handed out at run time, so this handler cannot stand in the static event
  // table. The id stays reserved until the destructor gives it back.
  Bind(wxEVT_TIMER, &QuarloFrame::OnLcdTimer, this, lcdTimer.GetId());
  Bind(EVT_ACQ_COMMAND, &QuarloFrame::OnAcqCommand, this);
  Bind(wxEVT_IDLE, &QuarloFrame::OnIdleKeepKeyFocus, this);
  // A pushed handler sees the window's events before the window does. Each window that gets one
  // here must lose it again in Destroy, since wx does not delete pushed handlers by itself.
  PushEventHandler(new EvtHandler);

  SystemConfig* system = SystemConfig::GetInstance();
  // Milliseconds, fired once. A value of 1000 or less leaves the timer stopped: 1000 starts
  // nothing, 1001 fires after 1001 ms.
  if (system->LCDTimeout > 1000) lcdTimer.StartOnce(system->LCDTimeout);
  // Margins in millimetres, x before y: left 15 and top 10 here, right 0 and bottom 10 below.
  pageSetupData.SetMarginTopLeft(wxPoint(15, 10));
  pageSetupData.SetMarginBottomRight(wxPoint(0, 10));

  // With false, wx makes no settings object of its own when none is set; Load then gets null. It
  // has to run before the next two steps, which work on the folder that WorkingFolder names.
  Load(wxConfigBase::Get(false));
  // Temporary files of saves that a kill or a power cut interrupted.
  ReplacementFile::RemoveLeftovers(WorkingFolder());
  // The next record's number is one whose file the working folder does not hold.
  KeepRecordNumbersFree();
  // The box is put off until events are handled, when the main window can show and be its parent.
  // The flag is tested again then, because the folder may have been found or changed meanwhile;
  // the path is copied, so the text names the folder that was missing at start-up.
  if (workingDirMissing) {
    const wxString missing = WorkingFolder();
    CallAfter([this, missing] {
      if (workingDirMissing) {
        ShowErrorMessage(ERR_FILE_NOT_EXISTING,
                         wxString::Format(_("The working directory %s is not available.\n"
                                            "Records are saved there when it is back."),
                                          missing));
      }
    });
  }

  // The pane is docked by the layout algorithm rather than by a sizer: it takes a strip at the
  // left edge, and its right edge is the sash the operator drags.
  logWindow = new wxSashLayoutWindow(this, ID_LOG_WINDOW, wxDefaultPosition, wxDefaultSize,
                                     wxNO_BORDER | wxSW_3D | wxCLIP_CHILDREN, "layoutWindow");
  // For a pane docked left only the width counts in the layout; the height follows the frame.
  logWindow->SetDefaultSize(wxSize(kLogPaneWidth, GetClientSize().GetHeight()));
  logWindow->SetOrientation(wxLAYOUT_VERTICAL);
  logWindow->SetAlignment(wxLAYOUT_LEFT);
  logWindow->SetSashVisible(wxSASH_RIGHT, true);
  logWindow->Show(showLogging);
  logWindow->PushEventHandler(new EvtHandler);

  logText = new wxTextCtrl(logWindow, ID_LOG_TEXT, wxEmptyString, wxDefaultPosition,
                           wxSize(80, -1), wxTE_MULTILINE | wxTE_READONLY | wxSUNKEN_BORDER | wxHSCROLL,
                           wxDefaultValidator, "text");
  logText->PushEventHandler(new EvtHandler);
  // The tabs' area has the focus while no tab is open: its keys pass the key filter too.
  if (wxWindow* client = GetClientWindow()) client->PushEventHandler(new EvtHandler);
  // From here on every log line appears in the pane; the start-up log stays the application's.
  logTarget = new LogPane(logText);
  // The former target that this call returns is not deleted here: the application keeps its own
  // pointer to it and frees it in its destructor.
  wxLog::SetActiveTarget(logTarget);

  CreateMenuBar();
  if (showToolbar) CreateToolbar();

  auto* statusBar = new QuarloStatusBar(this);
  SetStatusBar(statusBar);
  // Help texts of menu items and tools appear in field 0.
  SetStatusBarPane(0);

  // The ICO handler stands for the whole set: when it is registered, the others are taken to be so
  // too. This has to come before SetFrameIcon, which loads an ICO file.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxInitAllImageHandlers();
  SetFrameIcon();

  LayoutFrame();
  Refresh();

  // Only the border is given up. The flags that would hide the menu bar, toolbar and status bar
  // are not passed, so these stay in full screen.
  if (system->FullScreenModeEnable) ShowFullScreen(true, wxFULLSCREEN_NOBORDER);

  // wx tries handlers bound at run time before the event table, so OnCloseGuard sees a close
  // before OnCloseWindow does. The latter runs only when the guard skips the event.
  Bind(wxEVT_CLOSE_WINDOW, &QuarloFrame::OnCloseGuard, this);
  monitorTimer = new wxTimer(this, ID_MONITOR_TIMER);
  // Repeats every second; the fixed id leads the ticks to OnSystemMonitorTimer through the event
  // table.
  monitorTimer->Start(1000);
  wxLogMessage("%s", _("Started system monitor."));
}

// Runs after Destroy in the usual case, and then finds the two timer pointers null already, so
// that its deletes do nothing.
QuarloFrame::~QuarloFrame() {
  // The tabs go first, while the settings they point to (setup, layout) still exist.
  DestroyChildren();
  lcdTimer.Stop();
  // Matches the NewControlId of the constructor; without it the id would stay reserved for the
  // rest of the run.
  wxWindow::UnreserveControlId(lcdTimer.GetId());
  delete monitorTimer;  // when the frame was deleted without Destroy
  delete shutdownTimer_;
  monitorTimer = nullptr;
}

// Builds a whole new bar with the texts of the current language and swaps it in, so it can be
// called again after a language change. The part of a label behind the tab character is its
// shortcut key.
void QuarloFrame::CreateMenuBar() {
  auto* file = new wxMenu;
  file->Append(wxID_NEW, _("&New\tCtrl+N"));
  file->Append(wxID_OPEN, _("&Open\tCtrl+O"));
  file->AppendSeparator();
  file->Append(wxID_CLOSE, _("&Close\tCtrl+F4"));
  file->Append(ID_CLOSE_ALL, _("C&lose All\tCtrl+Shift+F4"));
  file->AppendSeparator();
  file->Append(wxID_SAVE, _("&Save\tCtrl+S"));
  file->Append(wxID_SAVEAS, _("Save &As\tShift+Ctrl+S"));
  file->AppendSeparator();
  file->Append(ID_CHANGE_WORKING_DIR, _("Change &working directory"));
  file->AppendSeparator();
  file->Append(wxID_SETUP, _("Pa&ge setup"));
  file->Append(wxID_PRINT, _("&Print\tCtrl+P"));
  file->AppendSeparator();
  file->Append(wxID_EXIT, _("E&xit\tAlt+F4"));
  file->AppendSeparator();
  file->Append(ID_REBOOT, _("Reboot system"));
  file->Append(ID_POWER_OFF, _("Power off system"));

  auto* edit = new wxMenu;
  edit->Append(ID_EDIT_HEADER_INFO, _("&Header info\tShift+7"));
  edit->Append(ID_EDIT_LOCATIONS, _("&Source/receiver locations\tShift+6"));
  edit->Append(ID_GOTO_TRACE, _("&Goto Trace\t8"));
  edit->Append(ID_REPLACE_TRACE, _("&Replace Trace\t0"));
  edit->AppendSeparator();
  edit->Append(ID_PREFERENCES, _("&Preferences\tCtrl+9"));

  auto* view = new wxMenu;
  // The marks come from the frame's own fields, not from the old bar, so a rebuilt menu shows the
  // present state of the panes.
  view->AppendCheckItem(ID_VIEW_TOOLBAR, _("&Toolbar\tShift+1"))->Check(showToolbar);
  view->AppendCheckItem(ID_VIEW_LOGGING, _("&Logging\tShift+Space"))->Check(showLogging);
  view->AppendCheckItem(ID_VIEW_DETAILS, _("&Details\tShift+0"))->Check(showDetails);
  view->AppendSeparator();
  view->Append(wxID_REFRESH, _("&Refresh\tF5"));
  view->AppendSeparator();
  view->Append(ID_VELOCITY_ANALYSIS, _("&Velocity Analysis\tShift+8"));
  view->Append(ID_VIEW_OPTIONS, _("&Options\t9"));

  auto* setup = new wxMenu;
  setup->Append(ID_SETUP_SAMPLING, _("Sampling\t1"));
  setup->Append(ID_SETUP_TRIG, _("Trig\t2"));
  setup->Append(ID_SETUP_NOISE_MONITOR, _("Noise monitor\t3"));
  setup->Append(ID_SETUP_FILTERS, _("Filters\t4"));
  setup->Append(ID_SETUP_RECEIVER_SPREAD, _("Receiver spread\t5"));
  setup->Append(ID_SETUP_LAYOUT_GEOMETRY, _("Layout geometry\t6"));
  setup->Append(ID_SETUP_HEADER_INFO, _("Header info\t7"));

  auto* action = new wxMenu;
  // The digits in this menu are mnemonics, which work while the menu is open. As shortcut keys 1,
  // 2 and 3 belong to the Setup menu and 0 to Replace Trace.
  action->Append(ID_ARM, _("&1 Arm"));
  action->Append(ID_GEOPHONE_TEST, _("&2 Geophone test"));
  action->Append(ID_FORCE_TRIG, _("&3 Force trig"));
  action->AppendSeparator();
  action->Append(ID_DISARM, _("&0 Disarm"));

  auto* process = new wxMenu;
  process->Append(ID_AUTO_PICK, _("&Auto pick"));
  process->Append(ID_CLEAR_PICKS, _("&Clear picks"));
  process->AppendSeparator();
  process->Append(ID_FIR_FILTER, _("&FIR filter"));
  process->Append(ID_MOVING_AVERAGE, _("&Moving average filter"));
  process->Append(ID_UNFILTER, _("&Unfilter data"));
  process->AppendSeparator();
  process->Append(ID_CROSS_CORRELATE, _("C&ross Correlate"));

  auto* help = new wxMenu;
  help->Append(wxID_HELP, _("&Help\tF1"));
  help->Append(ID_KEYBOARD_HELP, _("&Keyboard help\tCtrl+F1"));
  help->AppendSeparator();
  help->Append(ID_SYSTEM_INFO, _("System &info\tCtrl+Shift+F1"));
  help->Append(ID_ABOUT, _("&About\tShift+F1"));

  auto* bar = new wxMenuBar;
  bar->Append(file, _("&File"));
  bar->Append(edit, _("&Edit"));
  bar->Append(view, _("&View"));
  bar->Append(setup, _("&Setup"));
  bar->Append(action, _("&Action"));
  bar->Append(process, _("&Process"));
  bar->Append(help, _("&Help"));

  // The frame lets go of the old bar without deleting it, so it is deleted here, and only after
  // the swap: until then the frame still points to it. On the first call there is none, and
  // deleting null does nothing.
  wxMenuBar* previous = GetMenuBar();
  SetMenuBar(bar);
  delete previous;
}

// Fills a toolbar from a table; a row without a pixmap stands for a separator. The tools carry the
// ids of the menu commands, so both reach the same handlers.
void QuarloFrame::PopulateToolBar(wxToolBar* toolbar) {
  struct Tool {
    int id;
    const char* const* pixmap;
    const char* tooltip;
  };
  // wxTRANSLATE only marks the texts for the catalog. They are looked up when the tool is added,
  // in the language set at that time.
  const Tool tools[] = {
      {wxID_NEW, ToolbarPixmaps::kNew, wxTRANSLATE("New record")},
      {wxID_OPEN, ToolbarPixmaps::kOpen, wxTRANSLATE("Open record")},
      {wxID_SAVE, ToolbarPixmaps::kSave, wxTRANSLATE("Save")},
      {0, nullptr, nullptr},
      {wxID_CLOSE, ToolbarPixmaps::kClose, wxTRANSLATE("Close")},
      {0, nullptr, nullptr},
      {wxID_PRINT, ToolbarPixmaps::kPrint, wxTRANSLATE("Print")},
      {0, nullptr, nullptr},
      {wxID_HELP, ToolbarPixmaps::kHelp, wxTRANSLATE("Help")},
  };
  // The size has to be known before tools are added and the bar is realized.
  toolbar->SetToolBitmapSize(wxSize(16, 15));
  for (const Tool& tool : tools) {
    if (!tool.pixmap) {
      toolbar->AddSeparator();
      continue;
    }
    toolbar->AddTool(tool.id, wxEmptyString, wxBitmap(tool.pixmap), wxGetTranslation(tool.tooltip));
  }
  // Tools added to the bar take effect only with this call, so it stays last.
  toolbar->Realize();
}

// Does nothing while a toolbar exists, as a frame holds one at most; the constructor and
// OnViewToolbar can both call it without asking first.
void QuarloFrame::CreateToolbar() {
  if (GetToolBar()) return;
  PopulateToolBar(CreateToolBar(kToolbarStyle, wxID_ANY, "toolbar"));
}

void QuarloFrame::SetFrameIcon() {
  // Our own icon, from the working directory (the saved one, set by Load) or the installation
  // directory.
  const wxString name = "icons/quarlo.ico";
  // A relative name, so the lookup depends on the current directory at this moment.
  wxString path = name;
  if (!wxFileName::FileExists(path)) path = StartupPaths::Join(installDirectory, name);
  if (!wxFileName::FileExists(path)) {
    // A missing icon is no error for start-up: it is logged and the frame keeps the icon it has.
    wxLogMessage("Icon %s not found in the working or the installation directory", name);
    return;
  }
  wxIcon icon(path, wxBITMAP_TYPE_ICO, 32, 32);
  if (icon.IsOk()) SetIcon(icon);
}

// A shown pane takes its strip first and the tabs' area gets what is left; a hidden pane takes no
// room. That is why each change to the pane or the toolbar ends with this call.
void QuarloFrame::LayoutFrame() { layoutAlgorithm.LayoutMDIFrame(this); }

// Null while no status bar is set, as in the first part of the constructor, or when it is of
// another class. Callers must test the result.
QuarloStatusBar* QuarloFrame::GetQuarloStatusBar() const {
  return dynamic_cast<QuarloStatusBar*>(GetStatusBar());
}

// Drops the text when there is no status bar yet, so that early callers need no test of their own.
void QuarloFrame::SetStatusText(const wxString& text, int number) {
  if (QuarloStatusBar* bar = GetQuarloStatusBar()) bar->SetStatusText(text, number);
}

// Opens a tab for a record, with the view options read afresh from the settings. An acquisition
// tab also gets its header from the settings; a tab for an existing record keeps the header the
// record came with.
RecordViewFrame* QuarloFrame::CreateViewFrame(const wxString& title, SeismicRecord* record,
                                              ViewOptions* options, bool acquisition) {
  wxConfigBase* config = wxConfigBase::Get(false);
  options->Load(config);
  RecordViewFrame* window = nullptr;
  if (acquisition) {
    // A record that already has a project keeps it; only one without is initialized, under the
    // next record file name.
    if (!record->Project) record->Initialize(SystemConfig::GetRecordFileName());
    record->Header.Load(config);
    // The tab holds pointers to this frame's own setup and layout, so it must not outlive them;
    // the destructor destroys the children first for this reason.
    window = new AcquisitionViewFrame(this, title, record, options, &acquisitionSetup,
                                      &cableLayout);
  } else {
    window = new RecordViewFrame(this, title, record, options, record->RecordName);
  }
  window->PushEventHandlers();
  window->Show();
  LayoutFrame();
  return window;
}

// Takes a snapshot of the tab in front for the command rules. Without a tab the defaults stand. A
// tab of some other class counts as a record tab without a record, while a changed record gives
// kind Record with hasRecord and modified set.
ActiveChild QuarloFrame::GetActiveChildState() {
  ActiveChild state;
  wxMDIChildFrame* child = GetActiveChild();
  if (!child) return state;
  state.kind = ActiveChild::Kind::Record;
  auto* window = dynamic_cast<RecordViewFrame*>(child);
  if (!window) return state;
  if (window->record) {
    state.hasRecord = true;
    state.modified = window->record->Modified;
    state.project = window->record->Project;
  }
  if (window->IsAcquisitionFrame()) {
    state.kind = ActiveChild::Kind::Acquisition;
    // The cast is unchecked and relies on IsAcquisitionFrame being true for AcquisitionViewFrame
    // and its subclasses alone.
    state.state = static_cast<AcquisitionViewFrame*>(window)->GetStateId();
  }
  return state;
}

// Asks the same rules as the menu update but with the state of this moment, so the answer does not
// depend on when the menu was last refreshed.
bool QuarloFrame::IsCommandEnabled(int id) {
  return CommandRules::IsEnabled(id, GetActiveChildState());
}

// Bound for any id, so one event of any control brings all governed menu items up to date,
// whichever control it was for.
void QuarloFrame::OnUpdateUI(wxUpdateUIEvent& event) {
  // Menu items only: the toolbar's tools stay enabled whatever the rule says.
  if (wxMenuBar* bar = GetMenuBar()) {
    // Read once for the whole pass, so all items are judged against the same tab state.
    const ActiveChild child = GetActiveChildState();
    for (int id : CommandRules::GovernedCommands()) {
      const bool enable = CommandRules::IsEnabled(id, child);
      wxMenuItem* item = bar->FindItem(id);
      // Touches an item only when its state differs. This handler runs very often, and setting
      // every item each time would be needless work for the native menu.
      if (item && item->IsEnabled() != enable) item->Enable(enable);
    }
  }
  event.Skip();
}

// wx has already flipped the check mark when the event arrives, so IsChecked gives the wanted
// state, not the old one. The two handlers below rely on this as well.
void QuarloFrame::OnViewToolbar(wxCommandEvent&) {
  wxMenuBar* bar = GetMenuBar();
  wxMenuItem* item = bar ? bar->FindItem(ID_VIEW_TOOLBAR) : nullptr;
  if (!item) return;
  if (item->IsChecked()) {
    CreateToolbar();
    showToolbar = true;
  } else {
    if (wxToolBar* toolbar = GetToolBar()) {
      // Detached before it is destroyed, or the frame would go on laying out a toolbar that is
      // going away.
      SetToolBar(nullptr);
      toolbar->Destroy();
    }
    showToolbar = false;
  }
  LayoutFrame();
}

void QuarloFrame::OnViewLogging(wxCommandEvent&) {
  wxMenuBar* bar = GetMenuBar();
  wxMenuItem* item = bar ? bar->FindItem(ID_VIEW_LOGGING) : nullptr;
  if (!item) return;
  showLogging = item->IsChecked();
  // Hiding the pane does not end the logging: the text control and the log target stay in place.
  logWindow->Show(showLogging);
  LayoutFrame();
}

// Applies to the tab in front; other open tabs are not told. The settings are written at once, not
// just when the frame ends.
void QuarloFrame::OnViewDetails(wxCommandEvent&) {
  wxMenuBar* bar = GetMenuBar();
  wxMenuItem* item = bar ? bar->FindItem(ID_VIEW_DETAILS) : nullptr;
  auto* child = dynamic_cast<RecordViewFrame*>(GetActiveChild());
  if (item && child) {
    showDetails = item->IsChecked();
    child->ShowDetails(showDetails);
  }
  LayoutFrame();
  Save(wxConfigBase::Get(false));
}

void QuarloFrame::OnSashDragged(wxSashEvent& event) {
  // A drag that ended outside the allowed range gives no usable rectangle, so the pane keeps its
  // width.
  if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE) return;
  if (event.GetId() == ID_LOG_WINDOW) {
    // Only the width comes from the drag: pulled to 260 pixels in a client area 540 high, the pane
    // gets 260 by 540.
    logWindow->SetDefaultSize(wxSize(event.GetDragRect().width, GetClientSize().GetHeight()));
  }
  LayoutFrame();
  // The drag leaves traces behind in the tabs otherwise.
  if (wxWindow* client = GetClientWindow()) client->Refresh();
}

// The event is not skipped, so no later size handler runs and moves the tabs' area after the
// layout.
void QuarloFrame::OnSize(wxSizeEvent&) { LayoutFrame(); }

void QuarloFrame::OnLcdTimer(wxTimerEvent&) {}

// Works only while the frame is active, since taking the focus at other times would pull it out of
// an open dialog. The application calls KeepKeyFocus directly where it needs the focus placed
// before the frame is active.
void QuarloFrame::OnIdleKeepKeyFocus(wxIdleEvent& event) {
  event.Skip();
  // With no tab and the log pane hidden nothing here takes the focus on its own; and when the
  // window gets the keys back from a dialog the focus returns to the tab's frame, to a tab no
  // longer in front or to the tabs' area itself. The keys would reach no window: the active tab's
  // record view takes them, or the tabs' area. A focus on a control of the active tab or outside
  // the tabs' area stays.
  if (!IsActive()) return;
  KeepKeyFocus();
}

// Leaves a useful focus alone and otherwise moves it to the active tab's record view, or to the
// tabs' area when there is no such view. Repeated calls change nothing once the focus is right,
// which the idle handler depends on.
void QuarloFrame::KeepKeyFocus() {
  // Once Destroy has begun the windows are being taken apart, and none of them may be given the
  // focus.
  if (destroying_) return;
  auto* tab = dynamic_cast<RecordViewFrame*>(GetActiveChild());
  if (wxWindow* focus = wxWindow::FindFocus()) {
    wxWindow* client = GetClientWindow();
    const bool inTabsArea = client && client->IsDescendant(focus);
    // IsDescendant is also true for the window itself, so the tab's frame is ruled out separately:
    // a focus on the bare frame reaches no control.
    const bool inTab = tab && focus != tab && tab->IsDescendant(focus);
    // Focus in the shown log pane stays, being outside the tabs' area; in the pane after it was
    // hidden, it moves. On the tabs' area itself it stays while no tab is open, but moves once a
    // record tab is in front. On a control of a tab behind, it moves too.
    if (focus->IsShownOnScreen() && (!inTabsArea || (tab ? inTab : focus == client))) return;
  }
  // A tab that is closing can still be the active child, so it is passed over and the tabs' area
  // takes the keys instead.
  if (tab && tab->recordView && !tab->IsBeingDeleted()) {
    tab->recordView->SetFocus();
  } else if (wxWindow* client = GetClientWindow()) {
    client->SetFocus();
  }
}

// Takes down what the constructor put up, while the child windows still exist; the base class then
// deletes the frame later, not within this call. A repeated call goes straight to the base class,
// so nothing is popped, saved or deleted twice.
bool QuarloFrame::Destroy() {
  if (destroying_) return wxMDIParentFrame::Destroy();
  destroying_ = true;

  // The key filters, top first: they are ours and die with their windows' handler chains.
  for (wxWindow* window : {static_cast<wxWindow*>(logText), static_cast<wxWindow*>(logWindow),
                           static_cast<wxWindow*>(GetClientWindow()), static_cast<wxWindow*>(this)}) {
    // A window whose current handler is the window itself has nothing pushed, and popping there
    // would be an error. The pop hands the filter back, and the delete frees it.
    if (window && window->GetEventHandler() != window) delete window->PopEventHandler();
  }
  // Deleting a timer stops it, so no tick can reach the frame from here on. The pointers are
  // cleared because the destructor deletes them again.
  delete monitorTimer;
  monitorTimer = nullptr;
  delete shutdownTimer_;
  shutdownTimer_ = nullptr;
  lcdTimer.Stop();

  // Done before the base class begins to take the frame down, so the state is saved while the
  // windows it may be read from are still there.
  Save(wxConfigBase::Get(false));

  // The pane's text control goes with the frame: later lines (from any thread) go to stderr.
  if (logTarget && wxLog::GetActiveTarget() == logTarget) {
    // The new target goes in before the old one is deleted, so that there is no moment when a log
    // line meets a deleted target. The application's destructor frees this one, as it differs from
    // the start-up log.
    wxLog::SetActiveTarget(new wxLogStderr);
    delete logTarget;
    logTarget = nullptr;
  }

  return wxMDIParentFrame::Destroy();
}
