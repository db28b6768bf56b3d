// The file descriptor block of a SEG-2 file.
#include "records/SEG2FileDescriptor.h"

#include "records/HeaderInfo.h"
#include "records/LinearUnit.h"
#include "records/SEG2TraceDescriptor.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"

#include <wx/log.h>

#include <array>

namespace SEG2Keywords {

// Builds, writes, reads and checks the block at the start of the file, and moves the record's
// header into and out of its strings. Write fills the fields, lets BuildStrings and EncodeBlock
// make the bytes and leaves the pointer table zero; once the trace offsets stand in tracePointers,
// WriteTracePointers goes back to fill it. In the other direction ReadBlock fills the same fields
// from the file and ApplyStrings passes the values on to a HeaderInfo. Both directions share these
// fields, so a Write replaces the strings, pointers and terminators that an earlier read left.
const char* const FileKeywords[13] = {
    "ACQUISITION_DATE", "ACQUISITION_TIME", "CLIENT", "COMPANY", "GENERAL_CONSTANT",
    "INSTRUMENT", "JOB_ID", "OBSERVER", "PROCESSING_DATE", "PROCESSING_TIME", "TRACE_SORT",
    "UNITS", "NOTE"};

}  // namespace SEG2Keywords

namespace {

// The values index FileKeywords, so both lists must keep the same order and length:
// kAcquisitionDate is 0 and kNote is 12.
enum FileKeyword {
  kAcquisitionDate, kAcquisitionTime, kClient, kCompany, kGeneralConstant, kInstrument, kJobId,
  kObserver, kProcessingDate, kProcessingTime, kTraceSort, kUnits, kNote
};

// The keywords as wxString, made once: finding one and writing one then converts no text (a
// project of many trace files reads and writes thousands of them).
const wxString& Keyword(int i) {
  static const std::array<wxString, 13> keywords = [] {
    std::array<wxString, 13> made;
    for (int k = 0; k < 13; ++k) made[k] = wxString::FromAscii(SEG2Keywords::FileKeywords[k]);
    return made;
  }();
  return keywords[static_cast<size_t>(i)];
}

// Compares exactly, case included. The -1 for an unknown keyword lands in the default branch of
// ApplyStrings, which skips the string.
int FindKeyword(const wxString& keyword) {
  for (int i = 0; i < 13; ++i) {
    if (keyword == Keyword(i)) return i;
  }
  return -1;
}

// An invalid time gives an empty text, which ParseDate refuses on reading, so the header's time is
// then not set from it.
wxString DateText(const wxDateTime& t) {
  return t.IsValid() ? TextCodec::Decode(SEG2Codec::FormatDate(t)) : wxString();
}

wxString TimeText(const wxDateTime& t) {
  return t.IsValid() ? TextCodec::Decode(SEG2Codec::FormatTime(t)) : wxString();
}

// A date and a time of day read from a file make one local time. A time without a date sets the
// time of day of the date already there.
void ApplyDateTime(wxDateTime& target, const wxString* date, const wxString* time) {
  // With a date but no readable time the result is midnight of that date. With neither, or with a
  // time alone and no valid target, the target stays as it was.
  wxDateTime day;
  bool haveDay = date && SEG2Codec::ParseDate(*date, &day);
  long ms = 0;
  const bool haveTime = time && SEG2Codec::ParseTimeOfDay(*time, &ms);
  if (!haveDay) {
    if (!haveTime || !target.IsValid()) return;
    day = target;
  }
  target = SEG2Codec::AtTimeOfDay(day, haveTime ? ms : 0);
}

}  // namespace

// The flag matters for reading only: the block is written low byte first whatever it holds.
SEG2FileDescriptor::SEG2FileDescriptor(bool bigEndian_) : bigEndian(bigEndian_) {}

SEG2FileDescriptor::~SEG2FileDescriptor() = default;

