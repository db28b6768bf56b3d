// The client protocol's byte layouts against hand-written golden bytes, and the command table.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Works for any record with a static SIZE and an Encode that takes a byte pointer. The buffer
// starts out as 0xEE, not zero, so a byte that Encode leaves unwritten differs from a golden 0 and
// the comparison fails.
template <typename Record>
Bytes Encoded(const Record& r)
{
    // The parentheses matter: they ask for SIZE bytes of 0xEE, while braces would select the
    // initializer-list constructor and make a two-byte vector.
    Bytes b(Record::SIZE, 0xEE);
    r.Encode(b.data());
    return b;
}

// Pins the eight header bytes in both directions. The command 0x0952 becomes 52 09, the magic
// 0x4F23 becomes 23 4F and the length 0x01020304 becomes 04 03 02 01. Four different length bytes
// make a swapped order visible.
TEST(ClientProtocolBytes, HeaderIsCodeMagicLengthLittleEndian)
{
    ClientMessageHeader h;
    // The magic is left unset on purpose of the check below: the golden bytes 23 4F can only match
    // if a default-constructed header already carries HEADER_MAGIC.
    h.command = GET_BOARD_STATUS;
    h.length = 0x01020304;
    const Bytes golden = {0x52, 0x09, 0x23, 0x4F, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Encoded(h), golden);
    // Bytes() is a second way to serialise and must agree with Encode. Its result is kept in a
    // local so that begin and end come from the same object.
    const auto bytes = h.Bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), golden);

    // Decodes the hand-written bytes, not the encoder's output, so matching mistakes in Encode and
    // Decode cannot cancel out.
    const ClientMessageHeader back = ClientMessageHeader::Decode(golden.data());
    // Compared with the number, not with GET_BOARD_STATUS, so a changed enum value fails here as
    // well.
    EXPECT_EQ(back.command, 0x952);
    EXPECT_EQ(back.magic, HEADER_MAGIC);
    EXPECT_EQ(back.length, 0x01020304u);
    EXPECT_EQ(DATA_ABORT_MARK, 'X');
}

