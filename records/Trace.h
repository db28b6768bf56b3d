// One trace of a record: samples as doubles with everything a SEG-2 trace descriptor can say
// about them, the first-break pick, and the project bookkeeping of trace files.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "records/AcquisitionFilter.h"
#include "records/SampleVector.h"
#include "records/Location.h"
#include "records/StatusCodes.h"
#include "records/TraceMapItem.h"

class TraceArray;
class SeismicRecord;

class Trace {
 public:
  // A trace numbered `number` of `sampleCount` zero samples (a negative count gives none).
  // Its map item has the trace number as channel.
  Trace(TraceArray* owner, int number, int sampleCount);
  // Deep copy of every field, owner and number included.
  Trace(const Trace& other) = default;
  virtual ~Trace();

  Trace& operator=(const Trace& other) = default;
  void Assign(const Trace& other) { *this = other; }

  // Zeroes the samples (count kept), stack count 0, from-file false, own-project true.
  void ClearData();
  // Smallest and largest sample; an empty trace gives +DBL_MAX and -DBL_MAX.
  void GetMinMax(double& min, double& max) const;
  // Largest absolute sample, 0 for an empty trace.
  double GetMaxAbs() const;
  // One sample in a display unit: 1 uV, 2 mV, 3 mm/s, 4 cm/s, anything else A/D counts.
  // 0 past the end.
  double GetValue(unsigned index, int unit) const;
  // Rebuilds and returns the NOTE text written with the trace: a trace from a file keeps the
  // note it came with; any other gets "<date> <time> UUID=<project uuid> <note>".
  const wxString& GetNote();

  unsigned GetSampleCount() const { return static_cast<unsigned>(Samples.size()); }
  // Gives the trace `count` samples (those added are zero). A trace without samples whose array
  // has lent them out only has the count noted for it (TraceArray::LendSamples).
  void SetSampleCount(size_t count);

  // Project trace files and their table trace_info.txt (defined with the trace-file code).
  StatusCode WriteTraceFile(const wxString& directory, bool overwrite, SeismicRecord* record);
  // `fileBytes` (when given) gets the file's bytes as read, for a backup written from them.
  StatusCode ReadTraceFile(wxString directory, unsigned number, SeismicRecord* record,
                           std::string* fileBytes = nullptr);
  StatusCode AppendTraceInfoFile(const wxString& directory, SeismicRecord* record);
  StatusCode UpdateTraceInfoFile(const wxString& directory, SeismicRecord* record);
  // The trace's file alone, as WriteTraceFile writes it, with the table left as it is: for
  // many traces at once, whose lines then replace theirs in one write with ReplaceTraceInfoLines.
  // `previousBytes` (when given) are the bytes of the file being replaced, as just read: its
  // backup is written from them instead of reading the file again.
  StatusCode WriteTraceFileOnly(const wxString& directory, bool overwrite, SeismicRecord* record,
                                const std::string* previousBytes = nullptr);
  // Replaces the line of each given trace number in trace_info.txt, written once; numbers
  // without a line are not added. STATUS_OK also when the table cannot be read (nothing written).
  static StatusCode ReplaceTraceInfoLines(const wxString& directory,
                                          const std::vector<std::pair<unsigned, wxString>>& lines);
  bool getTraceInfoFileLine(wxString& line, SeismicRecord* record);
  static bool FormatInfoColumn(wxString& out, const wxString& text, bool wide);

  TraceArray* Owner;            // the array holding the trace (not owned)
  uint32_t Number;              // 1..n in a record, the trace-file number in a project
  TraceMapItem MapItem;         // channel, polarity, stack and on flags
  double SampleInterval = 0;    // seconds
  uint32_t StackCount = 0;      // shots summed into the samples; 0 = no acquired data
  double Delay = 0;             // seconds from the trigger to the first sample
  double DescalingFactor = 0;   // microvolts per A/D count
  AcquisitionFilter Filter;
  int32_t ReceiverStationNumber = 0;
  Location ReceiverLocation{0, 0, 0};
  int32_t ShotSequenceNumber = 0;
  int32_t SourceStationNumber = 0;
  Location SourceLocation{0, 0, 0};
  wxString SourceText;
  double Skew = 0;
  int32_t Pick = -1;            // first-break pick as a sample index, -1 = none
  wxString TraceType;
  wxString Note;                // processing notes, or the NOTE read from a file
  wxString NoteToWrite;         // the NOTE as last built by GetNote
  SampleVector Samples;
  bool FromFile = false;        // read from (or last written to) a project trace file
  wxDateTime AcquisitionTime;   // local time, whole seconds; invalid until set
  bool OwnProject = true;       // false for a trace file of another project
};
