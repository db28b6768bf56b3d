// The boardsim program: its help, start-up report, the command channel on standard input, a
// shot fired from it and the noise-free truth it writes for end-to-end checks, the geophones
// set from the command line and the command channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/sim/BoardClient.h"
#include "tests/sim/ChildProgram.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// The boardsim program with these arguments.
struct Program : ChildProgram {
    explicit Program(const std::vector<std::string>& args) : ChildProgram(QUARLO_BOARDSIM_BIN, args) {}
};

TEST(SimProgram, FiresAShotFromTheCommandChannelAndWritesItsTruth) {
    // The process id keeps test programs running side by side out of each other's directory, and
    // clearing it first drops whatever an earlier process with the same id left behind.
    const fs::path dir = fs::temp_directory_path() / ("boardsim_truth_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The noise command gives all channels of board 0 a sigma of 50 counts, the figure on which
    // the bound of the lead-in comparison below is built.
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
    // The answer to each command is read before the next one goes out, so that a reply can't be
    // taken for that of another command.
    ASSERT_TRUE(p.line(l));
    EXPECT_EQ(l, "ok shot 1");
    ASSERT_TRUE(p.say("status"));
    ASSERT_TRUE(p.line(l));
    // rfind with position 0 is a starts-with test: it gives 0 on a match and npos otherwise. The
    // digits after 0x are left open.
    EXPECT_EQ(l.rfind("ok shot 1 0:0x", 0), 0u) << l;
    // Two boards are running, so board 9 must be refused; the transfer that follows also shows
    // that the program carries on after the error.
    ASSERT_TRUE(p.say("fault 9 noanswer"));
    ASSERT_TRUE(p.line(l));
    EXPECT_EQ(l.rfind("error:", 0), 0u);

    // The reply is one byte and then a big-endian byte count of what comes on the data connection:
    // 6000 frames of 12 channels at 4 bytes make 288000.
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
    // Frame 5000 is the trigger, so the loop runs from t = -0.5 s at frame 0 to t = -0.1 ms at
    // frame 4999 and meets no signal.
    for (size_t k = 0; k < 5000; ++k) {
        const uint8_t* b = &frames[k * 48 + 5 * 4];
        // Samples are little-endian, unlike the counts on the control connection. Joining the
        // bytes unsigned and converting last gives the sign: 78 EC FF FF becomes 0xFFFFEC78, which
        // is -5000.
        const double v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                 uint32_t(b[3]) << 24);
        const double t = (double(k) - 5000) * 100e-6, w = 2 * M_PI;
        // The third harmonic takes three times the whole hum angle, phase included; tripling the
        // frequency alone would shift it against the fundamental.
        const double model = off + humAmp * std::sin(w * humHz * t + humPhase) +
                             hum3 * std::sin(3 * (w * humHz * t + humPhase)) +
                             driftAmp * std::sin(w * driftHz * t + driftPhase);
        worst = std::max(worst, std::fabs(v - model));
    }
    // Six sigma is 300 counts. With Gaussian noise, one of 5000 samples would pass that by chance
    // about once in 100000 runs.
    EXPECT_LT(worst, 6 * 50.0) << "noise of sigma 50 only";

    ASSERT_TRUE(p.say("quit"));
    EXPECT_TRUE(p.lineStartingWith("boardsim: stopped", l));
    EXPECT_EQ(p.wait(), 0);
    // A failed ASSERT returns before this line and so leaves the truth files in place to be looked
    // at.
    fs::remove_all(dir);
}

TEST(SimProgram, RefusesBadSwitches) {
    // Among these are a damping of 1, a frequency of 0, a negative amplitude and a fourth geophone
    // field. The --cmd case shows that a command refused at start-up ends the program just as a
    // bad switch does.
    const std::vector<std::vector<std::string>> cases = {
        {"--boards", "std,frob"}, {"--geophone", "10"},        {"--geophone", "10:1"},
        {"--geophone", "0:0.5"},  {"--geophone", "10:0.5:-1"}, {"--geophone", "10:0.5:1:2"},
        {"--noise", "-1"},        {"--cmd", "geophone 0 3 10 1.2"}, {"--channel-arm", "both"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Program p(args);
        EXPECT_EQ(p.wait(), 2);
    }
}

TEST(SimProgram, HelpListsEverySwitchAndCommand) {
    Program p({"--help"});
    std::string text, l;
    while (p.line(l)) text += l + "\n";
    EXPECT_EQ(p.wait(), 0);
    // The commands are searched with their line break and indent, so that a word such as fire in
    // running text can't stand in for its own row in the list.
    for (const char* item :
         {"--boards", "--address", "--seed", "--hum HZ", "--hum-amp", "--noise SIGMA", "--drift",
          "--geophone HZ:DAMPING[:AMP]", "--no-ground-roll", "--bad", "--latency", "--max-record",
          "--dump-truth DIR", "--cmd", "--quiet", "--channel-arm bus|own", "\n  fire ", "\n  extrig 0|1", "\n  auxin 0|1",
          "\n  early|noisy B", "\n  flag B", "\n  noise B CH|all SIGMA",
          "\n  geophone B CH|all HZ DAMPING [AMP]", "\n  geophone B CH|all dead",
          "\n  down B | up B", "\n  channelarm [B] bus|own", "\n  bad B CH", "\n  xml B", "\n  fault B KIND", "\n  data B",
          "\n  acceptclose B", "\n  clear B|all", "\n  garbage B N", "\n  log B TEXT",
          "\n  status", "\n  quit"})
        EXPECT_NE(text.find(item), std::string::npos) << "help lacks " << item << "\n" << text;
}

// One channel's row of a truth text, split into its key and value pairs.
std::map<std::string, std::string> truthRow(const fs::path& file, int channel) {
    // A file that can't be opened and a channel without a row both give an empty map, so callers
    // must check for that before they look up a key.
    std::ifstream in(file);
    // The closing space keeps channel 1 from matching the rows of channels 10 and 11.
    const std::string start = "channel " + std::to_string(channel) + " ";
    std::map<std::string, std::string> row;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) {
            std::istringstream words(l);
            for (std::string key, value; words >> key >> value;) row[key] = value;
        }
    return row;
}

