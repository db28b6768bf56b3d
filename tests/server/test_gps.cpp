// GPS receiver: the port search with scripted ports, the serial port functions on
// pseudo-terminals, and the receiver found on COM5 and read by the reader thread.
#include "server/gps.h"
#include "server/serial.h"

#include "NmeaSentence.h"

#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using quarlo_test::Sentence;

// ---- scripted ports for the port search ----

struct ScriptedPort {
    std::vector<std::string> chunks; // what each read returns; then silence
    int failure = 0;                 // a negative read result after the chunks instead of 0
    // Index of the chunk the next read hands out. It also counts the chunks already read, which
    // the 21-chunk test compares with the limit.
    std::size_t next = 0;
};

// Keyed by COM number. An entry means the port can be opened, even with an empty script; a number
// without an entry is refused by FakeOpen.
std::map<int, ScriptedPort> g_ports;
// Every attempt is recorded in order, including the refused ones, so this shows the whole path of
// the search. g_closed holds only ports that were really handed out.
std::vector<int> g_opened;
std::vector<int> g_closed;
std::vector<long> g_timeouts;

// Takes the number behind "/COM", so "/nonexistent-serial/COM7" gives 7; the + 4 skips the four
// characters of the match. A name without that part gives -1.
int PortNumber(const char* device)
{
    const char* com = std::strstr(device, "/COM");
    return com ? std::atoi(com + 4) : -1;
}

// The port number doubles as the slot, which lets FakeRead find the script and g_closed name the
// port without a table of open slots.
int FakeOpen(const char* device, int bit_rate)
{
    EXPECT_EQ(bit_rate, 9600);
    const int n = PortNumber(device);
    g_opened.push_back(n);
    return g_ports.count(n) ? n : -1;
}

int FakeClose(int slot)
{
    g_closed.push_back(slot);
    return 1;
}

int FakeTimeout(int, long us)
{
    g_timeouts.push_back(us);
    return 1;
}

// One call consumes one chunk. A chunk longer than the buffer is cut to size and its tail is lost,
// because next has already moved on. Once the script is used up, every further call returns the
// failure value, 0 by default.
int FakeRead(int slot, char* buffer, int size)
{
    // at() throws for a slot that was never scripted, so a read on a port that did not open cannot
    // pass for silence.
    ScriptedPort& port = g_ports.at(slot);
    if (port.next >= port.chunks.size())
        return port.failure;
    const std::string& chunk = port.chunks[port.next++];
    const int n = std::min<int>(size, static_cast<int>(chunk.size()));
    std::memcpy(buffer, chunk.data(), static_cast<std::size_t>(n));
    return n;
}

const GpsPortOps FAKE_OPS{FakeOpen, FakeClose, FakeTimeout, FakeRead};

class GpsProbe : public ::testing::Test {
protected:
    // Tests with several rounds call this again between them. Without it the records of opened and
    // closed ports would pile up and the scripts would keep their read positions.
    void SetUp() override
    {
        // The fakes only parse the device name and never touch the file system, so the directory
        // need not exist.
        setenv("PRIMARY_SERIAL_DIR", "/nonexistent-serial", 1);
        g_ports.clear();
        g_opened.clear();
        g_closed.clear();
        g_timeouts.clear();
    }
    // Both ends are included: Range(4, 5) is {4, 5}.
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> v;
        for (int n = first; n <= last; ++n)
            v.push_back(n);
        return v;
    }
};

const std::string GGA = Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");

// ---- pseudo-terminals ----

struct Pty {
    // -1 means closed, which lets CloseMaster run twice: once in a test that hangs up the line and
    // again in the destructor.
    int master = -1;
    int slave = -1;
    std::string slave_name;

