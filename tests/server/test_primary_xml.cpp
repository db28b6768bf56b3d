// Board configuration XML reader: the simulator's text, its damaged variants, the section's
// layout rules and the values a calibration must never take.
#include "server/primary_xml.h"

#include "sim/CalibrationXml.h"
#include "sim/Wavefield.h"
#include "tests/support/GermanLocale.h"

#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Result of one reader run. The set is kept after a failed parse too, because several tests look
// at what the reader left in it.
struct Parsed {
    bool ok;
    std::string out; // what the reader printed
    std::unique_ptr<CalibrationSet> set;
};

// Runs the reader on a zero-terminated text and collects its result, its output and the filled
// set. The text goes in through c_str(), so a zero byte would end it early; the overload with a
// length is tested separately.
Parsed parse(const std::string& text)
{
    Parsed p;
    p.set = std::make_unique<CalibrationSet>();
    // Zeros are not the defaults: an untouched scale would be 0 instead of 1.0. A default found
    // later was therefore written by the reader. The memset requires CalibrationSet to stay plain
    // data.
    std::memset(p.set.get(), 0, sizeof(CalibrationSet));
    // The capture has to exist before the reader runs, since messages are printed during the
    // parse.
    quarlo_test::StdoutCapture out;
    p.ok = primary_xml_parse(text.c_str(), p.set.get());
    p.out = out.Text();
    return p;
}

// Puts the body into a well-formed document with the section one level below the root. The body is
// inserted as it is, so it must be valid XML by itself.
std::string section(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<board><KestraneConfiguration>" + body +
           "</KestraneConfiguration></board>\n";
}

// Tells whether the channels from from_channel upwards still hold offset 0 and scale 1.0. Exact
// comparison is right because defaults are assigned, not computed. With from_channel equal to
// XML_CHANNELS there is nothing to look at and the result is true.
bool all_default_channels(const CalibrationSet& s, int from_channel = 0)
{
    for (int c = from_channel; c < XML_CHANNELS; ++c)
        for (int r = 0; r < XML_RANGES; ++r)
            for (int g = 0; g < XML_GAINS; ++g)
                if (s.channel[c][r][g].offset != 0 || s.channel[c][r][g].scale != 1.0)
                    return false;
    return true;
}

// Compares a parsed set with the simulator's own tables and functions rather than with copied
// numbers, so the two stay in step when the simulator changes.
void expect_simulator_calibration(const boardsim::BoardModel& board, const CalibrationSet& s)
{
    EXPECT_STREQ(s.serial, boardsim::boardSerial(board.index).c_str());
    EXPECT_STREQ(s.date, "2024-01-01");
    EXPECT_EQ(s.physical_channels, board.channels);
    EXPECT_EQ(s.logical_channels, board.channels);
    for (int r = 0; r < XML_RANGES; ++r) {
        EXPECT_STREQ(s.range[r].name, boardsim::kInputRanges[r].name);
        EXPECT_DOUBLE_EQ(s.range[r].pp, boardsim::kInputRanges[r].ppMilliVolts);
        // Volts per count are tiny, so an absolute tolerance would accept nearly anything. The
        // ratio to the expected value makes 1e-9 a relative tolerance.
        EXPECT_NEAR(s.range[r].scaling / boardsim::voltsPerCount(r, 0), 1.0, 1e-9);
    }
    for (int g = 0; g < XML_GAINS; ++g) {
        EXPECT_STREQ(s.gain[g].name, boardsim::kInputGains[g].name);
        EXPECT_DOUBLE_EQ(s.gain[g].gain, boardsim::kInputGains[g].factor);
    }
    for (int c = 0; c < board.channels; ++c)
        for (int r = 0; r < XML_RANGES; ++r)
            for (int g = 0; g < XML_GAINS; ++g) {
                SCOPED_TRACE("channel " + std::to_string(c) + " range " + std::to_string(r) +
                             " gain " + std::to_string(g));
                // The calibration offset is the correction to add, so it has the opposite sign of
                // the channel's DC offset.
                EXPECT_EQ(s.channel[c][r][g].offset, -boardsim::dcOffset(board.index, c, r, g));
                EXPECT_NEAR(s.channel[c][r][g].scale / boardsim::voltsPerCount(r, g), 1.0, 1e-9);
            }
    // Channels the board does not have must keep their defaults; on the four-channel trigger board
    // that is channel 4 and up.
    EXPECT_TRUE(all_default_channels(s, board.channels));
}

