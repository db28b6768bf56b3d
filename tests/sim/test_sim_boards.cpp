// The simulated boards over real loopback connections: answers against the protocol's byte
// tables, the status word rules, the data connection and the fault switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "sim/BoardSimulator.h"
#include "tests/sim/BoardClient.h"

using namespace simtest;
using boardsim::BoardSimulator;

namespace {

// Boards share these two port numbers and differ by the address that sim->boardAddress() gives, so
// a connection is picked by address and port together.
constexpr uint16_t kCtl = 47110, kData = 47210;
// Procedure numbers, the first byte of a message. TRIG serves twice: as a request it comes back
// with the caller's sequence number, while as an indication it arrives with sequence number 0. The
// fault commands name the same numbers in decimal, so "proc 25" means GET_STATUS.
constexpr uint8_t GET_VERSION = 1, GET_INFO = 2, LOG = 7, GET_CHANNEL_INFO = 8, SET_INTERVAL = 9,
                  SET_SAMPLING = 11, START_TRANSFER = 12, SET_RELAY = 16, SET_COUNT = 17,
                  SET_PRETRIG = 19, SET_TRIG_MODE = 23, GET_STATUS = 25, TRIG = 27, ARM = 28,
                  EVENT = 29, SET_AUX = 32, SET_INPUT = 34, GET_INPUT = 35, SET_NOISY = 37, SET_CONFIG = 39,
                  GET_CONFIG = 40, POWER_SAVE = 41, TEST = 42;

// Each test gets its own simulator and one control connection per board. start() builds the set
// and waits until the boards have taken the connections, call() sends one request and returns its
// answer, and status() reduces that to the status word. The bits the tests rely on are 0x01 ARM,
// 0x02 TRIG, 0x04 SAMPLING, 0x08 relay, 0x10 LATCHED, 0x20 EARLY, 0x40 noisy and 0x80 aux-arm
// input. Masks in the tests leave out bits that the case at hand does not settle.
class SimBoards : public ::testing::Test {
protected:
    // The clients close before the simulator stops. The null check covers a start() that failed on
    // the board list, before a simulator existed.
    void TearDown() override {
        for (auto& c : ctl) c.close();
        if (sim) sim->stop();
    }
    // The list may name at most five boards, the size of ctl. A failing ASSERT leaves this helper
    // but not the calling test, which then runs on with a partly built set; the failure is still
    // recorded.
    void start(const std::string& boards = "std,std,trig", double maxRecord = 0.15) {
        boardsim::SimOptions opt;
        std::string err;
        ASSERT_TRUE(boardsim::parseBoardList(boards, opt.boards, &err)) << err;
        opt.maxRecordSeconds = maxRecord;
        sim = std::make_unique<BoardSimulator>(opt);
        ASSERT_TRUE(sim->start(&err)) << err;
        for (int b = 0; b < sim->boardCount(); ++b) {
            ASSERT_TRUE(ctl[b].connect(sim->boardAddress(b), kCtl)) << "board " << b;
            waitAccepted(b);
        }
    }
    // The simulator has taken the connection (so that what it sends of its own accord goes there).
    void waitAccepted(int b) {
        // Polls for at most 200 x 5 ms = 1 s. A finished connect() on the client side does not yet
        // mean that the simulator has accepted it.
        for (int i = 0; i < 200 && !sim->controlConnected(b); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(sim->controlConnected(b));
    }
    // A missing answer fails the test without stopping it, and the message is returned as it
    // stands, so callers that index the payload check its size first. Messages that come in ahead
    // of the answer are collected in others when it is given.
    Message call(int board, uint8_t proc, const Bytes& payload = {},
                 std::vector<Message>* others = nullptr) {
        Message m;
        uint8_t s = nextSeq();
        EXPECT_TRUE(ctl[board].call(proc, s, payload, m, others))
            << "no answer to " << int(proc) << " from board " << board;
        return m;
    }
    // Byte 0 of the answer is the status byte and the word follows at offset 1. An answer too
    // short for it gives all bits set, a word that no test expects.
    uint32_t status(int board) {
        Message m = call(board, GET_STATUS);
        return m.payload.size() >= 5 ? getBe32(m.payload, 1) : 0xFFFFFFFF;
    }
    // Sample count (buffer + lead-in) and fastest interval on every board.
    void smallShots(uint32_t buffer = 1000) {
        // With the default buffer each board gets 1000 + 5000 = 6000 frames, of which 5000 lie
        // before the trigger. Interval index 0 is 20 us, so the lead-in lasts 0.1 s and the rest
        // 20 ms. The negative pre-trigger travels as its two's complement in a big-endian word.
        for (int b = 0; b < sim->boardCount(); ++b) {
            call(b, SET_INTERVAL, {0});
            call(b, SET_COUNT, Be32(buffer + 5000));
            call(b, SET_PRETRIG, Cat({Be32(uint32_t(-5000)), {0, 0}}));
        }
    }
    // Runs 1 to 255 and then back to 1. Zero is skipped because messages the board sends unasked
    // carry it, and an answer must not be mistaken for one. The counter is shared by the boards,
    // which does no harm as each has its own connection.
    uint8_t nextSeq() {
        seq_ = seq_ == 255 ? 1 : uint8_t(seq_ + 1);
        return seq_;
    }
    std::unique_ptr<BoardSimulator> sim;
    // Indexed by board number, the same number that the simulator's commands take.
    Connection ctl[5];

private:
    uint8_t seq_ = 0;
};

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- answers of the initialisation, against the byte tables ----------------------------------

TEST_F(SimBoards, InitialisationAnswersFollowTheByteTables) {
    start();
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE("board " + std::to_string(b));
        // In the default list "std,std,trig" the trigger board is number 2.
        const bool trig = b == 2;
        Message m = call(b, GET_VERSION, Cat({Be32(1), Be32(60000)}));
        // One status byte, then the same two words as in the request: 1, and 60000, which is
        // 0xEA60.
        EXPECT_EQ(m.payload, (Bytes{0, 0, 0, 0, 1, 0, 0, 0xEA, 0x60}));
        // The OR is 0 just when all four spare header bytes are 0.
        EXPECT_EQ(m.reserved[0] | m.reserved[1] | m.tail[0] | m.tail[1], 0);

        m = call(b, GET_INFO);
        ASSERT_GE(m.payload.size(), 17u);
        EXPECT_EQ(m.payload[0], 0);
        EXPECT_EQ(getBe32(m.payload, 1) & 0xFF, trig ? 1u : 2u);
        // The first text starts after 17 fixed bytes. Each text is a length byte followed by that
        // many characters, so the walk moves on by 1 + len and must end exactly at the payload's
        // end; anything left over or missing shows up in the last check.
        size_t at = 17;
        for (int t = 0; t < 3; ++t) {
            ASSERT_LT(at, m.payload.size());
            size_t len = m.payload[at];
            EXPECT_LE(at + 1 + len, m.payload.size()) << "text " << t << " runs past the payload";
            EXPECT_LE(len, 63u);
            at += 1 + len;
        }
        EXPECT_EQ(at, m.payload.size());

        m = call(b, GET_CHANNEL_INFO);
        // 25 bytes is the least that can be read: 17 bytes up to the interval count, 4 for the
        // count itself, and 4 for the channel count that follows even an empty interval list.
        ASSERT_GE(m.payload.size(), 25u);
        EXPECT_EQ(m.payload[0], 0);
        EXPECT_GE(getBe32(m.payload, 1), 485000u);
        // The sample range is signed 24 bits widened to 32: 0xFF800000 is -8388608 and 0x007FFFFF
        // is 8388607.
        EXPECT_EQ(getBe32(m.payload, 9), 0xFF800000u);
        EXPECT_EQ(getBe32(m.payload, 13), 0x007FFFFFu);
        uint32_t n = getBe32(m.payload, 17);
        // Stops the test here if the count is wild, since the loop below uses it to index the
        // payload.
        ASSERT_LE(n, 16u);
        uint32_t last = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // Interval records are 20 bytes long and begin with the interval in microseconds.
            // Starting last at 0 also rules out an interval of 0.
            uint32_t us = getBe32(m.payload, 21 + 20 * i);
            EXPECT_GT(us, last) << "intervals must be sorted ascending";
            last = us;
        }
        EXPECT_EQ(getBe32(m.payload, 21), 20u);
        EXPECT_EQ(last, 10000u);
        // The channel count sits behind the interval records, and one word per channel follows it.
        // That word is the bad-channel flag, as the bad channel test shows.
        size_t mAt = 21 + 20 * n;
        uint32_t channels = getBe32(m.payload, mAt);
        EXPECT_EQ(channels, trig ? 4u : 12u);
        EXPECT_EQ(m.payload.size(), mAt + 4 + 4 * channels);

