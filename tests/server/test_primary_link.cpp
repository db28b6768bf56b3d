// Board link and transactions against scripted boards on loopback: answers matched to their
// requests with several outstanding, late answers, headers in pieces, garbage and stalls on one
// board while the others go on, lost connections, sequence numbers and unsolicited messages.
#include "ScriptedBoard.h"

#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_trx.h"

#include "PrimaryLogCapture.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = ScriptedBoard::Bytes;
using Write = ScriptedBoard::Write;
using Request = ScriptedBoard::Request;
using std::chrono::milliseconds;

constexpr int kBoards = 4;  // slot 4 stays unconfigured

// Created once by the environment and shared by all tests, so scripts and recorded requests
// outlive a test until the fixture resets them.
ScriptedBoard* g_boards[kBoards];
// The counts only grow, so a test reads one before it provokes a loss and compares afterwards.
// They are atomic because the handler can run on another thread than the test.
std::atomic<int> g_down_count[LINK_SLOTS];

void on_link_down(int board) { ++g_down_count[board]; }

class LinkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        dml_init();
        BoardAddress table[LINK_SLOTS] = {};
        for (int i = 0; i < LINK_SLOTS; ++i) {
            std::snprintf(table[i].address, sizeof table[i].address, "127.0.0.1");
            // Each slot starts with a port that refuses; the loop below replaces the control port
            // with the one its scripted board listens on.
            table[i].control_port = 1;  // nothing listens there
            table[i].data_port = 1;
        }
        for (int i = 0; i < kBoards; ++i) {
            g_boards[i] = new ScriptedBoard;
            table[i].control_port = g_boards[i]->port();
        }
        // Board 3's port is taken by nobody: a board that refuses connections.
        table[3].control_port = 1;
        // The handler and the transaction layer are in place before the link is set up, and so
        // before the first board connects.
        primary_link_set_down_handler(on_link_down);
        primary_trx_init();
        // Five slots are filled in, but only four are announced. Slot 4 therefore has an address
        // and still counts as not configured.
        primary_link_init(table, kBoards);
    }
    void TearDown() override
    {
        // The links are closed while the boards at their other end still exist; deleting the
        // boards first would look like lost connections.
        for (int i = 0; i < kBoards; ++i)
            primary_link_disconnect(i);
        for (ScriptedBoard*& b : g_boards) {
            delete b;
            b = nullptr;
        }
    }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LinkEnvironment);

using LogCapture = quarlo_test::PrimaryLogCapture;

using quarlo_test::Eventually;

// Sends a get-status request and waits for its answer.
int poll_status(int board, int timeout_ms = 1000)
{
    // The request is handed over to primary_trx and not touched afterwards, whatever the result.
    // In these tests 0 means answered, -5 timed out, -7 no connection and -3 a board number that
    // is refused.
    BoardRequest* r = primary_trx_new_request(board);
    primary_proto_build_get_status(&r->message);
    return primary_trx(r, timeout_ms);
}

uint32_t status_word(int board)
{
    // The receiver may update the record at the same time, so the word is copied under the lock
    // and the pointer is not used after the unlock.
    BoardRecord* r = dml_lock_board(board);
    uint32_t w = r->status_word;
    dml_unlock_board();
    return w;
}

// Builds the answer to a get-status request, procedure 25: a zero octet followed by the word in
// big-endian order. The word 0x49 gives the payload 00 00 00 00 49.
Bytes status_answer(uint8_t seq, uint32_t word)
{
    Bytes p{0};
    Bytes w = quarlo_test::Be32(word);
    p.insert(p.end(), w.begin(), w.end());
    return ScriptedBoard::message(25, seq, p);
}

// Brings boards 0 to 2 back to a known state before each test: default script, connected, no
// recorded requests. Some tests end with a board disconnected and rely on this to reconnect it.
class BoardLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            g_boards[i]->set_script(ScriptedBoard::answer_ok);
            if (!primary_link_is_up(i)) {
                // Read before connecting, so that the wait below can tell the new connection from
                // an earlier one.
                int before = g_boards[i]->connections();
                ASSERT_EQ(primary_link_connect(i), 0) << "board " << i;
                // The board has taken the connection before the test talks to it.
                ASSERT_TRUE(Eventually([&] { return g_boards[i]->connections() > before && g_boards[i]->connected(); }));
            }
            g_boards[i]->clear_requests();
        }
        // The stall test leaves a much shorter limit behind, which would otherwise stay in force
        // for later tests.
        primary_link_set_stall_timeout(LINK_STALL_TIMEOUT_MS);
    }
};

