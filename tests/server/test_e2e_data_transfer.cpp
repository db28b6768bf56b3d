// Data transfer against the board simulator on the boards' fixed addresses and ports (own
// network namespace): every board's frames arrive whole and exact, the transfer's refusals, and
// boards that close their data connection, stall, announce a wrong count or send too much: the
// transfer fails or refuses them, and the next transfer is exact again. Then the sample stream
// over a loopback connection: the trigger board's channels last wherever it sits, the abort
// mark after a board's broken transfer, and the empty answer when a board has no data.
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy_control.h"
#include "server/primary_phy_transfer.h"
#include "server/primary_trx.h"
#include "server/ps.h"
#include "sim/BoardSimulator.h"

#include "SimulatedBoards.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
constexpr int kBoards = quarlo_test::kSimulatedBoards;
constexpr int kSamples = 1000;

boardsim::BoardSimulator* g_sim = nullptr;

using LogCapture = quarlo_test::QuietLogCapture;

using quarlo_test::Eventually;

bool all_online() { return quarlo_test::AllBoardsOnline(); }

class TransferEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        primary_log_set_masks(quarlo_test::kQuietLevelMask, 0xFFFFFFFF);
        dml_init();
        dml_set_buffer_size(kSamples);
        ASSERT_NO_FATAL_FAILURE(quarlo_test::StartSimulatorAndLink(&g_sim));
        ASSERT_EQ(primary_phy_init(), kBoards);
        ASSERT_TRUE(Eventually(all_online, 10000)) << "boards not online";
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TransferEnvironment);

std::vector<uint8_t> frame_bytes(int board)
{
    std::vector<int32_t> frames = g_sim->shotFrames(board);
    std::vector<uint8_t> bytes(frames.size() * 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        uint32_t v = uint32_t(frames[i]);
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + size_t(k)] = uint8_t(v >> (8 * k));
    }
    return bytes;
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_sim, nullptr);
        g_sim->command("clear all");
        primary_phy_transfer_set_timeout(0);
        ASSERT_TRUE(Eventually(all_online, 10000));
        ASSERT_EQ(primary_phy_transfer_state(), TRANSFER_IDLE);
    }
    void TearDown() override
    {
        primary_phy_transfer_stop();
        g_sim->command("clear all");
    }

    // Runs one transfer of every board to its end; the final state.
    int run()
    {
        EXPECT_EQ(primary_phy_transfer_setup(kBoards), 0);
        EXPECT_EQ(primary_phy_transfer_start(), 0);
        EXPECT_EQ(primary_phy_transfer_wait(), 0);
        return primary_phy_transfer_state();
    }

    // A whole transfer whose every buffer holds exactly the board's frames; stops it.
    void expect_exact_transfer()
    {
        ASSERT_EQ(run(), TRANSFER_COMPLETED);
        const uint32_t expected = 48u * uint32_t(DML_LEAD_IN + kSamples);
        for (int b = 0; b < kBoards; ++b) {
            const uint8_t* buffer = nullptr;
            uint32_t bytes = 0;
            ASSERT_EQ(primary_phy_transfer_result(b, &buffer, &bytes), 0);
            ASSERT_NE(buffer, nullptr) << "board " << b;
            ASSERT_EQ(bytes, expected);
            EXPECT_EQ(primary_phy_transfer_received(b), expected);
            std::vector<uint8_t> truth = frame_bytes(b);
            ASSERT_EQ(truth.size(), expected);
            EXPECT_EQ(std::memcmp(buffer, truth.data(), expected), 0) << "board " << b;
        }
        EXPECT_EQ(primary_phy_transfer_stop(), 0);
        EXPECT_EQ(primary_phy_transfer_state(), TRANSFER_IDLE);
    }
};

