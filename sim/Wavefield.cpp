// The synthetic wavefield: every part is computed once per channel and recording, with
// rotating phasors for the tones and a table of normal values for the noise.
#include "sim/Wavefield.h"

#include "sim/BoardProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace boardsim {

// Synthesises the integer sample frames of a multi-channel board, together with a noise-free
// account of what went into them. record() goes channel by channel: tones and shot signal are
// built in two per-thread buffers, then summed with the offset and table noise, clamped and
// rounded. addShotSignal() serves both record() and shotPeak(), so a predicted peak comes from the
// same waveforms as a recording. Random draws are seeded from the settings' seed, board, channel
// and shot, so the same inputs give the same samples. After construction the settings and the
// noise table are only read.
const InputRange kInputRanges[kRangeCount] = {{"500mV", 500}, {"2500mV", 2500}, {"5000mV", 5000}};
const InputGain kInputGains[kGainCount] = {
    {"0dB", 1.0}, {"12dB", 3.98}, {"24dB", 15.8}, {"36dB", 63.1}, {"48dB", 251.0}};

namespace {
constexpr int kSlots = 12;  // i32 slots per frame
constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 8388607.0;

int clampIndex(int v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The | 1 keeps the state non-zero: the xorshift steps map zero to zero and would then return
// nothing but zeros.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(splitmix(seed) | 1) {}
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Hashes seed, board, channel and shot in turn. record() passes salt 0; liveValue() passes a fixed
// shot number and its draw as the salt, so each draw starts its own sequence.
uint64_t channelSeed(uint64_t seed, int board, int channel, uint32_t shot, uint64_t salt) {
    return splitmix(splitmix(splitmix(seed ^ salt) + uint64_t(board) * 1315423911ull) +
                    uint64_t(channel) * 2654435761ull + (uint64_t(shot) << 20));
}

// Adds amp * sin(2 pi f t + phase) for t = t0 + k dt.
void addSine(double* buf, size_t n, double amp, double f, double t0, double dt, double phase) {
    if (amp == 0 || f <= 0) return;
    const double w = 2 * kPi * f;
    const double cs = std::cos(w * dt), sn = std::sin(w * dt);
    size_t k = 0;
    while (k < n) {
        double a = w * (t0 + double(k) * dt) + phase;  // fresh phasor every block: no drift
        double re = std::cos(a), im = std::sin(a);
        size_t end = std::min(n, k + 4096);
        for (; k < end; ++k) {
            buf[k] += amp * im;
            double r2 = re * cs - im * sn;
            im = re * sn + im * cs;
            re = r2;
        }
    }
}

double ricker(double t, double fp) {
    double a = kPi * kPi * fp * fp * t * t;
    return (1 - 2 * a) * std::exp(-a);
}

// Adds a Ricker wavelet of peak frequency fp whose onset lies at time T: centred 1/fp later and
// zero before T, so that the first break of an arrival is where its time says.
void addRicker(double* buf, size_t n, double amp, double fp, double T, double t0, double dt) {
    if (amp == 0 || fp <= 0) return;
    const double centre = T + 1.0 / fp;
    // Rounding up keeps the first sample at or after T. At the onset a is pi squared, so the
    // wavelet starts at about -0.001 of amp; 1.5/fp past the centre it is down to about 1e-8 and
    // can be cut off.
    long k0 = long(std::ceil((T - t0) / dt));
    long k1 = long(std::floor((centre + 1.5 / fp - t0) / dt));
    k0 = std::max(k0, 0L);
    k1 = std::min(k1, long(n) - 1);
    for (long k = k0; k <= k1; ++k) buf[k] += amp * ricker(t0 + double(k) * dt - centre, fp);
}

double driftHz(int channel) { return 1.0 + 0.4 * (channel % 5); }
}  // namespace

double voltsPerCount(int range, int gain) {
    range = clampIndex(range, kRangeCount);
    gain = clampIndex(gain, kGainCount);
    return 2.0 * kInputRanges[range].ppMilliVolts / 1000.0 / 16777216.0 / kInputGains[gain].factor;
}

// At 500 mV and 0 dB this is 1; 2500 mV at 0 dB gives 0.2, and 500 mV at 12 dB gives 3.98.
double countScale(int range, int gain) { return voltsPerCount(0, 0) / voltsPerCount(range, gain); }

int32_t dcOffset(int board, int channel, int range, int gain) {
    int v = ((board * 12 + channel) * 733 + range * 211 + gain * 97) % 6000 - 3000;
    // Moves small offsets away from zero: board 0, channel 4 at range 0 and gain 0 gives 2932 -
    // 3000 = -68, which becomes -768. For non-negative arguments the magnitude is then at least
    // 400.
    if (v > -400 && v < 400) v += v < 0 ? -700 : 700;
    return v;
}

uint32_t cutoffHz(int intervalIndex) {
    return uint32_t(0.4e6 / kIntervalsUs[clampIndex(intervalIndex, kIntervalCount)]);
}

double intervalSeconds(int intervalIndex) {
    return kIntervalsUs[clampIndex(intervalIndex, kIntervalCount)] * 1e-6;
}

// Box-Muller: two uniform values give two independent normal ones, filling the table in pairs. The
// fixed seed makes the table the same in each object, and its 65536 entries match the 16-bit index
// that next() >> 48 yields.
Wavefield::Wavefield(const WavefieldSettings& s) : s_(s), gauss_(65536) {
    Rng r(0x5eed);
    for (size_t i = 0; i < gauss_.size(); i += 2) {
        double u1 = std::max(r.uniform(), 1e-300), u2 = r.uniform();
        double m = std::sqrt(-2 * std::log(u1));
        gauss_[i] = float(m * std::cos(2 * kPi * u2));
        gauss_[i + 1] = float(m * std::sin(2 * kPi * u2));
    }
}

// Takes the earlier of the direct wave and, beyond the critical distance, the head wave. v2 must
// exceed v1 for the root to be real and non-zero. With the default settings position 10 lies at 22
// m: direct 0.044 s, head 0.011 + 0.0194 = 0.0304 s, so the head wave wins. Position 0 lies at 2
// m, inside the critical 2.58 m, and returns the direct 0.004 s.
double Wavefield::firstArrival(double position) const {
    double x = s_.x0 + position * s_.dx;
    double td = x / s_.v1;
    double crit = 2 * s_.layerDepth * s_.v1 / std::sqrt(s_.v2 * s_.v2 - s_.v1 * s_.v1);
    if (x <= crit) return td;
    double ti = 2 * s_.layerDepth * std::sqrt(s_.v2 * s_.v2 - s_.v1 * s_.v1) / (s_.v1 * s_.v2);
    return std::min(td, x / s_.v2 + ti);
}

namespace {

// The work space of record(), kept by each thread from one shot to the next: a shot takes no
// fresh memory.
struct RecordWork {
    std::vector<double> tones, signal;
};

RecordWork& threadWork() {
    thread_local RecordWork work;
    return work;
}

}  // namespace

// Must run on the thread that will call record(), because the buffers are thread-local. They only
// grow here; the assign() calls in record() then reuse the capacity.
void Wavefield::reserveWork(size_t frames) {
    RecordWork& work = threadWork();
    if (work.tones.size() < frames) work.tones.assign(frames, 0.0);
    if (work.signal.size() < frames) work.signal.assign(frames, 0.0);
}

void Wavefield::record(const BoardModel& board, const ShotPlan& plan, std::vector<int32_t>& frames,
                       std::vector<ChannelTruth>* truth) const {
    const size_t n = plan.frames;
    const double dt = intervalSeconds(plan.intervalIndex);
    const double cutoff = cutoffHz(plan.intervalIndex);
    const double t0 = double(plan.pretrig) * dt;
    const double scale = countScale(plan.range, plan.gain);
    // Keeps the wavelet's peak frequency well under the anti-alias cutoff: a cutoff of 400 Hz
    // leaves 40, one of 50 Hz lowers it to 20. addShotSignal() uses the same formula, and the two
    // must agree for waveletHz to be true.
    const double bodyHz = std::min(40.0, cutoff / 2.5);
    frames.assign(n * kSlots, 0);
    if (truth) truth->assign(size_t(board.channels), ChannelTruth{});
    std::vector<double>& tones = threadWork().tones;
    std::vector<double>& signal = threadWork().signal;
    tones.assign(n, 0.0);
    signal.assign(n, 0.0);

    for (int c = 0; c < board.channels && c < kSlots; ++c) {
        const ChannelModel& m = board.channel[c];
        Rng rng(channelSeed(s_.seed, board.index, c, plan.shotNumber, 0));
        const int32_t offset = dcOffset(board.index, c, plan.range, plan.gain);
        if (m.bad) {
            for (size_t k = 0; k < n; ++k)
                frames[k * kSlots + c] = int32_t(uint32_t(rng.next() >> 32) >> 8) - 8388608;
            continue;
        }
        std::fill(tones.begin(), tones.end(), 0.0);
        std::fill(signal.begin(), signal.end(), 0.0);
        ChannelTruth tr;
        tr.waveletHz = bodyHz;
        if (hasGeophone(m)) {
            tr.geophoneHz = m.geophoneHz;
            tr.geophoneDamping = m.geophoneDamping;
            tr.geophoneAmplitude = m.geophoneDead ? 0 : m.geophoneAmplitude * scale;
        }
        tr.offset = offset;
        tr.scale = scale;
        const bool pulse = m.role == ChannelRole::TriggerPulse;
        if (!pulse) {
            // Hum at or above the cutoff is left out, and its third harmonic is tested on its own:
            // 50 Hz passes a cutoff of 100 Hz while 150 Hz does not.
            if (s_.humHz > 0 && s_.humHz < cutoff) {
                tr.humHz = s_.humHz;
                tr.humAmplitude = s_.humAmplitude * scale;
                tr.humPhase = 2 * kPi * rng.uniform();
                addSine(tones.data(), n, tr.humAmplitude, s_.humHz, t0, dt, tr.humPhase);
                if (3 * s_.humHz < cutoff) {
                    tr.humThirdAmplitude = s_.humThirdAmplitude * scale;
                    addSine(tones.data(), n, tr.humThirdAmplitude, 3 * s_.humHz, t0, dt,
                            3 * tr.humPhase);
                }
            } else {
                // Spends the draw the hum phase would have taken, so that drift phase and noise
                // stay the same with and without hum.
                rng.next();
            }
            tr.driftHz = driftHz(c);
            tr.driftAmplitude = s_.driftAmplitude * scale;
            tr.driftPhase = 2 * kPi * rng.uniform();
            addSine(tones.data(), n, tr.driftAmplitude, tr.driftHz, t0, dt, tr.driftPhase);
        }

        addShotSignal(m, plan, t0, dt, signal, tr);

        const double sigScale = pulse ? 1.0 : scale;
        const float* g = gauss_.data();
        const double sigma = m.noiseSigma;
        for (size_t k = 0; k < n; ++k) {
            double v = offset + tones[k] + signal[k] * sigScale + sigma * g[rng.next() >> 48];
            // Clamping after the sum makes offset and noise count towards clipping, and it comes
            // before the cast so that the value fits int32_t. The truth's signal below stays
            // unclipped.
            v = std::clamp(v, double(kCountMin), double(kCountMax));
            frames[k * kSlots + c] = int32_t(std::lrint(v));
        }
        if (truth) {
            tr.signal.resize(n);
            for (size_t k = 0; k < n; ++k) tr.signal[k] = float(signal[k] * sigScale);
            (*truth)[size_t(c)] = std::move(tr);
        }
    }
}

// Adds onto signal, so the caller must zero it first. Ringing takes precedence over event, and
// with neither the first arrival stays at -1.
void Wavefield::addShotSignal(const ChannelModel& m, const ShotPlan& plan, double t0, double dt,
                              std::vector<double>& signal, ChannelTruth& tr) const {
    const size_t n = signal.size();
    const double cutoff = cutoffHz(plan.intervalIndex);
    const double bodyHz = std::min(40.0, cutoff / 2.5);
    if (plan.ringing) {
        // Free damped oscillation of the geophone released by the test relay at t = 0; a phone
        // ringing above the anti-alias cutoff leaves nothing.
        if (!hasGeophone(m) || m.geophoneDead || m.geophoneHz >= cutoff) return;
        const double w0 = 2 * kPi * m.geophoneHz, z = m.geophoneDamping;
        const double wd = w0 * std::sqrt(std::max(0.0, 1 - z * z));
        for (size_t k = 0; k < n; ++k) {
            double t = t0 + double(k) * dt;
            if (t < 0) continue;
            double env = std::exp(-z * w0 * t);
            // Below this the default amplitude of 5e5 leaves 0.05 counts; at 10 Hz and damping 0.6
            // that is reached after about 0.43 s.
            if (env < 1e-7) break;
            signal[k] += m.geophoneAmplitude * env * std::sin(wd * t);
        }
        tr.firstArrival = 0;
        return;
    }
    if (!plan.event) return;
    if (m.role == ChannelRole::TriggerPulse) {
        // At least one sample wide, so that with an interval above 5 ms the frame at t = 0 still
        // carries the pulse.
        const double width = std::max(0.005, dt);
        for (size_t k = 0; k < n; ++k) {
            double t = t0 + double(k) * dt;
            if (t >= 0 && t < width) signal[k] += s_.triggerPulseFraction * kFullScale;
        }
        tr.firstArrival = 0;
    } else if (m.role == ChannelRole::Uphole) {
        addRicker(signal.data(), n, 2 * s_.directAmplitude, bodyHz, s_.upholeTime, t0, dt);
        tr.firstArrival = s_.upholeTime;
    } else {
        const double x = s_.x0 + m.position * s_.dx;
        // Amplitudes are given at 2 m and fall as 1/x: at 20 m a tenth is left. x must not be 0.
        const double geo = 2.0 / x;
        const double td = x / s_.v1;
        addRicker(signal.data(), n, s_.directAmplitude * geo, bodyHz, td, t0, dt);
        const double root = std::sqrt(s_.v2 * s_.v2 - s_.v1 * s_.v1);
        // Same critical distance as in firstArrival(). The head wave is added beyond it even where
        // the direct wave is still earlier, as between 2.58 and about 12.9 m with the defaults.
        if (x > 2 * s_.layerDepth * s_.v1 / root) {
            const double tr2 = x / s_.v2 + 2 * s_.layerDepth * root / (s_.v1 * s_.v2);
            addRicker(signal.data(), n, s_.headAmplitude * geo, bodyHz, tr2, t0, dt);
        }
        if (s_.groundRoll)
            addRicker(signal.data(), n, s_.groundRollAmplitude * geo,
                      std::min(s_.groundRollHz, cutoff / 2.5), x / s_.groundRollVelocity, t0, dt);
        tr.firstArrival = firstArrival(m.position);
    }
}

// Synthesises the shot from t = 0 and scans for the largest absolute sample; offset, hum, drift
// and noise are not counted.
double Wavefield::shotPeak(const BoardModel& board, int channel, const ShotPlan& plan) const {
    if (channel < 0 || channel >= board.channels) return 0;
    const ChannelModel& m = board.channel[channel];
    if (m.bad) return kFullScale;  // garbage spans the whole range
    // The copy forces a plain shot whatever the plan's own flags say, but keeps its interval
    // index, since that sets the cutoff and so the wavelet frequencies.
    ShotPlan shot = plan;
    shot.event = true;
    shot.ringing = false;
    // Every arrival has passed half a second after the slowest wave reached the channel.
    const double dt = std::min(1e-4, intervalSeconds(plan.intervalIndex));
    const double x = s_.x0 + m.position * s_.dx;
    const double slowest = std::min(s_.v1, s_.groundRoll ? s_.groundRollVelocity : s_.v1);
    std::vector<double> signal(size_t((x / slowest + s_.upholeTime + 0.5) / dt), 0.0);
    ChannelTruth unused;
    addShotSignal(m, shot, 0, dt, signal, unused);
    double peak = 0;
    for (double v : signal) peak = std::max(peak, std::fabs(v));
    if (m.role != ChannelRole::TriggerPulse) peak *= countScale(plan.range, plan.gain);
    return std::min(peak, kFullScale);
}

int32_t Wavefield::liveValue(const BoardModel& board, int channel, double t, int range, int gain,
                             uint64_t draw) const {
    if (channel < 0 || channel >= board.channels) return 0;
    const ChannelModel& m = board.channel[channel];
    // The same draw repeats the same noise, so a caller wanting fresh noise must change it.
    Rng rng(channelSeed(s_.seed, board.index, channel, 0xFFFFFFFFu, draw));
    if (m.bad) return int32_t(uint32_t(rng.next() >> 32) >> 8) - 8388608;
    const double scale = countScale(range, gain);
    double v = dcOffset(board.index, channel, range, gain);
    if (m.role != ChannelRole::TriggerPulse) {
        if (s_.humHz > 0)
            v += s_.humAmplitude * scale * std::sin(2 * kPi * s_.humHz * t + channel);
        // Phases come from the channel number here, not from random draws, so the tones run on
        // smoothly from call to call as t advances.
        v += s_.driftAmplitude * scale * std::sin(2 * kPi * driftHz(channel) * t + 0.5 * channel);
    }
    v += m.noiseSigma * gauss_[rng.next() >> 48];
    v = std::nearbyint(v);
    return int32_t(std::clamp(v, double(kCountMin), double(kCountMax)));
}

// Bad channels show the defaults, first_arrival -1 among them. The signal samples are not written,
// and snprintf cuts a line that would exceed the buffer.
std::string truthText(const ShotPlan& plan, const std::vector<ChannelTruth>& truth) {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line,
                  "board %d shot %u interval_us %.0f pretrig %d frames %u range %d gain %d "
                  "event %d ringing %d\n",
                  plan.board, plan.shotNumber, intervalSeconds(plan.intervalIndex) * 1e6,
                  plan.pretrig, plan.frames, plan.range, plan.gain, plan.event ? 1 : 0,
                  plan.ringing ? 1 : 0);
    out += line;
    for (size_t c = 0; c < truth.size(); ++c) {
        const ChannelTruth& t = truth[c];
        std::snprintf(line, sizeof line,
                      "channel %zu offset %d scale %.9g hum_hz %.3f hum_amp %.3f hum_phase %.9f "
                      "hum3_amp %.3f drift_hz %.3f drift_amp %.3f drift_phase %.9f "
                      "first_arrival %.9f wavelet_hz %.3f geophone_hz %.3f damping %.3f "
                      "geophone_amp %.3f\n",
                      c, t.offset, t.scale, t.humHz, t.humAmplitude, t.humPhase,
                      t.humThirdAmplitude, t.driftHz, t.driftAmplitude, t.driftPhase,
                      t.firstArrival, t.waveletHz, t.geophoneHz, t.geophoneDamping,
                      t.geophoneAmplitude);
        out += line;
    }
    return out;
}

}  // namespace boardsim
