// The simulator's own codec, its calibration text and its synthetic shots, without sockets.
#include <gtest/gtest.h>
#include <mxml.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "sim/BoardProtocol.h"
#include "sim/CalibrationXml.h"
#include "sim/Wavefield.h"

using namespace boardsim;

namespace {

// ---- codec -----------------------------------------------------------------------------------

TEST(SimCodec, HeaderBytes) {
    // Procedure and sequence number take a byte each, the length is big-endian in bytes 4 and 5,
    // and the four reserved bytes are written as zero.
    uint8_t h[8];
    encodeHeader(Header{PROC_GET_STATUS, 0x7F, 0x1234}, h);
    const uint8_t want[8] = {25, 0x7F, 0, 0, 0x12, 0x34, 0, 0};
    EXPECT_EQ(0, std::memcmp(h, want, 8));
    // The length 0xEA60 is 60000, which a signed 16-bit field would turn negative.
    const uint8_t in[8] = {40, 3, 0xAA, 0xBB, 0xEA, 0x60, 0xCC, 0xDD};  // reserved bytes ignored
    Header d = decodeHeader(in);
    EXPECT_EQ(d.proc, 40);
    EXPECT_EQ(d.seq, 3);
    EXPECT_EQ(d.length, 60000);
}

TEST(SimCodec, PayloadFieldsAreBigEndianAndBounded) {
    PayloadWriter w;
    w.u8(1).u16(0x0203).u32(0x04050607).i32(-5000).f32(1.0f).text8("ab");
    // -5000 is FF FF EC 78 in two's complement and 1.0f is 3F 80 00 00; the text is led by its
    // length, 2, and has no closing zero.
    const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6, 7, 0xFF, 0xFF, 0xEC, 0x78,
                                       0x3F, 0x80, 0, 0, 2, 'a', 'b'};
    EXPECT_EQ(w.data(), want);

    PayloadReader r(want.data(), want.size());
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u16(), 0x0203);
    EXPECT_EQ(r.u32(), 0x04050607u);
    EXPECT_EQ(r.i32(), -5000);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.remaining(), 3u);
    // The fields read so far took 15 of the 18 bytes. This read must fail as a whole, and the
    // later u8 must give 0 although bytes are left, so a caller can read a full set of fields and
    // check failed() once at the end.
    r.u32();  // only 3 bytes left
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u8(), 0) << "a failed reader stays failed";
}

TEST(SimCodec, AssemblerCutsRequestsFromAnyChunking) {
    std::vector<uint8_t> stream;
    for (uint8_t seq = 1; seq <= 3; ++seq) {
        // Payloads of 5, 10 and 15 bytes, each filled with its sequence number, show at once if a
        // cut is off by a byte or two messages are mixed.
        std::vector<uint8_t> payload(seq * 5u, seq);
        auto m = encodeMessage(PROC_SET_CONFIG, seq, payload);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // Chunks of 1, 3 and 7 bytes split headers as well as payloads, while the last size brings all
    // three messages in a single feed. That one needs the inner loop, since next() hands out one
    // message per call.
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), stream.size()}) {
        SCOPED_TRACE(chunk);
        RequestAssembler a;
        std::vector<RequestAssembler::Message> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            a.feed(stream.data() + at, std::min(chunk, stream.size() - at));
            RequestAssembler::Message m;
            while (a.next(m)) got.push_back(m);
        }
        ASSERT_EQ(got.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].header.seq, i + 1);
            EXPECT_EQ(got[i].payload, std::vector<uint8_t>((i + 1) * 5, uint8_t(i + 1)));
        }
        // Bytes left over here would be taken for the start of the next request.
        EXPECT_EQ(a.buffered(), 0u);
    }
}

TEST(SimCodec, ProcedureNames) {
    EXPECT_STREQ(procName(1), "get protocol version");
    EXPECT_STREQ(procName(12), "start transfer measurement data");
    EXPECT_STREQ(procName(42), "test");
    // 0 and 43 lie just outside the numbers 1 to 42 and must not read past the table of names.
    EXPECT_STREQ(procName(0), "unknown procedure");
    EXPECT_STREQ(procName(43), "unknown procedure");
}

// ---- calibration text --------------------------------------------------------------------------

