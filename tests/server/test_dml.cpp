// The instrument state model: defaults, refused and unchanged values, logical channel numbering
// and the calibration tables.
#include "server/dml.h"
#include "server/primary_log.h"

#include "PrimaryLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using LogCapture = quarlo_test::PrimaryLogCapture;

// Makes a board known as the decoder would after its info and channel info answers.
void SetBoard(int board, std::uint32_t type, std::uint32_t channels)
{
    // The record may be changed until the unlock below. A failed ASSERT leaves this helper but not
    // the calling test, which goes on without the board.
    BoardRecord* r = dml_lock_board(board);
    ASSERT_NE(r, nullptr);
    // The type sits in the low bits and the higher ones must not matter: type 7 becomes 0x1207,
    // and type 0 becomes 0x1200, which still counts as unknown.
    r->variant = 0x1200 | type;
    r->channel_count = channels;
    dml_unlock_board();
}

// The model is one state shared by the whole process, so each test starts by resetting it;
// otherwise boards and values set by one test would show up in the next.
class StateModel : public ::testing::Test {
protected:
    void SetUp() override { dml_init(); }
};

TEST_F(StateModel, DefaultsAfterInit)
{
    EXPECT_EQ(dml_get_trig_board(), -1);
    EXPECT_EQ(dml_get_board_count(), 0);
    EXPECT_EQ(dml_get_sample_interval(), 0);
    EXPECT_EQ(dml_get_buffer_size(), 5000);
    EXPECT_EQ(dml_get_max_buffer_size(), 480000);
    EXPECT_EQ(dml_get_lead_in(), 5000);
    EXPECT_EQ(dml_get_noisy_trig_time1(), 100);
    EXPECT_EQ(dml_get_noisy_trig_time2(), 20);
    EXPECT_EQ(dml_get_noisy_trig_level(), 5);
    EXPECT_EQ(dml_get_power_save(), 1);
    EXPECT_EQ(dml_get_arm_state(), 0);
    EXPECT_EQ(dml_get_aux_arm_output_mode(), 0);
    EXPECT_EQ(dml_get_channel_count(), 0);
    // No board is known yet, so these logical channels lead to no table entry; reading must still
    // give the neutral factor 1.0.
    for (unsigned ch : {0u, 11u, 59u})
        for (int range = 0; range < DML_RANGES; ++range)
            for (int gain = 0; gain < DML_GAINS; ++gain)
                EXPECT_EQ(dml_get_calibration_scale(ch, range, gain), 1.0);
    // The tables themselves are reached by board and by the board's own channel, without the
    // logical numbering, so they can be checked before a board has answered. Board 4 and
    // [11][3][4] are the last valid indexes.
    BoardCalibrationTables t = dml_lock_calibration(4);
    ASSERT_NE(t.scale, nullptr);
    EXPECT_EQ(t.scale[11][3][4], 1.0);
    EXPECT_EQ(t.offset[11][3][4], 0);
    dml_unlock_calibration();
}

TEST_F(StateModel, SettersRefuseOutOfRangeAndSkipUnchangedValues)
{
    // Created after SetUp, so lines from dml_init do not count.
    LogCapture log;
    dml_set_sample_interval(0); // unchanged: no line
    EXPECT_EQ(log.text(), "");
    // 9 and -1 lie just outside the accepted 0 to 8. The comparison with the whole log below also
    // proves that refused values write no line.
    dml_set_sample_interval(9);
    dml_set_sample_interval(-1);
    EXPECT_EQ(dml_get_sample_interval(), 0);
    dml_set_sample_interval(8);
    EXPECT_EQ(dml_get_sample_interval(), 8);
    EXPECT_EQ(log.text(), "dml: sample_interval = 8\n");

    dml_set_trig_input(3, 100);
    // Mode and level are taken or refused together: a bad level of 101 or -1 must not let mode 4
    // through, so 3 and 100 stay.
    dml_set_trig_input(4, 101);
    dml_set_trig_input(4, -1);
    EXPECT_EQ(dml_get_trig_input_mode(), 3);
    EXPECT_EQ(dml_get_trig_level(), 100);

    dml_set_buffer_size(-5);
    dml_set_max_buffer_size(-5);
    EXPECT_EQ(dml_get_buffer_size(), 5000);
    EXPECT_EQ(dml_get_max_buffer_size(), 480000);

    // The default is already 1, so the value goes to 0 first; the 1 read back then shows that 7
    // was stored as 1 and not refused.
    dml_set_power_save(0);
    dml_set_power_save(7);
    EXPECT_EQ(dml_get_power_save(), 1);

    dml_set_board_count(-1);
    EXPECT_EQ(dml_get_board_count(), 0);
    dml_set_board_count(3);
    EXPECT_EQ(dml_get_board_count(), 3);
}

