// First-break pick files ".fir" and ".pck": golden files, round trips of picks, rows that change
// only their own trace, and lines that do not parse.
#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "records/FileFormat_FIR.h"
#include "records/FileFormat_REFLEXW.h"
#include "support/GermanLocale.h"
#include "tests/records/Seg2TestKit.h"

using namespace seg2test;

namespace {

// Traces of 4096 samples: the last sample of a trace is index 4095.
constexpr int kPickSamples = 4096;

// Tests two text formats for first-break picks, ".fir" with times in milliseconds and ".pck" with
// times in seconds. A pick is a sample index in the record; the file holds a time, so writing
// computes index times interval plus delay and reading inverts it. The helpers build a record with
// known geometry and pass it through memory streams in either direction. Reading takes interval,
// delay and trace length from the target record, which must therefore match the one written. A
// refused file must leave every pick as it was.
std::unique_ptr<SeismicRecord> PickRecord(unsigned traces, double interval, double delay,
                                          CableLayout* layout = nullptr) {
  auto record = std::make_unique<SeismicRecord>(layout, 0, false);
  record->Traces->Resize(traces, kPickSamples);
  record->RecordName = "DAT_0007";
  HeaderInfo& h = record->Header;
  h.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  h.Instrument = "IVAK Kestrane Pro 1234";
  h.JobID = "J-1";
  h.Client = "Client A";
  h.Company = "Geo AG";
  h.Observer = "R. K.";
  for (unsigned i = 0; i < traces; ++i) {
    Trace* t = record->Traces->Item(i);
    t->SampleInterval = interval;
    t->Delay = delay;
    t->SourceLocation = Location(-2.5, 0, 0);
    t->ReceiverLocation = Location(2.0 * i, 1.25, -0.5);
  }
  return record;
}

// Format is either writer class. The status is checked with EXPECT, so a failed write is reported
// and the bytes produced so far are still returned to the caller.
template <typename Format>
std::string WritePicks(SeismicRecord& record) {
  wxMemoryOutputStream out;
  Format file(&out);
  EXPECT_EQ(file.Write(&record), STATUS_OK);
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// The record is both input and output: its intervals, delays and lengths turn times into samples,
// and its picks are changed. The bad line is copied out before the reader goes away; callers that
// pass no pointer do not need it.
template <typename Format>
StatusCode ReadPicks(const std::string& bytes, SeismicRecord& record, int* badLine = nullptr) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  Format file(&in);
  const StatusCode status = file.Read(&record);
  if (badLine) *badLine = file.BadLine();
  return status;
}

void CompareGolden(const std::string& bytes, const std::string& name) {
  const std::string path = std::string(QUARLO_TEST_DATA) + "/picks/" + name;
  // With the variable set, the golden file is rewritten before it is compared, so such a run
  // renews the fixture instead of testing against it. The temporary stream closes at the end of
  // the statement, so the read below sees all the bytes.
  if (std::getenv("QUARLO_WRITE_FIXTURES")) std::ofstream(path, std::ios::binary) << bytes;
  const std::string golden = ReadBytes(path);
  ASSERT_FALSE(golden.empty()) << path;
  EXPECT_EQ(bytes, golden) << name;
}

}  // namespace

TEST(PickFiles, GoldenFiles) {
  CableLayout layout(3);
  layout.Unit = LinearUnit(UNIT_METERS);
  auto record = PickRecord(3, 0.00025, -0.01, &layout);
  record->Traces->Item(0)->Pick = 0;
  record->Traces->Item(1)->Pick = -1;
  record->Traces->Item(2)->Pick = 57;
  std::string fir, pck;
  {
    // A German locale prints a decimal comma. Only the writing runs under it, and the golden files
    // must still show points.
    quarlo_test::GermanLocale german;  // numbers stay C
    ASSERT_TRUE(german.Active());
    fir = WritePicks<FileFormat_FIR>(*record);
    pck = WritePicks<FileFormat_REFLEXW>(*record);
  }
  CompareGolden(fir, "golden.fir");
  CompareGolden(pck, "golden.pck");
  // A pick at sample 0 with a 10 ms pre-trigger is at -10 ms; no pick at -1 x 0.25 - 10 ms.
  EXPECT_NE(fir.find("    1    -10.000"), std::string::npos);
  EXPECT_NE(fir.find("    2    -10.250"), std::string::npos);
  EXPECT_NE(fir.find("Units:                METERS\r\n"), std::string::npos);
  EXPECT_EQ(fir.find("\n\n"), std::string::npos);
  // The first row is trace 1 with pick 0: 0 x 0.00025 - 0.01 s gives -0.010000. The source's x and
  // y follow, -2.50 and 0.00, then the receiver's, 0.00 and 1.25. With the line end this makes 60
  // characters.
  EXPECT_EQ(pck.substr(0, 60), " -0.010000   0      -2.50       0.00       0.00       1.25\r\n");
}