BoardModel standardBoard(int index, int channels = 12) {
    BoardModel b;
    b.index = index;
    b.channels = channels;
    return b;
}

// Owns the parsed tree and frees it with itself, so nodes and attribute strings taken from it must
// not outlive it, and it must not be copied. top is null when the text doesn't parse, which the
// damaged variants test for.
struct Tree {
    explicit Tree(const std::string& text) : top(mxmlLoadString(nullptr, text.c_str(), MXML_OPAQUE_CALLBACK)) {}
    ~Tree() {
        if (top) mxmlDelete(top);
    }
    mxml_node_t* top;
};

TEST(SimCalibration, TextKeepsTheReadersRules) {
    const BoardModel board = standardBoard(1);
    const std::string text = calibrationXml(board);
    EXPECT_LT(text.size(), 32768u);
    Tree t(text);
    ASSERT_NE(t.top, nullptr);
    mxml_node_t* section = mxmlFindElement(t.top, t.top, "KestraneConfiguration", nullptr, nullptr, MXML_DESCEND);
    ASSERT_NE(section, nullptr);

    int prefs = 0, offsets = 0, channels = 0;
    // Each search starts from the last hit and stays within the section, so the walk covers prefs
    // at any depth. It counts all of them, those of the channels too, which the loop below visits
    // again by channel.
    for (mxml_node_t* n = mxmlFindElement(section, section, "pref", nullptr, nullptr, MXML_DESCEND); n;
         n = mxmlFindElement(n, section, "pref", nullptr, nullptr, MXML_DESCEND)) {
        ++prefs;
        EXPECT_GE(mxmlElementGetAttrCount(n), 3) << "every pref needs three attributes";
    }
    for (mxml_node_t* c = mxmlGetFirstChild(section); c; c = mxmlGetNextSibling(c)) {
        // The white space between elements is kept as nodes of its own and has no attributes to
        // check.
        if (mxmlGetType(c) != MXML_ELEMENT) continue;
        const std::string name = mxmlGetElement(c);
        if (name == "common") continue;
        const char* first = nullptr;
        // The name of the first attribute is returned through the pointer, which stays null if the
        // element has none.
        mxmlElementGetAttrByIndex(c, 0, &first);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, "number") << name << ": the index counts only as first attribute";
        if (name != "channel") continue;
        const int ch = std::atoi(mxmlElementGetAttr(c, "number"));
        ++channels;
        for (mxml_node_t* p = mxmlFindElement(c, c, "pref", nullptr, nullptr, MXML_DESCEND); p;
             p = mxmlFindElement(p, c, "pref", nullptr, nullptr, MXML_DESCEND)) {
            const int r = std::atoi(mxmlElementGetAttr(p, "range"));
            const int g = std::atoi(mxmlElementGetAttr(p, "gain"));
            const double v = std::strtod(mxmlElementGetAttr(p, "value"), nullptr);
            if (std::string(mxmlElementGetAttr(p, "key")) == "offset") {
                ++offsets;
                // The stored offset is the negated DC offset: adding it to a raw sample brings the
                // resting level to zero.
                EXPECT_EQ(int(v), -dcOffset(1, ch, r, g)) << "the offset cancels the DC offset";
            } else {
                // The tolerance is relative because the scales are tiny, near 6e-8 at range 0 and
                // gain 0; a fixed one would either hide errors or fail on rounding in the text.
                EXPECT_NEAR(v, voltsPerCount(r, g), voltsPerCount(r, g) * 1e-9) << "volts per count";
            }
        }
    }
    EXPECT_EQ(channels, 12);
    EXPECT_EQ(offsets, 12 * 15);
    // The channels account for 12 * 15 * 2 = 360 prefs, an offset and a scale for each of 15 range
    // and gain pairs; with the 4 + 9 + 10 outside them that makes 383.
    EXPECT_EQ(prefs, 4 + 3 * 3 + 5 * 2 + 12 * 15 * 2);
    // This is 2^-24: half a volt spread over 2^23 counts.
    EXPECT_NEAR(voltsPerCount(0, 0), 5.9604644775e-08, 1e-17);
}