// Encodes one sample of each fixed-size record in the table and compares it with bytes written by
// hand, then decodes three of the golden arrays. The records are filled by position, so reordering
// the fields of a struct also breaks a row.
TEST(ClientProtocolBytes, FixedRecords)
{
    struct Case {
        const char* record;
        // Filled while the table is being built, so all the encoding has already happened before
        // the comparison loop starts.
        Bytes encoded;
        Bytes golden;
    };
    // The decode checks below pick rows 2, 3 and 8 by index, so add new rows at the end or adjust
    // those indexes. Some values worked out: flags 0x01 | 0x08 give 09, 400 is 0x190 and gives 90
    // 01, -1 gives four FF bytes, -12 is 0xFFFFFFF4 and gives F4 FF FF FF, 1.0f is 0x3F800000 and
    // gives 00 00 80 3F, and -2.0f is 0xC0000000 and gives 00 00 00 C0.
    const Case cases[] = {
        {"VersionArray", Encoded(VersionArray{{2, 7, 2, -1}}),
         {2, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"DriverStatus", Encoded(DriverStatus{STATUS_BOARDS_ONLINE | STATUS_AUX_ARM_IN, 3}),
         {0x09, 0, 0, 0, 3, 0, 0, 0}},
        {"BoardStatus", Encoded(BoardStatus{BOARD_LINK_UP | BOARD_IS_TRIG_BOARD, 12, 0x800, 0}),
         {0x03, 0, 0, 0, 12, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0}},
        {"SampleIntervalInfo", Encoded(SampleIntervalInfo{400, 24, 1.0f, 33}),
         {0x90, 0x01, 0, 0, 24, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 33, 0, 0, 0}},
        {"TrigInputConfig", Encoded(TrigInputConfig{TRIG_WIRE_CHANNEL, 30}), {5, 0, 0, 0, 30, 0, 0, 0}},
        {"NoisyTrigConfig", Encoded(NOISY_TRIG_DEFAULTS), {100, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0}},
        {"InputProperties", Encoded(InputProperties{2, 4, 1}), {2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}},
        {"ChannelCalibrationRequest", Encoded(ChannelCalibrationRequest{59, 1, 3}),
         {59, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}},
        {"ChannelCalibration", Encoded(ChannelCalibration{-12, -2.0f}),
         {0xF4, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xC0}},
        {"LockRequest", Encoded(LockRequest{1, 0x01020304}), {1, 0, 0, 0, 4, 3, 2, 1}},
        {"GeophoneRelayRequest", Encoded(GeophoneRelayRequest{1, 0}), {1, 0, 0, 0, 0, 0, 0, 0}},
        {"RegisterWriteRequest", Encoded(RegisterWriteRequest{4, 0x10, 0xCAFEBABE}),
         {4, 0, 0, 0, 0x10, 0, 0, 0, 0xBE, 0xBA, 0xFE, 0xCA}},
        {"RegisterReadRequest", Encoded(RegisterReadRequest{1, 0x20}), {1, 0, 0, 0, 0x20, 0, 0, 0}},
        {"RegisterReadAnswer", Encoded(RegisterReadAnswer{1, 0xFFFFFFFE}), {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    // Vector equality compares length as well as content, so a wrong SIZE fails too. The record
    // name is printed because the loop would otherwise not tell which row differed.
    for (const Case& c : cases)
        EXPECT_EQ(c.encoded, c.golden) << c.record;

    // And back.
    const Case& cal = cases[8];
    // Row 8 holds the two negative values, so this shows that the sign survives for both the
    // integer and the float.
    const ChannelCalibration decoded = ChannelCalibration::Decode(cal.golden.data());
    EXPECT_EQ(decoded.offset, -12);
    // Exact float comparison is fine here because -2.0 has an exact binary form and the decoder
    // only has to restore its four bytes.
    EXPECT_EQ(decoded.scale, -2.0f);
    // Row 3 mixes integers with a float in the third slot. Reading 33 correctly from the last four
    // bytes shows that the float before it takes up exactly four.
    const SampleIntervalInfo info = SampleIntervalInfo::Decode(cases[3].golden.data());
    EXPECT_EQ(info.cutoffHz, 400u);
    EXPECT_EQ(info.gain, 1.0f);
    EXPECT_EQ(info.delaySamples, 33u);
    // The mask 0x800 has its only set bit in the second byte (00 08 00 00), so a decoder with the
    // wrong byte order would return another number.
    const BoardStatus board = BoardStatus::Decode(cases[2].golden.data());
    EXPECT_EQ(board.channels, 12u);
    EXPECT_EQ(board.badMask, 0x800u);
}

// Checks where each part of the GPS record lies. Three doubles fill bytes 0 to 23, four 32-bit
// integers fill 24 to 39, 32 doubles of snr fill 40 to 295 and 32 integers of ids fill 296 to 423.
// There is no padding between the parts.
TEST(ClientProtocolBytes, GpsDataOffsets)
{
    GpsData g;
    g.latitude = 1.5;
    g.longitude = -2.0;
    g.altitude = 0.25;
    g.fix = 3;
    g.inUse = 7;
    g.inView = 12;
    // Only the first and last entries of both arrays are set, which is enough to fix each array's
    // start and its stride.
    g.snr[0] = 42.0;
    g.snr[31] = 1.0;
    g.ids[0] = 5;
    g.ids[31] = -1;
    const Bytes b = Encoded(g);
    // Fatal on purpose: the slices below build iterators up to offset 424, which would run past
    // the end of a shorter buffer.
    ASSERT_EQ(b.size(), 424u);

    // The inputs are sums of a few powers of two, so their doubles are exact: 1.5 is
    // 0x3FF8000000000000, -2.0 is 0xC000000000000000 and 0.25 is 0x3FD0000000000000. Stored low
    // byte first, the two significant bytes come last.
    const Bytes lat = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    const Bytes lon = {0, 0, 0, 0, 0, 0, 0x00, 0xC0};
    const Bytes alt = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), lat);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 16), lon);
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 24), alt);
    // The fourth integer, 32, is never set by this test. It comes from the record itself and
    // equals the length of the two arrays. The extra parentheses keep the commas inside the braces
    // from being read as separate macro arguments.
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 40), (Bytes{3, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0, 32, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 40, b.begin() + 48), (Bytes{0, 0, 0, 0, 0, 0, 0x45, 0x40}));  // 42.0
    // The last snr entry starts at 40 + 31 * 8 = 288 and ends at 296, where ids begins.
    EXPECT_EQ(Bytes(b.begin() + 288, b.begin() + 296), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F})); // snr[31] 1.0
    EXPECT_EQ(Bytes(b.begin() + 296, b.begin() + 300), (Bytes{5, 0, 0, 0}));
    // The last id starts at 296 + 31 * 4 = 420 and reaches the end of the record, so nothing may
    // follow it.
    EXPECT_EQ(Bytes(b.begin() + 420, b.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    // Reads back one scalar, one counter and the last entry of each array; the array ends would be
    // the first to go wrong if an offset or stride slipped.
    const GpsData back = GpsData::Decode(b.data());
    EXPECT_EQ(back.latitude, 1.5);
    EXPECT_EQ(back.inView, 12);
    EXPECT_EQ(back.snr[31], 1.0);
    EXPECT_EQ(back.ids[31], -1);
}

// Repeats sizes and constants as plain numbers, so that a change to a shared header cannot alter
// the wire format unnoticed. Changing a value here means changing the protocol for its clients.
TEST(ClientProtocolBytes, RecordSizesAndFixedValues)
{
    EXPECT_EQ(ClientMessageHeader::SIZE, 8u);
    EXPECT_EQ(VersionArray::SIZE, 16u);
    EXPECT_EQ(DriverStatus::SIZE, 8u);
    EXPECT_EQ(BoardStatus::SIZE, 16u);
    EXPECT_EQ(SampleIntervalInfo::SIZE, 16u);
    EXPECT_EQ(TrigInputConfig::SIZE, 8u);
    EXPECT_EQ(NoisyTrigConfig::SIZE, 12u);
    EXPECT_EQ(InputProperties::SIZE, 12u);
    EXPECT_EQ(ChannelCalibrationRequest::SIZE, 12u);
    EXPECT_EQ(ChannelCalibration::SIZE, 8u);
    EXPECT_EQ(LockRequest::SIZE, 8u);
    // The sum of the parts: 3 * 8 + 4 * 4 + 32 * 8 + 32 * 4 = 24 + 16 + 256 + 128 = 424.
    EXPECT_EQ(GpsData::SIZE, 424u);

    EXPECT_EQ(HEADER_MAGIC, 0x4F23);
    EXPECT_EQ(DATA_ABORT_MARK, 0x58);
    EXPECT_EQ(CLIENT_PROTOCOL_PORT, 47100);
    // The position in this list matters as well as the value, since the loop compares entry by
    // entry; inserting an interval would shift the ones after it.
    const std::uint32_t intervals[9] = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(SAMPLE_INTERVAL_US[i], intervals[i]) << i;
    EXPECT_EQ(MAX_SAMPLES_PER_CHANNEL, 480000u);
    EXPECT_EQ(DEFAULT_SAMPLES_PER_CHANNEL, 5000u);

    // These status values are separate bits meant to be combined with OR, as in the DriverStatus
    // row above, where 0x01 and 0x08 travel together as 0x09.
    EXPECT_EQ(STATUS_BOARDS_ONLINE, 0x01u);
    EXPECT_EQ(STATUS_NOISY_TRIG, 0x02u);
    EXPECT_EQ(STATUS_EARLY_TRIG, 0x04u);
    EXPECT_EQ(STATUS_AUX_ARM_IN, 0x08u);
    EXPECT_EQ(BOARD_LINK_UP, 0x01u);
    EXPECT_EQ(BOARD_IS_TRIG_BOARD, 0x02u);
    // The input modes are consecutive values from 0 to 2, not flags, whereas the output settings
    // below start at 1.
    EXPECT_EQ(ARM_INPUT_OFF, 0);
    EXPECT_EQ(ARM_INPUT_TTL_RISING, 1);
    EXPECT_EQ(ARM_INPUT_TTL_FALLING, 2);
    EXPECT_EQ(ARM_AUX_OUTPUT_ON, 1u);
    EXPECT_EQ(ARM_AUX_OUTPUT_OFF, 2u);
    EXPECT_EQ(POWER_EXTERNAL, 0x01u);
    EXPECT_EQ(POWER_CHARGING, 0x02u);
    // The default is the union of the four levels on the next line without its lowest bit: 0xA03
    // less 0x001. It equals the command code of TEST_GET_REGISTER only by number; the two are used
    // in different places.
    EXPECT_EQ(LOG_LEVEL_DEFAULT, 0xA02);
    EXPECT_EQ(LOG_LEVEL_DEBUG | LOG_LEVEL_INFO | LOG_LEVEL_WARNING | LOG_LEVEL_ERROR, 0xA03);
}

// The length is channels times samples times four bytes: 60 * 480000 * 4 = 115200000. No channels
// gives 0. A block that does not fit the 32-bit length also gives 0, here 2^32 samples or 2^34
// bytes, so a caller cannot tell the two cases apart from the result alone.
TEST(ClientProtocolBytes, SampleDataBlockLength)
{
    EXPECT_EQ(SampleDataBlockBytes(60, 480000), 115200000u);
    EXPECT_EQ(SampleDataBlockBytes(0, 5000), 0u);
    EXPECT_EQ(SampleDataBlockBytes(0x10000, 0x10000), 0u); // beyond the 32-bit length field
}

// Checks rules that hold across the whole table, without knowing the individual rows: order,
// uniqueness, lookup and consistent length rules.
TEST(ClientCommandTable, SeventyThreeSortedKnownCodes)
{
    const auto table = ClientCommands();
    ASSERT_EQ(table.size(), 73u);
    std::set<std::string> constants;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ClientCommandInfo& c = table[i];
        EXPECT_GE(c.code, 0x800);
        EXPECT_LE(c.code, 0xA02);
        if (i > 0) {
            // Strictly less, so this proves ascending order and also rules out two rows with the
            // same code.
            EXPECT_LT(table[i - 1].code, c.code);
        }
        // Compares addresses, not contents: the lookup must return the very element seen through
        // ClientCommands(), so both have to refer to the same storage.
        EXPECT_EQ(FindClientCommand(c.code), &c);
        // insert reports false in second when the text is already in the set, which turns a
        // duplicated constant name into a failure.
        EXPECT_TRUE(constants.insert(c.constant).second) << c.constant;
        EXPECT_NE(std::string(c.name), "");
        // A command that demands an exact length must also say what happens when another length
        // arrives. The check runs one way only; SET_CONFIG, for instance, has such a rule without
        // being Exact.
        if (c.request == RequestRule::Exact) {
            EXPECT_NE(c.onOtherLength, OtherLengthRule::NotApplicable) << c.constant;
        }
    }
    // Probes the edges and the gaps: 0x7FF is just below the first code, 0xA03 just above the
    // last, 0x803, 0x809 and 0x9FF lie between used codes, and 0x0000 and 0xFFFF are the limits of
    // 16 bits.
    for (std::uint16_t unknown : {0x7FF, 0x803, 0x809, 0x9FF, 0xA03, 0x0000, 0xFFFF}) {
        EXPECT_EQ(FindClientCommand(unknown), nullptr) << std::hex << unknown;
        // For an unknown code the name lookup gives a printable placeholder, unlike
        // FindClientCommand, which gives null.
        EXPECT_STREQ(ClientCommandName(unknown), "<unknown>");
    }
}

