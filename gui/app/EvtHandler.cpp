// The global key filter.
#include "gui/app/EvtHandler.h"

EvtHandler::EvtHandler() = default;

EvtHandler::~EvtHandler() = default;

bool EvtHandler::ProcessEvent(wxEvent& event) { return wxEvtHandler::ProcessEvent(event); }
