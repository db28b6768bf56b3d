// The sample filter of a shot's channel blocks and its settings, one process-wide set, zero at
// process start. Setters run on client threads while a stream may read them: each setting is one
// atomic int. The sections run as the biquad cascade of dsp/ defines it, sample by sample through
// every pass and over up to four channel blocks side by side, in place.
#include "server/filter.h"

#include "server/primary_log.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {
// These atomics are independent of each other: no lock ties them together, so a plan built while a
// client changes several settings can combine old and new values. Filtering itself works from the
// plan's copy, so a later change does not reach a block already running.
std::atomic<int> g_rate{0};
std::atomic<int> g_hp_enabled{0};
std::atomic<int> g_hp_cutoff{0};
std::atomic<int> g_hp_slope{0};
std::atomic<int> g_notch_enabled{0};
std::atomic<int> g_notch_frequency{0};

#include "server/filter_tables.inc"

// Stands in wherever real coefficients are absent: for an index outside the tables, and as
// constructor input for a pass that is switched off. It needs four entries because a notch caller
// is told to read four sections.
const dsp::BiquadSection k_pass[4] = {dsp::kPassThroughSection, dsp::kPassThroughSection,
                                      dsp::kPassThroughSection, dsp::kPassThroughSection};

// Guards the flat index fs_ix * 16 + co_ix used by the high-pass lookups, whose largest value is 8
// * 16 + 15 = 143. The notch lookups have no cutoff dimension and pass 0 for co_ix.
bool in_table(int fs_ix, int co_ix) { return fs_ix >= 0 && fs_ix <= 8 && co_ix >= 0 && co_ix <= 15; }

// Up to four channel blocks run side by side, one lane each: every operation below is the
// cascade's own (direct form II, the same products and sums in the same order, no fused
// multiply-add), so each lane gives exactly what one block alone gives.
using Lanes = double __attribute__((vector_size(32)));
// Tied to the 32-byte vector above, which holds four doubles, and to the four block pointers
// written out in run_lanes; changing one means changing all three.
constexpr int kLanes = 4;

// One cascade's sections with their state, all lanes at once.
template <int Sections>
struct LaneCascade {
    Lanes b0[Sections], b1[Sections], b2[Sections], a1[Sections], a2[Sections];
    // The section's intermediate value w from one sample ago (s1) and two samples ago (s2), kept
    // separately for each lane.
    Lanes s1[Sections], s2[Sections];

    explicit LaneCascade(const dsp::BiquadSection* c)
    {
        for (int i = 0; i < Sections; ++i) {
            // Adding a scalar to a zero vector copies it into all four lanes, so every block is
            // filtered with the same coefficients.
            b0[i] = Lanes{} + c[i].b0;
            b1[i] = Lanes{} + c[i].b1;
            b2[i] = Lanes{} + c[i].b2;
            a1[i] = Lanes{} + c[i].a1;
            a2[i] = Lanes{} + c[i].a2;
            s1[i] = s2[i] = Lanes{};  // from rest
        }
    }
    // x: the lanes' input samples in, their outputs out.
    inline __attribute__((always_inline)) void run(Lanes& x)
    {
        for (int i = 0; i < Sections; ++i) {
            // w uses the state of the two previous samples, so it must be computed before the
            // shift below. The section's output replaces x and so becomes the next section's
            // input.
            const Lanes w = x - a1[i] * s1[i] - a2[i] * s2[i];
            x = b0[i] * w + b1[i] * s1[i] + b2[i] * s2[i];
            // The older state is overwritten first; in the opposite order s1's previous value
            // would be lost.
            s2[i] = s1[i];
            s1[i] = w;
        }
    }
};

using LaneInts = std::int32_t __attribute__((vector_size(16)));

// filter_round of every lane: y + 0.5 truncated toward zero, clamped to the int32 range, NaN 0.
inline __attribute__((always_inline)) LaneInts round_lanes(const Lanes& y)
{
    // Adding 0.5 and truncating is not symmetric around zero: 2.5 becomes 3.0 and gives 3, while
    // -2.5 becomes -2.0 and gives -2.
    Lanes v = y + 0.5;
    // NaN is the one value unequal to itself. This has to come before the clamps, because NaN
    // fails their comparisons too and would come out as 2147483647 instead of 0.
    v = v == v ? v : Lanes{};
    // Clamping precedes the conversion because a double outside the int32 range has no defined
    // integer result.
    v = v < 2147483647.0 ? v : Lanes{} + 2147483647.0;
    v = v > -2147483648.0 ? v : Lanes{} - 2147483648.0;
    return __builtin_convertvector(v, LaneInts);
}

