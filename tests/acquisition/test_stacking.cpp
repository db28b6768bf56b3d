// Transfer and stacking: the raw buffer's reuse and its bounds, stacking by channel and
// polarity, the notes of a stacked trace, taking the last shot off once, and the answer to a
// previewed shot.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ControllerTest.h"
#include "support/GermanLocale.h"

using acq_test::ControllerTest;
using fake_kestrane::CallsNamed;
using fake_kestrane::Configure;
using fake_kestrane::Script;

namespace {

constexpr int kSamples = 8;

// Traces of kSamples samples with the given channels, each with polarity +1 and stacking on.
std::unique_ptr<TraceArray> TracesOnChannels(std::initializer_list<int> channels) {
  auto traces = std::make_unique<TraceArray>();
  traces->Resize(static_cast<unsigned>(channels.size()), kSamples);
  unsigned i = 0;
  for (int c : channels) {
    Trace& t = *traces->Item(i++);
    t.MapItem = TraceMapItem(c, 1, true, true);
    for (int j = 0; j < kSamples; ++j) t.Samples[j] = 0.5 * j;
  }
  return traces;
}

// Sample j of channel c (from 1) in the fake's transfers.
double Shot(int c, int j) { return c * 1000 + j; }

}  // namespace

TEST_F(ControllerTest, TheRawBufferHasTheSizeOfTheShotInUse) {
  AcquisitionController* c = OpenController();
  Configure([](Script& s) {
    s.sampleCount = 250;
    s.bufferSize = 4000;
  });
  ASSERT_TRUE(c->TransferData());
  EXPECT_EQ(c->RawBufferSize, 4000u);
  EXPECT_NE(c->RawBuffer[999], 0);

  // The same size again: the buffer is reused.
  const int32_t* first = c->RawBuffer;
  ASSERT_TRUE(c->TransferData());
  EXPECT_EQ(c->RawBuffer, first);

  // A smaller set-up does not keep the larger buffer; a larger one gets its own.
  for (const int size : {2000, 8000}) {
    Configure([&](Script& s) {
      s.sampleCount = size / 16;
      s.bufferSize = size;
    });
    ASSERT_TRUE(c->TransferData()) << size;
    EXPECT_EQ(c->RawBufferSize, uint32_t(size));
    EXPECT_EQ(CallsNamed("getDataForAllChannels").back(),
              "getDataForAllChannels(" + std::to_string(size) + ")");
    EXPECT_EQ(log.Count("Transferred " + std::to_string(size) + " bytes"), 1u);
  }
}

TEST_F(ControllerTest, ARecordWithoutStackedDataKeepsNoShotSamples) {
  AcquisitionController* c = OpenController();
  SeismicRecord record(nullptr, 0, false);
  record.Traces->Resize(2, kSamples);
  for (unsigned i = 0; i < 2; ++i) record.Traces->Item(i)->MapItem = TraceMapItem(int(i) + 1, 1, true, true);
  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*record.Traces));
  // Arming again onto stacked data keeps the shot, which can still be taken off.
  c->SetRecord(AcquisitionSetup(), &record);
  ASSERT_NE(c->RawBuffer, nullptr);
  EXPECT_TRUE(c->LastShotDeletable);
  // A cleared record (a saved one starts anew) has nothing to take off: the samples go.
  record.ClearAll();
  c->SetRecord(AcquisitionSetup(), &record);
  EXPECT_EQ(c->RawBuffer, nullptr);
  EXPECT_EQ(c->RawBufferSize, 0u);
  EXPECT_FALSE(c->DeleteFromStack(*record.Traces));
  ASSERT_TRUE(c->TransferData()) << "the next shot allocates them again";
  EXPECT_NE(c->RawBuffer, nullptr);
}

