// The boardsim program: start-up report, the command channel on standard input, a shot fired
// from it and the noise-free truth it writes for end-to-end checks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/sim/BoardClient.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

class Program {
public:
    explicit Program(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QUARLO_BOARDSIM_BIN));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Program() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool say(const std::string& line) {
        std::string l = line + "\n";
        return ::write(toChild_, l.data(), l.size()) == ssize_t(l.size());
    }
    // The next line of standard output, within the time.
    bool line(std::string& out, int timeoutMs = 3000) {
        for (;;) {
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                out = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            pollfd pf{fromChild_, POLLIN, 0};
            if (::poll(&pf, 1, timeoutMs) <= 0) return false;
            char b[4096];
            ssize_t r = ::read(fromChild_, b, sizeof b);
            if (r <= 0) return false;
            buf_.append(b, size_t(r));
        }
    }
    bool lineStartingWith(const std::string& prefix, std::string& out) {
        while (line(out))
            if (out.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int wait() {
        int st = 0;
        waitpid(pid_, &st, 0);
        reaped_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool reaped_ = false;
    std::string buf_;
};

TEST(SimProgram, FiresAShotFromTheCommandChannelAndWritesItsTruth) {
    const fs::path dir = fs::temp_directory_path() / ("boardsim_truth_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Program p({"--boards", "std,trig", "--quiet", "--max-record", "0.1", "--dump-truth", dir.string(),
               "--cmd", "noise 0 all 50"});
    std::string l;
    ASSERT_TRUE(p.lineStartingWith("boardsim: ready", l));

    Connection trig, std0, data;
    ASSERT_TRUE(trig.connect("127.0.0.3", 47110));
    ASSERT_TRUE(std0.connect("127.0.0.2", 47110));
    ASSERT_TRUE(data.connect("127.0.0.2", 47210));
    Message m;
    ASSERT_TRUE(std0.call(17, 1, Be32(6000), m));
    ASSERT_TRUE(std0.call(9, 2, {2}, m));
    ASSERT_TRUE(trig.call(28, 3, Cat({Be32(0), Be32(0), {1}}), m));

    ASSERT_TRUE(p.say("fire"));
    ASSERT_TRUE(p.line(l));
    EXPECT_EQ(l, "ok shot 1");
    ASSERT_TRUE(p.say("status"));
    ASSERT_TRUE(p.line(l));
    EXPECT_EQ(l.rfind("ok shot 1 0:0x", 0), 0u) << l;
    ASSERT_TRUE(p.say("fault 9 noanswer"));
    ASSERT_TRUE(p.line(l));
    EXPECT_EQ(l.rfind("error:", 0), 0u);

    ASSERT_TRUE(std0.call(12, 4, {}, m));
    ASSERT_EQ(m.payload.size(), 5u);
    ASSERT_EQ(getBe32(m.payload, 1), 48u * 6000u);
    Bytes frames(48u * 6000u);
    ASSERT_TRUE(data.readExact(frames.data(), frames.size(), 5000));

    const fs::path text = dir / "shot0001_board0.txt", sig = dir / "shot0001_board0.f32";
    ASSERT_TRUE(fs::exists(text));
    ASSERT_TRUE(fs::exists(sig));
    EXPECT_EQ(fs::file_size(sig), 6000u * 12u * 4u);
    std::ifstream in(text);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("board 0 shot 1 interval_us 100 pretrig -5000 frames 6000", 0), 0u) << first;
    int channels = 0;
    for (std::string row; std::getline(in, row);) channels += row.rfind("channel ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(channels, 12);

    // The recorded trace is the truth's offset, hum, drift and signal plus (here small) noise:
    // over the lead-in, where the signal is zero, the two agree to the noise.
    std::ifstream tin(text);
    std::string row;
    double off = 0, scale = 0, humHz = 0, humAmp = 0, humPhase = 0, hum3 = 0, driftHz = 0,
           driftAmp = 0, driftPhase = 0;
    bool found = false;
    while (std::getline(tin, row))
        if (row.rfind("channel 5 ", 0) == 0)
            found = std::sscanf(row.c_str(),
                                "channel 5 offset %lf scale %lf hum_hz %lf hum_amp %lf hum_phase %lf "
                                "hum3_amp %lf drift_hz %lf drift_amp %lf drift_phase %lf",
                                &off, &scale, &humHz, &humAmp, &humPhase, &hum3, &driftHz, &driftAmp,
                                &driftPhase) == 9;
    ASSERT_TRUE(found);
    double worst = 0;
    for (size_t k = 0; k < 5000; ++k) {
        const uint8_t* b = &frames[k * 48 + 5 * 4];
        const double v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                 uint32_t(b[3]) << 24);
        const double t = (double(k) - 5000) * 100e-6, w = 2 * M_PI;
        const double model = off + humAmp * std::sin(w * humHz * t + humPhase) +
                             hum3 * std::sin(3 * (w * humHz * t + humPhase)) +
                             driftAmp * std::sin(w * driftHz * t + driftPhase);
        worst = std::max(worst, std::fabs(v - model));
    }
    EXPECT_LT(worst, 6 * 50.0) << "noise of sigma 50 only";

    ASSERT_TRUE(p.say("quit"));
    EXPECT_TRUE(p.lineStartingWith("boardsim: stopped", l));
    EXPECT_EQ(p.wait(), 0);
    fs::remove_all(dir);
}

TEST(SimProgram, RefusesABadBoardList) {
    Program p({"--boards", "std,frob"});
    EXPECT_EQ(p.wait(), 2);
}

}  // namespace
