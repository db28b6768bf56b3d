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

// Test hook: the inactivity time-out in ms (0 or less restores the default).
void primary_phy_transfer_set_timeout(int ms);
