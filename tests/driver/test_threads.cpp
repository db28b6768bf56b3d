// The driver from several threads: exchanges never interleave on the connection, and the
// external-arm polling thread reports the input's changes, stops on request and ends cleanly
// when the driver is closed under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

#include "DriverFixture.h"
#include "common/ClientCommands.h"
#include "support/Eventually.h"

namespace {

using namespace std::chrono_literals;

// Builds a text whose content depends on the round: round 0 starts "abc", round 3 starts "def".
// Rounds 26 apart share a text, so the round number sent in front of it still matters.
std::string ConfigText(int round)
{
    std::string text(1000, ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (round + i) % 26);
    return text;
}

using DriverThreads = DriverTest;

// One thread sends long configurations while the other makes short queries, all over the driver's
// single connection. If two exchanges mixed, a request would reach the server damaged or a caller
// would read the other thread's answer; the counters catch both.
TEST_F(DriverThreads, TwoThreadsExchangesNeverInterleave)
{
    constexpr int kRounds = 150;
    std::atomic<int> badPayloads{0};
    server->SetHandler([&](const ClientRequest& r) {
        switch (r.header.command) {
        case GET_STATUS:
            return ServerReply::Answer(r.header.command, Cat({U32(0x05), U32(3)}));
        case GET_BOARD_SW_VERSION: {
            // The answer names the board asked for, so an answer given to the wrong request shows
            // in its text. A payload that isn't four bytes long yields "board 99", which the
            // monitor, asking for 0 to 4, never accepts.
            const std::string text = "board " + std::to_string(r.payload.size() == 4 ? r.payload[0] : 99);
            ServerReply reply = ServerReply::Answer(r.header.command, Bytes(text.begin(), text.end()));
            reply.splitAfterHeader = true;
            return reply;
        }
        case SET_CONFIG: {
            // Only the first payload byte is read back, so the round has to stay below 256; here
            // it runs from 0 to 149. A payload of four bytes or fewer gives -1 and then fails the
            // length check.
            const int round = r.payload.size() > 4 ? r.payload[0] : -1;
            const std::string expected = ConfigText(round);
            // The length is compared first: the || stops there on a short payload, so begin() + 4
            // is formed only when 1004 bytes are present.
            if (r.payload.size() != 4 + expected.size() ||
                std::string(r.payload.begin() + 4, r.payload.end()) != expected)
                ++badPayloads;
            return ServerReply::Answer(r.header.command, U32(1));
        }
        default:
            return ServerReply::Answer(r.header.command);
        }
    });

    // Both client threads add to this counter, hence the atomic.
    std::atomic<int> wrongAnswers{0};
    std::thread configurer([&] {
        for (int i = 0; i < kRounds; ++i) {
            const std::string text = ConfigText(i % 200);
            if (!setBoardConfiguration(i % 200, text.data(), static_cast<unsigned>(text.size())))
                ++wrongAnswers;
        }
    });
    std::thread monitor([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Reset in each round, so a count left by the previous answer can't pass for a fresh
            // one.
            int boards = 0;
            if (getStatus(&boards) != 0x05 || boards != 3)
                ++wrongAnswers;
            char buf[32];
            getBoardSWVersion(i % 5, buf, sizeof buf);
            if (std::string(buf) != "board " + std::to_string(i % 5))
                ++wrongAnswers;
        }
    });
    // Both threads use the counters by reference and must have ended before the totals are read
    // and the locals go away.
    configurer.join();
    monitor.join();

    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(badPayloads.load(), 0);
    EXPECT_EQ(server->BadRequests(), 0);
    // Exact counts show that no request was lost or sent twice, even if the answers happened to
    // look right.
    EXPECT_EQ(server->CountOf(SET_CONFIG), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(server->CountOf(GET_STATUS), static_cast<std::size_t>(kRounds));
}

// What the callback received, in order.
struct CallbackLog {
    // Guards values, which the polling thread fills while the test thread reads and clears it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> values;

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        values.clear();
    }
    // Returns a copy made under the lock, so a test compares a fixed snapshot even if another
    // callback arrives meanwhile.
    std::vector<int> Values()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
    // Waits until the log holds at least n values in total, counted since Clear, not n new ones:
    // after WaitFor(1) the next change needs WaitFor(2). A value logged before the call counts
    // too, since the condition is tested before sleeping. Gives false after 20 seconds.
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return values.size() >= n; });
    }
};

// Global because the callback receives just the state and has no argument through which a test
// could pass its own log.
CallbackLog gCalls;

void OnExternalArm(int active)
{
    {
        std::lock_guard<std::mutex> lock(gCalls.mutex);
        gCalls.values.push_back(active);
    }
    // Notifies after the lock is released, so the woken test thread doesn't run straight into a
    // held mutex.
    gCalls.changed.notify_all();
}