TEST(PickFiles, PicksComeBackExact) {
  const std::vector<int32_t> picks = {-1, 0, 1, 25, 4000};
  // The interval 0.001 / 3 has no finite decimal form, so its times are rounded when written and
  // the reader must go to the nearest sample instead of cutting off. The 20 microsecond row is the
  // finest, with neighbouring picks only 20 steps of the last printed digit apart.
  struct Case {
    double interval, delay;
  } cases[] = {{0.000125, -0.01}, {20e-6, 0}, {0.00025, 0.0125}, {0.001 / 3, -0.005}};
  for (const Case& c : cases) {
    for (bool fir : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.interval << " " << c.delay << (fir ? " fir" : " pck"));
      auto record = PickRecord(5, c.interval, c.delay);
      for (unsigned i = 0; i < 5; ++i) record->Traces->Item(i)->Pick = picks[i];
      const std::string bytes = fir ? WritePicks<FileFormat_FIR>(*record)
                                    : WritePicks<FileFormat_REFLEXW>(*record);
      auto back = PickRecord(5, c.interval, c.delay);
      // 777 is none of the written picks, so a trace the reader passed over would be noticed, the
      // one with pick -1 included.
      for (unsigned i = 0; i < 5; ++i) back->Traces->Item(i)->Pick = 777;
      ASSERT_EQ(fir ? ReadPicks<FileFormat_FIR>(bytes, *back)
                    : ReadPicks<FileFormat_REFLEXW>(bytes, *back),
                STATUS_OK);
      for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(back->Traces->Item(i)->Pick, picks[i]) << i;
    }
  }
}

TEST(PickFiles, OnlyRowsInTheFileChangePicks) {
  auto record = PickRecord(6, 0.0005, 0);
  for (unsigned i = 0; i < 6; ++i) record->Traces->Item(i)->Pick = 100 + i;
  std::string fir;
  // A ".fir" file has 16 header lines before its rows, and their content does not matter to the
  // reader.
  for (int i = 0; i < 16; ++i) fir += "header line\r\n";
  fir += "    3     12.500 0 0 0 0 0 0\n";     // bare LF accepted
  fir += "    5      1.000 0 0 0 0 0 0\r\n";
  fir += "    0      1.000 0 0 0 0 0 0\r\n";   // no such trace: ignored
  fir += "   99      1.000 0 0 0 0 0 0\r\n";
  fir += "\r\n" + std::string(82, '-') + "\r\n";
  ASSERT_EQ(ReadPicks<FileFormat_FIR>(fir, *record), STATUS_OK);
  // Rows name their trace counting from 1. Trace 3 at 12.5 ms and 0.5 ms per sample becomes pick
  // 25 at index 2, and trace 5 at 1 ms becomes pick 2 at index 4.
  const std::vector<int32_t> expected = {100, 101, 25, 103, 2, 105};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(record->Traces->Item(i)->Pick, expected[i]) << i;

  // ".pck": an empty line leaves its trace; lines after the last trace are not read; a short
  // file leaves the remaining traces.
  const std::string pck = "  0.012500   0 0 0 0 0\r\n\r\n  0.001000   0 1 2 3 4\r\n";
  ASSERT_EQ(ReadPicks<FileFormat_REFLEXW>(pck, *record), STATUS_OK);
  const std::vector<int32_t> after = {25, 101, 2, 103, 2, 105};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(record->Traces->Item(i)->Pick, after[i]) << i;
}

