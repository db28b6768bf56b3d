// The operator's main window: a tabbed multiple-document frame whose tabs are the record and
// acquisition windows, with the log pane at its left side, the toolbar, the eight-field status
// bar and the seven menus. Every command of the program is bound in its one event table; it owns
// the settings the acquisition works with (see MainWindowSettings).
#pragma once

#include <wx/wx.h>

#include <wx/cmndata.h>
#include <wx/laywin.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <vector>

#include "display/CommandRules.h"
#include "display/MainWindowSettings.h"
#include "gui/setup/NextShotTraces.h"
#include "records/StatusCodes.h"

class AcquisitionViewFrame;
class QuarloStatusBar;
class RecordViewFrame;
class SeismicRecord;
class ShutdownNotice;
class SystemMonitor;
struct MonitorTick;
class ViewOptions;

class QuarloFrame : public wxMDIParentFrame, public MainWindowSettings, public NextShotTraces {
 public:
  // New's integer value that skips the new-acquisition dialog (F2, or Arm without an
  // acquisition).
  static constexpr int kNewWithoutDialog = 341;

  // Builds the whole window: settings loaded, log pane, menus, toolbar, status bar, icon, the
  // system monitor started. The window opens maximised (full screen when the instrument asks).
  QuarloFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
              const wxSize& size, const wxString& installDirectory);
  ~QuarloFrame() override;

  // Opens a record window, or the acquisition window when `acquisition` is set; the new window
  // owns `record` and `options`.
  RecordViewFrame* CreateViewFrame(const wxString& title, SeismicRecord* record,
                                   ViewOptions* options, bool acquisition);
  // Builds the seven menus anew (labels translated again) and replaces the menu bar.
  void CreateMenuBar();
  // Adds the six tools and realises the toolbar.
  void PopulateToolBar(wxToolBar* toolbar);
  // The frame's end: key filters popped, monitor stopped, settings saved, log off the pane.
  bool Destroy() override;
  // Writes through the eight-field status bar.
  void SetStatusText(const wxString& text, int number = 0) override;
  QuarloStatusBar* GetQuarloStatusBar() const;
  // Puts the key focus where the keys belong: the active tab's record view, or the tabs' area
  // when no tab is open. A focus on a control of the active tab or outside the tabs' area stays.
  void KeepKeyFocus();

  // Record files. OpenSeg2File reads a SEG-2 file into a new record window. SaveRecord writes
  // the record of `window` to `path` (a ".trc" name as the project's trace files) and answers
  // the window with exactly one EVENT_SAVED or EVENT_FAILURE. CloseViewFrame closes one record
  // window unless the instrument is armed or the operator keeps it; true when it was closed (the
  // window is gone then).
  bool OpenSeg2File(const wxString& path);
  // Opens a file as Open does once it is chosen: a project, a SEG-2 record or a text file.
  // Anything that is no regular file (a folder, a FIFO, a device) is refused before it is opened,
  // with a message that says what it is. True when the file was opened or shown.
  bool OpenPath(const wxString& path);
  // The file named on the program's command line (absolute): opened, or a message says why not.
  void OpenCommandLineFile(const wxString& path);
  // Saves `record` (the window's own when null) of `window` under `path`.
  bool SaveRecord(RecordViewFrame* window, const wxString& path, bool overwriteWithoutAsking,
                  bool exportProject, SeismicRecord* record = nullptr);
  bool CloseViewFrame(RecordViewFrame* window);

  // Projects. OpenProject makes a new project in the folder `path` (create) or opens the project
  // file `path`, and shows it in the acquisition window; true when every trace file was read.
  bool OpenProject(const wxString& path, bool create);
  // Fills the record with the newest trace files of `directory`; 0 on success.
  StatusCode ReadTraceFiles(SeismicRecord* record, const wxString& directory);
  // Writes each trace of the window's record as its own trace file, named by its number.
  bool SaveTraceFiles(RecordViewFrame* window, const wxString& directory);
  // Pages the acquisition record so that trace `traceNumber` stands at window position
  // `position` (1-based) and selects it.
  void LoadTraceWindow(int traceNumber, int position);
  // Makes a trace of the acquisition record current, paging a project's window when needed.
  void ShowTrace(int traceNumber);
  // Pages a project's window so that the traces of the next shot fit behind the stored ones.
  void ShowNextShotTraces() override;
  // Makes window position `position` (1-based) current in the acquisition window's views.
  void SelectTrace(int position);
  // Opens the layout geometry dialog.
  void ShowLayoutGeometry();
  // The File popup at the mouse pointer (Ctrl+Space); returns when it closed. Not while one is
  // open already.
  void ShowFilePopup();

  // The acquisition window, or null; and every record window (the acquisition window included)
  // in the main window's order. Windows already on their way out are left out.
  AcquisitionViewFrame* FindAcquisitionFrame();
  // The active child window when it is the acquisition window, else null.
  AcquisitionViewFrame* ActiveAcquisitionFrame();
  std::vector<RecordViewFrame*> RecordWindows();

  // The system monitor's state, one for the whole program.
  static SystemMonitor& Monitor();
  // Asks the window to close (the close rules may refuse); true when it closed. One close at a
  // time: while a close is in progress (its questions open) another request is refused.
  bool RequestClose();
  // Shows an HTML file of the installation in a maximised modal dialog.
  void ShowHtmlPage(const wxString& path, const wxString& title);

  // What the command rules need to know about the active child window.
  ActiveChild GetActiveChildState();
  // The command rule for the active child window.
  bool IsCommandEnabled(int id);

  // Handlers of the window itself.
  void OnViewToolbar(wxCommandEvent& event);
  void OnViewLogging(wxCommandEvent& event);
  void OnViewDetails(wxCommandEvent& event);
  void OnSashDragged(wxSashEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnLcdTimer(wxTimerEvent& event);
  // Keeps a window of the main window focused while it is the active window, so that the key
  // hook sees every key: after start-up, after the last tab closed and after a click.
  void OnIdleKeepKeyFocus(wxIdleEvent& event);

  // The command table. The record-file, project and trace-selection handlers are in
  // QuarloFrameFiles.cpp, QuarloFrameProjects.cpp and QuarloFrameTraceSelection.cpp; the
  // acquisition and setup commands in QuarloFrameAcquisition.cpp, the processing, view and print
  // commands in QuarloFrameProcessing.cpp, Preferences and File Manager in
  // QuarloFramePreferences.cpp, help in QuarloFrameHelp.cpp, the monitor and the exit commands in
  // QuarloFrameMonitor.cpp, the key hook in QuarloFrameKeys.cpp. OnCloseWindow closes every record
  // window with its questions first; one that stays open keeps the main window.
  void OnNew(wxCommandEvent& event);
  void OnOpen(wxCommandEvent& event);
  void OnCloseRecord(wxCommandEvent& event);
  void OnCloseAll(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnRecordSaved(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnChangeWorkingDir(wxCommandEvent& event);
  void OnFileManager(wxCommandEvent& event);
  void OnPageSetup(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnReboot(wxCommandEvent& event);
  void OnShutdown(wxCommandEvent& event);
  void OnEditHeaderInfo(wxCommandEvent& event);
  void OnEditLocations(wxCommandEvent& event);
  void OnGotoTrace(wxCommandEvent& event);
  void OnReplaceTrace(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnVelocityAnalysis(wxCommandEvent& event);
  void OnViewOptions(wxCommandEvent& event);
  void OnSetup(wxCommandEvent& event);
  void OnLanguage(wxCommandEvent& event);
  void OnAutoPick(wxCommandEvent& event);
  void OnClearPicks(wxCommandEvent& event);
  void OnFirFilter(wxCommandEvent& event);
  void OnMovingAverage(wxCommandEvent& event);
  void OnUnfilter(wxCommandEvent& event);
  void OnCrossCorrelate(wxCommandEvent& event);
  void OnArm(wxCommandEvent& event);
  void OnGeophoneTest(wxCommandEvent& event);
  void OnForceTrig(wxCommandEvent& event);
  void OnDisarm(wxCommandEvent& event);
  void OnQuickBackup(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnKeyboardHelp(wxCommandEvent& event);
  void OnSystemInfo(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnSystemMonitorTimer(wxTimerEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnDataStacked(wxCommandEvent& event);
  void OnAutoShutdown(wxCommandEvent& event);
  void OnAcqCommand(wxCommandEvent& event);

  wxString installDirectory;
  wxLayoutAlgorithm layoutAlgorithm;
  wxSashLayoutWindow* logWindow = nullptr;
  wxTextCtrl* logText = nullptr;
  wxLogTextCtrl* logTarget = nullptr;
  double auxBatteryVoltage = 0.0;
  double batteryVoltage = 0.0;
  wxTimer* monitorTimer = nullptr;
  wxTimer lcdTimer;  // LCD time-out; restarted by the keys
  wxPrintData printData;
  wxPageSetupDialogData pageSetupData;
  int setupPage = 0;

 private:
  void CreateToolbar();
  void SetFrameIcon();
  // The window a save command applies to: the acquisition window when its state machine asked
  // (the command rose from it), else the active record window.
  RecordViewFrame* SaveTarget(const wxCommandEvent& event);
  // A save key or menu while the acquisition is armed or taking a shot: passed on to its state
  // machine as `code` (EVENT_SAVE, EVENT_SAVE_AS), as F3 and Shift+F3 are; true when it was.
  bool PassedToAcquisition(const wxCommandEvent& event, int code);
  // Save As for the record `window` shows: the file dialog, then the save; true when it was
  // saved.
  bool SaveRecordAs(RecordViewFrame* window);
  // Gives a record that was never saved its name in the working directory: DAT_nnnn.sg2; a file
  // name without a folder is put into the working directory.
  void GiveDefaultFileName(SeismicRecord* record);
  // The acquisition's record not written yet takes the first number from its own whose file the
  // working folder does not hold, and so does the next new record (SystemConfig's number).
  void KeepRecordNumbersFree();
  // Opens the driver again when its connection to the acquisition server was lost or never
  // made, unless an acquisition is armed or busy; the status bar's GPS field says while the
  // server is out of reach and for a few ticks once it is back.
  void ReopenDriverWhenLost();
  // Where the registry has no usable channel count and the boards answer one: the spread is
  // made for it and the settings loaded again, so that whatever depends on the count is judged
  // against the instrument's (the operator told). Not while a dialog runs or a project is open;
  // the caller makes sure no acquisition is armed.
  void TakeBoardsChannelCount();
  void ShowConnection(QuarloStatusBar* bar);
  int connectionNoticeTicks_ = 0;  // ticks the "connected" notice stays up
  // While the low-battery countdown runs, its text and colours of this tick over the state field,
  // above every window (a dialog may cover the status bar); withdrawn when it stops.
  void ShowShutdownCountdown(QuarloStatusBar* bar, const MonitorTick& tick);
  ShutdownNotice* shutdownNotice_ = nullptr;  // a child window: deleted with the main window
  // The trace-files directory of a project file, kept inside the project's folder.
  void FindTraceFilesDirectory(const wxString& projectFile);
  // Queues an acquisition event to the acquisition window when it is the active child.
  void PostToActiveAcquisition(int code);
  // Hands a Process command on to the active child window, whose own handler does the work.
  void HandOnToActiveChild(wxCommandEvent& event);
  // Lays the log pane and the tabs out again.
  void LayoutFrame();

  // Every close of the window passes here first: a close from outside the exit commands (the
  // window manager) takes the same one-at-a-time path.
  void OnCloseGuard(wxCloseEvent& event);
  // The exit commands' common path: log, question, close; true when the window closed.
  bool ExitCommand(const char* logLine, const wxString& question, const wxString& caption);

  // The automatic power-off once the countdown ran out: it ends every open dialog as cancelled,
  // then closes every tab and the window without a question.
  void ContinueAutoShutdown();
  // Closes the record windows without a question: records opened from files stay as they are on
  // disk, the acquisition's stack as its last save left it.
  void CloseTabsForShutdown();

  bool destroying_ = false;
  bool autoShutdown_ = false;   // the automatic power-off runs
  wxTimer* shutdownTimer_ = nullptr;  // its next try while dialogs are still open
  enum class CloseState { None, Asking, Requested, Running };
  CloseState closeState_ = CloseState::None;

  wxDECLARE_EVENT_TABLE();
};