// The high-pass (Hp sections, 0: none) then the notch (Notch sections, 0: none) over the lanes'
// blocks in place, each pass rounded to int32 as it ends. Lanes beyond `lanes` run on zeros.
template <int Hp, int Notch>
inline __attribute__((always_inline)) void run_lanes(std::int32_t* const* blocks, int lanes, std::uint32_t count,
                                                     const dsp::BiquadSection* hp, const dsp::BiquadSection* notch)
{
    // An unused lane runs on the first block's samples; its results are not stored.
    std::int32_t* const b0 = blocks[0];
    // Pointing an unused lane at the first block keeps the loads valid without a test per sample,
    // and means `blocks` needs only `lanes` entries.
    std::int32_t* const b1 = lanes > 1 ? blocks[1] : b0;
    std::int32_t* const b2 = lanes > 2 ? blocks[2] : b0;
    std::int32_t* const b3 = lanes > 3 ? blocks[3] : b0;
    // A pass with no sections still gets an array of one, since a zero-length array is not
    // allowed; it is filled from k_pass and never run. That is also why the coefficient pointer of
    // a disabled pass may be null.
    LaneCascade<Hp == 0 ? 1 : Hp> high(Hp > 0 ? hp : k_pass);
    LaneCascade<Notch == 0 ? 1 : Notch> mains(Notch > 0 ? notch : k_pass);
    // Both cascades were just built from rest, so a channel block must be handed over whole:
    // splitting it across two calls would restart the filter state in the middle.
    for (std::uint32_t k = 0; k < count; ++k) {
        // All four lanes are loaded before anything is stored, so lanes aliased to the first block
        // still read its unfiltered sample.
        LaneInts r = {b0[k], b1[k], b2[k], b3[k]};
        if constexpr (Hp > 0) {
            Lanes x = __builtin_convertvector(r, Lanes);
            high.run(x);
            r = round_lanes(x);
        }
        // The notch starts from the rounded integers of the high-pass, so the combined loop gives
        // the same samples as filter_hp followed by filter_notch.
        if constexpr (Notch > 0) {
            Lanes x = __builtin_convertvector(r, Lanes);
            mains.run(x);
            r = round_lanes(x);
        }
        b0[k] = r[0];
        if (lanes > 1)
            b1[k] = r[1];
        if (lanes > 2)
            b2[k] = r[2];
        if (lanes > 3)
            b3[k] = r[3];
    }
}

// The same, for the number of sections of each pass.
inline __attribute__((always_inline)) void run_sections(std::int32_t* const* blocks, int lanes, std::uint32_t count,
                                                        int hp_sections, const dsp::BiquadSection* hp,
                                                        int notch_sections, const dsp::BiquadSection* notch)
{
    // The tens digit is the number of high-pass sections and the units digit the number of notch
    // sections: 2 and 4 give 24. With neither pass the key is 0 and the blocks stay untouched. A
    // table with a new section count needs its own cases here, or it would silently do nothing.
    switch (hp_sections * 10 + notch_sections) {
    case 1: run_lanes<0, 1>(blocks, lanes, count, hp, notch); break;
    case 4: run_lanes<0, 4>(blocks, lanes, count, hp, notch); break;
    case 10: run_lanes<1, 0>(blocks, lanes, count, hp, notch); break;
    case 11: run_lanes<1, 1>(blocks, lanes, count, hp, notch); break;
    case 14: run_lanes<1, 4>(blocks, lanes, count, hp, notch); break;
    case 20: run_lanes<2, 0>(blocks, lanes, count, hp, notch); break;
    case 21: run_lanes<2, 1>(blocks, lanes, count, hp, notch); break;
    case 24: run_lanes<2, 4>(blocks, lanes, count, hp, notch); break;
    default: break;
    }
}

