// A full shot through the instrument: five simulated boards (60 channels, 480000 samples plus
// the lead-in), the real primary and getDataForAllChannels of libkestrane.so, with the server's
// filters off and on, next to a plain loopback TCP transfer of the same bytes and a bare biquad
// loop over the same samples, measured in the same run. It binds the instrument's fixed ports:
// run it as `tests/netns-run build/bench/bench_sample_stream` when another primary runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "driver/kestrane.h"
#include "dsp/Biquad.h"
#include "server/filter.h"
#include "sim/BoardSimulator.h"
#include "tests/support/Eventually.h"
#include "tests/support/SocketIo.h"

#ifndef QUARLO_PRIMARY_BIN
#error "the benchmark needs the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace {

using quarlo_test::ReceiveAll;
using quarlo_test::SendAll;

using bench::Clock;
using bench::Seconds;

constexpr int kBoards = 5;
constexpr int kChannels = 60;
constexpr int kSamples = 480000;
constexpr int kLeadIn = 5000;
constexpr int kRounds = 3;
constexpr size_t kBoardBytes = size_t(kSamples + kLeadIn) * 48;
constexpr size_t kAnswerBytes = size_t(kChannels) * kSamples * 4;

std::atomic<int> g_data_connections{0};
pid_t g_primary = -1;


using quarlo_test::Eventually;

// A connected loopback pair.
bool LoopbackPair(int* sender, int* receiver)
{
    int port = 0;
    const int listener = quarlo_test::ListenLoopback(1, &port);
    if (listener < 0)
        return false;
    *sender = quarlo_test::ConnectLoopback(port);
    const bool ok = *sender >= 0;
    *receiver = ok ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    return ok && *receiver >= 0;
}

// The same bytes over plain loopback TCP: every board's frames at once into one buffer each
// (one polling receiver, as the server's transfer thread), then the answer to one client.
double PlainLoopback(const std::vector<uint8_t>& board, std::vector<uint8_t>& answer)
{
    std::vector<int> send_fds(kBoards), recv_fds(kBoards);
    for (int b = 0; b < kBoards; ++b)
        if (!LoopbackPair(&send_fds[b], &recv_fds[b]))
            return -1;
    std::vector<std::vector<uint8_t>> buffers(kBoards, std::vector<uint8_t>(kBoardBytes));
    int answer_send, answer_recv;
    if (!LoopbackPair(&answer_send, &answer_recv))
        return -1;
    const auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int b = 0; b < kBoards; ++b)
        senders.emplace_back([&, b] { SendAll(send_fds[b], board.data(), board.size()); });
    std::vector<size_t> got(kBoards, 0);
    for (int left = kBoards; left > 0;) {
        std::vector<pollfd> fds;
        std::vector<int> idx;
        for (int b = 0; b < kBoards; ++b)
            if (got[b] < kBoardBytes) {
                fds.push_back({recv_fds[b], POLLIN, 0});
                idx.push_back(b);
            }
        poll(fds.data(), fds.size(), 1000);
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN))
                continue;
            const int b = idx[k];
            ssize_t n = recv(recv_fds[b], buffers[b].data() + got[b], kBoardBytes - got[b], MSG_DONTWAIT);
            if (n > 0 && (got[b] += size_t(n)) == kBoardBytes)
                --left;
        }
    }
    for (std::thread& t : senders)
        t.join();
    std::thread client([&] { ReceiveAll(answer_recv, answer.data(), answer.size()); });
    SendAll(answer_send, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    client.join();
    const double seconds = Seconds(Clock::now() - start);
    for (int b = 0; b < kBoards; ++b) {
        close(send_fds[b]);
        close(recv_fds[b]);
    }
    close(answer_send);
    close(answer_recv);
    return seconds;
}

// The server's sections (24 dB/octave 30 Hz high-pass, 50 Hz notch, at 1000 Hz) run bare over
// the same samples: every channel's lead-in and window.
double BareBiquads(const std::vector<int32_t>& channel)
{
    int hp_count = 0, notch_count = 0;
    const dsp::BiquadSection* hp = filter_hp24_coefficients(5, 1, &hp_count);
    const dsp::BiquadSection* notch = filter_notch50_coefficients(5, &notch_count);
    std::vector<double> x(channel.size()), y(channel.size());
    double state[8];
    volatile double sink = 0;
    const auto start = Clock::now();
    for (int c = 0; c < kChannels; ++c) {
        for (size_t k = 0; k < channel.size(); ++k)
            x[k] = channel[k];
        dsp::ClearBiquadState(state, size_t(hp_count));
        dsp::RunBiquadCascade(x.data(), y.data(), x.size(), hp, size_t(hp_count), state);
        dsp::ClearBiquadState(state, size_t(notch_count));
        dsp::RunBiquadCascade(y.data(), x.data(), x.size(), notch, size_t(notch_count), state);
        sink = sink + x[x.size() / 2];
    }
    return Seconds(Clock::now() - start);
}

