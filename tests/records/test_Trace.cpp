// Trace, TraceMapItem and AcquisitionFilter: defaults, clearing, extremes, display units, the
// NOTE text and deep copies.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "records/Uuid.h"
#include "support/GermanLocale.h"

namespace {

// Restores the geophone constants a test changes.
class TraceTest : public testing::Test {
 protected:
  // The configuration is one shared object, so a constant changed in one test would still hold in
  // the next. The three values are read here and put back by TearDown, which gtest also runs after
  // a failed ASSERT in the test body.
  void SetUp() override {
    SystemConfig* config = SystemConfig::GetInstance();
    sensitivity_ = config->ReceiverSensitivity;
    receiverOhms_ = config->ReceiverImpedance;
    inputOhms_ = config->InputImpedance;
  }
  void TearDown() override {
    SystemConfig* config = SystemConfig::GetInstance();
    config->ReceiverSensitivity = sensitivity_;
    config->ReceiverImpedance = receiverOhms_;
    config->InputImpedance = inputOhms_;
  }

 private:
  double sensitivity_ = 0, receiverOhms_ = 0, inputOhms_ = 0;
};

TEST_F(TraceTest, NewTraceHasItsNumberAsChannelAndNoPickOrTime) {
  TraceArray owner;
  Trace trace(&owner, 7, 100);
  EXPECT_EQ(trace.Owner, &owner);
  EXPECT_EQ(trace.Number, 7u);
  EXPECT_EQ(trace.MapItem, TraceMapItem(7, 1, true, true));
  EXPECT_EQ(trace.Pick, -1);
  EXPECT_FALSE(trace.AcquisitionTime.IsValid());
  EXPECT_FALSE(trace.FromFile);
  EXPECT_TRUE(trace.OwnProject);
  EXPECT_EQ(trace.StackCount, 0u);
  ASSERT_EQ(trace.GetSampleCount(), 100u);
  for (double x : trace.Samples) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(trace.Filter, AcquisitionFilter());
  // A negative sample count gives an empty trace. Taken as an unsigned size, -5 would ask for an
  // enormous block of memory.
  EXPECT_EQ(Trace(&owner, 1, -5).GetSampleCount(), 0u);
}

TEST(TraceMapItemTest, DefaultsAndCopy) {
  TraceMapItem item;
  EXPECT_EQ(item.channel, -1);
  EXPECT_EQ(item.polarity, 1);
  EXPECT_TRUE(item.stack);
  EXPECT_TRUE(item.on);
  TraceMapItem other(5, -1, false, true);
  item = other;
  EXPECT_EQ(item, other);
  // Self-assignment must leave the item as it was; the second object still holds the values to
  // compare with.
  item = item;
  EXPECT_EQ(item, other);
}

TEST(AcquisitionFilterTest, AllZeroAndCopied) {
  AcquisitionFilter filter;
  EXPECT_EQ(filter.AliasFrequency, 0);
  EXPECT_EQ(filter.NotchFrequency, 0);
  AcquisitionFilter other;
  // The five values all differ, so a copy that mixed up two fields does not look like its source.
  other.AliasFrequency = 1600;
  other.AliasSlope = 120;
  other.LowCutFrequency = 24;
  other.LowCutSlope = 12;
  other.NotchFrequency = 50;
  filter = other;
  EXPECT_EQ(filter, other);
  AcquisitionFilter copy(other);
  EXPECT_EQ(copy, other);
}

TEST_F(TraceTest, ClearDataKeepsCountPickNoteAndMapItem) {
  TraceArray owner;
  Trace trace(&owner, 3, 5000);
  // The samples run from -7 to 4992 and only the one at index 7 is zero, so the check after
  // ClearData cannot pass on the zeros a new trace starts with.
  for (size_t i = 0; i < trace.Samples.size(); ++i) trace.Samples[i] = static_cast<double>(i) - 7;
  trace.StackCount = 4;
  trace.FromFile = true;
  trace.OwnProject = false;
  // Pick, note and map item get values a new trace does not have, so that keeping them can be told
  // from resetting them. The stack count and the two flags above do return to their starting
  // values.
  trace.Pick = 120;
  trace.Note = "DC=3";
  trace.MapItem = TraceMapItem(9, -1, false, false);
  trace.ClearData();
  ASSERT_EQ(trace.GetSampleCount(), 5000u);
  // ASSERT ends the test at the first sample that is not zero, where EXPECT could report
  // thousands.
  for (double x : trace.Samples) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(trace.StackCount, 0u);
  EXPECT_FALSE(trace.FromFile);
  EXPECT_TRUE(trace.OwnProject);
  EXPECT_EQ(trace.Pick, 120);
  EXPECT_EQ(trace.Note, "DC=3");
  EXPECT_EQ(trace.MapItem, TraceMapItem(9, -1, false, false));
}

TEST_F(TraceTest, MinMaxAndMaxAbs) {
  struct Case {
    std::vector<double> samples;
    double min, max, maxAbs;
  };
  // The all-positive rows show that the search does not start from 0: {1, 2, 3} has minimum 1. In
  // {-4, 2, -9} the largest magnitude is 9 although the maximum is 2. An empty trace gives a
  // minimum above its maximum, which a caller must expect before using the two as a range, while
  // GetMaxAbs gives 0.
  const Case cases[] = {
      {{0, 5, 3}, 0, 5, 5},
      {{1, 2, 3}, 1, 3, 3},
      {{3, 2, 1}, 1, 3, 3},
      {{-4, 2, -9}, -9, 2, 9},
      {{}, DBL_MAX, -DBL_MAX, 0},
  };
  TraceArray owner;
  for (const Case& c : cases) {
    Trace trace(&owner, 1, 0);
    trace.Samples.assign(c.samples.begin(), c.samples.end());
    double min = 0, max = 0;
    trace.GetMinMax(min, max);
    EXPECT_EQ(min, c.min) << testing::PrintToString(c.samples);
    EXPECT_EQ(max, c.max) << testing::PrintToString(c.samples);
    EXPECT_EQ(trace.GetMaxAbs(), c.maxAbs) << testing::PrintToString(c.samples);
  }
}

TEST_F(TraceTest, ValueInEveryDisplayUnit) {
  SystemConfig* config = SystemConfig::GetInstance();
  config->ReceiverSensitivity = 290;
  config->ReceiverImpedance = 375;
  config->InputImpedance = 20000;
  TraceArray owner;
  Trace trace(&owner, 1, 2);
  trace.Samples[0] = 100;
  trace.Samples[1] = 1000;
  trace.DescalingFactor = 2.5;
  // The factor (375 + 20000) / 20000 = 1.01875 makes up for the voltage lost in the receiver's own
  // resistance. 1000 counts at a descaling factor of 1.0 are 1000 uV, and 1000 * 1.01875 / 290
  // gives about 3.513 cm/s.
  const double velocity = 1000 * 1.0 * (375.0 + 20000.0) / 20000.0 / 290.0;  // about 3.513
  struct Case {
    unsigned index;
    int unit;
    double descaling;
    double expected;
  };
  // 100 counts times 2.5 are 250 uV, or 0.25 mV. The velocity rows use a factor of 1.0 because the
  // expected velocity was worked out with it. The trace has two samples, so index 2 is the first
  // one past the end.
  const Case cases[] = {
      {0, 0, 2.5, 100},           // A/D counts
      {0, 7, 2.5, 100},           // any other unit: counts
      {0, 1, 2.5, 250},           // uV
      {0, 2, 2.5, 0.25},          // mV
      {1, 4, 1.0, velocity},      // cm/s
      {1, 3, 1.0, 10 * velocity}, // mm/s
      {2, 1, 2.5, 0},             // past the end
      {99, 3, 2.5, 0},
  };
  for (const Case& c : cases) {
    trace.DescalingFactor = c.descaling;
    EXPECT_NEAR(trace.GetValue(c.index, c.unit), c.expected, 1e-12)
        << "index " << c.index << " unit " << c.unit;
  }
  EXPECT_NEAR(velocity, 3.513, 0.001);
  // With the input shorted (the noise monitor's set-up) no velocity can be had: 0, not inf.
  config->InputImpedance = 0;
  // The trace was made before the impedance changed, so GetValue has to read the constants from
  // the configuration at each call. The input impedance is a divisor in the velocity formula,
  // hence the special case.
  EXPECT_EQ(trace.GetValue(1, 3), 0.0);
  EXPECT_EQ(trace.GetValue(1, 4), 0.0);
}

TEST_F(TraceTest, NoteCarriesDateTimeAndProjectUuid) {
  // The array keeps only a pointer to this object. Declared before the array, it is destroyed
  // after it.
  Uuid uuid;
  ASSERT_TRUE(Uuid::Parse("0123abcd-4567-89ab-cdef-0123456789ab", &uuid));
  TraceArray owner;
  owner.ProjectUuid = &uuid;
  Trace trace(&owner, 1, 0);
  trace.Note = "DC=12 Impedance=20000";
  // The single-digit day and minute show the padding: 5 becomes 05 and 3 becomes 03.
  trace.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  EXPECT_EQ(trace.GetNote(),
            "05/Mar/2024 14:03:59 UUID=<0123abcd-4567-89ab-cdef-0123456789ab> DC=12 Impedance=20000");
  // GetNote also stores the text it returns in NoteToWrite. Note itself stays without the prefix,
  // so calling again does not put a second date and UUID in front.
  EXPECT_EQ(trace.NoteToWrite, trace.GetNote());

  // The same text under a German locale: English month, no local digits.
  {
    // December tells the languages apart, as German shortens it to "Dez". The assertion that the
    // locale is active keeps the check from passing without having tried German at all.
    quarlo_test::GermanLocale german;
    ASSERT_TRUE(german.Active());
    trace.AcquisitionTime = wxDateTime(1, wxDateTime::Dec, 2023, 0, 0, 0);
    EXPECT_EQ(trace.GetNote(),
              "01/Dec/2023 00:00:00 UUID=<0123abcd-4567-89ab-cdef-0123456789ab> DC=12 Impedance=20000");
  }

  // No project: an empty pair of brackets.
  owner.ProjectUuid = nullptr;
  trace.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  EXPECT_EQ(trace.GetNote(), "05/Mar/2024 14:03:59 UUID=<> DC=12 Impedance=20000");
}

TEST_F(TraceTest, NoteOfATraceWithoutTimeHasNoDate) {
  TraceArray owner;
  Trace trace(&owner, 1, 0);
  trace.Note = "DC=0";
  // An unset time is never formatted (that asserts and gives a year near 292 million).
  EXPECT_EQ(trace.GetNote(), "UUID=<> DC=0");
}

TEST_F(TraceTest, NoteOfATraceFromAFileIsKept) {
  Uuid uuid = Uuid::Generate();
  TraceArray owner;
  owner.ProjectUuid = &uuid;
  Trace trace(&owner, 1, 0);
  trace.FromFile = true;
  // The note brings its own date and UUID, neither matching the trace's time or the owner's
  // project. If GetNote composed the text again in spite of FromFile, the result would differ.
  trace.Note = "01/Jan/2020 10:00:00 UUID=<ffffffff-ffff-4fff-bfff-ffffffffffff> DC=1";
  trace.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  EXPECT_EQ(trace.GetNote(), trace.Note);
}

TEST_F(TraceTest, DeepCopyStaysIndependent) {
  TraceArray ownerA, ownerB;
  Trace a(&ownerA, 4, 3);
  a.Samples = {1, 2, 3};
  a.Note = "note";
  a.SourceText = "hammer";
  a.MapItem = TraceMapItem(9, -1, false, true);
  a.Filter.NotchFrequency = 60;
  a.ReceiverLocation = Location(1, 2, 3);
  a.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  a.StackCount = 2;
  a.FromFile = true;

  // The target starts with another owner, another number and more samples, so the assignment has
  // to replace all of these and shrink the storage from 10 samples to 3.
  Trace b(&ownerB, 1, 10);
  b = a;
  // Assignment takes over the Owner pointer too. Code that copies a trace into one held by another
  // array must set Owner again afterwards.
  EXPECT_EQ(b.Owner, &ownerA);
  EXPECT_EQ(b.Number, 4u);
  EXPECT_EQ(b.Samples, a.Samples);
  EXPECT_EQ(b.MapItem, a.MapItem);
  EXPECT_EQ(b.Filter, a.Filter);
  EXPECT_EQ(b.ReceiverLocation, a.ReceiverLocation);
  EXPECT_EQ(b.AcquisitionTime, a.AcquisitionTime);
  EXPECT_EQ(b.StackCount, 2u);
  EXPECT_TRUE(b.FromFile);

  // Changes to the copy must not reach the source, so samples, note and map item need storage of
  // their own.
  b.Samples[0] = 99;
  b.Note = "changed";
  b.MapItem.channel = 1;
  EXPECT_EQ(a.Samples[0], 1);
  EXPECT_EQ(a.Note, "note");
  EXPECT_EQ(a.MapItem.channel, 9);

  Trace c(a);
  EXPECT_EQ(c.Samples, a.Samples);
  EXPECT_EQ(c.SourceText, "hammer");
  c.Samples.push_back(4);
  EXPECT_EQ(a.GetSampleCount(), 3u);

  // Assigning a trace to itself must not drop the samples before they are read.
  Trace& self = a;
  a = self;
  EXPECT_EQ(a.Samples, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.Number, 4u);
}

}  // namespace