TEST(PrimaryXml, SimulatorBoardsCalibrateEveryChannelRangeAndGain)
{
    boardsim::BoardModel standard;
    standard.index = 1;
    Parsed p = parse(boardsim::calibrationXml(standard));
    ASSERT_TRUE(p.ok) << p.out;
    // A successful parse prints nothing at all.
    EXPECT_EQ(p.out, "");
    expect_simulator_calibration(standard, *p.set);

    boardsim::BoardModel trigger;
    trigger.index = 2;
    trigger.trigger = true;
    // A smaller board shows that the reader takes the channel counts from the text.
    trigger.channels = 4;
    Parsed t = parse(boardsim::calibrationXml(trigger));
    ASSERT_TRUE(t.ok) << t.out;
    expect_simulator_calibration(trigger, *t.set);
}

TEST(PrimaryXml, NumbersAreReadInTheCLocale)
{
    // German number format has a decimal comma, so a locale-dependent conversion would stop at the
    // point and read "2.5" as 2. The object must stay alive during the parse.
    quarlo_test::GermanLocale german;
    // Without the locale in force the test would pass for any conversion, so it fails here
    // instead.
    ASSERT_TRUE(german.Active());
    Parsed p = parse(section("<range number=\"1\"><pref key=\"scaling\" value=\"2.5\" type=\"f\"/></range>"
                             "<channel><pref key=\"scaling\" value=\"5.9604644775e-08\" range=\"0\" gain=\"0\"/></channel>"));
    ASSERT_TRUE(p.ok) << p.out;
    // A range's scaling is multiplied by 1e-6 while a channel's is taken as written: 2.5 becomes
    // 2.5e-6, but 5.9604644775e-08 stays the same.
    EXPECT_DOUBLE_EQ(p.set->range[1].scaling, 2.5e-6);
    EXPECT_DOUBLE_EQ(p.set->channel[0][0][0].scale, 5.9604644775e-08);
}

// The simulator's damaged texts: each fails with its message, and none leaves a scale of 0.
TEST(PrimaryXml, SimulatorFaultVariantsFailWithTheirMessage)
{
    using boardsim::XmlVariant;
    // Pairs a damaged text with the complete output expected, so an extra or a second message
    // fails the test too.
    struct Case {
        XmlVariant variant;
        const char* message;
    } const cases[] = {
        {XmlVariant::NoSection, "xml: Can't find configuration section\n"},
        {XmlVariant::NotXml, "xml: Can't parse xml tree\n"},
        {XmlVariant::PhysicalChannels13, "xml: Common: invalid number of physical channels\n"},
        {XmlVariant::TwoAttributePref, "xml: Error parsing configuration\n"},
        {XmlVariant::ZeroScale, "xml: Invalid scaling 0 for channel 0\n"},
    };
    boardsim::BoardModel board;
    for (const Case& c : cases) {
        SCOPED_TRACE(boardsim::xmlVariantName(c.variant));
        Parsed p = parse(boardsim::calibrationXml(board, c.variant));
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.out, c.message);
        // Every entry is checked, also for channels the text never reached. As parse() handed over
        // zeros, this holds only if the reader sets its defaults before it can fail.
        for (const auto& channel : p.set->channel)
            for (const auto& range : channel)
                for (const ChannelCalibration& cal : range)
                    EXPECT_NE(cal.scale, 0.0);
    }

    // Without the section the set holds the defaults, not the caller's zeros.
    Parsed none = parse(boardsim::calibrationXml(board, XmlVariant::NoSection));
    EXPECT_TRUE(all_default_channels(*none.set));
    EXPECT_STREQ(none.set->range[2].name, "n/a");
    EXPECT_EQ(none.set->range[2].pp, 5.0);
    // The default is a float constant widened to double, which differs slightly from the double
    // 5.96e-7, so the expected value has to go through float as well.
    EXPECT_EQ(none.set->range[2].scaling, static_cast<double>(5.96e-7f));
    EXPECT_EQ(none.set->gain[4].gain, 1.0);

    // An oversize text cut to what the server keeps is no longer a whole document.
    std::string oversize = boardsim::calibrationXml(board, XmlVariant::Oversize);
    // Makes sure the cut below really removes something; a shorter text would stay whole and
    // parse.
    ASSERT_GT(oversize.size(), 32768u);
    Parsed cut = parse(oversize.substr(0, 32768));
    // The cut loses the closing tags, so the whole text is refused instead of the part before the
    // cut being used.
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.out, "xml: Can't parse xml tree\n");

    // A logical count below the physical one is the caller's check, not the reader's.
    Parsed logical = parse(boardsim::calibrationXml(board, XmlVariant::LogicalBelowPhysical));
    EXPECT_TRUE(logical.ok) << logical.out;
    EXPECT_EQ(logical.set->logical_channels, 11);
}

