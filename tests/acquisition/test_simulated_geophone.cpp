// Simulated shots (onsets by channel or project position, noise bounds, traces of unequal
// length) and the geophone test's driver sequence with each of its failure exits.
#include <algorithm>

#include "ControllerTest.h"

using acq_test::ControllerTest;
using fake_kestrane::Calls;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Strings = std::vector<std::string>;

namespace {

// Drives the acquisition controller in two ways: simulated shots, whose samples are read straight
// from RawBuffer, and the geophone test, whose driver calls, waits, log lines and prompt boxes are
// compared with fixed expectations. A test scripts the fake driver first where the opening
// matters, then opens the controller, then hands it a record or traces from MakeRecord. The fake
// driver's script is shared state, so the test that runs several cases resets it before each one.
constexpr int kNoiseMin = -2499;
constexpr int kNoiseMax = 2500;

// A record of `count` traces of `samples` samples on channels 1..count.
std::unique_ptr<SeismicRecord> MakeRecord(int count, int samples, bool project = false) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, project);
  record->Traces->Resize(static_cast<unsigned>(count), samples);
  for (int i = 0; i < count; ++i) record->Traces->Item(i)->MapItem = TraceMapItem(i + 1, 1, true, true);
  return record;
}

// Index of the first sample of a block louder than any noise; -1 when there is none.
int FirstSignal(const int32_t* block, int n) {
  for (int j = 0; j < n; ++j) {
    // Both limits still count as noise: 2500 is passed over, 2501 is a signal.
    if (block[j] < kNoiseMin || block[j] > kNoiseMax) return j;
  }
  return -1;
}

AcquisitionSetup TestSetup() {
  AcquisitionSetup setup;
  // In microseconds: 500 samples at 1000 make half a second of record.
  setup.SampleInterval = 1000;
  return setup;
}

// The calls of `calls` whose names are in `names`, in order.
Strings Only(const Strings& calls, const Strings& names) {
  Strings kept;
  for (const std::string& call : calls) {
    // The name is compared whole, up to the bracket, and the call is kept with its arguments:
    // "setArmState(0)" matches "setArmState" and stays "setArmState(0)".
    if (std::find(names.begin(), names.end(), call.substr(0, call.find('('))) != names.end()) {
      kept.push_back(call);
    }
  }
  return kept;
}

class GeophoneTest : public ControllerTest {
 protected:
  // The controller with waits that only count.
  AcquisitionController* Controller() {
    AcquisitionController* c = OpenController();
    // The function captures the fixture, so the controller must not wait once the fixture is gone.
    c->SetSleepFunction([this](int ms) { waits.push_back(ms); });
    return c;
  }
  // Waits in milliseconds, in order; opening another controller does not clear them.
  std::vector<int> waits;
};

}  // namespace

TEST_F(ControllerTest, ASimulatedShotArrivesLaterOnEachChannelOverNoise) {
  // Scripted before the controller opens, so that the shot has to come about without a driver.
  Configure([](Script& s) { s.openSucceeds = false; });
  AcquisitionController* c = OpenController();
  c->Simulated = true;
  auto record = MakeRecord(24, 1000);
  c->SetRecord(AcquisitionSetup(), record.get());

  ASSERT_TRUE(c->TransferData());
  // 24 traces of 1000 samples at 4 bytes each.
  EXPECT_EQ(c->RawBufferSize, 96000u);
  EXPECT_TRUE(log.Contains("Transferred 96000 bytes"));
  // The wavelet is zero at its onset and far above the noise one sample later.
  EXPECT_EQ(FirstSignal(c->RawBuffer, 1000), 36) << "channel 1: onset 35";
  // Blocks lie one after the other in channel order, so channel 24 starts 23 blocks in; its onset
  // is 15 * 24 + 20 = 380.
  EXPECT_EQ(FirstSignal(c->RawBuffer + 23 * 1000, 1000), 381) << "channel 24: onset 380";

  int low = 0, high = 0;
  for (int i = 0; i < 24; ++i) {
    const int32_t* block = c->RawBuffer + i * 1000;
    const int onset = 15 * (i + 1) + 20;
    // The onset sample is included because the wavelet adds nothing there: channel 1 is checked
    // from 0 to 35.
    for (int j = 0; j <= onset; ++j) {
      ASSERT_GE(block[j], kNoiseMin) << i << " " << j;
      ASSERT_LE(block[j], kNoiseMax) << i << " " << j;
      low = std::min(low, block[j]);
      high = std::max(high, block[j]);
    }
  }
  // Being within the limits is not enough, as silence would pass too: over the 5004 samples
  // checked, the noise has to come near both ends.
  EXPECT_LT(low, -2400);
  EXPECT_GT(high, 2400);
  EXPECT_TRUE(Calls().empty()) << "no driver call in simulation";
}

