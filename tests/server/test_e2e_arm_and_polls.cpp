// Arming and status polls with scripted boards (own network namespace for the client port): a
// standard board, the trigger board, a board that never answers its address and another
// standard board. The answer to
// SET_ARM_STATE comes from the trigger board's own bits and from boards whose link is up, and
// GET_ARM_STATE agrees with it; a standard board that drops the arm it took from the bus makes
// GET_ARM_STATE 0; status polls count against a board only when they time out, so error answers
// do not restart it and the never-connected board is not "reconnected" at every arm.
#include "ScriptedInstrumentBoard.h"

#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/primary_log.h"
#include "server/ps.h"

#include "SimulatedBoards.h"

#include "support/Eventually.h"
#include "support/SocketIo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using quarlo_test::Eventually;
using LogCapture = quarlo_test::QuietLogCapture;
using Bytes = std::vector<std::uint8_t>;

ScriptedInstrumentBoard* g_standard = nullptr;
ScriptedInstrumentBoard* g_trigger = nullptr;
ScriptedInstrumentBoard* g_last = nullptr;  // a standard board after the one never connected
constexpr int kNeverConnected = 2;

void ShowTheBusArm();

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        primary_log_set_masks(quarlo_test::kQuietLevelMask, 0xFFFFFFFF);
        std::atexit(quarlo_test::EndWithoutDestructors);
        dml_init();
        g_standard = new ScriptedInstrumentBoard(1, false, 12);
        g_trigger = new ScriptedInstrumentBoard(2, true, 4);
        g_last = new ScriptedInstrumentBoard(3, false, 12);
        ASSERT_TRUE(quarlo_test::StartServerWithBoards({g_standard, g_trigger, nullptr, g_last}));
        ASSERT_EQ(dml_get_trig_board(), 1);
        ShowTheBusArm();
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

// The standard boards take the arm over the instrument's bus, never through an arm request of
// their own: they are played as showing it.
void ShowTheBusArm()
{
    g_standard->shows_arm = true;
    g_last->shows_arm = true;
}

// One request over a fresh client connection; the answer's payload (empty when none came).
Bytes Request(std::uint16_t code, const Bytes& payload = {})
{
    const int fd = quarlo_test::ConnectLoopback(PS_PORT);
    if (fd < 0)
        return {};
    Bytes message(ClientMessageHeader::SIZE + payload.size());
    ClientMessageHeader header;
    header.command = code;
    header.length = std::uint32_t(payload.size());
    header.Encode(message.data());
    std::copy(payload.begin(), payload.end(), message.begin() + ClientMessageHeader::SIZE);
    Bytes answer;
    std::uint8_t head[ClientMessageHeader::SIZE];
    if (quarlo_test::SendAll(fd, message.data(), message.size()) &&
        quarlo_test::ReceiveAllWithin(fd, head, sizeof head, 10000)) {
        answer.resize(ClientMessageHeader::Decode(head).length);
        if (!quarlo_test::ReceiveAllWithin(fd, answer.data(), answer.size(), 10000))
            answer.clear();
    }
    close(fd);
    return answer;
}

class Arming : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_trigger->arms = true;
        ShowTheBusArm();
        Request(SET_ARM_STATE, {0});
    }
};

// The answer to SET_ARM_STATE 1, then GET_ARM_STATE at once and after the status polls have run.
struct ArmReadings {
    Bytes answer, at_once, later;
};

ArmReadings Arm(int later_ms = 500)
{
    ArmReadings r;
    r.answer = Request(SET_ARM_STATE, {1});
    r.at_once = Request(GET_ARM_STATE);
    std::this_thread::sleep_for(std::chrono::milliseconds(later_ms));
    r.later = Request(GET_ARM_STATE);
    return r;
}