// Replaces the earlier strings. The acquisition date and time, the trace sort, the units and the
// note are written even when empty; the other texts and the processing time only when there is
// something to say.
bool SEG2FileDescriptor::BuildStrings(const HeaderInfo& h, int unitCode) {
  strings.clear();
  auto add = [this](int keyword, const wxString& value) {
    strings.emplace_back(Keyword(keyword), value);
  };
  add(kAcquisitionDate, DateText(h.AcquisitionTime));
  add(kAcquisitionTime, TimeText(h.AcquisitionTime));
  if (!h.Client.empty()) add(kClient, h.Client);
  if (!h.Company.empty()) add(kCompany, h.Company);
  if (!h.Instrument.empty()) add(kInstrument, h.Instrument);
  if (!h.JobID.empty()) add(kJobId, h.JobID);
  if (!h.Observer.empty()) add(kObserver, h.Observer);
  if (h.ProcessingTime.IsValid()) {
    add(kProcessingDate, DateText(h.ProcessingTime));
    add(kProcessingTime, TimeText(h.ProcessingTime));
  }
  add(kTraceSort, h.TraceSort);
  add(kUnits, LinearUnit::GetName(unitCode));
  wxString note = h.Note;
  if (!h.GpsText.empty()) note += "\nGPS: " + h.GpsText;
  add(kNote, SEG2Keywords::NoteToFile(note));
  for (const SEG2StringEntry& e : strings) {
    // Size() counts encoded bytes, not characters. Checking here is what lets EncodeBlock ignore
    // the result of Encode, which would leave an oversized string out.
    if (e.Size() > 0xFFFF) {
      wxLogError("SEG-2: the %s text (%zu bytes) does not fit a string entry", e.keyword,
                 e.Size());
      return false;
    }
  }
  return true;
}

std::string SEG2FileDescriptor::EncodeBlock() const {
  std::string block;
  SEG2Codec::PutU16(block, blockId);
  SEG2Codec::PutU16(block, revision);
  SEG2Codec::PutU16(block, pointerBlockSize);
  SEG2Codec::PutU16(block, traceCount);
  SEG2Codec::PutU8(block, stringTerminatorLength);
  block.append(reinterpret_cast<const char*>(stringTerminator), 2);
  SEG2Codec::PutU8(block, lineTerminatorLength);
  block.append(reinterpret_cast<const char*>(lineTerminator), 2);
  // The fields so far take 8 + 3 + 3 = 14 bytes; 18 zeros bring the fixed part to 32, the offset
  // at which WriteTracePointers starts.
  block.append(18, '\0');
  // Holds the place of the pointers, whose values are not known until the traces have been laid
  // out.
  block.append(size_t{pointerBlockSize}, '\0');
  for (const SEG2StringEntry& e : strings) e.Encode(block);
  // A size of 0 is too small for an entry, so SEG2StringEntry::Read stops the list here.
  SEG2Codec::PutU16(block, 0);
  return block;
}

StatusCode SEG2FileDescriptor::Write(wxOutputStream& out, SeismicRecord* record, int mode) {
  if (!record) return ERR_OBJECT_MISSING;
  if (!out.IsOk()) return ERR_OUTPUT_STREAM;
  uint64_t n = 1;
  if (mode == ModeRecord) {
    n = record->Traces->GetCount();
  } else if (mode == ModeMerge) {
    // A negative count turns into a huge unsigned one and is caught by the MaxTraces check below.
    n = static_cast<uint32_t>(record->Traces->TraceFileCount);
  }
  // 16383 traces need 65532 bytes of pointers, which fits 16 bits; one more would need 65536, and
  // pointerBlockSize would wrap to 0.
  if (n > MaxTraces) {
    wxLogError("SEG-2: %llu traces do not fit one file (at most %u)",
               static_cast<unsigned long long>(n), MaxTraces);
    return ERR_OUTPUT_STREAM;
  }
  // These values must agree with the entries of BuildStrings, which get the default terminator of
  // one zero byte. They are set anew because an earlier read may have left another file's
  // terminators here.
  stringTerminatorLength = 1;
  stringTerminator[0] = stringTerminator[1] = 0;
  lineTerminatorLength = 2;
  lineTerminator[0] = 13;
  lineTerminator[1] = 10;
  blockId = BlockId;
  revision = 1;
  traceCount = static_cast<uint16_t>(n);
  pointerBlockSize = static_cast<uint16_t>(4 * n);
  // Stale pointers would otherwise be written later; the N new ones have to be put in before
  // WriteTracePointers is called.
  tracePointers.clear();
  // The strings are built and checked before the first byte goes out, so a text that is too long
  // leaves the stream untouched.
  if (!BuildStrings(record->Header, record->GetUnit().code)) return ERR_OUTPUT_STREAM;
  const std::string block = EncodeBlock();
  if (!SEG2Codec::WriteAll(out, block.data(), block.size())) return ERR_OUTPUT_STREAM;
  return STATUS_OK;
}

