// Arming, the transfer of a shot into the raw buffer and stacking it into the record's traces
// (the last shot can be taken off once), and preview stacking's answer to a shot shown.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "acquisition/AcquisitionController.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

// Largest transfer the instrument can send: 60 channels of the longest trace, 4 bytes each.
uint64_t MaxTransferBytes() {
  const int samples = SystemConfig::GetInstance()->MaxSamplesPerTrace;
  return 60ull * static_cast<uint64_t>(samples > 0 ? samples : 0) * 4ull;
}

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

// The length of the mapping that holds a raw buffer of `bytes`: whole huge pages from one huge
// page on, whole pages below.
size_t RawMappingBytes(size_t bytes) {
  const size_t unit = bytes >= kHugePage ? kHugePage : kPage;
  return (std::max<size_t>(bytes, 1) + unit - 1) / unit * unit;
}

// A zeroed raw buffer of `bytes`: an anonymous mapping, from one huge page on aligned to the
// huge-page size and advised to use huge pages (a shot's tens of megabytes then take few page
// faults and few of the kernel's page-table entries when the transfer writes them). Null without
// memory.
int32_t* MapRawBuffer(size_t bytes) {
  const size_t length = RawMappingBytes(bytes);
  const size_t slack = length >= kHugePage ? kHugePage : 0;
  void* p = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(p);
  auto* start = base;
  if (slack > 0) {
    start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
    if (start > base) munmap(base, static_cast<size_t>(start - base));
    const size_t tail = static_cast<size_t>(base + length + slack - (start + length));
    if (tail > 0) munmap(start + length, tail);
    madvise(start, length, MADV_HUGEPAGE);  // a system without huge pages keeps normal pages
  }
  return reinterpret_cast<int32_t*>(start);
}

void UnmapRawBuffer(int32_t* buffer, size_t bytes) {
  if (buffer) munmap(buffer, RawMappingBytes(bytes));
}

