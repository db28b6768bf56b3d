// The key handler of the acquisition window and its views: pushed onto their handler chains, it
// turns the acquisition keys into state-machine events and hands every EVT_ACQ_COMMAND that
// passes through it to the machine. Everything else goes on down the chain.
#pragma once

#include <wx/event.h>

class Acquisition_FSM;

class AcquisitionEvtHandler : public wxEvtHandler {
 public:
  explicit AcquisitionEvtHandler(Acquisition_FSM* machine) : machine_(machine) {}

  bool ProcessEvent(wxEvent& event) override;

 private:
  // True when the key was one of the acquisition keys (then acted on).
  bool HandleKey(const wxKeyEvent& key);

  Acquisition_FSM* machine_;  // not owned
};