        m = call(b, GET_INPUT);
        EXPECT_EQ(m.payload, (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(call(b, POWER_SAVE, {1}).payload, Bytes{0});

        m = call(b, GET_STATUS);
        // Status byte, status word and one word per channel: 53 bytes for a board with 12 channels
        // and 21 for the trigger board with 4.
        EXPECT_EQ(m.payload.size(), 1 + 4 + 4 * channels);
    }
}

TEST_F(SimBoards, ConfigurationAndTestRequests) {
    start("std");
    Message m = call(0, GET_CONFIG);
    ASSERT_GT(m.payload.size(), 1000u);
    EXPECT_EQ(m.payload[0], 0);
    // One is taken off for the status byte, so the limit applies to the text alone.
    EXPECT_LT(m.payload.size() - 1, 32768u);
    EXPECT_NE(std::string(m.payload.begin() + 1, m.payload.end()).find("<KestraneConfiguration>"),
              std::string::npos);

    const std::string text = "<?xml version=\"1.0\"?><board/>";
    // What SET_CONFIG stores must come back byte for byte, behind the one status byte that
    // GET_CONFIG puts in front.
    EXPECT_EQ(call(0, SET_CONFIG, bytesOf(text)).payload, Bytes{0});
    m = call(0, GET_CONFIG);
    EXPECT_EQ(std::string(m.payload.begin() + 1, m.payload.end()), text);

    // The largest text the server sends, and an empty one.
    const std::string big(59992, 'x');
    EXPECT_EQ(call(0, SET_CONFIG, bytesOf(big)).payload, Bytes{0});
    m = call(0, GET_CONFIG);
    // The answer is one byte longer than the text that was sent, 59993 in all, so a buffer sized
    // for the request would be too small for it.
    EXPECT_EQ(m.payload.size(), 1u + big.size());
    EXPECT_EQ(call(0, SET_CONFIG, {}).payload, Bytes{0});
    // With an empty text stored, the status byte stands alone and the request still succeeds.
    EXPECT_EQ(call(0, GET_CONFIG).payload, Bytes{0});
    // A calibration variant replaces what was stored.
    ASSERT_EQ(sim->command("xml 0 notxml"), "ok");
    m = call(0, GET_CONFIG);
    EXPECT_EQ(std::string(m.payload.begin() + 1, m.payload.end()).find("<?xml"), std::string::npos);

    m = call(0, TEST, Be32(0));  // DIP switch
    ASSERT_EQ(m.payload.size(), 5u);
    EXPECT_EQ(m.payload[0], 0);
    // The first word picks the operation: 2 stores the third word at 0x40, and 1 reads it back
    // from there. The order matters, as the read proves the write.
    m = call(0, TEST, Cat({Be32(2), Be32(0x40), Be32(0xDEADBEEF)}));
    EXPECT_EQ(m.payload.size(), 5u);
    m = call(0, TEST, Cat({Be32(1), Be32(0x40)}));
    ASSERT_EQ(m.payload.size(), 5u);
    EXPECT_EQ(getBe32(m.payload, 1), 0xDEADBEEFu);

    // A request too short for its procedure is refused, and the connection goes on.
    m = call(0, SET_TRIG_MODE, {3});
    // The full request is a mode byte and a level word, five bytes. The refusal is a nonzero
    // status byte with one more byte behind it, and the next request shows that the stream is
    // still in step.
    EXPECT_EQ(m.payload.size(), 2u);
    EXPECT_EQ(m.payload[0], 1);
    EXPECT_EQ(call(0, POWER_SAVE, {0}).payload, Bytes{0});
}

TEST_F(SimBoards, RequestSplitAcrossWritesIsAnsweredOnce) {
    start("std");
    // Written out by hand: procedure, sequence number, two spare bytes, the payload length as two
    // big-endian bytes (0, 8), and two more spare bytes.
    Bytes req = {GET_VERSION, 9, 0, 0, 0, 8, 0, 0};
    req = Cat({req, Be32(1), Be32(60000)});
    // Five bytes end the first write between the two length bytes, so a board that judged the
    // length too early would get it wrong. The pause makes it likely that the parts arrive in
    // separate reads.
    ASSERT_TRUE(ctl[0].sendRaw(Bytes(req.begin(), req.begin() + 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(ctl[0].sendRaw(Bytes(req.begin() + 5, req.end())));
    Message m;
    ASSERT_TRUE(ctl[0].answer(GET_VERSION, 9, m));
    EXPECT_EQ(m.payload.size(), 9u);
    // A board that took the second part for a request of its own would send something more here.
    EXPECT_TRUE(ctl[0].quiet(100));
}

// ---- status word and its ordering rules --------------------------------------------------------

TEST_F(SimBoards, TriggerSendsEventAndIndicationBeforeItsAnswer) {
    start();
    smallShots();
    // The last payload byte is the switch: 1 arms, 0 disarms. The request goes to the trigger
    // board alone, and the others take the arm from the bus.
    EXPECT_EQ(call(2, ARM, Cat({Be32(0), Be32(0), {1}})).payload, Bytes{0});
    EXPECT_EQ(status(2), 0x05u) << "armed boards sample from the arm on";

    std::vector<Message> before;
    uint8_t s = nextSeq();
    ASSERT_TRUE(ctl[2].request(TRIG, s, Cat({Be32(0), Be32(0)})));
    Message answer;
    ASSERT_TRUE(ctl[2].answer(TRIG, s, answer, &before));
    EXPECT_EQ(answer.payload, Bytes{0});
    // The order is part of the protocol: first the event with the new state, then the trigger
    // indication, both with sequence number 0, and the answer to the request last.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].proc, EVENT);
    EXPECT_EQ(before[0].seq, 0);
    EXPECT_EQ(before[0].payload, Be32(0x7));  // ARM | TRIG | SAMPLE, no status byte
    EXPECT_EQ(before[1].proc, TRIG);
    EXPECT_EQ(before[1].seq, 0);
    // ARM | TRIG | SAMPLING | LATCHED, and EARLY: the 5000-frame lead-in (0.1 s) was not yet in.
    EXPECT_EQ(status(2), 0x37u);
    EXPECT_EQ(sim->shotNumber(), 1u);
    // The standard boards record on the bus but leave the signalling to the trigger board.
    EXPECT_EQ(status(0) & 0x17u, 0x17u);
    EXPECT_TRUE(ctl[0].quiet(50));

    // End of recording: a new snapshot, SAMPLING gone, the latch kept until the next arm.
    Message end;
    ASSERT_TRUE(ctl[2].read(end, 2000));
    EXPECT_EQ(end.proc, EVENT);
    // The event carries ARM alone, while the status word read next also has LATCHED and EARLY:
    // 0x01 + 0x10 + 0x20 = 0x31. An event is therefore no substitute for reading the status.
    EXPECT_EQ(end.payload, Be32(0x1));
    EXPECT_EQ(status(2), 0x31u);
    call(2, TRIG, Cat({Be32(0), Be32(0)}));
    EXPECT_EQ(sim->shotNumber(), 1u) << "a latched board does not trigger again";

    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(2), 0x05u) << "arming clears the last shot's bits and samples again";
    call(2, ARM, Cat({Be32(0), Be32(0), {0}}));
    EXPECT_EQ(status(2), 0x00u);
}

// A board takes the arm from the bus and keeps it until the instrument is disarmed or the board
// restarts; a restarted board has forgotten its settings and records nothing of the shot it
// missed the arm for, while the others record as usual. The next arm reaches it again.
TEST_F(SimBoards, AResetBoardForgetsItsSettingsArmAndShot) {
    start();
    smallShots();
    Connection data;
    ASSERT_TRUE(data.connect(sim->boardAddress(0), kData));
    // Sent to board 2 only. The 0x05 read from board 0 shows that the arm reached it over the bus,
    // without which the reset below would prove nothing.
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    ASSERT_EQ(status(0), 0x05u);

    ASSERT_EQ(sim->command("reset 0"), "ok");
    EXPECT_TRUE(ctl[0].closedByPeer(1000)) << "the control connection is dropped";
    EXPECT_TRUE(data.closedByPeer(1000)) << "the data connection is dropped";
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl)) << "it listens again at once";
    waitAccepted(0);
    EXPECT_EQ(status(0), 0x00u) << "neither armed nor sampling";
    // smallShots() had set 6000 frames, so 10000 can only come from the default.
    EXPECT_EQ(sim->sampleFrames(0), 10000u) << "its sample count is the board's default again";
    EXPECT_EQ(sim->preTrigger(0), -5000);
    EXPECT_EQ(status(1), 0x05u) << "the other boards keep the arm";
    EXPECT_EQ(status(2), 0x05u);

    // rfind with position 0 can match at the start alone, so comparing it with 0 is a prefix test.
    // The rest of the reply is left open.
    EXPECT_EQ(sim->command("fire").rfind("ok shot 1", 0), 0u);
    EXPECT_EQ(status(1) & 0x11u, 0x11u) << "armed, latched";
    EXPECT_EQ(status(0) & 0x13u, 0u) << "no arm, no trigger, no latch";
    std::vector<boardsim::ChannelTruth> truth;
    sim->shotFrames(0, &truth);
    // shotFrames() fills truth with one entry per channel. A negative firstArrival marks a channel
    // that holds no shot.
    ASSERT_FALSE(truth.empty());
    EXPECT_LT(truth[3].firstArrival, 0) << "board 0 holds no shot";
    sim->shotFrames(1, &truth);
    ASSERT_FALSE(truth.empty());
    EXPECT_GT(truth[3].firstArrival, 0) << "board 1 holds the shot";
    // Lets the first recording finish, for at most 400 x 5 ms = 2 s, before the set is armed
    // again.
    for (int i = 0; i < 400 && sim->recording(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Disarmed and armed again: every board takes the arm and the next shot.
    call(2, ARM, Cat({Be32(0), Be32(0), {0}}));
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0), 0x05u);
    call(2, TRIG, Cat({Be32(0), Be32(0)}));
    EXPECT_EQ(status(0) & 0x11u, 0x11u);

    // The trigger board restarting lets go of the bus's arm: nothing triggers any more.
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    ASSERT_EQ(sim->command("reset 2"), "ok");
    EXPECT_EQ(sim->command("fire").rfind("ok not triggered: not armed", 0), 0u);
    // Board 7 does not exist in this set, and the reply must be an error.
    EXPECT_EQ(sim->command("reset 7").rfind("error:", 0), 0u);
}

// A board that stops taking the arm drops the one it holds: it shows neither ARM nor SAMPLING and
// records nothing of the next shot, also once the fault is gone, until it is armed again.
TEST_F(SimBoards, ABoardThatDropsTheArmMissesTheShot) {
    start();
    smallShots();
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    ASSERT_EQ(sim->command("fault 0 noarm"), "ok");
    EXPECT_EQ(status(0), 0x00u);
    // Clearing the fault restores the ability to take an arm, not the arm itself, so the word
    // stays 0 until the next arm request.
    ASSERT_EQ(sim->command("clear 0"), "ok");
    EXPECT_EQ(status(0), 0x00u);
    EXPECT_EQ(sim->command("fire").rfind("ok shot 1", 0), 0u);
    EXPECT_EQ(status(0) & 0x13u, 0u);
    EXPECT_EQ(status(1) & 0x11u, 0x11u);
    // No disarm comes between: a second arm request reaches a board that had dropped out even
    // though the others are still armed.
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0), 0x05u);
}

