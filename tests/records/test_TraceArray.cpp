// TraceArray: the trace map in "/TraceMap" when traces are discarded and made, bounds on what
// sizes memory, clearing, extents, the shift of trace contents and the lending of the samples.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "RecordTestSupport.h"
#include "records/TraceArray.h"

namespace {

// There is no global configuration until a test calls SetGlobal; the test that runs without one
// depends on this.
class TraceArrayTest : public RecordModelTest {};

TEST_F(TraceArrayTest, ResizeSavesTheOldMapAndLoadsItIntoTheNewTraces) {
  SetGlobal();
  TraceArray traces;
  traces.Resize(48, 10);
  ASSERT_EQ(traces.GetCount(), 48u);
  // Channels from 100 up cannot be mistaken for the default, which is the position plus one. The
  // periods 2, 3 and 5 mix the other values: position 3 gives channel 103, polarity -1, then false
  // and true, stored as "103,-1,0,1".
  for (unsigned p = 0; p < 48; ++p)
    traces[p]->MapItem = TraceMapItem(100 + p, p % 2 ? -1 : 1, p % 3 != 0, p % 5 != 0);

  // The order inside Resize matters: the map must be written while the 48 old traces still exist,
  // and read once the 24 new ones do.
  traces.Resize(24, 500);

  // Trace-1 to Trace-48 were written before the 48 traces went.
  for (unsigned p = 0; p < 48; ++p) {
    // Keys count from 1 and positions from 0, so position 0 belongs to "Trace-1".
    const wxString expected = TextCodec::CFormat("%u,%d,%d,%d", 100 + p, p % 2 ? -1 : 1,
                                                 p % 3 != 0 ? 1 : 0, p % 5 != 0 ? 1 : 0);
    EXPECT_EQ(GlobalValue("/TraceMap", TextCodec::CFormat("Trace-%u", p + 1)), expected) << p;
  }
  ASSERT_EQ(traces.GetCount(), 24u);
  for (unsigned p = 0; p < 24; ++p) {
    const Trace* trace = traces[p];
    EXPECT_EQ(trace->Number, p + 1);
    EXPECT_EQ(trace->Owner, &traces);
    ASSERT_EQ(trace->GetSampleCount(), 500u);
    EXPECT_EQ(trace->GetMaxAbs(), 0.0);
    EXPECT_EQ(trace->MapItem, TraceMapItem(100 + p, p % 2 ? -1 : 1, p % 3 != 0, p % 5 != 0)) << p;
  }
}

TEST_F(TraceArrayTest, EmptyTraceMapGivesChannelByPosition) {
  SetGlobal();
  TraceArray traces;
  traces.Resize(6, 0);
  for (unsigned p = 0; p < 6; ++p)
    EXPECT_EQ(traces[p]->MapItem, TraceMapItem(p + 1, 1, true, true));
}

TEST_F(TraceArrayTest, LoadTraceMapTable) {
  struct Case {
    const char* value;  // nullptr: key absent
    TraceMapItem expected;
  };
  const TraceMapItem before(9, -1, false, false);
  // An item counts only when all four integers can be read. A polarity above 0 becomes 1, any
  // other -1, and the last two numbers are true unless 0: "5,7,2,3" gives 5, 1, true, true. A key
  // that is present but unreadable leaves the trace's item alone, while an absent key resets it.
  const Case cases[] = {
      {"5,0,1,0", TraceMapItem(5, -1, true, false)},   // polarity 0 becomes -1
      {"5,1,0,1", TraceMapItem(5, 1, false, true)},
      {"5,7,2,3", TraceMapItem(5, 1, true, true)},
      {"5,-3,1,1", TraceMapItem(5, -1, true, true)},
      {"5,0,1", before},                               // partial item left alone
      {"5,0,1,x", before},
      {"", before},
      {nullptr, TraceMapItem(3, 1, true, true)},       // absent item reset
  };
  wxConfigBase* config = SetGlobal();
  for (const Case& c : cases) {
    // Without this the key of the row before would remain, and the row for the absent key would
    // read it.
    config->DeleteGroup("/TraceMap");
    if (c.value) SetGlobalValue("/TraceMap", "Trace-3", c.value);
    TraceArray traces;
    for (int p = 1; p <= 4; ++p) traces.Append(std::make_unique<Trace>(&traces, p, 0));
    // This item differs from the default in every field, so "left alone" and "reset" give
    // different results. Position 2 is the trace that "Trace-3" describes.
    traces[2]->MapItem = before;
    traces.LoadTraceMap(config);
    EXPECT_EQ(traces[2]->MapItem, c.expected) << (c.value ? c.value : "(absent)");
  }
}

TEST_F(TraceArrayTest, SaveTraceMapLeavesKeysBeyondTheTraceCount) {
  wxConfigBase* config = SetGlobal();
  // The array below holds two traces, so this entry belongs to none of them. Keeping it lets an
  // array that shrinks find its old settings when it grows again.
  SetGlobalValue("/TraceMap", "Trace-5", "7,1,1,1");
  // The current path is state shared by everyone who uses the configuration object. SaveTraceMap
  // must leave it as found, or later relative keys would land in the wrong group.
  config->SetPath("/Elsewhere");
  TraceArray traces;
  for (int p = 1; p <= 2; ++p) traces.Append(std::make_unique<Trace>(&traces, p, 0));
  traces[1]->MapItem = TraceMapItem(4, -1, true, false);
  traces.SaveTraceMap(config);
  EXPECT_EQ(config->GetPath(), "/Elsewhere");
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-1"), "1,1,1,1");
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-2"), "4,-1,1,0");
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-5"), "7,1,1,1");
  // Both calls accept a null configuration and do nothing; in particular, loading does not reset
  // the items to their defaults.
  traces.SaveTraceMap(nullptr);
  traces.LoadTraceMap(nullptr);
  EXPECT_EQ(traces[1]->MapItem, TraceMapItem(4, -1, true, false));
}

TEST_F(TraceArrayTest, WithoutGlobalConfigurationNothingIsWrittenAnywhere) {
  // The argument false matters: a plain Get() would create a default configuration on demand, the
  // very thing this test must show does not happen.
  ASSERT_EQ(wxConfigBase::Get(false), nullptr);
  const std::string home = quarlo_test::TempHome();
  // The order in which a directory is walked is not specified, so the paths are sorted before two
  // listings are compared. Only names are compared, not contents.
  auto entries = [&home] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home))
      names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = entries();
  {
    TraceArray traces;
    traces.Resize(4, 10);
    traces[0]->MapItem.channel = 9;
    traces.Resize(2, 10);
    EXPECT_EQ(traces[0]->MapItem.channel, 1);  // nothing was kept, nothing loaded
    traces.Clear();
    EXPECT_TRUE(traces.IsEmpty());
  }
  // The array has been destroyed by now, so the check covers its destructor as well as Resize and
  // Clear.
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
  EXPECT_EQ(entries(), before);
}

