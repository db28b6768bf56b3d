// The owning list of a record's traces and the group "/TraceMap".
#include "records/TraceArray.h"

#include <wx/config.h>
#include <wx/log.h>

#include <algorithm>
#include <cfloat>

#include "records/NumberList.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

TraceArray::~TraceArray() {
  // An array can stand on either side of a loan. As the copies, it gives the samples back while
  // its traces still exist, since members are destroyed only after this body; as the lender, it
  // clears the copies' pointer, which would otherwise dangle when they end later.
  if (lender_) lender_->ReclaimSamples();
  if (borrower_) borrower_->lender_ = nullptr;
}

bool TraceArray::Append(std::unique_ptr<Trace> trace) {
  if (!trace || Traces.size() >= MaxTraces) return false;
  trace->Owner = this;
  Traces.push_back(std::move(trace));
  return true;
}

void TraceArray::Clear() {
  // Only a configuration that is set gets the map: none is made behind the caller's back.
  SaveTraceMap(wxConfigBase::Get(false));
  // borrower_ is not touched here, so a loan outlives the traces it was taken from and Resize can
  // still see it.
  Traces.clear();
}

void TraceArray::Resize(unsigned count, int sampleCount) {
  Clear();
  if (count > MaxTraces) {
    wxLogMessage("TraceArray: %u traces requested, limited to %u", count, MaxTraces);
    count = MaxTraces;
  }
  const int maxSamples = std::max(0, SystemConfig::GetInstance()->MaxSamplesPerTrace);
  if (sampleCount > maxSamples) {
    wxLogMessage("TraceArray: %d samples per trace requested, limited to %d", sampleCount,
                 maxSamples);
    sampleCount = maxSamples;
  }
  Traces.reserve(count);
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  if (SamplesLent()) lentSampleCount_ = static_cast<size_t>(std::max(sampleCount, 0));
  const int made = SamplesLent() ? 0 : sampleCount;
  for (unsigned i = 1; i <= count; ++i)
    Traces.push_back(std::make_unique<Trace>(this, static_cast<int>(i), made));
  LoadTraceMap(wxConfigBase::Get(false));
}

std::unique_ptr<TraceArray> TraceArray::LendSamples() {
  // With asLent set, an earlier loan brings back the samples themselves rather than zeros, so that
  // there is something to lend again.
  ReclaimSamples(true);
  auto copies = std::make_unique<TraceArray>();
  copies->TraceFilesDirectory = TraceFilesDirectory;
  copies->TraceFileCount = TraceFileCount;
  copies->ProjectUuid = ProjectUuid;
  lentSampleCount_ = Traces.empty() ? 0 : Traces[0]->Samples.size();
  for (auto& trace : Traces) {
    // The samples go first, so that the copy of the trace copies none.
    SampleVector samples;
    samples.swap(trace->Samples);
    auto copy = std::make_unique<Trace>(*trace);
    copy->Samples.swap(samples);
    // Append also points the copy's Owner at the new array; copying the trace had left it at this
    // one.
    copies->Append(std::move(copy));
  }
  borrower_ = copies.get();
  copies->lender_ = this;
  return copies;
}

void TraceArray::ReclaimSamples(bool asLent) {
  TraceArray* copies = borrower_;
  if (!copies) return;
  // Both links are cut before any samples move, so the later end of the copies no longer reaches
  // back into this array.
  borrower_ = nullptr;
  copies->lender_ = nullptr;
  for (size_t i = 0; i < Traces.size(); ++i) {
    Trace& trace = *Traces[i];
    // A trace given samples of its own meanwhile keeps them.
    if (!trace.Samples.empty()) continue;
    // Copies are matched by position, and Resize may have changed the number of traces since. A
    // trace past the last copy finds nothing to take and, with asLent set, stays empty.
    if (i < copies->Traces.size()) {
      SampleVector& lent = copies->Traces[i]->Samples;
      if (!copies->keepsLentSamples_) {
        trace.Samples.swap(lent);
      } else if (asLent) {
        trace.Samples = lent;
      }
    }
    if (!asLent) trace.Samples.assign(lentSampleCount_, 0.0);
  }
}