// A channel board may show the arm only after an arm request of its own: behind the trigger board
// it shows none of ARM, SAMPLING, TRIG or LATCHED, yet it takes the shot on the instrument's arm
// line; sent an arm itself (as every board is without a trigger board) it shows it. A mixed set:
// board 0 of that kind, board 1 showing the arm line.
TEST_F(SimBoards, AChannelBoardThatShowsOnlyItsOwnArmStillTakesTheShot) {
    start();
    smallShots();
    ASSERT_EQ(sim->command("channelarm 0 own"), "ok");
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0), 0x00u);
    EXPECT_EQ(status(1), 0x05u);
    EXPECT_EQ(status(2), 0x05u);
    EXPECT_EQ(sim->command("fire").rfind("ok shot 1", 0), 0u);
    // Board 0 hides all four bits even after the shot, so a client cannot tell from its status
    // that it recorded. The truth data below is what proves it.
    EXPECT_EQ(status(0) & 0x17u, 0u);
    EXPECT_EQ(status(1) & 0x10u, 0x10u);
    std::vector<boardsim::ChannelTruth> truth;
    EXPECT_FALSE(sim->shotFrames(0, &truth).empty());
    ASSERT_FALSE(truth.empty());
    EXPECT_GE(truth[0].firstArrival, 0.0) << "board 0 recorded the shot";
    call(2, ARM, Cat({Be32(0), Be32(0), {0}}));
    // Its own arm it shows; the whole set showing the arm line again.
    call(0, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0) & 0x01u, 0x01u);
    call(0, ARM, Cat({Be32(0), Be32(0), {0}}));
    // Given without a board number, the command applies to the whole set.
    ASSERT_EQ(sim->command("channelarm bus"), "ok");
    call(2, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0), 0x05u);
}

