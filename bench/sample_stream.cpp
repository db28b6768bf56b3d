// A full shot through the instrument: five simulated boards (60 channels, 480000 samples plus
// the lead-in), the real primary and getDataForAllChannels of libkestrane.so.
// - The first fetch after start-up against the steady state, in fresh primary processes, with the
//   filters off and on (goal: at most 1.5).
// - Steady state, filters off, against the fastest plain two-leg loopback transfer of the same
//   bytes (bench/TwoLegLoopback.h): connections, threads and buffers kept from run to run, every
//   board's frames into one buffer, the answer sent from it to a client with no other copy.
// - Steady state, filters on (24 dB/octave 30 Hz high-pass, 50 Hz notch) against filters off
//   (goal: at most 2), checking that the filters changed the samples.
// Each ratio is the median of the per-round ratios with its spread; the measurements of a round
// run interleaved (A B, then B A, ...). Exits with 1 when a goal is missed or the samples are not
// as sent. It binds the instrument's fixed ports: run it as
// `tests/netns-run build/bench/bench_sample_stream` when another primary runs.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/TwoLegLoopback.h"
#include "driver/kestrane.h"
#include "sim/BoardSimulator.h"
#include "tests/support/Eventually.h"
#include "tests/support/SocketIo.h"

#ifndef QUARLO_PRIMARY_BIN
#error "the benchmark needs the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace {

using bench::Clock;
using bench::Seconds;
using quarlo_test::Eventually;

constexpr int kBoards = 5;
constexpr int kChannels = 60;
constexpr int kSamples = 480000;
constexpr int kLeadIn = 5000;
constexpr int kStarts = 8;  // fresh primary processes for the first fetch, filters off and on in turn
constexpr int kRounds = 7;
// Between the set-up and the fetch: arming, the trigger and the recording, which takes 9.6 s at
// least for 480000 samples (at the fastest interval, 20 us; the 1 ms of this benchmark take 480 s).
// The simulator records in 0.2 s, so the benchmark waits the shortest recording time: the server
// sizes and touches the fetch's memory meanwhile, which takes seconds where fresh memory is slow
// to come by (a machine short of free memory).
constexpr int kShotMs = 9600;
constexpr size_t kBoardBytes = size_t(kSamples + kLeadIn) * 48;
constexpr size_t kAnswerBytes = size_t(kChannels) * kSamples * 4;

std::atomic<int> g_data_connections{0};