// A trace's sample storage gives zeros wherever a vector would (a count made or grown, an
// element made without a value, a trace's own count), also over storage that held samples
// before; only AppendUnfilled leaves new samples for its caller to write, in the room reserved,
// after the samples already there.
TEST(SampleStorage, NewSamplesAreZeroExceptThoseLeftUnfilled) {
  const std::vector<double> zeros(1000, 0.0);
  SampleVector v;
  v.reserve(1000);
  // The address stays valid as long as the vector holds no more than the 1000 samples reserved, so
  // it can show below that no step moved the storage.
  const double* const storage = v.data();
  // clear() sets the size to 0 but keeps the memory, which still holds the old sevens. A growth
  // that skipped the zero fill would therefore show 7 instead of 0.
  auto dirty = [&] {
    v.assign(1000, 7.0);
    v.clear();
  };
  dirty();
  v.resize(1000);
  EXPECT_EQ(v, zeros);
  dirty();
  // Elements made one at a time without a value take another path through the vector than resize
  // does, so they are checked separately.
  for (int i = 0; i < 1000; ++i) v.emplace_back();
  EXPECT_EQ(v, zeros);
  dirty();
  v.insert(v.end(), 1000, 0.0);
  EXPECT_EQ(v, zeros);
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(SampleVector(1000), zeros);

  Trace trace(nullptr, 1, 0);
  trace.Samples.reserve(1000);
  trace.Samples.assign(1000, 7.0);
  trace.Samples.clear();
  // SetSampleCount has to work for a trace without an owner. With an owner whose samples are lent
  // it only notes the count.
  trace.SetSampleCount(1000);
  EXPECT_EQ(trace.Samples, zeros);

  v.assign({1, 2, 3});
  // The 3 samples present and 997 new ones fill the reserved 1000 exactly, so nothing moves and
  // the returned pointer is that of element 3. The new samples have no defined value until the
  // loop below writes them.
  double* added = AppendUnfilled(v, 997);
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(added, storage + 3);
  ASSERT_EQ(v.size(), 1000u);
  for (size_t i = 3; i < v.size(); ++i) added[i - 3] = static_cast<double>(i);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], i < 3 ? i + 1.0 : static_cast<double>(i)) << i;
  // Past the room reserved the samples already there move along.
  added = AppendUnfilled(v, 24);
  ASSERT_EQ(v.size(), 1024u);
  // 1000 + 24 samples exceed the room reserved, so the earlier address can no longer be relied on
  // and the result is compared with the present one. The 24 new samples are not read, since
  // nothing has written them.
  EXPECT_EQ(added, v.data() + 1000);
  for (size_t i = 0; i < 1000; ++i) EXPECT_EQ(v[i], i < 3 ? i + 1.0 : static_cast<double>(i)) << i;
}