// Call it after Write, with one pointer per trace in tracePointers: the number is not checked
// here, and more than N would run over the strings that follow the table.
StatusCode SEG2FileDescriptor::WriteTracePointers(wxOutputStream& out) {
  if (!out.IsOk()) return ERR_OUTPUT_STREAM;
  std::string bytes;
  for (uint32_t p : tracePointers) SEG2Codec::PutU32(bytes, p);
  if (out.SeekO(32) != 32) {
    wxLogError("SEG-2: cannot go back to the trace pointers");
    return ERR_OUTPUT_STREAM;
  }
  if (!SEG2Codec::WriteAll(out, bytes.data(), bytes.size())) return ERR_OUTPUT_STREAM;
  // Returns to the end so that whatever is written next does not overwrite the strings.
  out.SeekO(0, wxFromEnd);
  return STATUS_OK;
}

StatusCode SEG2FileDescriptor::ReadBlock(SEG2Codec::BoundedInput& in) {
  unsigned char fixed[32];
  // The identifier is read on its own, so a file of another kind is turned away without a warning,
  // however short it is.
  if (!in.Seek(0) || !in.Read(fixed, 2)) return ERR_SEG2_FILE_ID;
  blockId = SEG2Codec::GetU16(fixed, bigEndian);
  if (blockId != BlockId) return ERR_SEG2_FILE_ID;
  if (!in.Read(fixed + 2, 30)) {
    wxLogWarning("SEG-2: the file ends inside its descriptor block (%llu bytes)",
                 static_cast<unsigned long long>(in.Length()));
    return ERR_SEG2_FILE_ID;
  }
  revision = SEG2Codec::GetU16(fixed + 2, bigEndian);
  pointerBlockSize = SEG2Codec::GetU16(fixed + 4, bigEndian);
  traceCount = SEG2Codec::GetU16(fixed + 6, bigEndian);
  stringTerminatorLength = fixed[8];
  stringTerminator[0] = fixed[9];
  stringTerminator[1] = fixed[10];
  lineTerminatorLength = fixed[11];
  lineTerminator[0] = fixed[12];
  lineTerminator[1] = fixed[13];

  const uint64_t pointerBytes = 4ull * traceCount;
  // The pointer block may be larger than the table but not smaller: 3 traces need 12 bytes, so a
  // size of 16 passes and 8 fails.
  if (pointerBytes > pointerBlockSize || 32ull + pointerBlockSize > in.Length()) {
    wxLogWarning("SEG-2: %u traces with a pointer block of %u bytes do not fit the file "
                 "(%llu bytes)", traceCount, pointerBlockSize,
                 static_cast<unsigned long long>(in.Length()));
    return ERR_SEG2_TRACE_DESCRIPTOR;
  }
  std::vector<unsigned char> table(pointerBytes);
  if (!in.Read(table.data(), table.size())) return ERR_SEG2_TRACE_DESCRIPTOR;
  tracePointers.resize(traceCount);
  for (unsigned k = 0; k < traceCount; ++k) {
    tracePointers[k] = SEG2Codec::GetU32(&table[4 * k], bigEndian);
  }

  // The file strings end before the first trace block. A string that runs into it is no string
  // (a size that wrapped at 16 bits, for one): the file is corrupt, not a source of keywords.
  const uint64_t stringsStart = 32ull + pointerBlockSize;
  uint64_t stringsEnd = in.Length();
  // Takes the smallest pointer that lies behind the pointer block: with strings from 44 and
  // pointers 2000, 900 and 3000 the strings end at 900. A pointer below 44 does not count here;
  // ReadHeader gets to judge it further down.
  for (uint32_t p : tracePointers) {
    if (p >= stringsStart && p < stringsEnd) stringsEnd = p;
  }
  strings.clear();
  bool stringsFit = true;
  // Narrows what Remaining() reports, so an entry that reaches into the first trace block is
  // refused as if the file ended there.
  in.SetLimit(stringsEnd);
  // Seeks instead of reading on, because the pointer block can be longer than the N pointers just
  // read.
  if (in.Seek(stringsStart)) {
    stringsFit = SEG2StringEntry::ReadList(in, stringTerminatorLength, &strings);
  }
  // Has to be widened again before the traces are checked, since their blocks lie behind this
  // limit.
  in.ClearLimit();
  // Without traces the limit was the end of the file, and a last string that is cut off does no
  // harm: the strings before it are kept.
  if (!stringsFit && traceCount > 0) {
    wxLogWarning("SEG-2: a file string runs past the first trace block at %llu",
                 static_cast<unsigned long long>(stringsEnd));
    strings.clear();
    return ERR_SEG2_TRACE_DESCRIPTOR;
  }

  // Every trace block must lie in the file and the samples of all traces together cannot be
  // more than the file holds, so what a reader allocates is bounded by the file's size.
  uint64_t totalData = 0;
  for (unsigned k = 0; k < traceCount; ++k) {
    // Serves the check only and is dropped after each round; nothing of it is kept in the
    // descriptor or a record.
    SEG2TraceDescriptor trace(bigEndian);
    const StatusCode status = trace.ReadHeader(in, tracePointers[k]);
    if (status != STATUS_OK) {
      wxLogWarning("SEG-2: trace %u: bad trace pointer or descriptor block", k + 1);
      return ERR_SEG2_TRACE_DESCRIPTOR;
    }
    totalData += uint64_t{trace.sampleCount} * SEG2TraceDescriptor::SampleSize(trace.dataFormat);
    // Tested after every trace, so the sum stops growing soon after it passes the file's length
    // and cannot overflow 64 bits.
    if (totalData > in.Length()) {
      wxLogWarning("SEG-2: the traces hold more samples than the file (%llu bytes)",
                   static_cast<unsigned long long>(in.Length()));
      return ERR_SEG2_TRACE_DESCRIPTOR;
    }
  }
  return STATUS_OK;
}

