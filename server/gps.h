// GPS receiver: the port search at start-up and the latest position, quality and satellites.
#pragma once

// Looks for the receiver and starts its reader; 1 when found and running, else 0.
int gps_connect();

// Latitude, longitude (decimal degrees, north and east positive) and altitude in metres; each
// out-parameter may be null. Returns the running flag; does nothing when not running.
int gps_get_position(double* latitude, double* longitude, double* altitude);

// Fix (1 none, 2 2D, 3 3D), satellites in use, satellites in view. Returns the running flag.
int gps_get_quality(int* fix, int* in_use, int* in_view);

// Signal-to-noise values and ids of the satellites in view, at most `capacity` of each; either
// array may be null. Returns the running flag.
int gps_get_satellites(double* snr, int* ids, int capacity);

// The reader thread's body: reads the receiver's port and feeds the NMEA parser until a read
// fails.
void gps_thread();

// The port operations the probe uses; the serial port functions unless a test injects others.
struct GpsPortOps {
    int (*open)(const char* device, int bit_rate);
    int (*close)(int slot);
    int (*set_read_timeout)(int slot, long microseconds);
    int (*read)(int slot, char* buffer, int size);
};

// Tries COM4 to COM59 in order: up to 21 reads of 1.5 s each per port, and the first port whose
// bytes hold "$GP" wins. Its number, or 0.
int gps_probe(const GpsPortOps& ops);