class ExternalArmPolling : public DriverTest {
protected:
    // The log outlives each test and is emptied here. The handler loads flags on every status
    // request, so a test moves the input simply by storing a new value, which the next poll sees.
    void SetUp() override
    {
        DriverTest::SetUp();
        gCalls.Clear();
        server->SetHandler([this](const ClientRequest& r) {
            if (r.header.command == GET_STATUS)
                return ServerReply::Answer(r.header.command, Cat({U32(flags.load()), U32(1)}));
            return ServerReply::Answer(r.header.command);
        });
    }

    // Some tests close the driver, so it is opened again before the mode is switched off.
    // Switching off waits for the polling thread, which therefore can't outlast the fixture and
    // its server.
    void TearDown() override
    {
        if (openDeviceDriver())
            setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
        DriverTest::TearDown();
    }

    // Lets the thread take further turns (its starting read and at least `turns` polls).
    void WaitForPolls(std::size_t turns) { ASSERT_TRUE(server->WaitForCount(GET_STATUS, server->CountOf(GET_STATUS) + turns)); }

    std::atomic<std::uint32_t> flags{0};
};

TEST_F(ExternalArmPolling, RisingModeReportsEachChangeButNotTheStartingState)
{
    flags = STATUS_BOARDS_ONLINE | STATUS_AUX_ARM_IN;
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    // The starting read must have seen the input set before it is cleared below; otherwise the
    // cleared input would become the starting state and no change would be reported.
    WaitForPolls(2);
    EXPECT_TRUE(gCalls.Values().empty());

    flags = STATUS_BOARDS_ONLINE;
    // Each change is awaited before the next one is made: an input that flips and returns between
    // two polls would go unnoticed.
    ASSERT_TRUE(gCalls.WaitFor(1));
    flags = STATUS_BOARDS_ONLINE | STATUS_AUX_ARM_IN;
    ASSERT_TRUE(gCalls.WaitFor(2));
    // Two more polls give a repeated report the chance to show up before the whole list is
    // compared.
    WaitForPolls(2);
    EXPECT_EQ(gCalls.Values(), (std::vector<int>{0, 1}));
}

TEST_F(ExternalArmPolling, FallingModeReportsTheInputInverted)
{
    flags = STATUS_BOARDS_ONLINE; // input clear: active in the falling-edge mode
    setArmAuxInputMode(ARM_INPUT_TTL_FALLING, OnExternalArm);
    WaitForPolls(2);
    flags = STATUS_BOARDS_ONLINE | STATUS_AUX_ARM_IN;
    // In this mode a set input counts as inactive, so setting it reports 0 and clearing it reports
    // 1.
    ASSERT_TRUE(gCalls.WaitFor(1));
    flags = STATUS_BOARDS_ONLINE;
    ASSERT_TRUE(gCalls.WaitFor(2));
    EXPECT_EQ(gCalls.Values(), (std::vector<int>{0, 1}));
    EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_TTL_FALLING);
}

TEST_F(ExternalArmPolling, ModeChangeWhileTheInputStaysFlipsTheStateOnce)
{
    flags = STATUS_AUX_ARM_IN;
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    WaitForPolls(2);
    // The input stays set, but what was active under the rising mode is inactive under the falling
    // one. The running thread reports that as a single 0, and the three further polls must add
    // nothing.
    setArmAuxInputMode(ARM_INPUT_TTL_FALLING, OnExternalArm);
    ASSERT_TRUE(gCalls.WaitFor(1));
    WaitForPolls(3);
    EXPECT_EQ(gCalls.Values(), (std::vector<int>{0}));
}

TEST_F(ExternalArmPolling, SecondStartRunsNoSecondThread)
{
    flags = 0;
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    WaitForPolls(2);
    flags = STATUS_AUX_ARM_IN;
    ASSERT_TRUE(gCalls.WaitFor(1));
    WaitForPolls(3);
    EXPECT_EQ(gCalls.Values(), (std::vector<int>{1})); // two threads would report it twice
}

TEST_F(ExternalArmPolling, ModeOffReturnsOnlyAfterTheThreadHasEnded)
{
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    WaitForPolls(2);
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
    // Taken once the call has returned; if the thread were still finishing a poll, the count could
    // grow during the sleep.
    const std::size_t polls = server->CountOf(GET_STATUS);
    std::this_thread::sleep_for(300ms); // three poll periods: a live thread would poll again
    EXPECT_EQ(server->CountOf(GET_STATUS), polls);

    server->ClearRequests();
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr); // sends the mode again, nothing more
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.command, SET_ARM_AUX_INPUT_MODE);
    EXPECT_EQ(requests[0].payload, U32(0));
}

