// Board protocol codec: request bytes of every builder, the answer check and the decoding of
// every answer against the protocol's byte tables, with short, long and malformed answers.
#include "server/dml.h"
#include "server/primary_log.h"
#include "server/primary_proto.h"

#include "PrimaryLogCapture.h"
#include "support/ByteBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using quarlo_test::Be32;
using quarlo_test::Bytes;
using quarlo_test::Cat;

// Builds a length-prefixed text as the info answer carries it: one count byte, then the characters
// without a terminator. "FPGA 3" becomes 06 46 50 47 41 20 33. The count is a single byte, so a
// text may have at most 255 characters.
Bytes text(const std::string& s)
{
    // The whole buffer is first filled with the length, then everything behind the first byte is
    // overwritten, so only the prefix keeps it.
    Bytes b(s.size() + 1, uint8_t(s.size()));
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// Wraps raw payload bytes as a received message for the answer check and the decoder. The caller
// must keep the payload within the message's array; the largest one used here is the config answer
// of 40001 bytes.
std::unique_ptr<BoardMessage> message(uint8_t proc, const Bytes& payload)
{
    auto m = std::make_unique<BoardMessage>();
    m->procedure = proc;
    m->sequence = 9;
    m->length = uint32_t(payload.size());
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for a
    // size of zero.
    if (!payload.empty()) std::memcpy(m->payload, payload.data(), payload.size());
    return m;
}

// The extent comes from the length field, so comparing the result with expected bytes checks the
// length a builder set as well as the contents.
Bytes payload_of(const BoardMessage& m) { return Bytes(m.payload, m.payload + m.length); }

using LogCapture = quarlo_test::PrimaryLogCapture;

// One record is kept across the decode calls of a test, so a test can see what a later answer
// leaves of an earlier one.
struct RecordFixture : ::testing::Test {
    std::unique_ptr<BoardRecord> record = std::make_unique<BoardRecord>();
    // Runs before each test, and is also called by hand in the single-value test so that each row
    // starts from zeros.
    void SetUp() override { std::memset(record.get(), 0, sizeof(BoardRecord)); }
    // Passes on the decoder's result: 1 for a decoded answer, 0 for a refused one, 2 when there is
    // nothing to decode. The message is destroyed when the call is done, so the tests look only at
    // the record.
    int decode(uint8_t proc, const Bytes& payload) { return primary_proto_decode(message(proc, payload).get(), record.get()); }
};

// Every request primary can build, with the bytes the table gives for it.
TEST(BoardProtoBuild, EveryRequestMatchesTheByteTable)
{
    // std::function lets a plain builder and a lambda with bound arguments stand in the same
    // table. The payload column holds the exact bytes expected, without the header fields.
    struct Case {
        const char* what;
        std::function<bool(BoardMessage*)> build;
        uint8_t proc;
        Bytes payload;
    };
    // Word lists for the test procedure. The lambdas capture them by reference, so they must live
    // as long as the table. Each word is sent as four big-endian bytes with no count in front, so
    // the three words of set_reg give twelve bytes.
    const uint32_t dip[] = {0};
    const uint32_t get_reg[] = {1, 0x1234};
    const uint32_t set_reg[] = {2, 0x10, 0xCAFEBABE};
    // Values wider than a byte are sent big-endian: -5000 is 0xFFFFEC78 and becomes FF FF EC 78.
    // Procedure 28 has two layouts, nine bytes for arm and disarm (two zero words and a flag) and
    // sixteen bytes for four explicit words.
    const std::vector<Case> cases = {
        {"protocol version", [](BoardMessage* m) { return primary_proto_build_get_protocol_version(m, 1, 60000); }, 1,
         Cat({Be32(1), Be32(60000)})},
        {"get info", primary_proto_build_get_info, 2, {}},
        {"reset", primary_proto_build_reset, 3, {}},
        {"download start", primary_proto_build_download_start, 4, {}},
        {"download data", [](BoardMessage* m) { return primary_proto_build_download_data(m, "\x01\x02\x03", 3); }, 5,
         {1, 2, 3}},
        {"download end", primary_proto_build_download_end, 6, {}},
        {"channel info", primary_proto_build_get_channel_info, 8, {}},
        {"set interval", [](BoardMessage* m) { return primary_proto_build_set_sample_interval(m, 3); }, 9, {3}},
        {"get interval", primary_proto_build_get_sample_interval, 10, {}},
        {"sampling on", [](BoardMessage* m) { return primary_proto_build_set_sampling_state(m, true); }, 11, {1}},
        {"start transfer", primary_proto_build_start_transfer, 12, {}},
        {"stop transfer", primary_proto_build_stop_transfer, 13, {}},
        {"noise period", [](BoardMessage* m) { return primary_proto_build_set_noise_sample_period(m, 250); }, 14,
         Be32(250)},
        {"get noise period", primary_proto_build_get_noise_sample_period, 15, {}},
        {"relay", [](BoardMessage* m) { return primary_proto_build_set_geophone_test_relay(m, true, false); }, 16,
         {1, 0}},
        {"sample count", [](BoardMessage* m) { return primary_proto_build_set_sample_count(m, 485000); }, 17,
         Be32(485000)},
        {"get sample count", primary_proto_build_get_sample_count, 18, {}},
        // delay 0 minus lead-in 5000, flag 1 sent inverted
        {"pre trig", [](BoardMessage* m) { return primary_proto_build_set_pre_trig(m, -5000, true); }, 19,
         {0xFF, 0xFF, 0xEC, 0x78, 0, 0}},
        {"pre trig flag 0", [](BoardMessage* m) { return primary_proto_build_set_pre_trig(m, 7, false); }, 19,
         {0, 0, 0, 7, 1, 0}},
        {"get pre trig", primary_proto_build_get_pre_trig, 20, {}},
        {"trig source", [](BoardMessage* m) { return primary_proto_build_set_trig_source(m, 0x01020304); }, 21,
         {1, 2, 3, 4}},
        {"get trig source", primary_proto_build_get_trig_source, 22, {}},
        {"trig input", [](BoardMessage* m) { return primary_proto_build_set_trig_input_mode(m, 3, 55); }, 23,
         Cat({{3}, Be32(55)})},
        {"get trig input", primary_proto_build_get_trig_input_mode, 24, {}},
        {"get status", primary_proto_build_get_status, 25, {}},
        {"subscribe", [](BoardMessage* m) { return primary_proto_build_subscribe_events(m, true, false, 9); }, 26,
         Cat({{0, 1}, Be32(9)})},
        {"trig", primary_proto_build_trig, 27, Cat({Be32(0), Be32(0)})},
        {"arm", [](BoardMessage* m) { return primary_proto_build_arm(m, true); }, 28, Cat({Be32(0), Be32(0), {1}})},
        {"disarm", [](BoardMessage* m) { return primary_proto_build_arm(m, false); }, 28,
         Cat({Be32(0), Be32(0), {0}})},
        {"arm words", [](BoardMessage* m) { return primary_proto_build_arm_words(m, 1, 2, 3, 4); }, 28,
         Cat({Be32(1), Be32(2), Be32(3), Be32(4)})},
        {"trig output", [](BoardMessage* m) { return primary_proto_build_set_trig_output_mode(m, 2); }, 30, {2}},
        {"get trig output", primary_proto_build_get_trig_output_mode, 31, {}},
        {"aux arm", [](BoardMessage* m) { return primary_proto_build_set_aux_arm_mode(m, 1, 2); }, 32, {1, 2}},
        {"get aux arm", primary_proto_build_get_aux_arm_mode, 33, {}},
        {"input props", [](BoardMessage* m) { return primary_proto_build_set_input_properties(m, 2, 4, 1); }, 34,
         {2, 4, 1}},
        {"get input props", primary_proto_build_get_input_properties, 35, {}},
        {"noisy trig", [](BoardMessage* m) { return primary_proto_build_set_noisy_trig_level(m, 100, 20, 5); }, 37,
         Cat({Be32(100), Be32(20), Be32(5)})},
        {"get noisy trig", primary_proto_build_get_noisy_trig_level, 38, {}},
        {"set config", [](BoardMessage* m) { return primary_proto_build_set_config(m, "<a/>", 4); }, 39,
         {'<', 'a', '/', '>'}},
        {"get config", primary_proto_build_get_config, 40, {}},
        {"power save", [](BoardMessage* m) { return primary_proto_build_set_power_save(m, true); }, 41, {1}},
        {"dip switch", [&](BoardMessage* m) { return primary_proto_build_test(m, dip, 1); }, 42, Be32(0)},
        {"get register", [&](BoardMessage* m) { return primary_proto_build_test(m, get_reg, 2); }, 42,
         Cat({Be32(1), Be32(0x1234)})},
        {"set register", [&](BoardMessage* m) { return primary_proto_build_test(m, set_reg, 3); }, 42,
         {0, 0, 0, 2, 0, 0, 0, 0x10, 0xCA, 0xFE, 0xBA, 0xBE}},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<BoardMessage>();
        // A builder has to overwrite both of these fields. Get info, for one, must turn the length
        // 999 into 0, or payload_of would return 999 bytes instead of none.
        m->sequence = 77;
        m->length = 999;
        ASSERT_TRUE(c.build(m.get())) << c.what;
        EXPECT_EQ(m->procedure, c.proc) << c.what;
        // Builders leave the sequence at 0 whatever the message held before; numbering a request
        // is not their job.
        EXPECT_EQ(m->sequence, 0) << c.what;
        EXPECT_EQ(payload_of(*m), c.payload) << c.what;
    }
}

TEST(BoardProtoBuild, RefusesMissingMessageAndOverlongRawPayload)
{
    // A null message is refused with false and must not be dereferenced.
    EXPECT_FALSE(primary_proto_build_get_status(nullptr));
    auto m = std::make_unique<BoardMessage>();
    // One byte more than a payload can hold. The same text is refused at this size and accepted
    // one byte shorter, which pins the limit exactly.
    std::string big(BOARD_MAX_PAYLOAD + 1, 'x');
    EXPECT_FALSE(primary_proto_build_set_config(m.get(), big.data(), big.size()));
    EXPECT_TRUE(primary_proto_build_set_config(m.get(), big.data(), BOARD_MAX_PAYLOAD));
    EXPECT_EQ(m->length, uint32_t(BOARD_MAX_PAYLOAD));
}

TEST(BoardProtoTable, NamesAndTimeouts)
{
    // Numbers 1 to 42 are known. The neighbours 0 and 43 still give a printable name instead of a
    // null pointer, so a log line can use the result unchecked.
    EXPECT_STREQ(primary_proto_name(1), "get protocol version");
    EXPECT_STREQ(primary_proto_name(12), "start transfer measurement data");
    EXPECT_STREQ(primary_proto_name(42), "test");
    EXPECT_STREQ(primary_proto_name(0), "unknown procedure");
    EXPECT_STREQ(primary_proto_name(43), "unknown procedure");
    for (int p = 1; p <= 42; ++p)
        EXPECT_EQ(primary_proto_info(p)->number, p);
    // The two config transfers wait sixteen times as long as a status request, 48000 ms against
    // 3000 ms.
    EXPECT_EQ(primary_proto_timeout_ms(PROC_GET_STATUS), 3000);
    EXPECT_EQ(primary_proto_timeout_ms(PROC_SET_CONFIG), 48000);
    EXPECT_EQ(primary_proto_timeout_ms(PROC_GET_CONFIG), 48000);
}

TEST(BoardProtoCheck, StatusByteIsCondensed)
{
    // The first payload byte is the board's verdict. 0 passes; 1 is a failure whose code is the
    // next byte, or 0 if that byte is absent; another value such as 5 is condensed to 3.
    struct Case {
        Bytes payload;
        bool passes;
        int status;
    } cases[] = {
        {{0, 1, 2, 3, 4}, true, 0},
        {{1, 7}, false, 7},
        {{1}, false, 0},
        {{5, 0, 0, 0, 0}, false, 3},
    };
    for (const Case& c : cases) {
        // Starting at -1, a value no row expects, shows that the check really wrote the status,
        // even where the result is 0.
        int status = -1;
        EXPECT_EQ(primary_proto_check_answer(message(25, c.payload).get(), 4, -1, &status), c.passes);
        EXPECT_EQ(status, c.status);
    }
    // With no status byte there is nothing to report, so a caller must initialise the status
    // itself and look at the return value.
    int status = -1;
    EXPECT_FALSE(primary_proto_check_answer(message(25, {}).get(), 4, -1, &status));
    EXPECT_EQ(status, -1) << "an empty payload leaves the status untouched";
}

TEST(BoardProtoCheck, LengthOutsideBoundsIsLogged)
{
    LogCapture log;
    int status = -1;
    // The length is counted without the status byte, so four payload bytes are logged as 3, one
    // short of the minimum. A maximum of -1 sets no upper bound.
    EXPECT_FALSE(primary_proto_check_answer(message(25, {0, 1, 2, 3}).get(), 4, -1, &status));
    // The board reported success and only the length is wrong, so the status is 0 although the
    // check failed. The status alone does not tell whether an answer is usable.
    EXPECT_EQ(status, 0);
    EXPECT_NE(log.text().find("min=4, max=-1 got=3\n"), std::string::npos);
    // Equal bounds demand an exact length: ten bytes leave 9 after the status byte, one too many
    // for 8.
    EXPECT_FALSE(primary_proto_check_answer(message(1, Bytes(10, 0)).get(), 8, 8, &status));
    EXPECT_NE(log.text().find("min=8, max=8 got=9\n"), std::string::npos);
}

TEST_F(RecordFixture, StatusWithTwelveNoiseValues)
{
    // Layout is the status byte, the status word and then one signed word per channel: 1 + 4 + 12
    // * 4 = 53 bytes.
    Bytes p = Cat({{0}, Be32(0x4A)});
    for (int i = 0; i < 12; ++i)
        p = Cat({p, Be32(uint32_t(-100 * i))});
    ASSERT_EQ(p.size(), 53u);
    EXPECT_EQ(decode(PROC_GET_STATUS, p), 1);
    EXPECT_EQ(record->status_word, 0x4Au);
    // Noise values are signed. -1100 travels as 0xFFFFFBB4 and must come back negative.
    EXPECT_EQ(record->noise[11], -1100);
    EXPECT_EQ(record->status_status, 0u);
    // More values than channels: only 12 kept; a trailing partial value ignored.
    p = Cat({p, Be32(5), {1, 2}});
    EXPECT_EQ(decode(PROC_GET_STATUS, p), 1);
    // The thirteenth value, 5, must neither replace the last channel's value nor be written behind
    // the table.
    EXPECT_EQ(record->noise[11], -1100);
}

// A failed answer never leaves the previous answer's fields looking fresh.
TEST_F(RecordFixture, FailedAnswerClearsItsFields)
{
    // A single noise value is enough; the status answer needs only its status word and may carry
    // fewer values than there are channels.
    ASSERT_EQ(decode(PROC_GET_STATUS, Cat({{0}, Be32(0x01), Be32(42)})), 1);
    // Three bytes after the status byte cannot hold the status word, so the answer is refused
    // although the board reported success.
    EXPECT_EQ(decode(PROC_GET_STATUS, {0, 1, 2, 3}), 0);
    EXPECT_EQ(record->status_word, 0u);
    EXPECT_EQ(record->noise[0], 0);
    // The board sent status 0 here, so the nonzero value comes from the decoder, which marks a
    // malformed answer as failed.
    EXPECT_NE(record->status_status, 0u);

    ASSERT_EQ(decode(PROC_TEST, Cat({{0}, Be32(7)})), 1);
    EXPECT_EQ(record->test_length, 4u);
    // A failure without a code byte is stored as 3 in the record, whereas the bare answer check
    // reports 0 for the same payload {1}.
    struct Case {
        Bytes payload;
        uint32_t status;
    } failures[] = {{{1, 9}, 9}, {{1}, 3}, {{4}, 3}};
    for (const Case& c : failures) {
        // Each failure follows a fresh good answer. Otherwise test_length would still be 0 from
        // the row before and the check below would prove nothing.
        ASSERT_EQ(decode(PROC_TEST, Cat({{0}, Be32(7)})), 1);
        EXPECT_EQ(decode(PROC_TEST, c.payload), 0);
        EXPECT_EQ(record->test_length, 0u);
        EXPECT_EQ(record->test_status, c.status);
    }

    // 48 * 10000 is 480000 bytes. A failed start must reset this count, or a reader would wait for
    // data that the board is not going to send.
    ASSERT_EQ(decode(PROC_START_TRANSFER_MEASUREMENT_DATA, Cat({{0}, Be32(48 * 10000)})), 1);
    EXPECT_EQ(record->transfer_bytes, 480000u);
    EXPECT_EQ(decode(PROC_START_TRANSFER_MEASUREMENT_DATA, {1, 2}), 0);
    EXPECT_EQ(record->transfer_bytes, 0u);
    EXPECT_EQ(record->transfer_status, 2u);
}

TEST_F(RecordFixture, SingleValueAnswersExactLengths)
{
    // The answer is given without its status byte, which the loop puts in front. The fields
    // function widens the record's members to uint32_t, so rows with one, two or three values
    // share one comparison.
    struct Case {
        uint8_t proc;
        Bytes answer;  // after the status byte
        std::function<std::vector<uint32_t>(const BoardRecord&)> fields;
        std::vector<uint32_t> expected;
    } cases[] = {
        {PROC_GET_PROTOCOL_VERSION, Cat({Be32(1), Be32(60000)}),
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.protocol_version, r.max_receive_length}; },
         {1, 60000}},
        {PROC_GET_SAMPLE_INTERVAL, {5}, [](const BoardRecord& r) { return std::vector<uint32_t>{r.sample_interval}; },
         {5}},
        {PROC_GET_NOISE_SAMPLE_PERIOD, Be32(250),
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.noise_period_ms}; }, {250}},
        {PROC_GET_TRIG_INPUT_MODE, Cat({{3}, Be32(55)}),
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.trig_input_mode, r.trig_level}; }, {3, 55}},
        {PROC_GET_TRIG_OUTPUT_MODE, {2}, [](const BoardRecord& r) { return std::vector<uint32_t>{r.trig_output_mode}; },
         {2}},
        {PROC_GET_AUX_ARM_MODE, {1, 2},
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.aux_arm_input_mode, r.aux_arm_output_mode}; },
         {1, 2}},
        {PROC_GET_INPUT_PROPERTIES, {2, 4, 1},
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.input_range, r.input_gain, r.input_mode}; },
         {2, 4, 1}},
        {PROC_GET_NOISY_TRIG_LEVEL, Cat({Be32(100), Be32(20), Be32(5)}),
         [](const BoardRecord& r) { return std::vector<uint32_t>{r.noisy_time1, r.noisy_time2, r.noisy_threshold}; },
         {100, 20, 5}},
        {PROC_SET_CONFIG, {}, [](const BoardRecord& r) { return std::vector<uint32_t>{r.set_config_status}; }, {0}},
        {PROC_SET_POWER_SAVE, {}, [](const BoardRecord& r) { return std::vector<uint32_t>{r.power_save_status}; },
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(primary_proto_name(c.proc));
        // Clears what the previous row decoded, so an expected value can come only from this row's
        // answer.
        SetUp();
        EXPECT_EQ(decode(c.proc, Cat({{0}, c.answer})), 1);
        EXPECT_EQ(c.fields(*record), c.expected);
        // One byte short and one byte long are both malformed.
        if (!c.answer.empty()) {
            // Rows with an empty answer are left out because end() - 1 would step before the
            // beginning of the vector.
            EXPECT_EQ(decode(c.proc, Cat({{0}, Bytes(c.answer.begin(), c.answer.end() - 1)})), 0);
        }
        EXPECT_EQ(decode(c.proc, Cat({{0}, c.answer, {0}})), 0);
    }
}

