// A SEG-2 record file read back whole for a test, or null when it cannot be opened or read.
#pragma once

#include <wx/wfstream.h>

#include <memory>
#include <string>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"

namespace quarlo_test {

inline std::unique_ptr<SeismicRecord> ReadRecordFile(const std::string& path) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  wxFFileInputStream in(path, "rb");
  if (!in.IsOk()) return nullptr;
  SEG2_File reader(&in, nullptr, false);
  if (reader.Read(record.get()) != STATUS_OK) return nullptr;
  return record;
}

}  // namespace quarlo_test
