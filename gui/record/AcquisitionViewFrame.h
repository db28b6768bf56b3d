// The record window in which the operator acquires. This is the minimal window the main window
// needs until the acquisition window with its state machine is built: a record window named
// "AcquisitionViewFrame" that holds an acquisition state identifier.
#pragma once

#include "gui/record/RecordViewFrame.h"

class AcquisitionSetup;
class CableLayout;

class AcquisitionViewFrame : public RecordViewFrame {
 public:
  // Takes ownership of `record` and `options`; `setup` and `layout` stay the main window's.
  AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                       ViewOptions* options, AcquisitionSetup* setup, CableLayout* layout);

  bool ShowSpreadMarkers() override { return true; }
  bool IsAcquisitionFrame() override { return true; }

  // The state identifier (IDLE 1 ... TESTING 9) the main window's command rules read.
  int GetStateId() const { return stateId; }

  AcquisitionSetup* setup;
  CableLayout* layout;
  int stateId = 1;
};
