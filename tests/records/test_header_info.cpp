// HeaderInfo: construction, note lines, the "/HeaderInfo" group and copies.
#include <gtest/gtest.h>

#include "records/HeaderInfo.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

using settings_test::ReadBytes;
using settings_test::WriteBytes;

// Checks how HeaderInfo is filled and kept: from the SystemConfig singleton and the clock at
// construction, from AddNote line by line, and from the "/HeaderInfo" group through Load. Save and
// Load are tested as a pair on settings files in temporary folders, including which fields they
// leave alone. Note and NoteLines are two views of the same text, and several tests compare both
// after each change. The last tests cover null configurations, copies and the exact bytes of a
// saved file.
TEST(HeaderInfo, ConstructionTakesTheInstrumentAndTheTimeInWholeSeconds) {
  SystemConfig* system = SystemConfig::GetInstance();
  const wxString type = system->InstrumentType, serial = system->SerialNumber;
  system->InstrumentType = "Kestrane Pro";
  system->SerialNumber = "<Not defined>";
  const wxDateTime before = wxDateTime::Now();
  const HeaderInfo header;
  // The singleton is shared with every other test in the process, so its values go back before the
  // first check. An ASSERT that failed earlier would return and leave the changed ones behind.
  system->InstrumentType = type;
  system->SerialNumber = serial;
  EXPECT_EQ(header.Instrument, "IVAK Kestrane Pro <Not defined>");
  EXPECT_EQ(header.TraceSort, "AS_ACQUIRED");
  ASSERT_TRUE(header.AcquisitionTime.IsValid());
  EXPECT_EQ(header.AcquisitionTime.GetMillisecond(), 0);
  // The acquisition time has lost its milliseconds and can lie up to a second before the start
  // time, so the difference may be negative and only an upper bound is checked.
  EXPECT_LE((header.AcquisitionTime - before).GetSeconds().ToLong(), 1);
  EXPECT_FALSE(header.ProcessingTime.IsValid());
  EXPECT_TRUE(header.Note.empty());
  EXPECT_TRUE(header.NoteLines.empty());
  EXPECT_TRUE(header.GpsText.empty());
}

TEST(HeaderInfo, AddNoteKeepsDistinctLinesJoinedWithoutSeparator) {
  HeaderInfo header;
  header.AddNote("A");
  header.AddNote("B");
  EXPECT_EQ(header.Note, "AB");
  EXPECT_EQ(header.NoteLines.size(), 2u);
  // A line that is already held is dropped whole: neither the joined text nor the list grows.
  header.AddNote("A");
  EXPECT_EQ(header.Note, "AB");
  EXPECT_EQ(header.NoteLines.size(), 2u);
  header.AddNote("a");       // another line: case counts
  header.AddNote("B\r\n");   // and so does the terminator
  EXPECT_EQ(header.Note, "ABaB\r\n");
  EXPECT_EQ(header.NoteLines.size(), 4u);
}

TEST(HeaderInfo, LoadingAnEmptyGroupEmptiesTheTextsAndLeavesOneEmptyNoteLine) {
  const std::string dir = quarlo_test::MakeTempDir("header_empty");
  const auto config = OpenSettingsFile(dir + "/Quarlo.txt");
  HeaderInfo header;
  header.Client = "c";
  header.Company = "co";
  header.JobID = "j";
  header.Observer = "o";
  header.AddNote("x");
  header.AddNote("y");
  header.GpsText = "gps";
  header.Load(config.get());
  EXPECT_TRUE(header.Client.empty());
  EXPECT_TRUE(header.Company.empty());
  EXPECT_TRUE(header.JobID.empty());
  EXPECT_TRUE(header.Observer.empty());
  EXPECT_TRUE(header.Note.empty());
  // Load stores the Note text as a single entry even when it is empty, so the two earlier lines
  // become one empty line, not an empty list.
  ASSERT_EQ(header.NoteLines.size(), 1u);
  EXPECT_TRUE(header.NoteLines[0].empty());
  EXPECT_EQ(header.GpsText, "gps");
}

