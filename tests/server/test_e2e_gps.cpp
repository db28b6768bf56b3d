// The real primary finds a GPS receiver on a pseudo-terminal linked as COM5, which sends one
// burst of NMEA a second; the real libkestrane.so reads the 424-byte GPS record. Without a
// receiver the answer is empty, and without the battery library the voltages read 99.9.
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/kestrane.h"
#include "server/PrimaryChild.h"

#include "NmeaSentence.h"
#include "support/ScopedTempDir.h"
#include "support/WaitForDriver.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef QUARLO_PRIMARY_BIN
#error "the test needs the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace fs = std::filesystem;
using quarlo_test::PrimaryChild;
using quarlo_test::ScopedTempDir;
using quarlo_test::WaitForDriver;

namespace {

using quarlo_test::Sentence;

// One second of a receiver with a 3D fix over Munich: GGA, GSA, GSV x 3, RMC, VTG.
std::string Burst(int second)
{
    char t[16];
    std::snprintf(t, sizeof t, "1235%02d", second % 60);
    std::string burst = Sentence(std::string("GPGGA,") + t + ",4807.038,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,");
    burst += Sentence("GPGSA,A,3,04,05,09,12,24,25,29,,,,,,2.5,1.3,2.1");
    burst += Sentence("GPGSV,3,1,10,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45");
    burst += Sentence("GPGSV,3,2,10,24,63,137,17,25,61,098,15,29,59,290,20,31,54,157,");
    burst += Sentence("GPGSV,3,3,10,02,39,223,19,13,28,070,17");
    burst += Sentence(std::string("GPRMC,") + t + ",A,4807.038,N,01131.000,E,000.4,084.4,161226,003.1,W,A");
    burst += Sentence("GPVTG,084.4,T,087.5,M,000.4,N,000.7,K,A");
    return burst;
}

// GET_GPS_DATA by hand through the library's TCP functions: the answer's payload bytes.
std::vector<std::uint8_t> RawGpsAnswer()
{
    std::vector<std::uint8_t> payload;
    const int sock = net_connect("127.0.0.1", CLIENT_PROTOCOL_PORT);
    if (sock < 0)
        return payload;
    ClientMessageHeader request;
    request.command = GET_GPS_DATA;
    const auto bytes = request.Bytes();
    if (net_send(sock, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size())) {
        std::uint8_t head[ClientMessageHeader::SIZE];
        if (net_recv(sock, head, sizeof head) == static_cast<int>(sizeof head)) {
            const ClientMessageHeader answer = ClientMessageHeader::Decode(head);
            EXPECT_EQ(answer.command, GET_GPS_DATA);
            if (answer.length <= 4096) {
                payload.resize(answer.length);
                if (answer.length > 0) {
                    EXPECT_EQ(net_recv(sock, payload.data(), static_cast<int>(answer.length)),
                              static_cast<int>(answer.length));
                }
            }
        }
    }
    net_shutdown(sock);
    return payload;
}

} // namespace

