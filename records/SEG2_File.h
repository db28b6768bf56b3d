// SEG-2 record files (revision 1, little-endian): whole records, one-trace files of a project,
// a project exported as one file, and the byte-order probe.
#pragma once

#include "records/SEG2Codec.h"
#include "records/SeismicFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class SEG2FileDescriptor;
class Trace;

class SEG2_File : public SeismicFile {
 public:
  // A reader.
  SEG2_File(wxInputStream* in, SeismicFileMonitor* monitor, bool bigEndian = false);
  // A writer: samples as 64-bit floats (format 5) or as 32-bit integers (format 2).
  SEG2_File(wxOutputStream* out, SeismicFileMonitor* monitor, bool bigEndian, bool saveAsDouble);
  SEG2_File(SeismicFileMonitor* monitor, bool bigEndian);
  ~SEG2_File() override;

  // Reads a whole record: its traces are remade (numbered 1 to N, each on) and its header
  // filled. The input must be seekable with a known length.
  StatusCode Read(SeismicRecord* record) override;
  // Called by Read with each trace whose samples have been read, on the reading thread; the
  // trace is not touched by the read again.
  void OnTraceRead(std::function<void(const Trace&)> handler) { traceRead_ = std::move(handler); }
  StatusCode Write(SeismicRecord* record) override;
  StatusCode WriteTrace(SeismicRecord* record, unsigned traceIndex) override;

  // Writes the whole record; with merge, the traces come from the project's trace files.
  // Every write is checked: a failure returns ERR_OUTPUT_STREAM (the record stays as it is).
  StatusCode WriteRecord(SeismicRecord* record, bool merge);
  // A one-trace file: the record's header as file strings and the one trace.
  StatusCode WriteSingleTrace(Trace* trace, SeismicRecord* record);
  // Reads a one-trace file: the file strings into the record's header, the trace into `trace`.
  StatusCode ReadTrace(Trace* trace, SeismicRecord* record);
  StatusCode ReadRecordTrace(SeismicRecord* record, unsigned traceIndex, unsigned traceNumber);
  StatusCode WriteTraceBlock(Trace* trace, SEG2FileDescriptor& file, unsigned k);
  StatusCode ReadTraceBlock(Trace* trace, SEG2FileDescriptor& file, unsigned k);

  // -1 cannot open, 0 not SEG-2, 1 little-endian SEG-2 (bytes 55 3A), 2 big-endian (3A 55).
  static int ProbeByteOrder(const wxString& path);
  // Writes a record to a file through a temporary file in the same folder that replaces the
  // target only when every write and the close succeeded: a failed save keeps the old file.
  // ERR_FILE_OPEN when the temporary file cannot be made, ERR_OUTPUT_STREAM for a failed write;
  // errorNumber (when given) receives the system's error number of the failure, 0 when none.
  static StatusCode SaveRecordFile(const wxString& path, SeismicRecord* record, bool merge,
                                   bool saveAsDouble, SeismicFileMonitor* monitor = nullptr,
                                   int* errorNumber = nullptr);

  bool saveAsDouble;
  bool bigEndian;

 private:
  std::function<void(const Trace&)> traceRead_;
  // The input with its length known; null when the stream cannot tell its length.
  SEG2Codec::BoundedInput* BoundedIn();
  bool WriteSamples(const Trace& trace);
  bool TracesFit(SeismicRecord* record, unsigned first, unsigned count);
  StatusCode ReadSamples(Trace& trace, uint8_t format, uint32_t count);
  StatusCode MergedTrace(SeismicRecord* record, unsigned index, unsigned count, Trace& trace,
                         long* fallbackSamples);

  // Where the next piece of samples of the file position `position` is read to (see ReadSamples).
  unsigned char* PieceBuffer(uint64_t position, size_t bytes);

  struct FreeBuffer {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<SEG2Codec::BoundedInput> bounded_;
  std::unique_ptr<unsigned char[], FreeBuffer> pieces_;  // made at the first trace read, kept
  size_t piecesSize_ = 0;
};
