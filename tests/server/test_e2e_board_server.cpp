// The boards through the whole server: the board simulator, board control and the client
// protocol server in one process (own network namespace, fixed ports), driven through the
// driver library as the operator's program drives it: online status, board identity, arming,
// triggering and the boards' status bits, configuration texts, test registers, a restarted board.
#include "common/KestraneConstants.h"
#include "driver/kestrane.h"
#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy_control.h"
#include "server/primary_proto.h"
#include "server/primary_trx.h"
#include "server/ps.h"
#include "sim/BoardSimulator.h"

#include "SimulatedBoards.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
constexpr int kBoards = quarlo_test::kSimulatedBoards;
constexpr int kTrigBoard = 2;

boardsim::BoardSimulator* g_sim = nullptr;

using quarlo_test::Eventually;

int driver_status()
{
    int boards = -1;
    return getStatus(&boards);
}

std::atomic<int> g_ext_arm_calls{0};
std::atomic<int> g_ext_arm_active{-1};
void on_ext_arm(int active)
{
    g_ext_arm_active.store(active);
    ++g_ext_arm_calls;
}

bool online() { return (driver_status() & int(STATUS_BOARDS_ONLINE)) != 0; }

bool all_running()
{
    for (int b = 0; b < kBoards; ++b)
        if (primary_phy_control(b)->state.load() != PHY_RUNNING)
            return false;
    return true;
}

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        primary_log_set_masks(quarlo_test::kQuietLevelMask, 0xFFFFFFFF);
        std::atexit(quarlo_test::EndWithoutDestructors);
        dml_init();
        ASSERT_NO_FATAL_FAILURE(quarlo_test::StartSimulatorAndLink(&g_sim));
        ASSERT_EQ(ps_start(), 0);
        ASSERT_EQ(primary_phy_init(), kBoards);
        ASSERT_TRUE(openDeviceDriver());
        ASSERT_TRUE(Eventually([] { return online() && all_running(); }, 10000)) << "boards not online";
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class BoardsThroughServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_sim, nullptr);
        g_sim->command("clear all");
        ASSERT_TRUE(Eventually([] { return online() && all_running(); }, 10000));
    }
};

TEST_F(BoardsThroughServer, BoardsOnlineWithTheirIdentity)
{
    int boards = 0;
    EXPECT_TRUE(getStatus(&boards) & int(STATUS_BOARDS_ONLINE));
    EXPECT_EQ(boards, kBoards);
    int ch = 0, err = -1, trig = -1;
    EXPECT_EQ(getBoardStatus(kTrigBoard, &ch, &err, &trig), int(BOARD_LINK_UP | BOARD_IS_TRIG_BOARD));
    EXPECT_EQ(ch, 4);
    EXPECT_EQ(getBoardStatus(0, &ch, &err, &trig), int(BOARD_LINK_UP));
    EXPECT_EQ(ch, 12);
    EXPECT_EQ(getNumberOfChannels(), 28);
    char serial[64] = {};
    getBoardSerial(1, serial, sizeof serial);
    EXPECT_EQ(std::string(serial), boardsim::boardSerial(1));
}

TEST_F(BoardsThroughServer, ArmTriggerAndStatusBits)
{
    g_sim->forceStatusBits(0, SECONDARY_EARLY_TRIG, true);
    g_sim->forceStatusBits(1, SECONDARY_NOISY_TRIG, true);
    EXPECT_TRUE(Eventually([] {
        int s = driver_status();
        return (s & int(STATUS_EARLY_TRIG)) && (s & int(STATUS_NOISY_TRIG));
    }));
    g_sim->forceStatusBits(0, SECONDARY_EARLY_TRIG, false);
    g_sim->forceStatusBits(1, SECONDARY_NOISY_TRIG, false);
    EXPECT_TRUE(Eventually([] { return (driver_status() & int(STATUS_EARLY_TRIG | STATUS_NOISY_TRIG)) == 0; }));

    setArmState(true);
    EXPECT_TRUE(getArmState());
    EXPECT_FALSE(getTrigStatus());
    trig();
    EXPECT_TRUE(getTrigStatus());
    EXPECT_TRUE(Eventually([] { return g_sim->shotNumber() > 0; }));
    setArmState(false);
    EXPECT_FALSE(getArmState());

    // The external arm input reaches the status word and the driver's arm-input callback.
    // The library's poller takes its first reading as the starting state; should that reading
    // already see the raised line, lowering and raising it again gives the change.
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, on_ext_arm);
    bool reported = false;
    for (int attempt = 0; attempt < 3 && !reported; ++attempt) {
        g_sim->setAuxArmInput(true);
        EXPECT_TRUE(Eventually([] { return (driver_status() & int(STATUS_AUX_ARM_IN)) != 0; }));
        reported = Eventually([] { return g_ext_arm_active.load() == 1; }, 1000);
        if (!reported) {
            g_sim->setAuxArmInput(false);
            EXPECT_TRUE(Eventually([] { return (driver_status() & int(STATUS_AUX_ARM_IN)) == 0; }));
        }
    }
    EXPECT_TRUE(reported);
    g_sim->setAuxArmInput(false);
    EXPECT_TRUE(Eventually([] { return (driver_status() & int(STATUS_AUX_ARM_IN)) == 0; }));
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
}