TEST_F(BoardLink, ConnectResults)
{
    EXPECT_TRUE(primary_link_is_up(0));
    // A configured board that cannot be reached gives -7; a number without a configured board
    // gives -4, whether it is an unused slot or negative.
    EXPECT_EQ(primary_link_connect(3), -7) << "nothing listens";
    EXPECT_FALSE(primary_link_is_up(3));
    EXPECT_EQ(primary_link_connect(4), -4) << "not a configured board";
    EXPECT_EQ(primary_link_connect(-1), -4);
    EXPECT_FALSE(primary_link_is_up(4));
}

TEST_F(BoardLink, RequestToClosedBoardFailsAtOnce)
{
    LogCapture log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(poll_status(3, 3000), -7);
    // The limit passed is 3000 ms, so ending within 1000 ms shows that a failed send ends the
    // request without waiting for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
    EXPECT_TRUE(log.contains("primary_trx: Can't send to secondary 3 (result=-7)\n"));
    // A request can be created for board 7; it is primary_trx that refuses the number, with -3
    // instead of the -7 for a board that is merely not connected.
    BoardRequest* r = primary_trx_new_request(7);
    primary_proto_build_get_status(&r->message);
    EXPECT_EQ(primary_trx(r, 100), -3);
}

TEST_F(BoardLink, SendLimits)
{
    auto m = std::make_unique<BoardMessage>();
    // The largest payload is the message limit less the header. One octet more can still be built,
    // but primary_link_send refuses it with -2.
    std::string text(BOARD_MAX_MESSAGE - BOARD_HEADER_SIZE, 'x');
    ASSERT_TRUE(primary_proto_build_set_config(m.get(), text.data(), text.size()));
    EXPECT_EQ(primary_link_send(0, m.get()), 0);
    ASSERT_TRUE(primary_proto_build_set_config(m.get(), text.data(), text.size() + 1));
    EXPECT_EQ(primary_link_send(0, m.get()), -2);
    // The message is still one octet too long here, so -3 shows that the board number is checked
    // before the length.
    EXPECT_EQ(primary_link_send(5, m.get()), -3);
    // A successful send does not mean that the board has read the message yet, so its arrival is
    // awaited.
    ASSERT_TRUE(Eventually([] { return !g_boards[0]->requests().empty(); }));
    EXPECT_EQ(g_boards[0]->requests()[0].payload.size(), text.size());
}

// Several requests outstanding on one board at once, answered in reverse order: each waiter
// gets its own answer.
TEST_F(BoardLink, AnswersMatchedWithSeveralOutstanding)
{
    constexpr int kWaiters = 4;
    g_boards[0]->set_script([](const Request& r) -> std::vector<Write> {
        // The first request waits longest, the last is answered first.
        static std::atomic<int> order{0};
        // The counter outlives the test, and the modulo starts it at 0 again when the test is
        // repeated. The delays for n = 0 to 3 are 240, 180, 120 and 60.
        int n = order++ % kWaiters;
        Bytes p{0};
        if (r.procedure == PROC_GET_NOISE_SAMPLE_PERIOD) {
            // The value contains the sequence number, so the four answers differ from each other.
            Bytes v = quarlo_test::Be32(1000 + r.sequence);
            p.insert(p.end(), v.begin(), v.end());
        }
        return {{(kWaiters - n) * 60, ScriptedBoard::message(r.procedure, r.sequence, p)}};
    });
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&] {
            BoardRequest* r = primary_trx_new_request(0);
            primary_proto_build_get_noise_sample_period(&r->message);
            if (primary_trx(r, 2000) == 0)
                ++ok;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), kWaiters);
    auto seen = g_boards[0]->requests();
    ASSERT_EQ(seen.size(), size_t(kWaiters));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i].sequence, seen[0].sequence);
}

