// The record window in which the operator acquires. This is the minimal window the main window
// needs until the acquisition window with its state machine is built: a record window named
// "AcquisitionViewFrame" that holds an acquisition state identifier, and a stand-in state
// machine that queues what it is sent on the window, which keeps every acquisition event queued
// to it, in the order they arrived, where the state machine would take them.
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

  // The main window changed the setup: the state machine hears of it (EVENT_SETUP_CHANGED).
  void RefreshSetup();

  // The state identifier (IDLE 1 ... TESTING 9) the main window's command rules read.
  int GetStateId() const { return stateId; }

  // An acquisition event as it arrived: its code and its value.
  struct ReceivedEvent {
    int code;
    int value;
    bool operator==(const ReceivedEvent&) const = default;
  };

  AcquisitionSetup* setup;
  CableLayout* layout;
  // Where the main window posts acquisition events (EVENT_STOP_AND_SAVE, ...); owned.
  AcquisitionEventSink* stateMachine = nullptr;
  int stateId = 1;
  std::vector<ReceivedEvent> receivedEvents;

 private:
  // Logs and keeps the event; the refresh code repaints the views, every other code travels on
  // to the main window.
  void OnAcqCommand(wxCommandEvent& event);

  std::unique_ptr<AcquisitionEventSink> ownStateMachine_;
};
