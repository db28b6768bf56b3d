// The driver's exchange with the server: opening and closing, answers longer than the buffer,
// the out-of-band abort mark at every place of an answer, short and broken answers, wrong magic
// and answers to another request.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DriverFixture.h"
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "support/SocketIo.h"

namespace {

constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kSamples = 1000;
// Four bytes a sample: 2 * 1000 * 4 = 8000 bytes, the size that the broken answers below fall
// short of or exceed.
constexpr std::uint32_t kShotBytes = kChannels * kSamples * 4;
constexpr std::uint32_t kStatusFlags = STATUS_BOARDS_ONLINE | STATUS_NOISY_TRIG;

// Fills n bytes with 1, 8, 15 and so on, modulo 256. As 7 is odd, the values repeat only after 256
// bytes, so data shifted by a few bytes doesn't compare equal. A shorter pattern is the beginning
// of a longer one, which lets tests compare just the first bytes.
Bytes ShotPattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// A server with a shot of two channels of 1000 samples whose data answer the test chooses.
FakeServer::Handler ShotServer(std::function<ServerReply()> data)
{
    // Keeps its own copy of data, which may outlive the caller's. With nullptr the function is
    // empty and calling it would throw, so such a server suits only tests that never request
    // samples.
    return [data](const ClientRequest& r) {
        switch (r.header.command) {
        case GET_NUMBER_OF_CHANNELS:
            return ServerReply::Answer(r.header.command, U32(kChannels));
        case GET_CIRCULAR_BUFFER_SIZE:
            return ServerReply::Answer(r.header.command, U32(kSamples));
        case GET_STATUS:
            return ServerReply::Answer(r.header.command, Cat({U32(kStatusFlags), U32(2)}));
        case GET_SAMPLE_DATA:
            return data();
        default:
            return ServerReply::Answer(r.header.command);
        }
    };
}

// The connection is in step: the next request gets its own answer.
void ExpectNextExchangeWorks()
{
    // Starts at -1, so a call that never stores the board count fails the check below.
    int boards = -1;
    EXPECT_EQ(getStatus(&boards), static_cast<int>(kStatusFlags));
    EXPECT_EQ(boards, 2);
}

// Connects to the server, asks for the sample data and waits until the urgent mark has arrived,
// the answer still unread. Use under ASSERT_NO_FATAL_FAILURE.
void RequestSamplesUntilMark(const FakeServer& server, int* sock)
{
    *sock = net_connect("127.0.0.1", server.Port());
    // A failed ASSERT returns from this helper alone; the caller needs its own check to stop as
    // well.
    ASSERT_GE(*sock, 0);
    ClientMessageHeader h;
    h.command = GET_SAMPLE_DATA;
    const auto head = h.Bytes();
    ASSERT_EQ(net_send(*sock, head.data(), 8, 0), 8);
    // POLLPRI wakes for urgent data without reading anything, so both the header and the mark are
    // left for the code under test. The wait is limited to 20 seconds.
    pollfd p{*sock, POLLPRI, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1); // the mark has arrived, the header is still unread
}

using DriverConnection = DriverTest;

TEST_F(DriverConnection, OpenTwiceKeepsOneConnectionAndCloseTwiceSaysNotOpen)
{
    // The fixture has already opened the driver; this second call must succeed without adding to
    // the server's count of connections.
    EXPECT_TRUE(openDeviceDriver());
    server->SetHandler(ShotServer(nullptr));
    ExpectNextExchangeWorks();
    EXPECT_EQ(server->Connections(), 1);

    EXPECT_TRUE(closeDeviceDriver());
    EXPECT_FALSE(closeDeviceDriver());
    // With the driver closed, a query returns 0 instead of reconnecting by itself; only an
    // explicit open does that.
    EXPECT_EQ(getStatus(nullptr), 0);

    // Opened again, the driver makes a fresh connection.
    ASSERT_TRUE(openDeviceDriver());
    ExpectNextExchangeWorks();
    EXPECT_EQ(server->Connections(), 2);
}

TEST(DriverOpen, NothingListeningFailsWithTheSystemReportEvenWithTheLogOff)
{
    // A port that was just free: bind, read it, close.
    int port = 0;
    // The system picks a port that is free at this moment, and closing the socket leaves nobody
    // listening there, so the connection attempt is refused.
    const int probe = quarlo_test::ListenLoopback(1, &port);
    ASSERT_GE(probe, 0);
    close(probe);

    s_server_port = port;
    log_level_mask = 0;
    LogCapture log;
    ErrorCapture errors;
    EXPECT_FALSE(openDeviceDriver());
    // A failed open must leave the driver closed, so there is nothing to close.
    EXPECT_FALSE(closeDeviceDriver());
    EXPECT_EQ(log.Text(), "");
    EXPECT_NE(errors.Text().find("driverapi: failed to connect"), std::string::npos);
    // Restored before the second capture: the name lookup error goes through the maskable log,
    // unlike the connect failure, which was reported even with the mask at 0.
    log_level_mask = LOG_LEVEL_DEFAULT;

    LogCapture log2;
    EXPECT_EQ(net_connect("127.0.0.1", -1), -1); // resolved locally, never asks a name server
    EXPECT_NE(log2.Text().find("driverapi: getaddrinfo error: "), std::string::npos);
}

TEST_F(DriverConnection, AnswerLongerThanTheBufferGivesItsFirstBytesAndTheNextExchangeWorks)
{
    const std::string text = "SW 1.2.3 build 20260101 long";
    server->SetHandler([&](const ClientRequest& r) {
        if (r.header.command == GET_BOARD_SW_VERSION)
            return ServerReply::Answer(r.header.command, Bytes(text.begin(), text.end()));
        if (r.header.command == GET_BOARD_SERIAL) {
            ServerReply reply = ServerReply::Answer(r.header.command, ShotPattern(5000));
            reply.splitAfterHeader = true;
            return reply;
        }
        return ShotServer(nullptr)(r);
    });
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    getBoardSWVersion(1, buf, sizeof buf);
    // The buffer of 8 takes seven characters and the terminator. The rest of the answer has to be
    // read off the connection, or the next request would find it in place of its header.
    EXPECT_STREQ(buf, "SW 1.2.");
    ExpectNextExchangeWorks();

    // The same with a much larger surplus: of 5000 bytes, three are kept (1, 8, 15) and the fourth
    // place holds the terminator.
    char serial[4];
    getBoardSerial(0, serial, sizeof serial);
    EXPECT_EQ(std::memcmp(serial, ShotPattern(3).data(), 3), 0);
    EXPECT_EQ(serial[3], '\0');
    ExpectNextExchangeWorks();
}

TEST_F(DriverConnection, WholeShotArrivesStraightInTheBuffer)
{
    const Bytes shot = ShotPattern(kShotBytes);
    server->SetHandler(ShotServer([&] { return ServerReply::Answer(GET_SAMPLE_DATA, shot); }));
    // One int more than the shot needs. It stays 0 unless the transfer writes past the 8000 bytes.
    std::vector<int> buffer(kChannels * kSamples + 1, 0);
    EXPECT_EQ(getDataForAllChannels(buffer.data(), static_cast<int>(buffer.size() * 4)), static_cast<int>(kShotBytes));
    EXPECT_EQ(std::memcmp(buffer.data(), shot.data(), shot.size()), 0);
    EXPECT_EQ(buffer.back(), 0);
}

TEST_F(DriverConnection, BufferOneByteShortSendsNoDataRequest)
{
    server->SetHandler(ShotServer([] { return ServerReply::Answer(GET_SAMPLE_DATA, ShotPattern(kShotBytes)); }));
    log_level_mask = LOG_LEVEL_DEFAULT | LOG_LEVEL_DEBUG;
    std::vector<int> buffer(kChannels * kSamples, 0);
    LogCapture log;
    // The buffer really holds 8000 bytes; only the size passed in is one less. The driver must go
    // by that size and refuse before asking for data, so no answer is left to drain.
    EXPECT_EQ(getDataForAllChannels(buffer.data(), static_cast<int>(kShotBytes - 1)), 0);
    EXPECT_NE(log.Text().find("driverapi: bufferSize=7999, need at least 8000 bytes!\n"), std::string::npos);
    EXPECT_EQ(server->CountOf(GET_SAMPLE_DATA), 0u);
}

// Every broken sample answer fails the transfer, never hangs, and leaves the connection in step.
TEST_F(DriverConnection, BrokenSampleAnswersFailAndTheNextRequestIsAnsweredNormally)
{
    struct Case {
        const char* what;
        // A function instead of a finished reply, because ShotServer calls it for each data
        // request.
        std::function<ServerReply()> reply;
    };
    const Case cases[] = {
        {"mark right after the header",
         [] {
             // The header promises 8000 bytes, but the mark follows it directly, so the transfer
             // ends with nothing received.
             ServerReply r = ServerReply::Short(GET_SAMPLE_DATA, kShotBytes, {});
             r.abortMark = true;
             return r;
         }},
        {"mark inside the payload",
         [] {
             // 3000 of the promised 8000 bytes arrive before the mark, so the abort comes while
             // the caller's buffer is being filled.
             ServerReply r = ServerReply::Short(GET_SAMPLE_DATA, kShotBytes, ShotPattern(3000));
             r.abortMark = true;
             return r;
         }},
        {"mark inside the surplus",
         [] {
             // Promises 12000 bytes and sends 9000. The 8000 of the shot are already complete and
             // the mark arrives 1000 bytes into the surplus, yet the transfer still counts as
             // failed.
             ServerReply r = ServerReply::Short(GET_SAMPLE_DATA, kShotBytes + 4000, ShotPattern(kShotBytes + 1000));
             r.abortMark = true;
             return r;
         }},
        {"answer shorter than the shot",
         [] { return ServerReply::Answer(GET_SAMPLE_DATA, ShotPattern(kShotBytes / 2)); }},
        {"transfer could not be set up (empty answer)", [] { return ServerReply::Answer(GET_SAMPLE_DATA); }},
    };
    // The cases share one connection, so bytes left over from one would also upset those after it;
    // the exchange at the end of each round shows which case was to blame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->SetHandler(ShotServer(c.reply));
        std::vector<int> buffer(kChannels * kSamples, 0);
        EXPECT_EQ(getDataForAllChannels(buffer.data(), static_cast<int>(kShotBytes)), 0);
        ExpectNextExchangeWorks();
    }
}

