// SeismicRecord: naming after a file, deep copies that outlive their source, the trace map
// written whenever traces are discarded, and the clear operations with the warning flags.
#include <gtest/gtest.h>

#include <memory>

#include "RecordTestSupport.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"

namespace {

// Records keep the address of layout_ in Layout, so it is a fixture member: it exists before a
// test body builds its records and is destroyed after them.
class SeismicRecordTest : public RecordModelTest {
 protected:
  CableLayout layout_{24};
};

TEST_F(SeismicRecordTest, NewRecordHasFreshFieldsAndFullSizeTraces) {
  SeismicRecord record(&layout_, 3, true);
  EXPECT_EQ(record.RecordNumber, -1);
  EXPECT_EQ(record.WarningFlags, 0u);
  EXPECT_FALSE(record.Modified);
  EXPECT_TRUE(record.Project);
  EXPECT_EQ(record.SelectedPosition, 0);
  EXPECT_EQ(record.Layout, &layout_);
  EXPECT_TRUE(record.RecordName.empty());
  EXPECT_EQ(record.Header.TraceSort, "AS_ACQUIRED");
  ASSERT_EQ(record.Traces->GetCount(), 3u);
  for (unsigned p = 0; p < 3; ++p) {
    EXPECT_EQ(record.Traces->Item(p)->Number, p + 1);
    EXPECT_EQ(record.Traces->Item(p)->GetSampleCount(), 1000u);  // MaxSamplesPerTrace
  }
  // The unit changes after the record was built, so GetUnit has to read it through the Layout
  // pointer; a value taken over at construction would miss the change.
  layout_.Unit = LinearUnit(UNIT_INCHES);
  EXPECT_EQ(record.GetUnit().code, UNIT_INCHES);
}

// The name starts after the last slash or backslash and ends before the last dot in that part. In
// C:\my.dir\REC7 the dot belongs to a folder, so REC7 stays whole, and file.tar.gz loses only .gz.
TEST_F(SeismicRecordTest, InitializeNamesTheRecordAfterTheFile) {
  struct Case {
    const char* name;
    const char* recordName;
  };
  const Case cases[] = {
      {"C:\\data\\DAT_0012.SG2", "DAT_0012"},
      {"D:/survey/line1.sg2", "line1"},
      {"REC7", "REC7"},
      {"C:\\my.dir\\REC7", "REC7"},
      {"/home/op/a.b/c", "c"},
      {"dir/file.tar.gz", "file.tar"},
      {"C:\\mixed/dir\\name.sg2", "name"},
      {"co0012.PRJ", "co0012"},  // not a project name: the comparison is case-sensitive
      {"", ""},
  };
  // The number comes from the configuration and not from the digits of the name: REC7 also gets
  // 12.
  SystemConfig::GetInstance()->RecordNumber = 12;
  for (const Case& c : cases) {
    SeismicRecord record(&layout_, 1, false);
    record.FileName = "old";
    record.Initialize(c.name);
    EXPECT_EQ(record.RecordName, c.recordName) << c.name;
    EXPECT_EQ(record.RecordNumber, 12) << c.name;
    EXPECT_TRUE(record.FileName.empty()) << c.name;
    EXPECT_TRUE(record.ProjectName.empty()) << c.name;
  }
}

// A name ending in lower-case .prj takes a different path through Initialize: only the project
// name changes, cut down to co0012. The configured 12 differs from the record's 3, so an unwanted
// renumbering would show.
TEST_F(SeismicRecordTest, ProjectNameLeavesTheRecordAsItWas) {
  SystemConfig::GetInstance()->RecordNumber = 12;
  SeismicRecord record(&layout_, 1, true);
  record.RecordName = "DAT_0003";
  record.RecordNumber = 3;
  record.FileName = "C:\\data\\DAT_0003.SG2";
  record.Initialize("/data/projects/co0012.prj");
  EXPECT_EQ(record.RecordName, "DAT_0003");
  EXPECT_EQ(record.RecordNumber, 3);
  EXPECT_EQ(record.FileName, "C:\\data\\DAT_0003.SG2");
  EXPECT_EQ(record.GetProjectName(), "co0012");
}

// Initialize by itself leaves FileName empty, whereas this constructor ends with the path in it.
// SetProjectName stores its text as given, unlike Initialize, which strips folder and extension.
TEST_F(SeismicRecordTest, NameConstructorKeepsTheFullPathAsFileName) {
  SystemConfig::GetInstance()->RecordNumber = 12;
  SeismicRecord record("C:\\data\\DAT_0012.SG2", &layout_, 2, false);
  EXPECT_EQ(record.RecordName, "DAT_0012");
  EXPECT_EQ(record.RecordNumber, 12);
  EXPECT_EQ(record.GetFileName(), "C:\\data\\DAT_0012.SG2");
  record.SetFileName("/tmp/x.sg2");
  record.SetProjectName("/data/co0001.prj");
  EXPECT_EQ(record.GetFileName(), "/tmp/x.sg2");
  EXPECT_EQ(record.GetProjectName(), "/data/co0001.prj");
}

TEST_F(SeismicRecordTest, AssignmentReplacesTheTracesWithIndependentCopies) {
  SetGlobal();
  CableLayout otherLayout(24);
  // Held by pointer so that it can be destroyed before the copy is checked. It uses another
  // layout, because assignment must leave the target's own Layout in place.
  auto source = std::make_unique<SeismicRecord>(&otherLayout, 24, false);
  source->RecordName = "DAT_0042";
  source->RecordNumber = 42;
  source->Modified = true;
  source->WarningFlags = SeismicRecord::WARNING_NOISY_TRIGGER;
  source->SelectedPosition = 7;
  source->Header.Client = "client";
  source->FileName = "/data/DAT_0042.SG2";
  for (unsigned p = 0; p < 24; ++p) {
    Trace* trace = source->Traces->Item(p);
    trace->Samples.assign(10, p + 0.5);
    trace->Note = TextCodec::CFormat("note %u", p);
  }

  SeismicRecord target(&layout_, 48, true);
  // Channels from 200 mark the map of the target's own traces: the last, at position 47, gives 247
  // under Trace-48. The stored text lists channel, polarity, stack and on.
  for (unsigned p = 0; p < 48; ++p) target.Traces->Item(p)->MapItem.channel = 200 + p;
  target = *source;

  // The 48 traces' map went into "/TraceMap" before they were deleted.
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-48"), "247,1,1,1");
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-1"), "200,1,1,1");

  source.reset();  // the copy must not lean on the source (run under the sanitizer build)

  EXPECT_EQ(target.Layout, &layout_);
  EXPECT_EQ(target.RecordName, "DAT_0042");
  EXPECT_EQ(target.RecordNumber, 42);
  EXPECT_TRUE(target.Modified);
  EXPECT_FALSE(target.Project);
  EXPECT_EQ(target.WarningFlags, SeismicRecord::WARNING_NOISY_TRIGGER);
  EXPECT_EQ(target.SelectedPosition, 7);
  EXPECT_EQ(target.Header.Client, "client");
  EXPECT_EQ(target.FileName, "/data/DAT_0042.SG2");
  ASSERT_EQ(target.Traces->GetCount(), 24u);
  for (unsigned p = 0; p < 24; ++p) {
    const Trace* trace = target.Traces->Item(p);
    // A copied Owner would still point at the source's array, which is gone by now.
    EXPECT_EQ(trace->Owner, target.Traces.get());
    ASSERT_EQ(trace->GetSampleCount(), 10u);
    EXPECT_EQ(trace->Samples[9], p + 0.5);
    EXPECT_EQ(trace->Note, TextCodec::CFormat("note %u", p));
  }
  SeismicRecord& self = target;
  // Self-assignment must not release the traces before reading them, or the record would end up
  // empty.
  target = self;
  EXPECT_EQ(target.Traces->GetCount(), 24u);
}

TEST_F(SeismicRecordTest, CopyConstructorTakesTheOtherLayout) {
  auto source = std::make_unique<SeismicRecord>(&layout_, 2, true);
  source->Traces->Item(1)->Samples[3] = 8;
  // Unlike assignment, which keeps the target's Layout, the copy constructor has none of its own
  // yet and takes the source's pointer.
  SeismicRecord copy(*source);
  source.reset();
  EXPECT_EQ(copy.Layout, &layout_);
  EXPECT_TRUE(copy.Project);
  ASSERT_EQ(copy.Traces->GetCount(), 2u);
  EXPECT_EQ(copy.Traces->Item(1)->Samples[3], 8.0);
  EXPECT_EQ(copy.Traces->Item(1)->Owner, copy.Traces.get());
}

TEST_F(SeismicRecordTest, DestructorAndReleaseTracesWriteTheTraceMap) {
  SetGlobal();
  {
    SeismicRecord record(&layout_, 2, false);
    // The inner block ends this record's life, so its destructor is what stores this item as
    // 9,-1,0,1 under Trace-2.
    record.Traces->Item(1)->MapItem = TraceMapItem(9, -1, false, true);
  }
  EXPECT_EQ(GlobalValue("/TraceMap", "Trace-2"), "9,-1,0,1");
  {
    // The next record takes that map over.
    SeismicRecord record(&layout_, 2, false);
    EXPECT_EQ(record.Traces->Item(1)->MapItem, TraceMapItem(9, -1, false, true));
    record.Traces->Item(0)->MapItem.channel = 5;
    record.RecordName = "DAT_0001";
    record.ReleaseTraces();
    EXPECT_EQ(record.Traces->GetCount(), 0u);
    EXPECT_TRUE(record.RecordName.empty());
    // The record is still alive here, so ReleaseTraces itself must have written the map.
    EXPECT_EQ(GlobalValue("/TraceMap", "Trace-1"), "5,1,1,1");
    record.ClearAll();  // still usable
  }
}

TEST_F(SeismicRecordTest, ClearActiveTracesAndWarningFlags) {
  // STACKED_OFF is stacked data with the map item switched off. FROM_FILE is data marked as read
  // from a file, with its item left on so that only the file mark protects it.
  enum Kind { EMPTY, STACKED, STACKED_OFF, FROM_FILE };
  struct Case {
    const char* what;
    std::vector<Kind> traces;
    bool result;
    // The result is true, and the warnings are dropped, once no stacked data of the record's own
    // remains. File traces keep their data without holding the warnings back; an inactive stacked
    // trace does hold them.
    bool flagsKept;
  };
  const Case cases[] = {
      {"only traces from files hold data", {FROM_FILE, EMPTY, FROM_FILE}, true, false},
      {"stacked data in an inactive trace", {STACKED, STACKED_OFF, EMPTY}, false, true},
      {"active traces only", {STACKED, EMPTY, STACKED}, true, false},
      {"nothing at all", {EMPTY, EMPTY}, true, false},
  };
  for (const Case& c : cases) {
    SeismicRecord record(&layout_, static_cast<int>(c.traces.size()), false);
    record.WarningFlags = SeismicRecord::WARNING_EARLY_TRIGGER | SeismicRecord::WARNING_NOISY_TRIGGER;
    for (unsigned p = 0; p < c.traces.size(); ++p) {
      Trace* trace = record.Traces->Item(p);
      if (c.traces[p] == EMPTY) continue;
      trace->Samples[0] = 11;
      trace->StackCount = 2;
      trace->FromFile = c.traces[p] == FROM_FILE;
      trace->MapItem.on = c.traces[p] != STACKED_OFF;
    }
    EXPECT_EQ(record.ClearActiveTraces(), c.result) << c.what;
    EXPECT_EQ(record.WarningFlags != 0, c.flagsKept) << c.what;
    for (unsigned p = 0; p < c.traces.size(); ++p) {
      const Trace* trace = record.Traces->Item(p);
      const bool keeps = c.traces[p] == FROM_FILE || c.traces[p] == STACKED_OFF;
      EXPECT_EQ(trace->Samples[0], keeps ? 11.0 : 0.0) << c.what << ", trace " << p + 1;
    }
  }
}

TEST_F(SeismicRecordTest, ClearAllAndClearTraceResetTheWarnings) {
  SeismicRecord record(&layout_, 2, false);
  record.WarningFlags = 3;
  record.ClearAll();  // even when the traces were already empty
  EXPECT_EQ(record.WarningFlags, 0u);

  // StackCount alone marks a trace as holding data here, since the samples are still zero.
  // Clearing position 0 leaves the second trace stacked, so the result is false and the flags
  // stay; clearing position 1 leaves none, so the result is true and the flags go.
  record.Traces->Item(0)->StackCount = 1;
  record.Traces->Item(1)->StackCount = 1;
  record.WarningFlags = 2;
  EXPECT_FALSE(record.ClearTrace(0));
  EXPECT_EQ(record.WarningFlags, 2u);
  EXPECT_TRUE(record.ClearTrace(1));
  EXPECT_EQ(record.WarningFlags, 0u);
}

}  // namespace
