// The command table's entries whose commands are not built yet. Each hook is bound in the main
// window's event table and does nothing, so that a command without its handler is inert rather
// than passed anywhere; the commands fill them in.
#include "gui/app/QuarloFrame.h"

// Record files and projects.
void QuarloFrame::OnNew(wxCommandEvent&) {}
void QuarloFrame::OnOpen(wxCommandEvent&) {}
void QuarloFrame::OnCloseRecord(wxCommandEvent&) {}
void QuarloFrame::OnCloseAll(wxCommandEvent&) {}
void QuarloFrame::OnSave(wxCommandEvent&) {}
void QuarloFrame::OnSaveAs(wxCommandEvent&) {}
void QuarloFrame::OnChangeWorkingDir(wxCommandEvent&) {}
void QuarloFrame::OnQuickBackup(wxCommandEvent&) {}
void QuarloFrame::OnAcqCommand(wxCommandEvent&) {}
// Until the close rules exist, a close request is the toolkit's: the window goes.
void QuarloFrame::OnCloseWindow(wxCloseEvent& event) { event.Skip(); }

// Acquisition and setup commands.
void QuarloFrame::OnRecordSaved(wxCommandEvent&) {}
void QuarloFrame::OnEditHeaderInfo(wxCommandEvent&) {}
void QuarloFrame::OnEditLocations(wxCommandEvent&) {}
void QuarloFrame::OnSetup(wxCommandEvent&) {}
void QuarloFrame::OnLanguage(wxCommandEvent&) {}
void QuarloFrame::OnArm(wxCommandEvent&) {}
void QuarloFrame::OnGeophoneTest(wxCommandEvent&) {}
void QuarloFrame::OnForceTrig(wxCommandEvent&) {}
void QuarloFrame::OnDisarm(wxCommandEvent&) {}
void QuarloFrame::OnDataStacked(wxCommandEvent&) {}

// Trace selection.
void QuarloFrame::OnGotoTrace(wxCommandEvent&) {}
void QuarloFrame::OnReplaceTrace(wxCommandEvent&) {}

// Processing, view and print commands.
void QuarloFrame::OnPageSetup(wxCommandEvent&) {}
void QuarloFrame::OnPrint(wxCommandEvent&) {}
void QuarloFrame::OnRefresh(wxCommandEvent&) {}
void QuarloFrame::OnVelocityAnalysis(wxCommandEvent&) {}
void QuarloFrame::OnViewOptions(wxCommandEvent&) {}
void QuarloFrame::OnAutoPick(wxCommandEvent&) {}
void QuarloFrame::OnClearPicks(wxCommandEvent&) {}
void QuarloFrame::OnFirFilter(wxCommandEvent&) {}
void QuarloFrame::OnMovingAverage(wxCommandEvent&) {}
void QuarloFrame::OnUnfilter(wxCommandEvent&) {}
void QuarloFrame::OnCrossCorrelate(wxCommandEvent&) {}

// Key filters: until the instrument's keys are handled, every key goes on to the focused window.
void QuarloFrame::OnCharHook(wxKeyEvent& event) { event.Skip(); }
