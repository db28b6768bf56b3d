// NMEA 0183 parser: real receivers' sentences with the values they set, framing across chunks,
// broken and foreign sentences, the time field, coordinates and a replayed receiver log.
#include "server/nmea.h"

#include "NmeaSentence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quarlo_test::Sentence;

// A parser together with the record it fills. Both live across calls of Feed, so a test can split
// a sentence over several chunks or let sentences build on each other.
struct Nmea {
    NmeaParser parser;
    GpsInfo info{};

    Nmea()
    {
        EXPECT_EQ(parser_create(&parser), 1);
        gps_info_reset(&info);
    }
    // Returns how many sentences were taken from these bytes. The length is passed along, so zero
    // bytes in the noise reach the parser too.
    int Feed(const std::string& bytes)
    {
        return parser_feed(&parser, bytes.data(), static_cast<int>(bytes.size()), &info);
    }
};

// Compares raw bytes, so a change in any field counts, including fields a test does not name.
// Padding is compared as well.
bool SameRecord(const GpsInfo& a, const GpsInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const std::string GGA_MUNICH = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
// Part 1 of 2: eight satellites announced, four listed, with ids 1, 2, 12 and 14. Tests rely on
// those ids sitting at indexes 0 to 3.
const std::string GSV_4_SATS =
    "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";

// One row of the sentence table. Taken and changed are separate: a sentence can count as taken and
// still leave a value at 0, as the one with the 300-digit altitude does.
struct SentenceCase {
    const char* what;
    std::string bytes;
    int taken;
    std::function<void(const GpsInfo&)> check; // null: the record must not change
};

} // namespace