// Compiled twice: for every x86-64 processor, and for those with 256-bit vector units (chosen
// when the filter first runs; no loader-resolved function, which the sanitizer builds cannot
// take).
__attribute__((target("avx2"))) void run_blocks_wide(std::int32_t* const* blocks, int lanes, std::uint32_t count,
                                                     int hp_sections, const dsp::BiquadSection* hp, int notch_sections,
                                                     const dsp::BiquadSection* notch)
{
    // The always-inline helpers are compiled again inside this function with the wider
    // instructions. The target adds avx2 but not fma; allowing fused multiply-add could change the
    // rounding and make results differ between processors.
    run_sections(blocks, lanes, count, hp_sections, hp, notch_sections, notch);
}

void run_blocks_plain(std::int32_t* const* blocks, int lanes, std::uint32_t count, int hp_sections,
                      const dsp::BiquadSection* hp, int notch_sections, const dsp::BiquadSection* notch)
{
    run_sections(blocks, lanes, count, hp_sections, hp, notch_sections, notch);
}

void run_blocks(std::int32_t* const* blocks, int lanes, std::uint32_t count, int hp_sections,
                const dsp::BiquadSection* hp, int notch_sections, const dsp::BiquadSection* notch)
{
    // A function-local static is initialised once, even when several threads filter for the first
    // time together; later calls only read the result.
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    (wide ? run_blocks_wide : run_blocks_plain)(blocks, lanes, count, hp_sections, hp, notch_sections, notch);
}

// One pass of a table entry's sections from in to out (out may be in).
void run_pass(const std::int32_t* in, std::int32_t* out, std::uint32_t count, const dsp::BiquadSection* sections,
              int section_count, bool high_pass)
{
    // The cascade works in place, so the input is first moved to the output; memmove also copes
    // with ranges that partly overlap.
    if (out != in)
        std::memmove(out, in, sizeof(std::int32_t) * count);
    std::int32_t* blocks[1] = {out};
    if (high_pass)
        run_blocks(blocks, 1, count, section_count, sections, 0, nullptr);
    else
        run_blocks(blocks, 1, count, 0, nullptr, section_count, sections);
}
} // namespace

int filter_truncate(float value)
{
    // Tested first because NaN fails both range checks and would reach the cast, where its result
    // is undefined.
    if (std::isnan(value))
        return 0;
    // As a float this constant is 2147483648, so the test catches exactly the values too large for
    // an int; the next float below is 2147483520, which fits.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

void filter_init() { primary_log(LOG_MOD_FILTER, LOG_INFO, "filter: Initialising\n"); }

void filter_set_sample_rate(float rate_hz)
{
    // The comparison uses whole hertz: going from 1000.2 to 1000.9 stores 1000 again and logs
    // nothing. The message shows the value as it was given, not the truncated one.
    int v = filter_truncate(rate_hz);
    if (v != g_rate.load())
        primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Sample rate changed to %.1fHz\n",
                    static_cast<double>(rate_hz));
    g_rate.store(v);
}
int filter_get_sample_rate() { return g_rate.load(); }

void filter_set_hp_enable(int on)
{
    g_hp_enabled.store(on ? 1 : 0);
    primary_log(LOG_MOD_FILTER, LOG_INFO, "filter: HP filter %sabled\n", on ? "en" : "dis");
}
int filter_get_hp_enable() { return g_hp_enabled.load(); }

void filter_set_hp_cutoff(float hz)
{
    int v = filter_truncate(hz);
    if (v != g_hp_cutoff.load()) {
        primary_log(LOG_MOD_FILTER, LOG_INFO, "filter: Sample cutoff changed to %.1fHz\n",
                    static_cast<double>(hz));
        g_hp_cutoff.store(v);
    }
}
int filter_get_hp_cutoff() { return g_hp_cutoff.load(); }

void filter_set_hp_slope(float db_per_octave)
{
    // filter_plan tests the stored integer for exactly 12, so 12.7 selects the 12 dB tables and
    // any other whole value the 24 dB ones.
    int v = filter_truncate(db_per_octave);
    if (v != g_hp_slope.load()) {
        primary_log(LOG_MOD_FILTER, LOG_INFO, "filter: Sample slope changed to %.1fdB/octave\n",
                    static_cast<double>(db_per_octave));
        g_hp_slope.store(v);
    }
}
int filter_get_hp_slope() { return g_hp_slope.load(); }