TEST_F(SimBoards, TriggerWhileDisarmedDoesNothing) {
    start("std,trig");
    Message m = call(1, TRIG, Cat({Be32(0), Be32(0)}));
    // The request is still answered with status 0. A client learns that nothing was triggered from
    // the missing event, not from the answer.
    EXPECT_EQ(m.payload, Bytes{0});
    EXPECT_EQ(sim->shotNumber(), 0u);
    EXPECT_TRUE(ctl[1].quiet(50));
}

TEST_F(SimBoards, WithoutTriggerBoardEveryBoardSignals) {
    start("std,std");
    smallShots();
    // With no trigger board in the set, each board is sent its own arm request.
    call(0, ARM, Cat({Be32(0), Be32(0), {1}}));
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    std::vector<Message> before;
    call(0, TRIG, Cat({Be32(0), Be32(0)}), &before);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].proc, EVENT);
    EXPECT_EQ(before[1].proc, TRIG);
    // Emptied so that the count of 2 below is board 1's alone.
    before.clear();
    call(1, TRIG, Cat({Be32(0), Be32(0)}), &before);  // already triggered: its own answer only
    // Board 0's request triggered board 1 over the bus, so the event and indication were already
    // on board 1's connection and are read ahead of its answer. The shot number stays 1.
    ASSERT_EQ(before.size(), 2u) << "board 1 signalled the bus trigger before answering";
    EXPECT_EQ(before[0].proc, EVENT);
    EXPECT_EQ(sim->shotNumber(), 1u);
}

TEST_F(SimBoards, SamplingFromTheArmOrTheSamplingStateUntilTheRecordingEnds) {
    start("std");
    smallShots();
    call(0, SET_SAMPLING, {1});
    EXPECT_EQ(status(0), 0x04u);
    call(0, SET_SAMPLING, {0});
    EXPECT_EQ(status(0), 0x00u);

    // Switched on and armed: sampling while armed; after the recording the armed board stops,
    // whatever the sampling state, so that the end of the shot shows; disarmed it samples again.
    call(0, SET_SAMPLING, {1});
    call(0, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0), 0x05u);
    call(0, TRIG, Cat({Be32(0), Be32(0)}));
    // ARM, TRIG, SAMPLING and LATCHED together: 0x01 + 0x02 + 0x04 + 0x10 = 0x17. After the
    // recording TRIG and SAMPLING go and 0x11 is left.
    EXPECT_EQ(status(0) & 0x17u, 0x17u);
    for (int i = 0; i < 400 && sim->recording(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(status(0) & 0x17u, 0x11u) << "the recording ended: armed, not sampling";
    call(0, ARM, Cat({Be32(0), Be32(0), {0}}));
    // SAMPLING comes back with the disarm (0x04 + 0x10), because the sampling state was never
    // switched off. The latch outlives both the disarm and the end of sampling.
    EXPECT_EQ(status(0) & 0x17u, 0x14u);
    call(0, SET_SAMPLING, {0});
    EXPECT_EQ(status(0) & 0x17u, 0x10u);
}

TEST_F(SimBoards, RelayAutoOffReleasesAtTriggerAndTheShotRings) {
    start("std,trig");
    // 2000 frames after the trigger make 7000 in all, which the second window below needs, as it
    // reads up to frame 6999.
    smallShots(2000);
    std::vector<Message> before;
    // The first byte switches the relay on and the second asks for auto-off. The change is
    // reported as an event ahead of the answer.
    call(0, SET_RELAY, {1, 1}, &before);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].proc, EVENT);
    EXPECT_EQ(before[0].payload, Be32(0x8));
    EXPECT_EQ(status(0), 0x08u);

    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    call(1, TRIG, Cat({Be32(0), Be32(0)}));
    EXPECT_EQ(status(0) & 0x08u, 0u) << "auto-off releases the relay at the trigger";

    std::vector<boardsim::ChannelTruth> truth;
    sim->shotFrames(0, &truth);
    ASSERT_EQ(truth.size(), 12u);
    const auto& sig = truth[3].signal;
    // Frame 5000 is the trigger; 20 us frames: before it nothing, after it a decaying swing.
    EXPECT_EQ(sig[4999], 0.0f);
    float early = 0, late = 0;
    // Each window is 1000 frames, or 20 ms: the first begins at the trigger and the second follows
    // it directly.
    for (size_t k = 5000; k < 6000; ++k) early = std::max(early, std::fabs(sig[k]));
    for (size_t k = 6000; k < 7000; ++k) late = std::max(late, std::fabs(sig[k]));
    EXPECT_GT(early, 1000.0f);
    EXPECT_GT(late, 0.0f);
}

TEST_F(SimBoards, ExternalTriggerLineAndAuxArmInput) {
    start("std,trig");
    smallShots();
    call(1, SET_TRIG_MODE, Cat({{3}, Be32(50)}));  // TTL rising
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    // No request is involved here, so the event and the indication are read straight from the
    // connection, in the same order as for a trigger request.
    sim->setExternalTrigger(true);
    EXPECT_EQ(sim->shotNumber(), 1u);
    Message m;
    ASSERT_TRUE(ctl[1].read(m));
    EXPECT_EQ(m.proc, EVENT);
    ASSERT_TRUE(ctl[1].read(m));
    EXPECT_EQ(m.proc, TRIG);

    // The aux-arm input as read in modes 1 and 2 (the driver library inverts for mode 2),
    // never in mode 0.
    const struct {
        uint8_t mode;
        bool line;
        // Expected state of the 0x80 bit. The rows with mode 0 expect 0 for both line states.
        uint32_t bit;
    } aux[] = {{1, true, 0x80}, {1, false, 0}, {2, true, 0x80}, {2, false, 0},
               {0, true, 0},    {0, false, 0}};
    for (const auto& c : aux) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " line " + std::to_string(c.line));
        call(1, SET_AUX, {c.mode, 1});
        sim->setAuxArmInput(c.line);
        EXPECT_EQ(status(1) & 0x80u, c.bit);
    }
}

