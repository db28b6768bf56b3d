// The acquisition server's filter stage (24 dB/octave 30 Hz high-pass and 50 Hz notch at
// 1000 Hz, as the sample stream runs it over a board's channel blocks) against a plain
// sample-by-sample biquad cascade written here, over the same sections and samples: one board of
// 12 channels of 485000 samples (lead-in and the longest window). The two run interleaved (A B,
// then B A, ...); the median of the per-round ratios is printed with its spread, and the outputs
// must agree bit for bit.
//   bench_filter_stage              the paired comparison
//   bench_filter_stage --emit DIR   writes DIR/samples.i32 (channel after channel, int32) and
//                                   DIR/sos.txt (one section a line: b0 b1 b2 1 a1 a2)
//   bench_filter_stage --once DIR   filters DIR/samples.i32 once more after a warm-up run and
//                                   prints the seconds (bench/filter_vs_scipy.py runs this)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "server/filter.h"
#include "server/primary_log.h"

namespace {

constexpr int kChannels = 12;
constexpr std::uint32_t kSamples = 485000;
constexpr int kRounds = 9;
constexpr int kFsIx = 5;  // 1000 Hz
constexpr int kCoIx = 1;  // 30 Hz in the 24 dB/octave table

// Samples a geophone channel might give: DC offset, a slow drift, 50 Hz hum, noise and a few
// arrivals, as 24-bit counts.
std::vector<std::int32_t> MakeSamples()
{
    std::vector<std::int32_t> v(std::size_t(kChannels) * kSamples);
    std::uint64_t lcg = 0x2545F4914F6CDD1Dull;
    for (int c = 0; c < kChannels; ++c) {
        for (std::uint32_t k = 0; k < kSamples; ++k) {
            lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
            const double noise = double(std::int64_t(lcg >> 40) - (1ll << 23)) / double(1 << 23) * 2000.0;
            const double t = k / 1000.0;
            const double arrival = k > 6000u + 300u * unsigned(c) && k < 9000u + 300u * unsigned(c)
                                       ? 200000.0 * std::sin(2 * M_PI * 40 * t) * std::exp(-(k - 6000.0) / 800.0)
                                       : 0.0;
            v[std::size_t(c) * kSamples + k] =
                std::int32_t(40000 + 1000 * c + 5000 * std::sin(2 * M_PI * 0.3 * t) + 3000 * std::sin(2 * M_PI * 50 * t) +
                             noise + arrival);
        }
    }
    return v;
}

void SetFilters()
{
    filter_set_sample_rate(1000.0f);
    filter_set_hp_slope(24.0f);
    filter_set_hp_cutoff(30.0f);
    filter_set_hp_enable(1);
    filter_set_notch_frequency(50.0f);
    filter_set_notch_enable(1);
}

// The server's stage: each channel block taken into the work space, then filtered in place.
double ServerStage(const std::vector<std::int32_t>& in, std::vector<std::int32_t>& work)
{
    const auto start = bench::Clock::now();
    std::memcpy(work.data(), in.data(), in.size() * sizeof(std::int32_t));
    std::int32_t* blocks[kChannels];
    for (int c = 0; c < kChannels; ++c)
        blocks[c] = work.data() + std::size_t(c) * kSamples;
    filter_apply_blocks(filter_plan(), blocks, kChannels, kSamples);
    return bench::Seconds(bench::Clock::now() - start);
}

struct Section {
    double b0, b1, b2, a1, a2;
};

std::int32_t Round(double y)
{
    const double v = std::trunc(y + 0.5);
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : std::int32_t(v);
}

// The reference: every sample through the high-pass sections, rounded, then through the notch
// sections, rounded; one channel after the other.
double PlainCascade(const std::vector<std::int32_t>& in, std::vector<std::int32_t>& out, const Section* hp, int n_hp,
                    const Section* notch, int n_notch)
{
    const auto start = bench::Clock::now();
    for (int c = 0; c < kChannels; ++c) {
        double s[6][2] = {};
        const std::int32_t* x = in.data() + std::size_t(c) * kSamples;
        std::int32_t* y = out.data() + std::size_t(c) * kSamples;
        for (std::uint32_t k = 0; k < kSamples; ++k) {
            double v = x[k];
            for (int i = 0; i < n_hp; ++i) {
                const double w = v - hp[i].a1 * s[i][0] - hp[i].a2 * s[i][1];
                v = hp[i].b0 * w + hp[i].b1 * s[i][0] + hp[i].b2 * s[i][1];
                s[i][1] = s[i][0];
                s[i][0] = w;
            }
            v = Round(v);
            for (int i = 0; i < n_notch; ++i) {
                double* st = s[n_hp + i];
                const double w = v - notch[i].a1 * st[0] - notch[i].a2 * st[1];
                v = notch[i].b0 * w + notch[i].b1 * st[0] + notch[i].b2 * st[1];
                st[1] = st[0];
                st[0] = w;
            }
            y[k] = Round(v);
        }
    }
    return bench::Seconds(bench::Clock::now() - start);
}

void Sections(std::vector<Section>& hp, std::vector<Section>& notch)
{
    int n = 0;
    const dsp::BiquadSection* s = filter_hp24_coefficients(kFsIx, kCoIx, &n);
    for (int i = 0; i < n; ++i)
        hp.push_back({s[i].b0, s[i].b1, s[i].b2, s[i].a1, s[i].a2});
    s = filter_notch50_coefficients(kFsIx, &n);
    for (int i = 0; i < n; ++i)
        notch.push_back({s[i].b0, s[i].b1, s[i].b2, s[i].a1, s[i].a2});
}

int Emit(const std::string& dir)
{
    const std::vector<std::int32_t> samples = MakeSamples();
    FILE* f = std::fopen((dir + "/samples.i32").c_str(), "wb");
    if (!f || std::fwrite(samples.data(), sizeof(std::int32_t), samples.size(), f) != samples.size()) {
        std::perror("bench: samples.i32");
        return 1;
    }
    std::fclose(f);
    std::vector<Section> hp, notch;
    Sections(hp, notch);
    f = std::fopen((dir + "/sos.txt").c_str(), "w");
    if (!f)
        return 1;
    for (const std::vector<Section>* pass : {&hp, &notch})
        for (const Section& s : *pass)
            std::fprintf(f, "%a %a %a 1 %a %a\n", s.b0, s.b1, s.b2, s.a1, s.a2);
    std::fprintf(f, "# channels %d samples %u\n", kChannels, kSamples);
    std::fclose(f);
    return 0;
}

int Once(const std::string& dir)
{
    std::vector<std::int32_t> samples(std::size_t(kChannels) * kSamples), work(samples.size());
    FILE* f = std::fopen((dir + "/samples.i32").c_str(), "rb");
    if (!f || std::fread(samples.data(), sizeof(std::int32_t), samples.size(), f) != samples.size()) {
        std::perror("bench: samples.i32");
        return 1;
    }
    std::fclose(f);
    SetFilters();
    ServerStage(samples, work);  // warm-up: the work space faulted in
    std::printf("%.6f\n", ServerStage(samples, work));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    primary_log_set_masks(0, 0);  // the filter's setters log their changes
    if (argc == 3 && std::string(argv[1]) == "--emit")
        return Emit(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--once")
        return Once(argv[2]);

    bench::PrintConditions("one");

    const std::vector<std::int32_t> samples = MakeSamples();
    std::vector<std::int32_t> work(samples.size()), reference(samples.size());
    std::vector<Section> hp, notch;
    Sections(hp, notch);
    SetFilters();
    // Both outputs, once, before any timing: the same bits, and the filter does change them.
    ServerStage(samples, work);
    PlainCascade(samples, reference, hp.data(), int(hp.size()), notch.data(), int(notch.size()));
    const bool identical = work == reference;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        changed += work[i] != samples[i];

    const auto times = bench::Interleaved(kRounds, {
        [&] { return ServerStage(samples, work); },
        [&] { return PlainCascade(samples, reference, hp.data(), int(hp.size()), notch.data(), int(notch.size())); },
    });
    std::printf("filter stage: %d channels x %u samples, %zu + %zu sections at 1000 Hz, %d rounds\n", kChannels,
                kSamples, hp.size(), notch.size(), kRounds);
    std::printf("outputs bit-identical: %s; samples the filter changed: %.1f%%\n", identical ? "yes" : "NO",
                100.0 * double(changed) / double(samples.size()));
    std::printf("server filter stage %.1f ms, plain cascade loop %.1f ms\n", bench::MedianTime(times, 0) * 1e3,
                bench::MedianTime(times, 1) * 1e3);
    const bench::Ratio ratio = bench::RatioOf(times, 0, 1);
    const bool met = ratio.median <= 1.2;
    std::printf("time server filter stage / plain cascade loop %s   (goal at most 1.20: %s; median"
                " (smallest-largest) of the rounds)\n",
                bench::Describe(ratio).c_str(), met ? "met" : "MISSED");
    std::printf("(bench/filter_vs_scipy.py compares the stage with scipy's sosfilt)\n");
    return identical && met ? 0 : 1;
}
