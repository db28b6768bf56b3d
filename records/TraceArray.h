// The owning list of the traces of one record, with what a project record needs to page through
// its trace files (directory, highest trace-file number, project UUID). It also keeps the
// channel assignment of the traces in the group "/TraceMap" of the global configuration.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "records/StatusCodes.h"
#include "records/Trace.h"
#include "records/Uuid.h"

class wxConfigBase;
class SeismicRecord;

class TraceArray {
 public:
  // An array holds at most this many traces (its indices are 16-bit).
  static constexpr unsigned MaxTraces = 0xFFFF;
  // A project holds at most this many trace files, numbered from 1.
  static constexpr unsigned MaxTraceFiles = 0x3FFF;

  TraceArray() = default;
  TraceArray(const TraceArray&) = delete;
  TraceArray& operator=(const TraceArray&) = delete;
  // Deletes every trace without writing the trace map. Copies holding lent samples give them
  // back first.
  virtual ~TraceArray();

  unsigned GetCount() const { return static_cast<unsigned>(Traces.size()); }
  bool IsEmpty() const { return Traces.empty(); }
  // The trace at an index; null past the end.
  Trace* Item(unsigned index) const { return index < Traces.size() ? Traces[index].get() : nullptr; }
  Trace* operator[](unsigned index) const { return Item(index); }
  // Takes a trace over and makes this array its owner; false (trace deleted) when full.
  bool Append(std::unique_ptr<Trace> trace);

  // Writes the trace map into "/TraceMap" of the global configuration (only when one is set),
  // then deletes every trace. Directory, count and UUID pointer stay.
  void Clear();
  // Clear, then `count` traces numbered 1..count of `sampleCount` zero samples (bounded by
  // MaxTraces and SystemConfig's MaxSamplesPerTrace), then the trace map of the global
  // configuration applied to them. While the samples are lent (below) the new traces get no
  // sample storage yet: the count is noted for them.
  void Resize(unsigned count, int sampleCount);

  // Lending the samples, so that a stack can stay on screen after its record started anew
  // without a second copy of its samples. LendSamples moves the samples of every trace into a
  // copy of the trace, in the array it returns, and leaves these traces without samples. While
  // the loan stands, Resize and Trace::SetSampleCount give this array's traces no sample storage
  // and only note how many samples each is to get. ReclaimSamples ends the loan: each trace
  // without samples takes the storage of the copy at its position (new storage where there is
  // none), sized to the noted count and zeroed, so that the next shot is stacked into memory
  // already in use, and the copies are left without samples. The copies' end ends the loan
  // likewise. A second loan first ends the one that stands.
  std::unique_ptr<TraceArray> LendSamples();
  bool SamplesLent() const { return borrower_ != nullptr; }
  // Ends the loan, if one stands. With `asLent` the samples come back as they were lent (the
  // record was not started anew), else as the noted count of zeros.
  void ReclaimSamples(bool asLent = false);
  // On the copies: while set, the end of the loan leaves them their samples (someone is still
  // reading them) and the lender's traces get storage of their own instead, a copy where they
  // take the samples back as lent.
  void KeepLentSamples(bool keep) { keepsLentSamples_ = keep; }
  // While the samples are lent: the count of samples each trace is to get.
  void NoteLentSampleCount(size_t count) { lentSampleCount_ = count; }
  // The samples a shot gives each trace: the first trace's count, or the noted count while the
  // samples are lent.
  size_t ShotSampleCount() const;
  // "/TraceMap": "Trace-%d" = "channel,polarity,stack,on" per position. Null does nothing.
  void SaveTraceMap(wxConfigBase* config) const;
  void LoadTraceMap(wxConfigBase* config);

  void ClearTrace(uint16_t index);
  void ClearAll();
  // True when no trace holds stacked data of its own (each is from a file or has no stack).
  bool IsClear() const;
  double GetMaxAbs() const;
  // Smallest delay in seconds; DBL_MAX for an empty array.
  double GetMinDelay() const;
  // Largest end time (samples x interval + delay) in seconds; at least DBL_MIN.
  double GetMaxEndTime() const;
  // Moves the contents of every trace one position toward the end (1) or the start (0); the
  // trace left over is cleared, numbered 0 and returned. Null for any other direction or an
  // empty array.
  Trace* ShiftTraces(int direction);
  // Pages a project record's window of trace files one file back (0) or forward (1).
  StatusCode StepTraceFiles(int direction, SeismicRecord* record);

  wxString TraceFilesDirectory;     // the project's trace-files directory; empty: no project
  int32_t TraceFileCount = 0;       // highest trace-file number known (compared as unsigned)
  const Uuid* ProjectUuid = nullptr;  // the open project's UUID (not owned)

 private:
  std::vector<std::unique_ptr<Trace>> Traces;
  TraceArray* borrower_ = nullptr;  // the copies holding this array's samples (not owned)
  TraceArray* lender_ = nullptr;    // the array whose samples these copies hold (not owned)
  size_t lentSampleCount_ = 0;
  bool keepsLentSamples_ = false;  // on the copies: the loan's end leaves them their samples
};
