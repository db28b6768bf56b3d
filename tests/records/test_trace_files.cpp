// Project trace files TRACE_%05d.trc and their table trace_info.txt, and the project exported as
// one SEG-2 file from its trace files.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/filefn.h>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <sstream>

#include "records/TextCodec.h"
#include "support/GermanLocale.h"
#include "records/Uuid.h"
#include "support/TempHome.h"
#include "tests/records/Seg2TestKit.h"

using namespace seg2test;

namespace {

// Scratch project for the tests: a temporary folder plus a record whose traces are set up to be
// written there. The record's Traces keep a pointer to the uuid member, so a Project has to stay
// where it was built. Since record is declared after uuid, it is destroyed first and the pointer
// never outlives its target.
struct Project {
  explicit Project(const std::string& name, unsigned traces = 2)
      : dir(quarlo_test::MakeTempDir(name)), record(MakeRecord(traces, 0)) {
    uuid = Uuid::Generate();
    record->Traces->ProjectUuid = &uuid;
    record->Traces->TraceFilesDirectory = wxString::FromUTF8(dir);
    // Without a GPS text the column in the table reads "- - -", which the row checks and token
    // positions below count on.
    record->Header.GpsText.clear();
    for (unsigned i = 0; i < traces; ++i) {
      Trace* t = record->Traces->Item(i);
      // Values picked for the conversion to integers: 1.9 and -2.9 tell cutting off from rounding,
      // and 40000 does not fit a signed 16-bit sample.
      t->Samples = {1.9, -2.9, 3, 40000};
      t->SampleInterval = 0.00025;
      t->MapItem.channel = static_cast<int>(i + 3);
      t->ReceiverLocation = Location(10.5, 0, 0);
    }
  }
  Trace& trace(unsigned i) { return *record->Traces->Item(i); }
  std::string path(const std::string& file) const { return dir + "/" + file; }
  // Splits trace_info.txt at CR LF and returns the lines without their ends. An empty file gives
  // no lines, and a last line without CR LF fails the test and is left out.
  std::vector<std::string> infoLines() const {
    const std::string text = ReadBytes(path("trace_info.txt"));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      // Leaving the loop matters here: npos + 2 wraps around to 1, so the search would start over
      // near the top of the text and never finish.
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  wxString wdir() const { return wxString::FromUTF8(dir); }

  std::string dir;
  Uuid uuid;
  std::unique_ptr<SeismicRecord> record;
};

// Splits at any run of blanks, so a column that holds blanks itself yields several tokens. In a
// row without GPS text, number, date and time are tokens 0 to 2, "- - -" is 3 to 5 and the channel
// is 6.
std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  std::string word;
  while (in >> word) tokens.push_back(word);
  return tokens;
}

}  // namespace

