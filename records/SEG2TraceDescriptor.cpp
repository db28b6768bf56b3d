// The descriptor block of one trace in a SEG-2 file.
#include "records/SEG2TraceDescriptor.h"

#include "records/NumberList.h"
#include "records/SEG2FileDescriptor.h"
#include "records/TextCodec.h"
#include "records/Trace.h"

#include <wx/log.h>
#include <wx/tokenzr.h>

#include <array>
#include <cmath>
#include <cstring>

namespace SEG2Keywords {

// The order is part of the code: TraceKeyword holds positions in this table, so inserting or
// moving a name means renumbering that enum as well. NOTE stands last, at 35.
const char* const TraceKeywords[36] = {
    "ALIAS_FILTER", "AMPLITUDE_RECOVERY", "BAND_REJECT_FILTER", "CDP_NUMBER", "CDP_TRACE",
    "CHANNEL_NUMBER", "DATUM", "DELAY", "DESCALING_FACTOR", "DIGITAL_BAND_REJECT_FILTER",
    "DIGITAL_HIGH_CUT_FILTER", "DIGITAL_LOW_CUT_FILTER", "END_OF_GROUP", "FIXED_GAIN",
    "HIGH_CUT_FILTER", "LINE_ID", "LOW_CUT_FILTER", "NOTCH_FREQUENCY", "POLARITY", "RAW_RECORD",
    "RECEIVER", "RECEIVER_GEOMETRY", "RECEIVER_LOCATION", "RECEIVER_SPECS",
    "RECEIVER_STATION_NUMBER", "SAMPLE_INTERVAL", "SHOT_SEQUENCE_NUMBER", "SKEW", "SOURCE",
    "SOURCE_GEOMETRY", "SOURCE_LOCATION", "SOURCE_STATION_NUMBER", "STACK", "STATIC_CORRECTIONS",
    "TRACE_TYPE", "NOTE"};

// Line ends are first brought to a bare LF, then widened. Without the first step a note that
// already holds CR LF would come out as CR CR LF.
wxString NoteToFile(const wxString& note) {
  wxString text = note;
  text.Replace("\r\n", "\n");
  text.Replace("\n", "\r\n");
  return text;
}

// The length is cut after the line ends have shrunk, so MaxNoteLength counts characters as kept in
// memory: each CR LF costs one, not two. A lone CR stays as it is.
wxString NoteFromFile(const wxString& value) {
  wxString text = value;
  text.Replace("\r\n", "\n");
  if (text.length() > MaxNoteLength) text.Truncate(MaxNoteLength);
  return text;
}

// Ten significant digits hold a seven-digit northing to the millimetre: 5412345.678 comes back
// unchanged, where plain "%g" would give 5.41235e+06.
wxString FormatLocation(double x, double y, double z) {
  return TextCodec::CFormat("%.10g %.10g %.10g", x, y, z);
}

wxString FormatG(double value) { return TextCodec::CFormat("%g", value); }

// Infinity and NaN count as failures even when the text parses. On failure *out is left alone,
// which lets ParseKeywords and ParseLocation keep what they had.
bool ParseNumber(const wxString& value, double* out) {
  double v = 0;
  if (!TextCodec::ParseDouble(value, &v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInteger(const wxString& value, int32_t* out) {
  int v = 0;
  if (!TextCodec::ParseInt(value, &v)) return false;
  *out = v;
  return true;
}

// Parsed in 64 bits because a value such as 3000000000 does not fit an int. Values beyond 32 bits
// in either direction are refused instead of being wrapped silently.
bool ParseUnsigned32(const wxString& value, uint32_t* out) {
  long long v = 0;
  if (!TextCodec::ParseLong(value, &v) || v < -0x100000000LL || v > 0xFFFFFFFFLL) return false;
  *out = static_cast<uint32_t>(v);  // as an unsigned conversion: "-1" gives 0xFFFFFFFF
  return true;
}

}  // namespace SEG2Keywords

namespace {

using namespace SEG2Keywords;

// Each value is the keyword's index in TraceKeywords, for example 7 for DELAY. Build passes it to
// Keyword, and ParseKeywords switches on the same number from FindKeyword.
enum TraceKeyword {
  kAliasFilter = 0, kChannelNumber = 5, kDelay = 7, kDescalingFactor = 8, kHighCutFilter = 14,
  kLowCutFilter = 16, kNotchFrequency = 17, kPolarity = 18, kReceiverLocation = 22,
  kReceiverStationNumber = 24, kSampleInterval = 25, kShotSequenceNumber = 26, kSkew = 27,
  kSource = 28, kSourceLocation = 30, kSourceStationNumber = 31, kStack = 32, kTraceType = 34,
  kNote = 35
};

// The keywords as wxString, made once: finding one and writing one then converts no text (a
// project of many trace files reads and writes thousands of them).
const wxString& Keyword(int i) {
  // The initialiser runs once, on the first call, and the language makes that thread-safe. The
  // references handed out stay valid because the array is not changed afterwards.
  static const std::array<wxString, 36> keywords = [] {
    std::array<wxString, 36> made;
    for (int k = 0; k < 36; ++k) made[k] = wxString::FromAscii(SEG2Keywords::TraceKeywords[k]);
    return made;
  }();
  return keywords[static_cast<size_t>(i)];
}

// The match is exact, case included. The -1 for an unknown keyword matches no enumerator, so the
// switch in ParseKeywords falls to its default.
int FindKeyword(const wxString& keyword) {
  for (int i = 0; i < 36; ++i) {
    if (keyword == Keyword(i)) return i;
  }
  return -1;
}

// Both numbers are scanned into a local pair first, so a value with just one number changes
// neither target: a filter does not get a new frequency with its old slope.
bool ParsePair(const wxString& value, int* a, int* b) {
  int pair[2] = {0, 0};
  if (ScanIntList(value, ' ', pair, 2) != 2) return false;  // a number beyond int fails
  *a = pair[0];
  *b = pair[1];
  return true;
}

// All three numbers are needed for a full location. With fewer, only x is kept: "10 20" gives (10,
// 0, 0), and a text that starts with no number gives the origin.
Location ParseLocation(const wxString& value) {
  double v[3] = {0, 0, 0};
  int parsed = 0;
  wxStringTokenizer tokens(value, " \t\r\n", wxTOKEN_STRTOK);
  while (parsed < 3 && tokens.HasMoreTokens()) {
    if (!ParseNumber(tokens.GetNextToken(), &v[parsed])) break;
    ++parsed;
  }
  if (parsed == 3) return Location(v[0], v[1], v[2]);
  return Location(parsed > 0 ? v[0] : 0.0, 0.0, 0.0);
}

}  // namespace

SEG2TraceDescriptor::SEG2TraceDescriptor(bool bigEndian_) : bigEndian(bigEndian_) {}

SEG2TraceDescriptor::~SEG2TraceDescriptor() = default;

// The 0 for other codes, 3 included, also serves as a signal: ReadHeader then computes a size of 0
// bytes and lets the block pass, and SEG2_File::ReadSamples rejects the format.
unsigned SEG2TraceDescriptor::SampleSize(uint8_t formatCode) {
  switch (formatCode) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
  }
}

// The strings are made first, then every size is checked, and only then are the block's numbers
// set. After a false return the strings are already the new trace's, while blockSize, sampleCount
// and the others still hold their former values.
bool SEG2TraceDescriptor::Build(Trace& trace, bool doubleSamples) {
  strings.clear();
  const AcquisitionFilter& f = trace.Filter;
  auto add = [this](int keyword, const wxString& value) {
    strings.emplace_back(Keyword(keyword), value);
  };
  add(kAliasFilter, TextCodec::CFormat("%d %d", f.AliasFrequency, f.AliasSlope));
  add(kChannelNumber, TextCodec::CFormat("%d", trace.MapItem.channel));
  // The delay and the interval place every sample: written with every digit it takes to read
  // back as the same number (six significant digits would move a delay past 10 s by whole
  // samples).
  add(kDelay, TextCodec::FormatExactG(trace.Delay));
  // Kept in memory at a thousand times the file's value: 500 here is written as 0.5, and
  // ParseKeywords multiplies it back.
  add(kDescalingFactor, FormatG(trace.DescalingFactor / 1000.0));
  // A slope of 0 or less leaves the keyword out altogether, as for the low cut below; the alias
  // filter and the notch are written whatever their values.
  if (f.HighCutSlope > 0) {
    add(kHighCutFilter, TextCodec::CFormat("%d %d", f.HighCutFrequency, f.HighCutSlope));
  }
  if (f.LowCutSlope > 0) {
    add(kLowCutFilter, TextCodec::CFormat("%d %d", f.LowCutFrequency, f.LowCutSlope));
  }
  add(kNotchFrequency, TextCodec::CFormat("%d", f.NotchFrequency));
  // Any polarity below 1, including 0, goes out as -1.
  add(kPolarity, trace.MapItem.polarity < 1 ? "-1" : "1");
  add(kReceiverLocation, FormatLocation(trace.ReceiverLocation.x, trace.ReceiverLocation.y,
                                        trace.ReceiverLocation.z));
  add(kSampleInterval, TextCodec::FormatExactG(trace.SampleInterval));
  add(kSkew, FormatG(trace.Skew));
  if (!trace.SourceText.empty()) add(kSource, trace.SourceText);
  add(kSourceLocation, FormatLocation(trace.SourceLocation.x, trace.SourceLocation.y,
                                      trace.SourceLocation.z));
  add(kStack, TextCodec::CFormat("%u", trace.StackCount));
  if (!trace.TraceType.empty()) add(kTraceType, trace.TraceType);
  const wxString& note = trace.GetNote();
  if (!note.empty()) add(kNote, NoteToFile(note));

  size_t sum = 0;
  for (const SEG2StringEntry& e : strings) {
    const size_t size = e.Size();
    // Checked per entry because one oversized string needs its own message naming the keyword; the
    // sum is checked separately below.
    if (size > 0xFFFF) {
      wxLogError("SEG-2: trace %u: the %s text (%zu bytes) does not fit a string entry",
                 trace.Number, e.keyword, size);
      return false;
    }
    sum += size;
  }
  // 34 is the 32 fixed bytes plus the 16-bit 0 that ends the strings; adding 3 and masking rounds
  // up to a multiple of 4. Strings of 101 bytes need 135, so the block becomes 136. The samples
  // following the block thus start on a 4-byte boundary if the block does.
  const size_t block = (sum + 34 + 3) & ~size_t{3};
  if (block > 0xFFFF) {
    wxLogError("SEG-2: trace %u: its strings (%zu bytes) do not fit a trace descriptor block",
               trace.Number, sum);
    return false;
  }
  const uint64_t count = trace.Samples.size();
  const unsigned size = doubleSamples ? 8 : 4;
  // Dividing the limit avoids forming an oversized product. The most that fits is 536870911
  // samples as doubles or 1073741823 as 32-bit integers.
  if (count > 0xFFFFFFFFull / size) {
    wxLogError("SEG-2: trace %u: %llu samples do not fit a data block", trace.Number,
               static_cast<unsigned long long>(count));
    return false;
  }
  blockId = expectedId;
  blockSize = static_cast<uint16_t>(block);
  sampleCount = static_cast<uint32_t>(count);
  dataSize = static_cast<uint32_t>(count * size);
  dataFormat = doubleSamples ? FormatFloat64 : FormatInt32;
  return true;
}

// Build must have succeeded first, since the size, counts and strings all come from the members it
// fills.
std::string SEG2TraceDescriptor::EncodeBlock() const {
  std::string block;
  block.reserve(blockSize);
  SEG2Codec::PutU16(block, blockId);
  SEG2Codec::PutU16(block, blockSize);
  SEG2Codec::PutU32(block, dataSize);
  SEG2Codec::PutU32(block, sampleCount);
  SEG2Codec::PutU8(block, dataFormat);
  // The fields above take 13 bytes (2 + 2 + 4 + 4 + 1), so 19 zeros complete the 32 fixed bytes.
  block.append(19, '\0');
  for (const SEG2StringEntry& e : strings) e.Encode(block);
  SEG2Codec::PutU16(block, 0);
  // Fills the gap left by rounding in Build: with 101 bytes of strings, 135 bytes are present and
  // one zero is added to reach 136.
  if (block.size() < blockSize) block.append(blockSize - block.size(), '\0');
  return block;
}

// Everything is built and encoded in memory first, so a trace that does not fit its fields fails
// before a byte reaches the stream. The samples are the caller's to write next.
StatusCode SEG2TraceDescriptor::Write(wxOutputStream& out, Trace* trace,
                                      const SEG2FileDescriptor& /*file*/, bool doubleSamples) {
  if (!trace) return ERR_OBJECT_MISSING;
  if (!Build(*trace, doubleSamples)) return ERR_OUTPUT_STREAM;
  const std::string block = EncodeBlock();
  if (!SEG2Codec::WriteAll(out, block.data(), block.size())) return ERR_OUTPUT_STREAM;
  return STATUS_OK;
}

// The members are filled before they are checked, so after an error they may hold values that were
// refused. The checks build on one another and their order matters.
StatusCode SEG2TraceDescriptor::ReadHeader(SEG2Codec::BoundedInput& in, uint32_t pointer) {
  if (pointer == 0 || pointer == 0xFFFFFFFFu || pointer % 4 != 0) return ERR_SEG2_TRACE_POINTER;
  unsigned char fixed[32];
  if (!in.Seek(pointer) || !in.Read(fixed, sizeof fixed)) {
    wxLogWarning("SEG-2: trace pointer %u lies beyond the end of the file (%llu bytes)", pointer,
                 static_cast<unsigned long long>(in.Length()));
    return ERR_SEG2_TRACE_POINTER;
  }
  blockId = SEG2Codec::GetU16(fixed, bigEndian);
  blockSize = SEG2Codec::GetU16(fixed + 2, bigEndian);
  dataSize = SEG2Codec::GetU32(fixed + 4, bigEndian);
  sampleCount = SEG2Codec::GetU32(fixed + 8, bigEndian);
  dataFormat = fixed[12];
  if (blockId != expectedId) {
    wxLogWarning("SEG-2: the trace block at %u has the identifier 0x%04X", pointer, blockId);
    return ERR_SEG2_TRACE_DESCRIPTOR;
  }
  // Summed in 64 bits, because a pointer near 4 GB plus the block size would wrap in 32 bits and
  // seem to lie inside the file.
  const uint64_t dataStart = uint64_t{pointer} + blockSize;
  if (blockSize < 32 || dataStart > in.Length()) {
    wxLogWarning("SEG-2: the trace block at %u has the bad size %u", pointer, blockSize);
    return ERR_SEG2_TRACE_DESCRIPTOR;
  }
  // Also 64 bits: 0x20000000 samples of 8 bytes are exactly 2^32, which would become 0 in 32 bits
  // and pass. The size comes from the sample count and format; dataSize is not consulted.
  const uint64_t bytes = uint64_t{sampleCount} * SampleSize(dataFormat);
  // The subtraction cannot go below zero, since the check above has established that dataStart is
  // within the file.
  if (bytes > in.Length() - dataStart) {
    wxLogWarning("SEG-2: the trace block at %u holds %u samples, more than the file holds",
                 pointer, sampleCount);
    return ERR_SEG2_TRACE_DESCRIPTOR;
  }
  return STATUS_OK;
}

StatusCode SEG2TraceDescriptor::Read(SEG2Codec::BoundedInput& in, unsigned k, Trace* trace,
                                     const SEG2FileDescriptor& file) {
  if (k >= file.tracePointers.size()) return ERR_SEG2_TRACE_POINTER;
  const uint32_t pointer = file.tracePointers[k];
  const StatusCode status = ReadHeader(in, pointer);
  if (status != STATUS_OK) return status;
  strings.clear();
  // Keeps the string list inside this block, so that a list without its end mark does not run on
  // into the samples.
  in.SetLimit(uint64_t{pointer} + blockSize);
  if (in.Seek(uint64_t{pointer} + 32)) {
    SEG2StringEntry::ReadList(in, file.stringTerminatorLength, &strings);
  }
  // The file class reads the samples through the same input, and they lie past this limit, so it
  // has to be lifted before returning.
  in.ClearLimit();
  // Tested only here, so even without a trace the descriptor's own numbers and strings have been
  // read.
  if (!trace) return ERR_OBJECT_MISSING;
  // The samples, sampleCount of them (checked against the file), are read into the trace by the
  // file class straight after this block, without filling them with zeros first.
  return ParseKeywords(trace);
}

// Fields whose keyword is absent keep their present value, and so do those whose number cannot be
// parsed. The two locations differ: they are assigned even when the text is bad.
StatusCode SEG2TraceDescriptor::ParseKeywords(Trace* trace) const {
  if (!trace) return ERR_OBJECT_MISSING;
  Trace& t = *trace;
  for (const SEG2StringEntry& e : strings) {
    const wxString& v = e.value;
    double number = 0;
    int32_t integer = 0;
    uint32_t u = 0;
    switch (FindKeyword(e.keyword)) {
      case kAliasFilter: ParsePair(v, &t.Filter.AliasFrequency, &t.Filter.AliasSlope); break;
      case kChannelNumber:
        // The detour through unsigned accepts both spellings of a negative channel: "-1" and
        // "4294967295" each end up as -1.
        if (ParseUnsigned32(v, &u)) t.MapItem.channel = static_cast<int32_t>(u);
        break;
      case kDelay:
        if (ParseNumber(v, &number)) t.Delay = number;
        break;
      case kDescalingFactor:
        if (ParseNumber(v, &number)) t.DescalingFactor = number * 1000.0;
        break;
      case kHighCutFilter: ParsePair(v, &t.Filter.HighCutFrequency, &t.Filter.HighCutSlope); break;
      case kLowCutFilter: ParsePair(v, &t.Filter.LowCutFrequency, &t.Filter.LowCutSlope); break;
      case kNotchFrequency:
        if (ParseInteger(v, &integer)) t.Filter.NotchFrequency = integer;
        break;
      case kPolarity: {
        long long p = 0;
        // Only the sign is used: 0 and 7 both become 1, and -3 becomes -1.
        if (TextCodec::ParseLong(v, &p)) t.MapItem.polarity = p < 0 ? -1 : 1;
        break;
      }
      case kReceiverLocation: t.ReceiverLocation = ParseLocation(v); break;
      case kReceiverStationNumber:
        if (ParseInteger(v, &integer)) t.ReceiverStationNumber = integer;
        break;
      case kSampleInterval:
        if (ParseNumber(v, &number)) t.SampleInterval = number;
        break;
      case kShotSequenceNumber:
        if (ParseInteger(v, &integer)) t.ShotSequenceNumber = integer;
        break;
      case kSkew:
        if (ParseNumber(v, &number)) t.Skew = number;
        break;
      case kSource:
        // An empty value does not erase a text the trace already has; TRACE_TYPE and NOTE follow
        // the same rule.
        if (!v.empty()) t.SourceText = v;
        break;
      case kSourceLocation: t.SourceLocation = ParseLocation(v); break;
      case kSourceStationNumber:
        if (ParseInteger(v, &integer)) t.SourceStationNumber = integer;
        break;
      case kStack:
        if (ParseUnsigned32(v, &u)) t.StackCount = u;
        break;
      case kTraceType:
        if (!v.empty()) t.TraceType = v;
        break;
      case kNote:
        if (!v.empty()) t.Note = NoteFromFile(v);
        break;
      default: break;  // a keyword this program does not use, or another maker's own
    }
  }
  return STATUS_OK;
}