TEST(SimCalibration, DamagedVariants) {
    // With four channels on the board, the logical count of 3 looked for below is one too few.
    const BoardModel board = standardBoard(0, 4);
    auto has = [](const std::string& t, const char* s) { return t.find(s) != std::string::npos; };
    EXPECT_FALSE(has(calibrationXml(board, XmlVariant::NoSection), "KestraneConfiguration"));
    EXPECT_EQ(Tree(calibrationXml(board, XmlVariant::NotXml)).top, nullptr);
    EXPECT_TRUE(has(calibrationXml(board, XmlVariant::PhysicalChannels13), "\"physicalChannels\" value=\"13\""));
    EXPECT_TRUE(has(calibrationXml(board, XmlVariant::LogicalBelowPhysical), "\"logicalChannels\" value=\"3\""));
    EXPECT_TRUE(has(calibrationXml(board, XmlVariant::TwoAttributePref), "<pref key=\"name\" value=\"24dB\"/>"));
    EXPECT_TRUE(has(calibrationXml(board, XmlVariant::ZeroScale), "key=\"scaling\" value=\"0\""));
    EXPECT_GT(calibrationXml(board, XmlVariant::Oversize).size(), 32768u);
    EXPECT_LT(calibrationXml(board, XmlVariant::Oversize).size(), 59992u);
    XmlVariant v;
    EXPECT_TRUE(parseXmlVariant("phys13", v));
    EXPECT_EQ(v, XmlVariant::PhysicalChannels13);
    EXPECT_FALSE(parseXmlVariant("nonsense", v));
}

// ---- synthetic shots ---------------------------------------------------------------------------

ShotPlan plan(int interval, uint32_t shot, uint32_t buffer = 2000) {
    // pretrig is negative and counts frames before the trigger, so frame 5000 is t = 0 and buffer
    // is what follows it: the default of 2000 gives 7000 frames in all.
    ShotPlan s;
    s.board = 0;
    s.shotNumber = shot;
    s.intervalIndex = interval;
    s.pretrig = -5000;
    s.frames = buffer + 5000;
    return s;
}

std::vector<double> channel(const std::vector<int32_t>& frames, int c) {
    // Frames are interleaved with 12 slots each, even for a board with fewer channels, so sample k
    // of channel c is at k * 12 + c.
    std::vector<double> v(frames.size() / 12);
    for (size_t k = 0; k < v.size(); ++k) v[k] = frames[k * 12 + size_t(c)];
    return v;
}

TEST(SimWavefield, ShotsAreDeterministicAndNoiseIsFreshPerShot) {
    Wavefield w(WavefieldSettings{});
    const BoardModel board = standardBoard(0);
    std::vector<int32_t> a, b, c;
    // The same plan recorded twice in a row must match to the last count, so the noise has to
    // follow from the seed and the shot and not from how many shots came before.
    w.record(board, plan(5, 1), a);
    w.record(board, plan(5, 1), b);
    w.record(board, plan(5, 2), c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    WavefieldSettings other;
    other.seed = 99;
    std::vector<int32_t> d;
    Wavefield(other).record(board, plan(5, 1), d);
    EXPECT_NE(a, d);
    // Noise differs between shots, the noise-free parts do not: stacking gains.
    std::vector<ChannelTruth> t1, t2;
    w.record(board, plan(5, 1), a, &t1);
    w.record(board, plan(5, 2), c, &t2);
    EXPECT_EQ(t1[3].signal, t2[3].signal);
    EXPECT_EQ(t1[3].offset, t2[3].offset);
}

TEST(SimWavefield, LeadInCarriesOffsetHumAndDrift) {
    WavefieldSettings s;
    Wavefield w(s);
    BoardModel board = standardBoard(2);
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    // 1 ms frames, hum at 50 Hz: one second of lead-in averages hum and noise away.
    w.record(board, plan(5, 1), f, &truth);
    std::vector<int32_t> offsets;
    for (int c = 0; c < 12; ++c) {
        auto v = channel(f, c);
        // 5000 frames of 1 ms hold 250 full periods of the 50 Hz hum, so the hum sums to about
        // zero and the mean is left with the offset.
        double mean = std::accumulate(v.begin(), v.begin() + 5000, 0.0) / 5000;
        EXPECT_NEAR(mean, dcOffset(2, c, 0, 0), 30.0) << "channel " << c;  // whole hum and drift periods
        EXPECT_EQ(truth[size_t(c)].offset, dcOffset(2, c, 0, 0));
        EXPECT_GT(truth[size_t(c)].humAmplitude, 0);
        int zeros = 0;
        // A lead-in of plain zeros would look like a dead input; offset, hum and noise together
        // may hit zero now and then, but hardly ever.
        for (size_t k = 0; k < 5000; ++k) zeros += v[k] == 0 ? 1 : 0;
        EXPECT_LT(zeros, 5);
        offsets.push_back(dcOffset(2, c, 0, 0));
    }
    // unique drops equal neighbours and nothing else, hence the sort; if it returns the old end,
    // no two channels share an offset.
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end()) << "distinct per channel";
}