TEST_F(ControllerTest, ArmingMakesTheNextShotsBufferResidentAndKeepsTheLastShot) {
  Configure([](Script& s) {
    s.sampleCount = kSamples;
    s.bufferSize = 24 * kSamples * 4;
  });
  AcquisitionController* c = OpenController();
  c->PrepareTransfer();
  ASSERT_NE(c->RawBuffer, nullptr);
  ASSERT_EQ(c->RawBufferSize, uint32_t(24 * kSamples * 4));
  EXPECT_EQ(std::count(c->RawBuffer, c->RawBuffer + 24 * kSamples, 0), 24 * kSamples);
  // The shot goes into the buffer made ready, not into one beside it.
  const int32_t* ready = c->RawBuffer;
  auto traces = TracesOnChannels({1, 2});
  ASSERT_TRUE(c->TransferData());
  EXPECT_EQ(c->RawBuffer, ready);
  ASSERT_TRUE(c->StackData(*traces));

  // Armed again onto the stack: the last shot stays, and can still be taken off.
  const std::vector<int32_t> shot(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4);
  c->PrepareTransfer();
  EXPECT_EQ(c->RawBuffer, ready);
  EXPECT_EQ(std::vector<int32_t>(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4), shot);
  EXPECT_TRUE(c->LastShotDeletable);

  // While a previewed shot waits, the buffer holds the stacks: arming leaves it as it is.
  ASSERT_TRUE(c->TransferData());
  c->SaveStack(*traces);
  ASSERT_TRUE(c->StackData(*traces));
  ASSERT_TRUE(c->IsPreviewPending());
  const std::vector<int32_t> stacks(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4);
  c->PrepareTransfer();
  EXPECT_EQ(std::vector<int32_t>(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4), stacks);
  c->RestoreStack(*traces);

  // Another set-up: a buffer of its size; a size the instrument cannot send: none, unlogged.
  Configure([](Script& s) { s.bufferSize = 4000; });
  c->PrepareTransfer();
  EXPECT_EQ(c->RawBufferSize, 4000u);
  EXPECT_FALSE(c->LastShotDeletable);
  Configure([](Script& s) { s.bufferSize = -4; });
  log.Clear();
  c->PrepareTransfer();
  EXPECT_EQ(c->RawBufferSize, 4000u);
  EXPECT_FALSE(log.Contains("refused"));
}

TEST_F(ControllerTest, TheFirstShotAfterASaveIsStackedIntoTheSamplesTheSavedStackHeld) {
  Configure([](Script& s) {
    s.channels = 2;
    s.sampleCount = kSamples;
    s.sample = [](int c, int j) { return static_cast<int>(Shot(c + 1, j)); };
  });
  AcquisitionController* c = OpenController();
  SeismicRecord record(nullptr, 0, false);
  record.Traces->Resize(2, kSamples);
  for (unsigned i = 0; i < 2; ++i) record.Traces->Item(i)->MapItem = TraceMapItem(int(i) + 1, 1, true, true);
  c->SetRecord(AcquisitionSetup(), &record);
  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*record.Traces));
  // Saved: the stack keeps the samples on screen while the record starts anew.
  std::unique_ptr<TraceArray> saved = record.Traces->LendSamples();
  const double* storage = saved->Item(1)->Samples.data();
  record.ClearAll();
  record.Traces->Resize(2, kSamples);
  for (unsigned i = 0; i < 2; ++i) record.Traces->Item(i)->MapItem = TraceMapItem(int(i) + 1, 1, true, true);
  c->SetRecord(AcquisitionSetup(), &record);

  ASSERT_TRUE(c->TransferData());
  EXPECT_FALSE(record.Traces->SamplesLent());
  EXPECT_TRUE(saved->Item(1)->Samples.empty());
  ASSERT_TRUE(c->StackData(*record.Traces));
  const Trace& t = *record.Traces->Item(1);
  EXPECT_EQ(t.Samples.data(), storage) << "the shot is stacked into the memory the saved stack held";
  EXPECT_EQ(t.StackCount, 1u);
  for (int j = 0; j < kSamples; ++j) ASSERT_EQ(t.Samples[j], Shot(2, j)) << j;
}

TEST_F(ControllerTest, ATransferThatBringsNothingFailsAndTheLastShotCanNoLongerBeDeleted) {
  AcquisitionController* c = OpenController();
  auto traces = TracesOnChannels({1, 2});
  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*traces));
  ASSERT_TRUE(c->LastShotDeletable);

  Configure([](Script& s) { s.transferFails = true; });
  EXPECT_FALSE(c->TransferData());
  EXPECT_TRUE(log.Contains("Transferred 0 bytes"));
  EXPECT_FALSE(c->LastShotDeletable);
}