TEST(PickFiles, BadLinesAndMissingStreams) {
  std::string header;
  for (int i = 0; i < 16; ++i) header += "h\r\n";
  struct Case {
    const char* name;
    bool fir;
    std::string text;
  } cases[] = {
      {"fir: seven numbers", true, header + "    1 1 2 3 4 5 6\r\n"},
      {"fir: words", true, header + "trace one\r\n"},
      {"fir: nan time", true, header + "    1 nan 0 0 0 0 0 0\r\n"},
      {"fir: time beyond any pick", true, header + "    1 1e300 0 0 0 0 0 0\r\n"},
      {"fir: trace number beyond int", true, header + "4294967297 1 0 0 0 0 0 0\r\n"},
      {"fir: coordinate beyond double", true, header + "    1 1 0 0 1e999 0 0 0\r\n"},
      {"pck: three numbers", false, "0.1 0 1\r\n"},
      {"pck: inf", false, "inf 0 1 2 3 4\r\n"},
  };
  for (const Case& c : cases) {
    auto record = PickRecord(2, 0.0005, 0);
    // The pick sits on trace 1, the trace most of the bad rows name, so a value stored before the
    // row was refused would overwrite the 9.
    record->Traces->Item(0)->Pick = 9;
    const StatusCode s = c.fir ? ReadPicks<FileFormat_FIR>(c.text, *record)
                               : ReadPicks<FileFormat_REFLEXW>(c.text, *record);
    EXPECT_EQ(s, ERR_PICK_FORMAT) << c.name;
    EXPECT_EQ(record->Traces->Item(0)->Pick, 9) << c.name;
  }
  // A bad third row: no pick changes, not even those of the good rows before it, and the
  // reader names the line.
  auto record = PickRecord(4, 0.0005, 0);
  const std::vector<int32_t> before = {7, -1, 30, 12};
  // The lambda reads the record afresh at each call, so the same helper serves after every
  // attempt.
  auto picks = [&] {
    std::vector<int32_t> p;
    for (unsigned i = 0; i < 4; ++i) p.push_back(record->Traces->Item(i)->Pick);
    return p;
  };
  struct Bad {
    bool fir;
    std::string text;
    int line;
  };
  const Bad bad[] = {
      {false, "0.0005 0 0 0 0 0\r\n0.001 0 0 0 0 0\r\nbad\r\n0.002 0 0 0 0 0\r\n", 3},
      {false, "0.0005 0 0 0 0 0\r\n0.001 0 0 0 0 0\r\ninf 0 0 0 0 0\r\n", 3},
      {true, header + "    1 0.5 0 0 0 0 0 0\r\n    2 1 0 0 0 0 0 0\r\n    3 x 0 0 0 0 0 0\r\n", 19},
      {true, header + "    1 0.5 0 0 0 0 0 0\r\n    2 1 0 0 0 0 0 0\r\n    3 nan 0 0 0 0 0 0\r\n", 19},
  };
  for (const Bad& b : bad) {
    // The picks are set again for each file, so one that wrongly got through could not spoil the
    // checks of the next.
    for (unsigned i = 0; i < 4; ++i) record->Traces->Item(i)->Pick = before[i];
    int line = 0;
    EXPECT_EQ(b.fir ? ReadPicks<FileFormat_FIR>(b.text, *record, &line)
                    : ReadPicks<FileFormat_REFLEXW>(b.text, *record, &line),
              ERR_PICK_FORMAT);
    EXPECT_EQ(picks(), before) << b.text;
    EXPECT_EQ(line, b.line) << b.text;
  }
  // The same file mended is taken whole.
  int line = -1;
  ASSERT_EQ(ReadPicks<FileFormat_REFLEXW>("0.0005 0 0 0 0 0\r\n0.001 0 0 0 0 0\r\n0.0015 0 0 0 0 0\r\n",
                                          *record, &line),
            STATUS_OK);
  EXPECT_EQ(line, 0);
  // Three lines give samples 1, 2 and 3. The fourth trace has no line and keeps the 12 set in the
  // loop above.
  EXPECT_EQ(picks(), (std::vector<int32_t>{1, 2, 3, 12}));

  // The cast chooses between the constructors for reading and writing. A null stream and a call in
  // the direction the object was not opened for give the same status.
  FileFormat_FIR firReader(static_cast<wxInputStream*>(nullptr));
  FileFormat_REFLEXW pckWriter(static_cast<wxOutputStream*>(nullptr));
  EXPECT_EQ(firReader.Read(record.get()), ERR_PICK_STREAM);
  EXPECT_EQ(firReader.Write(record.get()), ERR_PICK_STREAM);
  EXPECT_EQ(pckWriter.Write(record.get()), ERR_PICK_STREAM);
  EXPECT_EQ(pckWriter.Read(record.get()), ERR_PICK_STREAM);
  EXPECT_EQ(firReader.GetExtension(), ".fir");
  EXPECT_EQ(pckWriter.GetExtension(), ".pck");
  FailingOutputStream failing(10);
  FileFormat_FIR firWriter(&failing);
  EXPECT_EQ(firWriter.Write(record.get()), ERR_PICK_STREAM);
}

