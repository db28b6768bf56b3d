// Board operations of primary_phy: board control start-up, the settings push, arming, sampling,
// power save, the software trigger, register tests, configuration texts and the data transfer.
// The client server reaches the boards only through these functions.
//
// Results: 0 success; -1 no memory; -2 bad board index (or message too long); -3 bad board;
// -4 no answer or a bad answer; -5 time-out; -7 the board is not connected and initialised, or
// the request could not be sent.
#pragma once

#include <cstdint>

// Start-up step "PHY init": board control for every configured board and the transfer thread.
// Returns the number of boards.
int primary_phy_init();

// The board link lost a board's control connection.
void primary_phy_link_down(int board);

// Cached settings push, one board (a value equal to the one the board was last told is not
// sent again).
int primary_phy_set_sample_interval(int board, int index);
int primary_phy_set_pre_trig(int board, int delay, int lead_in);
int primary_phy_set_sample_count(int board, int buffer_size, int lead_in);
int primary_phy_set_input_properties(int board, int range, int gain, int mode);
int primary_phy_set_relay(int board, int relay, int auto_off);

// Uncached set-up of one board. The trigger-board operations take the trigger board's index
// from the state model; a negative index sends nothing and returns 0.
int primary_phy_set_trig_input_mode(int board, int mode, int level);
int primary_phy_set_trig_output_mode(int board, int on);
int primary_phy_set_aux_arm_mode(int board, int input_mode, int output_mode);
int primary_phy_set_noisy_trig(int board, int time1_ms, int time2_ms, int level);

// Fan-out over the configured boards; each keeps the state model in step.
int primary_phy_set_arm_state(int state);      // the arm sequence; stores the resulting arm state
int primary_phy_set_sampling_state(int state); // returns the board count
int primary_phy_set_power_save(int on);        // returns the board count
int primary_phy_trig();                        // the software trigger; stores the trig status
// Whether the board lost or refused the arm given last, from that arm sequence to the end of its
// shot's transfer (kept until the next arm).
bool primary_phy_board_arm_failed(int board);

// Tests and configuration of one board (index below the board count, else -3).
int primary_phy_test_get_dip_switch(int board, std::uint32_t* value);
int primary_phy_test_get_register(int board, std::uint32_t reg, std::uint32_t* value);
int primary_phy_test_set_register(int board, std::uint32_t reg, std::uint32_t value);
int primary_phy_set_config(int board, const char* text, int length);
// capacity_length: in the buffer's capacity (at most 60000), out the bytes copied.
int primary_phy_get_config(int board, char* buffer, int* capacity_length);

// Data transfer of one shot from boards 0..count-1.
constexpr int TRANSFER_IDLE = 0;
constexpr int TRANSFER_SET_UP = 1;
constexpr int TRANSFER_RUNNING = 2;
constexpr int TRANSFER_COMPLETED = 3;
constexpr int TRANSFER_FAILED = 4;

int primary_phy_transfer_setup(int count); // 0, -2 count above 5, -3 a transfer in progress
int primary_phy_transfer_start();
int primary_phy_transfer_wait();
// A board's received frames (null when it did not take part) and the byte count it announced.
int primary_phy_transfer_result(int board, const std::uint8_t** buffer, std::uint32_t* bytes);
int primary_phy_transfer_stop();
int primary_phy_transfer_state();
