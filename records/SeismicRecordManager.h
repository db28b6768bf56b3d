// Prepares the traces of an acquisition record from the acquisition parameters and the spread
// geometry, and performs the roll-along step. Traces read from project trace files are never
// changed.
#pragma once

class AcquisitionSetup;
class CableLayout;
class SeismicRecord;
class Trace;

class SeismicRecordManager {
 public:
  explicit SeismicRecordManager(SeismicRecord* record) : Record(record) {}
  virtual ~SeismicRecordManager() = default;

  // Sizes the trace array (never above NumberOfChannels traces) and applies setup and layout.
  void Apply(const AcquisitionSetup& setup, const CableLayout& layout);
  // The setup part of Apply for every trace (with the common-offset stack flags).
  void ApplySetupToTraces(const AcquisitionSetup& setup, const CableLayout& layout);
  // Interval, delay, descaling factor, stack count, sample count and filters of one trace.
  void ApplySetup(const AcquisitionSetup& setup, Trace& trace);
  // Numbers, map items, flags and positions of the traces from the layout.
  void ApplyLayout(const CableLayout& layout);
  // One roll-along step of the trace map and the window; false when refused.
  bool RollAlong(const AcquisitionSetup& setup, CableLayout& layout);

  SeismicRecord* Record;  // not owned
};
