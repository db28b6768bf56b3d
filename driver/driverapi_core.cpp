// Core of the kestrane library: exported data, opening and closing the connection, the log and
// the transaction routine that carries every exchange under the library lock.
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/driverapi.h"

extern "C" {
KESTRANE_API int gKestraneDeviceHandle = -1;
KESTRANE_API int log_level_mask = LOG_LEVEL_DEFAULT;
KESTRANE_API int log_module_mask = -1;
KESTRANE_API FILE* log_fd = nullptr;
extern const char s_server_name[12] = "127.0.0.1";
KESTRANE_API int s_server_port = CLIENT_PROTOCOL_PORT;
}

namespace {

// The library lock: one exchange at a time on the connection. Statically initialised and never
// destroyed, so that a late caller never meets a destroyed mutex.
pthread_mutex_t gLibraryLock = PTHREAD_MUTEX_INITIALIZER;

// Serialises openDeviceDriver and closeDeviceDriver with each other.
pthread_mutex_t gOpenCloseLock = PTHREAD_MUTEX_INITIALIZER;

class LibraryLock {
public:
    LibraryLock() { pthread_mutex_lock(&gLibraryLock); }
    ~LibraryLock() { pthread_mutex_unlock(&gLibraryLock); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
};

// Reads and throws away what already waits on the socket before a request goes out: the rest of
// an answer that an earlier failed exchange left behind, so that this exchange reads its own.
void DiscardStaleInput(int sock)
{
    unsigned char sink[DISCARD_CHUNK];
    long total = 0;
    for (;;) {
        pollfd p{sock, static_cast<short>(POLLIN | POLLPRI), 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & POLLNVAL))
            break;
        if (p.revents & POLLPRI) {
            if (net_wait(sock, 1) != 2)
                break;
            continue;
        }
        if (!(p.revents & POLLIN))
            break;
        const ssize_t n = recv(sock, sink, sizeof sink, MSG_DONTWAIT);
        if (n <= 0)
            break;
        total += n;
    }
    if (total > 0)
        driverapi_log(LOG_LEVEL_WARNING, "driverapi: discarded %ld stale bytes before a request\n", total);
}

// Waits for the next part of an answer. Returns 1 when bytes can be read, 0 when the exchange has
// failed (the urgent mark was consumed, or the wait failed after its line was written).
int WaitForAnswer(int sock, bool& markSeen, const char* waitErrorFormat)
{
    const int w = net_wait(sock, markSeen ? 0 : 1);
    if (w == 2) {
        markSeen = true;
        return 0;
    }
    if (w == 1)
        return 1;
    driverapi_log(LOG_LEVEL_ERROR, waitErrorFormat, w);
    return 0;
}

} // namespace