TEST_F(Transfer, EveryBoardArrivesWholeAndExact)
{
    LogCapture log;
    int sample_count = 0, lead_in = 0;
    ASSERT_EQ(primary_phy_transfer_setup(kBoards), 0);
    EXPECT_TRUE(primary_phy_transfer_all_ready());
    primary_phy_transfer_shape(&sample_count, &lead_in);
    EXPECT_EQ(sample_count, kSamples);
    EXPECT_EQ(lead_in, DML_LEAD_IN);
    EXPECT_EQ(primary_phy_transfer_state(), TRANSFER_SET_UP);
    primary_phy_transfer_stop();
    // A set-up that never ran leaves nothing behind for the next transfer.
    expect_exact_transfer();
    expect_exact_transfer();
    std::string text = log.text();
    EXPECT_NE(text.find("primary_phy: 288000 bytes to transfer from 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("phy: Data transfer completed\n"), std::string::npos);
    EXPECT_NE(text.find("phy: Got all data from board 2; "), std::string::npos);
    EXPECT_NE(text.find("primary_phy: Transfer stopped.\n"), std::string::npos);
}

TEST_F(Transfer, CallsOutOfTurnAreRefused)
{
    EXPECT_EQ(primary_phy_transfer_setup(6), -2);
    EXPECT_EQ(primary_phy_transfer_setup(-1), -2);
    EXPECT_EQ(primary_phy_transfer_start(), -1);
    EXPECT_EQ(primary_phy_transfer_wait(), -1);
    EXPECT_EQ(primary_phy_transfer_result(0, nullptr, nullptr), -3);
    ASSERT_EQ(primary_phy_transfer_setup(kBoards), 0);
    EXPECT_EQ(primary_phy_transfer_setup(kBoards), -3);  // one transfer at a time
    EXPECT_EQ(primary_phy_transfer_wait(), -1);
    EXPECT_EQ(primary_phy_transfer_result(0, nullptr, nullptr), -3);
    ASSERT_EQ(primary_phy_transfer_start(), 0);
    EXPECT_EQ(primary_phy_transfer_setup(kBoards), -3);
    ASSERT_EQ(primary_phy_transfer_wait(), 0);
    EXPECT_EQ(primary_phy_transfer_result(kBoards, nullptr, nullptr), -2);
    EXPECT_EQ(primary_phy_transfer_setup(kBoards), -3);
    primary_phy_transfer_stop();
    EXPECT_EQ(primary_phy_transfer_result(0, nullptr, nullptr), -3);
}

// Two clients asking at once: exactly one of them gets the transfer.
TEST_F(Transfer, ConcurrentSetUpsClaimOneTransfer)
{
    for (int round = 0; round < 3; ++round) {
        int results[2] = {1, 1};
        std::thread other([&] { results[1] = primary_phy_transfer_setup(kBoards); });
        results[0] = primary_phy_transfer_setup(kBoards);
        other.join();
        EXPECT_TRUE((results[0] == 0 && results[1] == -3) || (results[0] == -3 && results[1] == 0))
            << results[0] << " " << results[1];
        primary_phy_transfer_stop();
    }
    expect_exact_transfer();
}

TEST_F(Transfer, ClosedDataConnectionIsReopenedAtSetUp)
{
    primary_link_data_close(0);
    LogCapture log;
    expect_exact_transfer();
    EXPECT_TRUE(log.contains("phy: Transfer setup, data re-connect required for board 0\n"));
}

// A board that closes its data connection half-way: the transfer fails once the others are in,
// the broken connection is closed, and the next transfer is whole.
TEST_F(Transfer, BoardClosingMidTransferFailsIt)
{
    g_sim->setDataFault(1, boardsim::DataFault::Half);
    LogCapture log;
    ASSERT_EQ(run(), TRANSFER_FAILED);
    const uint32_t expected = 48u * uint32_t(DML_LEAD_IN + kSamples);
    EXPECT_EQ(primary_phy_transfer_received(0), expected);
    EXPECT_EQ(primary_phy_transfer_received(1), expected / 2);
    const uint8_t* buffer = nullptr;
    uint32_t bytes = 0;
    EXPECT_EQ(primary_phy_transfer_result(1, &buffer, &bytes), 0);
    EXPECT_EQ(bytes, expected);  // the announced count; the received one tells the rest
    EXPECT_FALSE(primary_link_data_is_open(1, true));
    EXPECT_TRUE(log.contains("phy: Data transfer failed\n"));
    primary_phy_transfer_stop();
    g_sim->setDataFault(1, boardsim::DataFault::None);
    expect_exact_transfer();
}

// A board that stops sending with its connection open: the transfer ends after the inactivity
// time-out, and the rest of that board's bytes never reach the next transfer.
TEST_F(Transfer, StallingBoardTimesOut)
{
    primary_phy_transfer_set_timeout(800);
    g_sim->setDataFault(0, boardsim::DataFault::Stall);
    LogCapture log;
    ASSERT_EQ(run(), TRANSFER_FAILED);
    EXPECT_LT(primary_phy_transfer_received(0), 48u * uint32_t(DML_LEAD_IN + kSamples));
    EXPECT_EQ(primary_phy_transfer_received(2), 48u * uint32_t(DML_LEAD_IN + kSamples));
    EXPECT_FALSE(primary_link_data_is_open(0, true));
    EXPECT_TRUE(log.contains("phy: No data from board 0 for 800 ms")) << log.text();
    primary_phy_transfer_stop();
    g_sim->setDataFault(0, boardsim::DataFault::None);
    expect_exact_transfer();
}

// A count other than 48 x (lead-in + samples) is refused before anything is allocated; the
// board takes no part, and whatever it sends is kept from the next transfer.
TEST_F(Transfer, WrongByteCountsAreRefused)
{
    for (auto fault : {boardsim::DataFault::Short, boardsim::DataFault::Absurd, boardsim::DataFault::Odd}) {
        g_sim->setDataFault(1, fault);
        LogCapture log;
        ASSERT_EQ(primary_phy_transfer_setup(kBoards), 0);
        EXPECT_FALSE(primary_phy_transfer_all_ready());
        EXPECT_TRUE(log.contains("primary_phy: Board 1 announced ")) << log.text();
        ASSERT_EQ(primary_phy_transfer_start(), 0);
        ASSERT_EQ(primary_phy_transfer_wait(), 0);
        const uint8_t* buffer = reinterpret_cast<const uint8_t*>(1);
        uint32_t bytes = 1;
        EXPECT_EQ(primary_phy_transfer_result(1, &buffer, &bytes), 0);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(bytes, 0u);
        primary_phy_transfer_stop();
        g_sim->setDataFault(1, boardsim::DataFault::None);
        expect_exact_transfer();
    }
}

// A board that refuses the start, or whose data connection cannot be had, takes no part.
TEST_F(Transfer, BoardWithoutStartOrConnectionTakesNoPart)
{
    boardsim::FaultRule refuse;
    refuse.kind = boardsim::FaultKind::Status;
    refuse.proc = 12;
    refuse.a = 1;
    refuse.b = 5;
    g_sim->addFault(2, refuse);
    g_sim->setDataFault(0, boardsim::DataFault::Refuse);
    primary_link_data_close(0);
    LogCapture log;
    ASSERT_EQ(primary_phy_transfer_setup(kBoards), 0);
    EXPECT_FALSE(primary_phy_transfer_all_ready());
    EXPECT_TRUE(log.contains("primary_phy: Couldn't connect to secondary 0\n")) << log.text();
    EXPECT_TRUE(log.contains("primary_phy: Board 2 refused the transfer start")) << log.text();
    ASSERT_EQ(primary_phy_transfer_start(), 0);
    ASSERT_EQ(primary_phy_transfer_wait(), 0);
    EXPECT_EQ(primary_phy_transfer_state(), TRANSFER_COMPLETED);  // nothing missing from board 1
    EXPECT_EQ(primary_phy_transfer_received(1), 48u * uint32_t(DML_LEAD_IN + kSamples));
    primary_phy_transfer_stop();
    g_sim->clearFaults(2);
    g_sim->setDataFault(0, boardsim::DataFault::None);
    expect_exact_transfer();
}

// A board whose answer to the start comes too late may send anyway: it takes no part, is told
// to stop, and none of its bytes reach the next transfer.
TEST_F(Transfer, LateStartAnswerKeepsItsBytesAway)
{
    boardsim::FaultRule late;
    late.kind = boardsim::FaultKind::Delay;
    late.proc = 12;
    late.times = 1;
    late.a = BOARD_ANSWER_TIMEOUT_MS + 300;
    g_sim->addFault(1, late);
    LogCapture log;
    ASSERT_EQ(primary_phy_transfer_setup(kBoards), 0);
    EXPECT_FALSE(primary_phy_transfer_all_ready());
    EXPECT_TRUE(log.contains("primary_phy: Begin data transfer from 1 = -5\n")) << log.text();
    primary_phy_transfer_stop();
    EXPECT_TRUE(log.contains("primary_phy: Stop data transfer from 1 = 0\n")) << log.text();
    std::this_thread::sleep_for(milliseconds(400));  // the late answer has come and gone
    g_sim->clearFaults(1);
    expect_exact_transfer();
}

// A board that sends more than it announced: its data are not taken as whole (the bytes beyond
// its count are seen within the quiet time after its last one), and its extra bytes never
// become the first frames of the next transfer.
TEST_F(Transfer, ExtraBytesFailTheBoardAndNeverReachTheNextTransfer)
{
    g_sim->setDataFault(2, boardsim::DataFault::Long);
    run();
    EXPECT_FALSE(primary_phy_transfer_still_clean());
    EXPECT_FALSE(primary_phy_transfer_board_whole(2));
    EXPECT_TRUE(primary_phy_transfer_board_whole(0));
    primary_phy_transfer_stop();
    g_sim->setDataFault(2, boardsim::DataFault::None);
    expect_exact_transfer();
}

// A connected loopback TCP pair (the abort mark is TCP urgent data).
bool tcp_pair(int* server, int* client)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    *client = socket(AF_INET, SOCK_STREAM, 0);
    ok = ok && connect(*client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    *server = ok ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    return ok && *server >= 0;
}

// One answer as a client reads it: header, in-band payload, and whether the abort mark came.
struct StreamAnswer {
    bool header = false;
    ClientMessageHeader head;
    std::vector<uint8_t> payload;
    bool mark = false;
};

StreamAnswer read_answer(int fd)
{
    StreamAnswer a;
    uint8_t bytes[ClientMessageHeader::SIZE];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = recv(fd, bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            return a;
        got += size_t(n);
    }
    a.header = true;
    a.head = ClientMessageHeader::Decode(bytes);
    std::vector<uint8_t> buf(65536);
    while (a.payload.size() < a.head.length) {
        pollfd p{fd, POLLIN | POLLPRI, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        if (p.revents & POLLPRI) {
            // In-band reads stop at the urgent mark.
            while (sockatmark(fd) == 0) {
                ssize_t n = recv(fd, buf.data(), buf.size(), 0);
                if (n <= 0)
                    return a;
                a.payload.insert(a.payload.end(), buf.begin(), buf.begin() + n);
            }
            uint8_t mark = 0;
            a.mark = recv(fd, &mark, 1, MSG_OOB) == 1 && mark == DATA_ABORT_MARK;
            break;
        }
        size_t want = std::min(buf.size(), size_t(a.head.length) - a.payload.size());
        ssize_t n = recv(fd, buf.data(), want, 0);
        if (n <= 0)
            break;
        a.payload.insert(a.payload.end(), buf.begin(), buf.begin() + n);
    }
    return a;
}

// Runs GET_SAMPLE_DATA's stream to a loopback client and returns what the client read.
StreamAnswer stream_to_client()
{
    int server = -1, client = -1;
    EXPECT_TRUE(tcp_pair(&server, &client));
    StreamAnswer answer;
    std::thread reader([&] { answer = read_answer(client); });
    ps_sample_stream(server);
    shutdown(server, SHUT_WR);
    reader.join();
    close(server);
    close(client);
    return answer;
}

// The window of one board channel of the simulator's current frames, as the stream sends it
// with every correction and filter off.
std::vector<uint8_t> window_bytes(int board, int channel)
{
    std::vector<int32_t> frames = g_sim->shotFrames(board);
    std::vector<uint8_t> out;
    for (int k = DML_LEAD_IN; k < DML_LEAD_IN + kSamples; ++k) {
        uint32_t v = uint32_t(frames[size_t(k) * 12 + size_t(channel)]);
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    return out;
}

class Stream : public Transfer {
protected:
    void SetUp() override
    {
        Transfer::SetUp();
        dml_set_dc_correction(0);
        dml_set_dc_removal(0);
    }
    void TearDown() override
    {
        set_type(0, BOARD_TYPE_STANDARD);
        set_type(2, BOARD_TYPE_TRIGGER);
        Transfer::TearDown();
    }
    static void set_type(int board, uint32_t type)
    {
        if (BoardRecord* r = dml_lock_board(board)) {
            r->variant = (r->variant & ~0xFFu) | type;
            dml_unlock_board();
        }
    }
};

// With the trigger board in slot 0, its channels still come last: boards 1, 2 and then 0.
TEST_F(Stream, TriggerBoardChannelsComeLast)
{
    set_type(0, BOARD_TYPE_TRIGGER);
    set_type(2, BOARD_TYPE_STANDARD);
    StreamAnswer a = stream_to_client();
    ASSERT_TRUE(a.header);
    EXPECT_EQ(a.head.command, GET_SAMPLE_DATA);
    EXPECT_FALSE(a.mark);
    ASSERT_EQ(a.head.length, uint32_t(28 * kSamples * 4));
    ASSERT_EQ(a.payload.size(), size_t(a.head.length));
    std::vector<uint8_t> expected;
    for (int board : {1, 2, 0})
        for (int ch = 0; ch < dml_get_board_channels(board); ++ch) {
            std::vector<uint8_t> w = window_bytes(board, ch);
            expected.insert(expected.end(), w.begin(), w.end());
        }
    EXPECT_TRUE(a.payload == expected);
    EXPECT_EQ(primary_phy_transfer_state(), TRANSFER_IDLE);
}

// A board whose data connection breaks: the boards before it in the stream arrive whole, then
// the mark ends the answer short of its length.
TEST_F(Stream, BrokenBoardEndsTheStreamWithTheMark)
{
    g_sim->setDataFault(1, boardsim::DataFault::Half);
    StreamAnswer a = stream_to_client();
    ASSERT_TRUE(a.header);
    EXPECT_EQ(a.head.length, uint32_t(28 * kSamples * 4));
    EXPECT_TRUE(a.mark);
    EXPECT_EQ(a.payload.size(), size_t(12 * kSamples * 4));  // board 0 only
    g_sim->setDataFault(1, boardsim::DataFault::None);
    a = stream_to_client();
    EXPECT_FALSE(a.mark);
    EXPECT_EQ(a.payload.size(), size_t(28 * kSamples * 4));
}

// A board without data (here: a count that is refused) makes the whole answer empty, with no
// mark, and the transfer is stopped for the next request.
TEST_F(Stream, BoardWithoutDataGivesTheEmptyAnswer)
{
    g_sim->setDataFault(2, boardsim::DataFault::Odd);
    StreamAnswer a = stream_to_client();
    ASSERT_TRUE(a.header);
    EXPECT_EQ(a.head.length, 0u);
    EXPECT_FALSE(a.mark);
    EXPECT_EQ(primary_phy_transfer_state(), TRANSFER_IDLE);
    g_sim->setDataFault(2, boardsim::DataFault::None);
    a = stream_to_client();
    EXPECT_EQ(a.head.length, uint32_t(28 * kSamples * 4));
    EXPECT_EQ(a.payload.size(), size_t(a.head.length));
}

}  // namespace