TEST_F(ControllerTest, ATransferSizeTheInstrumentCannotSendIsRefusedBeforeAnythingIsAllocated) {
  const int most = 60 * SystemConfig::GetInstance()->MaxSamplesPerTrace * 4;
  AcquisitionController* c = OpenController();
  for (const int size : {0, -4, most + 4, 0x7FFFFFFC}) {
    Configure([&](Script& s) { s.bufferSize = size; });
    fake_kestrane::ClearCalls();
    EXPECT_FALSE(c->TransferData()) << size;
    EXPECT_EQ(c->RawBuffer, nullptr) << size;
    EXPECT_EQ(c->RawBufferSize, 0u) << size;
    EXPECT_TRUE(CallsNamed("getDataForAllChannels").empty()) << size;
    EXPECT_TRUE(log.Contains("Transfer size of " + std::to_string(size) + " bytes refused")) << size;
  }
}

TEST_F(ControllerTest, EachStackedTraceTakesItsChannelsBlockWithItsPolarity) {
  Configure([](Script& s) {
    s.channels = 24;
    s.sampleCount = kSamples;
    s.sample = [](int c, int j) { return static_cast<int>(Shot(c + 1, j)); };
  });
  AcquisitionController* c = OpenController();
  // Channel 5 first and again further on, a reversed channel, channels outside 1..24, a trace
  // that does not stack.
  auto traces = TracesOnChannels({5, 1, 3, 30, -1, 24, 5, 7});
  traces->Item(2)->MapItem.polarity = -1;
  traces->Item(7)->MapItem.stack = false;
  traces->Item(7)->Note = "untouched";

  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*traces));
  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*traces));

  struct Expect {
    double perShot;  // factor of the channel's block added per shot (0: nothing added)
    int channel;
    unsigned stackCount;
  };
  const Expect expected[] = {{1, 5, 2},  {1, 1, 2},  {-1, 3, 2}, {0, 30, 2},
                             {0, -1, 2}, {1, 24, 2}, {1, 5, 2},  {0, 7, 0}};
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    const Trace& t = *traces->Item(i);
    EXPECT_EQ(t.StackCount, expected[i].stackCount) << i;
    for (int j = 0; j < kSamples; ++j) {
      const double shot = expected[i].perShot == 0 ? 0 : Shot(expected[i].channel, j);
      ASSERT_DOUBLE_EQ(t.Samples[j], 0.5 * j + 2 * expected[i].perShot * shot) << "trace " << i << " j " << j;
    }
    EXPECT_EQ(t.Note.empty(), false) << i;
  }
  EXPECT_EQ(traces->Item(7)->Note, "untouched");
}

TEST_F(ControllerTest, TheNoteSaysWhichCorrectionsTheLastShotHad) {
  struct Case {
    bool dcCorrection, measuredRemoval;
    double impedance;
    int offset;
    const char* note;
  };
  const Case cases[] = {
      {true, false, 3000.0, 12,
       "Data adjusted with calibrated DC offset correction of 12 A/D digits\nInput impedance: 3000.0Ohms\n"},
      {false, true, 0.0, -5,
       "Calibrated DC offset correction of -5 A/D digits not applied\n"
       "Average DC level from measured data removed\n"},
      {true, true, 10000000.0, 0,
       "Data adjusted with calibrated DC offset correction of 0 A/D digits\n"
       "Average DC level from measured data removed\nInput impedance: 10000000.0Ohms\n"},
      {false, false, 0.1, 3, "Calibrated DC offset correction of 3 A/D digits not applied\n"},
  };
  quarlo_test::GermanLocale german;  // the impedance keeps its decimal point
  ASSERT_TRUE(german.Active());
  AcquisitionController* c = OpenController();
  SystemConfig* config = SystemConfig::GetInstance();
  auto traces = TracesOnChannels({4});
  for (const Case& tc : cases) {
    Configure([&](Script& s) {
      s.channelDCRemoval = tc.dcCorrection;
      s.measuredDCRemoval = tc.measuredRemoval;
    });
    config->SetChannelDCOffset(3, tc.offset);
    config->InputImpedance = tc.impedance;
    traces->Item(0)->Note = "from an earlier shot\n";
    ASSERT_TRUE(c->TransferData());
    ASSERT_TRUE(c->StackData(*traces));
    EXPECT_EQ(traces->Item(0)->Note, tc.note);
  }
}