TEST_F(BoardsThroughServer, ConfigurationAndTestRegisters)
{
    std::vector<char> text(60000);
    int size = int(text.size());
    ASSERT_TRUE(getBoardConfiguration(0, text.data(), &size));
    std::string original(text.data(), size_t(size));
    EXPECT_NE(original.find("KestraneConfiguration"), std::string::npos);
    const std::string replacement = "<?xml version=\"1.0\"?><board/>";
    EXPECT_TRUE(setBoardConfiguration(0, replacement.data(), unsigned(replacement.size())));
    size = int(text.size());
    ASSERT_TRUE(getBoardConfiguration(0, text.data(), &size));
    EXPECT_EQ(std::string(text.data(), size_t(size)), replacement);
    EXPECT_TRUE(setBoardConfiguration(0, original.data(), unsigned(original.size())));

    // A board serving more than the server keeps of a configuration: the answer is cut at
    // 32768 bytes, the length the command promises.
    g_sim->setConfigVariant(1, boardsim::XmlVariant::Oversize);
    size = int(text.size());
    ASSERT_TRUE(getBoardConfiguration(1, text.data(), &size));
    EXPECT_EQ(size, 32768);
    g_sim->setConfigVariant(1, boardsim::XmlVariant::Normal);

    EXPECT_EQ(testGetDIPSwitch(1), 0x11);
    EXPECT_TRUE(testSetRegister(2, 0x30, 4711));
    int value = 0;
    EXPECT_TRUE(testGetRegister(2, 0x30, &value));
    EXPECT_EQ(value, 4711);
}

// Channel boards that show only an arm of their own (the arm goes to the trigger board alone):
// the arm state reads 1 at once and 0.7 s later, also with a channel board offline; a channel
// board that restarts while armed loses the arm, and the status tells which board.
TEST_F(BoardsThroughServer, ArmHeldOnChannelBoardsThatShowNoArm)
{
    auto flags_of = [](int board) {
        int ch = 0, err = 0, trig = 0;
        return getBoardStatus(board, &ch, &err, &trig);
    };
    // The channel boards swapped for boards of that kind: connected anew.
    g_sim->setOwnArm(-1, true);
    for (int b : {0, 1}) {
        g_sim->resetBoard(b);
        ASSERT_TRUE(Eventually([b] { return primary_phy_control(b)->state.load() != PHY_RUNNING; }, 2000));
    }
    ASSERT_TRUE(Eventually([] { return online() && all_running(); }, 10000));
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "board 1 offline" : "every board online");
        if (offline) {
            g_sim->setBoardUp(1, false);
            ASSERT_TRUE(Eventually([] { return !online(); }, 3000));
        }
        setArmState(true);
        EXPECT_TRUE(getArmState());
        std::this_thread::sleep_for(milliseconds(700));
        EXPECT_TRUE(getArmState());
        EXPECT_EQ(g_sim->statusWord(0) & SECONDARY_ARM, 0u);
        EXPECT_EQ(driver_status() & int(STATUS_ARM_LOST), 0);
        setArmState(false);
        EXPECT_FALSE(getArmState());
    }
    g_sim->setBoardUp(1, true);
    ASSERT_TRUE(Eventually([] { return online() && all_running(); }, 10000));

    setArmState(true);
    ASSERT_TRUE(getArmState());
    g_sim->resetBoard(0);
    EXPECT_TRUE(Eventually([] { return !getArmState(); }, 3000));
    EXPECT_NE(driver_status() & int(STATUS_ARM_LOST), 0);
    EXPECT_NE(flags_of(0) & int(BOARD_ARM_LOST), 0);
    EXPECT_EQ(flags_of(1) & int(BOARD_ARM_LOST), 0);
    EXPECT_EQ(flags_of(kTrigBoard) & int(BOARD_ARM_LOST), 0);
    setArmState(false);
    EXPECT_EQ(driver_status() & int(STATUS_ARM_LOST), 0) << "a disarm with no shot forgets it";
    g_sim->setOwnArm(-1, false);
    ASSERT_TRUE(Eventually([] { return online() && all_running(); }, 10000));
}

TEST_F(BoardsThroughServer, RestartedBoardComesBackOnline)
{
    g_sim->setBoardUp(1, false);
    EXPECT_TRUE(Eventually([] { return !online(); }, 3000));
    int ch = 0, err = 0, trig = 0;
    EXPECT_EQ(getBoardStatus(1, &ch, &err, &trig) & int(BOARD_LINK_UP), 0);
    g_sim->setBoardUp(1, true);
    EXPECT_TRUE(Eventually([] { return online() && all_running(); }, 10000));
    // Whether it lost an arm on the way depends on the shot taken before; its link is up.
    EXPECT_EQ(getBoardStatus(1, &ch, &err, &trig) & ~int(BOARD_ARM_LOST), int(BOARD_LINK_UP));
}

} // namespace
