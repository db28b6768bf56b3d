// Fixture of the record-model tests: a settings file made the global configuration, and the
// SystemConfig values the tests change (channels, samples per trace, record number, calibration)
// restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>

#include <string>

#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "support/TempHome.h"

class RecordModelTest : public testing::Test {
 protected:
  void SetUp() override {
    SystemConfig* config = SystemConfig::GetInstance();
    channels_ = config->NumberOfChannels;
    maxSamples_ = config->MaxSamplesPerTrace;
    recordNumber_ = config->RecordNumber;
    config->NumberOfChannels = 24;
    config->MaxSamplesPerTrace = 1000;
    dir_ = quarlo_test::MakeTempDir("record-model");
  }
  void TearDown() override {
    UnsetGlobal();
    SystemConfig* config = SystemConfig::GetInstance();
    config->NumberOfChannels = channels_;
    config->MaxSamplesPerTrace = maxSamples_;
    config->RecordNumber = recordNumber_;
    config->SetGeophoneChannels(0);
    for (int c = 0; c < SystemConfig::kMaxChannels; ++c) config->SetChannelCalibration(c, 1.0);
  }

  // A settings file in the test's folder becomes the global configuration.
  wxConfigBase* SetGlobal(const std::string& name = "Quarlo.txt") {
    UnsetGlobal();
    global_ = OpenSettingsFile(dir_ + "/" + name).release();
    wxConfigBase::Set(global_);
    return global_;
  }
  void UnsetGlobal() {
    delete wxConfigBase::Set(nullptr);
    global_ = nullptr;
  }
  // The text of a key of the global configuration; "<absent>" when it is not there.
  wxString GlobalValue(const wxString& group, const wxString& key) const {
    wxString value = "<absent>";
    if (global_) {
      ConfigPathScope scope(*global_, group);
      SettingsValues::ReadText(*global_, key, &value);
    }
    return value;
  }
  void SetGlobalValue(const wxString& group, const wxString& key, const wxString& value) {
    ConfigPathScope scope(*global_, group);
    global_->Write(key, value);
  }

  const std::string& Dir() const { return dir_; }

 private:
  int channels_ = 24, maxSamples_ = 480000, recordNumber_ = 1;
  std::string dir_;
  wxConfigBase* global_ = nullptr;
};
