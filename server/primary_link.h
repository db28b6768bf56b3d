// Board link: the control and data connections of each measurement board, sending board
// messages, and the one receiver thread that reads every board's control connection.
#pragma once

#include "server/primary_proto.h"

constexpr int LINK_SLOTS = 5;
constexpr int LINK_ADDRESS_TEXT = 64;
constexpr int BOARD_CONTROL_PORT = 47110;
constexpr int BOARD_DATA_PORT = 47210;
// A board connect that gets no answer gives up after this long.
constexpr int LINK_CONNECT_TIMEOUT_MS = 3000;
// A control connection whose message stops half-way for this long is closed.
constexpr int LINK_STALL_TIMEOUT_MS = 3000;

// One entry of the board table: where a board listens.
struct BoardAddress {
    char address[LINK_ADDRESS_TEXT];
    int control_port;
    int data_port;
};

// Fills the five link slots from the table (count above 5, or negative, taken as 5; the count
// goes to the state model) and starts the receiver thread on the first call. Returns 0.
int primary_link_init(const BoardAddress* table, int count);

// Called (on the receiver thread, no link lock held) when a board's control connection is lost.
void primary_link_set_down_handler(void (*handler)(int board));

// (Re)opens the control connection: 0 connected, -7 not, -4 board outside 0..count-1.
int primary_link_connect(int board);
bool primary_link_is_up(int board);
// Closes the control connection (a misbehaving board); the down handler is told.
void primary_link_disconnect(int board);

// Sends one message: 0, -3 board outside 0..4, -2 too long, -7 not written.
int primary_link_send(int board, const BoardMessage* m);

// Data connection (raw samples of a transfer).
bool primary_link_data_connect(int board, bool tcp);
// Opens the data connection when it is closed and leaves an open one alone (two threads that
// both find it closed open it once); true when it is open.
bool primary_link_data_open(int board);
bool primary_link_data_is_open(int board, bool tcp);
int primary_link_data_socket(int board);
void primary_link_data_close(int board);

// Resolves host (IPv4) and connects, with a time-out; the socket or -1.
int primary_link_open_socket(const char* host, int port, bool tcp);

// Checks a received message: its header came whole, its length is within the limit and every
// announced byte arrived. Logs the reason when it is rejected.
bool primary_link_check_message(int board, const BoardMessage* m, int received);

// Test hook: how long a message may stop half-way before the connection is closed.
void primary_link_set_stall_timeout(int ms);
