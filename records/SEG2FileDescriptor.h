// The file descriptor block of a SEG-2 file: identifier, revision, trace pointers, string and
// line terminators, and the file strings that carry the record's header.
#pragma once

#include "records/SEG2Codec.h"
#include "records/SEG2StringEntry.h"
#include "records/StatusCodes.h"

#include <wx/stream.h>

#include <cstdint>
#include <string>
#include <vector>

class HeaderInfo;
class SeismicRecord;

class SEG2FileDescriptor {
 public:
  static constexpr uint16_t BlockId = 0x3A55;
  // The pointer sub-block size 4N is a 16-bit field.
  static constexpr unsigned MaxTraces = 16383;
  // Write modes: the record's traces, the project's trace files, or one trace.
  static constexpr int ModeRecord = -1;
  static constexpr int ModeMerge = -2;
  static constexpr int ModeSingleTrace = 0;

  explicit SEG2FileDescriptor(bool bigEndian = false);
  ~SEG2FileDescriptor();

  // Makes the file strings of a header in keyword-table order; false when one does not fit a
  // string entry.
  bool BuildStrings(const HeaderInfo& header, int unitCode);
  // The 32 fixed bytes, a zeroed pointer sub-block, the strings and the closing 16-bit 0.
  std::string EncodeBlock() const;
  // Builds the strings from the record, sets N by the mode and writes the block at offset 0.
  // ERR_OUTPUT_STREAM, with nothing written, when N or a string does not fit its field or a
  // write fails.
  StatusCode Write(wxOutputStream& out, SeismicRecord* record, int mode);
  // Writes the N trace pointers at offset 32.
  StatusCode WriteTracePointers(wxOutputStream& out);

  // Reads the block, the trace pointers and the file strings, and checks every trace block's
  // fixed bytes against the file's size before anything is allocated. Unless oneTrace is set,
  // the record's traces are remade (N traces, sized later from their own blocks); the header
  // receives the strings. ERR_SEG2_FILE_ID for a file that does not start with the identifier
  // or is shorter than the block, ERR_SEG2_TRACE_DESCRIPTOR for a pointer table or a trace
  // block that the file cannot hold or for file strings that run into the first trace block;
  // the record is untouched then.
  StatusCode Read(SEG2Codec::BoundedInput& in, SeismicRecord* record, bool oneTrace);
  // The same without a record: the block, pointers, strings and checks only.
  StatusCode ReadBlock(SEG2Codec::BoundedInput& in);
  // Applies the file strings to the record's header.
  StatusCode ParseKeywords(SeismicRecord* record) const;
  void ApplyStrings(HeaderInfo& header) const;

  bool bigEndian;
  uint16_t blockId = BlockId;
  uint16_t revision = 1;
  uint16_t pointerBlockSize = 0;  // M
  uint16_t traceCount = 0;        // N
  uint8_t stringTerminatorLength = 1;
  unsigned char stringTerminator[2] = {0, 0};
  uint8_t lineTerminatorLength = 2;
  unsigned char lineTerminator[2] = {13, 10};
  std::vector<uint32_t> tracePointers;
  std::vector<SEG2StringEntry> strings;
};

namespace SEG2Keywords {
// The program's table of the 13 file keywords, in order.
extern const char* const FileKeywords[13];
}  // namespace SEG2Keywords
