// The sample filter's settings, one process-wide set, zero at process start. Setters run on
// client threads while a stream may read them: each setting is one atomic int.
#include "server/filter.h"

#include "server/primary_log.h"

#include <atomic>
#include <climits>
#include <cmath>

namespace {
std::atomic<int> g_rate{0};
std::atomic<int> g_hp_enabled{0};
std::atomic<int> g_hp_cutoff{0};
std::atomic<int> g_hp_slope{0};
std::atomic<int> g_notch_enabled{0};
std::atomic<int> g_notch_frequency{0};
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
