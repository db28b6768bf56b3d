// What the real-program survey tests share: the settings of records saved after one shot each,
// and a record file read back once it is whole.
#pragma once

#include <wx/fileconf.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/RealQuarlo.h"
#include "support/RecordFile.h"

namespace real_survey {

// Records of `samples` samples at 1 ms, each saved after its one shot and armed again by the
// operator, written into the program's settings with its working folder.
inline void WriteOneShotRecords(wxFileConfig& settings, const quarlo_test::RealQuarlo& quarlo,
                                int samples) {
  settings.Write("/Settings/WorkingDir", wxString::FromUTF8(quarlo.work));
  AcquisitionSetup setup;
  setup.SampleInterval = 1000;
  setup.NoOfSamples = samples;
  setup.NoOfStacks = 1;
  setup.StackingMode = STACK_AUTO;
  setup.RearmMode = REARM_MANUAL;
  setup.ChannelCalibratedDCRemoval = true;
  setup.NoiseMonitorEnabled = 0;
  setup.Save(&settings);
}

// The record file once it reads whole with `traces` traces within `ms` (it may still be being
// written when it appears); null otherwise.
inline std::unique_ptr<SeismicRecord> ReadWhenWritten(const std::string& path, unsigned traces,
                                                      int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) {
      auto record = quarlo_test::ReadRecordFile(path);
      if (record && record->Traces->GetCount() == traces) return record;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

}  // namespace real_survey
