// The System info and About texts from what the instrument reports, and the program's formats
// filled in after their translation (a catalog is a file, never a format).
#include <gtest/gtest.h>

#include <wx/translation.h>

#include <string>

#include "common/KestraneConstants.h"
#include "display/SystemReports.h"
#include "display/TranslatedFormat.h"
#include "support/MoCatalog.h"
#include "support/TempHome.h"

namespace {

// The reports come back as wxString. Comparing them as UTF-8 std::string lets the tests use plain
// literals, find and substr.
std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Matching is case-sensitive and resumes one character after each hit, so overlapping matches
// count too. The tests rely on the case: "Satellite " finds the satellite lines but not
// "satellites in use".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Entry i gets signal 40 + i and id i + 3, so a line swapped or shifted by one shows up in the
// text: satellite 01 has id 3 at 40.0 dB, satellite 02 id 4 at 41.0 dB. Without withPosition the
// position stays unset, which the text reports as not known.
GpsReport Gps(int fix, int inUse, int inView, bool withPosition) {
  GpsReport report;
  report.available = true;
  report.fix = fix;
  report.inUse = inUse;
  report.inView = inView;
  if (withPosition) report.position = GpsPosition{59.3, 18.1, 25.5};
  // The lists stop at 32 entries while report.inUse keeps the full number. With 40 in use, a text
  // that looped to inUse would read past the end of both lists.
  const int entries = std::min(inUse, 32);
  report.satellitesRead = true;
  for (int i = 0; i < entries; ++i) {
    report.snr.push_back(40.0 + i);
    report.ids.push_back(i + 3);
  }
  return report;
}

// badChannels is a bit mask that the text prints as eight hex digits, so 0x10 appears as
// mask=0x00000010.
BoardReport Board(int flags, int channels, int badChannels = 0) {
  BoardReport board;
  board.flags = flags;
  board.channels = channels;
  board.badChannels = badChannels;
  board.serial = "SN";
  board.softwareVersion = "1.2";
  board.fpgaVersion = "3.4";
  return board;
}

// The GPS members keep their defaults, so the text ends with "GPS not available" unless a test
// sets gpsAvailable itself.
AboutReport About(std::vector<BoardReport> boards) {
  AboutReport report;
  report.instrumentType = "Kestrane Pro";
  report.serialNumber = "SIM-0001";
  report.apiVersion = "2.7.0.0";
  report.driverVersion = "2.7.2.0";
  report.boards = std::move(boards);
  return report;
}

}  // namespace

