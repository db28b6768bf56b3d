// The SEG-2 reader's fuzz target: one input read as a whole record and as a one-trace file.
// The corpus under tests/data/seg2_corpus replays through it in the test suite; fuzz/seg2_fuzz.cpp
// wraps it for libFuzzer.
#pragma once

#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

namespace seg2test {

struct FuzzResult {
  StatusCode recordStatus = 0;
  StatusCode traceStatus = 0;
  size_t samplesHeld = 0;  // samples in the record and the trace after reading
};

inline FuzzResult Seg2FuzzOne(const uint8_t* data, size_t size) {
  FuzzResult result;
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  {
    wxMemoryInputStream in(data, size);
    SEG2_File file(&in, nullptr, false);
    result.recordStatus = file.Read(record.get());
  }
  for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
    result.samplesHeld += record->Traces->Item(i)->Samples.size();
  }
  Trace trace(record->Traces.get(), 1, 0);
  {
    wxMemoryInputStream in(data, size);
    SEG2_File file(&in, nullptr, false);
    result.traceStatus = file.ReadTrace(&trace, record.get());
  }
  result.samplesHeld += trace.Samples.size();
  return result;
}

}  // namespace seg2test
