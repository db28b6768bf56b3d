// Data transfer of a shot from the boards' data connections, beyond the five calls in
// primary_phy.h: the transfer thread's start, the shape of the transfer that was set up, the
// bytes a board really delivered and the inactivity time-out.
#pragma once

#include "server/primary_phy.h"

#include <cstdint>

// Frames are 12 little-endian i32 slots, one per channel of the board.
constexpr int TRANSFER_FRAME_SLOTS = 12;
constexpr int TRANSFER_FRAME_BYTES = 4 * TRANSFER_FRAME_SLOTS;
// A transfer in which a board sends no byte for this long ends as failed.
constexpr int TRANSFER_INACTIVITY_TIMEOUT_MS = 10000;
// How long a board's data connection must stay quiet after its last announced byte before its
// data are taken as whole.
constexpr int TRANSFER_QUIET_MS = 50;
// The longest a set-up waits for a board whose initialisation is under way.
constexpr int TRANSFER_INIT_WAIT_MS = 5000;

// Starts the transfer thread (once per process; later calls do nothing). Set-up starts it too
// when nobody did before.
void primary_phy_transfer_init();

// The sample count and lead-in the transfer was set up for (the byte count each board had to
// announce is 48 x (lead-in + sample count)). Valid from a successful set-up to the stop.
void primary_phy_transfer_shape(int* sample_count, int* lead_in);

// After a set-up: true when every board 0..count-1 of the transfer takes part (its data
// connection is open, it announced the expected byte count and its buffer exists).
bool primary_phy_transfer_all_ready();

// Bytes received from a board so far (0 for a board that does not take part). Read it after
// the transfer has ended.
std::uint32_t primary_phy_transfer_received(int board);

// After the end: true when the board delivered exactly the bytes it announced (none missing,
// none more so far).
bool primary_phy_transfer_board_whole(int board);
// After the end: false when a board has sent bytes beyond its count since (its data are then no
// longer whole). It waits until every board's data connection has been quiet for
// TRANSFER_QUIET_MS after its last byte. The stream asks before its last bytes go out.
bool primary_phy_transfer_still_clean();

// From a set-up to its stop.
bool primary_phy_transfer_active();

// Sizes and touches the receive buffers of boards 0..count-1 for the shot the state model
// describes (lead-in and buffer size), so that the transfer of that shot finds them ready.
// Nothing happens while a transfer runs; its set-up sizes what it needs.
void primary_phy_transfer_prepare(int count);

// Test hook: the inactivity time-out in ms (0 or less restores the default).
void primary_phy_transfer_set_timeout(int ms);