TEST_F(BoardLink, AnswerWithOtherSequenceOrProcedureDoesNotEndTheWait)
{
    // Each case is wrong in just one of the two: the right procedure with the next sequence
    // number, then the right sequence number with another procedure. Both must match, so both
    // polls time out with -5.
    struct Case {
        const char* what;
        int seq_delta;
        uint8_t proc;
    } cases[] = {{"other sequence", 1, 25}, {"other procedure", 0, 10}};
    for (const Case& c : cases) {
        g_boards[0]->set_script([&](const Request& r) -> std::vector<Write> {
            return {{0, ScriptedBoard::message(c.proc, uint8_t(r.sequence + c.seq_delta), {0, 0, 0, 0, 7})}};
        });
        LogCapture log;
        EXPECT_EQ(poll_status(0, 200), -5) << c.what;
        EXPECT_TRUE(log.contains("primary_trx: Time-out waiting for response from 0\n")) << c.what;
    }
}

TEST_F(BoardLink, LateAnswerTimesOutAndStillUpdatesTheRecord)
{
    LogCapture log;
    g_boards[1]->set_script([](const Request& r) -> std::vector<Write> {
        return {{300, status_answer(r.sequence, 0x49)}};
    });
    // The answer is sent after 300 but the wait ends at 100, so the receiver has to store the
    // status word with nobody waiting for it.
    EXPECT_EQ(poll_status(1, 100), -5);
    EXPECT_TRUE(log.contains("primary_trx: Time-out waiting for response from 1\n"));
    EXPECT_TRUE(Eventually([] { return status_word(1) == 0x49; }));
    // The board keeps working for the next request.
    g_boards[1]->set_script([](const Request& r) -> std::vector<Write> { return {{0, status_answer(r.sequence, 0x3)}}; });
    EXPECT_EQ(poll_status(1), 0);
    // Read without waiting: once primary_trx returns 0, the answer is already in the record.
    EXPECT_EQ(status_word(1), 0x3u);
}