void filter_set_notch_enable(int on) { g_notch_enabled.store(on ? 1 : 0); }
int filter_get_notch_enable() { return g_notch_enabled.load(); }

void filter_set_notch_frequency(float hz) { g_notch_frequency.store(filter_truncate(hz)); }
float filter_get_notch_frequency() { return static_cast<float>(g_notch_frequency.load()); }

std::int32_t filter_round(double y)
{
    // The scalar counterpart of round_lanes; both must keep the same offset, limits and NaN
    // result.
    const double v = y + 0.5;
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

int filter_fs_index(int rate_hz)
{
    // Each test is the upper edge of a band, so a rate between edges takes the higher one: 2000 Hz
    // gives 4, the 2500 Hz band. Zero and negative rates land in 8, rates above 25000 in 0, so the
    // result is within the tables for every input.
    if (rate_hz <= 100)
        return 8;
    if (rate_hz <= 250)
        return 7;
    if (rate_hz <= 500)
        return 6;
    if (rate_hz <= 1000)
        return 5;
    if (rate_hz <= 2500)
        return 4;
    if (rate_hz <= 5000)
        return 3;
    if (rate_hz <= 10000)
        return 2;
    if (rate_hz <= 25000)
        return 1;
    return 0;
}

int filter_co_index(int cutoff_hz, bool slope12)
{
    const long long step = slope12 ? 12 : 15;
    // Entry 0 belongs to one step, so with the 15 Hz step 30 Hz gives (30 - 15) / 15 = 1. Division
    // truncates toward zero, so 1 to 14 Hz also give 0, and only a cutoff of zero or less yields a
    // negative index. The wide type keeps the subtraction from overflowing.
    long long ix = (static_cast<long long>(cutoff_hz) - step) / step;
    // The operator's table offers 224 Hz for the 225 Hz entry.
    if (!slope12 && ix == 13 && cutoff_hz >= 224)
        ix = 14;
    // Cutoffs beyond the table stay on its last entry, reached at 192 Hz with the 12 Hz step and
    // at 240 Hz with the 15 Hz step.
    if (ix > 15)
        ix = 15;
    if (ix < INT_MIN)
        ix = INT_MIN;
    return static_cast<int>(ix);
}

const dsp::BiquadSection* filter_hp24_coefficients(int fs_ix, int co_ix, int* sections)
{
    if (sections)
        *sections = 2;
    // The section count is reported even for an index outside the table; k_pass is long enough for
    // it, so the caller can run the result without a check.
    return in_table(fs_ix, co_ix) ? k_hp24[fs_ix * 16 + co_ix] : k_pass;
}

const dsp::BiquadSection* filter_hp12_coefficients(int fs_ix, int co_ix, int* sections)
{
    if (sections)
        *sections = 1;
    return in_table(fs_ix, co_ix) ? k_hp12[fs_ix * 16 + co_ix] : k_pass;
}

const dsp::BiquadSection* filter_notch50_coefficients(int fs_ix, int* sections)
{
    if (sections)
        *sections = 4;
    return in_table(fs_ix, 0) ? k_notch50[fs_ix] : k_pass;
}

const dsp::BiquadSection* filter_notch60_coefficients(int fs_ix, int* sections)
{
    if (sections)
        *sections = 4;
    return in_table(fs_ix, 0) ? k_notch60[fs_ix] : k_pass;
}

void filter_hp(const std::int32_t* in, std::int32_t* out, std::uint32_t count, int rate_hz,
               int slope12, int cutoff_hz)
{
    const int fs_ix = filter_fs_index(rate_hz);
    const int co_ix = filter_co_index(cutoff_hz, slope12 != 0);
    // A cutoff of zero or less leaves the samples unfiltered, but the output must still be filled
    // when it is a separate buffer.
    if (co_ix < 0) {
        std::printf("*** Warning: filter_iir: hp fs_ix=%d, co_ix=%d\n", fs_ix, co_ix);
        std::fflush(stdout);
        if (out != in)
            std::memmove(out, in, sizeof(std::int32_t) * count);
        return;
    }
    int n = 0;
    const dsp::BiquadSection* sections = slope12 ? filter_hp12_coefficients(fs_ix, co_ix, &n)
                                                 : filter_hp24_coefficients(fs_ix, co_ix, &n);
    run_pass(in, out, count, sections, n, true);
}

void filter_notch(const std::int32_t* in, std::int32_t* out, std::uint32_t count, int rate_hz,
                  int notch50)
{
    const int fs_ix = filter_fs_index(rate_hz);
    int n = 0;
    const dsp::BiquadSection* sections = notch50 ? filter_notch50_coefficients(fs_ix, &n)
                                                 : filter_notch60_coefficients(fs_ix, &n);
    run_pass(in, out, count, sections, n, false);
}

FilterPlan filter_plan()
{
    // With the high-pass off, hp and hp_passes_unchanged are not assigned below, yet
    // filter_apply_blocks reads both, so a newly constructed plan must hold false in them.
    FilterPlan plan;
    const bool hp = filter_get_hp_enable() != 0;
    plan.notch = filter_get_notch_enable() != 0;
    const int rate = filter_get_sample_rate();
    plan.fs_ix = filter_fs_index(rate);
    if (hp) {
        const bool slope12 = filter_get_hp_slope() == 12;
        plan.co_ix = filter_co_index(filter_get_hp_cutoff(), slope12);
        // Marks a high-pass that is enabled but has a cutoff of zero or less: no section runs,
        // while filter_apply_blocks still logs and warns as if the pass had taken place.
        plan.hp_passes_unchanged = plan.co_ix < 0;
        plan.hp = !plan.hp_passes_unchanged;
        if (plan.hp) {
            const dsp::BiquadSection* s = slope12 ? filter_hp12_coefficients(plan.fs_ix, plan.co_ix, &plan.hp_sections)
                                                  : filter_hp24_coefficients(plan.fs_ix, plan.co_ix, &plan.hp_sections);
            std::copy(s, s + plan.hp_sections, plan.hp_coefficients);
        }
    }
    if (plan.notch) {
        // Only a stored 50 picks the 50 Hz table; every other value, including the initial 0,
        // takes the 60 Hz one.
        const bool notch50 = filter_truncate(filter_get_notch_frequency()) == 50;
        const dsp::BiquadSection* s = notch50 ? filter_notch50_coefficients(plan.fs_ix, &plan.notch_sections)
                                              : filter_notch60_coefficients(plan.fs_ix, &plan.notch_sections);
        std::copy(s, s + plan.notch_sections, plan.notch_coefficients);
    }
    return plan;
}

void filter_apply_blocks(const FilterPlan& plan, std::int32_t* const* blocks, int count_of_blocks,
                         std::uint32_t count)
{
    if (!plan.hp && !plan.hp_passes_unchanged && !plan.notch)
        return;
    primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: HP%s enabled, notch%s enabled\n",
                plan.hp || plan.hp_passes_unchanged ? "" : " not", plan.notch ? "" : " not");
    if (plan.hp || plan.hp_passes_unchanged)
        primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: HP filtering\n");
    if (plan.hp_passes_unchanged) {
        // One warning per block, matching what a separate filter_hp call for each block would
        // print.
        for (int b = 0; b < count_of_blocks; ++b)
            std::printf("*** Warning: filter_iir: hp fs_ix=%d, co_ix=%d\n", plan.fs_ix, plan.co_ix);
        std::fflush(stdout);
    }
    if (plan.notch)
        primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Notch filtering\n");
    // Six blocks run as a group of four and a group of two. Every group starts its cascades from
    // rest, so grouping does not affect a block's result. All blocks must hold at least `count`
    // samples.
    for (int first = 0; first < count_of_blocks; first += kLanes)
        run_blocks(blocks + first, std::min(kLanes, count_of_blocks - first), count, plan.hp ? plan.hp_sections : 0,
                   plan.hp_coefficients, plan.notch ? plan.notch_sections : 0, plan.notch_coefficients);
}

void filter_apply(std::int32_t* samples, std::uint32_t count)
{
    std::int32_t* blocks[1] = {samples};
    // Takes a fresh plan on every call, so settings may change between two calls; blocks that must
    // share the same settings belong in one filter_apply_blocks call.
    filter_apply_blocks(filter_plan(), blocks, 1, count);
}

void filter_cleanup()
{
    // The filter works in place and holds no work space.
    primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Cleanup\n");
}