TEST_F(ControllerTest, TheLastShotComesOffOnceAndOnlyBeforeTheNextTransfer) {
  Configure([](Script& s) { s.sampleCount = kSamples; });
  AcquisitionController* c = OpenController();
  auto traces = TracesOnChannels({1, 2, 40});
  traces->Item(1)->MapItem.polarity = -1;
  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*traces));
  auto before = TracesOnChannels({1, 2, 40});
  for (unsigned i = 0; i < 3; ++i) before->Item(i)->Assign(*traces->Item(i));

  ASSERT_TRUE(c->TransferData());
  ASSERT_TRUE(c->StackData(*traces));
  fake_kestrane::ClearCalls();
  EXPECT_TRUE(c->DeleteFromStack(*traces));
  EXPECT_TRUE(fake_kestrane::Calls().empty()) << "no driver call";
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(traces->Item(i)->Samples, before->Item(i)->Samples) << i;
    EXPECT_EQ(traces->Item(i)->StackCount, 1u) << i;
  }
  EXPECT_FALSE(c->DeleteFromStack(*traces));
  EXPECT_EQ(traces->Item(0)->Samples, before->Item(0)->Samples);
  EXPECT_EQ(traces->Item(0)->StackCount, 1u);

  ASSERT_TRUE(c->StackData(*traces));
  ASSERT_TRUE(c->TransferData());
  EXPECT_FALSE(c->DeleteFromStack(*traces)) << "a new transfer overwrote the shot";
  EXPECT_EQ(traces->Item(0)->StackCount, 2u);
}

TEST_F(ControllerTest, APreviewedShotIsAnsweredWithoutASecondCopyOfTheStack) {
  // The stack already in the traces: whole numbers within 32 bits (the shot is shown alone),
  // or one trace beyond them or not whole (the shot is shown stacked onto the stack).
  struct Case {
    const char* name;
    bool accept;
    double big;  // added to sample 3 of the first trace
    bool alone;
  };
  const Case cases[] = {
      {"accepted, shown alone", true, 0, true},
      {"rejected, shown alone", false, 0, true},
      {"accepted, a stack beyond 32 bits", true, 3e9, false},
      {"rejected, a stack beyond 32 bits", false, -3e9, false},
      {"rejected, a stack of fractions", false, 0.5, false},
      {"accepted, a stack at the 32-bit limits", true, 2147483647.0 - 3000, true},
  };
  Configure([](Script& s) {
    s.channels = 4;
    s.sampleCount = kSamples;
  });
  AcquisitionController* c = OpenController();
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A reversed trace, a trace on a channel the instrument lacks, one that does not stack.
    auto traces = TracesOnChannels({1, 2, 9, 3});
    traces->Item(1)->MapItem.polarity = -1;
    traces->Item(3)->MapItem.stack = false;
    for (unsigned i = 0; i < 4; ++i) {
      Trace& t = *traces->Item(i);
      for (int j = 0; j < kSamples; ++j) t.Samples[j] = 7.0 * (i + 1) * (j - 4);
      t.StackCount = 3;
      t.Note = wxString::Format("stack %u", i);
    }
    traces->Item(0)->Samples[3] += tc.big;
    auto before = TracesOnChannels({1, 2, 9, 3});
    for (unsigned i = 0; i < 4; ++i) before->Item(i)->Assign(*traces->Item(i));
    std::vector<const double*> storage;
    for (unsigned i = 0; i < 4; ++i) storage.push_back(traces->Item(i)->Samples.data());

    ASSERT_TRUE(c->TransferData());
    const int32_t* shotBuffer = c->RawBuffer;
    c->SaveStack(*traces);
    ASSERT_TRUE(c->StackData(*traces));
    ASSERT_TRUE(c->IsPreviewPending());
    EXPECT_EQ(c->IsPreviewShownAlone(), tc.alone);
    EXPECT_FALSE(c->LastShotDeletable) << "the answer takes the shot back, not a delete";
    EXPECT_EQ(c->RawBuffer, shotBuffer) << "no buffer beside the shot's own";
    // Shown: the shot alone or on the stack, with the sign of the trace's polarity; the trace
    // without a block and the one that does not stack keep their stacks.
    const double sign[] = {1, -1, 0, 0};
    const int channel[] = {1, 2, 9, 3};
    for (unsigned i = 0; i < 4; ++i) {
      const Trace& t = *traces->Item(i);
      EXPECT_EQ(t.Samples.data(), storage[i]) << "no second copy: trace " << i;
      EXPECT_EQ(t.StackCount, i == 3 ? 3u : 4u) << i;
      for (int j = 0; j < kSamples; ++j) {
        const double shot = sign[i] * Shot(channel[i], j);
        const double stack = before->Item(i)->Samples[j];
        const double shown = sign[i] == 0 ? stack : tc.alone ? shot : stack + shot;
        ASSERT_EQ(t.Samples[j], shown) << "trace " << i << " j " << j;
      }
    }

    if (tc.accept) c->AddToSavedStack(*traces);
    c->RestoreStack(*traces);
    EXPECT_FALSE(c->IsPreviewPending());
    EXPECT_EQ(c->RawBuffer, nullptr) << "what was kept for the answer is given back";
    EXPECT_EQ(c->RawBufferSize, 0u);
    for (unsigned i = 0; i < 4; ++i) {
      const Trace& t = *traces->Item(i);
      const Trace& b = *before->Item(i);
      const bool added = tc.accept && sign[i] != 0;
      EXPECT_EQ(t.StackCount, b.StackCount + (tc.accept && i != 3 ? 1 : 0)) << i;
      if (tc.accept && i != 3) {
        EXPECT_TRUE(t.Note.StartsWith("Calibrated DC offset") || t.Note.StartsWith("Data adjusted")) << i;
      } else {
        EXPECT_EQ(t.Note, b.Note) << i;
      }
      for (int j = 0; j < kSamples; ++j) {
        ASSERT_EQ(t.Samples[j], b.Samples[j] + (added ? sign[i] * Shot(channel[i], j) : 0.0))
            << "trace " << i << " j " << j;
      }
    }
    EXPECT_FALSE(c->DeleteFromStack(*traces));
  }
}