TEST(PrimaryXml, LayoutRules)
{
    // Channel 3, range 1, gain 2 gets offset 0x10; everything else keeps its default.
    Parsed p = parse(section("<channel number=\"3\"><pref key=\"offset\" value=\"0x10\" range=\"1\" gain=\"2\"/></channel>"));
    ASSERT_TRUE(p.ok) << p.out;
    // A 0x prefix selects hexadecimal: "0x10" is 16.
    EXPECT_EQ(p.set->channel[3][1][2].offset, 16);
    // Putting the one changed entry back to its default lets the next check cover the whole table
    // at once.
    p.set->channel[3][1][2].offset = 0;
    EXPECT_TRUE(all_default_channels(*p.set));

    // Octal and negative offsets, key case ignored.
    p = parse(section("<channel number=\"1\"><pref KEY=\"x\" key=\"OFFSET\" value=\"010\" range=\"0\" gain=\"0\"/>"
                      "<pref key=\"Offset\" value=\"-2250\" range=\"2\" gain=\"4\"/></channel>"));
    ASSERT_TRUE(p.ok) << p.out;
    // A leading zero selects octal, so "010" is 8 and not 10. The extra attribute KEY="x" does not
    // displace the key that is read.
    EXPECT_EQ(p.set->channel[1][0][0].offset, 8);
    EXPECT_EQ(p.set->channel[1][2][4].offset, -2250);

    // Element names by their start, without regard to case; anything else is ignored.
    p = parse(section("<Channel number=\"5\"><pref key=\"offset\" value=\"1\" range=\"0\" gain=\"0\"/></Channel>"
                      "<channels number=\"6\"><pref key=\"offset\" value=\"2\" range=\"0\" gain=\"0\"/></channels>"
                      "<chan number=\"7\"><pref key=\"offset\" value=\"3\" range=\"0\" gain=\"0\"/></chan>"
                      "<GAINS number=\"4\"><pref key=\"gain\" value=\"251\" type=\"f\"/></GAINS>"));
    ASSERT_TRUE(p.ok) << p.out;
    // "Channel" and "channels" both begin with the full word channel and are accepted. "chan" is
    // too short, so its offset 3 is dropped without an error.
    EXPECT_EQ(p.set->channel[5][0][0].offset, 1);
    EXPECT_EQ(p.set->channel[6][0][0].offset, 2);
    EXPECT_EQ(p.set->channel[7][0][0].offset, 0);
    EXPECT_EQ(p.set->gain[4].gain, 251.0);

    // The index counts only when "number" is the first attribute; without it the index is 0.
    p = parse(section("<channel><pref key=\"offset\" value=\"4\" range=\"0\" gain=\"0\"/></channel>"
                      "<channel id=\"x\" number=\"9\"><pref key=\"offset\" value=\"5\" range=\"0\" gain=\"1\"/></channel>"
                      "<range number=\"2\"><pref key=\"scaling\" value=\"2.5\" type=\"f\"/>"
                      "<pref key=\"name\" value=\"a name longer than thirty-one characters\" type=\"s\"/>"
                      "<pref key=\"pp_mV\" value=\"volts\" type=\"f\"/></range>"));
    ASSERT_TRUE(p.ok) << p.out;
    EXPECT_EQ(p.set->channel[0][0][0].offset, 4);
    // The second channel element has id in front of number, so its 9 is not used and the offset 5
    // lands in channel 0, gain 1.
    EXPECT_EQ(p.set->channel[0][0][1].offset, 5);
    EXPECT_EQ(p.set->channel[9][0][1].offset, 0);
    EXPECT_DOUBLE_EQ(p.set->range[2].scaling, 0.0000025);
    // Exactly 31 characters are kept, ending in the middle of the last word.
    EXPECT_STREQ(p.set->range[2].name, "a name longer than thirty-one c");
    // A range value that is no number becomes 0 and replaces the default 5.0 without failing the
    // parse, unlike a channel's scaling, which is refused.
    EXPECT_EQ(p.set->range[2].pp, 0.0); // not a number

    // A section that is the document's root is found too.
    p = parse("<KestraneConfiguration><common><pref key=\"serial\" value=\"B-17\" type=\"s\"/></common>"
              "</KestraneConfiguration>");
    ASSERT_TRUE(p.ok) << p.out;
    EXPECT_STREQ(p.set->serial, "B-17");
}

