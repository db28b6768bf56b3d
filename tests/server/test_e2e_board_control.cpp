// Board link, transactions and board control against the board simulator on the boards' fixed
// addresses and ports (own network namespace): boards come online and are initialised with
// their calibration, settings reach them and come back after a reconnect, arming, triggering
// and the status bits, configuration texts and test registers, and misbehaving boards (garbage,
// stalls, split headers, late answers, failing polls, restarts) that leave the others working.
#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy.h"
#include "server/primary_phy_control.h"
#include "server/primary_trx.h"
#include "sim/BoardSimulator.h"

#include "SimulatedBoards.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
constexpr int kBoards = quarlo_test::kSimulatedBoards;
constexpr int kTrigBoard = 2;

boardsim::BoardSimulator* g_sim = nullptr;

using LogCapture = quarlo_test::QuietLogCapture;

using quarlo_test::Eventually;

int state_of(int board) { return primary_phy_control(board)->state.load(); }

bool all_online() { return quarlo_test::AllBoardsOnline(); }

class BoardControlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        primary_log_set_masks(quarlo_test::kQuietLevelMask, 0xFFFFFFFF);
        std::atexit(quarlo_test::EndWithoutDestructors);
        dml_init();
        ASSERT_NO_FATAL_FAILURE(quarlo_test::StartSimulatorAndLink(&g_sim));
        ASSERT_EQ(primary_phy_init(), kBoards);
        ASSERT_TRUE(Eventually(all_online, 10000)) << "boards not online";
    }
    // The control threads run for the life of the process, as in the server; the simulator
    // stays up with them.
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new BoardControlEnvironment);

class BoardControl_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_sim, nullptr);
        g_sim->command("clear all");
        for (int b = 0; b < kBoards; ++b)
            g_sim->setConfigVariant(b, boardsim::XmlVariant::Normal);
        primary_link_set_stall_timeout(LINK_STALL_TIMEOUT_MS);
        ASSERT_TRUE(Eventually(all_online, 10000));
    }
    // Drops a board's control connection and waits until it has been initialised again.
    void restart_board(int board)
    {
        g_sim->dropControl(board);
        ASSERT_TRUE(Eventually([&] { return state_of(board) != PHY_RUNNING; }, 2000));
        ASSERT_TRUE(Eventually(all_online, 10000));
    }
};

TEST_F(BoardControl_, BoardsInitialisedWithIdentityAndCalibration)
{
    EXPECT_EQ(dml_get_trig_board(), kTrigBoard);
    EXPECT_EQ(dml_get_board_type(0), BOARD_TYPE_STANDARD);
    EXPECT_EQ(dml_get_board_channels(0), 12);
    EXPECT_EQ(dml_get_board_channels(kTrigBoard), 4);
    EXPECT_EQ(dml_get_channel_count(), 28);
    for (int b = 0; b < kBoards; ++b) {
        EXPECT_EQ(g_sim->sampleFrames(b), uint32_t(dml_get_buffer_size() + dml_get_lead_in()));
        EXPECT_EQ(g_sim->preTrigger(b), dml_get_sample_delay() - dml_get_lead_in());
    }
    for (int b = 0; b < kBoards; ++b) {
        char serial[DML_SERIAL_TEXT];
        dml_copy_board_serial(b, serial, sizeof serial);
        EXPECT_EQ(std::string(serial), boardsim::boardSerial(b));
    }
    // The offsets cancel the boards' DC offsets; the trigger board's channels come last.
    EXPECT_EQ(dml_get_calibration_offset(13, 1, 2), -boardsim::dcOffset(1, 1, 1, 2));
    EXPECT_EQ(dml_get_calibration_offset(25, 2, 4), -boardsim::dcOffset(kTrigBoard, 1, 2, 4));
    double scale = dml_get_calibration_scale(3, 0, 0);
    EXPECT_GT(scale, 0.0);
    EXPECT_LT(scale, 1e-3);
}

