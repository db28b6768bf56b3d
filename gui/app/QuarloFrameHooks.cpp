// The command table's entries whose commands are not built yet. Each hook is bound in the main
// window's event table and does nothing, so that a command without its handler is inert rather
// than passed anywhere; the commands fill them in.
#include "gui/app/QuarloFrame.h"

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