TEST(PrimaryXml, RefusedPrefsFailTheWholeParse)
{
    // Shared by the rows that address range 0 and gain 0, so that each differs only in the value
    // or index it is about.
    const std::string rg = "range=\"0\" gain=\"0\"";
    // Messages about offsets and scalings quote the text as written, so -1e-7 and 1e999 appear
    // unchanged. A pref with two attributes fails as a parsing error; three attributes without a
    // value get past that and fail as missing parameters.
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    } const cases[] = {
        {"key and value only", "<common><pref key=\"serial\" value=\"X\"/></common>",
         "xml: Error parsing configuration\n"},
        {"no value", "<common><pref key=\"serial\" type=\"s\" note=\"n\"/></common>", "xml: Missing parameters\n"},
        {"logical 13", "<common><pref key=\"logicalChannels\" value=\"13\" type=\"i\"/></common>",
         "xml: Common: invalid number of logical channels\n"},
        {"physical -1", "<common><pref key=\"physicalChannels\" value=\"-1\" type=\"i\"/></common>",
         "xml: Common: invalid number of physical channels\n"},
        {"range 3", "<range number=\"3\"><pref key=\"name\" value=\"x\" type=\"s\"/></range>",
         "xml: Invalid range index 3\n"},
        {"gain 5", "<gain number=\"5\"><pref key=\"name\" value=\"x\" type=\"s\"/></gain>",
         "xml: Invalid gain index 5\n"},
        {"channel without gain", "<channel><pref key=\"offset\" value=\"1\" range=\"0\"/></channel>",
         "xml: Missing range or gain parameter for channel\n"},
        {"channel 12", "<channel number=\"12\"><pref key=\"offset\" value=\"1\" " + rg + "/></channel>",
         "xml: Invalid channel index 12\n"},
        {"channel range 3", "<channel><pref key=\"offset\" value=\"1\" range=\"3\" gain=\"0\"/></channel>",
         "xml: Invalid range index 3\n"},
        {"channel gain -1", "<channel><pref key=\"offset\" value=\"1\" range=\"0\" gain=\"-1\"/></channel>",
         "xml: Invalid gain index -1\n"},
        {"offset beyond the A/D range",
         "<channel><pref key=\"offset\" value=\"16777217\" " + rg + "/></channel>",
         "xml: Invalid offset 16777217 for channel 0\n"},
        {"offset overflowing 64 bits",
         "<channel><pref key=\"offset\" value=\"-99999999999999999999\" " + rg + "/></channel>",
         "xml: Invalid offset -99999999999999999999 for channel 0\n"},
        {"negative scale", "<channel number=\"2\"><pref key=\"scaling\" value=\"-1e-7\" " + rg + "/></channel>",
         "xml: Invalid scaling -1e-7 for channel 2\n"},
        {"scale not a number", "<channel><pref key=\"scaling\" value=\"nan\" " + rg + "/></channel>",
         "xml: Invalid scaling nan for channel 0\n"},
        {"infinite scale", "<channel><pref key=\"scaling\" value=\"1e999\" " + rg + "/></channel>",
         "xml: Invalid scaling 1e999 for channel 0\n"},
        {"scale text", "<channel><pref key=\"scaling\" value=\"unknown\" " + rg + "/></channel>",
         "xml: Invalid scaling unknown for channel 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refused body stands between a valid serial before it and a valid channel 11 offset
        // after it, which shows how far the reader got.
        Parsed p = parse(section("<common><pref key=\"serial\" value=\"KEPT\" type=\"s\"/></common>" + c.body +
                                 "<channel number=\"11\"><pref key=\"offset\" value=\"7\" " + rg + "/></channel>"));
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.out, c.message);
        // What came before the failure stays; nothing after it is read.
        if (std::strcmp(c.name, "key and value only") != 0 && std::strcmp(c.name, "no value") != 0) {
            // The two rows left out refuse a pref for the serial itself, so the serial is not
            // checked for them.
            EXPECT_STREQ(p.set->serial, "KEPT");
        }
        // The offset 7 follows the refused pref. Still finding the default 0 proves that the
        // reader stopped at the first refusal.
        EXPECT_EQ(p.set->channel[11][0][0].offset, 0);
    }

    // The largest accepted offsets.
    Parsed edge = parse(section("<channel><pref key=\"offset\" value=\"16777216\" " + rg + "/>"
                                "<pref key=\"offset\" value=\"-0x1000000\" range=\"0\" gain=\"1\"/></channel>"));
    // The limit is 2 to the power of 24 in both directions and inclusive, so 16777216 passes while
    // 16777217 is refused above. The second value also shows a minus sign in front of a
    // hexadecimal number.
    ASSERT_TRUE(edge.ok) << edge.out;
    EXPECT_EQ(edge.set->channel[0][0][0].offset, 1 << 24);
    EXPECT_EQ(edge.set->channel[0][0][1].offset, -(1 << 24));
}