TEST(NmeaSentences, RealReceiverSentencesSetTheirValues)
{
    // Rows come in pairs where possible: a good sentence next to one with a single defect in
    // checksum, line end, time or number of fields. A defect anywhere rejects the whole sentence,
    // so no field before it may reach the record.
    const std::vector<SentenceCase> cases = {
        {"GGA, six-digit time, two empty differential fields", GGA_MUNICH, 1,
         [](const GpsInfo& g) {
             // The record keeps the NMEA form, degrees times 100 plus minutes. 4807.038 means 48
             // degrees 7.038 minutes; dm_to_degrees converts it later.
             EXPECT_DOUBLE_EQ(g.latitude, 4807.038);
             EXPECT_DOUBLE_EQ(g.longitude, 1131.0);
             EXPECT_EQ(g.signal_quality, 1);
             EXPECT_DOUBLE_EQ(g.hdop, 0.9);
             EXPECT_DOUBLE_EQ(g.altitude, 545.4);
             EXPECT_EQ(g.utc.hour, 12);
             EXPECT_EQ(g.utc.minute, 35);
             EXPECT_EQ(g.utc.second, 19);
             EXPECT_EQ(g.utc.hundredths, 0);
             EXPECT_EQ(g.mask, NMEA_GGA);
         }},
        {"GGA with a wrong checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n",
         0, nullptr},
        {"GGA ending in LF only", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n", 0,
         nullptr},
        {"GGA whose checksum is not hexadecimal",
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*G7\r\n", 0, nullptr},
        {"GGA west with a millisecond time",
         "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76\r\n", 1,
         [](const GpsInfo& g) {
             EXPECT_DOUBLE_EQ(g.latitude, 5321.6802);
             // The hemisphere letter becomes the sign: 00630.3372 with W is stored as -630.3372.
             EXPECT_DOUBLE_EQ(g.longitude, -630.3372);
             EXPECT_DOUBLE_EQ(g.altitude, 61.7);
             EXPECT_EQ(g.utc.hour, 9);
             EXPECT_EQ(g.utc.second, 50);
         }},
        {"GGA south", Sentence("GPGGA,123519,4807.038,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 1,
         [](const GpsInfo& g) { EXPECT_DOUBLE_EQ(g.latitude, -4807.038); }},
        {"GGA time with one decimal", Sentence("GPGGA,123519.5,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         1, [](const GpsInfo& g) { EXPECT_EQ(g.utc.hundredths, 5); }},
        {"GGA time with two decimals", Sentence("GPGGA,123519.50,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         1, [](const GpsInfo& g) { EXPECT_EQ(g.utc.hundredths, 50); }},
        {"GGA time of four digits", Sentence("GPGGA,1235,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0,
         nullptr},
        {"GGA with an empty time", Sentence("GPGGA,,,,,,0,00,,,M,,M,,"), 0, nullptr},
        {"GGA one field short", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,"), 0,
         nullptr},
        {"GGA with an absurdly long altitude field",
         Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9," + std::string(300, '5') + ",M,46.9,M,,"), 1,
         [](const GpsInfo& g) { EXPECT_EQ(g.altitude, 0.0); }},
        {"GGA of another talker (GN)",
         "$GNGGA,001043.00,4404.14036,N,12118.85961,W,1,12,0.98,1113.0,M,-21.3,M,,*47\r\n", 0, nullptr},
        {"GLL is not read", "$GPGLL,4916.45,N,12311.12,W,225444,A,*1D\r\n", 0, nullptr},
        {"RMC, NMEA 2.0, date 23 March 1994",
         "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", 1,
         [](const GpsInfo& g) {
             // Years count from 1900 and months from 0, as in struct tm: 230394 gives year 94,
             // month 2, day 23.
             EXPECT_EQ(g.utc.year, 94);
             EXPECT_EQ(g.utc.month, 2);
             EXPECT_EQ(g.utc.day, 23);
             EXPECT_EQ(g.utc.hour, 12);
             // RMC gives the speed in knots and the record holds km/h: 22.4 * 1.852 = 41.4848.
             EXPECT_NEAR(g.speed, 22.4 * 1.852, 1e-9);
             EXPECT_DOUBLE_EQ(g.direction, 84.4);
             EXPECT_DOUBLE_EQ(g.longitude, 1131.0);
             EXPECT_EQ(g.fix, 2);            // status A lifts "no fix"
             EXPECT_EQ(g.signal_quality, 2); // and quality 0
             EXPECT_EQ(g.mask, NMEA_RMC);
         }},
        {"RMC, NMEA 2.3 with its mode field",
         "$GPRMC,092750.000,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*43\r\n", 1,
         [](const GpsInfo& g) {
             // The two-digit year 11 is taken as 2011 and stored as 111, while 94 in the row above
             // stays in the 1900s.
             EXPECT_EQ(g.utc.year, 111);
             EXPECT_EQ(g.utc.month, 4);
             EXPECT_EQ(g.utc.day, 28);
             EXPECT_DOUBLE_EQ(g.longitude, -630.3372);
         }},
        {"RMC on 1 January 2000", Sentence("GPRMC,000001,A,4807.038,N,01131.000,E,0.0,0.0,010100,,"), 1,
         [](const GpsInfo& g) {
             // Year 00 belongs to 2000, so it is stored as 100 and not as 0.
             EXPECT_EQ(g.utc.year, 100);
             EXPECT_EQ(g.utc.month, 0);
             EXPECT_EQ(g.utc.day, 1);
         }},
        {"RMC without a fix and without a date", "$GPRMC,,V,,,,,,,,,,N*53\r\n", 0, nullptr},
        {"VTG, NMEA 2.0", "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n", 1,
         [](const GpsInfo& g) {
             EXPECT_DOUBLE_EQ(g.direction, 54.7);
             EXPECT_DOUBLE_EQ(g.declination, 34.4);
             // VTG carries the speed twice. The km/h field is used, 10.2, and not the knots field,
             // 5.5, so no conversion is needed.
             EXPECT_DOUBLE_EQ(g.speed, 10.2);
             EXPECT_EQ(g.mask, NMEA_VTG);
         }},
        {"VTG, NMEA 2.3: the mode field after K is not read", "$GPVTG,140.88,T,,M,8.04,N,14.89,K,D*05\r\n", 1,
         [](const GpsInfo& g) {
             EXPECT_DOUBLE_EQ(g.direction, 140.88);
             EXPECT_DOUBLE_EQ(g.speed, 14.89);
         }},
        {"VTG whose units read T, M, N, M", Sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,M"), 0, nullptr},
        {"GSV, first of two", GSV_4_SATS, 1,
         [](const GpsInfo& g) {
             // The count comes from the sentence and not from the list: 8 in view although this
             // part brings only four. Entry 4 keeps id 0 until the second part arrives.
             EXPECT_EQ(g.satellites_in_view, 8);
             EXPECT_EQ(g.satellites[0].id, 1);
             EXPECT_EQ(g.satellites[0].elevation, 40);
             EXPECT_EQ(g.satellites[0].azimuth, 83);
             EXPECT_EQ(g.satellites[0].snr, 46);
             EXPECT_EQ(g.satellites[3].id, 14);
             EXPECT_EQ(g.satellites[3].snr, 45);
             EXPECT_EQ(g.satellites[4].id, 0);
         }},
        {"GSV, last of three with empty signal-to-noise fields",
         "$GPGSV,3,3,11,29,09,301,24,16,09,020,,36,,,*76\r\n", 1,
         [](const GpsInfo& g) {
             EXPECT_EQ(g.satellites_in_view, 11);
             // Each part has its fixed place in the list, four entries per part. Part 3 starts at
             // (3 - 1) * 4 = 8, and of 11 satellites 3 are left for it, so entry 11 stays empty.
             EXPECT_EQ(g.satellites[8].id, 29);
             EXPECT_EQ(g.satellites[9].id, 16);
             // An empty signal field reads as 0 and does not reject the sentence.
             EXPECT_EQ(g.satellites[9].snr, 0);
             EXPECT_EQ(g.satellites[10].id, 36);
             EXPECT_EQ(g.satellites[11].id, 0);
         }},
        {"GSV with fewer entries than its count promises", Sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41"), 0,
         nullptr},
        {"GSA before any GSV: nothing listed to mark", "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n", 1,
         [](const GpsInfo& g) {
             EXPECT_EQ(g.fix, 3);
             EXPECT_DOUBLE_EQ(g.pdop, 2.5);
             EXPECT_DOUBLE_EQ(g.hdop, 1.3);
             EXPECT_DOUBLE_EQ(g.vdop, 2.1);
             // GSA names satellites by id, and only ids already listed by GSV are counted. With an
             // empty list the fix and the dilution values are still taken.
             EXPECT_EQ(g.satellites_in_use, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parser and record for every row, so no value left by an earlier sentence can
        // satisfy a check.
        Nmea n;
        const GpsInfo before = n.info;
        EXPECT_EQ(n.Feed(c.bytes), c.taken);
        if (c.check)
            c.check(n.info);
        else
            EXPECT_TRUE(SameRecord(before, n.info));
    }
}

TEST(NmeaSentences, GsaMarksOnlyListedSatellitesAndNeverClearsFlags)
{
    Nmea n;
    n.Feed(GSV_4_SATS); // satellites 1, 2, 12, 14
    EXPECT_EQ(n.Feed(Sentence("GPGSA,A,3,01,07,12,,,,,,,,,,2.5,1.3,2.1")), 1);
    // The count covers this sentence's ids that were found in the list, here 1 and 12.
    EXPECT_EQ(n.info.satellites_in_use, 2); // 7 is not in the list
    EXPECT_EQ(n.info.satellites[0].in_use, 1);
    EXPECT_EQ(n.info.satellites[1].in_use, 0);
    EXPECT_EQ(n.info.satellites[2].in_use, 1);

    n.Feed(Sentence("GPGSA,A,2,14,,,,,,,,,,,,3.0,2.0,2.0"));
    // The count starts over with each GSA while the flags stay. After this sentence only 14 is
    // counted, yet 1, 12 and 14 are all flagged, so the flags cannot be used to derive the count.
    EXPECT_EQ(n.info.satellites_in_use, 1);
    EXPECT_EQ(n.info.fix, 2);
    EXPECT_EQ(n.info.satellites[0].in_use, 1); // kept from before
    EXPECT_EQ(n.info.satellites[3].in_use, 1);

    n.Feed(GSV_4_SATS); // a new GSV keeps the flags too
    EXPECT_EQ(n.info.satellites[0].in_use, 1);
}

TEST(NmeaSentences, FourteenSatellitesFillTwelveEntries)
{
    Nmea n;
    const std::string gsv = Sentence("GPGSV,4,1,14,01,10,100,31,02,11,101,32,03,12,102,33,04,13,103,34") +
                            Sentence("GPGSV,4,2,14,05,14,104,35,06,15,105,36,07,16,106,37,08,17,107,38") +
                            Sentence("GPGSV,4,3,14,09,18,108,39,10,19,109,40,11,20,110,41,12,21,111,42") +
                            Sentence("GPGSV,4,4,14,13,22,112,43,14,23,113,44");
    // Three parts of four fill the twelve entries. Part 4 would start at index 12, beyond the
    // list, but it is well formed and so adds to the result.
    EXPECT_EQ(n.Feed(gsv), 4); // the fourth is read but not merged
    // The number in view keeps the receiver's figure even though it exceeds the list, so it must
    // not be used as a loop bound over satellites.
    EXPECT_EQ(n.info.satellites_in_view, 14);
    for (int i = 0; i < GPS_INFO_SATELLITES; ++i) {
        EXPECT_EQ(n.info.satellites[i].id, i + 1);
        EXPECT_EQ(n.info.satellites[i].snr, 31 + i);
    }
    EXPECT_EQ(n.info.mask, NMEA_GSV);
}

TEST(NmeaSentences, GsvIndexBeyondItsCountIsIgnored)
{
    Nmea n;
    // Part 2 of 1. The fields are well formed, but the part number contradicts the total, so
    // neither the satellites nor the mask bit are set.
    n.Feed(Sentence("GPGSV,1,2,03,01,10,100,31,02,11,101,32,03,12,102,33"));
    EXPECT_EQ(n.info.satellites_in_view, 0);
    EXPECT_EQ(n.info.mask, 0);
}

TEST(NmeaSentences, RmcVoidDropsTheFixWhateverGsaSaid)
{
    Nmea n;
    n.Feed(GGA_MUNICH);
    n.Feed("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n");
    ASSERT_EQ(n.info.fix, 3);
    EXPECT_EQ(n.Feed(Sentence("GPRMC,123520,V,4807.038,N,01131.000,E,0.0,0.0,230394,,")), 1);
    // Fix 1 means no fix. Status V overrides both the 3D fix from GSA and the quality from GGA.
    EXPECT_EQ(n.info.fix, 1);
    EXPECT_EQ(n.info.signal_quality, 0);

    // Status A does not lower a 3D fix or a GPS quality.
    n.Feed(GGA_MUNICH);
    n.Feed("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n");
    n.Feed("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    EXPECT_EQ(n.info.fix, 3);
    EXPECT_EQ(n.info.signal_quality, 1);
}

TEST(NmeaFraming, SentencesSplitAcrossChunksAtEveryByte)
{
    const std::string stream = GGA_MUNICH + GSV_4_SATS + "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n";
    Nmea whole;
    ASSERT_EQ(whole.Feed(stream), 3);
    // Size 1 puts a break at every position, including inside the checksum and between CR and LF.
    // The larger sizes drift against the sentence lengths, and 64 falls just short of the first
    // sentence's 67 bytes.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        Nmea n;
        int taken = 0;
        // substr shortens the last piece by itself, so the stream length need not be a multiple of
        // the piece size.
        for (std::size_t at = 0; at < stream.size(); at += piece)
            taken += n.Feed(stream.substr(at, piece));
        EXPECT_EQ(taken, 3);
        EXPECT_TRUE(SameRecord(whole.info, n.info));
    }
}

TEST(NmeaFraming, NoiseBrokenStartsAndForeignSentencesAreSkipped)
{
    Nmea n;
    // The length 12 keeps the leading zero byte in the stream. The cut-off GGA must not swallow
    // the sentence that follows it, and that one is complete but of a kind the parser does not
    // read.
    const std::string stream = std::string("\x00\xff garbage\r\n", 12) + "$GPGGA,1235" + // cut off by a new '$'
                               "$PGRME,15.0,M,45.0,M,25.0,M*1C\r\n" + "\r\n" + GGA_MUNICH + "noise" +
                               "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n";
    EXPECT_EQ(n.Feed(stream), 2);
    EXPECT_EQ(n.info.mask, NMEA_GGA | NMEA_VTG);
    // Nothing may stay buffered once the last sentence is complete, or leftovers would collect
    // from chunk to chunk.
    EXPECT_EQ(n.parser.used, 0);
}

TEST(NmeaFraming, ASentenceWithoutItsLineEndDoesNotHoldUpTheOthers)
{
    // A receiver glitch: the checksum is followed by something other than CR LF. The broken
    // sentence is dropped and the good ones behind it are read at once.
    Nmea n;
    const std::string stream = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n" + GSV_4_SATS +
                               "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n";
    EXPECT_EQ(n.Feed(stream), 2);
    EXPECT_EQ(n.info.mask, NMEA_GSV | NMEA_VTG);
    // The broken GGA was complete up to its checksum; its latitude must still not reach the
    // record.
    EXPECT_EQ(n.info.latitude, 0.0);
    EXPECT_EQ(n.parser.used, 0);
}

TEST(NmeaFraming, AnUnfinishedSentenceWaitsForItsRest)
{
    Nmea n;
    // 64 of the 67 bytes. The cut lies between the two checksum digits, so the parser can neither
    // accept nor reject the sentence yet and has to keep all of it.
    const std::string head = GGA_MUNICH.substr(0, GGA_MUNICH.size() - 3); // up to "*4"
    EXPECT_EQ(n.Feed(head), 0);
    EXPECT_EQ(n.parser.used, static_cast<int>(head.size()));
    EXPECT_EQ(n.Feed("7\r\n"), 1);
    EXPECT_DOUBLE_EQ(n.info.altitude, 545.4);
}

TEST(NmeaFraming, EndlessNoiseIsDiscardedWhenTheBufferWouldOverflow)
{
    Nmea n;
    EXPECT_EQ(n.Feed(std::string(1000, 'x')), 0);
    // Noise without a '$' is kept for now, byte for byte. It goes only when something else needs
    // the room or a sentence start is found.
    EXPECT_EQ(n.parser.used, 1000);
    EXPECT_EQ(n.Feed(GGA_MUNICH), 1); // the noise goes, the sentence is read
    // A chunk larger than the buffer is pushed in pieces.
    const std::string big = std::string(3000, 'y') + GGA_MUNICH;
    EXPECT_EQ(n.Feed(big), 1);
    // After 3067 bytes in a single call the fill level must still lie within the buffer.
    EXPECT_LE(n.parser.used, n.parser.size);
}

TEST(NmeaScanner, TimeFields)
{
    // Six digits are required, then optionally a point and up to three decimals as these rows
    // show. The decimals are read as a plain number: ".5" gives 5 and ".50" gives 50. Seven or
    // eight digits without a point are refused.
    struct {
        const char* text;
        bool ok;
        int hour, minute, second, hundredths;
    } cases[] = {
        {"123519", true, 12, 35, 19, 0},     {"123519.5", true, 12, 35, 19, 5},
        {"123519.50", true, 12, 35, 19, 50}, {"092750.000", true, 9, 27, 50, 0},
        {"1235", false, 0, 0, 0, 0},         {"12351", false, 0, 0, 0, 0},
        {"1235190", false, 0, 0, 0, 0},      {"12351900", false, 0, 0, 0, 0},
        {"123519.1234", false, 0, 0, 0, 0},  {"", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GpsTime t{};
        EXPECT_EQ(sentence_scan_time(c.text, static_cast<int>(std::strlen(c.text)), &t), c.ok);
        // The fields are compared for accepted times only; what a refused text leaves in the
        // target is not fixed by this test.
        if (c.ok) {
            EXPECT_EQ(t.hour, c.hour);
            EXPECT_EQ(t.minute, c.minute);
            EXPECT_EQ(t.second, c.second);
            EXPECT_EQ(t.hundredths, c.hundredths);
        }
    }
}

TEST(NmeaScanner, EmptyFieldsCountAndLeaveTargetsAlone)
{
    // The first and the last field are empty. Both count towards the result of 4, but their
    // targets keep the values set below.
    const std::string s = "$X,,A,7,*";
    char a = '?';
    char b = '?';
    int i = -1;
    double d = -1.0;
    // The targets are untyped, so their order and types must follow the format: char for %C, int
    // for %d, double for %f.
    void* const targets[] = {&a, &b, &i, &d};
    EXPECT_EQ(sentence_scan(s.data(), static_cast<int>(s.size()), "$X,%C,%C,%d,%f*", targets, 4), 4);
    EXPECT_EQ(a, '?');
    EXPECT_EQ(b, 'A');
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, -1.0);

    // A format character that does not match ends the scan; a width needs its bytes.
    const std::string t = "$X,12;34";
    int x = 0;
    int y = 0;
    void* const two[] = {&x, &y};
    // 12 is read, then the format wants ',' and the text has ';'. The result is the number of
    // fields read so far, 1, and y is not reached.
    EXPECT_EQ(sentence_scan(t.data(), static_cast<int>(t.size()), "$X,%d,%d", two, 2), 1);
    // Only the first four bytes, "$X,1", are offered. %2d needs two digits and finds one, so no
    // field is counted.
    EXPECT_EQ(sentence_scan(t.data(), 4, "$X,%2d", two, 1), 0);
}

TEST(NmeaScanner, NumbersIgnoreTheUserLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale here";
    Nmea n;
    // German writes the decimal point as a comma, so a conversion that follows the locale would
    // stop at the point and read 545.4 as 545.
    n.Feed(GGA_MUNICH);
    // The locale belongs to the whole process, so it is put back before the check and before other
    // tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(n.info.altitude, 545.4);
}

TEST(NmeaCoordinates, DegreesAndMinutes)
{
    // The sign applies to degrees and minutes together: -630.3372 is -(6 + 30.3372 / 60) =
    // -6.50562. The last pair lies just below 180 degrees, where the minutes are nearly 60.
    struct {
        double nmea, degrees;
    } cases[] = {{4807.038, 48.1173}, {-4807.038, -48.1173}, {1131.0, 11.516666666666667},
                 {-630.3372, -6.50562}, {0.0, 0.0}, {17959.9999, 179.99999833333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nmea);
        EXPECT_NEAR(dm_to_degrees(c.nmea), c.degrees, 1e-9);
    }
    EXPECT_NEAR(radians_to_degrees(degrees_to_radians(48.1173)), 48.1173, 1e-12);
    GpsInfo g{};
    g.latitude = 4807.038;
    g.longitude = -1131.0;
    double lat = 0;
    double lon = 0;
    // The position comes out in radians, unlike dm_to_degrees, which is why the expected values
    // are multiplied by pi / 180.
    info_to_position(g, &lat, &lon);
    EXPECT_NEAR(lat, 48.1173 * M_PI / 180.0, 1e-12);
    EXPECT_NEAR(lon, -11.516666666666667 * M_PI / 180.0, 1e-12);
}

TEST(NmeaReplay, ThreeSecondsOfAReceiverInUnevenChunks)
{
    // The macro must be a string literal, since it is joined to the path at compile time. Binary
    // mode passes on the CR LF pairs that the parser insists on.
    std::ifstream in(QUARLO_TEST_DATA "/nmea/receiver-3s.nmea", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string log = buffer.str();

    Nmea n;
    int taken = 0;
    std::size_t at = 0;
    // Chunk sizes run 1, 8, 57, 12, 85 and so on, between 1 and 97. They look irregular but are
    // the same on every run, so a failure can be repeated.
    for (std::size_t step = 1; at < log.size(); step = step * 7 % 97 + 1) {
        taken += n.Feed(log.substr(at, step));
        // May step past the end after a short last chunk; the loop condition then ends the replay.
        at += step;
    }
    EXPECT_EQ(taken, 21); // 7 per second; the Garmin and GLONASS sentences are not read
    const GpsInfo& g = n.info;
    EXPECT_EQ(g.mask, NMEA_GGA | NMEA_GSA | NMEA_GSV | NMEA_RMC | NMEA_VTG);
    EXPECT_DOUBLE_EQ(g.latitude, 5321.6805);
    EXPECT_DOUBLE_EQ(g.longitude, -630.3375);
    EXPECT_DOUBLE_EQ(g.altitude, 61.7);
    EXPECT_EQ(g.fix, 3);
    EXPECT_EQ(g.signal_quality, 1);
    EXPECT_EQ(g.satellites_in_view, 11);
    EXPECT_EQ(g.satellites_in_use, 8);
    // Eleven satellites in view fill indexes 0 to 10, in the receiver's order and not sorted by
    // id. The twelfth entry stays 0.
    const int ids[] = {10, 7, 5, 8, 2, 13, 26, 4, 29, 16, 36, 0};
    const int snr[] = {19, 15, 20, 30, 19, 17, 0, 14, 24, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g.satellites[i].id, ids[i]) << i;
        EXPECT_EQ(g.satellites[i].snr, snr[i]) << i;
    }
    EXPECT_EQ(g.utc.year, 111);
    EXPECT_EQ(g.utc.month, 4);
    EXPECT_EQ(g.utc.day, 28);
    // Each sentence overwrites the values of the one before, so the time is that of the last
    // second in the log.
    EXPECT_EQ(g.utc.second, 52);
    EXPECT_DOUBLE_EQ(g.speed, 0.04);
    EXPECT_DOUBLE_EQ(g.direction, 31.66);
}
