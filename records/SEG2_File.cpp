// SEG-2 record files.
#include "records/SEG2_File.h"

#include "records/SEG2FileDescriptor.h"
#include "records/SEG2TraceDescriptor.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kChunkSamples = 65536;  // samples converted from one piece of the file
// The piece buffer starts this far at most past a page boundary (see SEG2_File::PieceBuffer).
constexpr size_t kPieceAlign = 4096;

int MaxSamplesPerTrace() { return SystemConfig::GetInstance()->MaxSamplesPerTrace; }

// Maps the pages of freshly reserved storage that are not mapped yet with one system call per
// run where the kernel offers it, instead of one page fault per page while the samples are copied
// in (a record of 230 MB has some 56000 pages). Storage the allocator hands out again usually has
// its pages mapped already: asking for them again would cost a walk over every page for nothing,
// so only the runs the kernel reports absent are asked for. New pages come zeroed from the kernel
// either way, pages already mapped stay as they are: nothing is written here.
void MapPagesAtOnce(const void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + bytes) & ~(page - 1);
  if (end <= begin) return;
  const size_t pages = (end - begin) / page;
  std::vector<unsigned char> present(pages);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    return;
  }
  for (size_t i = 0; i < pages;) {
    if (present[i] & 1) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pages && !(present[j] & 1)) ++j;
    madvise(reinterpret_cast<void*>(begin + i * page), (j - i) * page, MADV_POPULATE_WRITE);
    i = j;
  }
#else
  (void)data;
  (void)bytes;
#endif
}

template <typename T>
T LoadLittle(const unsigned char* p) {
  T value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof value);
  } else {
    unsigned char swapped[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) swapped[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&value, swapped, sizeof value);
  }
  return value;
}

template <typename T>
void StoreLittle(unsigned char* p, T value) {
  std::memcpy(p, &value, sizeof value);
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(p[i], p[sizeof(T) - 1 - i]);
  }
}

// The n samples of type T stored little-endian from `p` on, each as a double into `out`.
template <typename T>
void ConvertLittle(const unsigned char* p, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(LoadLittle<T>(p + i * sizeof(T)));
}