// Pins the exact layout of the table and then reads the trace file back, so a change to a column
// width or to the sample format shows up here.
TEST(TraceFiles, WrittenFileAndItsTable) {
  Project p("trace_write");
  Trace& t = p.trace(0);
  t.Number = 7;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_TRUE(t.FromFile);
  ASSERT_TRUE(wxFileExists(p.path("TRACE_00007.trc")));
  const std::vector<std::string> lines = p.infoLines();
  // Three head lines (GUID, column titles, rule) and one row for the single trace written.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GUID: " + p.uuid.ToString().ToStdString());
  EXPECT_EQ(lines[1], "Trace ID" + std::string(3, ' ') + "Acquisition Date " + std::string(3, ' ') +
                          "Acquisition Time " + std::string(4, ' ') + "Gps Coordinates " +
                          std::string(12, ' ') + "Channel " + std::string(24, ' ') +
                          "Source Location " + std::string(22, ' ') + "Receiver Location ");
  EXPECT_EQ(lines[2], std::string(171, '='));
  const std::string& row = lines[3];
  // Columns of 8 for the number, 20 each for date, time, GPS and channel, and 40 each for source
  // and receiver: 8 + 4 * 20 + 2 * 40 = 168. Each text stands at the right edge of its column, as
  // in 15 blanks and the 5 characters of "- - -".
  ASSERT_EQ(row.size(), 168u);
  EXPECT_EQ(row.substr(0, 8), "       7");
  EXPECT_EQ(row.substr(48, 20), std::string(15, ' ') + "- - -");
  EXPECT_EQ(row.substr(68, 20), std::string(19, ' ') + "3");
  EXPECT_EQ(row.substr(88, 40), std::string(35, ' ') + "0 0 0");
  EXPECT_EQ(row.substr(128, 40), std::string(32, ' ') + "10.5 0 0");
  // The month is taken from TextCodec because a month name from wxDateTime::Format would follow
  // the user's locale, while the table has English ones.
  const wxString date = t.AcquisitionTime.Format("%d/") +
                        wxString(TextCodec::MonthAbbreviation(t.AcquisitionTime.GetMonth())) +
                        t.AcquisitionTime.Format("/%Y");
  EXPECT_EQ(row.substr(8, 20), std::string(9, ' ') + date.ToStdString());

  // The file is a one-trace SEG-2 file of 32-bit integers with the project note.
  Trace back(p.record->Traces.get(), 0, 0);
  p.record->Traces->TraceFileCount = 7;
  ASSERT_EQ(back.ReadTraceFile(p.wdir(), 7, p.record.get()), STATUS_OK);
  // Fractions are cut towards zero, 1.9 to 1 and -2.9 to -2, and 40000 comes back whole.
  EXPECT_EQ(back.Samples, (std::vector<double>{1, -2, 3, 40000}));
  EXPECT_EQ(back.Number, 7u);
  EXPECT_TRUE(back.FromFile);
  EXPECT_FALSE(back.MapItem.stack);
  EXPECT_EQ(back.AcquisitionTime, t.AcquisitionTime);
  EXPECT_TRUE(back.Note.Contains("UUID=<" + p.uuid.ToString() + ">"));
}

// A trace stored a while after its shot: the row of trace_info.txt, the NOTE and the file's
// header all carry the time of the shot (the record's acquisition time), none the time of the save.
TEST(TraceFiles, TheTableRowTheNoteAndTheHeaderCarryTheShotsTime) {
  Project p("trace_shot_time");
  const wxDateTime shot(5, wxDateTime::Mar, 2024, 14, 3, 59);
  p.record->Header.AcquisitionTime = shot;
  Trace& t = p.trace(0);
  t.Number = 4;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_EQ(t.AcquisitionTime, shot);
  const std::vector<std::string> lines = p.infoLines();
  ASSERT_EQ(lines.size(), 4u);
  // Date and time columns together: 9 blanks + 11 characters, then 12 blanks + 8 characters, 20
  // each.
  EXPECT_EQ(lines[3].substr(8, 40), std::string(9, ' ') + "05/Mar/2024" + std::string(12, ' ') + "14:03:59");
  EXPECT_TRUE(t.Note.StartsWith("05/Mar/2024 14:03:59 UUID=<")) << t.Note;

  // Read back: the header's time and the note's agree.
  auto read = MakeRecord(0, 0);
  // With no valid time in the record beforehand, the time checked below can only have come from
  // the file.
  read->Header.AcquisitionTime = wxInvalidDateTime;
  read->Traces->ProjectUuid = &p.uuid;
  read->Traces->TraceFileCount = 4;
  Trace back(read->Traces.get(), 0, 0);
  ASSERT_EQ(back.ReadTraceFile(p.wdir(), 4, read.get()), STATUS_OK);
  EXPECT_EQ(back.AcquisitionTime, shot);
  EXPECT_EQ(read->Header.AcquisitionTime, shot);
}