TEST_F(SimBoards, FireTriggersByTheTriggerInputMode) {
    struct Case {
        uint8_t mode;  // wire code
        // Percent of full scale. The pulse must go beyond the level, not just reach it: at 80 % it
        // fires with level 79 and not with level 80.
        uint32_t level;
        bool triggers;
    } cases[] = {
        {0, 0, false},                  // manual: only a trig request triggers
        {1, 0, true},   {1, 40, true},  // analog: the 80 % trigger pulse crosses the level
        {1, 79, true},  {1, 80, false}, {1, 100, false},
        {2, 100, true}, {3, 100, true}, {4, 100, true},  // TTL edges, make/break: the level aside
        {5, 79, true},  {5, 80, false},  // channel: the pulse on the trigger channel 0
    };
    start("std,trig");
    smallShots();
    EXPECT_EQ(sim->command("fire").rfind("ok not triggered: not armed", 0), 0u);
    EXPECT_EQ(sim->shotNumber(), 0u);
    uint32_t shots = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        EXPECT_EQ(call(1, SET_TRIG_MODE, Cat({{c.mode}, Be32(c.level)})).payload, Bytes{0});
        call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
        const std::string reply = sim->command("fire");
        // Each row adds exactly one shot, either through the fire command or through the trigger
        // request that follows a row which does not fire, so shots stays the exact expected
        // number.
        if (c.triggers) ++shots;
        EXPECT_EQ(reply.rfind(c.triggers ? "ok shot " : "ok not triggered: ", 0), 0u) << reply;
        EXPECT_EQ(sim->shotNumber(), shots);
        EXPECT_EQ(status(1) & 0x12u, c.triggers ? 0x12u : 0u);
        if (!c.triggers) {
            call(1, TRIG, Cat({Be32(0), Be32(0)}));
            // EXPECT_EQ evaluates its arguments once, so the increment inside it is counted once.
            EXPECT_EQ(sim->shotNumber(), ++shots) << "the trig request triggers in every mode";
        }
        call(1, ARM, Cat({Be32(0), Be32(0), {0}}));
    }

    // Without a trigger board board 0's channel 0, a near geophone, watches the shot: its first
    // arrival is about a quarter of full scale at 500 mV and 0 dB, and clips at 48 dB.
    struct Channel {
        // Gain code 0 is 0 dB and 4 is 48 dB, a factor of about 250. A quarter of full scale
        // passes level 10 but not 50; amplified it would be some 60 times full scale, so it clips
        // and passes even level 99.
        uint8_t gain;
        uint32_t level;
        bool triggers;
    } near[] = {{0, 10, true}, {0, 50, false}, {4, 99, true}};
    sim->stop();
    start("std");
    smallShots();
    shots = 0;
    for (const auto& c : near) {
        SCOPED_TRACE("gain " + std::to_string(c.gain) + " level " + std::to_string(c.level));
        call(0, SET_TRIG_MODE, Cat({{5}, Be32(c.level)}));
        call(0, SET_INPUT, {0, c.gain, 0});
        call(0, ARM, Cat({Be32(0), Be32(0), {1}}));
        // Gain and level are set before arming, and the return value tells whether the shot
        // triggered.
        EXPECT_EQ(sim->fireTrigger(), c.triggers);
        call(0, ARM, Cat({Be32(0), Be32(0), {0}}));
    }
}

TEST_F(SimBoards, ChannelTriggerCrossesItsLevel) {
    start("std,trig");
    smallShots();
    call(1, SET_TRIG_MODE, Cat({{5}, Be32(10)}));  // channel 0 beyond 10 % of full scale
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sim->shotNumber(), 0u) << "quiet channel: no trigger";
    // 3000000 is about 36 % of the full scale of 8388607, well beyond the 10 % level. The loop
    // after it waits at most 100 x 5 ms for the crossing.
    ASSERT_EQ(sim->command("noise 1 0 3000000"), "ok");
    for (int i = 0; i < 100 && sim->shotNumber() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sim->shotNumber(), 1u);
    Message m;
    ASSERT_TRUE(ctl[1].read(m));
    EXPECT_EQ(m.proc, EVENT);
}

TEST_F(SimBoards, EarlyAndNoisyTriggers) {
    start("std,trig");
    // 1 ms interval with the whole 5000-frame lead-in before the trigger: a trigger right after
    // arming is early.
    call(1, SET_INTERVAL, {5});
    call(1, SET_PRETRIG, Cat({Be32(uint32_t(-5000)), {0, 0}}));
    call(0, SET_NOISY, Cat({Be32(100), Be32(20), Be32(5)}));
    sim->setNoiseLevel(0, 4, 400000);
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    call(1, TRIG, Cat({Be32(0), Be32(0)}));
    EXPECT_EQ(status(1) & 0x20u, 0x20u);
    // The noisy bit belongs to the single board: board 0 has the noisy channel and shows 0x40,
    // while board 1, which took the trigger request, does not.
    EXPECT_EQ(status(0) & 0x40u, 0x40u);
    EXPECT_EQ(status(1) & 0x40u, 0u);
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    // The next arm clears EARLY and the noisy bit together (0x20 + 0x40 = 0x60), on both boards.
    EXPECT_EQ(status(1) & 0x60u, 0u);
    EXPECT_EQ(status(0) & 0x60u, 0u);

    EXPECT_EQ(sim->command("noisy 1 on"), "ok");
    EXPECT_EQ(status(1) & 0x40u, 0x40u);
}

TEST_F(SimBoards, DelayedAnswerDoesNotHoldBackStatusPolls) {
    start("std");
    EXPECT_EQ(sim->command("fault 0 delay 400 proc 40"), "ok");
    // Sent with request() and fixed sequence numbers, because call() would wait for each answer
    // and hide the order. The two status answers must overtake the delayed configuration.
    ASSERT_TRUE(ctl[0].request(GET_CONFIG, 10));
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 11));
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 12));
    Message m;
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.seq, 11);
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.seq, 12);
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.seq, 10);
    EXPECT_EQ(m.proc, GET_CONFIG);

    // A late answer belongs to the connection that asked, never to its successor.
    ASSERT_TRUE(ctl[0].request(GET_CONFIG, 13));
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl));
    waitAccepted(0);
    // 600 ms is longer than the 400 ms delay, so a stray answer to the old connection's request
    // would arrive within it.
    EXPECT_TRUE(ctl[0].quiet(600));
}

