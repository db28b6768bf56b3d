// The synthetic wavefield the simulated boards record: refraction first arrivals across the
// spread, ground roll, noise, mains hum, low-frequency drift, DC offsets, clipping, the trigger
// pulse and uphole geophone of the trigger board, and the geophones' ringing after the test relay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boardsim {

constexpr int32_t kCountMin = -8388608;
constexpr int32_t kCountMax = 8388607;
constexpr int kRangeCount = 3;
constexpr int kGainCount = 5;

// Input ranges and gains of the boards' amplifiers.
struct InputRange {
    const char* name;
    double ppMilliVolts;  // the range's "pp_mV" value; one count is 2 * pp / 2^24 volts
};
extern const InputRange kInputRanges[kRangeCount];
struct InputGain {
    const char* name;
    double factor;
};
extern const InputGain kInputGains[kGainCount];

// Volts per count at a range and gain.
double voltsPerCount(int range, int gain);
// How many counts a signal of 1 reference count (range 0, gain 0) becomes at a range and gain.
double countScale(int range, int gain);
// The DC offset, in counts, of a board's channel at a range and gain (distinct per channel).
int32_t dcOffset(int board, int channel, int range, int gain);
// The anti-alias cutoff of a sample interval index, in Hz (0.4 of the sampling rate).
uint32_t cutoffHz(int intervalIndex);
double intervalSeconds(int intervalIndex);

enum class ChannelRole { Geophone, TriggerPulse, Uphole };

struct ChannelModel {
    ChannelRole role = ChannelRole::Geophone;
    double position = 0;     // spread position p: offset x = x0 + p * dx
    double noiseSigma = 150; // counts, as recorded
    bool bad = false;        // flagged bad: carries garbage
    double geophoneHz = 10;  // natural frequency of the geophone
    double geophoneDamping = 0.6;  // 0 <= z < 1
    double geophoneAmplitude = 5.0e5;  // swing after the test relay, counts at range 0, gain 0
    bool geophoneDead = false;  // a dead phone: no swing after the test relay
};

// Whether a channel carries a geophone (the spread's and the trigger board's uphole phone).
inline bool hasGeophone(const ChannelModel& m) { return m.role != ChannelRole::TriggerPulse; }

struct BoardModel {
    int index = 0;
    bool trigger = false;
    int channels = 12;
    ChannelModel channel[12];
};

struct WavefieldSettings {
    uint64_t seed = 1;
    double x0 = 2, dx = 2;          // receiver offsets, m
    double v1 = 500, v2 = 2000;     // direct and refractor velocities, m/s
    double layerDepth = 5;          // m, gives the head wave's intercept time
    double directAmplitude = 2.0e6; // reference counts at 2 m
    double headAmplitude = 1.0e6;
    bool groundRoll = true;
    double groundRollVelocity = 250, groundRollHz = 12, groundRollAmplitude = 1.5e6;
    double humHz = 50;              // 0: no hum
    double humAmplitude = 8000, humThirdAmplitude = 800;
    double driftAmplitude = 10000;  // 1-3 Hz
    double triggerPulseFraction = 0.8; // of full scale, 5 ms from the trigger
    double upholeTime = 0.002;      // s
};

// What one recording is.
struct ShotPlan {
    int board = 0;
    uint32_t shotNumber = 0;
    int intervalIndex = 5;
    int32_t pretrig = -5000;        // frame k lies at (pretrig + k) * dt from the trigger
    uint32_t frames = 10000;
    int range = 0, gain = 0;
    bool event = true;              // a shot took place (else only the continuous signal)
    bool ringing = false;           // the test relay released at the trigger

    bool operator==(const ShotPlan&) const = default;
};

// The noise-free parts of one channel of a recording, for end-to-end checks.
struct ChannelTruth {
    int32_t offset = 0;
    double humHz = 0, humAmplitude = 0, humPhase = 0, humThirdAmplitude = 0;
    double driftHz = 0, driftAmplitude = 0, driftPhase = 0;
    double firstArrival = -1;   // onset, s after the trigger (-1 for none); the wavelet peaks 1/fp later
    double waveletHz = 0;       // peak frequency of the body-wave wavelets
    // The channel's geophone (0 for none): its swing after the test relay is
    // geophoneAmplitude * exp(-z w0 t) * sin(w0 sqrt(1 - z^2) t), w0 = 2 pi geophoneHz, z the
    // damping, in counts as recorded; amplitude 0 for a dead phone.
    double geophoneHz = 0, geophoneDamping = 0, geophoneAmplitude = 0;
    double scale = 1;           // counts per reference count
    std::vector<float> signal;  // arrivals, pulse or ringing, per frame
};

class Wavefield {
public:
    explicit Wavefield(const WavefieldSettings& s);
    const WavefieldSettings& settings() const { return s_; }

    // Fills frames (plan.frames x 12 i32, slot n = channel n, slots beyond the board's
    // channels 0). With truth, also the noise-free parts per channel.
    void record(const BoardModel& board, const ShotPlan& plan, std::vector<int32_t>& frames,
                std::vector<ChannelTruth>* truth = nullptr) const;

    // Has the work space of record() for shots of up to `frames` frames on the calling thread now.
    static void reserveWork(size_t frames);

    // First-arrival time (s after the trigger) at spread position p.
    double firstArrival(double position) const;

    // The peak of a shot's signal on a channel (first arrivals, or the trigger pulse), in counts
    // as recorded with the plan's interval, range and gain, clipped to full scale: what a trigger
    // input watching that channel sees of a shot.
    double shotPeak(const BoardModel& board, int channel, const ShotPlan& plan) const;

    // The continuous signal of a channel at time t (s) of the board's free-running clock,
    // in counts: offset, hum, drift and noise. What the get-status answer reports.
    int32_t liveValue(const BoardModel& board, int channel, double t, int range, int gain,
                      uint64_t draw) const;

private:
    // Adds the shot's noise-free signal on a channel for t = t0 + k dt (the arrivals, the
    // trigger pulse, or the geophone's swing on a ringing shot): the pulse in counts as recorded,
    // the rest in counts at range 0 and gain 0. Fills the arrival fields of the truth.
    void addShotSignal(const ChannelModel& m, const ShotPlan& plan, double t0, double dt,
                       std::vector<double>& signal, ChannelTruth& tr) const;

    WavefieldSettings s_;
    std::vector<float> gauss_;  // table of standard normal values
};

// A text describing the truth of one recording (one line per channel).
std::string truthText(const ShotPlan& plan, const std::vector<ChannelTruth>& truth);

}  // namespace boardsim
