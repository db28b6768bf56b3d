// Shots fetched through the driver library from the in-process server with scripted boards (own
// network namespace for the client port), a standard board and the trigger board, while a board
// or a client misbehaves: a board that sends more than it announced, or the frames of an earlier
// transfer on its next data connection, fails that fetch and never makes old bytes part of a
// shot; error answers to status polls during a transfer leave it whole; a client that stops
// reading its stream does not keep another client from its shot beyond the send-stall limit.
#include "ScriptedInstrumentBoard.h"

#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/kestrane.h"
#include "server/dml.h"
#include "server/primary_log.h"
#include "server/primary_phy_transfer.h"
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

using Clock = std::chrono::steady_clock;
using quarlo_test::Eventually;
using LogCapture = quarlo_test::QuietLogCapture;

constexpr int kLeadIn = 5000;
constexpr int kSamples = 2000;
ScriptedInstrumentBoard* g_boards[2] = {nullptr, nullptr};
constexpr int kChannels[2] = {12, 4};

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        primary_log_set_masks(quarlo_test::kQuietLevelMask, 0xFFFFFFFF);
        std::atexit(quarlo_test::EndWithoutDestructors);
        dml_init();
        g_boards[0] = new ScriptedInstrumentBoard(1, false, kChannels[0]);
        g_boards[1] = new ScriptedInstrumentBoard(2, true, kChannels[1]);
        ASSERT_TRUE(quarlo_test::StartServerWithBoards({g_boards[0], g_boards[1]}));
        ASSERT_TRUE(openDeviceDriver());
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

void SetSampleCount(int samples)
{
    int interval = 1000, count = samples, delay = 0;
    ASSERT_TRUE(setupSampleAcquisition(&interval, &count, &delay));
    ASSERT_EQ(count, samples);
}

// A fetch through the driver: the samples when the whole shot came, else empty.
std::vector<int32_t> Fetch()
{
    std::vector<int32_t> samples(size_t(getMinimumDataBufferSizeForAllChannels()) / 4);
    const int got = getDataForAllChannels(samples.data(), int(samples.size() * 4));
    if (got != int(samples.size() * 4))
        samples.clear();
    return samples;
}

// Whether the samples are every board's frames of its latest transfer, channel after channel.
::testing::AssertionResult WholeAndFresh(const std::vector<int32_t>& samples, int count = kSamples)
{
    if (samples.size() != size_t(16 * count))
        return ::testing::AssertionFailure() << samples.size() << " samples";
    size_t at = 0;
    for (int b = 0; b < 2; ++b) {
        const int transfer = g_boards[b]->transfers();
        for (int ch = 0; ch < kChannels[b]; ++ch)
            for (int i = 0; i < count; ++i, ++at)
                if (samples[at] != g_boards[b]->sample(transfer, ch, kLeadIn + i))
                    return ::testing::AssertionFailure()
                           << "board " << b << " channel " << ch << " sample " << i << ": " << samples[at]
                           << ", transfer " << transfer << " has " << g_boards[b]->sample(transfer, ch, kLeadIn + i);
    }
    return ::testing::AssertionSuccess();
}

class TransferFaults : public ::testing::Test {
protected:
    void SetUp() override { SetSampleCount(kSamples); }
    void TearDown() override
    {
        for (ScriptedInstrumentBoard* b : g_boards) {
            b->extra_bytes = 0;
            b->refuses_transfer = false;
            b->repeats_on_new_connection = false;
            b->status_answer = ScriptedInstrumentBoard::StatusAnswer::Word;
            b->send_pieces = 1;
            b->piece_pause_ms = 0;
        }
        ps_set_send_stall_timeout(0);
    }
};

TEST_F(TransferFaults, MoreBytesThanAnnouncedFailTheFetchAndTheNextIsWhole)
{
    ASSERT_TRUE(WholeAndFresh(Fetch()));
    LogCapture log;
    g_boards[0]->extra_bytes = 4800;
    EXPECT_TRUE(Fetch().empty());
    EXPECT_TRUE(log.contains("phy: Board 0 sent more than the ")) << log.text();
    g_boards[0]->extra_bytes = 0;
    EXPECT_TRUE(WholeAndFresh(Fetch()));
}

// A transfer that fails in its set-up (the trigger board refuses) leaves the standard board
// sending; it sends that transfer again on its next data connection, ahead of the new one. No
// fetch may take those bytes for its shot.
TEST_F(TransferFaults, EarlierTransferOnANewDataConnectionNeverBecomesTheShot)
{
    g_boards[1]->refuses_transfer = true;
    EXPECT_TRUE(Fetch().empty());
    g_boards[1]->refuses_transfer = false;
    g_boards[0]->repeats_on_new_connection = true;
    const std::vector<int32_t> next = Fetch();
    if (!next.empty()) {
        EXPECT_TRUE(WholeAndFresh(next)) << "the fetch after the failed one";
    }
    EXPECT_TRUE(WholeAndFresh(Fetch()));
}

// Status polls that a board answers with an error while it sends its frames: the transfer goes
// on, the board keeps its connections.
TEST_F(TransferFaults, ErrorAnswersToStatusPollsDuringATransferLeaveItWhole)
{
    const int connections = g_boards[0]->control().connections();
    g_boards[0]->send_pieces = 10;
    g_boards[0]->piece_pause_ms = 100;
    g_boards[0]->status_answer = ScriptedInstrumentBoard::StatusAnswer::Error;
    EXPECT_TRUE(WholeAndFresh(Fetch()));
    EXPECT_EQ(g_boards[0]->control().connections(), connections);
}

// A client asks for a shot far larger than the socket buffers and reads nothing. Another client
// gets empty answers while that stream runs, and its shot once the send-stall limit has ended it.
TEST_F(TransferFaults, ClientThatStopsReadingHoldsOthersOnlyUntilTheStallLimit)
{
    constexpr int kStallMs = 1500;
    constexpr int kBig = 200000;  // 12.8 MB of answer
    ps_set_send_stall_timeout(kStallMs);
    SetSampleCount(kBig);
    LogCapture log;
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    setsockopt(silent, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(PS_PORT);
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ClientMessageHeader request;
    request.command = GET_SAMPLE_DATA;
    uint8_t bytes[ClientMessageHeader::SIZE];
    request.Encode(bytes);
    ASSERT_TRUE(quarlo_test::SendAll(silent, bytes, sizeof bytes));
    // The set-up may first wait for the shot's memory to be prepared: slow where fresh memory is.
    ASSERT_TRUE(Eventually([] { return primary_phy_transfer_active(); }, 60000));

    // Without the limit the other client would wait as long as the silent one stays connected;
    // the bound leaves room for slow (sanitizer) builds.
    const auto start = Clock::now();
    std::vector<int32_t> samples;
    while (samples.empty() && Clock::now() - start < std::chrono::milliseconds(kStallMs + 25000)) {
        samples = Fetch();
        if (samples.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(WholeAndFresh(samples, kBig));
    EXPECT_TRUE(log.contains("the client took nothing for 1500 ms")) << log.text();
    close(silent);
    SetSampleCount(kSamples);
}

}  // namespace