// ---- data connection ---------------------------------------------------------------------------

Bytes readData(Connection& c, size_t n) {
    // Waits up to 5 s for exactly n bytes. A shortfall is a failure, but a buffer of the full size
    // is returned, so callers may index it.
    Bytes out(n);
    EXPECT_TRUE(c.readExact(out.data(), n, 5000)) << "fewer than " << n << " bytes";
    return out;
}

// Samples are little-endian, unlike the big-endian words of the control connection. For example 00
// 00 80 FF becomes 0xFF800000, which is -8388608. The bytes are widened to unsigned before the
// shift so that a top byte of 0x80 or more does not overflow an int.
std::vector<int32_t> littleEndianFrames(const Bytes& b) {
    std::vector<int32_t> v(b.size() / 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int32_t(uint32_t(b[4 * i]) | (uint32_t(b[4 * i + 1]) << 8) |
                       (uint32_t(b[4 * i + 2]) << 16) | (uint32_t(b[4 * i + 3]) << 24));
    return v;
}

TEST_F(SimBoards, ShotGoesOutOnTheDataConnection) {
    start("std,trig");
    smallShots(1000);
    Connection data[2];
    // The data connections are opened before START_TRANSFER, whose answer goes out on the control
    // connection while the samples come here.
    for (int b = 0; b < 2; ++b) ASSERT_TRUE(data[b].connect(sim->boardAddress(b), kData));
    call(1, ARM, Cat({Be32(0), Be32(0), {1}}));
    call(1, TRIG, Cat({Be32(0), Be32(0)}));
    call(1, ARM, Cat({Be32(0), Be32(0), {0}}));
    EXPECT_EQ(status(1) & 0x31u, 0x30u) << "disarming keeps the latch and the early flag";

    for (int round = 0; round < 2; ++round) {  // the shot stays available
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE("board " + std::to_string(b) + " round " + std::to_string(round));
            Message m = call(b, START_TRANSFER);
            ASSERT_EQ(m.payload.size(), 5u);
            EXPECT_EQ(m.payload[0], 0);
            const uint32_t count = getBe32(m.payload, 1);
            // A frame has 12 slots of 4 bytes, so 48 bytes, whatever the board's channel count: 48
            // x 6000 = 288000.
            EXPECT_EQ(count, 48u * 6000u);
            auto frames = littleEndianFrames(readData(data[b], count));
            EXPECT_EQ(frames, sim->shotFrames(b));
            EXPECT_TRUE(data[b].quiet(50)) << "exactly the announced count";
            // Board 1 is the trigger board. It has 4 channels, so slots 4 to 11 of each frame are
            // padding.
            if (b == 1) {
                bool slotsEmpty = true;
                for (size_t k = 0; k < 6000; ++k)
                    for (size_t c = 4; c < 12; ++c) slotsEmpty = slotsEmpty && frames[k * 12 + c] == 0;
                EXPECT_TRUE(slotsEmpty) << "slots beyond the board's channels hold 0";
                // The trigger pulse on channel 0 at the trigger, frame 5000.
                EXPECT_GT(frames[5000 * 12 + 0], 6000000);
                // Ten frames (200 us) before the trigger the channel is still quiet. The bound of
                // 6000000 above lies below the 80 % pulse, which is about 6710000.
                EXPECT_LT(std::abs(frames[4990 * 12 + 0]), 100000);
            }
        }
    }
}

TEST_F(SimBoards, BadChannelFlagsAndGarbage) {
    start("std");
    ASSERT_EQ(sim->command("bad 0 2 on"), "ok");
    Message m = call(0, GET_CHANNEL_INFO);
    // Skips the 21 bytes up to the interval list, 20 bytes per interval and the channel count, to
    // land on the first flag.
    const size_t flags = 21 + 20 * getBe32(m.payload, 17) + 4;
    for (uint32_t c = 0; c < 12; ++c) EXPECT_EQ(getBe32(m.payload, flags + 4 * c), c == 2 ? 1u : 0u);
    auto frames = sim->shotFrames(0);
    // The bad channel must swing both ways beyond 4000000, nearly half of full scale. A channel
    // stuck at one end would fail one of the two limits.
    int32_t lo = 0, hi = 0;
    for (size_t k = 0; k < frames.size() / 12; ++k) {
        lo = std::min(lo, frames[k * 12 + 2]);
        hi = std::max(hi, frames[k * 12 + 2]);
    }
    EXPECT_LT(lo, -4000000);
    EXPECT_GT(hi, 4000000);
}

TEST_F(SimBoards, TransferBeforeAnyShotSendsTheContinuousSignal) {
    start("std");
    // The default pre-trigger of 5000 frames is kept, which leaves 500 frames after it.
    call(0, SET_COUNT, Be32(5500));
    Connection data;
    ASSERT_TRUE(data.connect(sim->boardAddress(0), kData));
    Message m = call(0, START_TRANSFER);
    ASSERT_EQ(m.payload.size(), 5u);
    ASSERT_EQ(getBe32(m.payload, 1), 48u * 5500u);
    auto frames = littleEndianFrames(readData(data, 48u * 5500u));
    int zeros = 0;
    // A lead-in without signal would give about 5000 zeros. A few are allowed, as a real sample
    // may happen to be 0.
    for (size_t k = 0; k < 5500; ++k) zeros += frames[k * 12 + 2] == 0 ? 1 : 0;
    EXPECT_LT(zeros, 10) << "the lead-in carries real signal";
}

TEST_F(SimBoards, NewestDataConnectionCarriesTheShot) {
    start("std");
    call(0, SET_COUNT, Be32(5100));
    Connection old, fresh;
    ASSERT_TRUE(old.connect(sim->boardAddress(0), kData));
    ASSERT_TRUE(fresh.connect(sim->boardAddress(0), kData));
    EXPECT_TRUE(old.closedByPeer(1000)) << "a new data connection replaces the old one";
    call(0, START_TRANSFER);
    // readData() does the checking here: the full 244800 bytes must arrive on the newer
    // connection.
    readData(fresh, 48u * 5100u);
}

// Both counts are given as differences from the whole shot, so the rows hold for other frame
// counts too. The announced count and the bytes really sent can then be wrong independently of
// each other.
struct DataFaultCase {
    const char* command;
    int64_t announcedExtra;  // announced minus 48 x frames; INT64_MIN for 0xFFFFFFF0
    int64_t sentExtra;       // bytes sent minus 48 x frames (negative: fewer)
    // Whether the board ends the data connection after its last byte. Otherwise it stays open and
    // silent, and a client has nothing but a timeout to go by.
    bool closes;
};

