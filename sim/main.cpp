// boardsim: runs simulated measurement boards on loopback addresses until killed; reads
// control commands from standard input, one per line ("help" lists them).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/BoardSimulator.h"
#include "sim/TextNumber.h"

namespace {

// Turns the command line into simulator options, starts the simulator and runs it until a signal
// ends the process. Options are gathered first and checked against the board list afterwards,
// since they may come in any order. SIGINT and SIGTERM are blocked before the simulator exists;
// main() then waits for one of them while a detached thread passes standard input to the simulator
// line by line. Two static mutexes tie the threads together: one keeps output lines whole, the
// other orders commands against shutdown.
void usage() {
    std::printf(
        "usage: boardsim [options]\n"
        "  --boards LIST       board set, e.g. std,std,trig (std:N, trig:N for N channels)\n"
        "  --address A         address of board 0; the next boards follow (127.0.0.2)\n"
        "  --seed N            seed of the synthetic wavefield (1)\n"
        "  --hum HZ            mains hum in Hz, 50 or 60; 0 for none (50)\n"
        "  --hum-amp COUNTS    hum amplitude at gain 0 (8000)\n"
        "  --noise SIGMA       noise of every channel, in counts (100 to 300 by channel)\n"
        "  --drift COUNTS      low-frequency drift amplitude (10000)\n"
        "  --geophone HZ:DAMPING[:AMP]\n"
        "                      every geophone: natural frequency, damping (0..1) and swing after\n"
        "                      the test relay in counts at 500 mV, 0 dB (10-10.75 Hz, 0.6-0.64,\n"
        "                      500000)\n"
        "  --no-ground-roll    no ground roll behind the first arrivals\n"
        "  --bad B:CH          flag channel CH of board B bad (repeatable)\n"
        "  --channel-arm bus|own\n"
        "                      channel boards show the instrument's arm line (bus), or only an\n"
        "                      arm sent to themselves (own) (bus)\n"
        "  --latency MS        delay of every answer (0)\n"
        "  --max-record S      cap on the recording time of a shot, in seconds\n"
        "  --dump-truth DIR    write the noise-free parts of every shot sent into DIR\n"
        "  --cmd LINE          run a command line at start (repeatable; e.g. \"fault 1 noanswer proc 40\")\n"
        "  --quiet             no event lines on standard error\n"
        "Commands on standard input, one a line (also \"help\"):\n%s"
        "  quit                          end boardsim\n",
        boardsim::commandHelp());
}

}  // namespace