// Has every page of the buffer now, written the way the transfer writes it: by the kernel (a
// read of zeros), so that no first write of the kernel into the buffer costs the transfer
// anything on a system where that write is dearer than the program's own; plain zeros where
// the zeros cannot be read.
void TouchRawBuffer(int32_t* buffer, size_t bytes) {
  auto* at = reinterpret_cast<uint8_t*>(buffer);
  size_t done = 0;
  const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  if (zero >= 0) {
    while (done < bytes) {
      const ssize_t n = read(zero, at + done, bytes - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    close(zero);
  }
  if (done < bytes) std::memset(at + done, 0, bytes - done);
}

// The note a stacked trace carries: which corrections the instrument applied to the shot.
wxString StackNote(int channel) {
  SystemConfig* config = SystemConfig::GetInstance();
  const int offset = config->GetChannelDCOffset(channel - 1);
  wxString note;
  if (getChannelDCRemovalState()) {
    note = TextCodec::CFormat("Data adjusted with calibrated DC offset correction of %d A/D digits\n",
                              offset);
  } else {
    note = TextCodec::CFormat("Calibrated DC offset correction of %d A/D digits not applied\n", offset);
  }
  if (getMeasuredDCRemovalState()) note += "Average DC level from measured data removed\n";
  const float impedance = static_cast<float>(config->InputImpedance);
  if (impedance > 0.1f) note += TextCodec::CFormat("Input impedance: %.1fOhms\n", impedance);
  return note;
}

// The block of channel c (from 1) of n samples in a buffer of `bufferSamples` samples holding
// `channels` channels; null when the channel or the block lies outside.
const int32_t* ChannelBlock(const int32_t* buffer, uint32_t bufferSamples, int channels, int c,
                            unsigned n) {
  if (!buffer || c < 1 || c > channels) return nullptr;
  const uint64_t start = static_cast<uint64_t>(c - 1) * n;
  if (start + n > bufferSamples) return nullptr;
  return buffer + start;
}

// dst += sign * src over n samples.
void AddBlock(double* dst, const int32_t* src, unsigned n, bool subtract) {
  if (subtract) {
    for (unsigned j = 0; j < n; ++j) dst[j] -= src[j];
  } else {
    for (unsigned j = 0; j < n; ++j) dst[j] += src[j];
  }
}

}  // namespace

bool AcquisitionController::Arm() {
  if (Simulated) return true;
  if (!DriverOpen) return false;
  if ((getStatus(nullptr) & STATUS_BOARDS_ONLINE) == 0) return false;
  if (getArmState()) return false;
  wxLogMessage("setArmState(true);");
  setArmState(true);
  // The instrument answers once the boards show the arm: an arm a board did not take reads 0.
  if (!getArmState()) {
    wxLogMessage("The boards did not take the arm");
    return false;
  }
  armGiven_ = true;
  return true;
}

std::vector<int> AcquisitionController::ArmLostBoards() {
  std::vector<int> boards;
  if (Simulated || !DriverOpen) return boards;
  int count = 0;
  if ((getStatus(&count) & STATUS_ARM_LOST) == 0) return boards;
  for (int b = 0; b < count; ++b) {
    if ((getBoardStatus(b, nullptr, nullptr, nullptr) & BOARD_ARM_LOST) != 0) boards.push_back(b);
  }
  return boards;
}

void AcquisitionController::Disarm() {
  armGiven_ = false;
  if (!IsAvailable()) return;
  wxLogMessage("setArmState(false);");
  setArmState(false);
  setSamplingState(false);
}

bool AcquisitionController::HoldsArm() {
  if (Simulated || !DriverOpen || !armGiven_) return true;
  // The arm bit first: a trigger that takes it has set the trigger status by then.
  return getArmState() || getTrigStatus();
}

bool AcquisitionController::ReleaseKeptArm() {
  if (Simulated || !DriverOpen || !getArmState()) return false;
  wxLogMessage("The boards kept an arm of their own: disarmed first");
  Disarm();
  return true;
}

bool AcquisitionController::Trig() {
  if (!IsAvailable() || !getArmState()) return false;
  wxLogMessage("trig();");
  trig();
  return true;
}

bool AcquisitionController::TransferBytes(uint64_t* needed, bool log) {
  *needed = 0;
  if (Simulated) {
    const TraceArray* traces = Record ? Record->Traces.get() : nullptr;
    if (traces) *needed = static_cast<uint64_t>(traces->GetCount()) * traces->ShotSampleCount() * 4ull;
    if (*needed > 0x7FFFFFFFull) {
      if (log) wxLogMessage("Transfer of %llu bytes refused", static_cast<unsigned long long>(*needed));
      return false;
    }
    return true;
  }
  if (!DriverOpen) return false;
  const int size = getMinimumDataBufferSizeForAllChannels();
  // The size comes from the server: only a size the instrument can really send is allocated.
  if (size <= 0 || static_cast<uint64_t>(size) > MaxTransferBytes()) {
    if (log) wxLogMessage("Transfer size of %d bytes refused", size);
    return false;
  }
  *needed = static_cast<uint64_t>(size);
  return true;
}

bool AcquisitionController::SizeRawBuffer(uint64_t needed) {
  // The buffer has the size of the set-up in use: a smaller shot does not keep a larger one.
  if (RawBuffer && RawBufferSize != needed) ReleaseRawBuffer();
  if (!RawBuffer && needed > 0) {
    RawBuffer = MapRawBuffer(needed);
    if (!RawBuffer) {
      wxLogMessage("Memory memory allocation failed.");
      return false;
    }
    RawBufferSize = static_cast<uint32_t>(needed);
  }
  return true;
}

void AcquisitionController::PrepareTransfer() {
  // A previewed shot's answer needs the raw buffer as it is; the last shot's buffer of the right
  // size is in use already (and can still be taken off the stack).
  if (IsPreviewPending() || !IsAvailable()) return;
  uint64_t needed = 0;
  if (!TransferBytes(&needed, false) || needed == 0) return;
  if (RawBuffer && RawBufferSize == needed) return;
  // Its pages are had now, while the instrument waits for the trigger, not after it.
  if (SizeRawBuffer(needed) && RawBuffer) TouchRawBuffer(RawBuffer, RawBufferSize);
}

bool AcquisitionController::TransferData() {
  // While a previewed shot waits for its answer, the raw buffer holds what the answer needs.
  if (IsPreviewPending()) {
    wxLogMessage("A shot waits to be accepted or rejected: no transfer");
    return false;
  }
  // The stack still shown since the record was saved gives back the samples it holds: the shot
  // is stacked into them.
  if (Record && Record->Traces) Record->Traces->ReclaimSamples();
  uint64_t needed = 0;
  if (!TransferBytes(&needed, true) || !SizeRawBuffer(needed)) return false;
  LastShotDeletable = false;
  int count = 0;
  if (Simulated) {
    // The simulated shot is added onto zeros; the instrument's answer fills the buffer whole.
    if (RawBuffer) std::memset(RawBuffer, 0, RawBufferSize);
    count = RawBuffer ? GenerateSimulatedData(Record) : 0;
  } else {
    count = getDataForAllChannels(RawBuffer, static_cast<int>(RawBufferSize));
  }
  wxLogMessage("Transferred %d bytes", count);
  return count > 0;
}

bool AcquisitionController::StackData(TraceArray& traces) {
  if (!IsAvailable()) return false;
  // Samples still lent to the stack shown since the last save come back (zeroed) first.
  traces.ReclaimSamples();
  int channels = 0;
  if (Simulated) {
    channels = Record ? static_cast<int>(Record->Traces->GetCount()) : 0;
  } else {
    channels = ChannelCount();
  }
  stackedChannels_ = channels;
  if (preview_ == Preview::Armed && &traces == previewTraces_) {
    StackPreview(traces, channels);
    // The answer takes the shot back or keeps it; it is not deleted from the stack.
    LastShotDeletable = false;
    return !previewed_.empty();
  }
  const uint32_t bufferSamples = RawBufferSize / 4;
  bool stacked = false;
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    Trace& trace = *traces.Item(i);
    if (!trace.MapItem.stack) continue;
    const int c = trace.MapItem.channel;
    const unsigned n = trace.GetSampleCount();
    trace.Note = StackNote(c);
    if (const int32_t* block = ChannelBlock(RawBuffer, bufferSamples, channels, c, n)) {
      AddBlock(trace.Samples.data(), block, n, trace.MapItem.polarity < 0);
    }
    ++trace.StackCount;
    stacked = true;
  }
  LastShotDeletable = true;
  return stacked;
}