TEST_F(RecordFixture, InfoWithTexts)
{
    LogCapture log;
    // Longer than the record's text field, which keeps 63 characters and the terminator. The
    // decoder must still step over all 80 characters, or the hardware and FPGA texts behind them
    // would be read from the wrong place.
    std::string long_text(80, 'S');
    Bytes p = Cat({{0}, Be32(0x00000101), Be32(0x10), Be32(0x20), Be32(0x30), text(long_text), text("HW\x01rev"),
                   text("FPGA 3")});
    EXPECT_EQ(decode(PROC_GET_INFO, p), 1);
    // Only the low byte of the variant word is the board type: 0x00000101 & 0xFF is 1.
    EXPECT_EQ(record->variant & 0xFF, BOARD_TYPE_TRIGGER);
    EXPECT_EQ(record->fpga_version, 0x30u);
    EXPECT_EQ(std::string(record->sw_info), long_text.substr(0, 63));
    EXPECT_STREQ(record->fpga_info, "FPGA 3");
    std::string lines = log.text();
    EXPECT_NE(lines.find("variant coding=0x00000101, SW=00000010, HW=00000020, FPGA=00000030, "), std::string::npos);
    // The control byte 0x01 is written as the four characters \x01, so text sent by a board cannot
    // put raw control characters into the log.
    EXPECT_NE(lines.find("HW info='HW\\x01rev'"), std::string::npos) << lines;

    // Texts absent altogether are empty and logged as N/A.
    EXPECT_EQ(decode(PROC_GET_INFO, Cat({{0}, Be32(2), Be32(1), Be32(1), Be32(1)})), 1);
    EXPECT_STREQ(record->sw_info, "");
    EXPECT_NE(log.text().find("SW info='N/A', HW info='N/A', FPGA info='N/A'"), std::string::npos);
}

