// SEG-2 format layer: string entries, descriptor blocks, keyword values and their parsing, and
// byte-for-byte fixtures of files this program writes.
#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "records/SEG2Codec.h"
#include "records/SEG2FileDescriptor.h"
#include "records/SEG2StringEntry.h"
#include "records/SEG2TraceDescriptor.h"
#include "records/TextCodec.h"
#include "support/GermanLocale.h"
#include "tests/records/Seg2TestKit.h"

using namespace seg2test;

namespace {

// An Encode failure is reported but does not stop the test, so the caller then compares whatever
// was written to `out`, and the byte comparison can fail as a follow-on.
std::string EntryBytes(const wxString& keyword, const wxString& value) {
  std::string out;
  EXPECT_TRUE(SEG2StringEntry(keyword, value).Encode(out));
  return out;
}

// The memory stream reads straight from `bytes` without a copy, so the string has to outlive the
// read. After a failed read the entry is still returned; check `ok` before using its fields.
SEG2StringEntry ReadEntry(const std::string& bytes, unsigned terminatorLength, bool* ok) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  SEG2Codec::BoundedInput bounded(in);
  SEG2StringEntry entry;
  *ok = entry.Read(bounded, terminatorLength);
  return entry;
}

// Applies trace strings (in the given order) to a fresh trace.
Trace ApplyTraceStrings(const std::vector<std::pair<std::string, std::string>>& strings) {
  Trace trace(nullptr, 1, 0);
  SEG2TraceDescriptor d;
  // The strings keep the caller's order, duplicates included, which the later-wins checks depend
  // on. Values pass through the text decoder, as raw file bytes would.
  for (const auto& [k, v] : strings) d.strings.emplace_back(k, TextCodec::Decode(v));
  d.ParseKeywords(&trace);
  return trace;
}

// Builds the whole descriptor and picks one value out of it. The "<absent>" result keeps a keyword
// that was left out apart from one written with an empty value.
wxString TraceValue(Trace& trace, const char* keyword) {
  SEG2TraceDescriptor d;
  EXPECT_TRUE(d.Build(trace, false));
  for (const SEG2StringEntry& e : d.strings) {
    if (e.keyword == keyword) return e.value;
  }
  return "<absent>";
}

}  // namespace

TEST(Seg2StringEntry, BytesAsWritten) {
  // The size field is little-endian and counts itself: 2 size bytes + 7 for "STACK 4" + 1
  // terminator = 10 = 0x0A. The explicit length is needed because the literal holds zero bytes, at
  // which a plain C string would end.
  EXPECT_EQ(EntryBytes("STACK", "4"), std::string("\x0A\x00STACK 4\x00", 10));
  const std::string sort = EntryBytes("TRACE_SORT", "");
  // An empty value still keeps the blank after the keyword: 2 + 10 + 1 + 0 + 1 = 14 = 0x0E.
  EXPECT_EQ(sort, std::string("\x0E\x00TRACE_SORT \x00", 14));
  bool ok = false;
  const SEG2StringEntry back = ReadEntry(sort, 1, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.keyword, "TRACE_SORT");
  EXPECT_EQ(back.value, "");
  // A text over 64 KB does not fit the size field and is refused.
  std::string out;
  EXPECT_FALSE(SEG2StringEntry("NOTE", wxString('x', 70000)).Encode(out));
  EXPECT_TRUE(out.empty());
}