TEST_F(TraceArrayTest, ResizeBoundsWhatSizesMemory) {
  TraceArray traces;
  traces.Resize(3, 5000);  // MaxSamplesPerTrace is 1000 here
  ASSERT_EQ(traces.GetCount(), 3u);
  for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(traces[p]->GetSampleCount(), 1000u);
  traces.Resize(2, -4);
  EXPECT_EQ(traces[1]->GetSampleCount(), 0u);
  // Zero samples per trace keep this large array cheap. The count stops at MaxTraces, and the
  // array is then full, so Append refuses one more.
  traces.Resize(70000, 0);
  EXPECT_EQ(traces.GetCount(), TraceArray::MaxTraces);
  EXPECT_FALSE(traces.Append(std::make_unique<Trace>(&traces, 1, 0)));
}

TEST_F(TraceArrayTest, ClearKeepsDirectoryCountAndUuid) {
  SetGlobal();
  Uuid uuid = Uuid::Generate();
  TraceArray traces;
  traces.TraceFilesDirectory = "/data/traceFiles_0001";
  traces.TraceFileCount = 17;
  traces.ProjectUuid = &uuid;
  traces.Resize(3, 10);
  traces.Clear();
  EXPECT_TRUE(traces.IsEmpty());
  EXPECT_EQ(traces.TraceFilesDirectory, "/data/traceFiles_0001");
  EXPECT_EQ(traces.TraceFileCount, 17);
  EXPECT_EQ(traces.ProjectUuid, &uuid);
  // The map is in the configuration although the traces that held it are gone, so the next Resize
  // can load it.
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-3"), "3,1,1,1");
}