void driverapi_log(int levels, const char* format, ...)
{
    if (!(Shared(log_module_mask).load() & LOG_MODULE_DRIVERAPI) || !(Shared(log_level_mask).load() & levels))
        return;
    std::FILE* out = Shared(log_fd).load();
    if (out == nullptr)
        out = stdout;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

void driverapi_syserror(const char* what)
{
    std::perror(what);
}

void driverapi_trace(const char* name)
{
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: %s()\n", name);
}

int driverapi_handle(int check)
{
    const int sock = Shared(gKestraneDeviceHandle).load();
    if (sock == -1)
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: invalid device handle (%d)\n", check);
    return sock;
}

bool driverapi_transaction(int sock, std::uint16_t command, const void* request, int requestLength,
                           void* answer, unsigned capacity, unsigned* received)
{
    LibraryLock lock;
    unsigned placed = 0;
    bool failed = false;
    bool markSeen = false;

    // The handle is checked again under the lock: closeDeviceDriver closes the socket only under
    // the lock and after it has cleared the handle, so a stale descriptor is never used.
    if (sock < 0 || sock != Shared(gKestraneDeviceHandle).load()) {
        if (received)
            *received = 0;
        return false;
    }
    if (answer == nullptr)
        capacity = 0;

    DiscardStaleInput(sock);

    ClientMessageHeader header;
    header.command = command;
    header.length = (request != nullptr && requestLength > 0) ? static_cast<std::uint32_t>(requestLength) : 0;

    // Send: a small payload shares the header's write, a longer one follows in a second write.
    if (header.length <= SMALL_REQUEST_MAX) {
        std::uint8_t message[ClientMessageHeader::SIZE + SMALL_REQUEST_MAX];
        header.Encode(message);
        if (header.length)
            std::memcpy(message + ClientMessageHeader::SIZE, request, header.length);
        const int total = static_cast<int>(ClientMessageHeader::SIZE + header.length);
        if (net_send(sock, message, total, 0) != total) {
            driverapi_syserror("driverapi: Can't send small message");
            failed = true;
        }
    } else {
        std::uint8_t head[ClientMessageHeader::SIZE];
        header.Encode(head);
        if (net_send(sock, head, sizeof head, 1) != static_cast<int>(sizeof head)) {
            driverapi_syserror("driverapi: can't send header");
            failed = true;
        } else if (net_send(sock, request, requestLength, 0) != requestLength) {
            driverapi_syserror("driverapi: can't send data payload");
            failed = true;
        }
    }

    // Answer header, until all eight bytes are in.
    std::uint8_t head[ClientMessageHeader::SIZE];
    ClientMessageHeader reply;
    if (!failed) {
        unsigned got = 0;
        while (got < sizeof head) {
            if (!WaitForAnswer(sock, markSeen, "driverapi: wait error %d")) {
                failed = true;
                break;
            }
            const int n = net_recv(sock, head + got, static_cast<int>(sizeof head - got));
            if (n <= 0) {
                failed = true;
                break;
            }
            got += static_cast<unsigned>(n);
        }
        if (got < sizeof head && !markSeen) {
            driverapi_log(LOG_LEVEL_ERROR, "driverapi: wanted to read %d bytes, %d bytes left\n",
                          static_cast<int>(sizeof head), static_cast<int>(sizeof head - got));
            driverapi_syserror("driverapi: can't receive response header");
        }
        if (!failed) {
            reply = ClientMessageHeader::Decode(head);
            if (reply.magic != HEADER_MAGIC)
                driverapi_log(LOG_LEVEL_ERROR, "driverapi: bad header magic 0x%04x\n", reply.magic);
        }
    }

    // An answer to another request is not ours: it is consumed whole and the exchange fails.
    bool foreign = false;
    if (!failed && reply.command != command) {
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: answer 0x%04x does not match request 0x%04x\n",
                      reply.command, command);
        foreign = true;
        capacity = 0;
    }

    if (!failed && reply.length > 0) {
        // Payload, straight into the caller's buffer.
        const std::uint32_t wanted = reply.length < capacity ? reply.length : capacity;
        auto* place = static_cast<std::uint8_t*>(answer);
        while (placed < wanted) {
            if (!WaitForAnswer(sock, markSeen, "driverapi: Wait error %d\n")) {
                failed = true;
                break;
            }
            const std::uint32_t rest = wanted - placed;
            const int chunk = rest > 0x40000000u ? 0x40000000 : static_cast<int>(rest);
            const int n = net_recv(sock, place + placed, chunk);
            if (n < 0)
                driverapi_syserror("driverapi: can't receive response data");
            if (n <= 0)
                break;
            placed += static_cast<unsigned>(n);
        }
        if (!failed && placed < wanted) {
            // The connection ended inside the answer: what arrived is not the whole answer.
            driverapi_log(LOG_LEVEL_DEBUG | LOG_LEVEL_ERROR,
                          "driverapi: %d of %d bytes left when transfer ended\n",
                          static_cast<int>(wanted - placed), static_cast<int>(reply.length));
            failed = true;
        }

        // Drain the surplus through the same wait, so that an abort mark inside it ends the
        // exchange instead of blocking.
        if (!failed && reply.length > placed) {
            std::uint32_t surplus = reply.length - placed;
            driverapi_log(LOG_LEVEL_DEBUG, "driverapi: dummy sink (%d bytes cmd 0x%04x)\n",
                          static_cast<int>(surplus), reply.command);
            std::uint8_t sink[DISCARD_CHUNK];
            while (surplus > 0) {
                if (!WaitForAnswer(sock, markSeen, "driverapi: Wait error %d\n")) {
                    failed = true;
                    break;
                }
                const int n = net_recv(sock, sink, static_cast<int>(surplus < sizeof sink ? surplus : sizeof sink));
                if (n <= 0) {
                    driverapi_syserror("driverapi: recv() dummy sink");
                    failed = true;
                    break;
                }
                surplus -= static_cast<std::uint32_t>(n);
            }
        }
    }

    if (foreign)
        failed = true;
    if (failed)
        placed = 0;
    if (received)
        *received = placed;
    return !failed;
}

extern "C" {

KESTRANE_API bool openDeviceDriver(void)
{
    std::FILE* unset = nullptr;
    Shared(log_fd).compare_exchange_strong(unset, stdout);
    driverapi_trace("openDeviceDriver");
    pthread_mutex_lock(&gOpenCloseLock);
    bool open = Shared(gKestraneDeviceHandle).load() != -1;
    if (!open) {
        const int sock = net_connect(s_server_name, Shared(s_server_port).load());
        Shared(gKestraneDeviceHandle).store(sock);
        open = sock != -1;
    }
    pthread_mutex_unlock(&gOpenCloseLock);
    return open;
}

KESTRANE_API bool closeDeviceDriver(void)
{
    driverapi_trace("closeDeviceDriver");
    pthread_mutex_lock(&gOpenCloseLock);
    const int sock = Shared(gKestraneDeviceHandle).exchange(-1);
    if (sock != -1) {
        // Wake every exchange that waits on the connection, let the polling thread see the
        // closed driver and end, and close the socket once no exchange can use it.
        shutdown(sock, SHUT_RDWR);
        driverapi_wake_poller();
        driverapi_stop_poller_for_close();
        LibraryLock lock;
        net_shutdown(sock);
    }
    pthread_mutex_unlock(&gOpenCloseLock);
    return sock != -1;
}

} // extern "C"