TEST(HeaderInfo, SaveWritesFiveKeysAndLoadsThemBackUnchanged) {
  const std::string dir = quarlo_test::MakeTempDir("header_save");
  const std::string path = dir + "/Quarlo.txt";
  HeaderInfo header;
  header.Client = TextCodec::Decode("M\xFCller & S\xF6hne \x80 100%s");
  // These have the form of environment variables and format codes. wxConfig can expand the former
  // on reading, and the text must come back letter for letter.
  header.Company = "$HOME ${PATH} %d";
  // Blanks at both ends must survive, though a plain "key=value" reader would trim them.
  header.JobID = "  J-17  ";
  header.Observer = "O'Brien \"Ob\" [x] a=b #c ;d \\e";
  header.AddNote("first line\r\n");
  header.AddNote("second\tline\r\n");
  header.GpsText = "N 48 E 11";
  header.ProcessingTime = wxDateTime::Now();
  {
    const auto config = OpenSettingsFile(path);
    // Save has to work in its own group and then put the caller's path back, which the check after
    // it confirms.
    config->SetPath("/RecordView");
    header.Save(config.get());
    EXPECT_EQ(config->GetPath(), "/RecordView");
    // Save flushed: the file already holds the five keys, in order, and nothing else.
    wxString text = TextCodec::Decode(ReadBytes(path));
    const char* keys[] = {"[HeaderInfo]\n", "\nClient=", "\nCompany=", "\nJobID=", "\nObserver=",
                          "\nNote="};
    size_t at = 0;
    for (const char* key : keys) {
      const size_t found = text.find(key, at);
      ASSERT_NE(found, wxString::npos) << key;
      // The search resumes at the start of the last match, not behind it, because the line feed
      // that ends "[HeaderInfo]" is the same one that begins "\nClient=".
      at = found;
    }
    int lines = 0;
    for (wxUniChar c : text) lines += c == '\n';
    // One group line and five keys make six. The two line ends inside Note must be stored escaped,
    // or the count would be eight.
    EXPECT_EQ(lines, 6);
  }
  const auto config = OpenSettingsFile(path);
  HeaderInfo loaded;
  loaded.GpsText = "kept";
  loaded.Load(config.get());
  EXPECT_EQ(loaded.Client, header.Client);
  EXPECT_EQ(loaded.Company, header.Company);
  EXPECT_EQ(loaded.JobID, header.JobID);
  EXPECT_EQ(loaded.Observer, header.Observer);
  EXPECT_EQ(loaded.Note, header.Note);
  // The saved header had two note lines, but the file holds only the joined text, so the loaded
  // list has one entry containing both.
  ASSERT_EQ(loaded.NoteLines.size(), 1u);
  EXPECT_EQ(loaded.NoteLines[0], header.Note);
  EXPECT_EQ(loaded.GpsText, "kept");
  // The processing time was set before saving but is not among the five keys, so it stays invalid
  // in the loaded header.
  EXPECT_FALSE(loaded.ProcessingTime.IsValid());
}

TEST(HeaderInfo, NullConfigurationDoesNothing) {
  HeaderInfo header;
  header.Client = "c";
  header.Load(nullptr);
  header.Save(nullptr);
  EXPECT_EQ(header.Client, "c");
}

TEST(HeaderInfo, CopiesAreDeepAndIndependent) {
  HeaderInfo original;
  original.Client = "client";
  original.AddNote("one");
  original.ProcessingTime = wxDateTime(1, wxDateTime::Mar, 2024, 10, 20, 30);
  HeaderInfo copy(original);
  EXPECT_EQ(copy.Client, "client");
  EXPECT_EQ(copy.NoteLines, original.NoteLines);
  EXPECT_TRUE(copy.ProcessingTime == original.ProcessingTime);
  EXPECT_TRUE(copy.AcquisitionTime == original.AcquisitionTime);
  // Changing the copy after the comparison shows that the two do not share the note list or the
  // texts.
  copy.AddNote("two");
  copy.Client = "other";
  EXPECT_EQ(original.Note, "one");
  EXPECT_EQ(original.NoteLines.size(), 1u);
  EXPECT_EQ(original.Client, "client");
  HeaderInfo assigned;
  assigned.Assign(copy);
  EXPECT_EQ(assigned.Note, "onetwo");
  HeaderInfo& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.NoteLines.size(), 2u);
}

TEST(HeaderInfo, SaveOfEmptyTextsIntoAnEmptyFile) {
  const std::string dir = quarlo_test::MakeTempDir("header_golden");
  const auto config = OpenSettingsFile(dir + "/h.txt");
  HeaderInfo header;
  header.Client = "ACME";
  header.Save(config.get());
  // Empty texts are written as keys with nothing after the equals sign, and comparing whole bytes
  // also fixes the order and the bare line feeds.
  EXPECT_EQ(ReadBytes(dir + "/h.txt"),
            "[HeaderInfo]\nClient=ACME\nCompany=\nJobID=\nObserver=\nNote=\n");
}