TEST(SimWavefield, NoToneAboveTheAntiAliasCutoff) {
    Wavefield w(WavefieldSettings{});
    const BoardModel board = standardBoard(0);
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    // The 50 Hz hum lies above the 40 Hz cutoff and has to vanish entirely rather than fold back
    // into the trace as a false tone.
    w.record(board, plan(8, 1), f, &truth);  // 10 ms: cutoff 40 Hz
    EXPECT_EQ(cutoffHz(8), 40u);
    EXPECT_EQ(truth[0].humAmplitude, 0);
    // At 250 frames a second the third harmonic, 150 Hz, is above half the rate, 125 Hz, whereas
    // the hum itself fits.
    w.record(board, plan(7, 1), f, &truth);  // 4 ms: 50 Hz kept, its 3rd harmonic not
    EXPECT_GT(truth[0].humAmplitude, 0);
    EXPECT_EQ(truth[0].humThirdAmplitude, 0);
    w.record(board, plan(2, 1), f, &truth);
    EXPECT_GT(truth[0].humThirdAmplitude, 0);
}

TEST(SimWavefield, FirstArrivalsMoveOutAcrossTheSpread) {
    Wavefield w(WavefieldSettings{});
    BoardModel board = standardBoard(0);
    for (int c = 0; c < 12; ++c) board.channel[c].position = c;
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    w.record(board, plan(3, 1, 4000), f, &truth);  // 200 us
    double last = 0;
    for (int c = 0; c < 12; ++c) {
        const auto& tr = truth[size_t(c)];
        // Picks must grow strictly with distance, and as last starts at 0 the first one must also
        // come after the trigger.
        EXPECT_GT(tr.firstArrival, last);
        last = tr.firstArrival;
        // The signal's onset: the first sample above 1 % of its peak lies near the pick.
        float peak = 0;
        for (float v : tr.signal) peak = std::max(peak, std::fabs(v));
        // An empty signal has a peak of 0, so the loop stops at frame 0; that gives t = -1 s and
        // fails the check for samples before the first break.
        size_t onset = 0;
        while (onset < tr.signal.size() && std::fabs(tr.signal[onset]) < 0.01f * peak) ++onset;
        const double t = (double(onset) - 5000) * 200e-6;
        // The pick may fall between two samples, hence the allowance of one 200 us interval.
        EXPECT_GE(t, tr.firstArrival - 200e-6) << "nothing before the first break, channel " << c;
        EXPECT_LE(t, tr.firstArrival + 0.3 / tr.waveletHz) << "channel " << c;
    }
    // Direct wave near the source, head wave beyond the crossover.
    EXPECT_NEAR(truth[0].firstArrival, 2.0 / 500, 1e-9);
    // Positions are 2 m apart, starting 2 m from the source. At 500 m/s the direct wave needs 4 ms
    // to the first phone and 48 ms for the 24 m to the last, so an earlier pick there must be the
    // head wave.
    EXPECT_LT(truth[11].firstArrival, (2.0 + 22) / 500);
}

TEST(SimWavefield, NearTracesClipAtHighGain) {
    Wavefield w(WavefieldSettings{});
    const BoardModel board = standardBoard(0);
    ShotPlan s = plan(3, 1, 2000);
    std::vector<int32_t> f;
    w.record(board, s, f);
    // The lambda refers to f itself, so after the second record it measures the new recording.
    auto peak = [&](int c) {
        int32_t p = 0;
        for (size_t k = 0; k < f.size() / 12; ++k) p = std::max(p, std::abs(f[k * 12 + size_t(c)]));
        return p;
    };
    EXPECT_LT(peak(0), kCountMax);
    // Gain 4 is 48 dB, a factor of about 250. The samples must stop at the limits of the count
    // range instead of running past them.
    s.gain = 4;
    w.record(board, s, f);
    EXPECT_GE(peak(0), kCountMax);
    for (int32_t v : f) EXPECT_TRUE(v >= kCountMin && v <= kCountMax);
}