TEST(GpsEndToEnd, ReceiverOnCom5ServedThroughTheDriverLibrary)
{
    ScopedTempDir dir("quarlo-e2e-gps");
    int master = -1;
    int slave = -1;
    char slave_name[128] = {};
    termios line{};
    cfmakeraw(&line); // a serial line passes CR LF as they are
    ASSERT_EQ(openpty(&master, &slave, slave_name, &line, nullptr), 0);
    close(slave);
    fs::create_symlink(slave_name, dir.path / "COM5");

    // The receiver keeps sending from before primary starts until the test ends.
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        for (int second = 0; !stop.load() && second < 60; ++second) {
            const std::string burst = Burst(second);
            if (write(master, burst.data(), burst.size()) < 0)
                return;
            for (int i = 0; i < 10 && !stop.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    struct Stop {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Stop()
        {
            stop.store(true);
            thread.join();
        }
    } stopper{stop, receiver};

    PrimaryChild primary(QUARLO_PRIMARY_BIN, dir.path.string(),
                         {{"PRIMARY_SERIAL_DIR", dir.path.string()}, {"LD_LIBRARY_PATH", dir.path.string()}});
    ASSERT_TRUE(primary.WaitForLine("GPS: Using COM5")) << primary.Output();
    ASSERT_TRUE(primary.WaitForLine(": Started", 15000, false)) << primary.Output();
    ASSERT_TRUE(WaitForDriver()) << primary.Output();

    // Wait until the reader thread has merged a full burst after the satellite list.
    int fix = 0;
    int in_use = 0;
    int in_view = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(getGPSQuality(&fix, &in_use, &in_view));
        if (fix == 3 && in_use == 7 && in_view == 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(isGPSAvailable());
    EXPECT_EQ(fix, 3);
    EXPECT_EQ(in_use, 7); // 04 05 09 12 24 25 29 are listed
    EXPECT_EQ(in_view, 10);

    double lat = 0;
    double lon = 0;
    double alt = 0;
    ASSERT_TRUE(getGPSLocation(&lat, &lon, &alt));
    EXPECT_NEAR(lat, 48.1173, 1e-9);
    EXPECT_NEAR(lon, 11.516666666666667, 1e-9);
    EXPECT_DOUBLE_EQ(alt, 545.4);

    double snr[32];
    int ids[32];
    ASSERT_TRUE(getGPSSNR(snr, ids, 32));
    const int expected_ids[] = {4, 5, 9, 12, 24, 25, 29, 31, 2, 13};
    const double expected_snr[] = {46, 41, 39, 45, 17, 15, 20, 0, 19, 17};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ids[i], expected_ids[i]) << i;
        EXPECT_EQ(snr[i], expected_snr[i]) << i;
    }

    // The record as it crosses the wire: 424 bytes, 32 entries, the unused ones zero.
    const std::vector<std::uint8_t> raw = RawGpsAnswer();
    ASSERT_EQ(raw.size(), GpsData::SIZE);
    const GpsData gps = GpsData::Decode(raw.data());
    EXPECT_NEAR(gps.latitude, 48.1173, 1e-9);
    EXPECT_EQ(gps.fix, 3);
    EXPECT_EQ(gps.inView, 10);
    EXPECT_EQ(gps.arraySize, 32);
    EXPECT_EQ(gps.ids[9], 13);
    for (std::size_t i = 10; i < GPS_MAX_SATELLITES; ++i) {
        EXPECT_EQ(gps.ids[i], 0) << i;
        EXPECT_EQ(gps.snr[i], 0.0) << i;
    }

    // No battery library on the search path: neutral values.
    EXPECT_TRUE(primary.WaitForLine("mainboard: Can't load susi.dll", 1000)) << primary.Output();
    EXPECT_FLOAT_EQ(getBatteryVoltage(), 99.9f);
    EXPECT_FLOAT_EQ(getAuxiliaryBatteryVoltage(), 99.9f);
    EXPECT_TRUE(isAuxPower());
    EXPECT_FALSE(isCharging());
    closeDeviceDriver();
}

TEST(GpsEndToEnd, WithoutAReceiverTheAnswerIsEmpty)
{
    ScopedTempDir dir("quarlo-e2e-gps");
    PrimaryChild primary(QUARLO_PRIMARY_BIN, dir.path.string(), {{"PRIMARY_SERIAL_DIR", dir.path.string()}});
    ASSERT_TRUE(primary.WaitForLine("GPS: Can't connect to GPS device.")) << primary.Output();
    ASSERT_TRUE(WaitForDriver()) << primary.Output();
    EXPECT_FALSE(isGPSAvailable());
    EXPECT_TRUE(RawGpsAnswer().empty());
    double lat = 1.5;
    int fix = 9;
    getGPSLocation(&lat, nullptr, nullptr);
    getGPSQuality(&fix, nullptr, nullptr);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(fix, 0);
    closeDeviceDriver();
}
