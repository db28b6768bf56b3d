// Serial ports: a table of 16 port slots over termios, opened by the port's COM number.
#pragma once

#include <string>

constexpr int SERIAL_SLOTS = 16;

// The path of port COMn: $PRIMARY_SERIAL_DIR/COMn, or /dev/COMn when the variable is unset or
// empty.
std::string serial_port_path(int number);

// Opens the device at 9600 or another standard bit rate, 8N1, raw, no flow control, DTR and RTS
// off, not shared. The slot index, or -1.
int serial_open(const char* device, int bit_rate);
// Non-zero on success; 0 for a bad index or a slot without a port.
int serial_close(int slot);
// 0 (the default after opening): a read waits for the first byte and returns what has arrived.
// Otherwise a read collects bytes until the buffer is full or the time has passed. Non-zero on
// success.
int serial_set_read_timeout(int slot, long microseconds);
// Bytes read (0 or more); -1 bad index, -2 slot without a port, -3 the wait failed, -4 the read
// failed. A hung-up line reads 0.
int serial_read(int slot, char* buffer, int size);

// Prints bytes read from a port as text: by length, control characters and bytes from 0x7F
// escaped (\r, \n, \t, \xNN).
std::string serial_printable(const char* bytes, int count);