TEST_F(TraceArrayTest, IsClearIgnoresTracesFromFiles) {
  TraceArray traces;
  traces.Resize(3, 10);
  EXPECT_TRUE(traces.IsClear());
  // Traces 0 and 2 have stacked data but are marked as read from files, so the array still counts
  // as clear. Trace 1 has no such mark, and its single stack is enough to change the answer.
  traces[0]->StackCount = 3;
  traces[0]->FromFile = true;
  traces[2]->StackCount = 1;
  traces[2]->FromFile = true;
  EXPECT_TRUE(traces.IsClear());
  traces[1]->StackCount = 1;
  EXPECT_FALSE(traces.IsClear());
  traces.ClearTrace(1);
  EXPECT_TRUE(traces.IsClear());
  traces.ClearTrace(200);  // past the end: nothing
  traces[1]->Samples[0] = 5;
  traces[1]->StackCount = 1;
  // Unlike IsClear, ClearAll does not pass over traces from files: trace 0 loses its mark too.
  traces.ClearAll();
  EXPECT_EQ(traces[1]->Samples[0], 0.0);
  EXPECT_FALSE(traces[0]->FromFile);
}

TEST_F(TraceArrayTest, Extents) {
  TraceArray empty;
  // With no traces the end time is the smallest positive normal double and the delay the largest
  // double. The end time thus stays above 0, but the delay is no usable time, so a caller must
  // check for an empty array first.
  EXPECT_EQ(empty.GetMaxEndTime(), 2.2250738585072014e-308);
  EXPECT_EQ(empty.GetMinDelay(), 1.7976931348623157e308);
  EXPECT_EQ(empty.GetMaxAbs(), 0.0);

  TraceArray traces;
  traces.Resize(3, 100);
  const double delays[] = {-0.01, 0.002, 0.0};
  const double intervals[] = {0.001, 0.0005, 0.00025};
  for (unsigned p = 0; p < 3; ++p) {
    traces[p]->Delay = delays[p];
    traces[p]->SampleInterval = intervals[p];
  }
  // The negative sample is the larger in magnitude, so GetMaxAbs must give 42 and not 17.
  traces[1]->Samples[7] = -42;
  traces[2]->Samples[3] = 17;
  EXPECT_DOUBLE_EQ(traces.GetMinDelay(), -0.01);
  // A trace ends at sample count times interval plus delay: 0.09, 0.052 and 0.025 s here. The
  // first trace ends last although it also starts first.
  EXPECT_DOUBLE_EQ(traces.GetMaxEndTime(), 100 * 0.001 - 0.01);
  EXPECT_EQ(traces.GetMaxAbs(), 42.0);
  // End times of 0 or less give the smallest positive normal number.
  for (unsigned p = 0; p < 3; ++p) {
    // Each trace now ends at 100 * 0.001 - 1 = -0.9 s.
    traces[p]->Delay = -1;
    traces[p]->SampleInterval = 0.001;
  }
  EXPECT_EQ(traces.GetMaxEndTime(), DBL_MIN);
}

TEST_F(TraceArrayTest, ShiftTracesBothWays) {
  // Number, samples and note all carry the same value, so each position shows whose contents it
  // holds after a shift.
  auto make = [](TraceArray& traces) {
    traces.Resize(3, 4);
    for (unsigned p = 0; p < 3; ++p) {
      traces[p]->Number = 10 + p;
      traces[p]->Samples.assign(4, 10.0 + p);
      traces[p]->StackCount = 1;
      traces[p]->Note = TextCodec::CFormat("trace %u", 10 + p);
    }
  };
  auto numbers = [](const TraceArray& traces) {
    return std::vector<uint32_t>{traces[0]->Number, traces[1]->Number, traces[2]->Number};
  };

  TraceArray toEnd;
  make(toEnd);
  Trace* first = toEnd[0];
  // Direction 1 moves the contents one position towards the end. Those of trace 12 drop out, and
  // position 0 is cleared, numbered 0 and returned for reuse. The result equals a pointer taken
  // beforehand, so the Trace objects stay where they are. The freed trace keeps its 4 samples, as
  // zeros.
  EXPECT_EQ(toEnd.ShiftTraces(1), first);
  EXPECT_EQ(numbers(toEnd), (std::vector<uint32_t>{0, 10, 11}));
  EXPECT_EQ(toEnd[0]->GetMaxAbs(), 0.0);
  EXPECT_EQ(toEnd[0]->StackCount, 0u);
  EXPECT_EQ(toEnd[0]->GetSampleCount(), 4u);
  EXPECT_EQ(toEnd[2]->Samples[0], 11.0);
  EXPECT_EQ(toEnd[2]->Note, "trace 11");
  EXPECT_EQ(toEnd[1]->Owner, &toEnd);

  TraceArray toStart;
  make(toStart);
  Trace* last = toStart[2];
  // Direction 0 goes the other way: the contents of trace 10 drop out and the last position is
  // freed.
  EXPECT_EQ(toStart.ShiftTraces(0), last);
  EXPECT_EQ(numbers(toStart), (std::vector<uint32_t>{11, 12, 0}));
  EXPECT_EQ(toStart[0]->Samples[0], 11.0);
  EXPECT_EQ(toStart[2]->GetMaxAbs(), 0.0);

  TraceArray other;
  make(other);
  // A direction other than 0 or 1 moves nothing and returns null, as does an empty array, so the
  // result must be checked before use.
  EXPECT_EQ(other.ShiftTraces(2), nullptr);
  EXPECT_EQ(numbers(other), (std::vector<uint32_t>{10, 11, 12}));
  TraceArray empty;
  EXPECT_EQ(empty.ShiftTraces(1), nullptr);

  TraceArray single;
  single.Resize(1, 2);
  single[0]->Number = 5;
  // With one trace there is nothing to move, but its position is still freed: number 5 becomes 0.
  EXPECT_EQ(single.ShiftTraces(1), single[0]);
  EXPECT_EQ(single[0]->Number, 0u);
}

