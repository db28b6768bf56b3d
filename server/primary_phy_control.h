// Board control of primary_phy: one control thread per board that connects, initialises and
// polls it, and the folding of every board's status word into the instrument states.
#pragma once

#include "server/primary_phy.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr unsigned PHY_FLAG_LINK_DOWN = 0x02;
constexpr unsigned PHY_FLAG_POLL_DUE = 0x20;

// Control thread states.
constexpr int PHY_NOT_CONNECTED = 0;
constexpr int PHY_CONNECTED = 1;
constexpr int PHY_TO_INITIALISE = 2;
constexpr int PHY_INITIALISED = 3;
constexpr int PHY_RUNNING = 4;

// A board whose status polls time out this many times in a row (outside a data transfer) is
// reconnected and initialised again.
constexpr int PHY_MAX_FAILED_POLLS = 3;
// A control connection lost within this time of being made starts a back-off: the next connect
// waits the state table's retry time, doubled after every further short connection up to the
// maximum.
constexpr int PHY_SHORT_CONNECTION_MS = 1000;
constexpr int PHY_MAX_BACKOFF_MS = 4000;

struct BoardControl {
    bool started = false;  // its control thread runs (for the life of the process)
    std::mutex mutex;  // the board mutex
    std::condition_variable cond;
    unsigned flags = 0;               // poll due; under mutex
    std::atomic<bool> link_down{false};  // set by the link's receiver, which never waits here
    std::atomic<int> state{PHY_NOT_CONNECTED};  // written under mutex
    int index = 0;
    // What the board was last told (or reported), -1 unknown; under mutex.
    int sample_interval = -1;
    int pre_trig = -1;
    int sample_count = -1;
    int relay = -1;
    int input_range = -1;
    int input_gain = -1;
    int input_mode = -1;
    int failed_polls = 0;             // status polls timed out in a row; under mutex
    std::atomic<bool> reconnect{false};  // too many failed polls: start the board afresh
};

// The control record of a board slot, null outside 0..4.
BoardControl* primary_phy_control(int board);

// Waits while the board is being connected and initialised (at most timeout_ms); true when it
// then runs, false when it is not connected (or still not ready).
bool primary_phy_wait_initialised(int board, int timeout_ms);

// One status poll; the caller holds the board mutex. True when the board answered with a
// status word (which is then combined), false when the word is taken as 0.
bool primary_phy_poll_status(BoardControl* control);

// Whether a board whose status poll answered `word` holds the instrument's arm: it is armed or
// sampling, or it holds the shot it was triggered for. While the instrument is armed, a board that
// was sent the arm, or has shown it during this arm, and then answers without it, or a board whose
// control connection is lost or made anew, loses the arm for the whole instrument
// (dml_set_arm_lost) until the next arm sequence.
bool primary_phy_board_holds_arm(uint32_t word);

// The transfer of the shot has ended with every board's data: boards may restart from here on
// without spoiling it.
void primary_phy_transfer_ended();

// Stores a board's status word and recomputes the instrument states.
void primary_phy_combine_status(int board, uint32_t word);
uint32_t primary_phy_status_word(int board);

// The initialisation sequence: 1 when every required step succeeded, else 0.
int primary_phy_init_board(BoardControl* control);

// The wait before a control thread's next step, after running the step of `state` for board
// with the given outcome (state table).
int primary_phy_next_wait_ms(int state, int board, bool success);
// The first wait of a board's control thread.
int primary_phy_first_wait_ms(int board);