TEST_F(ControllerTest, AProjectRecordPlacesTheOnsetByTraceFilePosition) {
  AcquisitionController* c = OpenController();
  c->Simulated = true;
  auto record = MakeRecord(24, 1000, true);
  record->Traces->TraceFileCount = 100;  // onset of trace 0 at 1520: beyond its 1000 samples
  c->SetRecord(AcquisitionSetup(), record.get());
  ASSERT_TRUE(c->TransferData());
  // The search runs over all 24 blocks at once, so a wavelet in a later trace would be found as
  // well.
  EXPECT_EQ(FirstSignal(c->RawBuffer, 24 * 1000), -1);
}

TEST_F(ControllerTest, TracesOfUnequalLengthStayInsideTheBufferSizedFromTheFirst) {
  AcquisitionController* c = OpenController();
  c->Simulated = true;
  auto record = MakeRecord(3, 100);
  // The middle block starts at sample 100 of a 300-sample buffer, so writing this trace's full
  // 1000 samples would run past the end.
  record->Traces->Item(1)->Samples.resize(1000);
  c->SetRecord(AcquisitionSetup(), record.get());
  ASSERT_TRUE(c->TransferData());
  EXPECT_EQ(c->RawBufferSize, 1200u);
  EXPECT_TRUE(log.Contains("Transferred 1200 bytes"));

  // No traces: nothing to generate, nothing transferred.
  auto empty = MakeRecord(0, 100);
  c->SetRecord(AcquisitionSetup(), empty.get());
  EXPECT_FALSE(c->TransferData());
  EXPECT_TRUE(log.Contains("Transferred 0 bytes"));
}

