// The acquisition window's heap through a whole cycle, in the real main window on simulated data
// at the instrument's largest record (60 traces x 480000 samples, 230.4 MB of doubles): the
// window opened, armed, shots stacked or answered, the record saved and armed again, and the next
// record's first shot. At no moment may the heap the window added exceed 2.1 times the record's
// doubles: the record, the shot's raw samples and the views' picture fit, a second record does
// not. The stack just saved stays on screen until the next shot's samples come, as the file holds
// it. Each stacking mode runs in a process of its own.
#include <gtest/gtest.h>

#include <wx/config.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/State.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"
#include "support/HeapWatch.h"
#include "support/RecordFile.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr unsigned kTraces = 60;
constexpr int kSamples = 480000;
constexpr double kRecordBytes = double(kTraces) * kSamples * 8;
constexpr double kBound = 2.1;

class AcquisitionMemory : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (!HeapWatch::Available()) GTEST_SKIP() << "the heap is the sanitizer's";
    fs::current_path(dir);  // records are saved into the working folder: the test's own
    SystemConfig* system = SystemConfig::GetInstance();
    system->NumberOfChannels = kTraces;
    system->MaxSamplesPerTrace = kSamples;
    system->SaveDataAsFloat = false;
  }

  void TearDown() override {
    if (window) {
      AcquisitionLink::PostEvent(window, EVENT_CANCEL);
      RunUntil([&] { return window->GetStateId() <= NOT_ARMED; }, 10000);
    }
    MainWindowFixture::TearDown();
    AcquisitionController::GetInstance()->Simulated = false;
  }

  // A new acquisition on simulated data in `mode`, armed again after every save; `stacks` shots
  // make a record that saves itself (0: the operator saves). The heap is counted from before the
  // window opens.
  void Open(int mode, int stacks) {
    MakeFrame();
    AcquisitionSetup& setup = frame->acquisitionSetup;
    setup.NoOfSamples = kSamples;
    setup.NoOfStacks = stacks;
    setup.StackingMode = mode;
    setup.RearmMode = REARM_AUTO;
    setup.NoiseMonitorEnabled = 0;
    frame->cableLayout.NrOfActiveTraces = kTraces;
    frame->cableLayout.MeasureMode = MEASURE_STANDARD;
    frame->Save(wxConfigBase::Get());
    AcquisitionController::GetInstance()->Simulated = true;
    PumpEvents(100);
    base = HeapWatch::InUse();
    heap.ResetPeak();
    wxCommandEvent command(wxEVT_MENU, wxID_NEW);
    command.SetInt(QuarloFrame::kNewWithoutDialog);
    frame->ProcessWindowEvent(command);
    ASSERT_TRUE(RunUntil([&] {
      window = frame->FindAcquisitionFrame();
      return window && window->GetStateId() == IDLE;
    }, 30000));
    ASSERT_EQ(window->record->Traces->GetCount(), kTraces);
    PumpEvents(200);
    Step("the window opened");
  }

  // The heap's peak since the last step, and the heap now, over the record's doubles.
  void Step(const std::string& step) {
    PumpEvents(100);
    const double peak = (heap.Peak() - base) / kRecordBytes;
    const double now = (HeapWatch::InUse() - base) / kRecordBytes;
    std::printf("%-36s heap %.2f, peak %.2f x the record's doubles\n", step.c_str(), now, peak);
    EXPECT_LE(peak, kBound) << step;
    heap.ResetPeak();
  }

  int SavedRecords() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(frame->WorkingFolder().utf8_string())) {
      n += entry.path().extension() == ".sg2";
    }
    return n;
  }

  bool Arm() {
    if (window->GetStateId() == ARMED) return true;
    AcquisitionLink::PostEvent(window, EVENT_ARM);
    return RunUntil([&] { return window->GetStateId() == ARMED; }, 30000);
  }

  // A simulated shot: stacked and armed again (automatic stacking, also through the save the
  // last shot of a stack brings), or shown for the answer (preview stacking).
  bool Shoot() {
    const uint32_t shots = AcquisitionController::GetInstance()->ShotCount;
    const int saved = SavedRecords();
    if (!Arm()) return false;
    AcquisitionLink::PostEvent(window, EVENT_TEST_SIGNAL);
    if (window->setup->StackingMode == STACK_PREVIEW) {
      return RunUntil([&] { return window->GetStateId() == DATA_PENDING; }, 60000);
    }
    return RunUntil([&] {
      return window->GetStateId() == ARMED &&
             (AcquisitionController::GetInstance()->ShotCount > shots || SavedRecords() > saved);
    }, 60000);
  }

  bool Answer(int event) {
    AcquisitionLink::PostEvent(window, event);
    return RunUntil([&] { return window->GetStateId() == ARMED; }, 30000);
  }

  // After a save: the views show the stack just saved, as the file holds it, while the record
  // starts again empty. The file is read back outside the measured steps.
  void ExpectTheSavedStackShown(uint32_t stackCount) {
    TraceArray* shown = window->recordView->Traces();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, window->record->Traces.get()) << "the record is shown, not the stack just saved";
    EXPECT_TRUE(window->record->Traces->IsClear());
    fs::path file;
    for (const auto& entry : fs::directory_iterator(frame->WorkingFolder().utf8_string())) {
      if (entry.path().extension() == ".sg2") file = entry.path();
    }
    const std::unique_ptr<SeismicRecord> saved = ReadRecordFile(file.string());
    ASSERT_NE(saved, nullptr) << file;
    ASSERT_EQ(shown->GetCount(), saved->Traces->GetCount());
    for (unsigned t = 0; t < shown->GetCount(); ++t) {
      const Trace& on = *shown->Item(t);
      const Trace& in = *saved->Traces->Item(t);
      EXPECT_EQ(on.StackCount, stackCount) << t;
      EXPECT_EQ(in.StackCount, stackCount) << t;
      ASSERT_EQ(on.Samples.size(), in.Samples.size()) << t;
      EXPECT_TRUE(on.Samples == in.Samples) << "trace " << t + 1 << " differs from its file";
    }
  }

  // The next shot's samples are in: the views show the record, one shot deep.
  void ExpectTheRecordShown() {
    EXPECT_EQ(window->recordView->Traces(), window->record->Traces.get());
    EXPECT_EQ(window->record->Traces->Item(0)->StackCount, 1u);
    EXPECT_EQ(window->record->Traces->Item(0)->GetSampleCount(), static_cast<unsigned>(kSamples));
  }

  HeapWatch heap;
  double base = 0;
  AcquisitionViewFrame* window = nullptr;
};