// The requests a board's initialisation sends, in order (status polls left out).
TEST_F(BoardControl_, InitialisationSequence)
{
    LogCapture log;
    restart_board(kTrigBoard);
    std::vector<std::string> sent;
    std::string text = log.text();
    const std::string prefix = "-> 02: ";
    for (size_t p = text.find(prefix); p != std::string::npos; p = text.find(prefix, p + 1)) {
        size_t end = text.find(" (0x", p);
        std::string name = text.substr(p + prefix.size(), end - p - prefix.size());
        if (name != "get status" && name != "set input properties")
            sent.push_back(name);
    }
    const std::vector<std::string> expected = {
        "get protocol version", "get info", "get channel info", "get config", "get input properties",
        "set sample interval", "set sample count", "set pre trig", "set geophone test relay",
        "set noisy trig level", "set trig input mode", "set trig output mode", "set aux arm mode"};
    EXPECT_EQ(sent, expected);
    // A standard board gets only the trigger input mode of the trigger set-up.
    LogCapture log0;
    restart_board(0);
    EXPECT_TRUE(log0.contains("-> 00: set trig input mode (0x17)"));
    EXPECT_FALSE(log0.contains("-> 00: set aux arm mode (0x20)"));
    EXPECT_FALSE(log0.contains("-> 00: set trig output mode (0x1e)"));
}

// A failed identity answer fails the initialisation: the board starts again from the beginning.
TEST_F(BoardControl_, FailedInfoAnswerRestartsTheInitialisation)
{
    LogCapture log;
    g_sim->command("fault 1 status 1 5 proc 2 times 1");
    restart_board(1);
    EXPECT_GE(log.count("-> 01: get info (0x02)"), 2u);
    EXPECT_GE(log.count("Connecting to secondary 1"), 2u);
    EXPECT_EQ(dml_get_board_type(1), BOARD_TYPE_STANDARD);
}

// Arming that a board does not take disarms and reports disarmed.
TEST_F(BoardControl_, ArmRequestLostDisarms)
{
    LogCapture log;
    g_sim->command("fault 2 drop proc 28 times 1");
    EXPECT_EQ(primary_phy_set_arm_state(1), 0);
    EXPECT_EQ(dml_get_arm_state(), 0);
    EXPECT_TRUE(log.contains("phy: couldn't set arm for all boards\n"));
    EXPECT_TRUE(log.contains("phy: Arm set to 0\n"));
    EXPECT_TRUE(Eventually(all_online, 10000));
}

TEST_F(BoardControl_, SamplingPowerSaveAndRelay)
{
    LogCapture log;
    EXPECT_EQ(primary_phy_set_sampling_state(1), kBoards);
    EXPECT_EQ(dml_get_sampling_state(), 1);
    EXPECT_TRUE(log.contains("-> 02: set sampling state (0x0b)"));
    EXPECT_EQ(primary_phy_set_sampling_state(0), kBoards);
    EXPECT_TRUE(log.contains("primary_phy: *** SEND SAMPLE 2:OFF ***\n"));
    EXPECT_EQ(primary_phy_set_power_save(0), kBoards);
    EXPECT_EQ(dml_get_power_save(), 0);
    EXPECT_EQ(primary_phy_set_power_save(1), kBoards);

    EXPECT_EQ(primary_phy_set_relay(0, 1, 0), 0);
    EXPECT_TRUE(Eventually([] { return (g_sim->statusWord(0) & SECONDARY_RELAY) != 0; }));
    EXPECT_TRUE(Eventually([] { return dml_get_relay_state() == 1; }));
    EXPECT_EQ(primary_phy_set_relay(0, 0, 0), 0);
    EXPECT_TRUE(log.contains("phy(0): Relays set ok\n"));
    EXPECT_TRUE(Eventually([] { return dml_get_relay_state() == 0; }));
}

