// TraceArray::StepTraceFiles: paging a project record's window through its trace files, at
// both ends, over a missing file and against a file of another project.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "RecordTestSupport.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"

namespace {

// Four trace slots stand over twelve files on disk, starting at 5 to 8. Number and sample value
// agree for each file, so Samples[0] tells which file a slot was filled from.
class TraceArrayPagingTest : public RecordModelTest {
 protected:
  void SetUp() override {
    RecordModelTest::SetUp();
    dir_ = quarlo_test::MakeTempDir("traceFiles_0001");
    project_ = Uuid::Generate();
    record_ = std::make_unique<SeismicRecord>(&layout_, 4, true);
    TraceArray& traces = *record_->Traces;
    traces.TraceFilesDirectory = dir_;
    // The array gets a pointer to the fixture's own project_, so that member has to outlive the
    // record. The files written below take their project from this array, so it is set before the
    // loop.
    traces.ProjectUuid = &project_;
    for (unsigned n = 1; n <= 12; ++n) WriteTraceFile(traces, n);
    traces.TraceFileCount = 12;
    ShowWindow(5);
  }
  void TearDown() override {
    // The record holds pointers to layout_ and project_, so it goes first, before the base fixture
    // is taken down.
    record_.reset();
    RecordModelTest::TearDown();
  }

  // Trace file n holds ten samples of value n.
  void WriteTraceFile(TraceArray& owner, unsigned n) {
    Trace trace(&owner, static_cast<int>(n), 10);
    trace.Samples.assign(10, n);
    // A failed ASSERT leaves just this helper; the loop in SetUp would go on with the next file,
    // hence n in the message.
    ASSERT_EQ(trace.WriteTraceFile(dir_, true, record_.get()), STATUS_OK) << n;
  }
  // The window shows files first..first+3.
  void ShowWindow(unsigned first) {
    // Changes the slots in memory and reads nothing from disk, so a test can place the window
    // without going through StepTraceFiles.
    for (unsigned p = 0; p < 4; ++p) {
      Trace* trace = record_->Traces->Item(p);
      trace->Number = first + p;
      trace->Samples.assign(10, first + p);
      trace->FromFile = true;
    }
  }
  std::vector<uint32_t> Numbers() const {
    std::vector<uint32_t> numbers;
    for (unsigned p = 0; p < record_->Traces->GetCount(); ++p)
      numbers.push_back(record_->Traces->Item(p)->Number);
    return numbers;
  }
  wxString FilePath(unsigned n) const { return TextCodec::CFormat("%s/TRACE_%05u.trc", dir_.c_str(), n); }
  // Direction 1 pages forward and 0 pages back; other values are refused.
  StatusCode Step(int direction) { return record_->Traces->StepTraceFiles(direction, record_.get()); }

  CableLayout layout_{24};
  std::string dir_;
  Uuid project_;
  std::unique_ptr<SeismicRecord> record_;
};

TEST_F(TraceArrayPagingTest, StepsForwardAndBack) {
  // From 5 to 8, trace 5 drops out and file 9 is read into the last slot.
  EXPECT_EQ(Step(1), STATUS_OK);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{6, 7, 8, 9}));
  const Trace& entered = *record_->Traces->Item(3);
  EXPECT_EQ(entered.Samples[0], 9.0);
  EXPECT_TRUE(entered.FromFile);
  EXPECT_EQ(entered.Owner, record_->Traces.get());
  EXPECT_EQ(record_->Traces->Item(0)->Samples[0], 6.0);

  // Back twice from 6 to 9: files 5 and 4 enter at the front, while 8 and 9 leave at the back.
  EXPECT_EQ(Step(0), STATUS_OK);
  EXPECT_EQ(Step(0), STATUS_OK);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{4, 5, 6, 7}));
  EXPECT_EQ(record_->Traces->Item(0)->Samples[0], 4.0);
  EXPECT_EQ(record_->Traces->Item(3)->Samples[0], 7.0);
}

TEST_F(TraceArrayPagingTest, StopsAtBothEnds) {
  ShowWindow(1);
  EXPECT_EQ(Step(0), ERR_NO_MORE_TRACE_FILES);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{1, 2, 3, 4}));
  ShowWindow(9);  // the last trace's number equals the trace-file count
  EXPECT_EQ(Step(1), ERR_NO_MORE_TRACE_FILES);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{9, 10, 11, 12}));
}

TEST_F(TraceArrayPagingTest, MissingFileEntersAsAnEmptyTrace) {
  // File 9 is the next one after the window 5 to 8. The step reports the gap yet still moves, and
  // the new slot keeps the length of ten samples, all zero.
  ASSERT_TRUE(wxRemoveFile(FilePath(9)));
  EXPECT_EQ(Step(1), ERR_TRACE_FILE_MISSING);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{6, 7, 8, 9}));
  const Trace& missing = *record_->Traces->Item(3);
  EXPECT_EQ(missing.GetMaxAbs(), 0.0);
  EXPECT_EQ(missing.GetSampleCount(), 10u);
  EXPECT_TRUE(missing.FromFile);
}

TEST_F(TraceArrayPagingTest, FileOfAnotherProjectLeavesTheWindow) {
  Uuid other = Uuid::Generate();
  {
    TraceArray foreign;
    foreign.ProjectUuid = &other;
    foreign.TraceFileCount = 12;  // rewrite file 4 with the other project's identity
    Trace trace(&foreign, 4, 10);
    // 44 matches no file number, so a slot filled from this file would show at once.
    trace.Samples.assign(10, 44.0);
    ASSERT_EQ(trace.WriteTraceFile(dir_, true, record_.get()), STATUS_OK);
  }
  // Unlike a missing file, a foreign one does not move the window: the first slot still holds 5.
  EXPECT_EQ(Step(0), ERR_TRACE_FOREIGN_PROJECT);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{5, 6, 7, 8}));
  EXPECT_EQ(record_->Traces->Item(0)->Samples[0], 5.0);
}

TEST_F(TraceArrayPagingTest, NoDirectoryOrUnknownDirection) {
  // Files 4 and 9 exist on either side of the window, so it is the direction that is refused here,
  // not the lack of a file.
  EXPECT_EQ(Step(2), ERR_FILE_NOT_EXISTING);
  EXPECT_EQ(Step(-1), ERR_FILE_NOT_EXISTING);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{5, 6, 7, 8}));
  record_->Traces->TraceFilesDirectory.clear();
  EXPECT_EQ(Step(1), ERR_FILE_NOT_EXISTING);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{5, 6, 7, 8}));
  TraceArray empty;
  EXPECT_EQ(empty.StepTraceFiles(1, nullptr), ERR_FILE_NOT_EXISTING);
}

}  // namespace
