// The driver's messages byte for byte on a raw loopback connection: requests and answers are
// written out by hand here, without the protocol records of common/, so that the library and
// the acquisition server cannot agree on a wrong layout without this test noticing.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/kestrane.h"
#include "support/SocketIo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// "51 09 23 4F" -> bytes.
Bytes H(const std::string& hex)
{
    Bytes out;
    std::istringstream in(hex);
    std::string byte;
    // Extraction splits at white space, so the spacing is free and an empty text gives no bytes.
    // Each group is read in base 16 and cut to eight bits: "4F" becomes 79.
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    return out;
}

// The left side is taken by value, so appending to it leaves the caller's bytes alone and several
// pieces can be chained in one expression.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One exchange as it crosses the wire.
struct WireStep {
    // Its size also decides how many bytes the server reads for this step, so bytes sent beyond it
    // are taken as the start of the next step's request.
    Bytes request;
    // Left empty, nothing is sent back and the server goes straight on to the next step.
    Bytes answer;
};

// Accepts one connection on an ephemeral loopback port, reads each step's request exactly and
// writes its answer. Gives up on a read after a few seconds so that a short request fails the
// test instead of hanging it.
class RawServer {
public:
    RawServer()
    {
        listenFd_ = quarlo_test::ListenLoopback(1, &port_);
    }
    ~RawServer()
    {
        // The thread uses both descriptors, so it has to end before they are closed. Destroying a
        // std::thread that is still joinable would also terminate the program.
        if (thread_.joinable())
            thread_.join();
        if (clientFd_ >= 0)
            close(clientFd_);
        close(listenFd_);
    }

    int Port() const { return port_; }