TEST_F(DriverConnection, EmptySampleAnswerIsAQuietSuccess)
{
    server->SetHandler(ShotServer([] { return ServerReply::Answer(GET_SAMPLE_DATA); }));
    // Enables the debug output too, so a stray complaint about the empty answer would be captured.
    log_level_mask = 0xFFF;
    std::vector<int> buffer(kChannels * kSamples, 0);
    LogCapture log;
    ErrorCapture errors;
    // The return value is 0, just as for a broken transfer; the difference lies in the silence,
    // with neither an abort, nor missing bytes, nor a system report.
    EXPECT_EQ(getDataForAllChannels(buffer.data(), static_cast<int>(kShotBytes)), 0);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("OOB"), std::string::npos) << text;
    EXPECT_EQ(text.find("bytes left"), std::string::npos) << text;
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(DriverConnection, ServerClosingMidAnswerFailsWithoutHanging)
{
    struct Case {
        const char* what;
        ServerReply reply;
    };
    ServerReply beforeHeader;
    beforeHeader.close = true;
    ServerReply insideHeader;
    // Three of the eight header bytes, then the connection ends, so the driver is stopped in the
    // middle of the header.
    insideHeader.inBand = {0x61, 0x09, 0x23};
    insideHeader.close = true;
    ServerReply insidePayload = ServerReply::Short(GET_CONFIG, 100, Bytes(10, 'a'));
    insidePayload.close = true;
    const Case cases[] = {{"before the header", beforeHeader},
                          {"inside the header", insideHeader},
                          {"inside the payload", insidePayload}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has ended the connection, so each one starts on a new one. The result
        // of the close isn't checked.
        closeDeviceDriver();
        ASSERT_TRUE(openDeviceDriver());
        server->SetHandler([&](const ClientRequest&) { return c.reply; });
        char config[100];
        // Goes in as the capacity and comes back as the length received. After a failure it must
        // be 0 and the buffer an empty string, even though in the last case ten bytes did arrive.
        int size = sizeof config;
        EXPECT_FALSE(getBoardConfiguration(0, config, &size));
        EXPECT_EQ(size, 0);
        EXPECT_EQ(config[0], '\0');
        // Every later exchange fails at once.
        EXPECT_EQ(getStatus(nullptr), 0);
        // 99.9 is the value this call returns when it gets no answer.
        EXPECT_EQ(getBatteryVoltage(), 99.9f);
    }
}