TEST_F(GeophoneTest, RunsItsDriverSequenceAndStacksTheShot) {
  Configure([](Script& s) {
    // Four channels of 500 samples give the 8000 bytes requested in the transfer below.
    s.channels = 4;
    s.samplingPolls = 2;
  });
  AcquisitionController* c = Controller();
  auto record = MakeRecord(4, 500);

  ASSERT_TRUE(c->GeophoneTest(TestSetup(), 500, *record->Traces));

  // Other driver calls are filtered out, so this fixes the order of the named ones only. Two polls
  // find sampling still running and the third finds it ended, which is why getSamplingState
  // appears three times before the data is fetched.
  EXPECT_EQ(Only(Calls(), {"getStatus", "setArmState", "setSamplingState", "getSampleIntervalInfo",
                           "setupSampleAcquisition", "setTrigInputMode", "setInputProperties",
                           "setGeophoneTestRelayState", "getArmState", "trig", "getSamplingState",
                           "getDataForAllChannels"}),
            (Strings{"getStatus()", "setArmState(0)", "setSamplingState(0)", "getSampleIntervalInfo(1000)",
                     "setupSampleAcquisition(1000, 500, 0)", "setInputProperties(1, 0, 0)",
                     "setTrigInputMode(0, 0)", "getStatus()", "getArmState()", "setArmState(1)",
                     "setGeophoneTestRelayState(1, 0)", "setGeophoneTestRelayState(1, 1)", "getArmState()",
                     "trig()", "getSamplingState()", "getSamplingState()", "getSamplingState()",
                     "getDataForAllChannels(8000)", "setArmState(0)", "setSamplingState(0)"}));
  // The 200 ms waits belong to the two polls that found sampling running; the poll that finds it
  // ended adds none.
  EXPECT_EQ(waits, (std::vector<int>{500, 500, 200, 200}));
  EXPECT_EQ(log.Count("\tRunning ..."), 2u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(record->Traces->Item(i)->StackCount, 1u);
    // The traces start at zero, so one stacked shot leaves the fake's own values: sample 7 of
    // channel 3 is 3007.
    EXPECT_EQ(record->Traces->Item(i)->Samples[7], (i + 1) * 1000 + 7);
    // Labelled with the anti-alias filter the instrument answered for 1000 us, nothing else on.
    AcquisitionFilter expected;
    expected.AliasFrequency = 400;
    expected.AliasSlope = 48;
    EXPECT_TRUE(record->Traces->Item(i)->Filter == expected) << i;
  }
  EXPECT_TRUE(c->LastShotDeletable);
  EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(GeophoneTest, EachFailureEndsTheTestWithItsLogLine) {
  struct Case {
    const char* name;
    std::function<void(Script&)> script;
    int interval;
    const char* line;
    bool finalDisarm;   // the disarm at the end was sent
    bool anythingSent;  // any driver call after the opening
  };
  // Ordered by how far the test gets. Only the last two cases go beyond arming, so only they
  // expect the closing disarm; a sample interval of 0 fails the set-up without any help from the
  // script.
  const Case cases[] = {
      {"no driver", [](Script& s) { s.openSucceeds = false; }, 1000,
       "Geophone test can't start: device driver not opened.", false, false},
      {"boards offline", [](Script& s) { s.statusFlags = 0; }, 1000,
       "Geophone test can't start: channels are missing.", false, true},
      {"no sample interval", [](Script&) {}, 0, "Geophone test setup failed.", false, true},
      {"set-up refused", [](Script& s) { s.setupAccepted = false; }, 1000, "Geophone test setup failed.",
       false, true},
      {"arm refused", [](Script& s) { s.armed = true, s.disarmIgnored = true; }, 1000,
       "Geophone test arm failed.", false, true},
      {"sampling never ends", [](Script& s) { s.samplingPolls = -1; }, 1000, "Geophone test DMA failed.",
       true, true},
      {"transfer fails", [](Script& s) { s.transferFails = true; }, 1000, "Geophone test DMA failed.", true,
       true},
  };
  for (const Case& tc : cases) {
    fake_kestrane::Reset();
    Configure(tc.script);
    // The controller is a single shared instance: without this, the next case would not get a
    // newly opened one, and openSucceeds matters only at the opening.
    AcquisitionController::DestroyInstanceForTests();
    prompt.boxes.clear();
    waits.clear();
    AcquisitionController* c = Controller();
    auto record = MakeRecord(4, 500);
    AcquisitionSetup setup = TestSetup();
    setup.SampleInterval = tc.interval;

    EXPECT_FALSE(c->GeophoneTest(setup, 500, *record->Traces)) << tc.name;
    EXPECT_EQ(log.Count(tc.line), 1u) << tc.name;
    const Strings calls = Calls();
    EXPECT_EQ(!calls.empty(), tc.anythingSent) << tc.name;
    // The size check comes first because size() - 2 would wrap around on a shorter list. The
    // opening disarm sends the same pair, so only its place at the very end counts.
    const bool disarmedLast =
        calls.size() >= 2 && calls[calls.size() - 2] == "setArmState(0)" && calls.back() == "setSamplingState(0)";
    EXPECT_EQ(disarmedLast, tc.finalDisarm) << tc.name;
    // A failed test must leave the traces without a stacked shot.
    EXPECT_EQ(record->Traces->Item(0)->StackCount, 0u) << tc.name;
  }
}

TEST_F(GeophoneTest, OfflineBoardsAreToldInOneBoxAndNothingIsSent) {
  Configure([](Script& s) { s.statusFlags = 0; });
  AcquisitionController* c = Controller();
  auto record = MakeRecord(4, 500);
  EXPECT_FALSE(c->GeophoneTest(TestSetup(), 500, *record->Traces));
  EXPECT_EQ(Calls(), Strings{"getStatus()"});
  // An assertion that stops the test, since the next checks index the first box.
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0],
            "Measurement boards are not online|All measurement boards must be available\nwhen doing a "
            "geophone test.\n\nMore information is available on the About\npage from the Help menu.");
  EXPECT_EQ(prompt.icons[0], PromptIcon::Error);
}

TEST_F(GeophoneTest, AStuckInstrumentIsGivenUpTenSecondsAfterTheRecordTime) {
  Configure([](Script& s) { s.samplingPolls = -1; });
  AcquisitionController* c = Controller();
  auto record = MakeRecord(4, 500);
  AcquisitionSetup setup = TestSetup();
  setup.SampleInterval = 2000;  // 500 samples: 1 s of record
  EXPECT_FALSE(c->GeophoneTest(setup, 500, *record->Traces));
  int sampling = 0;
  // Only the 200 ms polling waits are added up; the 500 ms waits come before sampling.
  for (int ms : waits) sampling += ms == 200 ? ms : 0;
  // 1 s of record plus 10 s of grace, which is 55 polls of 200 ms.
  EXPECT_EQ(sampling, 11000);
  EXPECT_TRUE(fake_kestrane::CallsNamed("getDataForAllChannels").empty());
}