TEST_F(ControllerTest, APendingPreviewRefusesATransferAndEndsWithANewRecord) {
  Configure([](Script& s) { s.sampleCount = kSamples; });
  AcquisitionController* c = OpenController();
  auto traces = TracesOnChannels({1, 2});
  auto other = TracesOnChannels({1, 2});
  ASSERT_TRUE(c->TransferData());
  c->SaveStack(*traces);
  // Stacking into other traces is a plain stack, and answering for them changes nothing.
  ASSERT_TRUE(c->StackData(*other));
  EXPECT_FALSE(c->IsPreviewPending());
  EXPECT_TRUE(c->LastShotDeletable);
  c->AddToSavedStack(*other);
  c->RestoreStack(*other);
  EXPECT_EQ(other->Item(0)->StackCount, 1u);
  ASSERT_DOUBLE_EQ(other->Item(0)->Samples[2], 0.5 * 2 + Shot(1, 2));

  ASSERT_TRUE(c->TransferData());
  c->SaveStack(*traces);
  ASSERT_TRUE(c->StackData(*traces));
  ASSERT_TRUE(c->IsPreviewPending());
  // The raw buffer holds what the answer needs: no transfer overwrites it.
  const std::vector<int32_t> kept(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4);
  EXPECT_FALSE(c->TransferData());
  EXPECT_TRUE(log.Contains("A shot waits to be accepted or rejected: no transfer"));
  EXPECT_EQ(std::vector<int32_t>(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4), kept);
  SeismicRecord record(nullptr, 0, false);
  record.Traces->Resize(2, kSamples);
  c->SetRecord(AcquisitionSetup(), &record);
  EXPECT_FALSE(c->IsPreviewPending()) << "a new record has no shot waiting";
  c->RestoreStack(*traces);
  EXPECT_EQ(traces->Item(0)->StackCount, 1u) << "an answer with no shot waiting changes nothing";
}