TEST(Seg2StringEntry, ReadingOtherWriters) {
  bool ok = false;
  // Padding after the terminator belongs to the entry; the value ends at the terminator.
  SEG2StringEntry e = ReadEntry(Entry("CLIENT", "  Acme Survey  ", 5), 1, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(e.keyword, "CLIENT");
  EXPECT_EQ(e.value, "Acme Survey");
  // A byte >= 0x80 keeps its Windows-1252 character.
  e = ReadEntry(Entry("OBSERVER", "J\xFCrgen"), 1, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(e.value, wxString::FromUTF8("J\xC3\xBCrgen"));

  // Each case must be refused. Size 3 leaves 3 - 2 - 1 = 0 bytes of text, and size 0x40 claims 64
  // bytes where 10 exist. The two terminator cases use an entry that reads well with length 1, so
  // the terminator length alone decides them.
  struct Case {
    const char* name;
    std::string bytes;
    unsigned terminator;
  } ends[] = {
      {"size 2", std::string("\x02\x00", 2), 1},
      {"size 0", std::string("\x00\x00", 2), 1},
      {"no room for text", std::string("\x03\x00\x00", 3), 1},
      {"text beyond the end", std::string("\x40\x00STACK 4\x00", 10), 1},
      {"blank text", std::string("\x06\x00   \x00", 6), 1},
      {"terminator length 0", Entry("STACK", "4"), 0},
      {"terminator length 3", Entry("STACK", "4"), 3},
      {"one byte", std::string("\x0A", 1), 1},
  };
  // `ok` is still true from the reads above; ReadEntry overwrites it on every call, so each case
  // is judged on its own result.
  for (const Case& c : ends) {
    ReadEntry(c.bytes, c.terminator, &ok);
    EXPECT_FALSE(ok) << c.name;
  }
}

TEST(Seg2TraceDescriptor, BlockSizeRoundsUpToFour) {
  Trace trace(nullptr, 1, 10);
  trace.FromFile = true;  // the NOTE is written as it stands
  SEG2TraceDescriptor d;
  ASSERT_TRUE(d.Build(trace, false));
  size_t sum = 0;
  for (const auto& e : d.strings) sum += e.Size();
  // Grow the NOTE so that the strings take 250, then 251 bytes: B = 284, then 285 raised to 288.
  ASSERT_LT(sum + 8, 250u);
  // With sum = 200 the note gets 42 characters, its entry takes 50 bytes and the total is 250. The
  // arithmetic is unsigned, so without the assertion before it a larger sum would wrap to a huge
  // length.
  trace.Note = wxString('n', 250 - sum - 8);  // the NOTE entry adds 2 + 5 + 1 bytes
  // The descriptor is reused, so Build has to replace the strings of the previous call; if it
  // appended, the sum below would count both sets.
  ASSERT_TRUE(d.Build(trace, false));
  sum = 0;
  for (const auto& e : d.strings) sum += e.Size();
  ASSERT_EQ(sum, 250u);
  EXPECT_EQ(d.blockSize, 284);
  trace.Note += "n";
  // The strings now take 251 bytes and the block adds 34 more, giving 285, which rounds up to 288.
  // The 80 data bytes expected below are 10 samples of 8 bytes each.
  ASSERT_TRUE(d.Build(trace, true));
  EXPECT_EQ(d.blockSize, 288);
  EXPECT_EQ(d.dataFormat, 5);
  EXPECT_EQ(d.dataSize, 80u);
  EXPECT_EQ(d.EncodeBlock().size(), 288u);
  // Strings that cannot fit the 16-bit block size are refused.
  trace.Note = wxString('n', 65000);
  // The note's entry alone, 65008 bytes, would still fit into 16 bits. The extra 1000 characters
  // push the block past 65535, so the refusal here concerns the sum and not a single entry.
  trace.TraceType = wxString('t', 1000);
  EXPECT_FALSE(d.Build(trace, false));
}

TEST(Seg2TraceDescriptor, ValuesAsWritten) {
  Trace trace(nullptr, 3, 0);
  trace.Delay = -0.0125;
  trace.SampleInterval = 20e-6;
  trace.DescalingFactor = 2.3841857910156;
  trace.MapItem.polarity = 0;
  trace.ReceiverLocation = Location(512345.678, 4812345.123, 101.25);
  EXPECT_EQ(TraceValue(trace, "DELAY"), "-0.0125");
  EXPECT_EQ(TraceValue(trace, "SAMPLE_INTERVAL"), "2e-05");
  // The factor is written divided by 1000 and with six significant digits, so 2.3841857910156
  // becomes 0.00238419. Digits are lost: reading it back gives 2.38419.
  EXPECT_EQ(TraceValue(trace, "DESCALING_FACTOR"), "0.00238419");
  EXPECT_EQ(TraceValue(trace, "POLARITY"), "-1");
  // Coordinates need more than the six significant digits used for the other numbers, which would
  // turn 512345.678 into 512346.
  EXPECT_EQ(TraceValue(trace, "RECEIVER_LOCATION"), "512345.678 4812345.123 101.25");
  EXPECT_EQ(TraceValue(trace, "HIGH_CUT_FILTER"), "<absent>");
  // Values below 0.0001 come out in exponent form, as 2e-05 above; this one is large enough for
  // plain decimals.
  trace.SampleInterval = 250e-6;
  EXPECT_EQ(TraceValue(trace, "SAMPLE_INTERVAL"), "0.00025");

  // The same under a German locale: numbers and month names stay C and English.
  {
    quarlo_test::GermanLocale german;
    // If the locale were not in force, the checks below would repeat the ones above and prove
    // nothing. With it, a locale-dependent formatter would write a decimal comma, as in 0,00025.
    ASSERT_TRUE(german.Active());
    EXPECT_EQ(TraceValue(trace, "DELAY"), "-0.0125");
    EXPECT_EQ(TraceValue(trace, "SAMPLE_INTERVAL"), "0.00025");
    EXPECT_EQ(SEG2Codec::FormatDate(wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59)),
              "05/Mar/2024");
  }

  // Written keywords stand in table order.
  SEG2TraceDescriptor d;
  trace.Filter.HighCutSlope = 24;
  trace.Filter.HighCutFrequency = 250;
  trace.SourceText = "hammer";
  ASSERT_TRUE(d.Build(trace, false));
  // Starting at -1 makes a keyword missing from the table fail even in first place, since -1 is
  // not greater than -1. The strict comparison also rejects a keyword written twice.
  int last = -1;
  for (const auto& e : d.strings) {
    int index = -1;
    // The bound has to match the length of the keyword table: too small and late keywords count as
    // unknown, too large and the loop reads past its end.
    for (int i = 0; i < 36; ++i) {
      if (e.keyword == SEG2Keywords::TraceKeywords[i]) index = i;
    }
    EXPECT_GT(index, last) << e.keyword;
    last = index;
  }
}

TEST(Seg2TraceDescriptor, KeywordsInAnyOrderVendorFirstLaterWins) {
  // The unknown vendor keyword comes first to show that it does not end the parsing.
  // SAMPLE_INTERVAL appears twice to show that the second value replaces the first.
  Trace t = ApplyTraceStrings({{"VENDOR_GAIN", "12 dB"},
                               {"DELAY", "-0.01"},
                               {"POLARITY", "-7"},
                               {"CHANNEL_NUMBER", "5"},
                               {"SAMPLE_INTERVAL", "0.0005"},
                               {"SAMPLE_INTERVAL", "0.00025"},
                               {"DESCALING_FACTOR", "0.00238419"},
                               {"RECEIVER_LOCATION", "12.5"},
                               {"SOURCE_LOCATION", "1 2 3"},
                               {"STACK", "4"},
                               {"ALIAS_FILTER", "1000 24"},
                               {"NOTE", "line one\r\nline two"}});
  EXPECT_DOUBLE_EQ(t.Delay, -0.01);
  EXPECT_EQ(t.MapItem.polarity, -1);
  EXPECT_EQ(t.MapItem.channel, 5);
  EXPECT_DOUBLE_EQ(t.SampleInterval, 0.00025);
  EXPECT_DOUBLE_EQ(t.DescalingFactor, 2.38419);
  // A location with a single number fills the first coordinate and leaves the others at zero.
  EXPECT_EQ(t.ReceiverLocation, Location(12.5, 0, 0));
  EXPECT_EQ(t.SourceLocation, Location(1, 2, 3));
  EXPECT_EQ(t.StackCount, 4u);
  EXPECT_EQ(t.Filter.AliasFrequency, 1000);
  EXPECT_EQ(t.Filter.AliasSlope, 24);
  EXPECT_EQ(t.Note, "line one\nline two");

  // A refused value leaves what a fresh trace holds: polarity 1, channel 1, delay 0. Numbers are
  // taken whole or not at all, so "7x" does not become 7, whereas leading blanks and a negative
  // channel are accepted.
  struct Case {
    const char* keyword;
    const char* value;
    int polarity, channel;
    double delay;
  } cases[] = {
      {"POLARITY", "0", 1, 1, 0},       {"POLARITY", "3", 1, 1, 0},
      {"POLARITY", "x", 1, 1, 0},       {"CHANNEL_NUMBER", "-1", 1, -1, 0},
      {"CHANNEL_NUMBER", "7x", 1, 1, 0}, {"CHANNEL_NUMBER", "99999999999", 1, 1, 0},
      {"DELAY", "abc", 1, 1, 0},        {"DELAY", "nan", 1, 1, 0},
      {"DELAY", "  -0.5", 1, 1, -0.5},
  };
  for (const Case& c : cases) {
    Trace u = ApplyTraceStrings({{c.keyword, c.value}});
    EXPECT_EQ(u.MapItem.polarity, c.polarity) << c.keyword << " " << c.value;
    EXPECT_EQ(u.MapItem.channel, c.channel) << c.keyword << " " << c.value;
    EXPECT_DOUBLE_EQ(u.Delay, c.delay) << c.keyword << " " << c.value;
  }

  // A filter pair with a number beyond the int range is not taken: 4294967346 must not wrap
  // to 50 Hz.
  for (const char* value : {"4294967346 12", "12 4294967308", "99999999999999999999 12"}) {
    // 4294967346 is 2^32 + 50 and 4294967308 is 2^32 + 12. The pair is taken as a unit: in "12
    // 4294967308" the valid 12 must not replace the 1000 either. ALIAS_FILTER shows that earlier
    // values survive, LOW_CUT_FILTER that unset ones stay zero.
    Trace u = ApplyTraceStrings({{"ALIAS_FILTER", "1000 24"}, {"ALIAS_FILTER", value},
                                 {"LOW_CUT_FILTER", value}});
    EXPECT_EQ(u.Filter.AliasFrequency, 1000) << value;
    EXPECT_EQ(u.Filter.AliasSlope, 24) << value;
    EXPECT_EQ(u.Filter.LowCutFrequency, 0) << value;
    EXPECT_EQ(u.Filter.LowCutSlope, 0) << value;
  }
}

TEST(Seg2FileDescriptor, HeaderStringsAndDates) {
  HeaderInfo h;
  h.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  h.Note = "A";
  h.GpsText = "LAT 47.1 LONG 8.2 ALT 400m";
  h.Client = "Acme";
  SEG2FileDescriptor d;
  ASSERT_TRUE(d.BuildStrings(h, UNIT_METERS));
  std::vector<std::string> keys;
  for (const auto& e : d.strings) keys.push_back(e.keyword.ToStdString());
  // The GPS text has no keyword of its own and travels at the end of NOTE. The indices used below
  // follow this order, so a change to the written keywords must move them too.
  EXPECT_EQ(keys, (std::vector<std::string>{"ACQUISITION_DATE", "ACQUISITION_TIME", "CLIENT",
                                            "INSTRUMENT", "TRACE_SORT", "UNITS", "NOTE"}));
  EXPECT_EQ(d.strings[0].value, "05/Mar/2024");
  EXPECT_EQ(d.strings[1].value, "14:03:59");
  EXPECT_EQ(d.strings[5].value, "METERS");
  EXPECT_EQ(d.strings[6].value, "A\r\nGPS: LAT 47.1 LONG 8.2 ALT 400m");

  // Read back into a fresh header: the whole NOTE becomes the note, the GPS text stays empty.
  HeaderInfo back;
  // Clearing both fields makes sure that the note compared below comes from the NOTE string alone.
  back.Note.clear();
  back.NoteLines.clear();
  d.ApplyStrings(back);
  EXPECT_EQ(back.Note, "A\nGPS: LAT 47.1 LONG 8.2 ALT 400m");
  EXPECT_TRUE(back.GpsText.empty());
  EXPECT_EQ(back.AcquisitionTime, h.AcquisitionTime);
  EXPECT_EQ(back.Client, "Acme");

  // Dates as this program and other writers put them: numbers alone are day first; a four-digit
  // year first or a month name first make the order plain.
  const wxDateTime march5 = h.AcquisitionTime;
  // The counterpart of 5 March for the day-first rule: "03/05/2024" has to give 3 May, while
  // "05-03-2024" gives 5 March.
  const wxDateTime may3(3, wxDateTime::May, 2024, 14, 3, 59);
  struct DateCase {
    const char* date;
    const char* time;
    const wxDateTime* expected;  // null: the date is refused
  } dates[] = {{"05/MAR/2024", "14:03:59", &march5},    {"5/mar/2024", "14:03:59", &march5},
               {"05/March/2024", "2:03:59 PM", &march5}, {"05-03-2024", "14:03:59", &march5},
               {"05.03.24", "14:03:59", &march5},        {"03/05/2024", "14:03:59", &may3},
               {"2024-03-05", "14:03:59", &march5},      {"2024/03/05", "14:03:59", &march5},
               {"2024-Mar-05", "14:03:59", &march5},     {"Mar 5, 2024", "14:03:59", &march5},
               {"March 5 2024", "14:03:59", &march5},    {"Tue, 5 Mar 2024", "14:03:59", &march5},
               {"Tuesday, March 5, 2024", "14:03:59", &march5},
               {"32/Mar/2024", "14:03:59", nullptr},     {"05/Foo/2024", "14:03:59", nullptr},
               {"2024-13-05", "14:03:59", nullptr},      {"2023-02-29", "14:03:59", nullptr},
               {"Mar 2024", "14:03:59", nullptr},        {"Foo, 5 Mar 2024", "14:03:59", nullptr}};
  for (const DateCase& c : dates) {
    SEG2FileDescriptor r;
    r.strings.emplace_back("ACQUISITION_DATE", c.date);
    r.strings.emplace_back("ACQUISITION_TIME", c.time);
    HeaderInfo target;
    // Date and time are judged separately, so a bad date must not discard a good time. The fresh
    // header's own date is kept here for comparison.
    const wxDateTime before = target.AcquisitionTime;
    r.ApplyStrings(target);
    if (c.expected) {
      EXPECT_EQ(target.AcquisitionTime, *c.expected) << c.date << " " << c.time;
    } else {
      // The date is refused; the time of day is set on the date the header had.
      EXPECT_EQ(target.AcquisitionTime.GetDay(), before.GetDay()) << c.date;
      EXPECT_EQ(target.AcquisitionTime.GetHour(), 14) << c.date;
      EXPECT_EQ(target.AcquisitionTime.GetMinute(), 3) << c.date;
    }
  }
}

TEST(Seg2FileDescriptor, NoteFromFilesIsCapped) {
  SEG2FileDescriptor d;
  // The sum 'a' + i is an int; the cast turns it back into a character, so each of the ten notes
  // repeats its own letter from a to j.
  for (int i = 0; i < 10; ++i) d.strings.emplace_back("NOTE", wxString(static_cast<char>('a' + i), 4000));
  HeaderInfo h;
  h.Note.clear();
  h.NoteLines.clear();
  d.ApplyStrings(h);
  EXPECT_LE(h.Note.length(), SEG2Keywords::MaxNoteLength);
  // Ten notes of 4000 characters offer 40000 in all. The exact length pins down where the text is
  // cut, which the upper bound alone would not.
  EXPECT_EQ(h.Note.length(), 16000u);
}

namespace {

// The header and traces of the fixtures: fixed times and texts, one trace per channel.
std::unique_ptr<SeismicRecord> FixtureRecord(unsigned traces) {
  auto record = MakeRecord(traces, 0);
  HeaderInfo& h = record->Header;
  h.AcquisitionTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59);
  h.Instrument = "IVAK Kestrane Pro 1234";
  h.TraceSort = "AS_ACQUIRED";
  h.Client = "Client A";
  h.Note = "";
  h.NoteLines.clear();
  // 2.7 and -2.7 show that fractions are cut towards zero, and 100000 does not fit 16 bits, so it
  // proves the 32-bit storage. Changing any of these means new fixture files.
  const double samples[6] = {0, 1, -1, 2.7, -2.7, 100000};
  for (unsigned i = 0; i < traces; ++i) {
    Trace* t = record->Traces->Item(i);
    t->Samples.assign(samples, samples + 6);
    t->SampleInterval = 0.00025;
    t->Delay = -0.01;
    t->DescalingFactor = 2.3841857910156;
    t->StackCount = 1;
    t->ReceiverLocation = Location(2.0 * i, 0, 0);
    t->SourceLocation = Location(-1, 0, 0);
    t->FromFile = true;
    t->Note = "fixture trace";
  }
  return record;
}

// The fatal assertion leaves this function but not the test that called it, so the layout checks
// after the call still run.
void CompareWithFixture(const std::string& bytes, const std::string& name) {
  const std::string path = std::string(QUARLO_TEST_DATA) + "/seg2/" + name;
  // With the variable set, the fixture is rewritten first and then compared with the very bytes it
  // came from. Such a run cannot detect a format change; inspect the difference in the file
  // itself. The temporary stream closes at the end of the statement, before the file is read
  // again.
  if (std::getenv("QUARLO_WRITE_FIXTURES")) {
    std::ofstream(path) << "# " << name << ", as this program writes it\n" << ToHex(bytes);
  }
  const std::string expected = ReadHexFile(path);
  ASSERT_FALSE(expected.empty()) << "missing fixture " << path;
  EXPECT_EQ(ToHex(bytes), ToHex(expected)) << name;
}

}  // namespace

