// A shot end to end (own network namespace): the board simulator with two standard boards and a
// trigger board, the real primary configured for them, and a client through the real
// libkestrane.so that sets up, arms, triggers, waits for the end of sampling and fetches the
// samples: exactly the simulator's frames in logical channel order (trigger board last, the bad
// channel zeroed unless forwarded), then with offset correction, mean removal and the filters
// against a reference computation; a board that breaks its data connection or stalls gives a
// failed fetch within the time-out, and the next shot works.
#include "driver/kestrane.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/filter.h"
#include "sim/BoardSimulator.h"
#include "support/TempHome.h"

#include "support/Eventually.h"
#include "support/SocketIo.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef QUARLO_PRIMARY_BIN
#error "the tests need the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBoards = 3;
constexpr int kBadBoard = 1;
constexpr int kBadChannel = 2;
const int kChannels[kBoards] = {12, 12, 4};
constexpr int kTotalChannels = 28;
constexpr int kLeadIn = 5000;
constexpr int kSamples = 2000;
constexpr int kIntervalUs = 1000;

boardsim::BoardSimulator* g_sim = nullptr;
// Data connections each board accepted, counted from the simulator's log.
std::atomic<int> g_data_connections[kBoards];

using quarlo_test::Eventually;

class SimEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        boardsim::SimOptions options;
        std::string error;
        ASSERT_TRUE(boardsim::parseBoardList("std,std,trig:4", options.boards, &error)) << error;
        options.boards[kBadBoard].badChannels = {kBadChannel};
        options.maxRecordSeconds = 0.2;
        options.log = [](const std::string& line) {
            for (int b = 0; b < kBoards; ++b)
                if (line == "board " + std::to_string(b) + ": data connection accepted")
                    ++g_data_connections[b];
        };
        g_sim = new boardsim::BoardSimulator(options);
        ASSERT_TRUE(g_sim->start(&error)) << error;
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

