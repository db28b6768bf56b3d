// The sample filter of a shot's channel blocks and its settings, one process-wide set, zero at
// process start. Setters run on client threads while a stream may read them: each setting is one
// atomic int. The sections run through the biquad cascade of dsp/.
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
std::atomic<int> g_rate{0};
std::atomic<int> g_hp_enabled{0};
std::atomic<int> g_hp_cutoff{0};
std::atomic<int> g_hp_slope{0};
std::atomic<int> g_notch_enabled{0};
std::atomic<int> g_notch_frequency{0};

// The intermediate result of filter_apply; grows to the longest block, never shrinks.
std::mutex g_work_mutex;
std::int32_t* g_work = nullptr;
std::uint32_t g_work_capacity = 0;

#include "server/filter_tables.inc"

const dsp::BiquadSection k_pass[4] = {dsp::kPassThroughSection, dsp::kPassThroughSection,
                                      dsp::kPassThroughSection, dsp::kPassThroughSection};

bool in_table(int fs_ix, int co_ix) { return fs_ix >= 0 && fs_ix <= 8 && co_ix >= 0 && co_ix <= 15; }

// Runs the sections over the block from rest. Without memory for the double arrays the block
// passes unchanged.
void run_sections(const std::int32_t* in, std::int32_t* out, std::uint32_t count,
                  const dsp::BiquadSection* sections, int section_count)
{
    std::unique_ptr<double[]> x(new (std::nothrow) double[count]);
    std::unique_ptr<double[]> y(new (std::nothrow) double[count]);
    if (!x || !y) {
        if (out != in)
            std::memmove(out, in, sizeof(std::int32_t) * count);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        x[i] = static_cast<double>(in[i]);
    std::fill(y.get(), y.get() + count, 0.0);
    double state[2 * 4];
    dsp::ClearBiquadState(state, static_cast<std::size_t>(section_count));
    dsp::RunBiquadCascade(x.get(), y.get(), count, sections, static_cast<std::size_t>(section_count),
                          state);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = filter_round(y[i]);
}
} // namespace

int filter_truncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

void filter_init() { primary_log(LOG_MOD_FILTER, LOG_INFO, "filter: Initialising\n"); }

void filter_set_sample_rate(float rate_hz)
{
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
    long long ix = (static_cast<long long>(cutoff_hz) - step) / step;
    // The operator's table offers 224 Hz for the 225 Hz entry.
    if (!slope12 && ix == 13 && cutoff_hz >= 224)
        ix = 14;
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
    run_sections(in, out, count, sections, n);
}

void filter_notch(const std::int32_t* in, std::int32_t* out, std::uint32_t count, int rate_hz,
                  int notch50)
{
    const int fs_ix = filter_fs_index(rate_hz);
    int n = 0;
    const dsp::BiquadSection* sections = notch50 ? filter_notch50_coefficients(fs_ix, &n)
                                                 : filter_notch60_coefficients(fs_ix, &n);
    run_sections(in, out, count, sections, n);
}

void filter_apply(std::int32_t* samples, std::uint32_t count)
{
    const bool hp = filter_get_hp_enable() != 0;
    const bool notch = filter_get_notch_enable() != 0;
    if (!hp && !notch)
        return;
    primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: HP%s enabled, notch%s enabled\n", hp ? "" : " not",
                notch ? "" : " not");

    std::lock_guard<std::mutex> lock(g_work_mutex);
    if (g_work_capacity < count) {
        delete[] g_work;
        g_work = nullptr;
        g_work_capacity = 0;
        g_work = new (std::nothrow) std::int32_t[count];
        if (g_work)
            g_work_capacity = count;
    }
    if (!g_work || g_work_capacity < count)
        return;

    const int rate = filter_get_sample_rate();
    const int slope12 = filter_get_hp_slope() == 12;
    const int cutoff = filter_get_hp_cutoff();
    const int notch50 = filter_truncate(filter_get_notch_frequency()) == 50;
    if (hp) {
        primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: HP filtering\n");
        filter_hp(samples, g_work, count, rate, slope12, cutoff);
        if (notch) {
            primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Notch filtering\n");
            filter_notch(g_work, samples, count, rate, notch50);
        } else {
            std::memcpy(samples, g_work, sizeof(std::int32_t) * count);
        }
    } else {
        primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Notch filtering\n");
        filter_notch(samples, g_work, count, rate, notch50);
        std::memcpy(samples, g_work, sizeof(std::int32_t) * count);
    }
}

void filter_cleanup()
{
    primary_log(LOG_MOD_FILTER, LOG_DEBUG, "filter: Cleanup\n");
    std::lock_guard<std::mutex> lock(g_work_mutex);
    delete[] g_work;
    g_work = nullptr;
    g_work_capacity = 0;
}
