// Serial ports: a table of 16 port slots over termios, opened by the port's COM number. Reads
// wait with poll on monotonic deadlines.
#include "server/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Keeps up to 16 open serial ports and hands callers a small index in place of the descriptor.
// serial_open claims a slot by device name, opens the device and sets it to raw mode; the
// time-out, read and close calls then reach the descriptor through that index. The shared state is
// the one global slot table, which has no lock of its own, so calls from several threads need
// ordering by the caller. A failed open or a close puts the slot back to its default state, which
// frees it for the next port.
struct SerialSlot {
    std::string device; // empty: free
    int fd = -1;
    long timeout_ms = 0; // 0: wait for the first byte, return what has arrived
    bool read_failure_reported = false;
};

SerialSlot g_slots[SERIAL_SLOTS];

// Takes the error number as an argument because the callers often print a line of their own first,
// and printf may change errno.
void PrintLastError(int error)
{
    std::printf("Last error = '%s'\n", std::strerror(error));
    std::fflush(stdout);
}

// Closes the port; exclusive use ends with it (a pseudo-terminal would keep the flag while its
// other end stays open).
int ClosePort(int fd)
{
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd);
}

void Release(SerialSlot& slot)
{
    // The descriptor is still -1 when open() itself failed; then there is only the claimed name to
    // give back.
    if (slot.fd >= 0)
        ClosePort(slot.fd);
    slot = SerialSlot{};
}

// The B constants are codes that need not equal the rate, hence the table. A rate outside it, such
// as 14400, gives false and leaves *speed alone.
bool SpeedOf(int bit_rate, speed_t* speed)
{
    static const struct {
        int rate;
        speed_t speed;
    } RATES[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& r : RATES) {
        if (r.rate == bit_rate) {
            *speed = r.speed;
            return true;
        }
    }
    return false;
}

long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 345678901 ns give 12345: the fraction of a millisecond is cut off.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits up to `ms` (-1: no limit) for the port to become readable. 1 readable or hung up,
// 0 time-out, -1 failure.
int WaitReadable(int fd, long long ms)
{
    // Loops only when a signal interrupts poll (EINTR); the wait then starts again with the whole
    // `ms`.
    for (;;) {
        pollfd p{fd, POLLIN | POLLPRI, 0};
        const int r = ::poll(&p, 1, ms < 0 ? -1 : static_cast<int>(ms));
        if (r > 0) {
            // poll counts a bad descriptor as an event and leaves errno alone, so an error number
            // is set here for the callers that print it.
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            // Hang-up and error events also count as readable: the read that follows then tells
            // what happened.
            return 1;
        }
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

std::string serial_port_path(int number)
{
    const char* dir = std::getenv("PRIMARY_SERIAL_DIR");
    std::string path = dir && *dir ? std::string(dir) : std::string("/dev");
    // back() needs a non-empty string, which holds because an empty variable was replaced by /dev
    // above. "/tmp/ports" and 3 give "/tmp/ports/COM3".
    if (path.back() != '/')
        path += '/';
    return path + "COM" + std::to_string(number);
}

// The bytes 41 0D 80 become A\r\x80. A backslash is doubled, so an escape cannot be mistaken for
// text that was received.
std::string serial_printable(const char* bytes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Where char is signed, 0x80 would be negative and print with extra leading F digits.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\\')
            text += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            // Backslash, x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        } else
            text += static_cast<char>(c);
    }
    return text;
}

int serial_open(const char* device, int bit_rate)
{
    int index = -1;
    // A slot that already has this device name wins over a free one, so one name never takes two
    // slots. The second loop runs only when this one found nothing.
    for (int i = 0; i < SERIAL_SLOTS && index < 0; ++i)
        if (!g_slots[i].device.empty() && g_slots[i].device == device)
            index = i;
    for (int i = 0; i < SERIAL_SLOTS && index < 0; ++i)
        if (g_slots[i].device.empty())
            index = i;
    if (index < 0) {
        std::printf("No free serial handles available.\n");
        std::fflush(stdout);
        return -1;
    }
    SerialSlot& slot = g_slots[index];
    if (slot.fd >= 0) { // the same port again: start afresh
        ClosePort(slot.fd);
        // Without this a failing open() below would make Release close the old descriptor a second
        // time.
        slot.fd = -1;
    }
    slot.device = device;

    std::printf("Opening port %s.\n", device);
    std::fflush(stdout);
    // O_NONBLOCK keeps open() from waiting for a carrier signal, O_NOCTTY keeps the port from
    // becoming the controlling terminal. Blocking mode comes back just below.
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::printf("Can't open serial port %s.\n", device);
        PrintLastError(error);
        Release(slot);
        return -1;
    }
    slot.fd = fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ::ioctl(fd, TIOCEXCL); // not shared; refused by some drivers, which do not matter here

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        PrintLastError(errno);
        Release(slot);
        return -1;
    }
    speed_t speed = B9600;
    // SpeedOf sets no errno, so an unknown rate leaves 0 here and is reported as EINVAL further
    // down.
    errno = 0;
    bool ok = SpeedOf(bit_rate, &speed);
    if (ok) {
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem status lines, CREAD turns the receiver on.
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
        // With VMIN 1 and VTIME 0 a blocking read returns as soon as one byte is there; the time
        // limits come from poll instead.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ok = ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0 &&
             ::tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    // TIOCMBIC clears the given bits, which drops both lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ok && ::ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        ok = false; // a pseudo-terminal has no modem lines
    if (!ok) {
        const int error = errno ? errno : EINVAL;
        std::printf("Can't set communication speed %d bps.\n", bit_rate);
        PrintLastError(error);
        Release(slot);
        return -1;
    }
    // A slot taken over from an earlier opening of the same port still holds that opening's
    // settings.
    slot.timeout_ms = 0;
    slot.read_failure_reported = false;
    return index;
}