StatusCode SEG2FileDescriptor::Read(SEG2Codec::BoundedInput& in, SeismicRecord* record,
                                    bool oneTrace) {
  if (!record) return ERR_OBJECT_MISSING;
  const StatusCode status = ReadBlock(in);
  if (status != STATUS_OK) return status;
  // Comes after all checks, so a file that is refused leaves the record's traces alone. With
  // oneTrace the caller's traces stay as they are.
  if (!oneTrace) record->Traces->Resize(traceCount, 0);
  return ParseKeywords(record);
}

StatusCode SEG2FileDescriptor::ParseKeywords(SeismicRecord* record) const {
  if (!record) return ERR_OBJECT_MISSING;
  ApplyStrings(record->Header);
  return STATUS_OK;
}

// Date and time are only noted in the loop and joined after it, since they can come in either
// order. The pointers lead into strings, which does not change meanwhile. When a keyword is
// repeated its last value wins, except for NOTE, whose texts are handed to AddNote one by one.
void SEG2FileDescriptor::ApplyStrings(HeaderInfo& h) const {
  const wxString* acquisitionDate = nullptr;
  const wxString* acquisitionTime = nullptr;
  const wxString* processingDate = nullptr;
  const wxString* processingTime = nullptr;
  for (const SEG2StringEntry& e : strings) {
    const wxString& v = e.value;
    switch (FindKeyword(e.keyword)) {
      case kAcquisitionDate: acquisitionDate = &v; break;
      case kAcquisitionTime: acquisitionTime = &v; break;
      case kClient: h.Client = v; break;
      case kCompany: h.Company = v; break;
      case kInstrument: h.Instrument = v; break;
      case kJobId: h.JobID = v; break;
      case kObserver: h.Observer = v; break;
      case kProcessingDate: processingDate = &v; break;
      case kProcessingTime: processingTime = &v; break;
      case kTraceSort: h.TraceSort = v; break;
      case kUnits: break;  // the record's unit is that of its layout
      case kNote: {
        const wxString line = SEG2Keywords::NoteFromFile(v);
        // Skips just this text; a shorter NOTE after it can still fit and is added.
        if (h.Note.length() + line.length() > SEG2Keywords::MaxNoteLength) {
          wxLogWarning("SEG-2: NOTE text beyond %zu characters dropped",
                       SEG2Keywords::MaxNoteLength);
          break;
        }
        h.AddNote(line);
        break;
      }
      default: break;  // GENERAL_CONSTANT, or another maker's own keyword
    }
  }
  ApplyDateTime(h.AcquisitionTime, acquisitionDate, acquisitionTime);
  ApplyDateTime(h.ProcessingTime, processingDate, processingTime);
}