TEST_F(RecordFixture, InfoWithTextBeyondPayloadIsMalformedAsAWhole)
{
    ASSERT_EQ(decode(PROC_GET_INFO, Cat({{0}, Be32(2), Be32(1), Be32(1), Be32(1), text("a"), text("b"), text("c")})), 1);
    // The last text announces ten characters but only two follow. The words and the first two
    // texts are complete, yet none of them may be kept.
    Bytes p = Cat({{0}, Be32(1), Be32(9), Be32(9), Be32(9), text("sw"), text("hw"), {10, 'x', 'y'}});
    EXPECT_EQ(decode(PROC_GET_INFO, p), 0);
    EXPECT_EQ(record->variant, 0u) << "the earlier board type must not survive";
    EXPECT_STREQ(record->sw_info, "");
    EXPECT_NE(record->info_status, 0u);
}

// Builds a channel info answer whose announced counts can differ from the entries really sent.
// After the status byte come five words ending with the interval count, then five words per
// interval, the flag count and one word per flag.
Bytes channel_info(uint32_t n_announced, uint32_t n_sent, uint32_t m_announced, uint32_t m_sent)
{
    Bytes p = Cat({{0}, Be32(524288), Be32(6291456), Be32(0xFF800000), Be32(0x007FFFFF), Be32(n_announced)});
    for (uint32_t i = 0; i < n_sent; ++i) {
        // Values depend on the index so that a shifted entry is noticed: entry 2 has interval 60,
        // gain 3.5 and cutoff 1002.
        float gain = 1.5f + float(i);
        uint32_t bits;
        // The gain is sent as the bit pattern of a 32-bit float; memcpy reads the bits without
        // breaking the aliasing rules.
        std::memcpy(&bits, &gain, 4);
        p = Cat({p, Be32(20 * (i + 1)), Be32(bits), Be32(1000 + i), Be32(24), Be32(i)});
    }
    p = Cat({p, Be32(m_announced)});
    for (uint32_t i = 0; i < m_sent; ++i)
        p = Cat({p, Be32(i == 3 ? 1 : 0)});
    return p;
}