TEST_F(ExternalArmPolling, CloseWhileRunningEndsTheThreadAndANewStartRunsAFreshOne)
{
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    WaitForPolls(2);
    {
        LogCapture log;
        EXPECT_TRUE(closeDeviceDriver());
        const std::string text = log.Text();
        // Exactly one line: the thread ends at its first failed read instead of polling on against
        // the closed handle.
        EXPECT_EQ(Occurrences(text, "driverapi: invalid device handle (287)\n"), 1) << text;
    }
    EXPECT_TRUE(gCalls.Values().empty()); // the failed last read is no change of the input
    // Closing ends the thread but leaves the chosen mode as it was.
    EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_TTL_RISING);

    ASSERT_TRUE(openDeviceDriver());
    server->ClearRequests();
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    // The request list was cleared after reopening, so these two status requests come from the new
    // thread.
    ASSERT_TRUE(server->WaitForCount(GET_STATUS, 2));
    EXPECT_EQ(server->Connections(), 2);
}

// The callback may call the library, and may even switch the mode off from the polling thread.
void OffFromTheCallback(int active)
{
    getStatus(nullptr);
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
    // Logged last on purpose: when the test's WaitFor(1) returns, the mode has already been
    // switched off, and the mode check that follows can't run too early.
    OnExternalArm(active);
}

TEST_F(ExternalArmPolling, CallbackSwitchingTheModeOffEndsThePolling)
{
    flags = 0;
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OffFromTheCallback);
    WaitForPolls(2);
    flags = STATUS_AUX_ARM_IN;
    ASSERT_TRUE(gCalls.WaitFor(1));
    EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_OFF);

    // A later start runs a fresh thread.
    flags = 0;
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArm);
    WaitForPolls(2);
    flags = STATUS_AUX_ARM_IN;
    // The log still holds the value from the first callback, so the fresh thread's report is the
    // second one.
    ASSERT_TRUE(gCalls.WaitFor(2));
}

// The exported state is the library's own, live: another thread reads it with atomic loads while
// the driver is closed and opened and the polling thread starts and ends.
std::atomic<pthread_t> gCallbackThread{};

void RememberCallbackThread(int)
{
    gCallbackThread = pthread_self();
}

TEST_F(ExternalArmPolling, ExportedStateIsReadLiveFromAnotherThread)
{
    std::atomic<bool> stop{false};
    // The starting values differ from the states awaited below; -2, for instance, is neither an
    // open handle nor the -1 of a closed driver. A match therefore proves that the reader really
    // loaded the variable.
    std::atomic<int> handle{-2}, mode{-1}, started{-1};
    std::jthread reader([&] {
        while (!stop) {
            handle = __atomic_load_n(&gKestraneDeviceHandle, __ATOMIC_ACQUIRE);
            mode = __atomic_load_n(&gExtArmMode, __ATOMIC_ACQUIRE);
            started = __atomic_load_n(&gThreadStarted, __ATOMIC_ACQUIRE);
            std::this_thread::sleep_for(1ms);
        }
    });
    // Declared after the reader, so it is destroyed first: stop is set before the jthread's
    // destructor joins. That also holds when an ASSERT leaves the test early; without it the join
    // would wait for ever on the loop.
    struct StopReader {
        std::atomic<bool>& stop;
        ~StopReader() { stop = true; }
    } stopReader{stop};
    using quarlo_test::Eventually;
    const int first = __atomic_load_n(&gKestraneDeviceHandle, __ATOMIC_ACQUIRE);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(Eventually([&] { return handle == first && mode == ARM_INPUT_OFF && started == 0; }));

    flags = 0;
    setArmAuxInputMode(ARM_INPUT_TTL_FALLING, RememberCallbackThread);
    EXPECT_TRUE(Eventually([&] { return mode == ARM_INPUT_TTL_FALLING && started == 1; }));
    WaitForPolls(2);
    flags = STATUS_AUX_ARM_IN; // a change of the input: the callback runs on the polling thread
    // A value-initialised pthread_t stands for "not called yet"; the callback replaces it with its
    // own thread's id, which must match the exported one.
    ASSERT_TRUE(Eventually([&] { return gCallbackThread.load() != pthread_t{}; }));
    EXPECT_TRUE(pthread_equal(gCallbackThread.load(), __atomic_load_n(&gTidExtArm, __ATOMIC_ACQUIRE)));
    EXPECT_EQ(__atomic_load_n(&log_fd, __ATOMIC_ACQUIRE), stdout);

    ASSERT_TRUE(closeDeviceDriver());
    // The test doesn't switch the mode off here: the polling thread has to notice the close by
    // itself and clear its started mark.
    EXPECT_TRUE(Eventually([&] { return handle == -1 && started == 0; }));
    ASSERT_TRUE(openDeviceDriver());
    const int second = __atomic_load_n(&gKestraneDeviceHandle, __ATOMIC_ACQUIRE);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(Eventually([&] { return handle == second; }));
}

} // namespace