// A stacked record of three traces of 10 samples: trace p holds 100 p + j, stack count p + 1.
void FillStacked(TraceArray& traces) {
  traces.Resize(3, 10);
  for (unsigned p = 0; p < 3; ++p) {
    // Each value tells its trace and position, such as 209 for sample 9 of trace 2, so swapped or
    // shifted samples show up.
    for (unsigned j = 0; j < 10; ++j) traces[p]->Samples[j] = 100.0 * p + j;
    traces[p]->StackCount = p + 1;
    traces[p]->Note = TextCodec::CFormat("note %u", p);
  }
}

TEST_F(TraceArrayTest, LentSamplesMoveToTheCopiesAndComeBackZeroedForTheNextShot) {
  TraceArray traces;
  FillStacked(traces);
  // The addresses are noted before the loan, so that the checks can tell moved storage from copied
  // samples, both on the way out and on the way back.
  std::vector<const double*> storage;
  for (unsigned p = 0; p < 3; ++p) storage.push_back(traces[p]->Samples.data());

  std::unique_ptr<TraceArray> copies = traces.LendSamples();
  ASSERT_TRUE(traces.SamplesLent());
  ASSERT_EQ(copies->GetCount(), 3u);
  for (unsigned p = 0; p < 3; ++p) {
    const Trace& copy = *copies->Item(p);
    EXPECT_EQ(copy.Samples.data(), storage[p]) << "moved, not copied";
    EXPECT_EQ(copy.Samples[7], 100.0 * p + 7);
    EXPECT_EQ(copy.StackCount, p + 1);
    EXPECT_EQ(copy.Note, TextCodec::CFormat("note %u", p));
    EXPECT_EQ(copy.Owner, copies.get());
    EXPECT_EQ(traces[p]->GetSampleCount(), 0u);
    EXPECT_EQ(traces[p]->StackCount, p + 1);
  }
  // During the loan GetSampleCount gives 0, so the length of the next shot has to be asked of the
  // array, which remembers 10.
  EXPECT_EQ(traces.ShotSampleCount(), 10u);

  // The record starts anew meanwhile: its traces note their count and get no storage.
  traces.ClearAll();
  traces.Resize(2, 8);
  // The noted count is one for the whole array: 6 set on trace 1 replaces the 8 from Resize, and
  // trace 0 also gets 6 samples when the loan ends.
  traces[1]->SetSampleCount(6);
  EXPECT_EQ(traces.ShotSampleCount(), 6u);
  EXPECT_EQ(traces[0]->GetSampleCount(), 0u);
  EXPECT_EQ(copies->Item(2)->Samples[9], 209.0) << "the copies are untouched";

  // Storage returns by position. Traces 0 and 1 take theirs back, cut from 10 samples to 6 and
  // zeroed, and their copies end up empty. No trace is left at position 2, so that copy keeps what
  // it has.
  traces.ReclaimSamples();
  EXPECT_FALSE(traces.SamplesLent());
  for (unsigned p = 0; p < 2; ++p) {
    EXPECT_EQ(traces[p]->Samples, std::vector<double>(6, 0.0)) << p;
    EXPECT_EQ(traces[p]->Samples.data(), storage[p]) << "the storage in use before";
    EXPECT_TRUE(copies->Item(p)->Samples.empty());
  }
  EXPECT_EQ(copies->Item(2)->Samples.size(), 10u) << "a copy beyond the traces keeps its samples";
  traces.ReclaimSamples();  // no loan: nothing
  EXPECT_EQ(traces[0]->GetSampleCount(), 6u);
  // With the loan over, SetSampleCount sizes the trace's storage at once again.
  traces[0]->SetSampleCount(9);
  EXPECT_EQ(traces[0]->GetSampleCount(), 9u);
}