TEST(SimWavefield, TriggerBoardAndBadChannels) {
    Wavefield w(WavefieldSettings{});
    BoardModel board = standardBoard(2, 4);
    board.trigger = true;
    board.channel[0].role = ChannelRole::TriggerPulse;
    board.channel[1].role = ChannelRole::Uphole;
    board.channel[3].bad = true;
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    w.record(board, plan(2, 1), f, &truth);  // 100 us: pulse 50 frames from the trigger
    // The pulse is 80 % of full range; 75 % leaves room for offset, hum and noise. At 100 us it
    // fills frames 5000 to 5049, so 5050 is the first one back at rest.
    EXPECT_GT(f[5000 * 12], int32_t(0.75 * kCountMax));
    EXPECT_GT(f[5049 * 12], int32_t(0.75 * kCountMax));
    EXPECT_LT(f[5050 * 12], int32_t(0.1 * kCountMax));
    EXPECT_NEAR(truth[1].firstArrival, 0.002, 1e-12);
    // The board has four channels, but its frames keep all 12 slots, and the eight without a
    // channel read zero.
    for (size_t k = 0; k < f.size() / 12; ++k)
        for (size_t c = 4; c < 12; ++c) ASSERT_EQ(f[k * 12 + c], 0);
    // Garbage on the bad channel: spread over the whole range.
    auto bad = channel(f, 3);
    double lo = *std::min_element(bad.begin(), bad.end()), hi = *std::max_element(bad.begin(), bad.end());
    EXPECT_LT(lo, -4e6);
    EXPECT_GT(hi, 4e6);
}

// A trigger board's four channels: the trigger pulse, the uphole phone and two spread phones.
BoardModel triggerBoard() {
    BoardModel board = standardBoard(2, 4);
    board.trigger = true;
    board.channel[0].role = ChannelRole::TriggerPulse;
    board.channel[1].role = ChannelRole::Uphole;
    return board;
}

TEST(SimWavefield, GeophoneRingingAfterTheRelay) {
    // The amplitudes are counts at scale 1. The dead phone is given one as well, to show that the
    // flag silences it and not a zero amplitude.
    struct Phone {
        int channel;
        double hz, damping, amplitude;
        bool dead;
    } phones[] = {
        {1, 10, 0.6, 5.0e5, false},  // the uphole phone rings too
        {2, 28, 0.7, 2.0e6, false},
        {3, 14, 0.05, 1.0e5, true},
    };
    Wavefield w(WavefieldSettings{});
    BoardModel board = triggerBoard();
    for (const auto& p : phones) {
        ChannelModel& m = board.channel[p.channel];
        m.geophoneHz = p.hz;
        m.geophoneDamping = p.damping;
        m.geophoneAmplitude = p.amplitude;
        m.geophoneDead = p.dead;
    }
    ShotPlan s = plan(2, 1, 8192);  // 100 us
    s.range = 2;
    s.gain = 1;
    // Without the event the signal holds no arrivals and no pulse, so the ringing can be compared
    // with its formula alone.
    s.event = false;
    s.ringing = true;
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    w.record(board, s, f, &truth);
    const double scale = countScale(2, 1);
    for (const auto& p : phones) {
        SCOPED_TRACE("channel " + std::to_string(p.channel));
        const ChannelTruth& tr = truth[size_t(p.channel)];
        EXPECT_EQ(tr.geophoneHz, p.hz);
        EXPECT_EQ(tr.geophoneDamping, p.damping);
        // For the dead phone a is 0, so the tolerance two lines down is 0 too and its amplitude
        // must be exactly zero.
        const double a = p.dead ? 0 : p.amplitude * scale;
        EXPECT_NEAR(tr.geophoneAmplitude, a, 1e-6 * a);
        // A e^(-z w0 t) sin(w0 sqrt(1 - z^2) t) from the trigger (frame 5000) on, nothing before.
        const double w0 = 2 * M_PI * p.hz;
        double worst = 0;
        for (size_t k = 0; k < tr.signal.size(); ++k) {
            const double t = (double(k) - 5000) * 100e-6;
            const double want = t < 0 ? 0
                : a * std::exp(-p.damping * w0 * t) * std::sin(w0 * std::sqrt(1 - p.damping * p.damping) * t);
            worst = std::max(worst, std::fabs(tr.signal[k] - want));
        }
        EXPECT_LT(worst, 1.0 + 1e-6 * a);
    }
    EXPECT_EQ(truth[0].geophoneAmplitude, 0) << "the trigger pulse channel has no phone";
    for (float v : truth[0].signal) ASSERT_EQ(v, 0.0f) << "and no pulse on a ringing shot";

    // An ideal anti-alias filter leaves nothing of a phone ringing above the cutoff.
    board.channel[2].geophoneHz = 60;
    // The phone of 60 Hz and damping 0.7 swings at 60 * sqrt(1 - 0.49), about 43 Hz, so both
    // figures are above the cutoff. A fresh plan clears event and ringing settings, which is why
    // they are set again.
    s = plan(8, 1, 500);  // 10 ms: cutoff 40 Hz
    s.event = false;
    s.ringing = true;
    w.record(board, s, f, &truth);
    for (float v : truth[2].signal) ASSERT_EQ(v, 0.0f);
}