// primary in a folder of its own, for the simulated boards; killed when the object goes.
class Primary {
public:
    explicit Primary(const std::string& dir) : dir_(dir)
    {
        FILE* ini = std::fopen((dir + "/primary.ini").c_str(), "w");
        if (!ini)
            return;
        std::fprintf(ini, "LogLevel = 0xA02\n");
        for (int b = 0; b < kBoards; ++b)
            std::fprintf(ini, "Board = 127.0.0.%d\n", b + 2);
        std::fclose(ini);
        connections_before_ = g_data_connections.load();
        unlink((dir + "/primary.out").c_str());  // the last primary's "Started" must not be read
        // Spawned, not forked: a fork would leave every page of this process (the client's
        // buffers among them) to be copied or faulted in again at its next write, inside the
        // fetches measured here.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "primary.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "PRIMARY_SERIAL_DIR=", 19) != 0)
                env_text.emplace_back(*e);
        env_text.push_back("PRIMARY_SERIAL_DIR=" + dir);
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(QUARLO_PRIMARY_BIN), nullptr};
        if (posix_spawn(&pid_, QUARLO_PRIMARY_BIN, &actions, nullptr, argv, env.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Primary()
    {
        closeDeviceDriver();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Started, the driver open, every board initialised with its data connection.
    bool Ready()
    {
        auto started = [this] {
            FILE* f = std::fopen((dir_ + "/primary.out").c_str(), "r");
            if (!f)
                return false;
            char line[256];
            bool found = false;
            while (!found && std::fgets(line, sizeof line, f))
                found = std::strstr(line, ": Started") != nullptr;
            std::fclose(f);
            return found;
        };
        return pid_ > 0 && Eventually(started, 10000, 20) && openDeviceDriver() &&
               Eventually(
                   [this] {
                       return getNumberOfChannels() == kChannels &&
                              g_data_connections.load() >= connections_before_ + kBoards;
                   },
                   20000, 20);
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int connections_before_ = 0;
};

// The acquisition of the full shot.
bool SetUp()
{
    int interval = 1000, count = kSamples, delay = 0;
    return setupSampleAcquisition(&interval, &count, &delay) && count == kSamples;
}

// The acquisition, arming, the software trigger and the end of sampling.
bool Shoot(boardsim::BoardSimulator& sim)
{
    if (!SetUp())
        return false;
    const uint32_t before = sim.shotNumber();
    setArmState(true);
    if (!Eventually([] { return getArmState(); }, 3000, 10))
        return false;
    trig();
    const bool shot = Eventually([&] { return sim.shotNumber() != before; }, 5000, 10) &&
                      Eventually([] { return !getSamplingState(); }, 10000, 20);
    setArmState(false);
    return shot;
}

void SetFilters(bool on)
{
    int slope = 24, cutoff = 30;
    setFilterLowCut(on, &slope, &cutoff);
    setFilterNotchFrequency(50);
    setFilterNotch(on);
}

// One fetch of the shot into the buffer; its seconds, or -1 when it failed.
double Fetch(std::vector<int32_t>& buffer)
{
    const auto start = Clock::now();
    const int got = getDataForAllChannels(buffer.data(), int(buffer.size() * 4));
    const double seconds = Seconds(Clock::now() - start);
    return got == int(kAnswerBytes) ? seconds : -1;
}

// One line: the ratio of the first measurement's time to the second's over the rounds, the
// median times and the goal (none when 0); false when the goal is missed.
bool Print(const char* what, const std::vector<std::vector<double>>& times, double goal)
{
    const bench::Ratio ratio = bench::RatioOf(times, 0, 1);
    const bool met = goal <= 0 || ratio.median <= goal;
    char goalText[48] = "";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "   goal at most %.2f: %s", goal, met ? "met" : "MISSED");
    std::printf("%-50s %s  (%.3f s / %.3f s)%s\n", what, bench::Describe(ratio).c_str(), bench::MedianTime(times, 0),
                bench::MedianTime(times, 1), goalText);
    return met;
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
    log_level_mask = 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int32_t> off(kAnswerBytes / 4, 1), on(kAnswerBytes / 4, 1);
    std::printf("full shot: %d boards, %d channels x %d samples (+%d lead-in); %.1f MB from the boards, "
                "%.1f MB to the client\n",
                kBoards, kChannels, kSamples, kLeadIn, kBoards * kBoardBytes / 1e6, kAnswerBytes / 1e6);

    // The shot, once: the simulator computes its frames at the first fetch and keeps them for
    // every later one, so that no fetch measured below waits for the simulator. Both client
    // buffers take a fetch here: the kernel's first write into pages that only this process has
    // written costs the client about 0.2 s for a shot (4 KiB pages), which the first fetch measured
    // with the filters on would otherwise pay and the one with the filters off would not.
    {
        Primary primary(dir);
        if (!primary.Ready() || !Shoot(sim) || Fetch(off) < 0 || Fetch(on) < 0) {
            std::fprintf(stderr, "bench: the instrument did not come up or shoot (see %s/primary.out)\n", dir.c_str());
            return 1;
        }
    }

    // The first fetch of a fresh primary against the fetches that follow it. As in the field,
    // the fetch follows the set-up of the acquisition by the time of a shot (kShotMs; the server
    // prepares the fetch's memory meanwhile).
    std::vector<std::vector<double>> starts[2];  // per start: {first fetch, steady fetch}
    for (int start = 0; start < kStarts; ++start) {
        const bool filters = start % 2 == 1;
        Primary primary(dir);
        if (!primary.Ready() || !SetUp()) {
            std::fprintf(stderr, "bench: the instrument did not come up (see %s/primary.out)\n", dir.c_str());
            return 1;
        }
        SetFilters(filters);
        std::this_thread::sleep_for(std::chrono::milliseconds(kShotMs));
        const double f = Fetch(filters ? on : off);
        const double s1 = Fetch(filters ? on : off), s2 = Fetch(filters ? on : off);
        if (f < 0 || s1 < 0 || s2 < 0) {
            std::fprintf(stderr, "bench: a fetch failed (see %s/primary.out)\n", dir.c_str());
            return 1;
        }
        starts[filters].push_back({f, std::min(s1, s2)});
    }

    // The steady state of one primary.
    Primary primary(dir);
    if (!primary.Ready() || !SetUp()) {
        std::fprintf(stderr, "bench: the instrument did not come up (see %s/primary.out)\n", dir.c_str());
        return 1;
    }
    std::vector<int32_t> frames = sim.shotFrames(0);
    std::vector<uint8_t> board_bytes(reinterpret_cast<const uint8_t*>(frames.data()),
                                     reinterpret_cast<const uint8_t*>(frames.data()) + frames.size() * 4);
    bench::TwoLegLoopback loopback(kBoards, board_bytes, kAnswerBytes);
    bool failed = false;
    // A fetch's seconds; a failed one is noted (and timed as it went).
    auto fetch = [&](bool filters) {
        SetFilters(filters);
        const double seconds = Fetch(filters ? on : off);
        failed = failed || seconds < 0;
        return std::fabs(seconds);
    };
    fetch(false);  // the steady state begins
    const auto vs_loopback =
        bench::Interleaved(kRounds, {[&] { return fetch(false); }, [&] { return loopback.Run(); }});
    const auto on_vs_off =
        bench::Interleaved(kRounds, {[&] { return fetch(true); }, [&] { return fetch(false); }});
    if (failed || loopback.Run() < 0) {
        std::fprintf(stderr, "bench: a steady fetch or the loopback reference failed (see %s/primary.out)\n",
                     dir.c_str());
        return 1;
    }

    // The samples: filters off exactly as board 0 sent channel 0's window, and the filters
    // changed them.
    bool as_sent = true;
    for (int k = 0; k < kSamples && as_sent; ++k)
        as_sent = off[size_t(k)] == frames[size_t(kLeadIn + k) * 12];
    size_t changed = 0;
    for (size_t i = 0; i < off.size(); ++i)
        changed += off[i] != on[i];

    std::printf("reference of the steady fetch: plain two-leg loopback, the boards' %.1f MB into one buffer over "
                "kept connections, %.1f MB of it on to a client, no other copy\n",
                kBoards * kBoardBytes / 1e6, kAnswerBytes / 1e6);
    std::printf("ratios: median (smallest-largest) over %d starts (first fetch) or %d rounds (steady)\n", kStarts / 2,
                kRounds);
    bool met = Print("first fetch after start-up / steady, filters off", starts[0], 1.5);
    met = Print("first fetch after start-up / steady, filters on", starts[1], 1.5) && met;
    Print("steady fetch, filters off / plain loopback", vs_loopback, 0.0);
    met = Print("steady fetch, filters on / filters off", on_vs_off, 2.0) && met;
    std::printf("filters off: samples as the board sent them: %s; the filters changed %.1f%% of the samples\n",
                as_sent ? "yes" : "NO", 100.0 * double(changed) / double(off.size()));
    // A missed goal fails the run too (the folder kept with primary's output).
    return as_sent && changed > off.size() / 2 && met ? 0 : 1;
}

} // namespace

int main()
{
    bench::PrintConditions("primary's own and one client thread; boardsim is a process of its own");
    char dir[] = "/tmp/bench-sample-stream-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench: mkdtemp");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    const int rc = Run(dir);
    // Kept only when something failed: its primary.out tells what.
    std::error_code ignored;
    if (rc == 0)
        std::filesystem::remove_all(dir, ignored);
    return rc;
}