    // Serves the steps on the next connection, in order.
    void Serve(std::vector<WireStep> steps)
    {
        // The steps are moved into the closure because the thread outlives this call. Assigning to
        // a thread that is still joinable terminates the program, so Finish has to come before any
        // further Serve.
        thread_ = std::thread([this, steps = std::move(steps)] {
            // The accepted socket is kept in the member, which lets the destructor close it after
            // the thread has ended.
            if (clientFd_ < 0)
                clientFd_ = accept(listenFd_, nullptr, nullptr);
            for (const WireStep& step : steps) {
                Bytes got(step.request.size());
                // A failed read and a wrong byte are treated alike. The buffer is stored first,
                // with zeros where nothing arrived, so the last entry of received_ is the
                // offending request and the number of entries is its step counted from one.
                if (!ReadExactly(got) || got != step.request) {
                    received_.push_back(got);
                    shutdown(clientFd_, SHUT_RDWR); // the client's wait for an answer ends
                    return;
                }
                received_.push_back(got);
                // With MSG_NOSIGNAL a client that has already hung up makes send fail instead of
                // raising SIGPIPE, which would end the whole test program. A short or failed send
                // leaves served_ false.
                if (!step.answer.empty() &&
                    send(clientFd_, step.answer.data(), step.answer.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(step.answer.size()))
                    return;
            }
            // Reached only after the last step; every early return above leaves it false.
            served_ = true;
        });
    }

    // Waits for the serving thread; true when every step came exactly as expected.
    bool Finish()
    {
        // The join is also what makes served_ and received_ readable here: the thread writes both
        // without a lock.
        if (thread_.joinable())
            thread_.join();
        return served_;
    }

    // Read this only after Finish, since the serving thread may still be appending.
    const std::vector<Bytes>& Received() const { return received_; }

private:
    bool ReadExactly(Bytes& out)
    {
        // TCP keeps no message borders, so a 12-byte request may arrive as 8 and then 4 bytes; got
        // counts what is already in place.
        std::size_t got = 0;
        while (got < out.size()) {
            pollfd p{clientFd_, POLLIN, 0};
            // The limit of 5000 ms applies to each wait, not to the whole request. Zero means it
            // ran out, a negative value that poll failed.
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(clientFd_, out.data() + got, out.size() - got, 0);
            // Zero means the client closed its end before the request was complete.
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    int listenFd_ = -1;
    int clientFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    bool served_ = false;
    std::vector<Bytes> received_;
};

std::string Hex(const Bytes& b)
{
    std::string s;
    // Room for two digits, the space and the terminating zero: the value 10 is written as "0A ".
    char part[4];
    for (std::uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

// The steps must stand in the order in which the call sends its requests, because the server
// compares them one after the other.
struct WireCase {
    const char* what;
    std::vector<WireStep> steps;
    std::function<void()> call; // makes the calls and checks what they give back
};

std::vector<WireCase> Cases()
{
    // The length in the header below follows from this layout: 24 bytes of position, 16 of
    // counters, 32 doubles for 256 bytes and 32 integers for 128 make 424, which is 0x1A8 and goes
    // out as A8 01 00 00.
    const Bytes gpsRecord =
        H("00 00 00 00 00 00 F8 3F") + H("00 00 00 00 00 00 00 C0") + H("00 00 00 00 00 00 D0 3F") + // 1.5, -2.0, 0.25
        H("03 00 00 00 07 00 00 00 02 00 00 00 20 00 00 00") +                                      // fix, in use, in view, 32
        H("00 00 00 00 00 00 45 40 00 00 00 00 00 00 F0 3F") + Bytes(240, 0) +                        // SNR 42.0, 1.0
        H("05 00 00 00 11 00 00 00") + Bytes(120, 0);                                                 // ids 5, 17
    const Bytes gpsAnswer = H("70 09 23 4F A8 01 00 00") + gpsRecord;
    const Bytes gpsRequest = H("70 09 23 4F 00 00 00 00");
    // Its 40 characters and the 4-byte board index give the payload length 44, written 2C in the
    // expected request.
    const std::string config(40, 'k');

    // A message is a 4-byte code, a 4-byte payload length and the payload, with numbers in
    // little-endian order. In these cases an answer repeats the code of its request. In the first
    // one, 08 00 00 00 announces two integers, 9 and 2.
    return {
        {"getStatus",
         {{H("51 09 23 4F 00 00 00 00"), H("51 09 23 4F 08 00 00 00 09 00 00 00 02 00 00 00")}},
         [] {
             // The first integer of the answer is the return value and the second goes through the
             // pointer.
             int boards = 0;
             EXPECT_EQ(getStatus(&boards), 0x09);
             EXPECT_EQ(boards, 2);
         }},
        {"getBoardStatus",
         {{H("52 09 23 4F 04 00 00 00 02 00 00 00"),
           H("52 09 23 4F 10 00 00 00 03 00 00 00 0C 00 00 00 00 08 00 00 00 00 00 00")}},
         [] {
             // Starting trig at -1 shows that the zero in the answer is really stored. The bytes
             // 00 08 00 00 read as 0x800.
             int ch = 0, err = 0, trig = -1;
             EXPECT_EQ(getBoardStatus(2, &ch, &err, &trig), 3);
             EXPECT_EQ(ch, 12);
             EXPECT_EQ(err, 0x800);
             EXPECT_EQ(trig, 0);
         }},
        {"getDriverVersion",
         {{H("50 09 23 4F 00 00 00 00"), H("50 09 23 4F 10 00 00 00 02 00 00 00 07 00 00 00 02 00 00 00 00 00 00 00")}},
         [] {
             int v[4] = {9, 9, 9, 9};
             getDriverVersionArray(v);
             EXPECT_EQ(v[0], 2);
             EXPECT_EQ(v[1], 7);
             EXPECT_EQ(v[2], 2);
             EXPECT_EQ(v[3], 0);
         }},
        {"getBatteryVoltage", {{H("40 08 23 4F 00 00 00 00"), H("40 08 23 4F 04 00 00 00 00 00 44 41")}},
         [] { EXPECT_EQ(getBatteryVoltage(), 12.25f); }},
        {"GPS position, quality and satellites",
         {{gpsRequest, gpsAnswer}, {gpsRequest, gpsAnswer}, {gpsRequest, gpsAnswer}},
         [] {
             // Each of the three calls fetches the whole record anew, hence three equal steps, and
             // picks out its own part.
             double lat = 0, lon = 0, alt = 0;
             EXPECT_TRUE(getGPSLocation(&lat, &lon, &alt));
             EXPECT_EQ(lat, 1.5);
             EXPECT_EQ(lon, -2.0);
             EXPECT_EQ(alt, 0.25);
             int fix = 0, inUse = 0, inView = 0;
             EXPECT_TRUE(getGPSQuality(&fix, &inUse, &inView));
             EXPECT_EQ(fix, 3);
             EXPECT_EQ(inUse, 7);
             EXPECT_EQ(inView, 2);
             // The arrays hold four entries but the record reports two satellites in view, so the
             // last two must keep their -1 even though the record carries zeros there.
             double snr[4] = {-1, -1, -1, -1};
             int ids[4] = {-1, -1, -1, -1};
             EXPECT_TRUE(getGPSSNR(snr, ids, 4));
             EXPECT_EQ(snr[0], 42.0);
             EXPECT_EQ(snr[1], 1.0);
             EXPECT_EQ(snr[2], -1.0);
             EXPECT_EQ(ids[0], 5);
             EXPECT_EQ(ids[1], 17);
             EXPECT_EQ(ids[2], -1);
         }},
        {"setupSampleAcquisition: interval, buffer size, delay",
         {{H("00 08 23 4F 04 00 00 00 FA 00 00 00"), H("00 08 23 4F 04 00 00 00 90 01 00 00")},
          {H("06 08 23 4F 04 00 00 00 20 A1 07 00"), H("06 08 23 4F 04 00 00 00 00 53 07 00")},
          {H("04 08 23 4F 04 00 00 00 9C FF FF FF"), H("04 08 23 4F 04 00 00 00 9C FF FF FF")}},
         [] {
             // Each answer carries the value in effect, which replaces the caller's. 250 comes
             // back as 400 and 500000 as 480000, so the result is false although the delay of -100
             // is accepted unchanged.
             int interval = 250, count = 500000, delay = -100;
             EXPECT_FALSE(setupSampleAcquisition(&interval, &count, &delay));
             EXPECT_EQ(interval, 400);
             EXPECT_EQ(count, 480000);
             EXPECT_EQ(delay, -100);
         }},
        {"getSampleIntervalInfo",
         {{H("02 08 23 4F 04 00 00 00 E8 03 00 00"),
           H("02 08 23 4F 10 00 00 00 90 01 00 00 18 00 00 00 00 00 80 3F 21 00 00 00")}},
         [] {
             // The third field of the answer is a 4-byte float among integers: 00 00 80 3F is 1.0.
             int cutoff = 0, slope = 0, delay = 0;
             float gain = 0;
             getSampleIntervalInfo(1000, &cutoff, &slope, &gain, &delay);
             EXPECT_EQ(cutoff, 400);
             EXPECT_EQ(slope, 24);
             EXPECT_EQ(gain, 1.0f);
             EXPECT_EQ(delay, 33);
         }},
        {"getDataForAllChannels: channels, samples, then the stream",
         {{H("70 08 23 4F 00 00 00 00"), H("70 08 23 4F 04 00 00 00 02 00 00 00")},
          {H("07 08 23 4F 00 00 00 00"), H("07 08 23 4F 04 00 00 00 03 00 00 00")},
          {H("71 08 23 4F 00 00 00 00"),
           H("71 08 23 4F 18 00 00 00 01 00 00 00 FE FF FF FF 03 00 00 00 FC FF FF FF 05 00 00 00 FA FF FF FF")}},
         [] {
             // Two channels of three samples make six integers, or 24 bytes (0x18). Both the size
             // passed in and the result are in bytes.
             int samples[6] = {};
             EXPECT_EQ(getDataForAllChannels(samples, sizeof samples), 24);
             EXPECT_EQ(samples[0], 1);
             EXPECT_EQ(samples[3], -4);
             EXPECT_EQ(samples[5], -6);
         }},
        {"setTrigInputMode: channel trigger with a refused level",
         {{H("50 08 23 4F 08 00 00 00 05 00 00 00 1E 00 00 00"), H("50 08 23 4F 08 00 00 00 05 00 00 00 28 00 00 00")}},
         [] {
             // Mode 4 of the call travels as 5. The answer holds 40 where 30 was asked, so the
             // call returns false and hands back 40.
             int level = 30;
             EXPECT_FALSE(setTrigInputMode(4, &level));
             EXPECT_EQ(level, 40);
         }},
        {"getTrigInputMode: wire code 0 is the manual mode",
         {{H("51 08 23 4F 00 00 00 00"), H("51 08 23 4F 08 00 00 00 00 00 00 00 14 00 00 00")}},
         [] {
             int mode = -1, level = -1;
             getTrigInputMode(&mode, &level);
             EXPECT_EQ(mode, 5);
             EXPECT_EQ(level, 20);
         }},
        {"setNoisyTrigConfig",
         {{H("57 08 23 4F 0C 00 00 00 96 00 00 00 1E 00 00 00 08 00 00 00"), H("57 08 23 4F 00 00 00 00")}},
         [] { setNoisyTrigConfig(150, 30, 8); }},
        {"setArmState and the arm output off",
         {{H("20 08 23 4F 01 00 00 00 01"), H("20 08 23 4F 01 00 00 00 01")},
          {H("62 08 23 4F 04 00 00 00 02 00 00 00"), H("62 08 23 4F 00 00 00 00")}},
         [] {
             // The arm state is a single byte with payload length 1, whereas the output mode is a
             // 4-byte integer in which off is sent as 2.
             setArmState(true);
             setArmAuxOutputMode(false);
         }},
        {"setInputProperties clamps range 5, gain 7, mode 9",
         {{H("73 08 23 4F 0C 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00"), H("73 08 23 4F 00 00 00 00")}},
         [] { EXPECT_TRUE(setInputProperties(5, 7, 9)); }},
        {"getChannelCalibration",
         {{H("2E 09 23 4F 0C 00 00 00 3B 00 00 00 01 00 00 00 03 00 00 00"),
           H("2E 09 23 4F 08 00 00 00 F4 FF FF FF EE 7C 7F 3F")}},
         [] {
             // The scale crosses the wire as a 4-byte float and is widened afterwards, so it
             // equals 0.998f converted to double and not the double 0.998.
             int offset = 0;
             double scale = 0;
             EXPECT_TRUE(getChannelCalibration(59, 1, 3, &offset, &scale));
             EXPECT_EQ(offset, -12);
             EXPECT_EQ(scale, static_cast<double>(0.998f));
         }},
        {"setFilterLowCut enabling: slope, cut-off, then the one-byte switch",
         {{H("22 09 23 4F 04 00 00 00 18 00 00 00"), H("22 09 23 4F 04 00 00 00 18 00 00 00")},
          {H("24 09 23 4F 04 00 00 00 1E 00 00 00"), H("24 09 23 4F 04 00 00 00 1E 00 00 00")},
          {H("20 09 23 4F 01 00 00 00 01"), H("20 09 23 4F 00 00 00 00")}},
         [] {
             int slope = 24, cutoff = 30;
             EXPECT_TRUE(setFilterLowCut(true, &slope, &cutoff));
         }},
        {"setGeophoneTestRelayState",
         {{H("00 09 23 4F 08 00 00 00 01 00 00 00 00 00 00 00"), H("00 09 23 4F 00 00 00 00")}},
         [] { setGeophoneTestRelayState(1, 0); }},
        {"setBoardConfiguration: header, then board index and text",
         {{H("60 09 23 4F 2C 00 00 00 02 00 00 00") + Bytes(config.begin(), config.end()),
           H("60 09 23 4F 04 00 00 00 01 00 00 00")}},
         [config] { EXPECT_TRUE(setBoardConfiguration(2, config.data(), static_cast<unsigned>(config.size()))); }},
        {"testGetRegister",
         {{H("02 0A 23 4F 08 00 00 00 01 00 00 00 20 00 00 00"), H("02 0A 23 4F 08 00 00 00 01 00 00 00 34 12 00 00")}},
         [] {
             int value = 0;
             EXPECT_TRUE(testGetRegister(1, 0x20, &value));
             EXPECT_EQ(value, 0x1234);
         }},
    };
}

TEST(DriverWire, RequestsAndAnswersByteForByte)
{
    log_level_mask = 0;
    for (const WireCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A new server for each case means a new port and connection, so no bytes left from one
        // case can reach the next.
        RawServer server;
        ASSERT_NE(server.Port(), 0);
        // The port has to be set before the driver is opened. Opening may send nothing of its own,
        // because the first bytes to arrive are compared with the first request of the case.
        s_server_port = server.Port();
        server.Serve(c.steps);
        ASSERT_TRUE(openDeviceDriver());
        c.call();
        const bool served = server.Finish();
        EXPECT_TRUE(served);
        // The check for an empty list protects back() and the index size() - 1, which would wrap
        // around at zero.
        if (!served && !server.Received().empty())
            ADD_FAILURE() << "step " << server.Received().size() << " received " << Hex(server.Received().back())
                          << "\nexpected " << Hex(c.steps[server.Received().size() - 1].request);
        closeDeviceDriver();
    }
    log_level_mask = 0xA02;
}

} // namespace
