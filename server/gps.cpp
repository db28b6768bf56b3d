// GPS receiver: the port search at start-up, the reader thread that feeds the NMEA parser, and
// the accessors that copy position, quality and satellites out of the GPS record.
#include "server/gps.h"

#include "server/nmea.h"
#include "server/serial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Finds the receiver by listening on one serial port after another, then leaves a detached reader
// thread passing its bytes to the NMEA parser. The thread merges what it reads into one shared
// record under a mutex, and the accessors copy that record under the same mutex and work on the
// copy. gps_connect has to succeed first: until it sets the running flag, the accessors return 0
// and leave their out-parameters alone.
constexpr int FIRST_PORT = 4;
constexpr int LAST_PORT = 59;
constexpr int PROBE_READS = 21;
constexpr long PROBE_READ_TIMEOUT_US = 1500000;
constexpr int CHUNK_SIZE = 256;

std::atomic<int> g_port{0};
std::atomic<int> g_running{0};
// Held by the reader thread while it merges a chunk and by the accessors while they copy.
std::mutex g_info_mutex;
GpsInfo g_info;
NmeaParser g_parser;

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Copying the whole record in one go keeps values handed out together from the same state, and
// lets the callers convert them without holding up the reader.
GpsInfo CopyInfo()
{
    std::lock_guard<std::mutex> lock(g_info_mutex);
    return g_info;
}

} // namespace

int gps_probe(const GpsPortOps& ops)
{
    for (int n = FIRST_PORT; n <= LAST_PORT; ++n) {
        const std::string path = serial_port_path(n);
        const int slot = ops.open(path.c_str(), 9600);
        if (slot < 0)
            continue;
        bool found = false;
        for (int i = 0; i < PROBE_READS && !found; ++i) {
            char chunk[CHUNK_SIZE] = {};
            ops.set_read_timeout(slot, PROBE_READ_TIMEOUT_US);
            // The cap keeps the count within the chunk for the print and the search below,
            // whatever the port operation reports.
            const int got = std::min(ops.read(slot, chunk, CHUNK_SIZE), CHUNK_SIZE);
            // No data or an error gives up the port at once, so a silent port costs one read, not
            // 21.
            if (got <= 0)
                break;
            std::printf("read:<%s>\n", serial_printable(chunk, got).c_str());
            std::fflush(stdout);
            // The search goes by length because received bytes carry no terminating zero and may
            // contain zeros themselves.
            found = memmem(chunk, static_cast<std::size_t>(got), "$GP", 3) != nullptr;
        }
        // Closed on success too, since the reader thread opens the port again for itself.
        ops.close(slot);
        if (found) {
            std::printf("GPS: Found device at location COM%d\n", n);
            std::fflush(stdout);
            return n;
        }
    }
    return 0;
}

int gps_connect()
{
    if (g_running.load())
        return 1;
    static const GpsPortOps serial_ops{serial_open, serial_close, serial_set_read_timeout, serial_read};
    const int port = gps_probe(serial_ops);
    if (port > 0) {
        std::printf("GPS: Using COM%d\n", port);
        std::fflush(stdout);
        {
            // Record and parser are made ready before the reader exists. If the parser gets no
            // buffer, the running flag stays 0 and a later call searches again.
            std::lock_guard<std::mutex> lock(g_info_mutex);
            gps_info_reset(&g_info);
            if (!parser_create(&g_parser))
                return 0;
        }
        // Both values must be set before the thread starts: it reads the port first and leaves its
        // loop at once while the flag is 0.
        g_port.store(port);
        g_running.store(1);
        std::thread(gps_thread).detach();
    } else {
        Say("GPS: Can't connect to GPS device.");
        g_port.store(0);
    }
    return g_running.load();
}

void gps_thread()
{
    Say("Starting thread");
    const int port = g_port.load();
    if (port <= 0) {
        std::printf("Bad serial port %d\n", port);
        Say("Exiting thread");
        return;
    }
    const int slot = serial_open(serial_port_path(port).c_str(), 9600);
    char chunk[CHUNK_SIZE];
    while (g_running.load() && slot >= 0) {
        // The read happens outside the lock, so accessors don't wait on a slow port.
        const int got = std::min(serial_read(slot, chunk, CHUNK_SIZE), CHUNK_SIZE);
        std::printf("gps: %d\n", got);
        std::fflush(stdout);
        if (got > 0) {
            std::lock_guard<std::mutex> lock(g_info_mutex);
            parser_feed(&g_parser, chunk, got, &g_info);
        } else if (got == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } else {
            Say("GPS: Serial read failure");
            break;
        }
    }
    Say("Exiting thread");
}

int gps_get_position(double* latitude, double* longitude, double* altitude)
{
    if (!g_running.load())
        return 0;
    const GpsInfo info = CopyInfo();
    if (latitude)
        *latitude = dm_to_degrees(info.latitude);
    if (longitude)
        *longitude = dm_to_degrees(info.longitude);
    if (altitude)
        *altitude = info.altitude;
    return 1;
}

int gps_get_quality(int* fix, int* in_use, int* in_view)
{
    if (!g_running.load())
        return 0;
    const GpsInfo info = CopyInfo();
    if (fix)
        *fix = info.fix;
    if (in_use)
        *in_use = info.satellites_in_use;
    if (in_view)
        *in_view = info.satellites_in_view;
    return 1;
}

int gps_get_satellites(double* snr, int* ids, int capacity)
{
    if (!g_running.load())
        return 0;
    const GpsInfo info = CopyInfo();
    // The smallest limit wins and a negative one gives 0: capacity 8 with 11 satellites in view
    // fills at most 8 entries.
    const int k = std::max(0, std::min({capacity, info.satellites_in_view, GPS_INFO_SATELLITES}));
    for (int i = 0; i < k; ++i) {
        if (snr)
            snr[i] = info.satellites[i].snr;
        if (ids)
            ids[i] = info.satellites[i].id;
    }
    return 1;
}