// The exchange's own lines: the drained surplus, a header or payload cut short by the server
// closing, and the system reports of the failed receive and of the send on the closed connection.
TEST_F(DriverConnection, ExchangeLinesAndReports)
{
    log_level_mask = 0xFFF;
    {
        // 500 bytes for a buffer of 100: the call succeeds with the first 100, and the 400 left
        // over are read and dropped, which is the figure in the second log line.
        server->SetHandler([](const ClientRequest& r) { return ServerReply::Answer(r.header.command, Bytes(500, 'c')); });
        LogCapture log;
        char config[100];
        int size = sizeof config;
        EXPECT_TRUE(getBoardConfiguration(1, config, &size));
        EXPECT_EQ(log.Text(), "driverapi: getBoardConfiguration()\ndriverapi: dummy sink (400 bytes cmd 0x0961)\n");
    }
    {
        // 10 of 100 bytes arrive before the connection ends, hence "90 of 100". The buffer of 200
        // would have held the whole answer, so no surplus line appears.
        ServerReply cut = ServerReply::Short(GET_CONFIG, 100, Bytes(10, 'a'));
        cut.close = true;
        server->SetHandler([cut](const ClientRequest&) { return cut; });
        LogCapture log;
        char config[200];
        int size = sizeof config;
        EXPECT_FALSE(getBoardConfiguration(1, config, &size));
        EXPECT_EQ(log.Text(), "driverapi: getBoardConfiguration()\ndriverapi: 90 of 100 bytes left when transfer ended\n");
    }
    closeDeviceDriver();
    ASSERT_TRUE(openDeviceDriver());
    {
        ServerReply cut;
        // Three of eight header bytes arrive, so five are reported as left. The status call then
        // logs its own zero result as usual.
        cut.inBand = {0x51, 0x09, 0x23};
        cut.close = true;
        server->SetHandler([cut](const ClientRequest&) { return cut; });
        LogCapture log;
        ErrorCapture errors;
        EXPECT_EQ(getStatus(nullptr), 0);
        EXPECT_EQ(log.Text(), "driverapi: wanted to read 8 bytes, 5 bytes left\n"
                              "driverapi: getStatus() = 0x00000000, 0 boards\n");
        // rfind with position 0 matches at the very start only, so this report must be the first
        // one.
        EXPECT_EQ(errors.Text().rfind("driverapi: can't receive response header", 0), 0u);
    }
    {
        ErrorCapture errors;
        // With TCP, the first send after the other side has closed can still succeed, as the reset
        // comes back only afterwards. Repeating the call gives the send failure time to show.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(getBatteryVoltage(), 99.9f);
        const std::string text = errors.Text();
        EXPECT_NE(text.find("driverapi: Can't send small message: "), std::string::npos) << text;
    }
    log_level_mask = LOG_LEVEL_DEFAULT;
}