// Time-outs racing their answers: every request ends exactly once, nothing is touched after it
// ended (checked under ThreadSanitizer and AddressSanitizer).
TEST_F(BoardLink, AnswersRacingTheirTimeouts)
{
    g_boards[2]->set_script([](const Request& r) -> std::vector<Write> {
        // Answers come after 0 to 4 and the time-outs run from 1 to 4, so either can win. Both 0
        // and -5 are valid results.
        return {{int(r.sequence % 5), status_answer(r.sequence, 1)}};
    });
    std::vector<std::thread> threads;
    std::atomic<int> ended{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                int rc = poll_status(2, 1 + i % 4);
                if (rc == 0 || rc == -5)
                    ++ended;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Four threads with 40 polls each. A result other than 0 or -5 would leave the count below
    // 160.
    EXPECT_EQ(ended.load(), 160);
    g_boards[2]->set_script(ScriptedBoard::answer_ok);
    EXPECT_EQ(poll_status(2), 0);
}

TEST_F(BoardLink, HeaderSplitOverTwoWritesIsReadWhole)
{
    g_boards[0]->set_script([](const Request& r) -> std::vector<Write> {
        Bytes m = status_answer(r.sequence, 0x11);
        // The 8-octet header arrives as 3 and 5 octets, and the payload comes separately. Taking
        // the first short read for a whole header would give a wrong length and lose the framing.
        return {{0, Bytes(m.begin(), m.begin() + 3)}, {80, Bytes(m.begin() + 3, m.begin() + 8)},
                {120, Bytes(m.begin() + 8, m.end())}};
    });
    EXPECT_EQ(poll_status(0), 0);
    EXPECT_EQ(status_word(0), 0x11u);
    EXPECT_TRUE(primary_link_is_up(0));
}

TEST_F(BoardLink, OverlongMessageIsDroppedAndTheNextOneRead)
{
    LogCapture log;
    g_boards[0]->set_script([](const Request& r) -> std::vector<Write> {
        // Built with an empty payload, then given a false length in octets 4 and 5: 65000 is
        // 0xFDE8, so 0xFD and 0xE8. The body is really sent at that length, so the next message
        // starts where the receiver expects it after skipping 65000 octets. Both messages carry
        // the same sequence number, yet only the second may end the wait.
        Bytes big = ScriptedBoard::message(25, r.sequence, Bytes(0, 0));
        big[4] = uint8_t(65000 >> 8);
        big[5] = uint8_t(65000 & 0xFF);
        big.resize(8 + 65000, 0xAB);
        return {{0, big}, {10, status_answer(r.sequence, 0x22)}};
    });
    EXPECT_EQ(poll_status(0), 0);
    EXPECT_EQ(status_word(0), 0x22u);
    EXPECT_TRUE(log.contains("Too long message, max rx payload from 0 is 60000 octets.\n"));
    EXPECT_TRUE(primary_link_is_up(0));
}

TEST_F(BoardLink, ShortMessageBeforeCloseIsDroppedAndTheLossNoticed)
{
    LogCapture log;
    int downs = g_down_count[1].load();
    g_boards[1]->set_script([](const Request& r) -> std::vector<Write> {
        Bytes m = ScriptedBoard::message(40, r.sequence, Bytes(100, 'x'));
        // The header announces 100 octets of payload, 108 in all, but only 68 are sent before the
        // board closes the connection.
        m.resize(68);
        return {{0, m, true}};
    });
    BoardRequest* r = primary_trx_new_request(1);
    primary_proto_build_get_config(&r->message);
    EXPECT_EQ(primary_trx(r, 3000), -7) << "a request to a board whose connection closed ends at once";
    EXPECT_TRUE(log.contains("Expected 108 octets, got 68, discarding.\n"));
    // The down handler may run after the request has ended, so the count is awaited and not read
    // once.
    EXPECT_TRUE(Eventually([&] { return g_down_count[1].load() > downs; }));
    EXPECT_FALSE(primary_link_is_up(1));
    // Reconnecting brings the board back.
    g_boards[1]->set_script(ScriptedBoard::answer_ok);
    ASSERT_EQ(primary_link_connect(1), 0);
    EXPECT_EQ(poll_status(1), 0);
}

TEST_F(BoardLink, DroppedConnectionIsReportedAndReconnects)
{
    int downs = g_down_count[2].load();
    int connections = g_boards[2]->connections();
    g_boards[2]->drop_connection();
    EXPECT_TRUE(Eventually([&] { return g_down_count[2].load() == downs + 1; }));
    EXPECT_FALSE(primary_link_is_up(2));
    // The link stays down until the test connects again; until then a request ends with -7.
    EXPECT_EQ(poll_status(2), -7);
    ASSERT_EQ(primary_link_connect(2), 0);
    EXPECT_EQ(poll_status(2), 0);
    EXPECT_TRUE(Eventually([&] { return g_boards[2]->connections() == connections + 1; }));
}

// Garbage on one board: the others keep answering; the misframed board is closed so that it
// starts afresh.
TEST_F(BoardLink, GarbageOnOneBoardLeavesTheOthersWorking)
{
    int downs = g_down_count[1].load();
    Bytes garbage;
    // A fixed pattern, so each run sends the same octets. Read as a header, octets 4 and 5 are 159
    // and 196, a length of 40900, of which only 292 octets follow.
    for (int i = 0; i < 300; ++i)
        garbage.push_back(uint8_t(i * 37 + 11));
    g_boards[1]->push(garbage);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(poll_status(0), 0);
        EXPECT_EQ(poll_status(2), 0);
    }
    EXPECT_TRUE(Eventually([&] { return g_down_count[1].load() > downs; }));
    EXPECT_FALSE(primary_link_is_up(1));
}

// A board that sends a header and stalls holds back nobody: the other boards are answered while
// it is still inside its message; once the stall limit has passed, its connection is closed.
TEST_F(BoardLink, StallOnOneBoardLeavesTheOthersWorking)
{
    // A limit no loaded machine reaches during the polls: a receiver held by the stalled board
    // would let them time out.
    primary_link_set_stall_timeout(60000);
    LogCapture log;
    int downs = g_down_count[1].load();
    // Announces 60000 octets, the longest payload accepted, so the message is not dropped as too
    // long. Only the header and 10 octets are sent, and the receiver has to wait for the rest.
    Bytes header = ScriptedBoard::message(25, 0, Bytes(60000, 0));
    header.resize(8 + 10);
    g_boards[1]->push(header);
    std::this_thread::sleep_for(milliseconds(50));  // the partial message reaches the receiver
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(poll_status(0), 0);
        EXPECT_EQ(poll_status(2), 0);
    }
    EXPECT_EQ(g_down_count[1].load(), downs) << "the stalled board is still inside its message";
    EXPECT_TRUE(primary_link_is_up(1));
    // A short limit, taken up when the receiver next wakes (an answer of board 0 wakes it).
    primary_link_set_stall_timeout(200);
    EXPECT_EQ(poll_status(0), 0);
    EXPECT_TRUE(Eventually([&] { return g_down_count[1].load() > downs; }));
    EXPECT_FALSE(primary_link_is_up(1));
    // 18 is the 8-octet header plus the 10 octets sent; 60008 is the header plus the announced
    // payload.
    EXPECT_TRUE(log.contains("link: board 1 stalled in a message (18 of 60008 octets), closing the connection\n"));
}

