// Client protocol server: listens on 127.0.0.1:47100, serves up to 32 driver-library clients,
// each on its own thread, carries out every command and keeps the driver lock.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PS_PORT = 47100;
constexpr int PS_MAX_CLIENTS = 32;
// The longest request: SET_CONFIG, a board index and 60000 bytes of text. A longer payload is
// read and thrown away and the request is answered as a wrong length.
constexpr std::uint32_t PS_MAX_REQUEST = 4 + 60000;
constexpr int PS_NOISE_CHANNELS = 384;
// A request that has begun to arrive must be whole within this time, else the connection ends.
constexpr int PS_RECEIVE_TIMEOUT_MS = 5000;
// An answer the client takes no byte of for this long is given up (a sample stream ends with
// the abort mark).
constexpr int PS_SEND_STALL_MS = 10000;

// Opens the listening socket and starts the accept thread. 0, or -1 when the port cannot be
// bound (the error is printed).
int ps_start();
// The listening socket on 127.0.0.1 and the port, or -1.
int ps_open_listen_socket(int port);

// Carries out one complete request and writes its answer. `payload` is null when the request
// had no payload or its payload was thrown away (then `length` is the announced length).
void ps_dispatch(int sock, std::uint16_t command, const std::uint8_t* payload, std::uint32_t length);

const char* ps_command_name(std::uint16_t code);
// Microseconds of a sample interval index 0..8; 0 for any other index.
std::uint32_t ps_interval_us(int index);

// Whether a GPS receiver was found at start-up (GET_GPS_DATA answers only then).
void ps_set_gps_available(bool available);

// Hooks without effect.
void ps_stop();
void ps_notify_trig(int board, int channel);

// Test hooks: the receive time-out and the send-stall limit in ms (0 or less: the default).
void ps_set_receive_timeout(int ms);
void ps_set_send_stall_timeout(int ms);

// Writes every byte or fails: true when all went out. Reports failures with `what`; the bytes
// that went out are stored in `sent_out` when it is given. A client that takes no byte for the
// send-stall limit fails it with errno ETIMEDOUT.
bool ps_send_all(int sock, const void* data, std::size_t length, const char* what,
                 std::size_t* sent_out = nullptr);

// Writes the header of an answer whose payload follows by itself; a failure is reported with
// the bytes that went out.
bool ps_send_header(int sock, std::uint16_t command, std::uint32_t length);

// GET_SAMPLE_DATA: the sample stream of one shot, with its own answer.
void ps_sample_stream(int sock);