TEST_F(RecordFixture, ChannelInfo)
{
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, channel_info(9, 9, 12, 12)), 1);
    EXPECT_EQ(record->depth_per_channel, 524288u);
    EXPECT_EQ(record->ad_min, 0xFF800000u);
    EXPECT_EQ(record->interval_count, 9u);
    // Entry 8 was sent as 20 * 9 = 180.
    EXPECT_EQ(record->intervals[8].interval_us, 180u);
    EXPECT_FLOAT_EQ(record->intervals[2].gain, 3.5f);
    EXPECT_EQ(record->intervals[2].cutoff_hz, 1002u);
    EXPECT_EQ(record->channel_count, 12u);
    EXPECT_EQ(record->channel_flags[3], 1u);

    // Announced counts beyond the tables: kept as announced, only what fits is copied.
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, channel_info(20, 20, 13, 13)), 1);
    // The count can exceed the number of stored entries, so code walking the intervals must limit
    // itself to the table's size as well.
    EXPECT_EQ(record->interval_count, 20u);
    EXPECT_EQ(record->intervals[15].interval_us, 320u);
    // The flag count keeps the announced 13 while channel_count is capped at 12, so only the
    // latter is fit to loop over channels.
    EXPECT_EQ(record->channel_flag_count, 13u);
    EXPECT_EQ(record->channel_count, 12u) << "a board has at most 12 channels";

    // Entries or flags announced but not in the payload: malformed, nothing stale left.
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, channel_info(20, 19, 4, 4)), 0);
    // After 19 entries, the flag count and four flags remain: 20 bytes, just the size of one
    // entry. Taken as the twentieth, they leave nothing for the flag count, and the answer is
    // refused.
    EXPECT_EQ(record->channel_count, 0u);
    EXPECT_EQ(record->interval_count, 0u);
    // The announced count has to be compared with the bytes that are left before flags are read;
    // here a million are announced and three are present.
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, channel_info(2, 2, 1000000, 3)), 0);
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, Bytes(24, 0)), 0) << "23 bytes after the status byte";
    // 24 bytes is the smallest valid body: five words and a flag count of zero.
    EXPECT_EQ(decode(PROC_GET_CHANNEL_INFO, Cat({{0}, Bytes(24, 0)})), 1) << "no intervals, no channels";
}