    // Opens a terminal pair and keeps the master end as the receiver's side. The code under test
    // opens the slave end itself by slave_name, through a link made by SerialDir.
    Pty()
    {
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw); // a serial line passes CR LF as they are
        EXPECT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        slave_name = name;
        // The port keeps the line open; the test's own slave descriptor is not needed.
        ::close(slave);
        slave = -1;
    }
    ~Pty() { CloseMaster(); }
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // The bytes must go out in one write; a short write fails the test. ASSERT leaves only this
    // function, so the calling test carries on after a failure.
    void Write(const std::string& bytes) const
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

// A temporary directory that stands in for the serial directory. Links named COM<n> in it point to
// pseudo-terminals, so code that builds paths from PRIMARY_SERIAL_DIR finds them. The destructor
// removes the links, not the terminals behind them.
struct SerialDir {
    fs::path dir;
    SerialDir()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/quarlo-serial-XXXXXX";
        dir = mkdtemp(templ);
        setenv("PRIMARY_SERIAL_DIR", dir.c_str(), 1);
    }
    ~SerialDir() { fs::remove_all(dir); }
    // create_symlink throws if the name is already there, so a COM number can be linked once per
    // directory.
    std::string Link(int com, const std::string& target) const
    {
        const fs::path link = dir / ("COM" + std::to_string(com));
        fs::create_symlink(target, link);
        return link.string();
    }
};

} // namespace

TEST_F(GpsProbe, PortsAreTriedFromCom4ToCom59AndTheFirstReceiverWins)
{
    // COM3 and COM60 would both answer as receivers. They lie just outside the range, so the
    // result is 0 and neither appears among the opened ports.
    g_ports[3].chunks = {GGA};
    g_ports[60].chunks = {GGA};
    EXPECT_EQ(gps_probe(FAKE_OPS), 0);
    EXPECT_EQ(g_opened, Range(4, 59));

    SetUp();
    // COM7 has a receiver too, but the search stops at 5 and never opens it. Port 4 has no entry,
    // so its open fails and it adds neither a close nor a timeout.
    g_ports[7].chunks = {GGA};
    g_ports[5].chunks = {GGA};
    EXPECT_EQ(gps_probe(FAKE_OPS), 5);
    EXPECT_EQ(g_opened, Range(4, 5));
    EXPECT_EQ(g_closed, std::vector<int>{5}); // the probe closes the port it found
    EXPECT_EQ(g_timeouts, std::vector<long>{1500000});
}