TEST(PrimaryXml, TextsThatAreNotConfigurations)
{
    // Empty text, plain words, an unclosed element, mismatched tags and control bytes all end in
    // the same message, so a caller cannot tell them apart by it.
    for (const char* text : {"", "garbage", "<board><unclosed>", "<a></b>", "\x01\x02"}) {
        SCOPED_TRACE(text);
        Parsed p = parse(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.out, "xml: Can't parse xml tree\n");
    }

    {
        quarlo_test::StdoutCapture out;
        // The document itself is well formed, so the missing set is the only reason for the
        // refusal, and it has its own message.
        EXPECT_FALSE(primary_xml_parse("<KestraneConfiguration/>", nullptr));
        EXPECT_EQ(out.Text(), "xml: No storage buffer provided\n");
    }

    // A text held by its length is copied and terminated; a zero byte inside is refused.
    const std::string good = section("<common><pref key=\"serial\" value=\"LEN\" type=\"s\"/></common>");
    // The text is not terminated where it ends. Reading on into the trailing words would make the
    // document malformed, so success shows that the length was respected.
    std::string buffer = good + "trailing bytes that are not part of the text";
    auto set = std::make_unique<CalibrationSet>();
    quarlo_test::StdoutCapture quiet; // the refusals' messages are not looked at here
    EXPECT_TRUE(primary_xml_parse(buffer.data(), good.size(), set.get()));
    // Three characters fewer cut the final closing tag down to "</boar", which is no longer a
    // whole document.
    EXPECT_FALSE(primary_xml_parse(buffer.data(), good.size() - 3, set.get()));
    std::string with_zero = good;
    // Position 10 lies inside the word "version" of the XML declaration. The string keeps its full
    // size, so the zero is within the given length and not its end.
    with_zero[10] = '\0';
    EXPECT_FALSE(primary_xml_parse(with_zero.data(), with_zero.size(), set.get()));
}

} // namespace