// A sample as a 32-bit integer: truncated toward zero, saturated outside the range, NaN as 0.
int32_t ToInt32(double v, bool* clipped) {
  if (std::isnan(v)) {
    *clipped = true;
    return 0;
  }
  if (v >= 2147483647.0) {
    if (v > 2147483647.0) *clipped = true;
    return INT32_MAX;
  }
  if (v <= -2147483648.0) {
    if (v < -2147483648.0) *clipped = true;
    return INT32_MIN;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

SEG2_File::SEG2_File(wxInputStream* in, SeismicFileMonitor* monitor_, bool bigEndian_)
    : SeismicFile(in, monitor_), saveAsDouble(false), bigEndian(bigEndian_) {}

SEG2_File::SEG2_File(wxOutputStream* out, SeismicFileMonitor* monitor_, bool bigEndian_,
                     bool saveAsDouble_)
    : SeismicFile(out, monitor_), saveAsDouble(saveAsDouble_), bigEndian(bigEndian_) {}

SEG2_File::SEG2_File(SeismicFileMonitor* monitor_, bool bigEndian_)
    : SeismicFile(monitor_), saveAsDouble(false), bigEndian(bigEndian_) {}

SEG2_File::~SEG2_File() = default;

SEG2Codec::BoundedInput* SEG2_File::BoundedIn() {
  if (!input) return nullptr;
  if (!bounded_) bounded_ = std::make_unique<SEG2Codec::BoundedInput>(*input);
  if (!bounded_->IsUsable()) {
    wxLogError("SEG-2: the input stream cannot tell its length");
    return nullptr;
  }
  return bounded_.get();
}

StatusCode SEG2_File::Read(SeismicRecord* record) {
  if (!input || !input->IsOk()) return status = ERR_RECORD_STREAM;
  SEG2Codec::BoundedInput* in = BoundedIn();
  if (!in) return status = ERR_RECORD_STREAM;
  if (!record) return status = ERR_OBJECT_MISSING;
  SEG2FileDescriptor file(bigEndian);
  status = file.Read(*in, record, false);
  if (IsErrorStatus(status)) return status;
  const unsigned n = file.traceCount;
  for (unsigned c = 0; c < n; ++c) {
    Progress(static_cast<int>((c + 1) * 100ull / n), wxString::Format(_("Reading trace #%d"),
                                                                       static_cast<int>(c + 1)));
    Trace* trace = record->Traces->Item(c);
    if (trace) trace->Number = c + 1;
    status = ReadTraceBlock(trace, file, c);
    if (IsErrorStatus(status)) break;
    if (traceRead_) traceRead_(*trace);
  }
  return status;
}

StatusCode SEG2_File::ReadTraceBlock(Trace* trace, SEG2FileDescriptor& file, unsigned k) {
  if (!trace) return status = ERR_OBJECT_MISSING;
  SEG2Codec::BoundedInput* in = BoundedIn();
  if (!in) return status = ERR_INPUT_STREAM;
  SEG2TraceDescriptor descriptor(bigEndian);
  if (IsErrorStatus(descriptor.Read(*in, k, trace, file))) {
    return status = ERR_SEG2_TRACE_DESCRIPTOR;
  }
  trace->MapItem.on = true;
  if (!in->Seek(uint64_t{file.tracePointers[k]} + descriptor.blockSize)) {
    trace->Samples.clear();
    return status = ERR_SEG2_TRACE_DESCRIPTOR;
  }
  return status = ReadSamples(*trace, descriptor.dataFormat, descriptor.sampleCount);
}

StatusCode SEG2_File::ReadSamples(Trace& trace, uint8_t format, uint32_t count) {
  if (format == 3) {
    trace.Samples.clear();
    wxLogWarning("SEG-2: trace %u: 20-bit samples (data format 3) are not supported",
                 trace.Number);
    return ERR_SEG2_FORMAT_UNSUPPORTED;
  }
  const unsigned size = SEG2TraceDescriptor::SampleSize(format);
  if (size == 0) {
    trace.Samples.clear();
    wxLogWarning("SEG-2: trace %u: unknown data format %u", trace.Number, format);
    return ERR_SEG2_DATA_FORMAT;
  }
  SEG2Codec::BoundedInput* in = BoundedIn();
  // The samples go straight into the trace's own storage: room for all of them is reserved (the
  // count was checked against the file's size; new storage is mapped at once) and each is written
  // once, neither zero-filled first nor held twice. Samples stored as doubles in the machine's own
  // order are the file's bytes, read into the storage as they are; any other kind is read piece by
  // piece into a buffer that stays in the cache and converted from there.
  SampleVector& samples = trace.Samples;
  samples.clear();
  const double* const previous = samples.data();
  samples.reserve(count);
  if (samples.data() != previous) MapPagesAtOnce(samples.data(), samples.capacity() * sizeof(double));
  const bool asTheyLie = format == 5 && std::endian::native == std::endian::little;
  for (size_t done = 0; done < count;) {
    const size_t n = asTheyLie ? count : std::min<size_t>(count - done, kChunkSamples);
    double* const into = AppendUnfilled(samples, n);
    unsigned char* bytes = nullptr;
    if (in) bytes = asTheyLie ? reinterpret_cast<unsigned char*>(into) : PieceBuffer(in->Position(), n * size);
    if (!bytes || !in->Read(bytes, n * size)) {
      wxLogWarning("SEG-2: trace %u: the file ends inside its samples", trace.Number);
      samples.clear();
      return ERR_SEG2_TRACE_DESCRIPTOR;
    }
    switch (format) {
      case 1: ConvertLittle<int16_t>(bytes, n, into); break;
      case 2: ConvertLittle<int32_t>(bytes, n, into); break;
      case 4: ConvertLittle<float>(bytes, n, into); break;
      default:
        if (!asTheyLie) ConvertLittle<double>(bytes, n, into);
        break;
    }
    done += n;
  }
  return STATUS_OK;
}

void SEG2_File::FreeBuffer::operator()(unsigned char* p) const { std::free(p); }

// The kernel copies a file's bytes from its page cache fastest where the copy's source and
// destination lie alike within a cache line; the cache's pages start at the file's page
// boundaries. A piece is therefore read to as far past a page boundary of the buffer as its file
// position lies past one of the file (into a buffer a few bytes off, the copy can be far slower
// on some processors).
unsigned char* SEG2_File::PieceBuffer(uint64_t position, size_t bytes) {
  // Room for the largest piece read so far (a short trace file needs no more than its samples).
  const size_t need = (bytes + 2 * kPieceAlign - 1) / kPieceAlign * kPieceAlign;
  if (!pieces_ || need > piecesSize_) {
    pieces_.reset(static_cast<unsigned char*>(std::aligned_alloc(kPieceAlign, need)));
    piecesSize_ = pieces_ ? need : 0;
  }
  return pieces_ ? pieces_.get() + position % kPieceAlign : nullptr;
}

StatusCode SEG2_File::Write(SeismicRecord* record) { return WriteRecord(record, false); }

StatusCode SEG2_File::WriteTrace(SeismicRecord* record, unsigned traceIndex) {
  if (!record) return status = ERR_OBJECT_MISSING;
  return WriteSingleTrace(record->Traces->Item(static_cast<uint16_t>(traceIndex)), record);
}

// Checks before anything is written that every trace's strings and samples fit their fields and
// that the whole file stays within the 4 GB its 32-bit pointers address.
bool SEG2_File::TracesFit(SeismicRecord* record, unsigned first, unsigned count) {
  uint64_t size = 0;
  for (unsigned i = first; i < first + count; ++i) {
    Trace* trace = record->Traces->Item(i);
    if (!trace) continue;
    SEG2TraceDescriptor descriptor(bigEndian);
    if (!descriptor.Build(*trace, saveAsDouble)) return false;
    size += uint64_t{descriptor.blockSize} + descriptor.dataSize;
  }
  if (size > 0xFFFF0000ull) {
    wxLogError("SEG-2: the traces (%llu bytes) do not fit one file",
               static_cast<unsigned long long>(size));
    return false;
  }
  return true;
}

StatusCode SEG2_File::WriteRecord(SeismicRecord* record, bool merge) {
  if (!output || !output->IsOk()) return status = ERR_RECORD_STREAM;
  if (!record) return status = ERR_OBJECT_MISSING;
  if (!merge && !TracesFit(record, 0, record->Traces->GetCount())) {
    return status = ERR_OUTPUT_STREAM;
  }
  SEG2FileDescriptor file(bigEndian);
  status = file.Write(*output, record,
                      merge ? SEG2FileDescriptor::ModeMerge : SEG2FileDescriptor::ModeRecord);
  if (IsErrorStatus(status)) return status;
  const unsigned n = file.traceCount;
  if (n > 0 && !PadOutput(4)) return status = ERR_OUTPUT_STREAM;
  long fallbackSamples = -1;
  for (unsigned i = 0; i < n; ++i) {
    Progress(static_cast<int>((i + 1) * 100ull / n),
             wxString::Format(_("Writing trace #%d"), static_cast<int>(i + 1)));
    const wxFileOffset position = output->TellO();
    if (position == wxInvalidOffset || position > 0xFFFFFFF0LL) {
      wxLogError("SEG-2: trace %u would start beyond the 4 GB a SEG-2 file can address", i + 1);
      return status = ERR_OUTPUT_STREAM;
    }
    file.tracePointers.push_back(static_cast<uint32_t>(position));
    if (merge) {
      Trace scratch(record->Traces.get(), -1, 0);
      status = MergedTrace(record, i, n, scratch, &fallbackSamples);
      if (!IsErrorStatus(status)) status = WriteTraceBlock(&scratch, file, i);
    } else {
      Trace* trace = record->Traces->Item(i);
      status = WriteTraceBlock(trace, file, i);
    }
    if (IsErrorStatus(status)) return status;
  }
  return status = file.WriteTracePointers(*output);
}

// One trace of a project export: the trace file i + 1 as the trace-file reader gives it, or, for
// a file that is missing or cannot be read, zeros as many as the highest readable trace file.
StatusCode SEG2_File::MergedTrace(SeismicRecord* record, unsigned i, unsigned n, Trace& trace,
                                  long* fallbackSamples) {
  const wxString directory = record->Traces->TraceFilesDirectory;
  const StatusCode read = trace.ReadTraceFile(directory, i + 1, record);
  if (read == STATUS_OK || read == WARN_TRACE_UUID_UNREADABLE ||
      read == ERR_TRACE_FOREIGN_PROJECT) {
    return STATUS_OK;  // the file's samples are there; only its project note is unusual
  }
  wxLogMessage("Trace File %d missing, trace data filled with 0.0", static_cast<int>(i + 1));
  if (*fallbackSamples < 0) {
    *fallbackSamples = MaxSamplesPerTrace();
    for (unsigned number = n; number >= 1; --number) {
      Trace probe(record->Traces.get(), -1, 0);
      if (probe.ReadTraceFile(directory, number, record) == STATUS_OK) {
        *fallbackSamples = static_cast<long>(probe.Samples.size());
        break;
      }
    }
  }
  trace.Number = i + 1;
  trace.Samples.assign(static_cast<size_t>(*fallbackSamples), 0.0);
  return STATUS_OK;
}

StatusCode SEG2_File::WriteTraceBlock(Trace* trace, SEG2FileDescriptor& file, unsigned /*k*/) {
  if (!trace) return status = ERR_OBJECT_MISSING;
  if (!output) return status = ERR_OUTPUT_STREAM;
  SEG2TraceDescriptor descriptor(bigEndian);
  status = descriptor.Write(*output, trace, file, saveAsDouble);
  if (IsErrorStatus(status)) return status;
  if (!WriteSamples(*trace)) return status = ERR_OUTPUT_STREAM;
  return status = STATUS_OK;
}

bool SEG2_File::WriteSamples(const Trace& trace) {
  const size_t count = trace.Samples.size();
  const size_t size = saveAsDouble ? 8 : 4;
  std::vector<unsigned char> buffer(std::min(count, kChunkSamples) * size);
  bool clipped = false;
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, kChunkSamples);
    const double* in = trace.Samples.data() + done;
    unsigned char* p = buffer.data();
    if (saveAsDouble) {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, in, n * 8);
      } else {
        for (size_t i = 0; i < n; ++i) StoreLittle<double>(p + 8 * i, in[i]);
      }
    } else {
      for (size_t i = 0; i < n; ++i) StoreLittle<int32_t>(p + 4 * i, ToInt32(in[i], &clipped));
    }
    if (!SEG2Codec::WriteAll(*output, p, n * size)) {
      wxLogError("SEG-2: writing the samples of trace %u failed", trace.Number);
      return false;
    }
    done += n;
  }
  if (clipped) {
    wxLogWarning("SEG-2: trace %u: samples outside the 32-bit range saturated (NaN written as 0)",
                 trace.Number);
  }
  return true;
}