// Spot checks on names, the lock gate and one or more examples of each kind of length rule used in
// the table.
TEST(ClientCommandTable, NamesRulesAndGates)
{
    // These names do not follow from their constants: two keep underscores and the aux input one
    // drops "arm". They must be stored as text, not generated. EXPECT_STREQ compares the
    // characters, where EXPECT_EQ would compare pointers.
    EXPECT_STREQ(ClientCommandName(GET_SAMPLE_INTERVAL_INFO), "get_sample_interval_info");
    EXPECT_STREQ(ClientCommandName(GET_STATUS), "get_status");
    EXPECT_STREQ(ClientCommandName(SET_ARM_AUX_INPUT_MODE), "set aux input mode");
    EXPECT_STREQ(ClientCommandName(SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE),
                 "set calibrated dc offset correction enable");

    // The complete set of commands whose lockGated flag is true. Being a setter is not enough to
    // belong here: SET_SAMPLING_STATE, SET_ARM_STATE and SET_CONFIG, among others, are not gated.
    const std::set<std::uint16_t> gated = {
        SET_SAMPLE_INTERVAL, SET_SAMPLE_DELAY, SET_CIRCULAR_BUFFER_SIZE, SET_TRIG_INPUT_MODE,
        SET_TRIG_AUX_OUTPUT_MODE, SET_NOISY_TRIG_CONFIG, SET_ARM_AUX_INPUT_MODE, SET_ARM_AUX_OUTPUT_MODE,
        SET_INPUT_PROPERTIES, SET_POWER_SAVE, SET_FILTER_LOW_CUT_ENABLE, SET_FILTER_LOW_CUT_SLOPE,
        SET_FILTER_LOW_CUT_CUTOFF, SET_FILTER_NOTCH_ENABLE, SET_FILTER_NOTCH_FREQUENCY,
        SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, SET_DC_REMOVAL_ENABLE};
    // Walks the table, not the set, so it catches a missing gate and also a gate on a command that
    // should have none.
    for (const ClientCommandInfo& c : ClientCommands())
        EXPECT_EQ(c.lockGated, gated.count(c.code) == 1) << c.constant;

    struct Rule {
        std::uint16_t code;
        RequestRule request;
        // Its meaning depends on the request rule: for Exact it is the length demanded, while for
        // NotChecked it is recorded without being enforced.
        std::uint32_t requestSize;
        OtherLengthRule other;
        AnswerRule answer;
        std::uint32_t answerSize;
    };
    // Sizes agree with the records tested above where one applies: GET_CHANNEL_CALIBRATION takes
    // the 12 bytes of ChannelCalibrationRequest and answers with the 8 of ChannelCalibration, and
    // GET_GPS_DATA answers with the 424 of GpsData.
    const Rule rules[] = {
        {SET_SAMPLE_INTERVAL, RequestRule::Exact, 4, OtherLengthRule::Unchanged, AnswerRule::Fixed, 4},
        {GET_SAMPLE_INTERVAL_INFO, RequestRule::NotChecked, 4, OtherLengthRule::NotApplicable, AnswerRule::Fixed, 16},
        {SET_SAMPLING_STATE, RequestRule::Exact, 1, OtherLengthRule::Unchanged, AnswerRule::Fixed, 1},
        {SET_LCD_BACKLIGHT, RequestRule::Any, 0, OtherLengthRule::NotApplicable, AnswerRule::Empty, 0},
        {GET_SAMPLE_DATA, RequestRule::None, 0, OtherLengthRule::NotApplicable, AnswerRule::SampleStream, 0},
        {GET_CHANNEL_SAMPLE, RequestRule::Exact, 4, OtherLengthRule::AnswerZero, AnswerRule::Fixed, 4},
        {GET_REFERENCE_CHANNEL, RequestRule::Exact, 4, OtherLengthRule::MinusOne, AnswerRule::Fixed, 4},
        {GET_CHANNEL_CALIBRATION, RequestRule::Exact, 12, OtherLengthRule::Empty, AnswerRule::Fixed, 8},
        {GET_KEYPAD_KEYSTATE, RequestRule::None, 0, OtherLengthRule::NotApplicable, AnswerRule::Fixed, 5},
        {LOCK_DRIVER, RequestRule::Exact, 8, OtherLengthRule::AnswerZero, AnswerRule::Fixed, 4},
        {GET_BOARD_SERIAL, RequestRule::Exact, 4, OtherLengthRule::Empty, AnswerRule::Text, 99},
        {SET_CONFIG, RequestRule::BoardAndText, 60000, OtherLengthRule::Empty, AnswerRule::Fixed, 4},
        {GET_CONFIG, RequestRule::Exact, 4, OtherLengthRule::Empty, AnswerRule::Text, 32768},
        {GET_GPS_DATA, RequestRule::None, 0, OtherLengthRule::NotApplicable, AnswerRule::FixedOrEmpty, 424},
        {TEST_GET_REGISTER, RequestRule::Exact, 8, OtherLengthRule::Empty, AnswerRule::Fixed, 8},
    };
    for (const Rule& r : rules) {
        const ClientCommandInfo* c = FindClientCommand(r.code);
        // Must be fatal, because the lines below dereference the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->request, r.request) << c->constant;
        EXPECT_EQ(c->requestSize, r.requestSize) << c->constant;
        EXPECT_EQ(c->onOtherLength, r.other) << c->constant;
        EXPECT_EQ(c->answer, r.answer) << c->constant;
        EXPECT_EQ(c->answerSize, r.answerSize) << c->constant;
    }
}