// The arm goes to the trigger board alone, so a standard board may show it or not: the arm holds
// at once and after seven status polls whether both, one or none of them show it, with the
// never-connected board offline. The boards are connected anew first, so that none is known from
// an earlier arm to show the arm line.
TEST_F(Arming, ArmHoldsWhetherOrNotTheStandardBoardsShowIt)
{
    for (ScriptedInstrumentBoard* b : {g_standard, g_last}) {
        const int connections = b->control().connections();
        b->control().drop_connection();
        ASSERT_TRUE(Eventually([&] { return b->control().connections() > connections; }, 5000));
    }
    ASSERT_TRUE(Eventually([] { return primary_phy_control(0)->state.load() == PHY_RUNNING &&
                                       primary_phy_control(3)->state.load() == PHY_RUNNING; },
                           10000));
    ASSERT_FALSE(primary_link_is_up(kNeverConnected));
    const struct {
        const char* name;
        bool standard, last;  // shows ARM
    } cases[] = {{"none shows it", false, false}, {"one shows it", true, false}, {"both show it", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_standard->shows_arm = c.standard;
        g_last->shows_arm = c.last;
        const ArmReadings r = Arm(700);
        EXPECT_EQ(r.answer, Bytes{1});
        EXPECT_EQ(r.at_once, Bytes{1});
        EXPECT_EQ(r.later, Bytes{1});
        EXPECT_EQ(Request(SET_ARM_STATE, {0}), Bytes{0});
    }
}

// A standard board after the trigger board that is offline does not turn an armed trigger
// board into a disarmed answer.
TEST_F(Arming, OfflineBoardAfterTheTriggerBoardLeavesTheAnswerArmed)
{
    ASSERT_FALSE(primary_link_is_up(kNeverConnected));
    const ArmReadings r = Arm();
    EXPECT_EQ(r.answer, Bytes{1});
    EXPECT_EQ(r.at_once, Bytes{1});
    EXPECT_EQ(r.later, Bytes{1});
}

// A trigger board that did not arm is not outvoted by a standard board showing ARM.
TEST_F(Arming, TriggerBoardThatDidNotArmIsAnsweredDisarmed)
{
    g_trigger->arms = false;
    g_standard->shows_arm = true;
    g_last->shows_arm = true;
    const ArmReadings r = Arm();
    EXPECT_EQ(r.answer, Bytes{0});
    EXPECT_EQ(r.at_once, Bytes{0});
    EXPECT_EQ(r.later, Bytes{0});
}

// A standard board that drops the arm while the instrument is armed: the instrument no longer
// holds it, whatever the trigger board shows, until it is armed again.
TEST_F(Arming, StandardBoardThatDropsTheArmIsAnsweredDisarmed)
{
    ASSERT_EQ(Arm().later, Bytes{1});
    g_last->shows_arm = false;
    EXPECT_TRUE(Eventually([] { return Request(GET_ARM_STATE) == Bytes{0}; }, 3000));
    g_last->shows_arm = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Request(GET_ARM_STATE), Bytes{0});
    EXPECT_EQ(Request(SET_ARM_STATE, {0}), Bytes{0});
    EXPECT_EQ(Arm().later, Bytes{1});
}

// Arming polls every board; the board that never connected fails each of those polls without
// a time-out and is not taken for a board whose polls keep failing.
TEST_F(Arming, NeverConnectedBoardIsNotReconnectedAtEveryArm)
{
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Request(SET_ARM_STATE, {1}), Bytes{1});
        EXPECT_EQ(Request(SET_ARM_STATE, {0}), Bytes{0});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(log.contains("status polls keep failing")) << log.text();
}

// A board that answers its status polls with an error code is alive: it keeps its connection.
TEST(StatusPolls, ErrorAnswersDoNotRestartTheBoard)
{
    LogCapture log;
    const int connections = g_standard->control().connections();
    g_standard->status_answer = ScriptedInstrumentBoard::StatusAnswer::Error;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // some fifteen polls
    g_standard->status_answer = ScriptedInstrumentBoard::StatusAnswer::Word;
    EXPECT_EQ(g_standard->control().connections(), connections);
    EXPECT_FALSE(log.contains("status polls keep failing")) << log.text();
    EXPECT_EQ(primary_phy_control(0)->state.load(), PHY_RUNNING);
}

}  // namespace
