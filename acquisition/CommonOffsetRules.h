// The common-offset survey (project mode): the record is a window onto the project's trace
// files. Each save writes the shot's active traces as trace files, moves the layout up and
// prepares the next traces; an earlier position can be selected and shot again.
#pragma once

#include <cstdint>

#include "acquisition/StandardRules.h"

class Trace;

class CommonOffsetRules : public StandardRules {
 public:
  CommonOffsetRules(wxEvtHandler* frame, AcquisitionSetup* setup, CableLayout* layout, SeismicRecord* record,
                    AcquisitionRepaint* repaint = nullptr);

  // Hands the record to the controller; the first call also prepares the window. The record's
  // traces are never cleared: the window keeps the project's traces.
  bool Pre_Init() override;
  // Pages the window forward so that the active traces follow the newest stored trace, gives
  // them the current layout and sends the set-up (a refused set-up is only logged). False, with
  // the operator told, when the new traces would pass the project's last trace file.
  bool Pre_Arm() override;
  // Writes every active trace as its trace file (a trace folder that has gone is made again),
  // moves the layout up and prepares the next traces; false when a trace could not be written
  // (that trace stays active), and false with nothing written when a trace would pass the
  // project's limit or the folder cannot be made. Each failure names its file or folder.
  bool Pre_Save() override;
  bool Post_Save() override;
  // The project's traces are stored as trace files: no record number is taken.
  void RecordWritten() override {}

  int MeasureMode() const override;

  // Makes the stored traces numbered `first` .. `first` + NrOfActiveTraces - 1 active again,
  // with their data cleared and the layout taken from them, so that the next shot replaces
  // them. Kept as the record's selected position.
  void SelectPosition(uint16_t first);
  // The layout back at the newest stored position, read from the newest trace files.
  void ReloadStoredTraces();

 private:
  // Trace-map item k's channel and polarity, receiver k's location, the layout's source, the
  // stack and on flags, and the setup's sampling.
  void PrepareTrace(Trace& trace, unsigned k);
  // EVENT_REFRESH_VIEWS processed by the window at once.
  void RefreshViewsNow();

  bool initialised_ = false;
  SeismicRecord* record_;
};