// The whole command table as the instrument's protocol defines it, written out independently of
// common/: the server and the driver both read common/, so a wrong code, name, length rule or
// gate there would pass every end-to-end test.
TEST(ClientCommandTable, EveryCommandAsTheProtocolDefinesIt)
{
    using R = RequestRule;
    using L = OtherLengthRule;
    using A = AnswerRule;
    // One expected row. The fields follow the order of the initialisers in the table below, so a
    // new field in the middle would shift the values of all rows.
    struct Golden {
        // Taken from the shared enum, while the code next to it is a literal. Keeping both lets
        // the loop prove that the enum constant has the intended number.
        std::uint16_t enumValue;
        std::uint16_t code;
        const char* constant;
        const char* name;
        RequestRule request;
        std::uint32_t requestSize;
        OtherLengthRule other;
        AnswerRule answer;
        std::uint32_t answerSize;
        bool gate;
        // One or more method names, separated by a comma and a space, compared as a single text.
        // It is not a key: setupSampleAcquisition appears in three rows.
        const char* sender;
    };
    // Rows must stay in ascending code order, because the loop expects row i at position i of the
    // real table. A new command needs its row at the right place, both counts of 73 in this file's
    // table tests raised, and an entry in the gated set if its gate is true.
    const Golden golden[] = {
        {SET_SAMPLE_INTERVAL, 0x800, "SET_SAMPLE_INTERVAL", "set sample interval", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
        {GET_SAMPLE_INTERVAL, 0x801, "GET_SAMPLE_INTERVAL", "get sample interval", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleInterval"},
        {GET_SAMPLE_INTERVAL_INFO, 0x802, "GET_SAMPLE_INTERVAL_INFO", "get_sample_interval_info", R::NotChecked, 4, L::NotApplicable, A::Fixed, 16, false, "getSampleIntervalInfo"},
        {SET_SAMPLE_DELAY, 0x804, "SET_SAMPLE_DELAY", "set sample delay", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
        {GET_SAMPLE_DELAY, 0x805, "GET_SAMPLE_DELAY", "get sample delay", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleTrigDelay"},
        {SET_CIRCULAR_BUFFER_SIZE, 0x806, "SET_CIRCULAR_BUFFER_SIZE", "set circular buffer size", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
        {GET_CIRCULAR_BUFFER_SIZE, 0x807, "GET_CIRCULAR_BUFFER_SIZE", "get circular buffer size", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleCount"},
        {GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, 0x808, "GET_MAXIMUM_CIRCULAR_BUFFER_SIZE", "get maximum circular buffer size", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getMaximumSampleCount"},
        {SET_SAMPLING_STATE, 0x810, "SET_SAMPLING_STATE", "set sampling state", R::Exact, 1, L::Unchanged, A::Fixed, 1, false, "setSamplingState"},
        {GET_SAMPLING_STATE, 0x811, "GET_SAMPLING_STATE", "get sampling state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getSamplingState"},
        {SET_ARM_STATE, 0x820, "SET_ARM_STATE", "set arm state", R::Exact, 1, L::Unchanged, A::Fixed, 1, false, "setArmState"},
        {GET_ARM_STATE, 0x821, "GET_ARM_STATE", "get arm state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getArmState"},
        {SET_LCD_BACKLIGHT, 0x830, "SET_LCD_BACKLIGHT", "set lcd backlight", R::Any, 0, L::NotApplicable, A::Empty, 0, false, ""},
        {GET_LCD_BACKLIGHT, 0x831, "GET_LCD_BACKLIGHT", "get lcd backlight", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
        {GET_BATTERY_VOLTAGE, 0x840, "GET_BATTERY_VOLTAGE", "get battery voltage", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getBatteryVoltage"},
        {GET_POWER_STATUS, 0x841, "GET_POWER_STATUS", "get power status", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "isAuxPower, isCharging"},
        {GET_AUXILIARY_BATTERY_VOLTAGE, 0x842, "GET_AUXILIARY_BATTERY_VOLTAGE", "get auxiliary battery voltage", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getAuxiliaryBatteryVoltage"},
        {SET_TRIG_INPUT_MODE, 0x850, "SET_TRIG_INPUT_MODE", "set trig input mode", R::Exact, 8, L::Unchanged, A::Fixed, 8, true, "setTrigInputMode"},
        {GET_TRIG_INPUT_MODE, 0x851, "GET_TRIG_INPUT_MODE", "get trig input mode", R::None, 0, L::NotApplicable, A::Fixed, 8, false, "getTrigInputMode"},
        {SET_TRIG_AUX_OUTPUT_MODE, 0x852, "SET_TRIG_AUX_OUTPUT_MODE", "set trig aux output mode", R::Exact, 1, L::Unchanged, A::Fixed, 1, true, "setTrigAuxOutputMode"},
        {GET_TRIG_AUX_OUTPUT_MODE, 0x853, "GET_TRIG_AUX_OUTPUT_MODE", "get trig aux output mode", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getTrigAuxOutputMode"},
        {GET_TRIG_STATUS, 0x854, "GET_TRIG_STATUS", "get trig status", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getTrigStatus"},
        {TRIG, 0x855, "TRIG", "trig", R::None, 0, L::NotApplicable, A::Empty, 0, false, "trig"},
        {WAIT_FOR_TRIG, 0x856, "WAIT_FOR_TRIG", "wait for trig", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "waitForTrig"},
        {SET_NOISY_TRIG_CONFIG, 0x857, "SET_NOISY_TRIG_CONFIG", "set noisy trig config", R::Exact, 12, L::Unchanged, A::Empty, 0, true, "setNoisyTrigConfig"},
        {GET_NOISY_TRIG_CONFIG, 0x858, "GET_NOISY_TRIG_CONFIG", "get noisy trig config", R::None, 0, L::NotApplicable, A::Fixed, 12, false, "getNoisyTrigConfig"},
        {SET_ARM_AUX_INPUT_MODE, 0x860, "SET_ARM_AUX_INPUT_MODE", "set aux input mode", R::Exact, 4, L::Unchanged, A::Empty, 0, true, "setArmAuxInputMode"},
        {GET_ARM_AUX_INPUT_MODE, 0x861, "GET_ARM_AUX_INPUT_MODE", "get aux input mode", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
        {SET_ARM_AUX_OUTPUT_MODE, 0x862, "SET_ARM_AUX_OUTPUT_MODE", "set arm aux output mode", R::Exact, 4, L::Unchanged, A::Empty, 0, true, "setArmAuxOutputMode"},
        {GET_ARM_AUX_OUTPUT_MODE, 0x863, "GET_ARM_AUX_OUTPUT_MODE", "get arm aux output mode", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getArmAuxOutputMode"},
        {GET_NUMBER_OF_CHANNELS, 0x870, "GET_NUMBER_OF_CHANNELS", "get number of channels", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getNumberOfChannels"},
        {GET_SAMPLE_DATA, 0x871, "GET_SAMPLE_DATA", "get sample data", R::None, 0, L::NotApplicable, A::SampleStream, 0, false, "getDataForAllChannels"},
        {CANCEL_DATA_TRANSFER, 0x872, "CANCEL_DATA_TRANSFER", "cancel data transfer", R::Any, 0, L::NotApplicable, A::Empty, 0, false, "cancelDataTransfer, endDataAcquisitionSequence"},
        {SET_INPUT_PROPERTIES, 0x873, "SET_INPUT_PROPERTIES", "set input properties", R::Exact, 12, L::Unchanged, A::Empty, 0, true, "setInputProperties"},
        {GET_INPUT_PROPERTIES, 0x874, "GET_INPUT_PROPERTIES", "get input properties", R::None, 0, L::NotApplicable, A::Fixed, 12, false, "getInputProperties"},
        {SET_POWER_SAVE, 0x880, "SET_POWER_SAVE", "set power save", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setPowerSave"},
        {GET_POWER_SAVE, 0x881, "GET_POWER_SAVE", "get power save", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getPowerSave"},
        {GET_CHANNEL_SAMPLE, 0x890, "GET_CHANNEL_SAMPLE", "get channel sample", R::Exact, 4, L::AnswerZero, A::Fixed, 4, false, "getChannelSample"},
        {SET_GEOPHONE_TEST_RELAY_STATE, 0x900, "SET_GEOPHONE_TEST_RELAY_STATE", "set geophone test relay state", R::Exact, 8, L::Unchanged, A::Empty, 0, false, "setGeophoneTestRelayState"},
        {GET_GEOPHONE_TEST_RELAY_STATE, 0x901, "GET_GEOPHONE_TEST_RELAY_STATE", "get geophone test relay state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getGeophoneTestRelayState"},
        {GET_REFERENCE_CHANNEL, 0x911, "GET_REFERENCE_CHANNEL", "get reference channel", R::Exact, 4, L::MinusOne, A::Fixed, 4, false, "getReferenceChannel"},
        {SET_FILTER_LOW_CUT_ENABLE, 0x920, "SET_FILTER_LOW_CUT_ENABLE", "set filter low cut enable", R::NotChecked, 1, L::NotApplicable, A::Empty, 0, true, "setFilterLowCut"},
        {GET_FILTER_LOW_CUT_ENABLE, 0x921, "GET_FILTER_LOW_CUT_ENABLE", "get filter low cut enable", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutEnabled"},
        {SET_FILTER_LOW_CUT_SLOPE, 0x922, "SET_FILTER_LOW_CUT_SLOPE", "set filter low cut slope", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterLowCut"},
        {GET_FILTER_LOW_CUT_SLOPE, 0x923, "GET_FILTER_LOW_CUT_SLOPE", "get filter low cut slope", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutSlope"},
        {SET_FILTER_LOW_CUT_CUTOFF, 0x924, "SET_FILTER_LOW_CUT_CUTOFF", "set filter low cut cutoff", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterLowCut"},
        {GET_FILTER_LOW_CUT_CUTOFF, 0x925, "GET_FILTER_LOW_CUT_CUTOFF", "get filter low cut cutoff", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutCutOff"},
        {SET_FILTER_NOTCH_ENABLE, 0x926, "SET_FILTER_NOTCH_ENABLE", "set filter notch enable", R::NotChecked, 1, L::NotApplicable, A::Empty, 0, true, "setFilterNotch"},
        {GET_FILTER_NOTCH_ENABLE, 0x927, "GET_FILTER_NOTCH_ENABLE", "get filter notch enable", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterNotch"},
        {SET_FILTER_NOTCH_FREQUENCY, 0x928, "SET_FILTER_NOTCH_FREQUENCY", "set filter notch frequency", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterNotchFrequency"},
        {GET_FILTER_NOTCH_FREQUENCY, 0x929, "GET_FILTER_NOTCH_FREQUENCY", "get filter notch frequency", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterNotchFrequency"},
        {SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, 0x92A, "SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE", "set calibrated dc offset correction enable", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setChannelDCRemovalState"},
        {GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, 0x92B, "GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE", "get calibrated dc offset correction enable", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getChannelDCRemovalState"},
        {SET_DC_REMOVAL_ENABLE, 0x92C, "SET_DC_REMOVAL_ENABLE", "set dc removal enable", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setMeasuredDCRemovalState"},
        {GET_DC_REMOVAL_ENABLE, 0x92D, "GET_DC_REMOVAL_ENABLE", "get dc removal enable", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getMeasuredDCRemovalState"},
        {GET_CHANNEL_CALIBRATION, 0x92E, "GET_CHANNEL_CALIBRATION", "get channel calibration", R::Exact, 12, L::Empty, A::Fixed, 8, false, "getChannelCalibration"},
        {GET_SCANCODE, 0x930, "GET_SCANCODE", "get scancode", R::None, 0, L::NotApplicable, A::Fixed, 1, false, ""},
        {GET_KEYPAD_KEYSTATE, 0x931, "GET_KEYPAD_KEYSTATE", "get keypad keystate", R::None, 0, L::NotApplicable, A::Fixed, 5, false, ""},
        {GET_NEW_LOCK_ID, 0x940, "GET_NEW_LOCK_ID", "get new lock id", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
        {LOCK_DRIVER, 0x941, "LOCK_DRIVER", "lock driver", R::Exact, 8, L::AnswerZero, A::Fixed, 4, false, ""},
        {QUERY_LOCK, 0x942, "QUERY_LOCK", "query lock", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
        {GET_DRIVER_VERSION_INFO, 0x950, "GET_DRIVER_VERSION_INFO", "get driver version info", R::None, 0, L::NotApplicable, A::Fixed, 16, false, "getDriverVersion"},
        {GET_STATUS, 0x951, "GET_STATUS", "get_status", R::None, 0, L::NotApplicable, A::Fixed, 8, false, "getStatus"},
        {GET_BOARD_STATUS, 0x952, "GET_BOARD_STATUS", "get_board_status", R::Exact, 4, L::Empty, A::Fixed, 16, false, "getBoardStatus"},
        {GET_BOARD_SW_VERSION, 0x953, "GET_BOARD_SW_VERSION", "get board sw version", R::Exact, 4, L::Empty, A::Text, 64, false, "getBoardSWVersion"},
        {GET_BOARD_FPGA_VERSION, 0x954, "GET_BOARD_FPGA_VERSION", "get board fpga version", R::Exact, 4, L::Empty, A::Text, 64, false, "getBoardFPGAVersion"},
        {GET_BOARD_SERIAL, 0x955, "GET_BOARD_SERIAL", "get board serial", R::Exact, 4, L::Empty, A::Text, 99, false, "getBoardSerial"},
        {SET_CONFIG, 0x960, "SET_CONFIG", "set config", R::BoardAndText, 60000, L::Empty, A::Fixed, 4, false, "setBoardConfiguration"},
        {GET_CONFIG, 0x961, "GET_CONFIG", "get config", R::Exact, 4, L::Empty, A::Text, 32768, false, "getBoardConfiguration"},
        {GET_GPS_DATA, 0x970, "GET_GPS_DATA", "get gps data", R::None, 0, L::NotApplicable, A::FixedOrEmpty, 424, false, "isGPSAvailable, getGPSLocation, getGPSQuality, getGPSSNR"},
        {TEST_GET_DIP_SWITCH, 0xA00, "TEST_GET_DIP_SWITCH", "test get dip switch", R::Exact, 4, L::Empty, A::FixedOrEmpty, 4, false, "testGetDIPSwitch"},
        {TEST_SET_REGISTER, 0xA01, "TEST_SET_REGISTER", "test set register", R::Exact, 12, L::Empty, A::Fixed, 4, false, "testSetRegister"},
        {TEST_GET_REGISTER, 0xA02, "TEST_GET_REGISTER", "test get register", R::Exact, 8, L::Empty, A::Fixed, 8, false, "testGetRegister"},
    };
    ASSERT_EQ(std::size(golden), 73u);
    // Equal sizes, together with the match by position in the loop, mean that the real table has
    // no command beyond those listed here. Fatal, since the loop indexes both tables with the same
    // i.
    ASSERT_EQ(ClientCommands().size(), std::size(golden));
    for (std::size_t i = 0; i < std::size(golden); ++i) {
        const Golden& g = golden[i];
        // Attaches the constant's name to every failure in this pass of the loop, so the checks
        // below need no message of their own.
        SCOPED_TRACE(g.constant);
        EXPECT_EQ(g.enumValue, g.code);
        const ClientCommandInfo* c = FindClientCommand(g.code);
        ASSERT_NE(c, nullptr);
        // Ties lookup and position together: the element found by code must be the one stored at
        // index i, by address.
        EXPECT_EQ(&ClientCommands()[i], c); // in code order
        EXPECT_STREQ(c->constant, g.constant);
        EXPECT_STREQ(c->name, g.name);
        EXPECT_STREQ(ClientCommandName(g.code), g.name);
        EXPECT_EQ(c->request, g.request);
        EXPECT_EQ(c->requestSize, g.requestSize);
        EXPECT_EQ(c->onOtherLength, g.other);
        EXPECT_EQ(c->answer, g.answer);
        EXPECT_EQ(c->answerSize, g.answerSize);
        EXPECT_EQ(c->lockGated, g.gate);
        EXPECT_STREQ(c->sender, g.sender);
    }
}

// Checks the translation between driver mode numbers and wire values, which are the same six
// numbers in another order. Mode 2 goes out as 4 and comes back as 2; only mode 3 keeps its
// number.
TEST(DriverConstants, TriggerModesMapBothWays)
{
    // Indexed by driver mode. Wire value 0 is valid and means mode 5, so zero must not be treated
    // as "not set".
    const std::uint32_t wire[6] = {1, 2, 4, 3, 5, 0};
    for (unsigned mode = 0; mode < 6; ++mode) {
        EXPECT_EQ(TrigInputModeToWire(mode), wire[mode]) << mode;
        // The reverse lookup returns a signed int so that it can report failure as -1, hence the
        // cast of the unsigned loop variable.
        EXPECT_EQ(TrigInputModeFromWire(wire[mode]), static_cast<int>(mode)) << mode;
    }
    // 6 is the first value past the valid wire range of 0 to 5 and must be rejected, not passed
    // through.
    EXPECT_EQ(TrigInputModeFromWire(6), -1);
}

} // namespace
