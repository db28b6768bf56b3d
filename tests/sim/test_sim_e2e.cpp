// The boardsim program behind the real primary, driven through the real libkestrane.so as the
// operator's program drives it (own network namespace, the boards' fixed addresses): the
// aux-arm input in both modes, which trigger input modes a fired shot triggers in, and the
// sampling state from the arm to the end of the shot's recording.
#include "common/KestraneConstants.h"
#include "driver/kestrane.h"

#include "support/Eventually.h"
#include "support/ScopedTempDir.h"
#include "support/WaitForDriver.h"
#include "tests/sim/ChildProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#ifndef QUARLO_PRIMARY_BIN
#error "the test needs the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace {

using quarlo_test::Eventually;
using simtest::ChildProgram;

// Started once for every test: boardsim with two standard boards and the trigger board, then
// primary with a primary.ini naming them, then the driver library connected to primary.
struct Chain {
    quarlo_test::ScopedTempDir dir{"quarlo-sim-e2e"};
    std::unique_ptr<ChildProgram> boardsim, primary;
};
Chain* g_chain = nullptr;

bool online() { return (getStatus(nullptr) & int(STATUS_BOARDS_ONLINE)) != 0; }
bool auxArmIn() { return (getStatus(nullptr) & int(STATUS_AUX_ARM_IN)) != 0; }

class ChainEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_chain = new Chain;
        g_chain->boardsim = std::make_unique<ChildProgram>(
            QUARLO_BOARDSIM_BIN,
            std::vector<std::string>{"--boards", "std,std,trig", "--quiet", "--max-record", "0.3"});
        std::string line;
        ASSERT_TRUE(g_chain->boardsim->lineStartingWith("boardsim: ready", line));
        const std::string dir = g_chain->dir.path.string();
        std::ofstream(dir + "/primary.ini") << "Board 127.0.0.2\nBoard 127.0.0.3\nBoard 127.0.0.4\n";
        ChildProgram::Options options;
        options.dir = dir;
        options.env = {{"PRIMARY_SERIAL_DIR", dir}};  // no serial ports: no GPS receiver
        options.outputFile = dir + "/primary.out";
        g_chain->primary = std::make_unique<ChildProgram>(QUARLO_PRIMARY_BIN, std::vector<std::string>{},
                                                          options);
        ASSERT_TRUE(quarlo_test::WaitForDriver()) << g_chain->primary->output();
        ASSERT_TRUE(Eventually(online, 20000)) << g_chain->primary->output();
    }
    void TearDown() override {
        closeDeviceDriver();
        delete g_chain;
        g_chain = nullptr;
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ChainEnvironment);

class SimThroughServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_chain, nullptr);
        ASSERT_TRUE(online());
    }
    static std::string say(const std::string& command) { return g_chain->boardsim->ask(command); }
};

std::atomic<int> g_extArmCalls{0};
std::atomic<int> g_extArmActive{-1};
void onExtArm(int active) {
    g_extArmActive.store(active);
    ++g_extArmCalls;
}