// Files that would put a pick before the trace or after its end, that hold no pick at all, or
// rows for traces the record does not have: refused whole, or loaded with the skipped lines named.
TEST(PickFiles, TimesOutsideTheTraceEmptyFilesAndForeignTracesAreRefusedOrNamed) {
  std::string header;
  for (int i = 0; i < 16; ++i) header += "h\r\n";
  // A line of dashes is layout, not a row. A file with only a header and such lines therefore
  // counts as holding no pick and is refused.
  const std::string dashes = std::string(82, '-') + "\r\n";
  // interval 0.5 ms, delay 0: -0.5 ms is the row of a trace without a pick; -1 ms is sample -2;
  // 2047.5 ms is the last sample (4095), 2048 ms the first after the trace.
  struct Case {
    const char* name;
    bool fir;
    std::string text;
    StatusCode status;
    // 0 means that no single line is to blame. That holds for good files and also for those
    // refused as a whole because they contain no pick.
    int badLine;
    std::vector<int32_t> picks;  // after the read (before: 9, 9, 9)
    // File line numbers of rows whose trace the record lacks, header included: the row for trace 4
    // is the second after 16 header lines, hence 18. Such rows do not fail the read.
    std::vector<int> skipped;
  } cases[] = {
      {"fir: no pick written back", true, header + "    1 -0.500 0 0 0 0 0 0\r\n", STATUS_OK, 0,
       {-1, 9, 9}, {}},
      {"fir: a time before the trace", true,
       header + "    1 1 0 0 0 0 0 0\r\n    2 -1.000 0 0 0 0 0 0\r\n", ERR_PICK_FORMAT, 18,
       {9, 9, 9}, {}},
      {"fir: a large negative time", true, header + "    3 -250 0 0 0 0 0 0\r\n", ERR_PICK_FORMAT,
       17, {9, 9, 9}, {}},
      {"pck: a time before the trace", false, "0.001 0 0 0 0 0\r\n-0.003 0 0 0 0 0\r\n",
       ERR_PICK_FORMAT, 2, {9, 9, 9}, {}},
      {"fir: the last sample", true, header + "    2 2047.500 0 0 0 0 0 0\r\n", STATUS_OK, 0,
       {9, 4095, 9}, {}},
      {"fir: a time after the trace", true,
       header + "    1 1 0 0 0 0 0 0\r\n    2 2048.000 0 0 0 0 0 0\r\n", ERR_PICK_FORMAT, 18,
       {9, 9, 9}, {}},
      {"fir: a time far after the trace", true, header + "    3 3600000 0 0 0 0 0 0\r\n",
       ERR_PICK_FORMAT, 17, {9, 9, 9}, {}},
      {"pck: the last sample", false, "\r\n\r\n2.0475 0 0 0 0 0\r\n", STATUS_OK, 0,
       {9, 9, 4095}, {}},
      {"pck: a time after the trace", false, "0.001 0 0 0 0 0\r\n0.001 0 0 0 0 0\r\n2.048 0 0 0 0 0\r\n",
       ERR_PICK_FORMAT, 3, {9, 9, 9}, {}},
      {"fir: header and dashes only", true, header + dashes + "\r\n" + dashes, ERR_PICK_FORMAT, 0,
       {9, 9, 9}, {}},
      {"fir: a short text file", true, "just some text\r\nno picks here\r\n", ERR_PICK_FORMAT, 0,
       {9, 9, 9}, {}},
      {"pck: empty", false, "", ERR_PICK_FORMAT, 0, {9, 9, 9}, {}},
      {"pck: blank lines", false, "\r\n  \r\n\t\r\n", ERR_PICK_FORMAT, 0, {9, 9, 9}, {}},
      {"fir: rows for traces 4 and 7 of a larger record", true,
       header + "    1 1 0 0 0 0 0 0\r\n    4 1 0 0 0 0 0 0\r\n    7 2 0 0 0 0 0 0\r\n" + dashes,
       STATUS_OK, 0, {2, 9, 9}, {18, 19}},
      {"pck: lines for traces 4 and 5", false,
       "0.001 0 0 0 0 0\r\n\r\n0.002 0 0 0 0 0\r\n0.003 0 0 0 0 0\r\n0.004 0 0 0 0 0\r\n",
       STATUS_OK, 0, {2, 9, 4}, {4, 5}},
  };
  for (const Case& c : cases) {
    auto record = PickRecord(3, 0.0005, 0);
    for (unsigned i = 0; i < 3; ++i) record->Traces->Item(i)->Pick = 9;
    wxMemoryInputStream in(c.text.data(), c.text.size());
    // Held through the base class, so the checks on bad line, reason and skipped lines are the
    // same for both formats.
    std::unique_ptr<FirstArrivalFile> file;
    if (c.fir) {
      file = std::make_unique<FileFormat_FIR>(&in);
    } else {
      file = std::make_unique<FileFormat_REFLEXW>(&in);
    }
    EXPECT_EQ(file->Read(record.get()), c.status) << c.name;
    EXPECT_EQ(file->BadLine(), c.badLine) << c.name;
    // A reason is given exactly when the read fails. Skipped rows alone leave it empty, since they
    // are listed separately.
    EXPECT_EQ(file->Reason().empty(), c.status == STATUS_OK) << c.name;
    EXPECT_EQ(file->SkippedLines(), c.skipped) << c.name;
    std::vector<int32_t> picks;
    for (unsigned i = 0; i < 3; ++i) picks.push_back(record->Traces->Item(i)->Pick);
    EXPECT_EQ(picks, c.picks) << c.name;
  }
}
