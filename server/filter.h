// The sample filter's settings: high-pass ("low cut") enable, slope and cut-off, notch enable
// and mains frequency, and the sample rate of the block being filtered.
#pragma once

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