pid_t StartPrimary(const std::string& dir)
{
    FILE* ini = std::fopen((dir + "/primary.ini").c_str(), "w");
    if (!ini)
        return -1;
    std::fprintf(ini, "LogLevel = 0xA02\n");
    for (int b = 0; b < kBoards; ++b)
        std::fprintf(ini, "Board = 127.0.0.%d\n", b + 2);
    std::fclose(ini);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open((dir + "/primary.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(out, 1);
        dup2(out, 2);
        setenv("PRIMARY_SERIAL_DIR", dir.c_str(), 1);
        execl(QUARLO_PRIMARY_BIN, QUARLO_PRIMARY_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The best of kRounds fetches of the shot; -1 when one fails.
double Fetch(std::vector<int32_t>& buffer)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        int got = getDataForAllChannels(buffer.data(), int(kAnswerBytes));
        const double seconds = Seconds(Clock::now() - start);
        if (got != int(kAnswerBytes))
            return -1;
        best = std::min(best, seconds);
    }
    return best;
}

int Run(const std::string& dir)
{
    boardsim::SimOptions options;
    std::string error;
    boardsim::parseBoardList("std,std,std,std,trig:12", options.boards, &error);
    options.maxRecordSeconds = 0.2;
    options.log = [](const std::string& line) {
        if (line.find(": data connection accepted") != std::string::npos)
            ++g_data_connections;
    };
    boardsim::BoardSimulator sim(options);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "bench: simulator: %s\n", error.c_str());
        return 1;
    }
    g_primary = StartPrimary(dir);
    if (g_primary <= 0)
        return 1;
    log_level_mask = 0;
    auto started = [&dir] {
        FILE* f = std::fopen((dir + "/primary.out").c_str(), "r");
        if (!f)
            return false;
        char line[256];
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::strstr(line, ": Started") != nullptr;
        std::fclose(f);
        return found;
    };
    if (!Eventually(started, 10000, 20) || !openDeviceDriver() ||
        !Eventually([] { return getNumberOfChannels() == kChannels && g_data_connections.load() >= kBoards; },
                    20000, 20)) {
        std::fprintf(stderr, "bench: the instrument did not come up (see %s/primary.out)\n", dir.c_str());
        return 1;
    }
    int interval = 1000, count = kSamples, delay = 0;
    setupSampleAcquisition(&interval, &count, &delay);
    setArmState(true);
    Eventually([] { return getArmState(); }, 3000, 20);
    trig();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Eventually([] { return !getSamplingState(); }, 10000, 20);
    setArmState(false);

    std::vector<int32_t> buffer(kAnswerBytes / 4);
    int slope = 24, cutoff = 30;
    setFilterLowCut(false, &slope, &cutoff);
    setFilterNotch(false);
    const double off = Fetch(buffer);  // the first round also lets the simulator compute the shot
    setFilterLowCut(true, &slope, &cutoff);
    setFilterNotchFrequency(50);
    setFilterNotch(true);
    const double on = Fetch(buffer);
    if (off < 0 || on < 0) {
        std::fprintf(stderr, "bench: a fetch failed (see %s/primary.out)\n", dir.c_str());
        return 1;
    }

    std::vector<int32_t> frames = sim.shotFrames(0);
    std::vector<uint8_t> board_bytes(reinterpret_cast<const uint8_t*>(frames.data()),
                                     reinterpret_cast<const uint8_t*>(frames.data()) + frames.size() * 4);
    std::vector<uint8_t> answer(kAnswerBytes);
    double loopback = 1e9;
    for (int round = 0; round < kRounds; ++round)
        loopback = std::min(loopback, PlainLoopback(board_bytes, answer));
    std::vector<int32_t> channel(size_t(kSamples + kLeadIn));
    for (size_t k = 0; k < channel.size(); ++k)
        channel[k] = frames[12 * k];
    double biquads = 1e9;
    for (int round = 0; round < kRounds; ++round)
        biquads = std::min(biquads, BareBiquads(channel));

    std::printf("full shot: %d boards, %d channels x %d samples (+%d lead-in); %.1f MB from the boards, "
                "%.1f MB to the client\n",
                kBoards, kChannels, kSamples, kLeadIn, kBoards * kBoardBytes / 1e6, kAnswerBytes / 1e6);
    std::printf("getDataForAllChannels, filters off:  %7.3f s\n", off);
    std::printf("getDataForAllChannels, filters on:   %7.3f s\n", on);
    std::printf("plain loopback TCP, same bytes:      %7.3f s\n", loopback);
    std::printf("bare biquad loop, same samples:      %7.3f s\n", biquads);
    std::printf("ratio filters off / loopback:        %7.2f\n", off / loopback);
    std::printf("ratio (on - off) / bare biquads:     %7.2f\n", (on - off) / biquads);
    closeDeviceDriver();
    return 0;
}

} // namespace

int main()
{
    char dir[] = "/tmp/bench-sample-stream-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench: mkdtemp");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    int rc = Run(dir);
    if (g_primary > 0) {  // primary runs until it is killed
        kill(g_primary, SIGKILL);
        waitpid(g_primary, nullptr, 0);
    }
    return rc;
}