size_t TraceArray::ShotSampleCount() const {
  if (SamplesLent()) return lentSampleCount_;
  return Traces.empty() ? 0 : Traces[0]->Samples.size();
}

void TraceArray::SaveTraceMap(wxConfigBase* config) const {
  if (!config) return;
  {
    ConfigPathScope group(*config, "/TraceMap");
    for (size_t p = 0; p < Traces.size(); ++p) {
      const TraceMapItem& item = Traces[p]->MapItem;
      // The key is the position, not Number. Entries past the current count are not removed: going
      // from 48 traces to 24 leaves 25 to 48 stored, to be found by a later Resize to 48.
      SettingsValues::WriteText(*config, TextCodec::CFormat("Trace-%zu", p + 1),
                                TextCodec::CFormat("%d,%d,%d,%d", item.channel, item.polarity,
                                                   item.stack ? 1 : 0, item.on ? 1 : 0));
    }
  }
  config->Flush();
}

void TraceArray::LoadTraceMap(wxConfigBase* config) {
  if (!config) return;
  ConfigPathScope group(*config, "/TraceMap");
  for (size_t p = 0; p < Traces.size(); ++p) {
    const int position = static_cast<int>(p + 1);
    wxString text;
    // Position 5 without an entry is read as 5,1,1,1: channel 5, polarity 1, stacked and on.
    if (!SettingsValues::ReadText(*config, TextCodec::CFormat("Trace-%d", position), &text))
      text = TextCodec::CFormat("%d,1,1,1", position);
    int values[4];
    // An entry that does not scan as four numbers leaves the item as it is; after Resize that is
    // the constructor's, with the trace number as channel.
    if (ScanIntList(text, ',', values, 4) != 4) continue;
    TraceMapItem& item = Traces[p]->MapItem;
    item.channel = values[0];
    item.polarity = values[1] < 1 ? -1 : 1;
    item.stack = values[2] != 0;
    item.on = values[3] != 0;
  }
}

void TraceArray::ClearTrace(uint16_t index) {
  if (index < Traces.size()) Traces[index]->ClearData();
}

void TraceArray::ClearAll() {
  for (auto& trace : Traces) trace->ClearData();
}

bool TraceArray::IsClear() const {
  return std::all_of(Traces.begin(), Traces.end(), [](const std::unique_ptr<Trace>& trace) {
    return trace->FromFile || trace->StackCount == 0;
  });
}

double TraceArray::GetMaxAbs() const {
  double result = 0;
  for (const auto& trace : Traces) result = std::max(result, trace->GetMaxAbs());
  return result;
}

double TraceArray::GetMinDelay() const {
  double result = DBL_MAX;
  for (const auto& trace : Traces) result = std::min(result, trace->Delay);
  return result;
}

double TraceArray::GetMaxEndTime() const {
  double result = DBL_MIN;
  for (const auto& trace : Traces) {
    // The end lies one interval past the last sample: 1000 samples of 0.001 s with a delay of -0.1
    // s end at 0.9 s.
    const double end = trace->Samples.size() * trace->SampleInterval + trace->Delay;
    result = std::max(result, end);
  }
  return result;
}

Trace* TraceArray::ShiftTraces(int direction) {
  const size_t n = Traces.size();
  if (n == 0 || (direction != 0 && direction != 1)) return nullptr;
  Trace* cleared = nullptr;
  if (direction == 1) {
    // Runs from the far end so that each source is read before it is overwritten: A B C becomes A
    // A B. Going upward would spread A over all three.
    for (size_t i = n - 1; i >= 1; --i) Traces[i]->Assign(*Traces[i - 1]);
    cleared = Traces[0].get();
  } else {
    for (size_t i = 0; i + 1 < n; ++i) Traces[i]->Assign(*Traces[i + 1]);
    cleared = Traces[n - 1].get();
  }
  // The contents were copied, not moved, so the trace left over still holds its old note, pick and
  // locations after ClearData.
  cleared->ClearData();
  cleared->Number = 0;
  return cleared;
}
