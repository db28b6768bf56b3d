// The command table's entries whose commands are not built yet. Each hook is bound in the main
// window's event table and does nothing, so that a command without its handler is inert rather
// than passed anywhere; the commands fill them in.
#include "gui/app/QuarloFrame.h"

// Acquisition and setup commands.
void QuarloFrame::OnRecordSaved(wxCommandEvent&) {}
void QuarloFrame::OnFileManager(wxCommandEvent&) {}
void QuarloFrame::OnEditHeaderInfo(wxCommandEvent&) {}
void QuarloFrame::OnEditLocations(wxCommandEvent&) {}
void QuarloFrame::OnPreferences(wxCommandEvent&) {}
void QuarloFrame::OnSetup(wxCommandEvent&) {}
void QuarloFrame::OnLanguage(wxCommandEvent&) {}
void QuarloFrame::OnArm(wxCommandEvent&) {}
void QuarloFrame::OnGeophoneTest(wxCommandEvent&) {}
void QuarloFrame::OnForceTrig(wxCommandEvent&) {}
void QuarloFrame::OnDisarm(wxCommandEvent&) {}
void QuarloFrame::OnDataStacked(wxCommandEvent&) {}
void QuarloFrame::ShowLayoutGeometry() {}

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

// Help, system information and About.
void QuarloFrame::OnHelp(wxCommandEvent&) {}
void QuarloFrame::OnKeyboardHelp(wxCommandEvent&) {}
void QuarloFrame::OnSystemInfo(wxCommandEvent&) {}
void QuarloFrame::OnAbout(wxCommandEvent&) {}

// System monitor and the exit commands.
void QuarloFrame::OnSystemMonitorTimer(wxTimerEvent&) {}
void QuarloFrame::OnExit(wxCommandEvent&) {}
void QuarloFrame::OnReboot(wxCommandEvent&) {}
void QuarloFrame::OnShutdown(wxCommandEvent&) {}
void QuarloFrame::OnAutoShutdown(wxCommandEvent&) {}

// Key filters: until the instrument's keys are handled, every key goes on to the focused window.
void QuarloFrame::OnCharHook(wxKeyEvent& event) { event.Skip(); }
