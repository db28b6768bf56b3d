// The fixture of the controller tests: a fresh fake driver and a fresh controller per test, the
// log captured, and the prompt's boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "acquisition/support/LogCapture.h"

namespace acq_test {

// The boxes shown, as "caption|text".
class RecordingPrompt : public AcquisitionPrompt {
 public:
  void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) override {
    boxes.push_back((caption + "|" + text).utf8_string());
    icons.push_back(icon);
  }
  bool AskYesNo(const wxString& text, const wxString& caption) override {
    boxes.push_back((caption + "|" + text).utf8_string());
    icons.push_back(PromptIcon::Question);
    return false;
  }
  std::vector<std::string> boxes;
  std::vector<PromptIcon> icons;
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    previousPrompt_ = SetAcquisitionPrompt(&prompt);
  }
  void TearDown() override {
    AcquisitionController::DestroyInstanceForTests();
    SetAcquisitionPrompt(previousPrompt_);
  }

  // The controller with the fake driver opened and the calls of the opening forgotten.
  AcquisitionController* OpenController() {
    AcquisitionController* c = AcquisitionController::GetInstance();
    fake_kestrane::ClearCalls();
    log.Clear();
    return c;
  }

  LogCapture log;
  RecordingPrompt prompt;

 private:
  AcquisitionPrompt* previousPrompt_ = nullptr;
};

}  // namespace acq_test