TEST_F(DriverConnection, WrongMagicIsLoggedAndServed)
{
    server->SetHandler([](const ClientRequest& r) {
        // The last argument replaces the magic in the answer's header. The driver logs the
        // mismatch but still uses the payload.
        return ServerReply::Answer(r.header.command, Cat({U32(kStatusFlags), U32(2)}), 0x1234);
    });
    LogCapture log;
    int boards = 0;
    EXPECT_EQ(getStatus(&boards), static_cast<int>(kStatusFlags));
    EXPECT_EQ(boards, 2);
    EXPECT_NE(log.Text().find("driverapi: bad header magic 0x1234\n"), std::string::npos);
}

TEST_F(DriverConnection, AnswerToAnotherRequestFailsAndIsNeverTakenForTheNextOne)
{
    bool foreign = true;
    server->SetHandler([&](const ClientRequest& r) {
        if (foreign && r.header.command == GET_STATUS) {
            // Only the first status request gets the foreign answer; later ones are served
            // normally, so the final check can succeed.
            foreign = false;
            return ServerReply::Answer(GET_ARM_STATE, Cat({U32(0x0F), U32(9)}));
        }
        return ShotServer(nullptr)(r);
    });
    LogCapture log;
    int boards = -1;
    EXPECT_EQ(getStatus(&boards), 0);
    // Neither the 9 from the foreign payload nor the initial -1: a rejected answer sets the count
    // to 0.
    EXPECT_EQ(boards, 0);
    EXPECT_NE(log.Text().find("driverapi: answer 0x0821 does not match request 0x0951\n"), std::string::npos);
    ExpectNextExchangeWorks();
}

TEST_F(DriverConnection, StrayAnswerIsThrownAwayBeforeTheNextRequest)
{
    // A server out of step sends one answer too many; the next call must read its own answer
    // (12.0 V here would be the stray one).
    bool stray = true;
    server->SetHandler([&](const ClientRequest& r) {
        if (stray && r.header.command == GET_POWER_SAVE) {
            stray = false;
            ServerReply reply = ServerReply::Answer(GET_POWER_SAVE, U8(1));
            const ServerReply extra = ServerReply::Answer(GET_BATTERY_VOLTAGE, U32(0x41400000)); // 12.0 V
            // The second answer is appended to the same bytes, so it lies directly behind the
            // first and is unread when the battery request is made.
            reply.inBand.insert(reply.inBand.end(), extra.inBand.begin(), extra.inBand.end());
            return reply;
        }
        if (r.header.command == GET_BATTERY_VOLTAGE) {
            Bytes v(4);
            le::PutF32(v.data(), 11.5f);
            return ServerReply::Answer(r.header.command, v);
        }
        return ShotServer(nullptr)(r);
    });
    EXPECT_TRUE(getPowerSave());
    // 11.5 is the answer to this very request; a driver that didn't empty the connection before
    // sending would return 12.0.
    EXPECT_EQ(getBatteryVoltage(), 11.5f);
    ExpectNextExchangeWorks();
}