// primary in a folder of its own with a primary.ini for the simulated boards; its output goes to
// a file there.
class Primary {
public:
    explicit Primary(bool forward_bad_data)
    {
        dir_ = quarlo_test::MakeTempDir(forward_bad_data ? "forward" : "primary");
        std::ofstream ini(dir_ + "/primary.ini");
        ini << "LogLevel = 0xA02\nLogMask = 0xFFFFFFFF\n";
        for (int b = 0; b < kBoards; ++b)
            ini << "Board = 127.0.0." << (b + 2) << "\n";
        ini << "ForwardBadData = " << (forward_bad_data ? 1 : 0) << "\n";
        ini.close();
        for (int b = 0; b < kBoards; ++b)
            connections_before_[b] = g_data_connections[b].load();
        pid_ = fork();
        if (pid_ == 0) {
            int out = open((dir_ + "/primary.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || chdir(dir_.c_str()) != 0)
                _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            setenv("PRIMARY_SERIAL_DIR", dir_.c_str(), 1);  // no serial ports: no GPS receiver
            execl(QUARLO_PRIMARY_BIN, QUARLO_PRIMARY_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Primary()
    {
        closeDeviceDriver();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string output() const
    {
        std::ifstream in(dir_ + "/primary.out");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool has(const std::string& text) const { return output().find(text) != std::string::npos; }

    // Started, the driver open, every board initialised and its data connection opened.
    bool ready()
    {
        if (!Eventually([&] { return has(": Started\n"); }, 10000) || !openDeviceDriver())
            return false;
        return Eventually(
            [this] {
                int boards = 0;
                for (int b = 0; b < kBoards; ++b)
                    if (g_data_connections[b].load() <= connections_before_[b])
                        return false;
                return (getStatus(&boards) & 1) && boards == kBoards && getNumberOfChannels() == kTotalChannels;
            },
            15000);
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int connections_before_[kBoards] = {};
};

// The acquisition set-up the operator's program sends before arming.
void set_up_acquisition(bool corrections_and_filters)
{
    int interval = kIntervalUs, count = kSamples, delay = 0;
    ASSERT_TRUE(setupSampleAcquisition(&interval, &count, &delay));
    ASSERT_TRUE(setInputProperties(1, 2, 0));
    setChannelDCRemovalState(corrections_and_filters);
    setMeasuredDCRemovalState(corrections_and_filters);
    int slope = 24, cutoff = 30;
    setFilterLowCut(corrections_and_filters, &slope, &cutoff);
    setFilterNotchFrequency(50);
    setFilterNotch(corrections_and_filters);
}

// Arms, triggers, waits for the end of sampling and disarms.
void shoot()
{
    const uint32_t before = g_sim->shotNumber();
    setArmState(true);
    ASSERT_TRUE(Eventually([] { return getArmState(); }, 3000));
    trig();
    ASSERT_TRUE(Eventually([&] { return g_sim->shotNumber() != before; }, 3000));
    ASSERT_TRUE(Eventually([] { return !getSamplingState(); }, 5000));
    setArmState(false);
}

// Fetches the shot: the byte count getDataForAllChannels returns, and the samples.
int fetch(std::vector<int32_t>& samples)
{
    const int size = getMinimumDataBufferSizeForAllChannels();
    EXPECT_EQ(size, kTotalChannels * kSamples * 4);
    samples.assign(size_t(size) / 4, 0);
    return getDataForAllChannels(samples.data(), size);
}

// One board channel of the simulator's current shot: lead-in and window.
std::vector<int32_t> board_channel(const std::vector<int32_t>& frames, int channel)
{
    std::vector<int32_t> v(frames.size() / 12);
    for (size_t k = 0; k < v.size(); ++k)
        v[k] = frames[12 * k + size_t(channel)];
    return v;
}

int32_t round_sample(double y)
{
    double t = std::trunc(y + 0.5);
    if (std::isnan(t))
        return 0;
    if (t >= double(INT_MAX))
        return INT_MAX;
    if (t <= double(INT_MIN))
        return INT_MIN;
    return int32_t(t);
}

// One pass through a cascade from rest, direct form II, rounded to int32.
std::vector<int32_t> cascade(const std::vector<int32_t>& in, const dsp::BiquadSection* s, int sections)
{
    std::vector<double> state(size_t(2 * sections), 0.0);
    std::vector<int32_t> out(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        double x = in[k];
        for (int i = 0; i < sections; ++i) {
            double& s1 = state[size_t(2 * i)];
            double& s2 = state[size_t(2 * i + 1)];
            double w = x - s[i].a1 * s1 - s[i].a2 * s2;
            x = s[i].b0 * w + s[i].b1 * s1 + s[i].b2 * s2;
            s2 = s1;
            s1 = w;
        }
        out[k] = round_sample(x);
    }
    return out;
}

// What a channel must look like after the server's processing with everything on: the
// calibrated offset added (the simulator's calibration cancels its DC offset), the mean of
// lead-in and window removed, the 24 dB/octave 30 Hz high-pass and the 50 Hz notch at 1000 Hz.
std::vector<int32_t> reference(std::vector<int32_t> v, int board, int channel)
{
    const int64_t offset = -int64_t(boardsim::dcOffset(board, channel, 1, 2));
    int64_t sum = 0;
    for (int32_t& x : v) {
        x = int32_t(std::clamp<int64_t>(x + offset, INT_MIN, INT_MAX));
        sum += x;
    }
    const int64_t mean = int64_t(double(sum) / double(v.size()) + 0.5);
    for (int32_t& x : v)
        x = int32_t(std::clamp<int64_t>(x - mean, INT_MIN, INT_MAX));
    int n = 0;
    const dsp::BiquadSection* hp = filter_hp24_coefficients(5, 1, &n);
    v = cascade(v, hp, n);
    const dsp::BiquadSection* notch = filter_notch50_coefficients(5, &n);
    return cascade(v, notch, n);
}

// Compares the fetched samples with the simulator's frames, channel by channel in logical order.
void expect_shot(const std::vector<int32_t>& got, bool processed, bool bad_forwarded)
{
    ASSERT_EQ(got.size(), size_t(kTotalChannels * kSamples));
    size_t at = 0;
    for (int board = 0; board < kBoards; ++board) {  // the trigger board is the last one
        const std::vector<int32_t> frames = g_sim->shotFrames(board);
        ASSERT_EQ(frames.size(), size_t(12 * (kLeadIn + kSamples)));
        for (int ch = 0; ch < kChannels[board]; ++ch, at += kSamples) {
            std::vector<int32_t> v = board_channel(frames, ch);
            if (processed)
                v = reference(v, board, ch);
            std::vector<int32_t> expected(v.begin() + kLeadIn, v.end());
            if (board == kBadBoard && ch == kBadChannel && !bad_forwarded)
                expected.assign(kSamples, 0);
            std::vector<int32_t> channel(got.begin() + long(at), got.begin() + long(at + kSamples));
            ASSERT_EQ(channel, expected) << "board " << board << " channel " << ch;
        }
    }
}

class SampleData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_sim, nullptr);
        g_sim->command("clear all");
    }
};

TEST_F(SampleData, ShotArrivesExactlyThenCorrectedAndFiltered)
{
    Primary primary(false);
    ASSERT_TRUE(primary.ready()) << primary.output();
    set_up_acquisition(false);
    shoot();
    std::vector<int32_t> got;
    ASSERT_EQ(fetch(got), kTotalChannels * kSamples * 4) << primary.output();
    expect_shot(got, false, false);
    // The bad channel really carries something that the zeroing hides.
    EXPECT_NE(board_channel(g_sim->shotFrames(kBadBoard), kBadChannel)[kLeadIn], 0);

    set_up_acquisition(true);
    shoot();
    ASSERT_EQ(fetch(got), kTotalChannels * kSamples * 4) << primary.output();
    expect_shot(got, true, false);
}

TEST_F(SampleData, BadChannelForwardedWhenConfigured)
{
    Primary primary(true);
    ASSERT_TRUE(primary.ready()) << primary.output();
    set_up_acquisition(false);
    shoot();
    std::vector<int32_t> got;
    ASSERT_EQ(fetch(got), kTotalChannels * kSamples * 4);
    expect_shot(got, false, true);
}

// A board that closes its data connection half-way, then one that stalls with it open: each
// fetch fails (the stall within the server's 10 s inactivity time-out), and the next shot
// arrives whole and exact.
TEST_F(SampleData, BrokenOrStalledBoardFailsTheFetchAndTheNextShotWorks)
{
    Primary primary(false);
    ASSERT_TRUE(primary.ready()) << primary.output();
    set_up_acquisition(false);
    std::vector<int32_t> got;

    g_sim->setDataFault(1, boardsim::DataFault::Half);
    shoot();
    EXPECT_EQ(fetch(got), 0);
    g_sim->setDataFault(1, boardsim::DataFault::None);
    shoot();
    ASSERT_EQ(fetch(got), kTotalChannels * kSamples * 4) << primary.output();
    expect_shot(got, false, false);

    g_sim->setDataFault(0, boardsim::DataFault::Stall);
    shoot();
    const auto start = Clock::now();
    EXPECT_EQ(fetch(got), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));  // it ended; it did not hang
    EXPECT_TRUE(primary.has("phy: No data from board 0 for 10000 ms")) << primary.output();
    g_sim->setDataFault(0, boardsim::DataFault::None);
    shoot();
    ASSERT_EQ(fetch(got), kTotalChannels * kSamples * 4) << primary.output();
    expect_shot(got, false, false);
}

// The first fetch after start-up, made as soon as every board's channels are known, while the
// boards may still be initialising and opening their data connections (and the boards take
// their time to send): whole, in every start.
TEST_F(SampleData, FetchAtOnceAfterStartUpIsWhole)
{
    for (int b = 0; b < kBoards; ++b)
        g_sim->setDataFault(b, boardsim::DataFault::Late, 400);
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Primary primary(false);
        ASSERT_TRUE(Eventually([&] { return primary.has(": Started\n"); }, 10000)) << primary.output();
        ASSERT_TRUE(openDeviceDriver());
        ASSERT_TRUE(Eventually([] { return getNumberOfChannels() == kTotalChannels; }, 15000, 2));
        set_up_acquisition(false);
        std::vector<int32_t> got;
        EXPECT_EQ(fetch(got), kTotalChannels * kSamples * 4) << primary.output();
    }
    for (int b = 0; b < kBoards; ++b)
        g_sim->setDataFault(b, boardsim::DataFault::None);
}

// Reads one answer header from a raw client connection.
bool read_header(int sock, ClientMessageHeader* header, int ms)
{
    uint8_t bytes[ClientMessageHeader::SIZE];
    if (!quarlo_test::ReceiveAllWithin(sock, bytes, sizeof bytes, ms))
        return false;
    *header = ClientMessageHeader::Decode(bytes);
    return true;
}

// A second client asking for the samples while a stream runs gets an empty answer, and the
// running stream completes.
TEST_F(SampleData, SecondRequestDuringAStreamIsAnsweredEmpty)
{
    Primary primary(false);
    ASSERT_TRUE(primary.ready()) << primary.output();
    set_up_acquisition(false);
    shoot();
    g_sim->setDataFault(2, boardsim::DataFault::Late, 2000);  // the trigger board starts late
    std::vector<int32_t> got;
    auto first = std::async(std::launch::async, [&] { return fetch(got); });
    std::this_thread::sleep_for(milliseconds(500));

    int sock = quarlo_test::ConnectLoopback(47100);
    ASSERT_GE(sock, 0);
    ClientMessageHeader request;
    request.command = GET_SAMPLE_DATA;
    uint8_t bytes[ClientMessageHeader::SIZE];
    request.Encode(bytes);
    ASSERT_EQ(send(sock, bytes, sizeof bytes, MSG_NOSIGNAL), ssize_t(sizeof bytes));
    ClientMessageHeader answer;
    ASSERT_TRUE(read_header(sock, &answer, 1500));
    EXPECT_EQ(answer.command, GET_SAMPLE_DATA);
    EXPECT_EQ(answer.length, 0u);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    close(sock);
    ASSERT_EQ(first.get(), kTotalChannels * kSamples * 4) << primary.output();
    expect_shot(got, false, false);
}

}  // namespace