// Follows one trace number through a refused write, a replacing write and several kinds of
// existing backup. The steps build on each other: each compares with the bytes the step before
// left behind.
TEST(TraceFiles, RewriteWithAndWithoutOverwrite) {
  Project p("trace_rewrite");
  Trace& t = p.trace(0);
  t.Number = 7;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  p.record->Traces->TraceFileCount = 7;
  const std::string first = ReadBytes(p.path("TRACE_00007.trc"));
  const std::string table = ReadBytes(p.path("trace_info.txt"));

  // Without overwrite: ERR_FILE_EXISTS, nothing changes but the from-file flag.
  t.Samples[0] = 555;
  // Sample 0 was changed to 555 just before, so a write that went through in spite of the refusal
  // would show in the byte comparison.
  EXPECT_EQ(t.WriteTraceFile(p.wdir(), false, p.record.get()), ERR_FILE_EXISTS);
  EXPECT_FALSE(t.FromFile);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc")), first);
  EXPECT_EQ(ReadBytes(p.path("trace_info.txt")), table);
  EXPECT_FALSE(wxFileExists(p.path("TRACE_00007.trc.bak")));

  // With overwrite: the old file becomes the backup, the row of trace 7 is replaced.
  t.FromFile = true;
  t.MapItem.channel = 12;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc.bak")), first);
  // The 555 left in the trace by the refused write is stored now, where the first file had 1.
  EXPECT_NE(ReadBytes(p.path("TRACE_00007.trc")), first);
  const std::vector<std::string> lines = p.infoLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Tokens(lines[3])[6], "12");

  // Again over a backup that is longer than the file and another file's mode: the backup holds
  // exactly the file it replaced, with that file's mode.
  const std::string second = ReadBytes(p.path("TRACE_00007.trc"));
  {
    // The extra 100000 bytes catch a backup that is written over in place without being cut to
    // length: the old tail would remain behind the new content.
    std::ofstream longer(p.path("TRACE_00007.trc.bak"), std::ios::app | std::ios::binary);
    longer << std::string(100000, 'x');
  }
  std::filesystem::permissions(p.path("TRACE_00007.trc"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  t.MapItem.channel = 13;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc.bak")), second);
  EXPECT_EQ(std::filesystem::status(p.path("TRACE_00007.trc.bak")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);

  // A backup that is a link, symbolic or a second name of another file: that file is never
  // written; the backup becomes a file of its own.
  const std::string other = p.path("other.txt");
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic);
    {
      std::ofstream(other, std::ios::binary) << "not a trace";
    }
    // create_symlink and create_hard_link throw if the name is taken, so the backup of the
    // previous write or round has to go first.
    std::filesystem::remove(p.path("TRACE_00007.trc.bak"));
    if (symbolic) {
      std::filesystem::create_symlink(other, p.path("TRACE_00007.trc.bak"));
    } else {
      std::filesystem::create_hard_link(other, p.path("TRACE_00007.trc.bak"));
    }
    const std::string before = ReadBytes(p.path("TRACE_00007.trc"));
    ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
    EXPECT_EQ(ReadBytes(other), "not a trace");
    EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc.bak")), before);
    // symlink_status looks at the name itself. Plain status would follow a link left in place and
    // report the regular file behind it.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(p.path("TRACE_00007.trc.bak"))));
    // Catches the hard link round, where a shared file also counts as regular: a backup still tied
    // to other.txt would have a count of 2.
    EXPECT_EQ(std::filesystem::hard_link_count(p.path("TRACE_00007.trc.bak")), 1u);
  }

  // A new trace number above the count appends a row.
  Trace& u = p.trace(1);
  u.Number = 8;
  ASSERT_EQ(u.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_EQ(p.infoLines().size(), 5u);
}

TEST(TraceFiles, WideColumnsStayWholeAndPositionsComeFromTheEnd) {
  Project p("trace_wide");
  p.record->Header.GpsText = "LAT 47.123456 LONG 8.654321 ALT 412.500000m";
  Trace& t = p.trace(0);
  t.Number = 12;
  t.SourceLocation = Location(512345.678, 4812345.123, 400.5);
  t.ReceiverLocation = Location(512355.678, 4812345.123, 401.25);
  wxString line;
  // The GPS text has 43 characters and its column 20, so the result is false, yet the line is
  // complete. False reports a column that is too wide, not a missing line.
  EXPECT_FALSE(t.getTraceInfoFileLine(line, p.record.get()));
  EXPECT_TRUE(line.Contains(" LAT 47.123456 LONG 8.654321 ALT 412.500000m"));
  const std::vector<std::string> tokens = Tokens(line.ToStdString());
  ASSERT_GE(tokens.size(), 10u);
  // Counting from the end is the dependable way to the positions: this GPS text makes 6 tokens
  // instead of the 3 of "- - -", which moves everything after it. Here there are 16 tokens, the
  // last 6 are the two positions, and the channel is token 9 rather than 6.
  const std::vector<std::string> positions(tokens.end() - 6, tokens.end());
  EXPECT_EQ(positions, (std::vector<std::string>{"512345.678", "4812345.123", "400.5",
                                                 "512355.678", "4812345.123", "401.25"}));
  EXPECT_EQ(tokens[tokens.size() - 7], "3");  // the channel before them
  EXPECT_EQ(tokens[0], "12");

  wxString column;
  // A column needs at least one blank in front to stay apart from its neighbour, so 19 characters
  // fit in 20 and 20 do not. The last argument selects the 40 wide column, with the same limit at
  // 39.
  EXPECT_TRUE(Trace::FormatInfoColumn(column, wxString('x', 19), false));
  EXPECT_EQ(column, " " + wxString('x', 19));
  EXPECT_FALSE(Trace::FormatInfoColumn(column, wxString('x', 20), false));
  EXPECT_TRUE(Trace::FormatInfoColumn(column, wxString('x', 39), true));
  EXPECT_FALSE(Trace::FormatInfoColumn(column, wxString('x', 40), true));
}

TEST(TraceFiles, ReadingStatuses) {
  Project p("trace_read");
  p.record->Traces->TraceFileCount = 5;
  // Missing within the count and beyond it.
  Trace t(p.record->Traces.get(), 0, 3);
  t.Samples = {7, 8, 9};
  // Number 4 lies within the count of 5, so the file ought to exist: the trace takes the number
  // and counts as from a file, but keeps its samples. Number 6 below is past the count and gets
  // the other status, with the flag left off.
  EXPECT_EQ(t.ReadTraceFile(p.wdir(), 4, p.record.get()), ERR_TRACE_FILE_MISSING);
  EXPECT_EQ(t.Number, 4u);
  EXPECT_TRUE(t.FromFile);
  EXPECT_EQ(t.Samples, (std::vector<double>{7, 8, 9}));
  t.FromFile = false;
  EXPECT_EQ(t.ReadTraceFile(p.wdir(), 6, p.record.get()), ERR_FILE_NOT_EXISTING);
  EXPECT_FALSE(t.FromFile);

  // Files whose notes the test sets: written "as read from a file", so the note stays.
  const wxString other = Uuid::Generate().ToString();
  const wxString own = p.uuid.ToString();
  struct Case {
    const char* name;
    wxString note;
    StatusCode status;
    // Only a readable UUID of another project makes a trace foreign; one that cannot be read
    // brings a warning and the trace still counts as the project's own.
    bool ownProject;
    bool dated;
  } cases[] = {
      {"own project", "05/Mar/2024 14:03:59 UUID=<" + own + "> stacked", STATUS_OK, true, true},
      {"own project in upper case", "05/Mar/2024 14:03:59 UUID=<" + own.Upper() + "> x", STATUS_OK,
       true, true},
      {"foreign project", "05/Mar/2024 14:03:59 UUID=<" + other + "> x", ERR_TRACE_FOREIGN_PROJECT,
       false, true},
      {"no '<'", "05/Mar/2024 14:03:59 UUID=" + own, WARN_TRACE_UUID_UNREADABLE, true, true},
      {"'>' before '<'", "05/Mar/2024 14:03:59 > UUID=<" + own, WARN_TRACE_UUID_UNREADABLE, true,
       true},
      {"not a UUID", "05/Mar/2024 14:03:59 UUID=<1234>", WARN_TRACE_UUID_UNREADABLE, true, true},
      {"bad date", "35/Foo/2024 14:03:59 UUID=<" + own + ">", STATUS_OK, true, false},
  };
  for (const Case& c : cases) {
    Trace& w = p.trace(0);
    w.Number = 3;
    w.FromFile = true;
    w.Note = c.note;
    ASSERT_EQ(w.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK) << c.name;
    Trace r(p.record->Traces.get(), 0, 0);
    // A time found in none of the notes, so the bad date case can show that the trace keeps the
    // time it had.
    const wxDateTime before(1, wxDateTime::Jan, 2001, 1, 1, 1);
    r.AcquisitionTime = before;
    EXPECT_EQ(r.ReadTraceFile(p.wdir(), 3, p.record.get()), c.status) << c.name;
    // The samples are loaded whatever the status, for a foreign project too.
    EXPECT_EQ(r.Samples.size(), 4u) << c.name;
    EXPECT_TRUE(r.FromFile) << c.name;
    EXPECT_FALSE(r.MapItem.stack) << c.name;
    EXPECT_EQ(r.OwnProject, c.ownProject) << c.name;
    if (c.dated) {
      EXPECT_EQ(r.AcquisitionTime, wxDateTime(5, wxDateTime::Mar, 2024, 14, 3, 59)) << c.name;
    } else {
      EXPECT_EQ(r.AcquisitionTime, before) << c.name;
    }
  }
}

// The common-offset rules store a trace again without reading it back: the second file is the
// first one, date, time and project UUID in its note included.
TEST(TraceFiles, WrittenTwiceGivesTheSameFile) {
  Project p("trace_twice");
  Trace& t = p.trace(0);
  t.Number = 7;
  t.Note = "stacked 3";
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  p.record->Traces->TraceFileCount = 7;
  const std::string first = ReadBytes(p.path("TRACE_00007.trc"));
  // The first write put date, time and UUID in front of "stacked 3" and set FromFile, which makes
  // this write keep the note. A second prefix would make the files differ.
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc.bak")), first);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00007.trc")), first);

  Trace back(p.record->Traces.get(), 0, 0);
  ASSERT_EQ(back.ReadTraceFile(p.wdir(), 7, p.record.get()), STATUS_OK);
  EXPECT_EQ(back.AcquisitionTime, t.AcquisitionTime);
  EXPECT_TRUE(back.Note.EndsWith("UUID=<" + p.uuid.ToString() + "> stacked 3")) << back.Note;
}