bool AcquisitionController::DeleteFromStack(TraceArray& traces) {
  if (!LastShotDeletable) return false;
  LastShotDeletable = false;
  // The channel count the shot was stacked with: the reverse takes off exactly what was added.
  const int channels = stackedChannels_;
  const uint32_t bufferSamples = RawBufferSize / 4;
  bool handled = false;
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    Trace& trace = *traces.Item(i);
    if (!trace.MapItem.stack || trace.StackCount == 0) continue;
    const unsigned n = trace.GetSampleCount();
    if (const int32_t* block = ChannelBlock(RawBuffer, bufferSamples, channels, trace.MapItem.channel, n)) {
      AddBlock(trace.Samples.data(), block, n, trace.MapItem.polarity >= 0);
    }
    --trace.StackCount;
    handled = true;
  }
  return handled;
}

void AcquisitionController::SetRecord(const AcquisitionSetup& /*setup*/, SeismicRecord* record) {
  Record = record;
  // A new record has no shot waiting for an answer.
  preview_ = Preview::None;
  previewed_.clear();
  previewTraces_ = nullptr;
  ShotCount = 0;
  // A record without stacked data has no shot to take off: the last shot's samples are not
  // kept for it (the next transfer allocates them again).
  if (!record || record->Traces->IsClear()) ReleaseRawBuffer();
}

void AcquisitionController::ReleaseRawBuffer() {
  UnmapRawBuffer(RawBuffer, RawBufferSize);
  RawBuffer = nullptr;
  RawBufferSize = 0;
  LastShotDeletable = false;
}