int serial_close(int index)
{
    if (index < 0 || index >= SERIAL_SLOTS || g_slots[index].fd < 0)
        return 0;
    SerialSlot& slot = g_slots[index];
    const int r = ClosePort(slot.fd);
    // The slot is freed even when close reports an error; only the return value tells the
    // difference.
    slot = SerialSlot{};
    return r == 0 ? 1 : 0;
}

int serial_set_read_timeout(int index, long microseconds)
{
    if (index < 0 || index >= SERIAL_SLOTS || g_slots[index].fd < 0 || microseconds < 0)
        return 0;
    // Whole milliseconds only: 1500 becomes 1, and anything under 1000 becomes 0, which selects
    // the wait for the first byte.
    g_slots[index].timeout_ms = microseconds / 1000;
    return 1;
}

int serial_read(int index, char* buffer, int size)
{
    if (index < 0 || index >= SERIAL_SLOTS)
        return -1;
    SerialSlot& slot = g_slots[index];
    if (slot.fd < 0)
        return -2;
    if (size <= 0)
        return 0;

    int got = 0;
    int result = 0;
    int error = 0;
    if (slot.timeout_ms <= 0) {
        // Wait for the first byte without limit, then take what has arrived.
        const int w = WaitReadable(slot.fd, -1);
        if (w < 0) {
            error = errno;
            result = -3;
        } else {
            const ssize_t r = ::read(slot.fd, buffer, static_cast<std::size_t>(size));
            if (r < 0) {
                error = errno;
                result = errno == EIO ? 0 : -4; // EIO: the line hung up
            } else {
                // A read of 0 bytes means the line hung up; got stays 0 and the loop below is
                // skipped.
                got = static_cast<int>(r);
                // Then whatever follows within 1 ms of quiet, so a burst comes in one piece.
                while (got > 0 && got < size && WaitReadable(slot.fd, 1) == 1) {
                    const ssize_t more = ::read(slot.fd, buffer + got, static_cast<std::size_t>(size - got));
                    if (more <= 0)
                        break;
                    got += static_cast<int>(more);
                }
            }
        }
    } else {
        // Collect until the buffer is full or the time has passed.
        const long long deadline = NowMs() + slot.timeout_ms;
        while (got < size) {
            // Measured afresh each round, so the limit covers the whole read: with 500 ms and a
            // first piece after 200 ms, 300 ms are left.
            const long long left = deadline - NowMs();
            if (left <= 0)
                break;
            const int w = WaitReadable(slot.fd, left);
            if (w == 0)
                break;
            if (w < 0) {
                error = errno;
                result = -3;
                break;
            }
            const ssize_t r = ::read(slot.fd, buffer + got, static_cast<std::size_t>(size - got));
            if (r < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                if (errno == EIO)
                    break; // the line hung up
                error = errno;
                result = -4;
                break;
            }
            if (r == 0)
                break; // hung up
            got += static_cast<int>(r);
        }
    }
    // Bytes collected before a failure are returned as a normal read; the error code goes out only
    // when there are none.
    if (result < 0 && got == 0) {
        // One message per opening, so a caller that polls a dead port does not flood the output.
        if (!slot.read_failure_reported) {
            std::printf("Serial read of %d bytes failed.\n", size);
            PrintLastError(error);
            slot.read_failure_reported = true;
        }
        return result;
    }
    return got;
}