TEST_F(RecordFixture, ConfigTextIsBoundedAndLoggedEscaped)
{
    LogCapture log;
    // The leading escape character, 0x1b, shows whether the log is escaped. With the status byte
    // the payload has 40001 bytes, so the message's array must hold at least that many.
    Bytes text(40000, 'c');
    text[0] = 0x1b;
    EXPECT_EQ(decode(PROC_GET_CONFIG, Cat({{0}, text})), 1);
    // The record keeps the first 32768 bytes, while the log line reports the 40000 that arrived.
    EXPECT_EQ(record->config_length, 32768u);
    EXPECT_EQ(record->config[1], 'c');
    std::string lines = log.text();
    EXPECT_NE(lines.find("Get config: 40000 bytes in response\n"), std::string::npos);
    EXPECT_NE(lines.find("Config:\n\\x1bccc"), std::string::npos);

    // The test answer has a limit of its own: 2000 bytes are cut to 1024 and still count as
    // decoded.
    EXPECT_EQ(decode(PROC_TEST, Cat({{0}, Bytes(2000, 1)})), 1);
    EXPECT_EQ(record->test_length, 1024u);
}

TEST_F(RecordFixture, EventsAndLogIndications)
{
    LogCapture log;
    // An event indication has no status byte; its four bytes are the event bits themselves.
    EXPECT_EQ(decode(PROC_EVENT, Be32(0x5)), 1);
    EXPECT_EQ(record->event_bits, 0x5u);
    EXPECT_EQ(decode(PROC_EVENT, {0, 0, 1}), 0);
    EXPECT_NE(log.text().find("malformed event indication with length 3\n"), std::string::npos);
    EXPECT_NE(log.text().find("Malformed/unhandled response.\n"), std::string::npos);

    // The line number is big-endian in the fourth and fifth bytes, 0x0102 = 258. The newline in
    // the text is escaped, so one indication stays one log line.
    EXPECT_EQ(decode(PROC_LOG_INDICATION, {0, 2, 7, 0x01, 0x02, 'h', 'i', '\n'}), 1);
    EXPECT_NE(log.text().find("Log: type=0x02, file=7, line=258: hi\\x0a\n"), std::string::npos);
    // A board that sends only text: nothing to decode, nothing malformed.
    EXPECT_EQ(decode(PROC_LOG_INDICATION, {'b', 'o', 'o', 't'}), 2);
}

TEST_F(RecordFixture, UnhandledAndUnknownProcedures)
{
    // This answer is refused even with a status byte of 0 and a whole word behind it.
    EXPECT_EQ(decode(PROC_GET_TRIG_SOURCE, {0, 0, 0, 0, 1}), 0);
    EXPECT_EQ(decode(PROC_ARM, {}), 2);
    // The result is 2 although the first byte reports a failure. For such procedures the decoder
    // does not judge the status, so a caller that needs it must run the answer check.
    EXPECT_EQ(decode(PROC_SET_SAMPLE_INTERVAL, {1, 5}), 2);
    // Numbers outside the table, below and above it, are passed over without being called
    // malformed.
    EXPECT_EQ(decode(0, {1, 2, 3}), 2);
    EXPECT_EQ(decode(200, {}), 2);
}

} // namespace
