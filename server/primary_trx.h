// Board transactions: numbering a request, sending it and waiting for its answer; every message
// that arrives from a board is decoded here and wakes its request or is handled as unsolicited.
#pragma once

#include "server/primary_proto.h"

#include <condition_variable>

// One request, allocated by the caller (new (std::nothrow)) and released by primary_trx.
struct BoardRequest {
    BoardRequest* next = nullptr;
    BoardMessage message;
    int board = 0;
    // Guarded by the pending-list mutex.
    bool done = false;
    int result = 0;  // when done: 0 answered (the message now holds the answer), -7 connection lost
    std::condition_variable answered;
};

// Start-up step "TRX init". Returns 0.
int primary_trx_init();

// Sends the request and waits for its answer; always releases the request. 0 answered in time,
// -5 time-out, or the link's send result (-2, -3, -7). A time-out of 0 waits 1 ms.
int primary_trx(BoardRequest* request, int timeout_ms);

// As primary_trx, but the request is not released: when 0 is returned its message holds the
// answer (header and payload), so that a caller reads its own answer even while other requests
// of the same procedure to the same board are outstanding. The caller deletes the request.
int primary_trx_keep(BoardRequest* request, int timeout_ms);

// A board's control connection was closed: its pending requests end at once with -7.
void primary_trx_board_lost(int board);

// Every message the link accepts; called on the receiver thread with the board's slot held.
void primary_trx_incoming(int board, const BoardMessage* m);

// Convenience for board operations: a request for a board, or null when none can be had.
BoardRequest* primary_trx_new_request(int board);