TEST_F(AcquisitionMemory, AutomaticStackingSaveAndTheNextShot) {
  ASSERT_NO_FATAL_FAILURE(Open(STACK_AUTO, 3));
  ASSERT_TRUE(Arm());
  Step("armed");
  ASSERT_TRUE(Shoot());
  Step("a shot stacked, armed again");
  ASSERT_TRUE(Shoot());
  Step("a second shot");
  ASSERT_TRUE(Shoot());
  ASSERT_EQ(SavedRecords(), 1);
  Step("the third: saved, armed again");
  ASSERT_NO_FATAL_FAILURE(ExpectTheSavedStackShown(3));
  heap.ResetPeak();
  ASSERT_TRUE(Shoot());
  Step("the next record's first shot");
  ExpectTheRecordShown();
}

TEST_F(AcquisitionMemory, PreviewStackingAnswersSaveAndTheNextShot) {
  ASSERT_NO_FATAL_FAILURE(Open(STACK_PREVIEW, 0));
  ASSERT_TRUE(Arm());
  Step("armed");
  ASSERT_TRUE(Shoot());
  Step("a shot awaiting the answer");
  ASSERT_TRUE(Answer(EVENT_ACCEPT));
  Step("accepted, armed again");
  ASSERT_TRUE(Shoot());
  Step("a second shot awaiting the answer");
  ASSERT_TRUE(Answer(EVENT_REJECT));
  Step("rejected, armed again");
  ASSERT_TRUE(Shoot() && Answer(EVENT_ACCEPT));
  Step("a third shot accepted");
  // F3 while armed: the program saves and arms again.
  AcquisitionLink::PostEvent(window, EVENT_SAVE);
  ASSERT_TRUE(RunUntil([&] { return SavedRecords() == 1 && window->GetStateId() == ARMED; }, 60000));
  Step("saved (F3), armed again");
  ASSERT_NO_FATAL_FAILURE(ExpectTheSavedStackShown(2));
  heap.ResetPeak();
  ASSERT_TRUE(Shoot());
  Step("the next record's first shot shown");
  ASSERT_TRUE(Answer(EVENT_ACCEPT));
  Step("accepted");
  ExpectTheRecordShown();
}

}  // namespace