TEST_F(SimThroughServer, AuxArmInputIsReportedAsReadAndInvertedOnceForTheFallingEdge) {
    struct Step {
        int mode;
        bool line;
        bool statusBit;  // STATUS_AUX_ARM_IN as the server reports the board's bit
        int active;      // what the driver library's callback reports (-1: no call)
    } steps[] = {
        {ARM_INPUT_OFF, true, false, -1},  // mode 0: never set
        {ARM_INPUT_TTL_RISING, false, false, -1},  // the poller starts; its first state is not reported
        {ARM_INPUT_TTL_RISING, true, true, 1},
        {ARM_INPUT_TTL_RISING, false, false, 0},
        {ARM_INPUT_TTL_FALLING, false, false, 1},  // same line: only the library's inversion flips it
        {ARM_INPUT_TTL_FALLING, true, true, 0},
        {ARM_INPUT_TTL_FALLING, false, false, 1},
        {ARM_INPUT_OFF, true, false, -1},
    };
    int calls = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("mode " + std::to_string(s.mode) + " line " + std::to_string(s.line));
        setArmAuxInputMode(s.mode, s.mode != ARM_INPUT_OFF ? onExtArm : nullptr);
        ASSERT_EQ(say(s.line ? "auxin 1" : "auxin 0"), "ok");
        if (s.statusBit) {
            EXPECT_TRUE(Eventually(auxArmIn));
        } else {
            // A few status polls of the server and of the library's poller.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            EXPECT_FALSE(auxArmIn());
        }
        if (s.mode == ARM_INPUT_OFF) {
            // The library's poller may report once more what it read while its mode went to 0.
            calls = g_extArmCalls.load();
            continue;
        }
        if (s.active >= 0) {
            ++calls;
            EXPECT_TRUE(Eventually([&] { return g_extArmCalls.load() == calls; }));
            EXPECT_EQ(g_extArmActive.load(), s.active);
        }
        EXPECT_EQ(g_extArmCalls.load(), calls) << "one call per change";
    }
    ASSERT_EQ(say("auxin 0"), "ok");
}

TEST_F(SimThroughServer, FiredShotTriggersByTheTriggerInputMode) {
    struct Case {
        unsigned mode;  // of the driver interface
        int level;
        bool triggers;
    } cases[] = {
        {TRIG_INPUT_ANALOG, 40, true},        // the operator's default: the pulse crosses 40 %
        {TRIG_INPUT_ANALOG, 90, false},       // the 80 % pulse stays under 90 %
        {TRIG_INPUT_MANUAL, 0, false},        // manual: only the software trigger
        {TRIG_INPUT_TTL_FALLING, 0, true},
        {TRIG_INPUT_CHANNEL, 40, true},       // the trigger board's channel 0 carries the pulse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        int level = c.level;
        ASSERT_TRUE(setTrigInputMode(c.mode, &level));
        setArmState(true);
        ASSERT_TRUE(getArmState());
        // A status poll sent before the arm may still bring the last shot's latch for a moment.
        EXPECT_TRUE(Eventually([] { return !getTrigStatus(); }));
        const std::string reply = say("fire");
        EXPECT_EQ(reply.rfind(c.triggers ? "ok shot " : "ok not triggered: ", 0), 0u) << reply;
        if (c.triggers) {
            EXPECT_TRUE(Eventually(getTrigStatus));
        } else {
            EXPECT_FALSE(getTrigStatus());
            trig();
            // And a poll sent before the trigger may hide it for a moment.
            EXPECT_TRUE(Eventually(getTrigStatus)) << "the software trigger triggers in every mode";
        }
        setArmState(false);
        EXPECT_FALSE(getArmState());
    }
    int level = 40;
    setTrigInputMode(TRIG_INPUT_ANALOG, &level);
}

TEST_F(SimThroughServer, SamplingFromTheArmUntilTheShotIsRecorded) {
    // The noise monitor opened while armed watches live data only while the instrument says it
    // samples; the end of sampling after the shot tells the operator's program to fetch it.
    int level = 40;
    ASSERT_TRUE(setTrigInputMode(TRIG_INPUT_ANALOG, &level));
    EXPECT_TRUE(Eventually([] { return !getSamplingState(); }, 5000)) << "an earlier shot recorded";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        setArmState(true);
        EXPECT_TRUE(Eventually(getSamplingState)) << "sampling from the arm";
        EXPECT_TRUE(Eventually([] { return !getTrigStatus(); }));
        ASSERT_EQ(say("fire").rfind("ok shot ", 0), 0u);
        EXPECT_TRUE(Eventually(getTrigStatus));
        EXPECT_TRUE(Eventually([] { return !getSamplingState(); }, 5000)) << "the recording ends";
        EXPECT_TRUE(getArmState()) << "still armed until disarmed";
        EXPECT_TRUE(getTrigStatus()) << "the trigger stays latched";
        setArmState(false);
        EXPECT_FALSE(getSamplingState());
    }
}

}  // namespace