TEST(SimProgram, GeophonesFromTheSwitchAndTheCommandRingInTheShotAndItsTruth) {
    const fs::path dir = fs::temp_directory_path() / ("boardsim_phones_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With hum, drift and noise at zero, the samples can be held to a single count. The switch
    // sets all phones, and the two commands then change channels 2 and 5.
    Program p({"--boards", "std", "--quiet", "--max-record", "0.1", "--hum", "0", "--drift", "0",
               "--noise", "0", "--geophone", "12:0.3:1000000", "--dump-truth", dir.string(),
               "--cmd", "geophone 0 2 20 0.5", "--cmd", "geophone 0 5 dead"});
    std::string l;
    ASSERT_TRUE(p.lineStartingWith("boardsim: ready", l));
    EXPECT_EQ(p.ask("geophone 0 7 8 0.2 300000"), "ok");
    EXPECT_EQ(p.ask("geophone 0 9 dead"), "ok");
    EXPECT_EQ(p.ask("geophone 0 9 9 0.4"), "ok") << "a dead phone comes back with its swing";
    // In order: damping of 1, channel past 11, zero frequency, negative amplitude, missing
    // damping, and a word too many after dead.
    for (const char* bad : {"geophone 0 3 10 1", "geophone 0 12 10 0.5", "geophone 0 3 0 0.5",
                            "geophone 0 3 10 0.5 -5", "geophone 0 3 10", "geophone 0 3 dead 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(p.ask(bad).rfind("error:", 0), 0u);
    }

    Connection ctl, data;
    ASSERT_TRUE(ctl.connect("127.0.0.2", 47110));
    ASSERT_TRUE(data.connect("127.0.0.2", 47210));
    Message m;
    ASSERT_TRUE(ctl.call(17, 1, Be32(6000), m));  // 1000 frames after the lead-in
    ASSERT_TRUE(ctl.call(9, 2, {2}, m));          // 100 us
    ASSERT_TRUE(ctl.call(16, 3, {1, 1}, m));      // relay on, released at the trigger
    ASSERT_TRUE(ctl.call(28, 4, Cat({Be32(0), Be32(0), {1}}), m));
    EXPECT_EQ(p.ask("fire"), "ok shot 1");
    ASSERT_TRUE(ctl.call(12, 5, {}, m));
    ASSERT_EQ(m.payload.size(), 5u);
    ASSERT_EQ(getBe32(m.payload, 1), 48u * 6000u);
    Bytes frames(48u * 6000u);
    ASSERT_TRUE(data.readExact(frames.data(), frames.size(), 5000));
    const fs::path truth = dir / "shot0001_board0.txt";
    ASSERT_TRUE(fs::exists(truth));

    // With no hum, drift or noise each channel holds its offset and, from the trigger on, its
    // phone's swing A e^(-z w0 t) sin(w0 sqrt(1 - z^2) t).
    const struct {
        // Channels 0 and 11 keep the switch's values. Channels 2 and 9 were given no amplitude and
        // keep its 1e6, while the dead channel 5 keeps its frequency and damping and loses just
        // the amplitude.
        int channel;
        double hz, damping, amplitude;
    } phones[] = {{0, 12, 0.3, 1e6}, {2, 20, 0.5, 1e6},   {5, 12, 0.3, 0},
                  {7, 8, 0.2, 3e5},  {9, 9, 0.4, 1e6},    {11, 12, 0.3, 1e6}};
    for (const auto& ph : phones) {
        SCOPED_TRACE("channel " + std::to_string(ph.channel));
        auto row = truthRow(truth, ph.channel);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(std::stod(row["geophone_hz"]), ph.hz);
        EXPECT_EQ(std::stod(row["damping"]), ph.damping);
        EXPECT_EQ(std::stod(row["geophone_amp"]), ph.amplitude) << "range 0, gain 0: scale 1";
        const double offset = std::stod(row["offset"]), w0 = 2 * M_PI * ph.hz;
        double worst = 0, peak = 0;
        for (size_t k = 0; k < 6000; ++k) {
            const uint8_t* b = &frames[k * 48 + size_t(ph.channel) * 4];
            const double v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                     uint32_t(b[3]) << 24);
            const double t = (double(k) - 5000) * 100e-6;
            // For channel 0 the damped frequency is 12 * sqrt(1 - 0.09), about 11.4 Hz, so the 0.1
            // s after the trigger hold a little more than one cycle.
            const double swing = t < 0 ? 0
                : ph.amplitude * std::exp(-ph.damping * w0 * t) *
                      std::sin(w0 * std::sqrt(1 - ph.damping * ph.damping) * t);
            worst = std::max(worst, std::fabs(v - offset - swing));
            peak = std::max(peak, std::fabs(v - offset));
        }
        // Samples are whole counts, so the computed swing may differ from them by a fraction of
        // one.
        EXPECT_LE(worst, 1.0);
        if (ph.amplitude == 0) {
            EXPECT_EQ(peak, 0.0) << "a dead phone does not ring";
        }
    }
    p.say("quit");
    EXPECT_EQ(p.wait(), 0);
    fs::remove_all(dir);
}

}  // namespace