TEST_F(GpsProbe, TwentyOneChunksPerPort)
{
    // The limit is 21 reads per port. With 20 noise chunks the receiver's chunk is the 21st and is
    // still seen; with 21 it would be the 22nd, so reading stops at next == 21 and the result is
    // 0.
    struct {
        const char* what;
        int chunks_before; // non-NMEA chunks ahead of the one holding "$GP"
        int found;
    } cases[] = {{"first chunk", 0, 6}, {"21st chunk", 20, 6}, {"22nd chunk", 21, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The noise ends in "$GN" and the next chunk starts with "P", so joining the two gives no
        // "$GP" at the seam. The match has to come from inside the last chunk.
        g_ports[6].chunks.assign(static_cast<std::size_t>(c.chunks_before), std::string("\x01\x02 noise $GN", 12));
        g_ports[6].chunks.push_back("P" + GGA);
        EXPECT_EQ(gps_probe(FAKE_OPS), c.found);
        EXPECT_EQ(g_ports[6].next, static_cast<std::size_t>(std::min(c.chunks_before + 1, 21)));
        EXPECT_EQ(g_closed, std::vector<int>{6});
    }
}

TEST_F(GpsProbe, SilentFailingAndForeignPortsAreGivenUp)
{
    // The empty entry matters: it makes the port open and then stay silent, where a missing entry
    // would make the open fail.
    g_ports[4] = {};                                   // silent
    g_ports[5].failure = -4;                           // a failing read
    g_ports[8].chunks = {Sentence("GNGGA,001043.00,4404.14036,N,12118.85961,W,1,12,0.98,1113.0,M,-21.3,M,,")};
    // A bare "$GPRMC" without fields, checksum or line end is enough for the search. COM8 sent a
    // full sentence but with the GN talker, so it was passed over. All four ports are closed,
    // found or not.
    g_ports[9].chunks = {"$GPRMC"};
    EXPECT_EQ(gps_probe(FAKE_OPS), 9);
    EXPECT_EQ(g_closed, (std::vector<int>{4, 5, 8, 9}));
}

TEST_F(GpsProbe, BytesArePrintedByLengthWithControlCharactersEscaped)
{
    // The length 16 is given because the text holds a zero byte at index 10; without it the string
    // would end there. The bytes behind it must still show up in the output.
    g_ports[4].chunks = {std::string("$GPGGA,1\r\n\x00\x1b[2J\xff", 16)};
    quarlo_test::StdoutCapture capture;
    EXPECT_EQ(gps_probe(FAKE_OPS), 4);
    const std::string out = capture.Text();
    EXPECT_NE(out.find("read:<$GPGGA,1\\r\\n\\x00\\x1B[2J\\xFF>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GPS: Found device at location COM4\n"), std::string::npos) << out;
}

TEST(SerialPort, PathsFollowTheSerialDirectory)
{
    // With or without a trailing slash, the directory is joined to the name by exactly one slash.
    // When the variable is unset, the ports are looked for in /dev.
    setenv("PRIMARY_SERIAL_DIR", "/tmp/x", 1);
    EXPECT_EQ(serial_port_path(5), "/tmp/x/COM5");
    setenv("PRIMARY_SERIAL_DIR", "/tmp/x/", 1);
    EXPECT_EQ(serial_port_path(59), "/tmp/x/COM59");
    setenv("PRIMARY_SERIAL_DIR", "", 1);
    EXPECT_EQ(serial_port_path(4), "/dev/COM4");
    unsetenv("PRIMARY_SERIAL_DIR");
    EXPECT_EQ(serial_port_path(4), "/dev/COM4");
}

TEST(SerialPort, ReadsFromAPseudoTerminal)
{
    SerialDir dir;
    Pty pty;
    const std::string path = dir.Link(5, pty.slave_name);
    const int slot = serial_open(path.c_str(), 9600);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(serial_open(path.c_str(), 9600), slot); // the same name takes its slot again

    // With a time limit: collects until the buffer is full.
    ASSERT_EQ(serial_set_read_timeout(slot, 1500000), 1);
    pty.Write(GGA + GGA);
    char buffer[64];
    EXPECT_EQ(serial_read(slot, buffer, 64), 64);
    EXPECT_EQ(std::string(buffer, 10), GGA.substr(0, 10));

    // A short limit on a quiet line returns what came, or nothing.
    ASSERT_EQ(serial_set_read_timeout(slot, 100000), 1);
    char rest[256];
    // What the 64-byte read left behind. With sentences of 67 bytes that is 2 * 67 - 64 = 70. The
    // buffer of 256 is larger, so this read ends by the time limit and not by a full buffer.
    const int left = static_cast<int>(2 * GGA.size() - 64);
    EXPECT_EQ(serial_read(slot, rest, 256), left);
    EXPECT_EQ(serial_read(slot, rest, 256), 0);

    // Without a limit: waits for the first byte and returns the burst.
    ASSERT_EQ(serial_set_read_timeout(slot, 0), 1);
    // The pause lets serial_read start waiting before any byte exists, which is the case under
    // test.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.Write(GGA);
    });
    int got = 0;
    // A burst may arrive in several pieces, so the reads are joined at rest + got until the whole
    // sentence is there.
    while (got < static_cast<int>(GGA.size())) {
        const int r = serial_read(slot, rest + got, 256 - got);
        ASSERT_GT(r, 0);
        got += r;
    }
    writer.join();
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(got)), GGA);

    // A hung-up line reads 0 at once.
    pty.CloseMaster();
    EXPECT_EQ(serial_read(slot, rest, 256), 0);
    EXPECT_EQ(serial_close(slot), 1);
    EXPECT_EQ(serial_close(slot), 0);
}

