// SEG-2 record files through SEG2_File: round trips, files of other writers, damaged and absurd
// files, failing streams and the safe save.
#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "records/AcquisitionSetup.h"
#include "records/SEG2FileDescriptor.h"
#include "records/SystemConfig.h"
#include "records/SeismicRecordManager.h"
#include "support/RecordFile.h"
#include "support/Seg2Strings.h"
#include "support/TempHome.h"
#include "tests/records/RecordingMonitor.h"
#include "tests/records/Seg2TestKit.h"

using namespace seg2test;

namespace {

// Tests SEG2_File by writing records to memory or disk, reading them back and comparing, and by
// feeding it files put together byte by byte. SampleRecord fills the fields that the format
// carries, and ExpectSameRecord defines what must survive a round trip. Further tests patch single
// bytes of a good file, cut it short or let the output stream fail, and check both the status and
// what the target record holds afterwards. Saving to disk goes through a temporary file, so an
// existing record outlives a failed save.
std::unique_ptr<SeismicRecord> SampleRecord(unsigned traces, unsigned samples, bool integers) {
  auto record = MakeRecord(traces, samples);
  HeaderInfo& h = record->Header;
  h.AcquisitionTime = wxDateTime(17, wxDateTime::Nov, 2025, 9, 45, 12);
  h.ProcessingTime = wxDateTime(18, wxDateTime::Nov, 2025, 23, 1, 2);
  h.Client = wxString::FromUTF8("Gemeinde M\xC3\xBCnster");
  h.Company = "Geo AG";
  h.JobID = "J-17";
  h.Observer = "R. Keller";
  h.Instrument = "IVAK Kestrane Pro 0042";
  h.TraceSort = "AS_ACQUIRED";
  h.Note = "first line\nsecond line";
  h.NoteLines = {h.Note};
  for (unsigned i = 0; i < traces; ++i) {
    Trace* t = record->Traces->Item(i);
    for (unsigned s = 0; s < samples; ++s) {
      const double v = std::sin(0.01 * s + i) * 1e6;
      // Whole values up to a million fit a 32-bit integer exactly. The others get a fractional
      // part that only the double format keeps, so both kinds can be compared without tolerance.
      t->Samples[s] = integers ? std::trunc(v) : v * 1.000001;
    }
    t->SampleInterval = 0.000125;
    t->Delay = -0.0125;
    t->DescalingFactor = 2.38419;
    t->StackCount = 3 + i;
    t->MapItem.channel = static_cast<int>(i + 1);
    t->MapItem.polarity = i % 2 ? -1 : 1;
    t->Filter = AcquisitionFilter();
    t->Filter.LowCutFrequency = 10;
    t->Filter.LowCutSlope = 12;
    t->Filter.NotchFrequency = 50;
    t->ReceiverLocation = Location(512345.678 + i, 4812345.123, 401.005);
    t->SourceLocation = Location(512340.001, 4812345.123, 400.5);
    t->SourceText = "hammer";
    t->TraceType = "SEISMIC_DATA";
    t->FromFile = true;
    t->Note = wxString::Format("trace %u\nstacked %u", i + 1, 3 + i);
  }
  return record;
}

// The first record is the one written, the second the one read. Trace numbers and the on flag are
// checked only in the second, since reading must set them: number by position from 1, flag to
// true. Samples and locations compare exactly. The count is asserted first because the loop
// indexes both records with it.
void ExpectSameRecord(SeismicRecord& a, SeismicRecord& b) {
  EXPECT_EQ(a.Header.AcquisitionTime, b.Header.AcquisitionTime);
  EXPECT_EQ(a.Header.ProcessingTime, b.Header.ProcessingTime);
  EXPECT_EQ(a.Header.Client, b.Header.Client);
  EXPECT_EQ(a.Header.Company, b.Header.Company);
  EXPECT_EQ(a.Header.JobID, b.Header.JobID);
  EXPECT_EQ(a.Header.Observer, b.Header.Observer);
  EXPECT_EQ(a.Header.Instrument, b.Header.Instrument);
  EXPECT_EQ(a.Header.TraceSort, b.Header.TraceSort);
  EXPECT_EQ(a.Header.Note, b.Header.Note);
  ASSERT_EQ(a.Traces->GetCount(), b.Traces->GetCount());
  for (unsigned i = 0; i < a.Traces->GetCount(); ++i) {
    const Trace& x = *a.Traces->Item(i);
    const Trace& y = *b.Traces->Item(i);
    EXPECT_EQ(y.Number, i + 1);
    EXPECT_TRUE(y.MapItem.on);
    EXPECT_EQ(x.Samples, y.Samples) << "trace " << i;
    EXPECT_DOUBLE_EQ(x.SampleInterval, y.SampleInterval);
    EXPECT_DOUBLE_EQ(x.Delay, y.Delay);
    EXPECT_DOUBLE_EQ(x.DescalingFactor, y.DescalingFactor);
    EXPECT_EQ(x.StackCount, y.StackCount);
    EXPECT_EQ(x.MapItem.channel, y.MapItem.channel);
    EXPECT_EQ(x.MapItem.polarity, y.MapItem.polarity);
    EXPECT_TRUE(x.Filter == y.Filter);
    EXPECT_EQ(x.ReceiverLocation, y.ReceiverLocation);
    EXPECT_EQ(x.SourceLocation, y.SourceLocation);
    EXPECT_EQ(x.SourceText, y.SourceText);
    EXPECT_EQ(x.TraceType, y.TraceType);
    EXPECT_EQ(x.Note, y.Note);
  }
}

// Sums the samples held over all traces, which gives the damaged-file test a measure of how much
// memory a failed read has left allocated.
size_t TotalSamples(SeismicRecord& record) {
  size_t n = 0;
  for (unsigned i = 0; i < record.Traces->GetCount(); ++i) n += record.Traces->Item(i)->Samples.size();
  return n;
}

}  // namespace