TEST_F(TraceArrayTest, ALoanUndoneGivesTheSamplesBackAsTheyWere) {
  TraceArray traces;
  FillStacked(traces);
  std::unique_ptr<TraceArray> copies = traces.LendSamples();
  // The argument true brings the samples back with their values; without it they return as zeros
  // for the next shot.
  traces.ReclaimSamples(true);
  for (unsigned p = 0; p < 3; ++p) {
    ASSERT_EQ(traces[p]->GetSampleCount(), 10u);
    EXPECT_EQ(traces[p]->Samples[3], 100.0 * p + 3);
  }
  // A second loan ends the first: the samples are lent once, to the newest copies.
  std::unique_ptr<TraceArray> first = traces.LendSamples();
  // Lending again first takes the samples back with their values, since the second copies hold 104
  // for sample 4 of trace 1. A holder of the first copies finds them empty from here on.
  std::unique_ptr<TraceArray> second = traces.LendSamples();
  EXPECT_TRUE(first->Item(0)->Samples.empty());
  EXPECT_EQ(second->Item(1)->Samples[4], 104.0);
}

TEST_F(TraceArrayTest, TheCopiesEndGivesTheSamplesBackAndTheLendersEndLeavesTheCopiesTheirs) {
  TraceArray traces;
  FillStacked(traces);
  std::unique_ptr<TraceArray> copies = traces.LendSamples();
  // A trace given samples of its own meanwhile keeps them.
  traces[2]->Samples.assign(4, 7.0);
  // Destroying the copies ends the loan just as ReclaimSamples does, with zeroed samples. Trace 2
  // is passed over because it is no longer empty.
  copies.reset();
  EXPECT_FALSE(traces.SamplesLent());
  EXPECT_EQ(traces[0]->Samples, std::vector<double>(10, 0.0));
  EXPECT_EQ(traces[2]->Samples, std::vector<double>(4, 7.0));

  auto lender = std::make_unique<TraceArray>();
  FillStacked(*lender);
  copies = lender->LendSamples();
  // Here the lender goes first. The copies keep their samples, and their own destruction at the
  // end of the test must not reach back to the array that is gone.
  lender.reset();
  EXPECT_EQ(copies->Item(1)->Samples[2], 102.0);
}

TEST_F(TraceArrayTest, CopiesStillReadKeepTheirSamplesWhenTheLoanEnds) {
  // The next shot's transfer ends the loan while a printout still reads the copies: the copies
  // keep every sample and the record gets storage of its own, zeroed or as lent.
  for (const bool asLent : {false, true}) {
    SCOPED_TRACE(asLent ? "as lent" : "zeroed");
    TraceArray traces;
    FillStacked(traces);
    std::unique_ptr<TraceArray> copies = traces.LendSamples();
    // The reader sets this on the copies, not on the lender, and it must be set before the loan
    // ends.
    copies->KeepLentSamples(true);
    traces.ReclaimSamples(asLent);
    EXPECT_FALSE(traces.SamplesLent());
    for (unsigned p = 0; p < 3; ++p) {
      ASSERT_EQ(copies->Item(p)->Samples.size(), 10u) << p;
      EXPECT_EQ(copies->Item(p)->Samples[7], 100.0 * p + 7);
      ASSERT_EQ(traces[p]->Samples.size(), 10u) << p;
      // Different addresses show that the record has storage of its own, so writing the next shot
      // cannot change what is still being read.
      EXPECT_NE(traces[p]->Samples.data(), copies->Item(p)->Samples.data());
      EXPECT_EQ(traces[p]->Samples[7], asLent ? 100.0 * p + 7 : 0.0);
    }
  }
  // No longer kept, the loan's end takes the storage back as before.
  TraceArray traces;
  FillStacked(traces);
  std::unique_ptr<TraceArray> copies = traces.LendSamples();
  copies->KeepLentSamples(true);
  // Once this is withdrawn, the end of the loan empties the copies, so a reader must have finished
  // with the samples before calling it.
  copies->KeepLentSamples(false);
  traces.ReclaimSamples();
  EXPECT_TRUE(copies->Item(0)->Samples.empty());
  EXPECT_EQ(traces[0]->Samples, std::vector<double>(10, 0.0));
}

}  // namespace