TEST(Seg2Fixtures, OneTraceFileByteForByte) {
  auto record = FixtureRecord(1);
  wxMemoryOutputStream out;
  SEG2_File file(&out, nullptr, false, false);
  ASSERT_EQ(file.WriteSingleTrace(record->Traces->Item(0), record.get()), STATUS_OK);
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  CompareWithFixture(bytes, "one_trace.hex");
  // Landmarks of the layout, independent of the fixture.
  ASSERT_GE(bytes.size(), 40u);
  // Little-endian fields: the file identifier 0x3A55, revision 1, a pointer table of 4 bytes and 1
  // trace.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x55\x3A\x01\x00\x04\x00\x01\x00", 8));
  // The pointer table starts right after the 32-byte fixed header. Its first entry is the offset
  // of the trace block, which must open with the identifier 0x4422, stored as 22 44.
  const uint32_t pointer = SEG2Codec::GetU32(reinterpret_cast<const unsigned char*>(&bytes[32]));
  EXPECT_EQ(pointer % 4, 0u);
  EXPECT_EQ(bytes.substr(pointer, 2), std::string("\x22\x44", 2));
  // -2.7 is stored as -2, 2.7 as 2: the last 24 bytes are the six 32-bit samples.
  const std::string tail = bytes.substr(bytes.size() - 24);
  EXPECT_EQ(tail, Samples(std::vector<int32_t>{0, 1, -1, 2, -2, 100000}));
}

TEST(Seg2Fixtures, TwoTraceRecordByteForByte) {
  auto record = FixtureRecord(2);
  std::string bytes;
  ASSERT_EQ(WriteRecord(*record, true, &bytes), STATUS_OK);
  CompareWithFixture(bytes, "two_traces.hex");
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x08\x00\x02\x00", 4));  // M = 8, N = 2
  // The first trace block follows the file strings, padded to a multiple of 4.
  SEG2FileDescriptor d;
  // The strings are rebuilt from the same header to learn their length, so the unit given here has
  // to match the one used when the record was written.
  ASSERT_TRUE(d.BuildStrings(record->Header, UNIT_NONE));
  size_t strings = 0;
  for (const auto& e : d.strings) strings += e.Size();
  const uint32_t first = SEG2Codec::GetU32(reinterpret_cast<const unsigned char*>(&bytes[32]));
  // 32 header bytes, 8 for two pointers, the strings and 2 more bytes that close the list; adding
  // 3 before the integer division rounds up. With 101 bytes of strings the sum is 143 and the
  // block starts at 144.
  EXPECT_EQ(first, (32 + 8 + strings + 2 + 3) / 4 * 4);
}