StatusCode SEG2_File::WriteSingleTrace(Trace* trace, SeismicRecord* record) {
  if (!output || !output->IsOk()) return status = ERR_OUTPUT_STREAM;
  if (!record) return status = ERR_OBJECT_MISSING;
  if (!trace) return status = ERR_OBJECT_MISSING;
  SEG2TraceDescriptor check(bigEndian);
  if (!check.Build(*trace, saveAsDouble)) return status = ERR_OUTPUT_STREAM;
  SEG2FileDescriptor file(bigEndian);
  status = file.Write(*output, record, SEG2FileDescriptor::ModeSingleTrace);
  if (status != STATUS_OK) return status;
  if (!PadOutput(4)) return status = ERR_OUTPUT_STREAM;
  const wxFileOffset position = output->TellO();
  if (position == wxInvalidOffset) return status = ERR_OUTPUT_STREAM;
  file.tracePointers.push_back(static_cast<uint32_t>(position));
  status = WriteTraceBlock(trace, file, 0);
  if (IsErrorStatus(status)) return status;
  return status = file.WriteTracePointers(*output);
}

StatusCode SEG2_File::ReadTrace(Trace* trace, SeismicRecord* record) {
  if (!input || !input->IsOk()) return status = ERR_INPUT_STREAM;
  SEG2Codec::BoundedInput* in = BoundedIn();
  if (!in) return status = ERR_INPUT_STREAM;
  if (!record) return status = ERR_OBJECT_MISSING;
  SEG2FileDescriptor file(bigEndian);
  status = file.Read(*in, record, true);
  if (!IsErrorStatus(status)) status = ReadTraceBlock(trace, file, 0);
  return status;
}