TEST(Seg2File, RoundTripKeepsSamplesStringsAndLocations) {
  for (bool doubles : {false, true}) {
    SCOPED_TRACE(doubles ? "format 5" : "format 2");
    auto record = SampleRecord(3, 2000, !doubles);
    RecordingMonitor writing(false);  // the answer is not used: writing goes on
    std::string bytes;
    ASSERT_EQ(WriteRecord(*record, doubles, &bytes, &writing), STATUS_OK);
    // The percentage is cut to a whole number after each trace: 100 x 1 / 3 gives 33, then 66,
    // then 100.
    EXPECT_EQ(writing.percents, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(writing.messages.back(), "Writing trace #3");

    // The target starts with one empty trace, so reading has to bring it to the three traces of
    // the file.
    auto back = MakeRecord(1, 0);
    RecordingMonitor reading(false);  // nor reading
    wxMemoryInputStream in(bytes.data(), bytes.size());
    SEG2_File file(&in, &reading, false);
    ASSERT_EQ(file.Read(back.get()), STATUS_OK);
    EXPECT_EQ(reading.percents, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(reading.messages.front(), "Reading trace #1");
    ExpectSameRecord(*record, *back);
  }
}

// A delay set up in milliseconds places the first sample where the instrument put it, whole
// samples of the interval after the trigger (a delay between two samples is cut toward the
// trigger, as the instrument takes it), for every reader of the file: the program's own and one
// that parses the strings itself. DELAY and SAMPLE_INTERVAL are written in their shortest exact
// form, the texts below worked out by hand.
TEST(Seg2File, DelaysAndIntervalsAreWhatTheInstrumentApplied) {
  const std::string dir = quarlo_test::MakeTempDir("seg2_delay");
  SystemConfig* config = SystemConfig::GetInstance();
  const int maxSamples = config->MaxSamplesPerTrace;
  // The limit is a setting shared by the whole process. It is raised so that the longest delay in
  // the table, 479999 samples, lies below it, and is put back at the end of the test.
  config->MaxSamplesPerTrace = 480000;
  struct Case {
    // The sample count is the delay divided by the interval, cut toward zero, and the written
    // delay is that count times the interval. For example -12.3 ms at 200 us is -61.5 samples, so
    // it becomes -61 and DELAY reads -0.0122.
    int intervalUs;
    double delayMs;      // as set up
    long long samples;   // where the instrument puts the first sample
    const char* delay;   // DELAY
    const char* interval;  // SAMPLE_INTERVAL
  } cases[] = {
      {40, 19199.96, 479999, "19.19996", "4e-05"},  {20, 9599.98, 479999, "9.59998", "2e-05"},
      {1000, 72000, 72000, "72", "0.001"},          {100, 1234.5, 12345, "1.2345", "0.0001"},
      {20, -12.5, -625, "-0.0125", "2e-05"},        {4000, 0, 0, "0", "0.004"},
      {1000, 2.5, 2, "0.002", "0.001"},             {100, 1234.56, 12345, "1.2345", "0.0001"},
      {200, -12.3, -61, "-0.0122", "0.0002"},       {10000, 25, 2, "0.02", "0.01"},
      {20, 0.02, 1, "2e-05", "2e-05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delayMs << " ms at " << c.intervalUs << " us");
    AcquisitionSetup setup;
    setup.SampleInterval = c.intervalUs;
    setup.NoOfSamples = 1000;  // a pre-trigger window as long as the trace takes every row's
    setup.Delay = c.delayMs;
    ASSERT_EQ(setup.GetDelayInSamples(), c.samples);
    auto record = MakeRecord(2, 0);
    SeismicRecordManager manager(record.get());
    for (unsigned i = 0; i < 2; ++i) manager.ApplySetup(setup, *record->Traces->Item(i));
    // The delay as ApplySetup left it, taken before saving. The file must return exactly this
    // double, which is why the comparison further down has no tolerance.
    const double written = record->Traces->Item(0)->Delay;
    const std::string path = dir + "/delay.sg2";
    ASSERT_EQ(SEG2_File::SaveRecordFile(wxString::FromUTF8(path), record.get(), false, false), STATUS_OK);

    const auto back = quarlo_test::ReadRecordFile(path);
    ASSERT_TRUE(back);
    // A second view of the same file that gives the raw strings, so the written text is tested
    // independently of the program's own parsing.
    const auto strings = quarlo_test::Seg2TraceStrings(path);
    ASSERT_EQ(strings.size(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
      EXPECT_EQ(strings[i].at("DELAY"), c.delay);
      EXPECT_EQ(strings[i].at("SAMPLE_INTERVAL"), c.interval);
      EXPECT_EQ(back->Traces->Item(i)->Delay, written) << i;
      const double delay = std::strtod(strings[i].at("DELAY").c_str(), nullptr);
      const double interval = std::strtod(strings[i].at("SAMPLE_INTERVAL").c_str(), nullptr);
      // The first sample's index from the file's own texts.
      EXPECT_EQ(std::llround(delay / interval), c.samples) << strings[i].at("DELAY");
    }
  }
  config->MaxSamplesPerTrace = maxSamples;
}

TEST(Seg2File, IntegerSamplesAreTruncatedAndSaturated) {
  auto record = MakeRecord(1, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Conversion to 32-bit integers cuts toward zero, so -2.7 gives -2. Values out of range stop at
  // the limits, so 3e9 becomes 2147483647, and NaN becomes 0. The last two values are the limits
  // themselves and pass unchanged.
  record->Traces->Item(0)->Samples = {-2.7, 2.7, 3e9, -3e9, nan, 2147483647.0, -2147483648.0};
  std::string bytes;
  ASSERT_EQ(WriteRecord(*record, false, &bytes), STATUS_OK);
  auto back = MakeRecord(1, 0);
  ASSERT_EQ(ReadRecord(bytes, *back), STATUS_OK);
  EXPECT_EQ(back->Traces->Item(0)->Samples,
            (std::vector<double>{-2, 2, 2147483647.0, -2147483648.0, 0, 2147483647.0,
                                 -2147483648.0}));
}

TEST(Seg2File, FilesOfOtherWritersOpen) {
  const std::vector<std::pair<std::string, std::string>> header = {
      {"VENDOR_SERIAL", "SN 77"},      {"NOTE", "other maker\nbare LF"},
      {"COMPANY", "Other Inc"},        {"ACQUISITION_TIME", "07:08:09"},
      {"ACQUISITION_DATE", "01/JAN/2023"}, {"UNITS", "FEET"}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"VENDOR_GAIN", "24"},  {"STACK", "2"},       {"SAMPLE_INTERVAL", "0.0005"},
      {"DELAY", "-0.02"},     {"CHANNEL_NUMBER", "9"}, {"RECEIVER_LOCATION", "3 4 5"}};
  // One row for each sample format that can be read: 16-bit and 32-bit integers, floats and
  // doubles. The integer rows include both ends of their range to catch a wrong sign or width.
  struct Case {
    uint8_t format;
    std::string samples;
  } cases[] = {
      {1, Samples(std::vector<int16_t>{-32768, -1, 0, 32767})},
      {2, Samples(std::vector<int32_t>{-2147483647 - 1, -1, 0, 2147483647})},
      {4, Samples(std::vector<float>{-1.5f, -1, 0, 0.25f})},
      {5, Samples(std::vector<double>{-1e300, -1, 0, 1e-300})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    TraceBlock t;
    t.format = c.format;
    t.strings = strings;
    t.samples = c.samples;
    t.sampleCount = 4;
    t.stringPad = 3;
    t.blockPad = 6;
    std::string bytes = BuildFile(header, {t, t}, 2);
    // Byte 2 is the low byte of the revision number, which follows the two identifier bytes.
    bytes[2] = 2;  // revision 2 reads like revision 1
    // The target has more traces and samples than the file, so leftovers of the old content would
    // show in the counts.
    auto record = MakeRecord(5, 10);
    ASSERT_EQ(ReadRecord(bytes, *record), STATUS_OK);
    ASSERT_EQ(record->Traces->GetCount(), 2u);
    // The second trace is checked because reaching it also depends on the second pointer and on
    // the size of the first block.
    const Trace& r = *record->Traces->Item(1);
    ASSERT_EQ(r.Samples.size(), 4u);
    EXPECT_DOUBLE_EQ(r.SampleInterval, 0.0005);
    EXPECT_DOUBLE_EQ(r.Delay, -0.02);
    EXPECT_EQ(r.StackCount, 2u);
    EXPECT_EQ(r.MapItem.channel, 9);
    EXPECT_EQ(r.ReceiverLocation, Location(3, 4, 5));
    EXPECT_EQ(record->Header.Company, "Other Inc");
    EXPECT_EQ(record->Header.AcquisitionTime,
              wxDateTime(1, wxDateTime::Jan, 2023, 7, 8, 9));
    // Only the end of the note is compared, so text placed in front of it does not fail the test.
    EXPECT_TRUE(record->Header.Note.EndsWith("other maker\nbare LF"));
    if (c.format == 1) {
      EXPECT_EQ(r.Samples, (std::vector<double>{-32768, -1, 0, 32767}));
    }
    if (c.format == 4) {
      EXPECT_EQ(r.Samples, (std::vector<double>{-1.5, -1, 0, 0.25}));
    }
  }
}

// Traces far longer than the pieces the reader converts at a time, in every sample format, each
// starting at its own offset in the file: every sample reads back as the file holds it, the
// extremes of each format included, and a trace read after a longer one has its own length.
TEST(Seg2File, LongTracesOfEveryFormatReadBackExactly) {
  constexpr uint32_t kLong = 150002;  // even: each trace block starts on a 4-byte boundary
  // Spreads values over the range by stepping 7919 and wrapping at its width, then sets the first
  // and last to the limits. For 16 bits the second value is -32768 + 7919 = -24849, and the tenth
  // wraps to -27033. Neighbours differ, so a shifted or repeated piece is noticed.
  auto values = [](uint32_t count, double low, double high) {
    std::vector<double> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = low + std::fmod(i * 7919.0, high - low + 1);
    v.front() = low;
    v.back() = high;
    return v;
  };
  // The second argument is used only for its type; its value is ignored. The doubles are converted
  // to that type before being turned into bytes.
  auto as = [](const std::vector<double>& v, auto type) {
    using T = decltype(type);
    return Samples(std::vector<T>(v.begin(), v.end()));
  };
  for (uint8_t format : {1, 2, 4, 5}) {
    SCOPED_TRACE(int(format));
    std::vector<TraceBlock> blocks;
    std::vector<std::vector<double>> expected;
    // Lengths go down from 150002 to 149998 to 8, so a buffer still filled from a longer trace
    // would show in the next one.
    for (uint32_t count : {kLong, kLong - 4, uint32_t{8}}) {
      std::vector<double> v;
      TraceBlock t;
      t.format = format;
      t.sampleCount = count;
      // The list has 0, 1 and 2 entries at this point, so the padding is 0, 4 and 8 bytes and the
      // blocks differ in layout while staying on 4-byte boundaries.
      t.blockPad = 4 * static_cast<unsigned>(expected.size());
      switch (format) {
        case 1: v = values(count, -32768, 32767); t.samples = as(v, int16_t{}); break;
        case 2: v = values(count, -2147483648.0, 2147483647.0); t.samples = as(v, int32_t{}); break;
        case 4:
          v = values(count, -1e6, 1e6);
          // A quarter is exact in a float at this size: a million takes 20 bits and the fraction
          // two more, within the 24 available. The expected doubles therefore equal what the float
          // bytes hold.
          for (double& x : v) x += 0.25;
          t.samples = as(v, float{});
          break;
        default:
          v = values(count, -1e6, 1e6);
          // Dividing by 3 fills the lower bits of the double, so a detour through float would be
          // detected. The tiny addend matters only where the value is 0.
          for (double& x : v) x = x / 3 + 1e-300;
          t.samples = as(v, double{});
          break;
      }
      blocks.push_back(t);
      expected.push_back(v);
    }
    // The same bytes go through each reader, from memory and from a file on disk, and both must
    // give identical samples.
    for (auto read : kRecordReaders) {
      auto record = MakeRecord(1, 20);
      ASSERT_EQ(read(BuildFile({}, blocks), *record), STATUS_OK);
      ASSERT_EQ(record->Traces->GetCount(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record->Traces->Item(static_cast<unsigned>(i))->Samples, expected[i])
            << "trace " << i + 1 << (read == ReadRecord ? " from memory" : " from a file");
      }
    }
  }
}

TEST(Seg2File, RefusedDataFormats) {
  // Format 3 is known but not supported and has its own status. Codes outside 1 to 5 are simply
  // invalid.
  struct Case {
    uint8_t format;
    StatusCode status;
  } cases[] = {{3, ERR_SEG2_FORMAT_UNSUPPORTED}, {0, ERR_SEG2_DATA_FORMAT},
               {6, ERR_SEG2_DATA_FORMAT}, {255, ERR_SEG2_DATA_FORMAT}};
  for (const Case& c : cases) {
    TraceBlock good;
    good.samples = Samples(std::vector<int32_t>{1, 2});
    good.sampleCount = 2;
    TraceBlock bad = good;
    bad.format = c.format;
    bad.sampleCount = 0x7FFFFFFF;  // a count that is never allocated for such a format
    auto record = MakeRecord(1, 0);
    EXPECT_EQ(ReadRecord(BuildFile({}, {good, bad, good}), *record), c.status) << int(c.format);
    // The record already has all three traces when the second one fails. The first keeps its
    // samples, the failed one stays empty, and the good third block does not rescue the read.
    ASSERT_EQ(record->Traces->GetCount(), 3u);
    EXPECT_EQ(record->Traces->Item(0)->Samples.size(), 2u);  // read before the failure
    EXPECT_TRUE(record->Traces->Item(1)->Samples.empty());
  }
}

TEST(Seg2File, DamagedAndAbsurdFilesFailQuicklyWithBoundedMemory) {
  TraceBlock t;
  t.strings = {{"STACK", "1"}};
  t.samples = Samples(std::vector<int32_t>(100, 7));
  t.sampleCount = 100;
  const std::string good = BuildFile({{"CLIENT", "x"}}, {t, t});
  // Takes the file by value and returns a patched copy, so the good file stays intact for every
  // case. Bytes are written lowest first, as SEG-2 files with the identifier 55 3A expect. The
  // 16-bit helper below works the same way.
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto put16 = [](std::string s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  // Offset of the first trace block. The pointers start at byte 32, after the fixed file
  // descriptor, four bytes each, so the second one is at 36 and the strings follow at 40.
  const uint32_t p0 = SEG2Codec::GetU32(reinterpret_cast<const unsigned char*>(&good[32]));
  // Another writer's NOTE of 70000 bytes: its 16-bit size wrapped, so the reader lands inside
  // the text and meets "sizes" that run into the first trace block.
  std::string longNote;
  while (longNote.size() < 70000) longNote += "Line 4, geophones 1-48 at 2 m, hammer source. ";
  const std::string wrappedNote = BuildFile({{"CLIENT", "x"}, {"NOTE", longNote}}, {t, t});
  // Most cases patch one field of the good file: bytes 4 and 6 of the file hold the pointer block
  // size and the trace count, and bytes 0, 2 and 8 of a trace block hold its identifier, its size
  // and its sample count. The count 16383 is matched by a block size of 4 x 16383 = 65532, so
  // those two fields agree with each other and only the file's length contradicts them.
  struct Case {
    const char* name;
    std::string bytes;
    StatusCode status;
  } cases[] = {
      {"not SEG-2", "Hello, world", ERR_SEG2_FILE_ID},
      {"only the identifier", good.substr(0, 2), ERR_SEG2_FILE_ID},
      {"big-endian identifier", "\x3A\x55" + good.substr(2), ERR_SEG2_FILE_ID},
      {"16383 traces in a small file", put16(put16(good, 6, 16383), 4, 65532),
       ERR_SEG2_TRACE_DESCRIPTOR},
      {"pointer block smaller than the pointers", put16(good, 4, 4), ERR_SEG2_TRACE_DESCRIPTOR},
      {"pointer 0", put32(good, 32, 0), ERR_SEG2_TRACE_DESCRIPTOR},
      {"pointer 6", put32(good, 32, 6), ERR_SEG2_TRACE_DESCRIPTOR},
      {"pointer FFFFFFFF", put32(good, 36, 0xFFFFFFFF), ERR_SEG2_TRACE_DESCRIPTOR},
      {"pointer beyond the end", put32(good, 36, 0x7FFFFFF0), ERR_SEG2_TRACE_DESCRIPTOR},
      {"trace block id", put16(good, p0, 0x1234), ERR_SEG2_TRACE_DESCRIPTOR},
      {"block size below 32", put16(good, p0 + 2, 8), ERR_SEG2_TRACE_DESCRIPTOR},
      {"block size beyond the end", put16(good, p0 + 2, 65532), ERR_SEG2_TRACE_DESCRIPTOR},
      {"4 billion samples", put32(good, p0 + 8, 0xFFFFFFFF), ERR_SEG2_TRACE_DESCRIPTOR},
      {"one sample too many", put32(good, p0 + 8, 101 + 100), ERR_SEG2_TRACE_DESCRIPTOR},
      {"both traces on the same samples", put32(put32(good, 36, p0), p0 + 8, 150),
       ERR_SEG2_TRACE_DESCRIPTOR},
      {"NOTE size wrapped at 16 bits", wrappedNote, ERR_SEG2_TRACE_DESCRIPTOR},
      {"file string running into the first trace", put16(good, 32 + 8, p0), ERR_SEG2_TRACE_DESCRIPTOR},
  };
  for (const Case& c : cases) {
    auto record = MakeRecord(1, 0);
    // The good file says "x" for the client, so a header string applied before the damage was
    // found would replace this text.
    record->Header.Client = "kept";
    EXPECT_EQ(ReadRecord(c.bytes, *record), c.status) << c.name;
    // A sample held takes 8 bytes. The limit is four times the file's size but at least 800 bytes,
    // or 100 samples, so that very short files do not get a limit near zero.
    EXPECT_LE(TotalSamples(*record) * 8, std::max<size_t>(c.bytes.size() * 4, 800)) << c.name;
    EXPECT_EQ(record->Header.Client, "kept") << c.name;  // nothing applied from a bad file
  }
  // Every truncation of the good file is an error, never a record with undefined samples, from
  // memory and from a file alike.
  wxLogNull quiet;
  for (auto read : kRecordReaders) {
    // Runs over every length from nothing to one byte less than the whole. The complete file is
    // read afterwards and must succeed, which shows that the errors come from the cut.
    for (size_t length = 0; length < good.size(); ++length) {
      auto record = MakeRecord(1, 0);
      EXPECT_TRUE(IsErrorStatus(read(good.substr(0, length), *record)))
          << length << (read == ReadRecord ? " from memory" : " from a file");
    }
    auto record = MakeRecord(1, 0);
    EXPECT_EQ(read(good, *record), STATUS_OK);
  }
}

TEST(Seg2File, EmptyRecordsAndSingleTraces) {
  // N = 0: a record without traces.
  auto empty = MakeRecord(0, 0);
  std::string bytes;
  ASSERT_EQ(WriteRecord(*empty, false, &bytes), STATUS_OK);
  // Three existing traces must disappear when the file has none.
  auto record = MakeRecord(3, 5);
  ASSERT_EQ(ReadRecord(bytes, *record), STATUS_OK);
  EXPECT_EQ(record->Traces->GetCount(), 0u);
  // Reading one trace from it fails on the missing pointer.
  Trace trace(record->Traces.get(), 1, 0);
  {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    SEG2_File file(&in, nullptr, false);
    // The file is valid but has no first pointer, so asking for a single trace is an error
    // although reading the record succeeds.
    EXPECT_EQ(file.ReadTrace(&trace, record.get()), ERR_SEG2_TRACE_DESCRIPTOR);
  }
  // A one-trace file read into a trace: the record's traces stay, its header takes the strings.
  auto source = SampleRecord(2, 50, true);
  wxMemoryOutputStream out;
  SEG2_File writer(&out, nullptr, false, false);
  ASSERT_EQ(writer.WriteSingleTrace(source->Traces->Item(1), source.get()), STATUS_OK);
  std::string one(out.GetLength(), '\0');
  out.CopyTo(one.data(), one.size());
  auto target = MakeRecord(4, 10);
  Trace single(target->Traces.get(), 9, 0);
  // The file's trace has 50 samples. These 120 must shrink to that number, with none of the old
  // sevens left at the end.
  single.Samples.assign(120, 7.0);  // storage used before, longer than the file's trace
  single.MapItem.on = false;
  wxMemoryInputStream in(one.data(), one.size());
  SEG2_File reader(&in, nullptr, false);
  ASSERT_EQ(reader.ReadTrace(&single, target.get()), STATUS_OK);
  EXPECT_EQ(single.Samples, source->Traces->Item(1)->Samples);
  EXPECT_TRUE(single.MapItem.on);
  // Reading into a separate trace must not touch the record's own list, even though that trace was
  // constructed with it as its parent.
  EXPECT_EQ(target->Traces->GetCount(), 4u);
  EXPECT_EQ(target->Traces->Item(0)->Samples.size(), 10u);
  EXPECT_EQ(target->Header.Client, source->Header.Client);
}

TEST(Seg2File, MissingStreamsAndObjects) {
  auto record = MakeRecord(1, 1);
  // Without a stream, calls for whole records report one common status, while the calls for single
  // traces tell input from output.
  SEG2_File none(nullptr, false);
  EXPECT_EQ(none.Read(record.get()), ERR_RECORD_STREAM);
  EXPECT_EQ(none.Write(record.get()), ERR_RECORD_STREAM);
  EXPECT_EQ(none.WriteSingleTrace(record->Traces->Item(0), record.get()), ERR_OUTPUT_STREAM);
  EXPECT_EQ(none.ReadTrace(record->Traces->Item(0), record.get()), ERR_INPUT_STREAM);
  wxMemoryOutputStream out;
  SEG2_File writer(&out, nullptr, false, false);
  EXPECT_EQ(writer.WriteSingleTrace(nullptr, record.get()), ERR_OBJECT_MISSING);
}

TEST(Seg2File, FailingStreamsReportOutputErrors) {
  auto record = SampleRecord(3, 3000, true);
  std::string whole;
  ASSERT_EQ(WriteRecord(*record, false, &whole), STATUS_OK);
  // The limits fall at different stages of writing: before the first byte, inside the 32-byte file
  // descriptor, inside the pointer block, which for three traces ends at byte 44, further on, and
  // one byte short of the end. Losing only the last byte must be reported as well.
  for (size_t limit : {size_t{0}, size_t{10}, size_t{40}, size_t{300}, whole.size() / 2,
                       whole.size() - 1}) {
    FailingOutputStream out(limit);
    SEG2_File file(&out, nullptr, false, false);
    const StatusCode status = file.WriteRecord(record.get(), false);
    EXPECT_EQ(status, ERR_OUTPUT_STREAM) << limit;
  }
}

TEST(Seg2File, RecordsThatDoNotFitAreRefusedWithNothingWritten) {
  auto record = MakeRecord(1, 0);
  // 16384 pointers of four bytes need 65536 bytes, one more than the 16-bit block size can state.
  // The largest count that fits is 16383.
  record->Traces->Resize(16384, 0);
  wxMemoryOutputStream out;
  SEG2_File file(&out, nullptr, false, false);
  EXPECT_EQ(file.WriteRecord(record.get(), false), ERR_OUTPUT_STREAM);
  EXPECT_EQ(out.GetLength(), 0);
  auto big = MakeRecord(1, 1);
  // A string's size is stored in 16 bits, so 70000 characters cannot be described and the record
  // must be refused instead of written with a wrapped size.
  big->Header.Company = wxString('c', 70000);
  wxMemoryOutputStream out2;
  SEG2_File file2(&out2, nullptr, false, false);
  EXPECT_EQ(file2.WriteRecord(big.get(), false), ERR_OUTPUT_STREAM);
  EXPECT_EQ(out2.GetLength(), 0);
  // A trace note that does not fit, on the last trace: still nothing written.
  auto notes = MakeRecord(3, 10);
  notes->Traces->Item(2)->FromFile = true;
  // The oversized note is on the last of three traces, so sizes have to be checked for all traces
  // before the first byte goes out; checking trace by trace while writing would leave a partial
  // file.
  notes->Traces->Item(2)->Note = wxString('n', 70000);
  for (bool single : {false, true}) {
    wxMemoryOutputStream out3;
    SEG2_File file3(&out3, nullptr, false, true);
    EXPECT_EQ(single ? file3.WriteSingleTrace(notes->Traces->Item(2), notes.get())
                     : file3.WriteRecord(notes.get(), false),
              ERR_OUTPUT_STREAM);
    EXPECT_EQ(out3.GetLength(), 0);
  }
}

TEST(Seg2File, SaveKeepsTheOldFileOnFailure) {
  const std::string dir = quarlo_test::MakeTempDir("seg2_save");
  const wxString path = wxString::FromUTF8(dir + "/DAT_0001.SG2");
  auto record = SampleRecord(2, 100, true);
  ASSERT_EQ(SEG2_File::SaveRecordFile(path, record.get(), false, false), STATUS_OK);
  // The bytes of the first save are the reference. After the failed save the file must equal them
  // exactly.
  const std::string old = ReadBytes(dir + "/DAT_0001.SG2");
  ASSERT_FALSE(old.empty());
  EXPECT_EQ(SEG2_File::ProbeByteOrder(path), 1);
  auto saved = MakeRecord(1, 0);
  ASSERT_EQ(ReadRecord(old, *saved), STATUS_OK);  // pointers filled in through the temporary file
  ExpectSameRecord(*record, *saved);

  // Makes the next save fail for a reason that lies in the record, not in the disk, while a good
  // file already stands at the path.
  record->Header.Company = wxString('c', 70000);  // cannot be written
  EXPECT_EQ(SEG2_File::SaveRecordFile(path, record.get(), false, true), ERR_OUTPUT_STREAM);
  EXPECT_EQ(ReadBytes(dir + "/DAT_0001.SG2"), old);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  // In a folder that does not exist no file can be created, and this is reported as a failure to
  // open, distinct from a failure to write.
  EXPECT_EQ(SEG2_File::SaveRecordFile(wxString::FromUTF8(dir + "/no/such/dir/x.SG2"),
                                      record.get(), false, false),
            ERR_FILE_OPEN);
}

TEST(Seg2File, ProbeByteOrderNeedsBothBytes) {
  const std::string dir = quarlo_test::MakeTempDir("seg2_probe");
  // The result is 1 for the bytes 55 3A (little-endian), 2 for 3A 55 (big-endian), 0 for anything
  // else or fewer than two bytes, and -1 when the file cannot be opened. "U" is 55 and ":" is 3A,
  // so the text cases match in one byte only and must not be taken for SEG-2.
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {{"le", "\x55\x3A\x01\x00", 1}, {"be", "\x3A\x55\x00\x01", 2},
               {"text starting with U", "Ux text", 0}, {"colon second", "x:", 0},
               {"one byte", "U", 0}, {"empty", "", 0}};
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the probe opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(SEG2_File::ProbeByteOrder(wxString::FromUTF8(path)), c.result) << c.name;
  }
  EXPECT_EQ(SEG2_File::ProbeByteOrder(wxString::FromUTF8(dir + "/missing")), -1);
}
