// The descriptor block of one trace in a SEG-2 file: the 32 fixed bytes (identifier, block size,
// data size, sample count, data format code) and the trace's keyword strings.
#pragma once

#include "records/SEG2Codec.h"
#include "records/SEG2StringEntry.h"
#include "records/StatusCodes.h"

#include <wx/stream.h>

#include <cstdint>
#include <string>
#include <vector>

class SEG2FileDescriptor;
class Trace;

class SEG2TraceDescriptor {
 public:
  static constexpr uint16_t BlockId = 0x4422;
  // Data format codes this program writes: 32-bit integers and 64-bit floats.
  static constexpr uint8_t FormatInt32 = 2;
  static constexpr uint8_t FormatFloat64 = 5;

  explicit SEG2TraceDescriptor(bool bigEndian = false);
  virtual ~SEG2TraceDescriptor();

  // Bytes per sample of a data format code: 2, 4, 4 or 8 for codes 1, 2, 4, 5; 0 for any other.
  static unsigned SampleSize(uint8_t formatCode);

  // Makes the trace's strings in keyword-table order and fills the block's numbers for the
  // sample format. False (nothing to write) when the block or the data size does not fit its
  // field.
  bool Build(Trace& trace, bool doubleSamples);
  // The whole block: 32 fixed bytes, the strings, a 16-bit 0 and zero bytes up to the block size.
  std::string EncodeBlock() const;
  // Builds from the trace and writes the block at the current position (padding included, no
  // samples). 0, or ERR_OUTPUT_STREAM when the block does not fit its fields or a write fails.
  StatusCode Write(wxOutputStream& out, Trace* trace, const SEG2FileDescriptor& file,
                   bool doubleSamples);

  // Reads and checks the fixed bytes of the block at `pointer`: the identifier 0x4422, a block
  // size of at least 32 bytes inside the file and samples that the file holds.
  StatusCode ReadHeader(SEG2Codec::BoundedInput& in, uint32_t pointer);
  // Reads the block of trace k (0-based): header, strings and the trace's keywords; the samples,
  // sampleCount of them, are left to the file class. ERR_SEG2_TRACE_POINTER for a missing or bad
  // pointer, ERR_SEG2_TRACE_DESCRIPTOR for a block the file cannot hold.
  StatusCode Read(SEG2Codec::BoundedInput& in, unsigned k, Trace* trace,
                  const SEG2FileDescriptor& file);
  // Applies the strings to the trace: every known keyword, in any order; unknown keywords are
  // skipped and a later duplicate wins.
  StatusCode ParseKeywords(Trace* trace) const;

  uint16_t expectedId = BlockId;
  bool bigEndian;
  uint16_t blockId = 0;
  uint16_t blockSize = 0;
  uint32_t dataSize = 0;
  uint32_t sampleCount = 0;
  uint8_t dataFormat = 0;
  std::vector<SEG2StringEntry> strings;
};

namespace SEG2Keywords {
// The program's table of the 36 trace keywords, in order.
extern const char* const TraceKeywords[36];
// NOTE texts are kept with "\n" line ends in memory and written with the file's CR LF.
wxString NoteToFile(const wxString& note);
wxString NoteFromFile(const wxString& value);
// Longest NOTE text taken from a file.
constexpr size_t MaxNoteLength = 16 * 1024;
// A location "x y z" with enough digits for millimetres of UTM coordinates.
wxString FormatLocation(double x, double y, double z);
// C-locale "%g" and the whole-value parsers of the keyword values.
wxString FormatG(double value);
bool ParseNumber(const wxString& value, double* out);
bool ParseInteger(const wxString& value, int32_t* out);
bool ParseUnsigned32(const wxString& value, uint32_t* out);
}  // namespace SEG2Keywords
