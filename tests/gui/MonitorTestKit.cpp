// The application object of the monitor's window tests and the scripted close rules' table.
#include "MonitorTestKit.h"

wxApp* quarlo_test::MakeTestApp() { return new QuarloTestApp; }

wxBEGIN_EVENT_TABLE(quarlo_test::ScriptedCloseFrame, QuarloFrame)
  EVT_CLOSE(quarlo_test::ScriptedCloseFrame::OnRules)
wxEND_EVENT_TABLE()