TEST_F(SimBoards, DataConnectionFaults) {
    // 48 x 5200 = 249600 bytes. "half" then sends 124800 and closes, "stall" sends 62400 and stays
    // open, and "short" announces 254400 but sends 249600.
    const uint32_t frames = 5200, full = 48 * frames;
    const DataFaultCase cases[] = {
        {"data 0 half", 0, -int64_t(full / 2), true},
        {"data 0 stall", 0, -int64_t(full - full / 4), false},
        {"data 0 short", 4800, 0, false},
        {"data 0 long", 0, 4800, false},
        {"data 0 odd", 7, 7, false},
        {"data 0 absurd", INT64_MIN, -int64_t(full), false},
    };
    start("std");
    call(0, SET_COUNT, Be32(frames));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(sim->command(c.command), "ok");
        // Each row gets a new data connection, so bytes or a close from the row before cannot leak
        // into it.
        Connection data;
        ASSERT_TRUE(data.connect(sim->boardAddress(0), kData));
        Message m = call(0, START_TRANSFER);
        ASSERT_EQ(m.payload.size(), 5u);
        const uint32_t announced = getBe32(m.payload, 1);
        if (c.announcedExtra == INT64_MIN) EXPECT_EQ(announced, 0xFFFFFFF0u);
        else EXPECT_EQ(int64_t(announced), int64_t(full) + c.announcedExtra);
        // For "absurd" this comes to 0: the board announces 0xFFFFFFF0 bytes and sends none.
        const size_t sent = size_t(int64_t(full) + c.sentExtra);
        if (sent > 0) readData(data, sent);
        if (c.closes) EXPECT_TRUE(data.closedByPeer(1000));
        else EXPECT_TRUE(data.quiet(150)) << "no bytes beyond " << sent;
        sim->clearFaults(0);
    }
    ASSERT_EQ(sim->command("data 0 refuse"), "ok");
    Connection refused;
    EXPECT_FALSE(refused.tryConnect(sim->boardAddress(0), kData));
    // Takes the place of the refusal without a clear between, as the connect that follows
    // succeeds.
    ASSERT_EQ(sim->command("data 0 late 300"), "ok");
    Connection data;
    ASSERT_TRUE(data.connect(sim->boardAddress(0), kData));
    call(0, START_TRANSFER);
    EXPECT_TRUE(data.quiet(150)) << "a late board starts sending later";
    // After the silent 150 ms, half of the 300 ms delay, the shot must still come in full.
    readData(data, full);
}

// ---- control connection faults -----------------------------------------------------------------

TEST_F(SimBoards, AnswerFaults) {
    // "status" replaces the payload by exactly the bytes given. "len" counts the bytes after the
    // status byte: 3 gives four bytes in all, and 9 gives the usual nine of the version answer
    // plus one 0 at the end.
    struct Case {
        const char* command;
        uint8_t proc;
        Bytes request;
        Bytes payload;  // expected answer payload
    } cases[] = {
        {"fault 0 status 1 7 proc 25 times 1", GET_STATUS, {}, {1, 7}},
        {"fault 0 status 1 proc 25 times 1", GET_STATUS, {}, {1}},
        {"fault 0 status 5 proc 25 times 1", GET_STATUS, {}, {5}},
        {"fault 0 len 3 proc 25 times 1", GET_STATUS, {}, {0, 0, 0, 0}},
        {"fault 0 len 9 proc 1 times 1", GET_VERSION, Cat({Be32(1), Be32(60000)}),
         {0, 0, 0, 0, 1, 0, 0, 0xEA, 0x60, 0}},
        {"fault 0 len 2 proc 42 times 1", TEST, Be32(0), {0, 0, 0}},
        {"fault 0 status 1 9 proc 12 times 1", START_TRANSFER, {}, {1, 9}},
    };
    start("std");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(sim->command(c.command), "ok");
        Message m = call(0, c.proc, c.request);
        EXPECT_EQ(m.payload, c.payload);
    }
    // Each acted once: the next answers are whole again.
    EXPECT_EQ(call(0, GET_STATUS).payload.size(), 1u + 4u + 48u);
}

TEST_F(SimBoards, MisaddressedAndMissingAnswers) {
    start("std");
    ASSERT_EQ(sim->command("fault 0 wrongseq proc 25 times 1"), "ok");
    // Read with read() rather than call(), since the point is an answer that does not match its
    // request.
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 50));
    Message m;
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.proc, GET_STATUS);
    EXPECT_NE(m.seq, 50);

    ASSERT_EQ(sim->command("fault 0 wrongproc proc 25 times 1"), "ok");
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 51));
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.seq, 51);
    EXPECT_NE(m.proc, GET_STATUS);

    // No answer to the second get-config only.
    ASSERT_EQ(sim->command("fault 0 noanswer proc 40 after 1 times 1"), "ok");
    // "after 1" lets this request through, "times 1" swallows the next, and the last get-config
    // shows that the fault has used itself up.
    call(0, GET_CONFIG);
    ASSERT_TRUE(ctl[0].request(GET_CONFIG, 52));
    EXPECT_TRUE(ctl[0].quiet(200));
    call(0, GET_CONFIG);

    ASSERT_EQ(sim->command("fault 0 noarm"), "ok");
    // The arm request is still answered, or call() would fail. The refusal shows in the status
    // word alone.
    call(0, ARM, Cat({Be32(0), Be32(0), {1}}));
    EXPECT_EQ(status(0) & 0x05u, 0u) << "neither armed nor sampling";
}

TEST_F(SimBoards, SplitHeaderStillCarriesTheWholeMessage) {
    start("std");
    ASSERT_EQ(sim->command("fault 0 split proc 1"), "ok");
    Message m = call(0, GET_VERSION, Cat({Be32(1), Be32(60000)}));
    EXPECT_EQ(m.payload.size(), 9u);
}

TEST_F(SimBoards, ChannelInfoAndInfoTextFaults) {
    start("std");
    ASSERT_EQ(sim->command("fault 0 chaninfo 20 13"), "ok");
    // 20 intervals and 13 channels go beyond the 16 and 12 that the regular answers keep to. The
    // payload has the matching length, 21 + 400 + 4 + 52 = 477 bytes, so a client has to check the
    // counts themselves.
    Message m = call(0, GET_CHANNEL_INFO);
    EXPECT_EQ(getBe32(m.payload, 17), 20u);
    EXPECT_EQ(getBe32(m.payload, 21 + 20 * 20), 13u);
    EXPECT_EQ(m.payload.size(), 21u + 400u + 4u + 52u);

    ASSERT_EQ(sim->command("fault 0 badinfo"), "ok");
    m = call(0, GET_INFO);
    size_t at = 17;
    // Steps over the two sound texts to the length byte of the third, which promises more than the
    // payload holds.
    at += 1 + m.payload[at];
    at += 1 + m.payload[at];
    ASSERT_LT(at, m.payload.size());
    EXPECT_GT(at + 1 + m.payload[at], m.payload.size()) << "the last text runs past the payload";
}