TEST_F(BoardLink, SequenceNumbersRunFrom1To255AndWrap)
{
    g_boards[0]->clear_requests();
    // More polls than there are sequence numbers, so a wrap occurs whatever number the earlier
    // tests stopped at.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(poll_status(0), 0);
    auto seen = g_boards[0]->requests();
    ASSERT_EQ(seen.size(), 300u);
    int wraps = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i].sequence, 0);
        if (i > 0) {
            // Only the step from one request to the next is checked, as the first number depends
            // on earlier tests. After 255 comes 1; zero is left out and is what the unsolicited
            // messages in the next test carry.
            EXPECT_EQ(seen[i].sequence, seen[i - 1].sequence == 255 ? 1 : seen[i - 1].sequence + 1);
            wraps += seen[i].sequence == 1;
        }
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(BoardLink, UnsolicitedTriggerEventsAndLogs)
{
    LogCapture log;
    dml_set_trig_status(0);
    // Start values that differ from the ones expected below, so old state cannot pass for the
    // effect of the trigger.
    dml_set_trig_source(5, 0);
    g_boards[2]->push(ScriptedBoard::message(PROC_TRIG, 0, {}));
    ASSERT_TRUE(Eventually([] { return dml_get_trig_status() == 1; }));
    int board = -9;
    // The source is read once, without waiting, so it has to be stored before the trigger status
    // turns 1.
    EXPECT_EQ(dml_get_trig_source(&board), -1);
    EXPECT_EQ(board, 2);

    // Set beforehand so that the relay=0 of the event is visible as a change.
    dml_set_relay_state(1);
    g_boards[0]->push(ScriptedBoard::message(PROC_EVENT, 0, quarlo_test::Be32(0x5)));
    ASSERT_TRUE(Eventually([] { return dml_get_arm_state() == 1; }));
    // Awaited separately from the arm state, so the test does not depend on the states changing
    // all at once.
    EXPECT_TRUE(Eventually([] { return dml_get_sampling_state() == 1 && dml_get_relay_state() == 0; }));
    EXPECT_TRUE(log.contains("Event 00000005 => arm=1, trig=0, sample=1, relay=0\n"));

    // A malformed event changes nothing.
    g_boards[0]->push(ScriptedBoard::message(PROC_EVENT, 0, {0, 0, 0}));
    // The log line shows that the short event, 3 octets instead of 4, has been handled; only then
    // does an unchanged arm state prove something.
    ASSERT_TRUE(Eventually([&] { return log.contains("malformed event indication with length 3\n"); }));
    EXPECT_EQ(dml_get_arm_state(), 1);

    // Log indications in both layouts, escaped.
    g_boards[1]->push(ScriptedBoard::message(PROC_LOG_INDICATION, 0, {'b', 'o', 'o', 't', 0x07, '\n'}));
    // This layout has five octets in front of the text, and they must not appear in the log. In
    // the plain layout above, the 0x07 is written as \x07 and the final newline is not escaped.
    g_boards[1]->push(ScriptedBoard::message(PROC_LOG_INDICATION, 0, {0, 1, 2, 0, 9, 'a', 'd', 'c'}));
    EXPECT_TRUE(Eventually([&] { return log.contains("* DBG01:boot\\x07\n") && log.contains("* DBG01:adc\n"); }));
    EXPECT_TRUE(primary_link_is_up(0));
    // These states are shared by all tests in the process, so the ones the event switched on are
    // put back.
    dml_set_arm_state(0);
    dml_set_sampling_state(0);
}

} // namespace