TEST(SimWavefield, ShotPeakIsWhatTheRecordingHolds) {
    // What a trigger input sees of a shot, against the peak of the recorded signal, at 500 mV
    // and 0 dB and clipped at 48 dB; the pulse is the same at any gain, garbage spans the range.
    Wavefield w(WavefieldSettings{});
    BoardModel board = triggerBoard();
    board.channel[2].position = 0;   // 2 m: the direct wave
    board.channel[3].position = 30;  // 62 m: the head wave first
    for (int gain : {0, 4}) {
        // The recording has to be long enough to hold the peak of the farthest phone, or the two
        // figures could not agree.
        ShotPlan s = plan(0, 1, 60000);  // 20 us, 1.2 s after the trigger
        s.gain = gain;
        std::vector<int32_t> f;
        std::vector<ChannelTruth> truth;
        w.record(board, s, f, &truth);
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE("gain " + std::to_string(gain) + " channel " + std::to_string(c));
            float peak = 0;
            for (float v : truth[size_t(c)].signal) peak = std::max(peak, std::fabs(v));
            // The truth keeps the signal unclipped, while shotPeak stops at full range as the
            // samples do, so the measured peak is capped before the comparison.
            EXPECT_NEAR(w.shotPeak(board, c, s), std::min<double>(peak, kCountMax), 1.0);
        }
        EXPECT_NEAR(w.shotPeak(board, 0, s), 0.8 * kCountMax, 1.0);
    }
    EXPECT_GT(w.shotPeak(board, 2, plan(0, 1)), 0.2 * kCountMax);
    EXPECT_LT(w.shotPeak(board, 2, plan(0, 1)), 0.3 * kCountMax);
    board.channel[3].bad = true;
    // Garbage can reach any count, so a bad channel must answer with full range whatever its
    // distance.
    EXPECT_EQ(w.shotPeak(board, 3, plan(0, 1)), kCountMax);
}

TEST(SimWavefield, TruthTextNamesEveryChannel) {
    Wavefield w(WavefieldSettings{});
    std::vector<int32_t> f;
    std::vector<ChannelTruth> truth;
    w.record(standardBoard(0), plan(5, 3), f, &truth);
    const std::string text = truthText(plan(5, 3), truth);
    // One heading line and a row for each of the 12 channels.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_NE(text.find("board 0 shot 3 interval_us 1000 pretrig -5000 frames 7000"), std::string::npos);
    EXPECT_NE(text.find("channel 11 offset"), std::string::npos);
    // The line break in the pattern makes the geophone fields the last of their row.
    EXPECT_NE(text.find("geophone_hz 10.000 damping 0.600 geophone_amp 500000.000\n"),
              std::string::npos);
}

}  // namespace