// Each setter's line, written once per change, only at the state model's module bit 0x08 and
// the information level 0x02; the noisy-trigger values write none.
TEST_F(StateModel, EverySetterWritesItsOwnLine)
{
    // Reference channel 7 in the table below is accepted only if that channel exists, hence a
    // board with 12 channels.
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    // Each value must differ from the one after dml_init, or the setter would see no change and
    // write nothing; power save starts at 1, so its case uses 0.
    struct Case {
        void (*set)(int);
        int value;
        const char* line;
    } cases[] = {
        {dml_set_trig_board, 2, "dml: trig board number = 2\n"},
        {dml_set_board_count, 4, "dml: board count = 4\n"},
        {dml_set_sample_interval, 3, "dml: sample_interval = 3\n"},
        {dml_set_sample_delay, -40, "dml: sample_delay = -40\n"},
        {dml_set_buffer_size, 9000, "dml: circular_buffer_size = 9000\n"},
        {dml_set_max_buffer_size, 90000, "dml: max circular_buffer_size = 90000\n"},
        {dml_set_sampling_state, 1, "dml: sampling state = 1\n"},
        {dml_set_arm_state, 1, "dml: arm state = 1\n"},
        {dml_set_arm_lost, 1, "dml: arm lost = 1\n"},
        {dml_set_trig_aux_output_mode, 1, "dml: trig aux output mode = 1\n"},
        {dml_set_trig_status, 1, "dml: trig status = 1\n"},
        {dml_set_noisy_trig_status, 1, "dml: noisy trig status = 1\n"},
        {dml_set_early_trig_status, 1, "dml: early trig status = 1\n"},
        {dml_set_aux_arm_in_status, 1, "dml: aux arm in status = 1\n"},
        {dml_set_aux_arm_input_mode, 2, "dml: aux arm input mode = 2\n"},
        {dml_set_aux_arm_output_mode, 2, "dml: aux arm output mode = 2\n"},
        {dml_set_relay_auto_off, 1, "dml: geophone test relay auto off = 1\n"},
        {dml_set_relay_state, 1, "dml: geophone test relay state = 1\n"},
        {dml_set_reference_channel, 7, "dml: reference channel = 7\n"},
        {dml_set_input_range, 2, "dml: input range = 2\n"},
        {dml_set_input_gain, 4, "dml: input gain = 4\n"},
        {dml_set_input_mode, 1, "dml: input mode = 1\n"},
        {dml_set_power_save, 0, "dml: power save = 0\n"},
        {dml_set_dc_correction, 1, "dml: dc correction enabled = 1\n"},
        {dml_set_dc_removal, 1, "dml: dc removal enabled = 1\n"},
        {dml_set_noisy_trig_time1, 50, ""},
        {dml_set_noisy_trig_time2, 10, ""},
        {dml_set_noisy_trig_level, 9, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        {
            LogCapture log;
            k.set(k.value);
            k.set(k.value); // unchanged: no second line
            EXPECT_EQ(log.text(), k.line);
        }
        // Cases must not affect each other: with the arm state still 1 from an earlier case,
        // setting arm lost would write a second line, "arm state = 0". The reset forgets the
        // boards too, so the board is set again.
        dml_init();
        SetBoard(0, BOARD_TYPE_STANDARD, 12);
    }
    {
        LogCapture log;
        // Setters with two arguments do not fit the table's function pointer. A changed pair gives
        // one line, and repeating it gives none.
        dml_set_trig_input(3, 40);
        dml_set_trig_input(3, 40);
        dml_set_trig_source(5, 1);
        dml_set_board_serial(1, "SN-7");
        EXPECT_EQ(log.text(), "dml: trig input: mode=3, level=40\n"
                              "dml: trig source channel = 5, board = 1\n"
                              "dml: Board 1 serial=SN-7\n");
    }
    {
        // Only the state model's module bit and the information level let the lines out.
        LogCapture log;
        // Every call below changes the arm state, 0 to 1 to 0 to 1, so a missing line is due to
        // the masks alone. The masked calls must still take effect: if the second did not, the
        // third would find 1 unchanged and write nothing.
        primary_log_set_masks(0xFFFFFFFF & ~LOG_INFO, 0xFFFFFFFF);
        dml_set_arm_state(1);
        primary_log_set_masks(0xFFFFFFFF, 0xFFFFFFFF & ~LOG_MOD_DML);
        dml_set_arm_state(0);
        primary_log_set_masks(LOG_INFO, LOG_MOD_DML);
        dml_set_arm_state(1);
        EXPECT_EQ(log.text(), "dml: arm state = 1\n");
    }
}

// A lost arm disarms at once, and no report of the boards arms again until it is forgotten.
TEST_F(StateModel, LostArmHoldsTheArmStateAtZero)
{
    // Armed before the capture starts, so the log holds just what the loss causes: first the loss,
    // then the disarming.
    dml_set_arm_state(1);
    {
        LogCapture log;
        dml_set_arm_lost(1);
        EXPECT_EQ(log.text(), "dml: arm lost = 1\ndml: arm state = 0\n");
    }
    EXPECT_EQ(dml_get_arm_state(), 0);
    // While the loss stands, a request to arm is ignored, not kept for later: clearing the loss
    // leaves 0, and a new request is needed to arm.
    dml_set_arm_state(1);
    EXPECT_EQ(dml_get_arm_state(), 0);
    dml_set_arm_lost(0);
    EXPECT_EQ(dml_get_arm_state(), 0) << "forgetting the loss arms nothing";
    dml_set_arm_state(1);
    EXPECT_EQ(dml_get_arm_state(), 1);
}

TEST_F(StateModel, TriggerSourceKeepsTheBoardForANegativeOne)
{
    dml_set_trig_source(5, 2);
    int board = -9;
    EXPECT_EQ(dml_get_trig_source(&board), 5);
    EXPECT_EQ(board, 2);
    // A negative board changes the channel alone: (5, 2) followed by (7, -1) reads back as channel
    // 7 on board 2.
    dml_set_trig_source(7, -1);
    EXPECT_EQ(dml_get_trig_source(&board), 7);
    EXPECT_EQ(board, 2);
    EXPECT_EQ(dml_get_trig_source(nullptr), 7);
}

TEST_F(StateModel, StandardBoardsComeFirstThenTheTriggerBoard)
{
    // Before any board has answered, nothing is found.
    int board = 0, channel = 0, trig = 0;
    // The outputs start at 0, so the -1 values show that a failed lookup writes them as well.
    EXPECT_FALSE(dml_channel_location(0, &board, &channel, &trig));
    EXPECT_EQ(board, -1);
    EXPECT_EQ(channel, -1);
    EXPECT_EQ(trig, -1);

    // The trigger board takes the lower board number on purpose, so that logical order and board
    // order differ: standard channels become 0 to 11 and the trigger board's 12 to 15.
    SetBoard(0, BOARD_TYPE_TRIGGER, 4);
    SetBoard(1, BOARD_TYPE_STANDARD, 12);
    EXPECT_EQ(dml_get_channel_count(), 16);
    EXPECT_TRUE(dml_is_trig_board(0));
    EXPECT_FALSE(dml_is_trig_board(1));
    EXPECT_FALSE(dml_is_trig_board(7));

    // Logical 15 is past the 12 standard channels, so it is channel 15 - 12 = 3 of board 0. 16 is
    // the first number without a channel, and 0xFFFFFFFF is what -1 becomes as unsigned.
    struct Case {
        unsigned logical;
        bool found;
        int board, channel, trig;
    } cases[] = {
        {0, true, 1, 0, 0},   {11, true, 1, 11, 0}, {12, true, 0, 0, 1},
        {15, true, 0, 3, 1},  {16, false, -1, -1, -1}, {0xFFFFFFFFu, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(dml_channel_location(c.logical, &board, &channel, &trig), c.found);
        EXPECT_EQ(board, c.board);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(trig, c.trig);
    }
    // Each output pointer may be null when the caller wants just the result.
    EXPECT_TRUE(dml_channel_location(13, nullptr, nullptr, nullptr));
    EXPECT_EQ(dml_get_board_first_channel(1), 0);
    EXPECT_EQ(dml_get_board_first_channel(0), 12);
    EXPECT_EQ(dml_get_board_first_channel(2), -1);
}

TEST_F(StateModel, OnlyBoardsOfAKnownTypeCountAndCountsAreClamped)
{
    SetBoard(0, 0, 12);                     // type not yet known
    SetBoard(1, 7, 12);                     // a type the server does not know
    SetBoard(2, BOARD_TYPE_STANDARD, 1000); // more channels than a board has
    // Boards 0 and 1 add nothing and board 2 adds 12, not 1000. Logical channel 0 therefore falls
    // on board 2, and 12 is already out of range.
    EXPECT_EQ(dml_get_channel_count(), 12);
    EXPECT_EQ(dml_get_board_channels(0), 0);
    EXPECT_EQ(dml_get_board_channels(2), 12);
    int board = -9;
    EXPECT_TRUE(dml_channel_location(0, &board, nullptr, nullptr));
    EXPECT_EQ(board, 2);
    EXPECT_FALSE(dml_channel_location(12, nullptr, nullptr, nullptr));
}

TEST_F(StateModel, ReferenceChannelMustBeAnExistingChannel)
{
    dml_set_reference_channel(0); // no channels yet: ignored (the stored 0 stays)
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    // 11 is the last of 12 channels. 12 and -1 are refused and leave it in place.
    dml_set_reference_channel(11);
    EXPECT_EQ(dml_get_reference_channel(), 11);
    dml_set_reference_channel(12);
    dml_set_reference_channel(-1);
    EXPECT_EQ(dml_get_reference_channel(), 11);
}

TEST_F(StateModel, CalibrationOfLogicalChannels)
{
    SetBoard(0, BOARD_TYPE_TRIGGER, 4);
    SetBoard(1, BOARD_TYPE_STANDARD, 12);
    // These setters go by logical channel, while the locked tables go by board and its own
    // channel: 13 is 12 standard channels plus 1, so the value must appear at [1] of board 0.
    dml_set_calibration_offset(13, 3, 4, -1234); // board 0, channel 1
    dml_set_calibration_scale(13, 3, 4, 0.5);
    EXPECT_EQ(dml_get_calibration_offset(13, 3, 4), -1234);
    EXPECT_EQ(dml_get_calibration_scale(13, 3, 4), 0.5);
    BoardCalibrationTables t = dml_lock_calibration(0);
    EXPECT_EQ(t.offset[1][3][4], -1234);
    EXPECT_EQ(t.scale[1][3][4], 0.5);
    dml_unlock_calibration();

    // Outside the tables: defaults on reading, nothing stored on writing.
    struct Case {
        // 16 and above have no channel behind them; the entries with channel 13 have a valid
        // channel but a range or gain just outside 0 to 3 or 0 to 4.
        unsigned channel;
        int range, gain;
    } outside[] = {{16, 0, 0}, {60, 0, 0}, {0xFFFFFFFFu, 0, 0}, {13, 4, 0}, {13, -1, 0}, {13, 0, 5}, {13, 0, -1}};
    for (const Case& c : outside) {
        // 99 and 9.0 differ from the defaults 0 and 1.0, so a value stored by mistake would show
        // in the reads below.
        dml_set_calibration_offset(c.channel, c.range, c.gain, 99);
        dml_set_calibration_scale(c.channel, c.range, c.gain, 9.0);
        EXPECT_EQ(dml_get_calibration_offset(c.channel, c.range, c.gain), 0);
        EXPECT_EQ(dml_get_calibration_scale(c.channel, c.range, c.gain), 1.0);
    }
    // Board numbers end at 4. A lock call that returns null is not paired with an unlock here.
    EXPECT_EQ(dml_lock_calibration(5).offset, nullptr);
    EXPECT_EQ(dml_lock_board(-1), nullptr);
}

TEST_F(StateModel, IntervalTableOfBoardZeroIsClampedToItsEntries)
{
    EXPECT_EQ(dml_get_interval_count(), 0);
    EXPECT_EQ(dml_get_interval_us(0), 1u);
    EXPECT_EQ(dml_get_interval_cutoff(0), 0u);
    BoardRecord* r = dml_lock_board(0);
    r->interval_count = 20; // announced more than the table holds
    // The loop stops at the table's real size, whatever count was announced. Entry i holds 100 *
    // (i + 1), so entry 15 reads 1600, while 16 is outside and gives the fallback 1.
    for (int i = 0; i < DML_MAX_INTERVALS; ++i)
        r->intervals[i] = {static_cast<std::uint32_t>(100 * (i + 1)), 1.5f, 7u, 24u, 3u};
    dml_unlock_board();
    EXPECT_EQ(dml_get_interval_count(), 16);
    EXPECT_EQ(dml_get_interval_us(15), 1600u);
    EXPECT_EQ(dml_get_interval_us(16), 1u);
    EXPECT_EQ(dml_get_interval_gain(2), 1.5f);
    EXPECT_EQ(dml_get_interval_slope(2), 24u);
    EXPECT_EQ(dml_get_interval_delay(16), 0u);
}

TEST_F(StateModel, SerialIsCutTo99Characters)
{
    std::string longer(150, 'S');
    dml_set_board_serial(2, longer.c_str());
    char out[DML_SERIAL_TEXT];
    // The returned length leaves out the terminating zero. A null serial is stored as an empty one
    // with length 0, whereas -1 means there is no such board.
    EXPECT_EQ(dml_copy_board_serial(2, out, sizeof out), 99);
    EXPECT_EQ(std::string(out), std::string(99, 'S'));
    dml_set_board_serial(2, nullptr);
    EXPECT_EQ(dml_copy_board_serial(2, out, sizeof out), 0);
    EXPECT_EQ(dml_copy_board_serial(5, out, sizeof out), -1);
}

TEST_F(StateModel, NoiseValuesFollowTheChannelMap)
{
    // Board 3 is the only known board, so its two channels are logical 0 and 1, and the value for
    // logical 1 must land in its noise[1].
    SetBoard(3, BOARD_TYPE_STANDARD, 2);
    dml_set_channel_noise(1, 77);
    dml_set_channel_noise(2, 99); // not a channel: nothing stored
    EXPECT_EQ(dml_get_channel_noise(1), 77);
    EXPECT_EQ(dml_get_channel_noise(2), 0);
    BoardRecord* r = dml_lock_board(3);
    EXPECT_EQ(r->noise[1], 77);
    dml_unlock_board();
}

// Readers and writers on several threads at once (run under ThreadSanitizer too).
TEST_F(StateModel, ConcurrentUseIsSafe)
{
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // The remainders keep every value in its accepted range (0 to 8, 0 to 100,
                // channels 0 to 11), so the calls really write instead of being refused early.
                dml_set_sample_interval(i % 9);
                dml_set_trig_input(t, i % 101);
                dml_set_calibration_offset(static_cast<unsigned>(i % 12), 1, 2, i);
                (void)dml_get_calibration_offset(static_cast<unsigned>(i % 12), 1, 2);
                (void)dml_get_channel_count();
                dml_set_channel_noise(static_cast<unsigned>(i % 12), i);
                (void)dml_get_sample_interval();
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    // The other values depend on which thread wrote last; the channel count is not written by the
    // threads and must still be 12.
    EXPECT_EQ(dml_get_channel_count(), 12);
}

} // namespace