TEST(TraceFiles, SameWholeSecondAfterARoundTripAlsoInGerman) {
  for (bool inGerman : {false, true}) {
    SCOPED_TRACE(inGerman ? "de_DE" : "C");
    // Declared ahead of the project so that the German locale covers all writing and reading of
    // its round, and held by pointer so that the first round runs without it.
    std::unique_ptr<quarlo_test::GermanLocale> german;
    if (inGerman) {
      german = std::make_unique<quarlo_test::GermanLocale>();
      ASSERT_TRUE(german->Active());
    }
    Project p(inGerman ? "trace_time_de" : "trace_time_c");
    Trace& t = p.trace(0);
    t.Number = 1;
    ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
    // The note gives the time in whole seconds, so a fraction kept in memory would make the trace
    // differ from its own file after reading.
    EXPECT_EQ(t.AcquisitionTime.GetMillisecond(), 0);
    p.record->Traces->TraceFileCount = 1;
    Trace back(p.record->Traces.get(), 0, 0);
    ASSERT_EQ(back.ReadTraceFile(p.wdir(), 1, p.record.get()), STATUS_OK);
    EXPECT_EQ(back.AcquisitionTime, t.AcquisitionTime);
    // SEG-2 headers hold numbers as text, so a decimal comma from the locale would spoil 0.00025
    // on the way out or back.
    EXPECT_DOUBLE_EQ(back.SampleInterval, 0.00025);
    // Written again from the file: the note, and with it the time, travel unchanged.
    ASSERT_EQ(back.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
    Trace again(p.record->Traces.get(), 0, 0);
    ASSERT_EQ(again.ReadTraceFile(p.wdir(), 1, p.record.get()), STATUS_OK);
    EXPECT_EQ(again.AcquisitionTime, t.AcquisitionTime);
    EXPECT_EQ(again.Note, back.Note);
  }
}

TEST(TraceFiles, FailedWritesKeepThePreviousFile) {
  Project p("trace_fail");
  Trace& t = p.trace(0);
  t.Number = 2;
  ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
  const std::string old = ReadBytes(p.path("TRACE_00002.trc"));

  // A header that cannot be written: the write fails and the old file stays.
  p.record->Header.Observer = wxString('o', 70000);
  // The observer text of 70000 characters is beyond the 65535 that the 16-bit string offsets of
  // SEG-2 can express.
  EXPECT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), ERR_OUTPUT_STREAM);
  EXPECT_FALSE(t.FromFile);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00002.trc")), old);
  p.record->Header.Observer.clear();

  // A folder that cannot be written. Root may write anywhere, so as root the write runs in a
  // child process that has dropped to an unprivileged user.
  std::filesystem::permissions(p.dir, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec |
                                          std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
  StatusCode status = STATUS_OK;
  if (geteuid() != 0) {
    status = t.WriteTraceFile(p.wdir(), true, p.record.get());
  } else {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: once the user id is dropped, the process may no longer change its
      // group.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
      const StatusCode s = t.WriteTraceFile(p.wdir(), true, p.record.get());
      // An exit status carries only 8 bits, so the StatusCode is mapped to small numbers and back
      // in the parent. _exit ends the child without running the exit handlers or flushing the
      // output buffers it shares by copy with the test program.
      _exit(s == ERR_FILE_OPEN ? 1 : s == ERR_OUTPUT_STREAM ? 2 : 3);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    const int code = WEXITSTATUS(wstatus);
    // Any other code, 3 or 9 included, becomes STATUS_OK and so fails the check below.
    status = code == 1 ? ERR_FILE_OPEN : code == 2 ? ERR_OUTPUT_STREAM : STATUS_OK;
    EXPECT_NE(code, 9) << "could not drop privileges";
  }
  // Access is given back before the next case, so that its error stems from the path being a file
  // and not from the folder's mode.
  std::filesystem::permissions(p.dir, std::filesystem::perms::owner_all);
  EXPECT_TRUE(status == ERR_FILE_OPEN || status == ERR_OUTPUT_STREAM) << std::hex << status;
  EXPECT_EQ(ReadBytes(p.path("TRACE_00002.trc")), old);
  // A "folder" that is a file.
  EXPECT_EQ(t.WriteTraceFile(wxString::FromUTF8(p.path("TRACE_00002.trc")), true,
                             p.record.get()),
            ERR_FILE_OPEN);
  EXPECT_EQ(ReadBytes(p.path("TRACE_00002.trc")), old);
}