TEST(SystemReports, SystemInfoFromTheReceiver) {
  struct Case {
    const char* name;
    GpsReport report;
    const char* expected;
  };
  GpsReport noReceiver;
  // Here only a count of exactly 1 is singular: none in use reads "0 satellites". The About text
  // differs and writes "0 board".
  const Case cases[] = {
      {"no receiver", noReceiver, "GPS not available\n\n"},
      {"one satellite: singular", Gps(1, 1, 4, true),
       "GPS method: fix, 1 satellite in use, 4 in view.\n"
       "Position: lat=59.300000, long=18.100000, alt=25.500000 m.\n"
       "Satellite 01: Id 000000003, 40.0dB\n"},
      {"none in use: plural, no satellite lines", Gps(0, 0, 3, false),
       "GPS method: invalid, 0 satellites in use, 3 in view.\nGPS position not known\n"},
      {"differential", Gps(2, 2, 2, false),
       "GPS method: differential, 2 satellites in use, 2 in view.\nGPS position not known\n"
       "Satellite 01: Id 000000003, 40.0dB\nSatellite 02: Id 000000004, 41.0dB\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(SystemInfoText(c.report)), c.expected) << c.name;

  // Fixes 0, 1 and 2 are covered by the table above. A number without a name of its own, on either
  // side of the range, must read as "invalid", just as 0 does.
  const std::pair<int, const char*> methods[] = {{3, "sensitive"}, {7, "invalid"}, {-1, "invalid"}};
  for (const auto& [fix, name] : methods) {
    // A find result of 0 means that the text begins with this line, and the comma after the name
    // keeps a longer name from matching.
    EXPECT_EQ(Utf8(SystemInfoText(Gps(fix, 0, 0, false))).find(std::string("GPS method: ") + name + ","),
              0u)
        << fix;
  }

  // Forty in use: at most 32 satellite lines.
  const std::string forty = Utf8(SystemInfoText(Gps(1, 40, 40, true)));
  EXPECT_EQ(Count(forty, "Satellite "), 32u);
  EXPECT_NE(forty.find("Satellite 32: Id 000000034, 71.0dB\n"), std::string::npos);
  // No answer for the satellites: no lines.
  GpsReport unanswered = Gps(1, 3, 3, false);
  // Gps() has filled in three satellites, so the flag alone must suppress their lines.
  unanswered.satellitesRead = false;
  EXPECT_EQ(Count(Utf8(SystemInfoText(unanswered)), "Satellite "), 0u);
}

TEST(SystemReports, AboutCountsBoardsAndChannels) {
  // The whole text of one board with bad channels and no GPS receiver.
  EXPECT_EQ(Utf8(AboutText(About({Board(BOARD_LINK_UP, 12, 0x10)}))),
            "Vendor:\t\tIVAK Instrument AB \nInstrument type:\tKestrane Pro \n"
            "Serial number:\tSIM-0001 \nAPI:\t\t2.7.0.0 \nDriver:\t\t2.7.2.0 \n"
            "Software:\tQuarlo \nVersion:\t\t2.4.2.2611 \n\n"
            "1 board, 12 measurement channels + 0 reference channels\n\n"
            "Board 0:  Channel board, 12 channels, mask=0x00000010\n"
            "\tSerial: SN\n\tSW: 1.2, FPGA: 3.4\n\n"
            "GPS not available\n\n");

  struct Case {
    const char* name;
    std::vector<BoardReport> boards;
    const char* summary;
  };
  // A board is described as a trigger board only when its link is up as well. The trigger flag
  // alone still puts its channels among the reference channels, as the last case shows: 12 + 12
  // measurement and 4 reference channels from three boards, two of them not available.
  const int trig = BOARD_LINK_UP | BOARD_IS_TRIG_BOARD;
  const Case cases[] = {
      {"a trigger board and four channel boards",
       {Board(trig, 2), Board(BOARD_LINK_UP, 12), Board(BOARD_LINK_UP, 12), Board(BOARD_LINK_UP, 12),
        Board(BOARD_LINK_UP, 12)},
       "5 boards, 48 measurement channels + 2 reference channels\n\n"},
      {"no boards", {}, "0 board, 0 measurement channel + 0 reference channels\n\n"},
      {"one channel", {Board(BOARD_LINK_UP, 1)},
       "1 board, 1 measurement channel + 0 reference channels\n\n"},
      {"a board whose link is down still counts",
       {Board(BOARD_LINK_UP, 12), Board(0, 12), Board(BOARD_IS_TRIG_BOARD, 4)},
       "3 boards, 24 measurement channels + 4 reference channels\n\n"},
  };
  for (const Case& c : cases) {
    const std::string text = Utf8(AboutText(About(c.boards)));
    EXPECT_NE(text.find(c.summary), std::string::npos) << c.name << "\n" << text;
    // Each board has one line starting with a capital "Board ", whether it is available or not.
    // The lower-case "boards" of the summary and "Channel board," do not match.
    EXPECT_EQ(Count(text, "Board "), c.boards.size()) << c.name;
  }

  // The table is used by index here and for cases[0] below, so reordering the cases changes what
  // these checks look at.
  const std::string mixed = Utf8(AboutText(About(cases[3].boards)));
  EXPECT_NE(mixed.find("\n\nBoard 0:  Channel board, 12 channels, mask=0x00000000\n"),
            std::string::npos);
  // Boards follow each other without a blank line; the only one comes after the last board.
  EXPECT_NE(mixed.find(", FPGA: 3.4\nBoard 1: not available\nBoard 2: not available\n\n"),
            std::string::npos)
      << mixed;
  const std::string five = Utf8(AboutText(About(cases[0].boards)));
  EXPECT_NE(five.find("Board 0:  Trig board, 2 channels, mask=0x00000000\n"), std::string::npos);
  EXPECT_NE(five.find("Board 4:  Channel board, 12 channels"), std::string::npos);
}

TEST(SystemReports, AboutWithoutADriverAndWithGps) {
  AboutReport none;
  none.apiVersion = "Not available";
  none.driverVersion = "Not installed";
  const std::string text = Utf8(AboutText(none));
  EXPECT_NE(text.find("API:\t\tNot available \nDriver:\t\tNot installed \n"), std::string::npos);
  // Three line breaks in a row: two end the summary, and the third is the one that closes the
  // board list even when it is empty.
  EXPECT_NE(text.find("\n\n0 board, 0 measurement channel + 0 reference channels\n\n\n"
                      "GPS not available\n\n"),
            std::string::npos)
      << text;

  AboutReport gps = About({});
  // A receiver without a position gives a text of its own, distinct from having no receiver.
  gps.gpsAvailable = true;
  EXPECT_NE(Utf8(AboutText(gps)).find("\n\nGPS position not known\n\n"), std::string::npos);
  gps.position = GpsPosition{-33.5, 151.25, -2.0};
  const std::string located = Utf8(AboutText(gps));
  const std::string end = "\n\nGPS: lat=-33.500000, long=151.250000, alt=-2.000000 m\n\n";
  // A shorter text would make the unsigned subtraction below wrap round and substr throw, so the
  // test stops here instead.
  ASSERT_GE(located.size(), end.size());
  EXPECT_EQ(located.substr(located.size() - end.size()), end);
}

TEST(SystemReports, BoardTextsAreShownWholeAndAsTheyAre) {
  // A serial of the driver's whole text buffer, and texts that look like formats.
  BoardReport board = Board(BOARD_LINK_UP, 12);
  board.serial = wxString(std::string(127, 'S'));
  // Were the assembled text ever used as a format again, these conversions would consume values or
  // be rewritten. They must come out character for character.
  board.softwareVersion = "%s%n%d";
  board.fpgaVersion = "100%";
  AboutReport report = About({board});
  report.instrumentType = "%x %s";
  const std::string text = Utf8(AboutText(report));
  EXPECT_NE(text.find("\tSerial: " + std::string(127, 'S') + "\n\tSW: %s%n%d, FPGA: 100%\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Instrument type:\t%x %s \n"), std::string::npos);
}

TEST(TranslatedFormat, ValuesWrittenWithTheProgramsConversions) {
  EXPECT_EQ(Utf8(TranslatedFormat("Aux: %.2fV", {13.2})), "Aux: 13.20V");
  EXPECT_EQ(Utf8(TranslatedFormat("Rec: #%04d", {7})), "Rec: #0007");
  // A negative int prints as its 32-bit pattern, eight digits and not sixteen, although 64-bit
  // values are accepted too.
  EXPECT_EQ(Utf8(TranslatedFormat("mask=0x%08x", {-1})), "mask=0xffffffff");
  EXPECT_EQ(Utf8(TranslatedFormat("mask=0x%08x", {0x10})), "mask=0x00000010");
  EXPECT_EQ(Utf8(TranslatedFormat("Shutdown in %u s", {15u})), "Shutdown in 15 s");
  EXPECT_EQ(Utf8(TranslatedFormat("PRJ #[%i], SHOT %i", {12, 5LL})), "PRJ #[12], SHOT 5");
  // The conversion decides the type, not the value: the int 40 prints as 40.0 under %.1f, and 40.7
  // under %d is truncated to 40, not rounded to 41.
  EXPECT_EQ(Utf8(TranslatedFormat("%.1f and %d", {40, 40.7})), "40.0 and 40");
  // An inserted value is not scanned again, so its own "%d%n" stays text, while %% in the format
  // becomes one percent sign.
  EXPECT_EQ(Utf8(TranslatedFormat("100%% %s", {"%d%n"})), "100% %d%n");
  // Fewer values than conversions: the rest stand as they are.
  EXPECT_EQ(Utf8(TranslatedFormat("%s-%s-%s", {"N"})), "N-%s-%s");
}

TEST(TranslatedFormat, TranslationsAreFilledInNeverFormatted) {
  const std::string dir = quarlo_test::MakeTempDir("translated_format");
  // The path must agree with the language and the catalog name set below, since wxWidgets looks
  // for prefix/language/LC_MESSAGES/name.mo.
  quarlo_test::WriteMoCatalog(dir + "/de/LC_MESSAGES/i18n.mo",
                              {{"Aux: %.2fV", "Hilfsbatterie %.2fV"},
                               {"Shutdown in %u s", "Abschaltung %s %n in %u s %08x"},
                               {"Rec: #%04d", "Datensatz"},
                               {"GPS %.1fdB", "GPS 100%% %.1f dB"}});
  // The prefix has to be known before AddCatalog, which is when the file is searched for.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir);
  auto* translations = new wxTranslations;
  translations->SetLanguage("de");
  // Set takes ownership of the object, so the test does not delete it.
  wxTranslations::Set(translations);
  ASSERT_TRUE(translations->AddCatalog("i18n"));

  EXPECT_EQ(Utf8(TranslatedFormat("Aux: %.2fV", {13.2})), "Hilfsbatterie 13.20V");
  // A translation with other conversions gets the values in order; the extra ones stay text.
  EXPECT_EQ(Utf8(TranslatedFormat("Shutdown in %u s", {15u})), "Abschaltung 15 %n in %u s %08x");
  // A translation without any conversion simply drops the value.
  EXPECT_EQ(Utf8(TranslatedFormat("Rec: #%04d", {7})), "Datensatz");
  EXPECT_EQ(Utf8(TranslatedFormat("GPS %.1fdB", {40.0})), "GPS 100% 40.0 dB");
  // This deletes the German translations, so that later tests in the same process see the
  // untranslated texts again.
  wxTranslations::Set(nullptr);
}
