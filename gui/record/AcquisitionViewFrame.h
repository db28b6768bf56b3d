// The record window in which the operator acquires. This is the minimal window the main window
// needs until the acquisition window with its state machine is built: a record window named
// "AcquisitionViewFrame" that holds an acquisition state identifier, and a stand-in state
// machine that queues what it is sent on the window, which records the codes that arrive.
#pragma once

#include <memory>
#include <vector>

#include "acquisition/AcquisitionEventSink.h"
#include "gui/record/RecordViewFrame.h"

class AcquisitionSetup;
class CableLayout;

class AcquisitionViewFrame : public RecordViewFrame {
 public:
  // Takes ownership of `record` and `options`; `setup` and `layout` stay the main window's.
  AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                       ViewOptions* options, AcquisitionSetup* setup, CableLayout* layout);
  ~AcquisitionViewFrame() override;

  bool ShowSpreadMarkers() override { return true; }
  bool IsAcquisitionFrame() override { return true; }

  // The state identifier (IDLE 1 ... TESTING 9) the main window's command rules read.
  int GetStateId() const { return stateId; }

  AcquisitionSetup* setup;
  CableLayout* layout;
  // Where the main window posts acquisition events (EVENT_STOP_AND_SAVE, ...); owned.
  AcquisitionEventSink* stateMachine = nullptr;
  int stateId = 1;
  // The codes of the acquisition events that reached the window, in order.
  std::vector<int> receivedEvents;

 private:
  void OnAcqCommand(wxCommandEvent& event);

  std::unique_ptr<AcquisitionEventSink> ownStateMachine_;
};
