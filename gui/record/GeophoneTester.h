// The geophone test of an acquisition window: the relay-driven test shot through the driver
// facade into the test record's traces, then each channel's peak, resonance frequency and
// damping, the statistics over the channels and the report TEST_nnnn-k.LOG, shown at once.
#pragma once

#include <vector>

#include "display/GeophoneAnalysis.h"

class AcquisitionController;
class AcquisitionSetup;
class AcquisitionViewFrame;
class CableLayout;
class SeismicRecord;
class TraceArray;

class GeophoneTester {
 public:
  // None of the pointers is owned. Sets the setup to the test's input range (VoltageRange 1,
  // InputGain 0); the window puts the operator's values back.
  GeophoneTester(AcquisitionViewFrame* window, AcquisitionSetup* setup, CableLayout* layout,
                 SeismicRecord* record, TraceArray* traces);
  virtual ~GeophoneTester() = default;
  GeophoneTester(const GeophoneTester&) = delete;
  GeophoneTester& operator=(const GeophoneTester&) = delete;

  // Acquires the test shot into the traces (blocking); true when the data arrived.
  bool Run();
  // Each channel's peak, frequency and damping, the statistics, then the report shown. With a
  // test record the report is written with it (SaveReport), so that the two are on the card
  // together or not at all; without one it is written now (WriteReport).
  bool Analyze();

  // Each channel's result, the channels shared out among the machine's processors; the window
  // repaints meanwhile and its status field shows the trace the analysis has come to.
  bool AnalyzeChannels();
  bool ComputeStatistics();
  // Writes the report (when a name can be had and the file created) and shows it in the text
  // viewer in every case, from memory: a report that could not be written is shown with a
  // first line saying so. Returns the file name.
  wxString WriteReport();
  // Writes the report beside the test record's file `recordPath`, under its name with ".LOG";
  // false (with the system's error number in `error`) when it could not be written. The name
  // written goes to `reportPath`.
  bool SaveReport(const wxString& recordPath, wxString* reportPath, int* error);

  // The sample interval the boards sample at for the setup, in seconds.
  double SampleIntervalSeconds() const;

  AcquisitionViewFrame* window;
  AcquisitionController* controller;
  AcquisitionSetup* setup;
  CableLayout* layout;
  SeismicRecord* record;
  TraceArray* traces;
  std::vector<TestResult> results;
  GeophoneStatistics statistics;
};
