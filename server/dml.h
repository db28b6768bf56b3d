// The instrument state model of primary: acquisition parameters, board states, one record and
// one calibration table per board slot, and the logical channel numbering.
#pragma once

#include <cstdint>

constexpr int DML_BOARD_SLOTS = 5;
constexpr int DML_BOARD_CHANNELS = 12;
constexpr int DML_MAX_INTERVALS = 16;
constexpr int DML_INFO_TEXT = 64;
constexpr int DML_CONFIG_TEXT = 32768;
constexpr int DML_TEST_DATA = 1024;
constexpr int DML_SERIAL_TEXT = 100;
constexpr int DML_RANGES = 4;
constexpr int DML_GAINS = 5;
constexpr int DML_SAMPLE_INTERVALS = 9; // interval indices 0..8
constexpr int DML_LEAD_IN = 5000;
constexpr int DML_MAX_BUFFER_SIZE = 480000;

// Low byte of a board's variant coding.
constexpr std::uint32_t BOARD_TYPE_TRIGGER = 1;
constexpr std::uint32_t BOARD_TYPE_STANDARD = 2;

// One sample interval as a board reports it (channel info answer).
struct BoardInterval {
    std::uint32_t interval_us;
    float gain;
    std::uint32_t cutoff_hz;
    std::uint32_t slope_db;
    std::uint32_t delay_samples;
};

// What one board answered, filled by the board protocol decoder. Each status field holds the
// condensed status of its answer (0 success or length error, the board's error code, 3 unknown).
struct BoardRecord {
    // get protocol version
    std::uint32_t protocol_version;
    std::uint32_t max_receive_length;
    std::uint32_t protocol_status;
    // get info
    std::uint32_t variant; // low byte: board type
    std::uint32_t sw_version;
    std::uint32_t hw_version;
    std::uint32_t fpga_version;
    char sw_info[DML_INFO_TEXT];
    char hw_info[DML_INFO_TEXT];
    char fpga_info[DML_INFO_TEXT];
    std::uint32_t info_status;
    // log indication
    std::uint32_t log_status;
    // get channel info
    std::uint32_t channel_count;
    std::uint32_t depth_per_channel;
    std::uint32_t total_depth;
    std::uint32_t ad_min;
    std::uint32_t ad_max;
    std::uint32_t interval_count; // in: capacity; out: the number the board announced
    BoardInterval intervals[DML_MAX_INTERVALS];
    std::uint32_t channel_flag_count; // in: capacity; out: the number announced
    std::uint32_t channel_flags[DML_BOARD_CHANNELS]; // bit 0: the channel is bad
    std::uint32_t channel_info_status;
    // get sample interval
    std::uint32_t sample_interval;
    std::uint32_t sample_interval_status;
    // start transfer measurement data
    std::uint32_t transfer_bytes;
    std::uint32_t transfer_status;
    // get noise sample period
    std::uint32_t noise_period_ms;
    std::uint32_t noise_period_status;
    // get trig input mode
    std::uint32_t trig_input_mode;
    std::uint32_t trig_level;
    std::uint32_t trig_input_status;
    // get trig output mode
    std::uint32_t trig_output_mode;
    std::uint32_t trig_output_status;
    // get aux arm mode
    std::uint32_t aux_arm_input_mode;
    std::uint32_t aux_arm_output_mode;
    std::uint32_t aux_arm_status;
    // get status
    std::uint32_t status_word;
    std::int32_t noise[DML_BOARD_CHANNELS];
    std::uint32_t status_status;
    // event
    std::uint32_t event_bits;
    std::uint32_t event_status;
    // get input properties
    std::uint32_t input_range;
    std::uint32_t input_gain;
    std::uint32_t input_mode;
    std::uint32_t input_status;
    // get noisy trig level
    std::uint32_t noisy_time1;
    std::uint32_t noisy_time2;
    std::uint32_t noisy_threshold;
    std::uint32_t noisy_status;
    // set config
    std::uint32_t set_config_status;
    // get config (the text is handled by its length; no terminator is promised)
    char config[DML_CONFIG_TEXT];
    std::uint32_t config_length;
    std::uint32_t config_status;
    // set power save
    std::uint32_t power_save_status;
    // test
    std::uint8_t test_data[DML_TEST_DATA];
    std::uint32_t test_length;
    std::uint32_t test_status;
};

// Per-channel calibration tables of one board, indexed [channel][range][gain].
struct BoardCalibration {
    char serial[DML_SERIAL_TEXT];
    std::int32_t offset[DML_BOARD_CHANNELS][DML_RANGES][DML_GAINS]; // A/D digits
    double scale[DML_BOARD_CHANNELS][DML_RANGES][DML_GAINS];
};

// The offset and scale tables of one board, handed out with the calibration mutex held.
struct BoardCalibrationTables {
    std::int32_t (*offset)[DML_RANGES][DML_GAINS];
    double (*scale)[DML_RANGES][DML_GAINS];
};

// Sets every default; called once, before anything else.
void dml_init();

