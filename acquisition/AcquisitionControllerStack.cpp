// Arming, the transfer of a shot into the raw buffer and stacking it into the record's traces
// (the last shot can be taken off once), and the saved copy of the stack for preview stacking.
#include <wx/log.h>

#include <algorithm>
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

// Copies a trace's contents while each trace stays owned by its own array.
void CopyTrace(Trace& to, const Trace& from) {
  TraceArray* owner = to.Owner;
  to.Assign(from);
  to.Owner = owner;
}

}  // namespace

bool AcquisitionController::Arm() {
  if (Simulated) return true;
  if (!DriverOpen) return false;
  if ((getStatus(nullptr) & STATUS_BOARDS_ONLINE) == 0) return false;
  if (getArmState()) return false;
  wxLogMessage("setArmState(true);");
  setArmState(true);
  armGiven_ = true;
  return true;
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

bool AcquisitionController::TransferData() {
  uint64_t needed = 0;
  if (Simulated) {
    const TraceArray* traces = Record ? Record->Traces.get() : nullptr;
    if (traces && traces->GetCount() > 0) {
      needed = static_cast<uint64_t>(traces->GetCount()) * traces->Item(0)->GetSampleCount() * 4ull;
    }
    if (needed > 0x7FFFFFFFull) {
      wxLogMessage("Transfer of %llu bytes refused", static_cast<unsigned long long>(needed));
      return false;
    }
  } else {
    if (!DriverOpen) return false;
    const int size = getMinimumDataBufferSizeForAllChannels();
    // The size comes from the server: only a size the instrument can really send is allocated.
    if (size <= 0 || static_cast<uint64_t>(size) > MaxTransferBytes()) {
      wxLogMessage("Transfer size of %d bytes refused", size);
      return false;
    }
    needed = static_cast<uint64_t>(size);
  }
  // The buffer has the size of the set-up in use: a smaller shot does not keep a larger one.
  if (RawBuffer && RawBufferSize != needed) {
    std::free(RawBuffer);
    RawBuffer = nullptr;
    RawBufferSize = 0;
  }
  if (!RawBuffer && needed > 0) {
    RawBuffer = static_cast<int32_t*>(std::malloc(needed));
    if (!RawBuffer) {
      wxLogMessage("Memory memory allocation failed.");
      return false;
    }
    RawBufferSize = static_cast<uint32_t>(needed);
  }
  LastShotDeletable = false;
  if (RawBuffer) std::memset(RawBuffer, 0, RawBufferSize);
  int count = 0;
  if (Simulated) {
    count = RawBuffer ? GenerateSimulatedData(Record) : 0;
  } else {
    count = getDataForAllChannels(RawBuffer, static_cast<int>(RawBufferSize));
  }
  wxLogMessage("Transferred %d bytes", count);
  return count > 0;
}

bool AcquisitionController::StackData(TraceArray& traces) {
  if (!IsAvailable()) return false;
  int channels = 0;
  if (Simulated) {
    channels = Record ? static_cast<int>(Record->Traces->GetCount()) : 0;
  } else {
    channels = ChannelCount();
  }
  stackedChannels_ = channels;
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
  // Only preview stacking uses the saved stack, and SaveStack sizes it to the record it copies:
  // a new record starts without one.
  SavedStack.Clear();
  ShotCount = 0;
  // A record without stacked data has no shot to take off: the last shot's samples are not
  // kept for it (the next transfer allocates them again).
  if (!record || record->Traces->IsClear()) ReleaseRawBuffer();
}

void AcquisitionController::ReleaseRawBuffer() {
  std::free(RawBuffer);
  RawBuffer = nullptr;
  RawBufferSize = 0;
  LastShotDeletable = false;
}

void AcquisitionController::SaveStack(TraceArray& traces) {
  wxLogMessage("Saving stack contents");
  SavedStack.Resize(traces.GetCount(), 0);
  for (unsigned i = 0; i < traces.GetCount(); ++i) CopyTrace(*SavedStack.Item(i), *traces.Item(i));
}

void AcquisitionController::RestoreStack(TraceArray& traces) {
  wxLogMessage("Restoring stack contents");
  const unsigned count = std::min(traces.GetCount(), SavedStack.GetCount());
  for (unsigned i = 0; i < count; ++i) CopyTrace(*traces.Item(i), *SavedStack.Item(i));
  SavedStack.Clear();
}

void AcquisitionController::AddToSavedStack(TraceArray& traces) {
  wxLogMessage("Adding to saved stack");
  const unsigned count = std::min(traces.GetCount(), SavedStack.GetCount());
  for (unsigned i = 0; i < count; ++i) {
    Trace& saved = *SavedStack.Item(i);
    if (!saved.MapItem.stack) continue;
    const Trace& trace = *traces.Item(i);
    const size_t n = std::min(saved.Samples.size(), trace.Samples.size());
    for (size_t j = 0; j < n; ++j) saved.Samples[j] += trace.Samples[j];
    ++saved.StackCount;
  }
}