// net_wait on a raw connection: the urgent mark behind 5000 in-band bytes.
TEST(DriverNetWait, DiscardsEverythingInFrontOfTheMarkAndConsumesIt)
{
    // Runs once with full logging and once with none, because discarding the data must not depend
    // on whether it is logged.
    for (int mask : {0xFFF, 0}) {
        SCOPED_TRACE(mask);
        FakeServer server([](const ClientRequest& r) {
            if (r.header.command == GET_SAMPLE_DATA) {
                // Announces far more than the 5000 bytes it sends, so the end of the data can be
                // told only from the mark, not from the length.
                ServerReply reply = ServerReply::Short(GET_SAMPLE_DATA, 100000, ShotPattern(5000));
                reply.abortMark = true;
                return reply;
            }
            return ServerReply::Answer(r.header.command, U32(0xABCD));
        });
        int sock = -1;
        ASSERT_NO_FATAL_FAILURE(RequestSamplesUntilMark(server, &sock));
        log_level_mask = mask;
        LogCapture log;
        // 2 means that the mark was found and consumed; plain readable data gives 1, as the wait
        // further down shows.
        EXPECT_EQ(net_wait(sock, 1), 2);
        const std::string text = log.Text();
        // Restored before the checks, so that a failing one can't leave the mask changed for later
        // tests.
        log_level_mask = LOG_LEVEL_DEFAULT;
        if (mask) {
            EXPECT_EQ(Occurrences(text, "driverapi: OOB mark received\n"), 1);
            // The discarded bytes are the 8 of the header and 5000 of payload. At up to 32 bytes a
            // line that makes at least 157 lines (5008 / 32 = 156.5, rounded up); smaller reads
            // can only add more.
            EXPECT_GE(Occurrences(text, "driverapi: Discarding "), (5008 + 31) / 32);
        } else {
            EXPECT_EQ(text, "");
        }

        // In step: the next answer starts at its header.
        ClientMessageHeader h;
        h.command = GET_STATUS;
        const auto next = h.Bytes();
        ASSERT_EQ(net_send(sock, next.data(), 8, 0), 8);
        ASSERT_EQ(net_wait(sock, 1), 1);
        std::uint8_t answer[12];
        int got = 0;
        // A stream may deliver the 12 bytes (header of 8, payload of 4) in pieces, so reading goes
        // on until all are there. A result of 0 or less stops the test instead of looping for
        // ever.
        while (got < 12) {
            const int n = net_recv(sock, answer + got, 12 - got);
            ASSERT_GT(n, 0);
            got += n;
        }
        EXPECT_EQ(ClientMessageHeader::Decode(answer).command, GET_STATUS);
        EXPECT_EQ(le::GetU32(answer + 8), 0xABCDu);
        EXPECT_EQ(net_shutdown(sock), 0);
    }
}

TEST(DriverNetWait, WithoutUrgentWantedReportsReadable)
{
    FakeServer server([](const ClientRequest& r) {
        ServerReply reply = ServerReply::Short(r.header.command, 100, Bytes(3, 'a'));
        reply.abortMark = true;
        return reply;
    });
    int sock = -1;
    ASSERT_NO_FATAL_FAILURE(RequestSamplesUntilMark(server, &sock));
    // The mark has already arrived, but with 0 as second argument the wait ignores it and reports
    // the unread in-band data.
    EXPECT_EQ(net_wait(sock, 0), 1);
    // 8 header bytes and 3 of payload make 11, although the header announces 100.
    std::uint8_t bytes[11];
    EXPECT_EQ(net_recv(sock, bytes, sizeof bytes), 11); // in-band data stops at the mark
    net_shutdown(sock);
}

// A wait on no socket fails at once with the wait's system report instead of waiting for ever.
TEST(DriverNetWait, NoSocketFailsAtOnce)
{
    ErrorCapture errors;
    EXPECT_EQ(net_wait(-1, 1), -1);
    EXPECT_EQ(net_wait(-1, 0), -1);
    // One report for each of the two calls: the bad descriptor is noticed whether or not the mark
    // is wanted.
    EXPECT_EQ(Occurrences(errors.Text(), "driverapi: select(): Bad file descriptor\n"), 2);
}

} // namespace