// Parameters. Setters skip an unchanged value; getters take no lock.
void dml_set_trig_board(int board);
int dml_get_trig_board();
void dml_set_board_count(int count); // negative ignored
int dml_get_board_count();
void dml_set_sample_interval(int index); // 0..8, others refused
int dml_get_sample_interval();
int dml_get_lead_in();
void dml_set_sample_delay(int delay);
int dml_get_sample_delay();
void dml_set_buffer_size(int size); // negative refused
int dml_get_buffer_size();
void dml_set_max_buffer_size(int size); // negative refused
int dml_get_max_buffer_size();
void dml_set_sampling_state(int state);
int dml_get_sampling_state();
void dml_set_arm_state(int state); // 1 is stored as 0 while the arm is lost
int dml_get_arm_state();
// The arm the instrument was given is lost: a board dropped it, or its connection was made anew,
// while the instrument was armed. While set, the arm state is 0 whatever the boards show; the
// next arm sequence clears it.
void dml_set_arm_lost(int lost);
int dml_get_arm_lost();
void dml_set_trig_input(int mode, int level); // level outside 0..100 refused
int dml_get_trig_input_mode();
int dml_get_trig_level();
void dml_set_trig_aux_output_mode(int mode);
int dml_get_trig_aux_output_mode();
void dml_set_trig_status(int status);
int dml_get_trig_status();
void dml_set_trig_source(int channel, int board); // negative board keeps the stored one
int dml_get_trig_source(int* board);
void dml_set_noisy_trig_status(int status);
int dml_get_noisy_trig_status();
void dml_set_early_trig_status(int status);
int dml_get_early_trig_status();
void dml_set_aux_arm_in_status(int status);
int dml_get_aux_arm_in_status();
void dml_set_aux_arm_input_mode(int mode);
int dml_get_aux_arm_input_mode();
void dml_set_aux_arm_output_mode(int mode);
int dml_get_aux_arm_output_mode();
void dml_set_relay_auto_off(int on);
int dml_get_relay_auto_off();
void dml_set_relay_state(int on);
int dml_get_relay_state();
void dml_set_reference_channel(int channel); // outside 0..channel count-1 ignored
int dml_get_reference_channel();
void dml_set_input_range(int range);
int dml_get_input_range();
void dml_set_input_gain(int gain);
int dml_get_input_gain();
void dml_set_input_mode(int mode);
int dml_get_input_mode();
void dml_set_noisy_trig_time1(int ms);
int dml_get_noisy_trig_time1();
void dml_set_noisy_trig_time2(int ms);
int dml_get_noisy_trig_time2();
void dml_set_noisy_trig_level(int level);
int dml_get_noisy_trig_level();
void dml_set_power_save(int on); // stores 0 or 1
int dml_get_power_save();
void dml_set_dc_correction(int on);
int dml_get_dc_correction();
void dml_set_dc_removal(int on);
int dml_get_dc_removal();

// A board's record with the state-model mutex held; null (and no lock) outside 0..4. The mutex
// is not recursive: while a record is held, call no other dml_ function (every setter and the
// board and channel queries below take the same mutex).
BoardRecord* dml_lock_board(int board);
void dml_unlock_board();
// Zeroes a board's record (its initialisation starts).
void dml_clear_board(int board);

// A board's calibration tables with the calibration mutex held; null members (and no lock)
// outside 0..4.
BoardCalibrationTables dml_lock_calibration(int board);
void dml_unlock_calibration();

std::uint32_t dml_get_board_type(int board);
bool dml_is_trig_board(int board);
int dml_get_board_channels(int board);
// Channels of the boards of a known type (standard or trigger).
int dml_get_channel_count();

// First logical channel of a board, or -1 when the board contributes no channel (outside
// 0..4 or of unknown type). Standard boards come first in index order, then the trigger board.
int dml_get_board_first_channel(int board);

// Maps a logical channel to its board and channel within the board; each out-parameter may be
// null. trig_flag: 0 standard board, 1 trigger board, -1 not found.
bool dml_channel_location(unsigned channel, int* board, int* board_channel, int* trig_flag);

// The board's calibration record (serial first); null outside 0..4. No lock: the serial is read
// under dml_lock_board, the tables through dml_lock_calibration.
BoardCalibration* dml_get_board_calibration(int board);
void dml_set_board_serial(int board, const char* serial);
// Copies the serial text (terminated, at most capacity-1 characters) under the state-model
// mutex; returns its length, or -1 outside 0..4.
int dml_copy_board_serial(int board, char* out, int capacity);

std::int32_t dml_get_channel_noise(unsigned channel);
void dml_set_channel_noise(unsigned channel, std::int32_t value);

// Interval table of board 0, standing for all boards.
int dml_get_interval_count();
std::uint32_t dml_get_interval_us(int n);
float dml_get_interval_gain(int n);
std::uint32_t dml_get_interval_cutoff(int n);
std::uint32_t dml_get_interval_slope(int n);
std::uint32_t dml_get_interval_delay(int n);

// Calibration of a logical channel, range 0..3, gain 0..4 (offset 0 and scale 1.0 otherwise).
std::int32_t dml_get_calibration_offset(unsigned channel, int range, int gain);
double dml_get_calibration_scale(unsigned channel, int range, int gain);
void dml_set_calibration_offset(unsigned channel, int range, int gain, std::int32_t offset);
void dml_set_calibration_scale(unsigned channel, int range, int gain, double scale);