TEST(TraceFiles, ProjectExportFillsMissingTraceFilesWithZeros) {
  Project p("trace_merge", 3);
  // Number 3 is left out to make the gap, and the count ends at 4, the highest number.
  const unsigned numbers[3] = {1, 2, 4};
  for (unsigned i = 0; i < 3; ++i) {
    Trace& t = p.trace(i);
    t.Number = numbers[i];
    // Each trace gets its own length and value: 10 samples of 100, 11 of 200, 12 of 300. The
    // lengths later tell which neighbour the filled-in trace was modelled on.
    t.Samples.assign(10 + i, 100.0 * (i + 1));
    ASSERT_EQ(t.WriteTraceFile(p.wdir(), true, p.record.get()), STATUS_OK);
    p.record->Traces->TraceFileCount = static_cast<int32_t>(numbers[i]);
  }
  std::string bytes;
  {
    wxMemoryOutputStream out;
    SEG2_File file(&out, nullptr, false, true);
    ASSERT_EQ(file.WriteRecord(p.record.get(), true), STATUS_OK);
    // CopyTo fills a buffer the caller provides, so the string needs its full size first.
    bytes.resize(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
  }
  auto back = MakeRecord(1, 0);
  ASSERT_EQ(ReadRecord(bytes, *back), STATUS_OK);
  ASSERT_EQ(back->Traces->GetCount(), 4u);
  EXPECT_EQ(back->Traces->Item(0)->Samples, std::vector<double>(10, 100.0));
  EXPECT_EQ(back->Traces->Item(1)->Samples, std::vector<double>(11, 200.0));
  // Trace 3 gets 12 zeros, the length of file 4 after it, and not the 11 of file 2 before it.
  EXPECT_EQ(back->Traces->Item(2)->Samples, std::vector<double>(12, 0.0));  // as file 4
  EXPECT_EQ(back->Traces->Item(3)->Samples, std::vector<double>(12, 300.0));
}