void AcquisitionController::SaveStack(TraceArray& traces) {
  wxLogMessage("Saving stack contents");
  // Nothing is copied: the stack stays in the traces, and the coming shot is stacked so that
  // it can be taken back.
  preview_ = Preview::Armed;
  previewAccepted_ = false;
  previewTraces_ = &traces;
  previewed_.clear();
}

void AcquisitionController::StackPreview(TraceArray& traces, int channels) {
  const uint32_t bufferSamples = RawBufferSize / 4;
  previewed_.clear();
  previewed_.reserve(traces.GetCount());
  // The shot can be shown alone when every stack it would displace fits the block that held
  // the shot, and no two traces share a block.
  bool alone = true;
  std::vector<int64_t> blocks;
  for (unsigned i = 0; i < traces.GetCount(); ++i) {
    Trace& trace = *traces.Item(i);
    if (!trace.MapItem.stack) continue;
    const unsigned n = trace.GetSampleCount();
    const int32_t* block = ChannelBlock(RawBuffer, bufferSamples, channels, trace.MapItem.channel, n);
    const int64_t start = block ? block - RawBuffer : -1;
    previewed_.push_back({i, start, trace.MapItem.polarity < 0, trace.Note});
    if (!block || !alone) continue;
    blocks.push_back(start);
    for (unsigned j = 0; j < n && alone; ++j) {
      const double v = trace.Samples[j];
      alone = v >= INT32_MIN && v <= INT32_MAX && v == static_cast<double>(static_cast<int32_t>(v));
    }
  }
  std::sort(blocks.begin(), blocks.end());
  if (std::adjacent_find(blocks.begin(), blocks.end()) != blocks.end()) alone = false;
  for (const PreviewTrace& p : previewed_) {
    Trace& trace = *traces.Item(p.index);
    trace.Note = StackNote(trace.MapItem.channel);
    ++trace.StackCount;
    if (p.block < 0) continue;
    const unsigned n = trace.GetSampleCount();
    double* samples = trace.Samples.data();
    int32_t* block = RawBuffer + p.block;
    if (alone) {
      // The shot into the trace, the trace's stack into the shot's place.
      for (unsigned j = 0; j < n; ++j) {
        const double stack = samples[j];
        samples[j] = p.subtract ? -static_cast<double>(block[j]) : static_cast<double>(block[j]);
        block[j] = static_cast<int32_t>(stack);
      }
    } else {
      AddBlock(samples, block, n, p.subtract);
    }
  }
  preview_ = alone ? Preview::Alone : Preview::OnTop;
  if (!alone) wxLogMessage("The stack exceeds 32 bits: the shot is shown stacked");
}

void AcquisitionController::RestoreStack(TraceArray& traces) {
  wxLogMessage("Restoring stack contents");
  const Preview preview = preview_;
  preview_ = Preview::None;
  if ((preview != Preview::Alone && preview != Preview::OnTop) || &traces != previewTraces_) {
    previewed_.clear();
    return;
  }
  for (const PreviewTrace& p : previewed_) {
    if (p.index >= traces.GetCount()) continue;
    Trace& trace = *traces.Item(p.index);
    if (!previewAccepted_) {
      trace.Note = p.note;
      if (trace.StackCount > 0) --trace.StackCount;
    }
    if (p.block < 0) continue;
    double* samples = trace.Samples.data();
    const int32_t* block = RawBuffer + p.block;
    const unsigned n = trace.GetSampleCount();
    if (preview == Preview::Alone) {
      // The traces hold the shot, the buffer their stacks.
      if (previewAccepted_) {
        for (unsigned j = 0; j < n; ++j) samples[j] += block[j];
      } else {
        for (unsigned j = 0; j < n; ++j) samples[j] = block[j];
      }
    } else if (!previewAccepted_) {
      AddBlock(samples, block, n, !p.subtract);
    }
  }
  previewed_.clear();
  previewed_.shrink_to_fit();
  // The answer is given: what was kept for it goes back.
  ReleaseRawBuffer();
}

void AcquisitionController::AddToSavedStack(TraceArray& traces) {
  wxLogMessage("Adding to saved stack");
  if (&traces == previewTraces_ && IsPreviewPending()) previewAccepted_ = true;
}
