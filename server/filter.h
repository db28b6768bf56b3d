// The sample filter of a shot's channel blocks: high-pass ("low cut", 12 or 24 dB/octave) and
// 50/60 Hz notch made of second-order sections with fixed tables, and their settings.
#pragma once

#include "dsp/Biquad.h"

#include <cstdint>

// Start-up step "Filter init".
void filter_init();

// Setters of rate, cut-off, slope and notch frequency store the value truncated toward zero.
void filter_set_sample_rate(float rate_hz);
int filter_get_sample_rate();
void filter_set_hp_enable(int on); // stores 0 or 1
int filter_get_hp_enable();
void filter_set_hp_cutoff(float hz);
int filter_get_hp_cutoff();
void filter_set_hp_slope(float db_per_octave); // 12 selects the 12 dB tables, else 24 dB
int filter_get_hp_slope();
void filter_set_notch_enable(int on); // stores 0 or 1
int filter_get_notch_enable();
void filter_set_notch_frequency(float hz); // 50 selects the 50 Hz notch, else 60 Hz
float filter_get_notch_frequency();

// A float to an int, truncated toward zero and clamped to the int range (NaN gives 0).
int filter_truncate(float value);

// Rate index 0..8 (50000 down to 100 Hz) of a sample rate in Hz.
int filter_fs_index(int rate_hz);
// Cut-off index of the high-pass table: the table value at or below the cut-off (index 0 up to
// the first value, 15 above the last), negative for a cut-off of 0 Hz or less. The 24 dB table's
// 225 Hz entry is selected from 224 Hz, the operator's value for it.
int filter_co_index(int cutoff_hz, bool slope12);

// Filters one channel block in place with the high-pass and notch that are switched on.
void filter_apply(std::int32_t* samples, std::uint32_t count);

// The passes filter_apply runs, read from the settings and the sample rate at one moment.
struct FilterPlan {
    bool hp = false;                   // the high-pass runs
    bool hp_passes_unchanged = false;  // it is on with a cut-off below its table: a warning, no pass
    bool notch = false;
    int fs_ix = 0, co_ix = 0;
    int hp_sections = 0, notch_sections = 0;
    dsp::BiquadSection hp_coefficients[2] = {};
    dsp::BiquadSection notch_coefficients[4] = {};
};
FilterPlan filter_plan();
// Filters channel blocks of `count` samples each in place, every block as filter_apply would
// with the plan's settings; blocks are run side by side.
void filter_apply_blocks(const FilterPlan& plan, std::int32_t* const* blocks, int count_of_blocks,
                         std::uint32_t count);

// One high-pass pass from in to out (out may be in). slope12 selects the 12 dB table.
void filter_hp(const std::int32_t* in, std::int32_t* out, std::uint32_t count, int rate_hz,
               int slope12, int cutoff_hz);
// One notch pass from in to out (out may be in). notch50 selects the 50 Hz table.
void filter_notch(const std::int32_t* in, std::int32_t* out, std::uint32_t count, int rate_hz,
                  int notch50);

// The sections of a table entry; pass-through sections for an index out of range. The number of
// sections (2, 1, 4, 4) goes to *sections when given.
const dsp::BiquadSection* filter_hp24_coefficients(int fs_ix, int co_ix, int* sections = nullptr);
const dsp::BiquadSection* filter_hp12_coefficients(int fs_ix, int co_ix, int* sections = nullptr);
const dsp::BiquadSection* filter_notch50_coefficients(int fs_ix, int* sections = nullptr);
const dsp::BiquadSection* filter_notch60_coefficients(int fs_ix, int* sections = nullptr);

// A filter output sample as int32: y + 0.5 truncated toward zero, clamped to the int32 range
// (NaN gives 0).
std::int32_t filter_round(double y);

// Kept for the start-up and shut-down sequence; the filter holds no work space.
void filter_cleanup();
