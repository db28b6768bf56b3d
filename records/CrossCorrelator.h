// Replaces every trace of a record by its circular cross-correlation with a reference trace,
// so that each trace peaks at its delay against the reference; settings group "/CrossCorrelate".
#pragma once

#include <vector>

class wxConfigBase;
class SeismicRecord;
class SeismicFileMonitor;

class CrossCorrelator {
 public:
  // The record and the progress monitor (null for none) are not owned. The reference trace is
  // a 0-based index into the record's traces.
  CrossCorrelator(SeismicRecord* record, int referenceTrace, SeismicFileMonitor* progress);
  virtual ~CrossCorrelator() = default;

  // "/CrossCorrelate": ReferenceTrace, 0-based (default 0; a negative value is refused). The
  // caller's path is restored; a null configuration does nothing.
  void Load(wxConfigBase* config);
  // Writes ReferenceTrace, restores the caller's path and flushes.
  void Save(wxConfigBase* config);

  // Correlates the trace at the index (its low 16 bits) with the reference: with N the
  // reference's length and r[i] = sum_k ref[(i+k) mod N] * x[k] (the trace cut or padded with
  // zeros to N samples), sample k of the trace becomes r[(N-k) mod N]. Nothing happens when the
  // trace or the reference does not exist or the reference is empty.
  void CorrelateTrace(int index);

  // Correlates every trace except the reference; returns the number of traces (16-bit count).
  int Run();

  SeismicRecord* Record;
  int ReferenceTrace;
  SeismicFileMonitor* Progress;

 private:
  // The trace cut or padded to the reference's length, and its correlation: kept from one trace
  // to the next.
  std::vector<double> trace_, correlation_;
};