StatusCode SEG2_File::ReadRecordTrace(SeismicRecord* record, unsigned traceIndex,
                                      unsigned traceNumber) {
  if (!record) return status = ERR_OBJECT_MISSING;
  Trace* trace = record->Traces->Item(traceIndex);
  if (!trace) return status = ERR_OBJECT_MISSING;
  trace->Number = traceNumber;
  return ReadTrace(trace, record);
}

int SEG2_File::ProbeByteOrder(const wxString& path) {
  wxFFile file;
  {
    wxLogNull quiet;
    if (!file.Open(path, "rb")) return -1;
  }
  unsigned char bytes[2] = {0, 0};
  const size_t got = file.Read(bytes, 2);
  if (got == 2 && bytes[0] == 0x55 && bytes[1] == 0x3A) {
    wxLogMessage("SEG-2 file (Little endian)");
    return 1;
  }
  if (got == 2 && bytes[0] == 0x3A && bytes[1] == 0x55) {
    wxLogMessage("SEG-2 file (Big endian)");
    return 2;
  }
  wxLogMessage("Not a SEG-2 file");
  return 0;
}

StatusCode SEG2_File::SaveRecordFile(const wxString& path, SeismicRecord* record, bool merge,
                                     bool saveAsDouble, SeismicFileMonitor* monitor,
                                     int* errorNumber) {
  if (errorNumber) *errorNumber = 0;
  const std::unique_ptr<ReplacementFile> out = SEG2Codec::OpenReplacement(path);
  if (!out->IsOk()) {
    if (errorNumber) *errorNumber = out->ErrorNumber();
    wxLogError("Could not open file %s for writing.", path);
    return ERR_FILE_OPEN;
  }
  SEG2_File file(out.get(), monitor, false, saveAsDouble);
  StatusCode status = file.WriteRecord(record, merge);
  if (IsErrorStatus(status)) {
    if (errorNumber) *errorNumber = out->ErrorNumber();
    out->Discard();
    wxLogError("Error saving file: %s", path);
    return status == ERR_OBJECT_MISSING ? status : ERR_OUTPUT_STREAM;
  }
  if (!out->Close()) {
    if (errorNumber) *errorNumber = out->ErrorNumber();
    wxLogError("Error saving file: %s", path);
    return ERR_OUTPUT_STREAM;
  }
  return status;
}
