// The client protocol's byte layouts against hand-written golden bytes, and the command table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Record>
Bytes Encoded(const Record& r)
{
    Bytes b(Record::SIZE, 0xEE);
    r.Encode(b.data());
    return b;
}

TEST(ClientProtocolBytes, HeaderIsCodeMagicLengthLittleEndian)
{
    ClientMessageHeader h;
    h.command = GET_BOARD_STATUS;
    h.length = 0x01020304;
    const Bytes golden = {0x52, 0x09, 0x23, 0x4F, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Encoded(h), golden);
    const auto bytes = h.Bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), golden);

    const ClientMessageHeader back = ClientMessageHeader::Decode(golden.data());
    EXPECT_EQ(back.command, 0x952);
    EXPECT_EQ(back.magic, HEADER_MAGIC);
    EXPECT_EQ(back.length, 0x01020304u);
    EXPECT_EQ(DATA_ABORT_MARK, 'X');
}

TEST(ClientProtocolBytes, FixedRecords)
{
    struct Case {
        const char* record;
        Bytes encoded;
        Bytes golden;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(c.encoded, c.golden) << c.record;

    // And back.
    const Case& cal = cases[8];
    const ChannelCalibration decoded = ChannelCalibration::Decode(cal.golden.data());
    EXPECT_EQ(decoded.offset, -12);
    EXPECT_EQ(decoded.scale, -2.0f);
    const SampleIntervalInfo info = SampleIntervalInfo::Decode(cases[3].golden.data());
    EXPECT_EQ(info.cutoffHz, 400u);
    EXPECT_EQ(info.gain, 1.0f);
    EXPECT_EQ(info.delaySamples, 33u);
    const BoardStatus board = BoardStatus::Decode(cases[2].golden.data());
    EXPECT_EQ(board.channels, 12u);
    EXPECT_EQ(board.badMask, 0x800u);
}

TEST(ClientProtocolBytes, GpsDataOffsets)
{
    GpsData g;
    g.latitude = 1.5;
    g.longitude = -2.0;
    g.altitude = 0.25;
    g.fix = 3;
    g.inUse = 7;
    g.inView = 12;
    g.snr[0] = 42.0;
    g.snr[31] = 1.0;
    g.ids[0] = 5;
    g.ids[31] = -1;
    const Bytes b = Encoded(g);
    ASSERT_EQ(b.size(), 424u);

    const Bytes lat = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    const Bytes lon = {0, 0, 0, 0, 0, 0, 0x00, 0xC0};
    const Bytes alt = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), lat);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 16), lon);
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 24), alt);
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 40), (Bytes{3, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0, 32, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 40, b.begin() + 48), (Bytes{0, 0, 0, 0, 0, 0, 0x45, 0x40}));  // 42.0
    EXPECT_EQ(Bytes(b.begin() + 288, b.begin() + 296), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F})); // snr[31] 1.0
    EXPECT_EQ(Bytes(b.begin() + 296, b.begin() + 300), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 420, b.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    const GpsData back = GpsData::Decode(b.data());
    EXPECT_EQ(back.latitude, 1.5);
    EXPECT_EQ(back.inView, 12);
    EXPECT_EQ(back.snr[31], 1.0);
    EXPECT_EQ(back.ids[31], -1);
}

TEST(ClientProtocolBytes, SampleDataBlockLength)
{
    EXPECT_EQ(SampleDataBlockBytes(60, 480000), 115200000u);
    EXPECT_EQ(SampleDataBlockBytes(0, 5000), 0u);
    EXPECT_EQ(SampleDataBlockBytes(0x10000, 0x10000), 0u); // beyond the 32-bit length field
}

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
            EXPECT_LT(table[i - 1].code, c.code);
        }
        EXPECT_EQ(FindClientCommand(c.code), &c);
        EXPECT_TRUE(constants.insert(c.constant).second) << c.constant;
        EXPECT_NE(std::string(c.name), "");
        if (c.request == RequestRule::Exact) {
            EXPECT_NE(c.onOtherLength, OtherLengthRule::NotApplicable) << c.constant;
        }
    }
    for (std::uint16_t unknown : {0x7FF, 0x803, 0x809, 0x9FF, 0xA03, 0x0000, 0xFFFF}) {
        EXPECT_EQ(FindClientCommand(unknown), nullptr) << std::hex << unknown;
        EXPECT_STREQ(ClientCommandName(unknown), "<unknown>");
    }
}

TEST(ClientCommandTable, NamesRulesAndGates)
{
    EXPECT_STREQ(ClientCommandName(GET_SAMPLE_INTERVAL_INFO), "get_sample_interval_info");
    EXPECT_STREQ(ClientCommandName(GET_STATUS), "get_status");
    EXPECT_STREQ(ClientCommandName(SET_ARM_AUX_INPUT_MODE), "set aux input mode");
    EXPECT_STREQ(ClientCommandName(SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE),
                 "set calibrated dc offset correction enable");

    const std::set<std::uint16_t> gated = {
        SET_SAMPLE_INTERVAL, SET_SAMPLE_DELAY, SET_CIRCULAR_BUFFER_SIZE, SET_TRIG_INPUT_MODE,
        SET_TRIG_AUX_OUTPUT_MODE, SET_NOISY_TRIG_CONFIG, SET_ARM_AUX_INPUT_MODE, SET_ARM_AUX_OUTPUT_MODE,
        SET_INPUT_PROPERTIES, SET_POWER_SAVE, SET_FILTER_LOW_CUT_ENABLE, SET_FILTER_LOW_CUT_SLOPE,
        SET_FILTER_LOW_CUT_CUTOFF, SET_FILTER_NOTCH_ENABLE, SET_FILTER_NOTCH_FREQUENCY,
        SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, SET_DC_REMOVAL_ENABLE};
    for (const ClientCommandInfo& c : ClientCommands())
        EXPECT_EQ(c.lockGated, gated.count(c.code) == 1) << c.constant;

    struct Rule {
        std::uint16_t code;
        RequestRule request;
        std::uint32_t requestSize;
        OtherLengthRule other;
        AnswerRule answer;
        std::uint32_t answerSize;
    };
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
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->request, r.request) << c->constant;
        EXPECT_EQ(c->requestSize, r.requestSize) << c->constant;
        EXPECT_EQ(c->onOtherLength, r.other) << c->constant;
        EXPECT_EQ(c->answer, r.answer) << c->constant;
        EXPECT_EQ(c->answerSize, r.answerSize) << c->constant;
    }
}

TEST(DriverConstants, TriggerModesMapBothWays)
{
    const std::uint32_t wire[6] = {1, 2, 4, 3, 5, 0};
    for (unsigned mode = 0; mode < 6; ++mode) {
        EXPECT_EQ(TrigInputModeToWire(mode), wire[mode]) << mode;
        EXPECT_EQ(TrigInputModeFromWire(wire[mode]), static_cast<int>(mode)) << mode;
    }
    EXPECT_EQ(TrigInputModeFromWire(6), -1);
}

} // namespace