// Returns 2 for bad options or a failed start command, 1 when the simulator cannot start, and 0
// after help or a normal stop.
int main(int argc, char** argv) {
    boardsim::SimOptions opt;
    std::string boards = "std,std,trig";
    std::vector<std::string> startCommands;
    std::vector<std::pair<int, int>> bad;
    // Negative means not given, since 0 is a valid noise level.
    double noise = -1;
    // An amplitude of -1 marks one left out, which is why the parser below takes only 0 or more.
    double geoHz = 0, geoDamping = 0, geoAmplitude = -1;
    bool geophone = false;
    bool quiet = false;
    bool ownArm = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value it returns, so an option must call it only once; a missing
        // value ends the process.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "boardsim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto num = [&]() {
            const char* s = value();
            double v;
            if (!boardsim::parseDouble(s, v)) {
                std::fprintf(stderr, "boardsim: %s: '%s' is not a number\n", a.c_str(), s);
                std::exit(2);
            }
            return v;
        };
        if (a == "--boards") boards = value();
        else if (a == "--address") opt.firstAddress = value();
        else if (a == "--seed") {
            const char* v = value();
            char* end = nullptr;
            errno = 0;
            opt.wave.seed = std::strtoull(v, &end, 0);
            // strtoull accepts a minus sign and wraps, so -1 would become 2^64 - 1; a leading sign
            // is therefore refused.
            if (errno != 0 || !end || *end != '\0' || *v == '-') {
                std::fprintf(stderr, "boardsim: --seed: '%s' is not a number\n", v);
                return 2;
            }
        }
        else if (a == "--hum") opt.wave.humHz = num();
        else if (a == "--hum-amp") opt.wave.humAmplitude = num();
        else if (a == "--noise") {
            noise = num();
            if (noise < 0) {
                std::fprintf(stderr, "boardsim: --noise: SIGMA is 0 or more\n");
                return 2;
            }
        } else if (a == "--geophone") {
            std::string v = value();
            std::vector<std::string> parts;
            for (size_t from = 0;;) {
                size_t colon = v.find(':', from);
                // For the last piece colon is npos and the length runs past the end, which
                // substr() cuts to the rest. 10:0.6 gives "10" and "0.6"; an empty piece is kept
                // here and then refused by parseDouble().
                parts.push_back(v.substr(from, colon - from));
                if (colon == std::string::npos) break;
                from = colon + 1;
            }
            geophone = (parts.size() == 2 || parts.size() == 3) &&
                       boardsim::parseDouble(parts[0], geoHz) &&
                       boardsim::parseDouble(parts[1], geoDamping) &&
                       (parts.size() == 2 || (boardsim::parseDouble(parts[2], geoAmplitude) && geoAmplitude >= 0));
            if (!geophone) {
                std::fprintf(stderr, "boardsim: --geophone HZ:DAMPING[:AMP], '%s'\n", v.c_str());
                return 2;
            }
        }
        else if (a == "--drift") opt.wave.driftAmplitude = num();
        else if (a == "--latency") opt.answerDelayMs = int(num());
        else if (a == "--max-record") opt.maxRecordSeconds = num();
        else if (a == "--dump-truth") opt.truthDir = value();
        else if (a == "--cmd") startCommands.push_back(value());
        else if (a == "--channel-arm") {
            const std::string how = value();
            if (how != "bus" && how != "own") {
                std::fprintf(stderr, "boardsim: --channel-arm bus|own, '%s'\n", how.c_str());
                return 2;
            }
            ownArm = how == "own";
        }
        else if (a == "--quiet") quiet = true;
        else if (a == "--no-ground-roll") opt.wave.groundRoll = false;
        else if (a == "--bad") {
            int b, c;
            char tail;
            // The %c catches trailing text: 1:3 converts two items and 1:3x three, so only a count
            // of exactly 2 is accepted.
            if (std::sscanf(value(), "%d:%d%c", &b, &c, &tail) != 2) {
                std::fprintf(stderr, "boardsim: --bad B:CH\n");
                return 2;
            }
            bad.emplace_back(b, c);
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "boardsim: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    std::string error;
    if (!boardsim::parseBoardList(boards, opt.boards, &error)) {
        std::fprintf(stderr, "boardsim: --boards: %s\n", error.c_str());
        return 2;
    }
    if (!opt.truthDir.empty()) {
        struct stat st;
        if (stat(opt.truthDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "boardsim: --dump-truth: %s is not a folder\n", opt.truthDir.c_str());
            return 2;
        }
    }
    // This and the bad channels wait for the parsed board list, so --channel-arm and --bad may
    // stand before --boards.
    for (auto& plan : opt.boards) plan.ownArm = ownArm;
    for (auto [b, c] : bad) {
        if (b < 0 || b >= int(opt.boards.size()) || c < 0 || c >= opt.boards[size_t(b)].channels) {
            std::fprintf(stderr, "boardsim: --bad %d:%d: no such channel\n", b, c);
            return 2;
        }
        opt.boards[size_t(b)].badChannels.push_back(c);
    }
    // Static, so the detached reader can still use it while main() returns; log lines and command
    // replies share it.
    static std::mutex outMu;
    if (!quiet)
        opt.log = [](const std::string& s) {
            std::lock_guard<std::mutex> g(outMu);
            std::fprintf(stderr, "boardsim: %s\n", s.c_str());
        };

    // Signals are taken by the main thread alone.
    sigset_t sigs;
    // Threads inherit the signal mask, so the blocking must come before the simulator and the
    // reader are created. Otherwise another thread could take the signal, and its default action
    // would end the process without sim.stop().
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    boardsim::BoardSimulator sim(opt);
    if (noise >= 0)
        for (int b = 0; b < sim.boardCount(); ++b) sim.setNoiseLevel(b, -1, noise);
    // Runs before start(), so a refused value ends the program before the boards are started.
    for (int b = 0; geophone && b < sim.boardCount(); ++b)
        if (!sim.setGeophone(b, -1, geoHz, geoDamping, geoAmplitude)) {
            std::fprintf(stderr, "boardsim: --geophone: HZ above 0 up to 10000, DAMPING 0 to below 1, AMP up to 1e9\n");
            return 2;
        }
    if (!sim.start(&error)) {
        std::fprintf(stderr, "boardsim: %s\n", error.c_str());
        return 1;
    }
    // Run after start() and before the ready line, so whoever waits for that line finds them
    // applied. Replies to successful commands are dropped; the first reply beginning with "error"
    // ends the program.
    for (const auto& c : startCommands) {
        std::string r = sim.command(c);
        if (r.rfind("error", 0) == 0) {
            std::fprintf(stderr, "boardsim: --cmd '%s': %s\n", c.c_str(), r.c_str());
            return 2;
        }
    }
    for (int b = 0; b < sim.boardCount(); ++b)
        std::printf("boardsim: board %d (%s, %d channels) on %s, ports %u and %u\n", b,
                    opt.boards[size_t(b)].trigger ? "trigger" : "standard",
                    opt.boards[size_t(b)].channels, sim.boardAddress(b).c_str(), opt.controlPort,
                    opt.dataPort);
    std::printf("boardsim: ready\n");
    // Standard output into a pipe is normally buffered in full, so without the flush a waiting
    // program might not see the ready line.
    std::fflush(stdout);

    // The command reader runs until the process ends; a command in progress finishes before
    // the simulator stops, and none starts after.
    static std::mutex commandMu;
    // Read and written only under commandMu.
    static bool stopping = false;
    // The thread holds a reference to main()'s local sim, which is why it must test stopping under
    // the lock before each use.
    std::thread input([&sim] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit" || line == "exit") {
                // Ends by the same path as an outside kill: the signal wakes sigwait() below, and
                // the stop happens on the main thread.
                kill(getpid(), SIGTERM);
                return;
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> g(commandMu);
                if (stopping) return;
                reply = sim.command(line);
            }
            // commandMu is already released here. The log callback locks outMu, so holding outMu
            // across sim.command() could deadlock if a command logged on this thread.
            std::lock_guard<std::mutex> g(outMu);
            std::printf("%s\n", reply.c_str());
            std::fflush(stdout);
        }
        // End of input: the boards run on until the process is killed.
    });
    // Detached because getline() can block for good; joining would hold up the exit.
    input.detach();

    int sig = 0;
    sigwait(&sigs, &sig);
    {
        // Waits for a running command to finish. Once stopping is set, the reader returns instead
        // of touching sim.
        std::lock_guard<std::mutex> g(commandMu);
        stopping = true;
        sim.stop();
    }
    // Taken only after stop(), since log lines written during the stop need the same mutex.
    std::lock_guard<std::mutex> g(outMu);
    std::printf("boardsim: stopped\n");
    std::fflush(stdout);
    return 0;
}