TEST_F(SimBoards, ConnectionFaults) {
    start("std,std");
    // Dropped on a request.
    ASSERT_EQ(sim->command("fault 0 drop proc 25"), "ok");
    // Sent without waiting for an answer, as the board closes the connection instead.
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 1));
    EXPECT_TRUE(ctl[0].closedByPeer(1000));
    sim->clearFaults(0);
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl));
    EXPECT_EQ(call(0, GET_VERSION, Cat({Be32(1), Be32(60000)})).payload.size(), 9u);

    // A new control connection replaces the old one.
    Connection second;
    ASSERT_TRUE(second.connect(sim->boardAddress(0), kCtl));
    EXPECT_TRUE(ctl[0].closedByPeer(1000));
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl));
    EXPECT_TRUE(second.closedByPeer(1000));

    // Accepted and closed at once.
    ASSERT_EQ(sim->command("acceptclose 1 on"), "ok");
    Connection c;
    // The connect itself succeeds and the close comes afterwards, which a client sees differently
    // from the refused connection of a board that is down.
    ASSERT_TRUE(c.connect(sim->boardAddress(1), kCtl));
    EXPECT_TRUE(c.closedByPeer(1000));
    ASSERT_EQ(sim->command("acceptclose 1 off"), "ok");

    // Board down: connection refused; up: served again.
    ASSERT_EQ(sim->command("down 1"), "ok");
    EXPECT_FALSE(c.tryConnect(sim->boardAddress(1), kCtl));
    EXPECT_FALSE(c.tryConnect(sim->boardAddress(1), kData));
    ASSERT_EQ(sim->command("up 1"), "ok");
    ASSERT_TRUE(c.connect(sim->boardAddress(1), kCtl));
    Message m;
    ASSERT_TRUE(c.call(GET_STATUS, 3, {}, m));
    // Board 0 never noticed.
    EXPECT_EQ(call(0, GET_STATUS).payload.size(), 1u + 4u + 48u);
}

TEST_F(SimBoards, UnsolicitedAndMalformedMessages) {
    start("std");
    // The five messages are sent before the first read, so they must come out of the connection in
    // this order.
    sim->sendLogIndication(0, "hello", true);
    sim->sendLogIndication(0, "raw", false);
    sim->sendEvent(0, 0x5);
    sim->sendShortEvent(0);
    sim->sendTriggerIndication(0);
    Message m;
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.proc, LOG);
    EXPECT_EQ(m.seq, 0);
    // The second log message was sent without this five-byte prefix, so its payload is the bare
    // text.
    EXPECT_EQ(m.payload, (Bytes{0, 2, 7, 0, 123, 'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.payload, bytesOf("raw"));
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.proc, EVENT);
    EXPECT_EQ(m.payload, Be32(0x5));
    ASSERT_TRUE(ctl[0].read(m));
    // One byte short of the status word that an event carries.
    EXPECT_EQ(m.payload.size(), 3u);
    ASSERT_TRUE(ctl[0].read(m));
    EXPECT_EQ(m.proc, TRIG);
    EXPECT_EQ(m.seq, 0);

    sim->sendOversizeMessage(0);
    uint8_t h[8];
    ASSERT_TRUE(ctl[0].readExact(h, 8, 1000));
    // Bytes 4 and 5 of the header hold the payload length. The body is then read in full, to leave
    // the stream at the start of the next message.
    EXPECT_EQ((h[4] << 8) | h[5], 65000);
    Bytes body(65000);
    ASSERT_TRUE(ctl[0].readExact(body.data(), body.size(), 2000));

    sim->sendGarbage(0, 100);
    Bytes junk(100);
    // These bytes have no header, so they are taken off by count; otherwise the next read would
    // start in the middle of them.
    ASSERT_TRUE(ctl[0].readExact(junk.data(), 100, 1000));

    sim->sendTruncatedAndClose(0);
    // 8 header bytes and 60 of the promised 100, then the connection closes.
    Bytes partial(68);
    ASSERT_TRUE(ctl[0].readExact(partial.data(), 68, 1000));
    EXPECT_EQ((partial[4] << 8) | partial[5], 100);
    EXPECT_TRUE(ctl[0].closedByPeer(1000));
}

TEST_F(SimBoards, StalledBoardGoesSilent) {
    start("std,std");
    sim->sendHeaderAndStall(0);
    uint8_t h[8];
    ASSERT_TRUE(ctl[0].readExact(h, 8, 1000));
    // The header promises 60000 bytes that never come. The connection stays open, and the board
    // answers no request on it.
    EXPECT_EQ((h[4] << 8) | h[5], 60000);
    ASSERT_TRUE(ctl[0].request(GET_STATUS, 1));
    EXPECT_TRUE(ctl[0].quiet(200));
    EXPECT_EQ(call(1, GET_STATUS).payload.size(), 1u + 4u + 48u) << "the other board answers";
    // Reconnecting ends the stall.
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl));
    waitAccepted(0);
    EXPECT_EQ(call(0, GET_STATUS).payload.size(), 1u + 4u + 48u);
}

TEST_F(SimBoards, SurvivesGarbageFromThePeer) {
    start("std,std");
    // Random requests of every procedure number and length, then a header that promises more
    // than comes before the connection closes.
    uint64_t x = 12345;
    Bytes junk(200000);
    // A fixed start value makes the bytes the same in every run, so a failure can be repeated. It
    // must not be 0, as this generator would then produce nothing but zeros.
    for (auto& b : junk) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = uint8_t(x);
    }
    // The results of these sends are not checked, because the board may drop the connection
    // partway through the junk.
    ctl[0].sendRaw(junk);
    // The length field says 65535 bytes and three follow before the close.
    ctl[0].sendRaw({GET_CONFIG, 1, 0, 0, 0xFF, 0xFF, 0, 0, 1, 2, 3});
    ctl[0].close();
    ASSERT_TRUE(ctl[0].connect(sim->boardAddress(0), kCtl));
    waitAccepted(0);
    // Board 0 must serve a new connection afterwards, and board 1 must not have been touched.
    EXPECT_EQ(call(0, GET_VERSION, Cat({Be32(1), Be32(60000)})).payload.size(), 9u);
    EXPECT_EQ(call(1, GET_STATUS).payload.size(), 1u + 4u + 48u);
}

TEST_F(SimBoards, CommandChannelRejectsBadLines) {
    start("std");
    for (const char* line : {"bogus", "fault 7 delay 10", "fault 0 delay", "fault 0 frob",
                             "noise 0 3 -1", "data 0 late", "xml 0 broken", "garbage 0 0",
                             "fault 0 delay 10 proc", "channelarm", "channelarm mine", "channelarm 3 own",
                             "channelarm 0 own bus"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(sim->command(line).rfind("error:", 0), 0u);
    }
    EXPECT_EQ(sim->command("help").rfind("ok", 0), 0u);
    // After all the rejected lines there is still no shot, and the status word of board 0 is 0x00.
    EXPECT_EQ(sim->command("status"), "ok shot 0 0:0x00");
}

}  // namespace