TEST_F(BoardControl_, StateTableTimings)
{
    struct Case {
        int state, board;
        bool ok;
        int wait;
    } cases[] = {
        {PHY_NOT_CONNECTED, 0, true, 200},  {PHY_NOT_CONNECTED, 3, false, 280},
        {PHY_CONNECTED, 1, true, 300},      {PHY_CONNECTED, 2, true, 400},
        {PHY_TO_INITIALISE, 2, true, 270},  {PHY_TO_INITIALISE, 2, false, 100},
        {PHY_INITIALISED, 4, true, 130},    {PHY_INITIALISED, 1, false, 100},
        {PHY_RUNNING, 3, true, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(primary_phy_next_wait_ms(c.state, c.board, c.ok), c.wait) << c.state << " " << c.board;
    EXPECT_EQ(primary_phy_first_wait_ms(0), 500);
    EXPECT_EQ(primary_phy_first_wait_ms(2), 900);
}

TEST_F(BoardControl_, CachedSettingsAreSentOnceAndAgainAfterReconnect)
{
    LogCapture log;
    dml_set_sample_interval(3);
    EXPECT_EQ(primary_phy_set_sample_interval(1, 3), 0);
    EXPECT_EQ(primary_phy_set_sample_interval(1, 3), 0);
    EXPECT_EQ(log.count("-> 01: set sample interval (0x09)"), 1u);
    EXPECT_EQ(primary_phy_set_sample_count(1, 480000, 5000), 0);
    EXPECT_EQ(g_sim->sampleFrames(1), 485000u);
    EXPECT_EQ(primary_phy_set_pre_trig(1, 0, 5000), 0);
    EXPECT_EQ(g_sim->preTrigger(1), -5000);
    EXPECT_EQ(primary_phy_set_sample_interval(7, 3), -2);

    // A setting changed while the board is away reaches it in its next initialisation.
    g_sim->setBoardUp(1, false);
    ASSERT_TRUE(Eventually([] { return state_of(1) == PHY_NOT_CONNECTED; }, 2000));
    dml_set_buffer_size(1000);
    EXPECT_EQ(primary_phy_set_sample_count(1, 1000, 5000), -7);
    g_sim->setBoardUp(1, true);
    ASSERT_TRUE(Eventually(all_online, 10000));
    EXPECT_EQ(g_sim->sampleFrames(1), 6000u);
    // The cache was reset: the same interval is sent again after the reconnect.
    size_t before = log.count("-> 01: set sample interval (0x09)");
    EXPECT_GE(before, 2u);
    EXPECT_EQ(primary_phy_set_sample_interval(1, 3), 0);
    EXPECT_EQ(log.count("-> 01: set sample interval (0x09)"), before);

    dml_set_buffer_size(5000);
    for (int b = 0; b < kBoards; ++b)
        EXPECT_EQ(primary_phy_set_sample_count(b, 5000, 5000), 0);
    dml_set_sample_interval(0);
}

// A client's setting that crosses the initialisation's own push of the same setting: the
// initialisation pushes what the state model holds at its end, and the cache agrees with the
// board, so that a later push of the earlier value is not skipped.
TEST_F(BoardControl_, SettingChangedDuringInitialisationIsNotLost)
{
    LogCapture log;
    const int before = dml_get_buffer_size();
    const int lead_in = dml_get_lead_in();
    // The board takes the initialisation's sample count at once but answers it late.
    ASSERT_EQ(g_sim->command("fault 1 delay 800 proc 17 times 1"), "ok");
    g_sim->dropControl(1);
    ASSERT_TRUE(Eventually([&] { return log.contains("-> 01: set sample count (0x11)"); }, 5000));
    dml_set_buffer_size(2000);
    EXPECT_EQ(primary_phy_set_sample_count(1, 2000, lead_in), 0);
    ASSERT_TRUE(Eventually(all_online, 10000));
    EXPECT_EQ(g_sim->sampleFrames(1), uint32_t(2000 + lead_in));
    // Back to the earlier value: sent, not skipped as already cached.
    dml_set_buffer_size(before);
    EXPECT_EQ(primary_phy_set_sample_count(1, before, lead_in), 0);
    EXPECT_EQ(g_sim->sampleFrames(1), uint32_t(before + lead_in));
}

TEST_F(BoardControl_, ArmTriggerAndStatusBits)
{
    LogCapture log;
    // Status bits the boards report reach the state model through the polls.
    g_sim->forceStatusBits(0, SECONDARY_EARLY_TRIG, true);
    g_sim->forceStatusBits(1, SECONDARY_NOISY_TRIG, true);
    EXPECT_TRUE(Eventually([] { return dml_get_early_trig_status() == 1 && dml_get_noisy_trig_status() == 1; }));
    g_sim->forceStatusBits(0, SECONDARY_EARLY_TRIG, false);
    g_sim->forceStatusBits(1, SECONDARY_NOISY_TRIG, false);
    EXPECT_TRUE(Eventually([] { return dml_get_early_trig_status() == 0 && dml_get_noisy_trig_status() == 0; }));


    ASSERT_EQ(primary_phy_set_arm_state(1), 0);
    EXPECT_EQ(dml_get_arm_state(), 1);
    EXPECT_TRUE(log.contains("phy: set_arm_state(1) to trigger board\n"));
    EXPECT_TRUE(log.contains("phy: Arm 1 sent to to 2\n"));
    EXPECT_EQ(log.count("-> 00: arm (0x1c)"), 0u) << "arming goes to the trigger board alone";
    EXPECT_TRUE(g_sim->statusWord(kTrigBoard) & SECONDARY_ARM);
    EXPECT_EQ(dml_get_trig_status(), 0);

    EXPECT_EQ(primary_phy_trig(), 0);
    EXPECT_EQ(dml_get_trig_status(), 1);
    EXPECT_TRUE(Eventually([] { return g_sim->shotNumber() > 0; }));

    ASSERT_EQ(primary_phy_set_arm_state(0), 0);
    EXPECT_EQ(dml_get_arm_state(), 0);
    // Disarmed: the software trigger sends nothing and leaves the trig status alone.
    dml_set_trig_status(0);
    EXPECT_EQ(primary_phy_trig(), 0);
    EXPECT_TRUE(log.contains("*** Trig not possible - not armed ***\n"));

    dml_set_aux_arm_input_mode(1);
    EXPECT_EQ(primary_phy_set_aux_arm_mode(dml_get_trig_board(), 1, 2), 0);
    g_sim->setAuxArmInput(true);
    EXPECT_TRUE(Eventually([] { return dml_get_aux_arm_in_status() == 1; }));
    g_sim->setAuxArmInput(false);
    EXPECT_TRUE(Eventually([] { return dml_get_aux_arm_in_status() == 0; }));
    EXPECT_EQ(primary_phy_set_aux_arm_mode(dml_get_trig_board(), 0, 2), 0);
    dml_set_aux_arm_input_mode(0);
}

TEST_F(BoardControl_, CombinedStatusTakesArmAndTriggerFromTheTriggerBoard)
{
    // Trigger board armed, a standard board with relay, noisy and trigger bits: armed, relay
    // on, noisy trigger; the standard board's trigger bit does not count.
    primary_phy_combine_status(kTrigBoard, 0x01);
    primary_phy_combine_status(0, 0x4A);
    EXPECT_EQ(dml_get_arm_state(), 1);
    EXPECT_EQ(dml_get_relay_state(), 1);
    EXPECT_EQ(dml_get_noisy_trig_status(), 1);
    EXPECT_EQ(dml_get_trig_status(), 0);
    primary_phy_combine_status(0, 0);
    primary_phy_combine_status(kTrigBoard, 0);
    EXPECT_EQ(dml_get_arm_state(), 0);
}

// Without a trigger board, arming and the software trigger go to every board.
TEST_F(BoardControl_, WithoutTriggerBoardEveryBoardIsArmedAndTriggered)
{
    LogCapture log;
    dml_set_trig_board(-1);
    ASSERT_EQ(primary_phy_set_arm_state(1), 0);
    EXPECT_EQ(dml_get_arm_state(), 1);
    EXPECT_TRUE(log.contains("phy: set_arm_state(1) to all\n"));
    for (int b = 0; b < kBoards; ++b) {
        const std::string to = "-> 0" + std::to_string(b) + ": ";
        EXPECT_EQ(log.count(to + "arm (0x1c)"), 1u) << b;
        EXPECT_TRUE(log.contains("phy: Arm 1 sent to to " + std::to_string(b) + "\n")) << b;
    }
    EXPECT_EQ(primary_phy_trig(), 0);
    EXPECT_EQ(dml_get_trig_status(), 1);
    for (int b = 0; b < kBoards; ++b)
        EXPECT_EQ(log.count("-> 0" + std::to_string(b) + ": trig (0x1b)"), 1u) << b;
    ASSERT_EQ(primary_phy_set_arm_state(0), 0);
    EXPECT_EQ(dml_get_arm_state(), 0);
    dml_set_trig_board(kTrigBoard);
}

// Arming that no poll confirms is reported as what the boards show, with a warning.
TEST_F(BoardControl_, UnconfirmedArmReportsWhatTheBoardsShow)
{
    LogCapture log;
    for (int b = 0; b < kBoards; ++b)
        g_sim->command("fault " + std::to_string(b) + " noarm");
    ASSERT_EQ(primary_phy_set_arm_state(1), 0);
    EXPECT_EQ(dml_get_arm_state(), 0);
    EXPECT_TRUE(log.contains("phy: arm state 1 not confirmed by the boards, taking 0\n"));
    g_sim->command("clear all");
    ASSERT_EQ(primary_phy_set_arm_state(0), 0);
}

// A board holds the instrument's arm while it shows ARM or SAMPLING, or the shot it triggered
// for; relay, early and noisy trigger and the aux-arm input say nothing about it.
TEST_F(BoardControl_, BoardHoldsTheArmByItsStatusWord)
{
    const struct {
        uint32_t word;
        bool holds;
    } cases[] = {
        {0x00, false}, {0x08, false}, {0x20, false}, {0x40, false}, {0x80, false}, {0xE8, false},
        {0x01, true},  {0x04, true},  {0x05, true},  {0x02, true},  {0x10, true},  {0x11, true},
        {0x37, true},  {0x0C, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(primary_phy_board_holds_arm(c.word), c.holds) << std::hex << c.word;
}

// While the instrument is armed, a board that restarts, drops its arm or whose control connection
// is made anew has lost the arm for the whole instrument: the arm state goes to 0 although the
// trigger board still shows ARM, and stays 0 until the next arm sequence, which arms whole again.
TEST_F(BoardControl_, ArmLostByAnyBoardWhileArmedIsTheInstrumentsLostArm)
{
    const struct {
        const char* fault;  // boardsim command
        const char* line;   // the server's log line
        bool trigger_board_armed;  // the trigger board still shows ARM afterwards
    } cases[] = {
        {"reset 0", "phy(0): connection lost while armed: the arm is lost\n", true},
        {"fault 1 noarm", "phy(1): status 000000", true},
        {"drop 0", "phy(0): connection lost while armed: the arm is lost\n", true},
        {"reset 2", "phy(2): connection lost while armed: the arm is lost\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        LogCapture log;
        ASSERT_EQ(primary_phy_set_arm_state(1), 0);
        // Polls of every board pass while all of them hold the arm.
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(dml_get_arm_state(), 1);
        EXPECT_EQ(dml_get_arm_lost(), 0);
        ASSERT_EQ(g_sim->command(c.fault), "ok");
        EXPECT_TRUE(Eventually([] { return dml_get_arm_lost() == 1; }, 3000));
        EXPECT_EQ(dml_get_arm_state(), 0);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_TRUE(Eventually(all_online, 10000));
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ((g_sim->statusWord(kTrigBoard) & SECONDARY_ARM) != 0, c.trigger_board_armed);
        EXPECT_EQ(dml_get_arm_state(), 0) << "the boards' polls do not bring the arm back";

        g_sim->command("clear all");
        ASSERT_EQ(primary_phy_set_arm_state(0), 0);
        EXPECT_EQ(dml_get_arm_lost(), 0);
        ASSERT_EQ(primary_phy_set_arm_state(1), 0);
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(dml_get_arm_state(), 1) << "armed again, whole";
        for (int b = 0; b < kBoards; ++b)
            EXPECT_EQ(g_sim->statusWord(b) & 0x05u, 0x05u) << b;
        ASSERT_EQ(primary_phy_set_arm_state(0), 0);
    }
    // Disarmed, a board may come and go as it likes.
    LogCapture log;
    restart_board(0);
    EXPECT_FALSE(log.contains("the arm is lost")) << log.text();
    EXPECT_EQ(dml_get_arm_lost(), 0);
}

// Both kinds of channel board behind the trigger board: one that shows the instrument's arm line
// and one that shows only an arm of its own, which it is never sent. The arm holds on either; a
// board that restarts while armed loses it, naming the board; a board that does not take the arm
// fails the arm, naming the board, where it was sent the arm (the trigger board) or is known from
// an earlier arm to show the arm line.
TEST_F(BoardControl_, ArmHeldLostAndRefusedOnBothKindsOfChannelBoard)
{
    const struct {
        bool own;           // the channel boards show only an arm of their own
        const char* fault;  // boardsim command: before the arm, or while armed
        bool while_armed;
        int board;          // the board named, -1 none
    } cases[] = {
        {true, nullptr, false, -1},       {true, "reset 0", true, 0},  {true, "fault 1 noarm", true, -1},
        {true, "fault 2 noarm", false, 2}, {false, nullptr, false, -1}, {false, "fault 0 noarm", false, 0},
        {false, "fault 2 noarm", false, 2}, {false, "reset 1", true, 1},
    };
    bool own = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.own ? "own " : "bus ") + (c.fault ? c.fault : "no fault"));
        if (c.own != own) {
            // Boards of the other kind: connected anew, as a board put in place would be.
            own = c.own;
            g_sim->setOwnArm(-1, own);
            restart_board(0);
            restart_board(1);
        }
        // An arm without faults first: the boards that show the arm line are known from it.
        ASSERT_EQ(primary_phy_set_arm_state(1), 0);
        ASSERT_EQ(dml_get_arm_state(), 1);
        for (int b = 0; b < kBoards; ++b)
            EXPECT_EQ((g_sim->statusWord(b) & SECONDARY_ARM) != 0, b == kTrigBoard || !own) << b;
        ASSERT_EQ(primary_phy_set_arm_state(0), 0);
        if (c.fault && !c.while_armed) {
            ASSERT_EQ(g_sim->command(c.fault), "ok");
        }
        ASSERT_EQ(primary_phy_set_arm_state(1), 0);
        if (c.fault && c.while_armed) {
            EXPECT_EQ(dml_get_arm_state(), 1);
            ASSERT_EQ(g_sim->command(c.fault), "ok");
        }
        if (c.board >= 0) {
            EXPECT_TRUE(Eventually([] { return dml_get_arm_state() == 0; }, 3000));
        }
        std::this_thread::sleep_for(milliseconds(700));
        EXPECT_EQ(dml_get_arm_state(), c.board < 0 ? 1 : 0);
        EXPECT_EQ(dml_get_arm_lost(), c.board < 0 ? 0 : 1);
        for (int b = 0; b < kBoards; ++b)
            EXPECT_EQ(primary_phy_board_arm_failed(b), b == c.board) << b;
        g_sim->command("clear all");
        ASSERT_EQ(primary_phy_set_arm_state(0), 0);
        for (int b = 0; b < kBoards; ++b)
            EXPECT_FALSE(primary_phy_board_arm_failed(b)) << "a disarm with no shot forgets it: " << b;
        ASSERT_TRUE(Eventually(all_online, 10000));
    }
    g_sim->setOwnArm(-1, false);
}

TEST_F(BoardControl_, ConfigurationTexts)
{
    std::vector<char> buffer(60000);
    int length = int(buffer.size());
    ASSERT_EQ(primary_phy_get_config(0, buffer.data(), &length), 0);
    std::string original(buffer.data(), size_t(length));
    EXPECT_NE(original.find("KestraneConfiguration"), std::string::npos);
    length = 100;
    ASSERT_EQ(primary_phy_get_config(0, buffer.data(), &length), 0);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(std::string(buffer.data(), 100), original.substr(0, 100));

    const std::string text = "<?xml version=\"1.0\"?><board/>";
    EXPECT_EQ(primary_phy_set_config(1, text.data(), int(text.size())), 0);
    length = int(buffer.size());
    ASSERT_EQ(primary_phy_get_config(1, buffer.data(), &length), 0);
    EXPECT_EQ(std::string(buffer.data(), size_t(length)), text);

    std::string big(59993, 'x');
    EXPECT_EQ(primary_phy_set_config(1, big.data(), int(big.size())), -2);
    EXPECT_EQ(primary_phy_set_config(1, big.data(), 60001), -4);
    EXPECT_EQ(primary_phy_set_config(3, text.data(), int(text.size())), -3);
    length = 60001;
    EXPECT_EQ(primary_phy_get_config(0, buffer.data(), &length), -4);
    EXPECT_EQ(primary_phy_set_config(1, original.data(), int(original.size())), 0);

    // A board that refuses the text: not reported as stored.
    g_sim->command("fault 1 status 1 4 proc 39 times 1");
    EXPECT_EQ(primary_phy_set_config(1, text.data(), int(text.size())), -4);
}

TEST_F(BoardControl_, TestRegistersAndDipSwitch)
{
    uint32_t value = 0;
    for (int b = 0; b < kBoards; ++b) {
        ASSERT_EQ(primary_phy_test_get_dip_switch(b, &value), 0);
        EXPECT_EQ(value, 0x10u + uint32_t(b));
    }
    ASSERT_EQ(primary_phy_test_get_register(1, 0x40, &value), 0);
    EXPECT_EQ(value, 0x40u ^ 0xA5A50000u);
    EXPECT_EQ(primary_phy_test_set_register(1, 0x40, 0x1234), 0);
    ASSERT_EQ(primary_phy_test_get_register(1, 0x40, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(primary_phy_test_get_dip_switch(3, &value), -3);

    // A DIP switch answer of 2 bytes, or a failure answer after a good one: no value.
    g_sim->command("fault 0 len 2 proc 42 times 1");
    EXPECT_EQ(primary_phy_test_get_dip_switch(0, &value), -4);
    ASSERT_EQ(primary_phy_test_get_dip_switch(0, &value), 0);
    g_sim->command("fault 0 status 1 9 proc 42 times 1");
    EXPECT_EQ(primary_phy_test_get_dip_switch(0, &value), -4);
}

// Several requests outstanding on every board at once, each answered to its own waiter.
TEST_F(BoardControl_, ConcurrentRequestsMatchTheirAnswers)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                int b = (t + i) % kBoards;
                uint32_t reg = uint32_t(t * 100 + i), value = 0;
                if (primary_phy_test_get_register(b, reg, &value) != 0 || value != (reg ^ 0xA5A50000u))
                    ++wrong;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(BoardControl_, LateAnswerTimesOutAndStillReachesTheRecord)
{
    LogCapture log;
    g_sim->command("fault 1 delay 400 proc 15 times 1");
    if (BoardRecord* r = dml_lock_board(1)) {
        r->noise_period_status = 99;
        dml_unlock_board();
    }
    BoardRequest* r = primary_trx_new_request(1);
    primary_proto_build_get_noise_sample_period(&r->message);
    EXPECT_EQ(primary_trx(r, 150), -5);
    EXPECT_TRUE(log.contains("primary_trx: Time-out waiting for response from 1\n"));
    EXPECT_TRUE(Eventually([] {
        BoardRecord* rec = dml_lock_board(1);
        uint32_t st = rec->noise_period_status;
        dml_unlock_board();
        return st == 0;
    }));
}

TEST_F(BoardControl_, SplitHeadersAreReadWhole)
{
    g_sim->command("fault 0 split proc 42 times 5");
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(primary_phy_test_get_dip_switch(0, &value), 0);
        EXPECT_EQ(value, 0x10u);
    }
    EXPECT_EQ(state_of(0), PHY_RUNNING);
}

// Garbage or a stall on one board: the other boards keep answering; the bad board is closed,
// reconnected and initialised again.
TEST_F(BoardControl_, GarbageOrStallOnOneBoardLeavesTheOthersWorking)
{
    primary_link_set_stall_timeout(500);
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            g_sim->sendGarbage(1, 500);
        else
            g_sim->sendHeaderAndStall(1);
        uint32_t value = 0;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(primary_phy_test_get_dip_switch(0, &value), 0) << round;
            EXPECT_EQ(primary_phy_test_get_dip_switch(kTrigBoard, &value), 0) << round;
        }
        EXPECT_TRUE(Eventually([] { return state_of(1) != PHY_RUNNING; }, 3000)) << round;
        EXPECT_TRUE(Eventually(all_online, 10000)) << round;
    }
}

// Three status polls in a row without an answer restart the board (an error answer shows it
// alive and does not count).
TEST_F(BoardControl_, UnansweredStatusPollsRestartTheBoard)
{
    LogCapture log;
    g_sim->command("fault 0 noanswer proc 25 times 3");
    EXPECT_TRUE(Eventually([&] { return log.contains("phy(0): status polls keep failing, reconnecting\n"); },
                           4 * BOARD_ANSWER_TIMEOUT_MS));
    EXPECT_TRUE(Eventually([] { return state_of(0) != PHY_RUNNING; }, 2000));
    EXPECT_TRUE(Eventually(all_online, 10000));
    // The board is reconnected once: the connection just opened is not dropped again by the
    // loss that the reconnect itself reported.
    EXPECT_EQ(log.count("Connecting to secondary 0\n"), 1u);
    EXPECT_EQ(log.count("-> 00: get protocol version (0x01)"), 1u);
}

// A board back on the network is initialised again with a data connection of its own: the one
// from before, which the board closed, is not kept.
TEST_F(BoardControl_, DroppedOrRestartedBoardComesBackOnline)
{
    restart_board(0);
    g_sim->setBoardUp(kTrigBoard, false);
    EXPECT_TRUE(Eventually([] { return !primary_link_is_up(kTrigBoard); }, 3000));
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(state_of(kTrigBoard), PHY_NOT_CONNECTED);
    g_sim->setBoardUp(kTrigBoard, true);
    EXPECT_TRUE(Eventually(all_online, 10000));
    EXPECT_EQ(dml_get_trig_board(), kTrigBoard);
    for (int board : {0, kTrigBoard}) {
        // A live connection has nothing to read; a closed one reads its end.
        const int data = primary_link_data_socket(board);
        ASSERT_GE(data, 0) << board;
        char byte;
        EXPECT_EQ(recv(data, &byte, 1, MSG_PEEK | MSG_DONTWAIT), -1) << board;
        EXPECT_EQ(errno, EAGAIN) << board;
    }
}

// Every damaged configuration text gives the default calibration and the line that says so.
TEST_F(BoardControl_, DamagedCalibrationGivesDefaults)
{
    using boardsim::XmlVariant;
    const XmlVariant variants[] = {XmlVariant::NoSection, XmlVariant::NotXml, XmlVariant::PhysicalChannels13,
                                   XmlVariant::TwoAttributePref, XmlVariant::ZeroScale, XmlVariant::Oversize,
                                   XmlVariant::Normal};
    for (XmlVariant v : variants) {
        SCOPED_TRACE(boardsim::xmlVariantName(v));
        LogCapture log;
        g_sim->setConfigVariant(0, v);
        if (v == XmlVariant::Normal)  // a failure answer to the configuration request
            g_sim->command("fault 0 status 1 2 proc 40 times 1");
        restart_board(0);
        EXPECT_TRUE(log.contains("phy(0): Bad calibration data, using default\n"));
        EXPECT_EQ(dml_get_calibration_offset(3, 1, 2), 0);
        EXPECT_EQ(dml_get_calibration_scale(3, 1, 2), 1.0);
        EXPECT_EQ(dml_get_calibration_offset(13, 1, 2), -boardsim::dcOffset(1, 1, 1, 2)) << "board 1 untouched";
    }
    // Channel counts that disagree are only reported.
    {
        LogCapture log;
        g_sim->setConfigVariant(0, XmlVariant::LogicalBelowPhysical);
        restart_board(0);
        EXPECT_TRUE(log.contains("phy(0): Physical number of channels > logical\n"));
        EXPECT_FALSE(log.contains("phy(0): Bad calibration data, using default\n"));
        EXPECT_EQ(dml_get_calibration_offset(3, 1, 2), -boardsim::dcOffset(0, 3, 1, 2));
    }
    g_sim->setConfigVariant(0, XmlVariant::Normal);
    restart_board(0);
    EXPECT_EQ(dml_get_calibration_offset(3, 1, 2), -boardsim::dcOffset(0, 3, 1, 2));
}

} // namespace