TEST(SerialPort, RefusedPortsAndSlots)
{
    SerialDir dir;
    quarlo_test::StdoutCapture capture;
    EXPECT_EQ(serial_open((dir.dir / "COM4").c_str(), 9600), -1); // does not exist
    const fs::path plain = dir.dir / "COM6";
    std::fclose(std::fopen(plain.c_str(), "w"));
    EXPECT_EQ(serial_open(plain.c_str(), 9600), -1); // not a terminal
    Pty pty;
    const std::string path = dir.Link(7, pty.slave_name);
    // The link leads to a real terminal, so the bit rate is the only reason left for refusing it.
    EXPECT_EQ(serial_open(path.c_str(), 12345), -1); // no such bit rate
    const std::string out = capture.Text();
    EXPECT_NE(out.find("Can't open serial port " + (dir.dir / "COM4").string() + ".\nLast error = '"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Can't set communication speed 12345 bps.\n"), std::string::npos) << out;

    // -1 stands for a slot number outside 0 to 15, -2 for a valid number whose slot is not open.
    EXPECT_EQ(serial_read(16, nullptr, 1), -1);
    EXPECT_EQ(serial_read(-1, nullptr, 1), -1);
    EXPECT_EQ(serial_read(0, nullptr, 1), -2); // the failed opens released their slots
    EXPECT_EQ(serial_close(16), 0);
    EXPECT_EQ(serial_set_read_timeout(16, 1000), 0);

    // Sixteen ports at once, and no seventeenth.
    std::vector<std::unique_ptr<Pty>> ptys;
    std::vector<int> slots;
    // Links COM20 to COM36, one more than there are slots. Each open gets its own capture, so the
    // text of the last one can be compared as a whole.
    for (int i = 0; i < SERIAL_SLOTS + 1; ++i) {
        ptys.push_back(std::make_unique<Pty>());
        const std::string link = dir.Link(20 + i, ptys.back()->slave_name);
        quarlo_test::StdoutCapture capture_open;
        slots.push_back(serial_open(link.c_str(), 9600));
        const std::string text = capture_open.Text();
        if (i == SERIAL_SLOTS) {
            EXPECT_EQ(text, "No free serial handles available.\n");
        }
    }
    // Slots are handed out from 0 upwards, which also requires that everything opened earlier has
    // been closed.
    for (int i = 0; i < SERIAL_SLOTS; ++i)
        EXPECT_EQ(slots[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(slots.back(), -1);
    for (int i = 0; i < SERIAL_SLOTS; ++i)
        EXPECT_EQ(serial_close(i), 1);
}

TEST(GpsReceiver, FoundOnCom5AndReadAtTheReceiversPace)
{
    SerialDir dir;
    // Values no receiver here would deliver, so an accessor that writes its output without having
    // data is noticed.
    double lat = 1.0;
    int fix = -7;
    // No receiver: nothing found, the accessors leave their outputs alone.
    EXPECT_EQ(gps_connect(), 0);
    EXPECT_EQ(gps_get_position(&lat, nullptr, nullptr), 0);
    EXPECT_EQ(gps_get_quality(&fix, nullptr, nullptr), 0);
    EXPECT_EQ(lat, 1.0);
    EXPECT_EQ(fix, -7);

    Pty pty;
    dir.Link(5, pty.slave_name);
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        // One burst a second, as a receiver sends them; twenty satellites in view.
        for (int second = 0; !stop.load() && second < 30; ++second) {
            char t[16];
            std::snprintf(t, sizeof t, "1235%02d", second % 60);
            // South and west, so both coordinates must come out negative.
            std::string burst = Sentence(std::string("GPGGA,") + t + ",4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,");
            // GSA goes out before the GSV group, so in the first burst it finds no satellites to
            // mark. The eight in use can be counted from the second burst on, which is why the
            // test polls for them separately.
            burst += Sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,2.5,1.3,2.1");
            // The sentences announce five parts and 20 satellites, but only three parts are sent.
            // That gives ids 1 to 12 with signal 20 + id: s = 2, k = 3 yields id 8 and signal 28.
            for (int s = 1; s <= 3; ++s) {
                std::string gsv = "GPGSV,5," + std::to_string(s) + ",20";
                for (int k = 0; k < 4; ++k) {
                    const int id = 4 * (s - 1) + k + 1;
                    gsv += "," + std::to_string(id) + ",45,100," + std::to_string(20 + id);
                }
                burst += Sentence(gsv);
            }
            burst += Sentence(std::string("GPRMC,") + t + ",A,4807.038,S,01131.000,W,0.0,0.0,161226,,,A");
            burst += Sentence("GPVTG,0.0,T,,M,0.0,N,0.0,K,A");
            if (::write(pty.master, burst.data(), burst.size()) < 0)
                return;
            // The second is slept in tenths so that a stop request takes effect quickly and join
            // does not wait out the full pause.
            for (int i = 0; i < 10 && !stop.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    EXPECT_EQ(gps_connect(), 1);
    EXPECT_EQ(gps_connect(), 1); // found once: no second search

    int in_view = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        gps_get_quality(&fix, nullptr, &in_view);
        if (fix == 3 && in_view == 20)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Until GSA has seen the satellite list (a burst or two more; longer on a loaded machine).
    for (int used = 0; used != 8 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(15);) {
        gps_get_quality(&fix, &used, &in_view);
        if (used != 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The thread writes to pty.master, so it must have ended before CloseMaster is called further
    // down.
    stop.store(true);
    receiver.join();

    double lon = 0;
    double alt = 0;
    int in_use = 0;
    EXPECT_EQ(gps_get_position(&lat, &lon, &alt), 1);
    // Degrees, not the NMEA form: 4807.038 is 48 + 7.038 / 60 = 48.1173, negative for S. Longitude
    // 01131.000 is 11 + 31 / 60, negative for W.
    EXPECT_NEAR(lat, -48.1173, 1e-9);
    EXPECT_NEAR(lon, -11.516666666666667, 1e-9);
    EXPECT_DOUBLE_EQ(alt, 545.4);
    EXPECT_EQ(gps_get_quality(&fix, &in_use, &in_view), 1);
    EXPECT_EQ(fix, 3);
    EXPECT_EQ(in_use, 8);
    EXPECT_EQ(in_view, 20);

    // The arrays are longer than the list of satellites and filled with -1, so entries the call
    // did not write can be told apart.
    double snr[32];
    int ids[32];
    std::fill(std::begin(snr), std::end(snr), -1.0);
    std::fill(std::begin(ids), std::end(ids), -1);
    EXPECT_EQ(gps_get_satellites(snr, ids, 32), 1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ids[i], i + 1);
        EXPECT_EQ(snr[i], 21.0 + i);
    }
    EXPECT_EQ(ids[12], -1); // twelve entries at most
    EXPECT_EQ(snr[12], -1.0);
    int two[2] = {0, 0};
    // Either array may be left out, and the size limits what is written. The return value is 1
    // here as well: it says that there is data, not how many entries were copied.
    EXPECT_EQ(gps_get_satellites(nullptr, two, 2), 1);
    EXPECT_EQ(two[1], 2);

    // The receiver goes away: the last record stays.
    pty.CloseMaster();
    // Gives the reader thread time to meet the hang-up before the position is asked for again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(gps_get_position(&lat, nullptr, nullptr), 1);
    EXPECT_NEAR(lat, -48.1173, 1e-9);
}
