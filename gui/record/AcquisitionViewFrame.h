// The record window in which the operator acquires: it shows the record being stacked, hosts the
// acquisition state machine with the survey-type rules, turns the operator's commands and keys
// into state-machine events, carries out what the states ask of the window (the geophone test,
// the noise monitor, clearing traces) and shows the acquisition state in field 2 of the main
// window's status bar.
#pragma once

#include <memory>
#include <vector>

#include "acquisition/Acquisition_FSM.h"
#include "acquisition/StatusMessage.h"
#include "gui/record/AcquisitionViewStatusMessage.h"
#include "gui/record/RecordViewFrame.h"

class AcquisitionRules;
class AcquisitionSetup;
class CableLayout;
class GeophoneTester;
class TraceArray;
class wxDialog;

class AcquisitionViewFrame : public RecordViewFrame, public AcquisitionRepaint {
 public:
  // Takes ownership of `record` and `options`; `setup` and `layout` stay the main window's.
  AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                       ViewOptions* options, AcquisitionSetup* setup, CableLayout* layout);
  ~AcquisitionViewFrame() override;

  bool ShowSpreadMarkers() override { return true; }
  bool IsAcquisitionFrame() override { return true; }
  // After a save the record starts again empty, but the views keep showing the stack just saved
  // until the next shot brings data (or the traces are cleared, the geophone test shows its own
  // record, or the record itself is saved). The record lends the stack its samples meanwhile:
  // no second copy of them is held.
  TraceArray* ShownTraces() override;
  // While the stack just saved is shown, print, picks, filters and Save As act on it, under the
  // name and header it was saved with; a shot that comes meanwhile gets storage of its own.
  std::shared_ptr<SeismicRecord> HoldShownRecord() override;
  void ReleaseShownRecord() override;
  // The geophone test's record is kept only with its report beside it.
  bool WriteWithRecord(SeismicRecord* record, const wxString& path) override;
  // The record window's key filters, then an acquisition key handler on each view.
  void PushEventHandlers() override;
  void PopEventHandlers() override;
  // The acquisition menu, its Actions enabled by the state.
  void OnContextMenu(wxContextMenuEvent& event) override;
  // The views rescaled from the record and the whole window repainted at once (the states'
  // repaint after a change of the record).
  void Repaint() override;

  // Tells the state machine that the main window's setup changed.
  void RefreshSetup();
  // The state machine's state identifier (IDLE 1 ... TESTING 9).
  int GetStateId() const;

  void OnRunGeophoneTest(wxCommandEvent& event);
  void OnEndGeophoneTest(wxCommandEvent& event);
  void OnClearAllTraces(wxCommandEvent& event);
  void OnClearActiveTraces(wxCommandEvent& event);
  void OnClearCurrentTrace(wxCommandEvent& event);
  void OnAcqCommand(wxCommandEvent& event);
  void OnClearTracesPopup(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnArm(wxCommandEvent& event);
  void OnGeophoneTest(wxCommandEvent& event);
  void OnForceTrig(wxCommandEvent& event);
  void OnDisarm(wxCommandEvent& event);
  void OnStartNoiseMonitor(wxCommandEvent& event);
  void OnStopNoiseMonitor(wxCommandEvent& event);

  AcquisitionSetup* setup;
  CableLayout* layout;
  AcquisitionRules* rules = nullptr;
  Acquisition_FSM* stateMachine = nullptr;
  TraceArray* savedTraces = nullptr;
  TraceArray* testTraces = nullptr;
  SeismicRecord* savedRecord = nullptr;
  SeismicRecord* testRecord = nullptr;
  GeophoneTester* geophoneTester = nullptr;
  AcquisitionViewStatusMessage statusMessage;
  wxDialog* noiseMonitor = nullptr;

  // The noise monitor's graph range, peak-hold time and threshold while its dialog is open.
  static int noiseGraphMin;
  static int noiseGraphMax;
  static int noisePeakHold;
  static int noiseThreshold;

  // The states of the state machines of windows made from now on, for tests; when empty, the
  // acquisition cycle's nine.
  static Acquisition_FSM::StateFactory testStates;

 private:
  // The record, trace and frequency views that exist.
  std::vector<wxWindow*> Views();
  // The record view's current trace.
  int CurrentTrace();
  // Asks with Yes as the default; true on Yes.
  bool Confirm(const wxString& caption, const wxString& question);
  // After a clear: the state machine told, the views rescaled and repainted.
  void RecordCleared();
  // The window's own record back in place and the test record and tester deleted.
  void EndGeophoneTest();
  // Once the test's record is saved to `recordPath`, its report beside it; when the report
  // cannot be written the record is removed again and the operator told why (false).
  bool SaveTestReport(const wxString& recordPath);
  // Queues an acquisition event on this window.
  void Queue(int code, int value = 0);
  // An untitled window's tab shows the record's name.
  void ShowRecordName();
  // The window's own record, also while the geophone test's record is shown.
  SeismicRecord* OwnRecord() const;

  // Whether the views show the stack of the last save: the record's samples are lent to it and
  // the record holds no data.
  bool StackShown() const;
  // Ends the showing of the stack of the last save (the record has its samples back, zeroed)
  // and rescales the views.
  void EndSavedStack();

  bool untitled_ = false;
  // The record as the last save wrote it (name, file name, header), its traces the stack that
  // holds the samples the record lent it; shown while the record holds no data, null when none
  // is kept. A command acting on it shares it until it ends.
  std::shared_ptr<SeismicRecord> savedShot_;
  // Commands holding the record shown.
  int holds_ = 0;

  wxDECLARE_EVENT_TABLE();
};
