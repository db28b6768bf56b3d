// TCP client functions of the kestrane library: connect, send, receive, close, and the wait that
// notices the sample stream's out-of-band failure mark, skips the stream bytes in front of it and
// consumes it.
#include <cerrno>
#include <cstdio>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ClientProtocol.h"
#include "driver/driverapi.h"

namespace {

// Bytes in front of the urgent mark are thrown away here; only used under the library lock.
unsigned char gDiscard[DISCARD_CHUNK];

} // namespace

extern "C" {

KESTRANE_API int net_connect(const char* host, int port)
{
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host, service, &hints, &result);
    if (rc != 0 || result == nullptr) {
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: getaddrinfo error: %s\n", gai_strerror(rc));
        if (result)
            freeaddrinfo(result);
        return -1;
    }

    int sock = socket(result->ai_family, result->ai_socktype | SOCK_CLOEXEC, result->ai_protocol);
    if (sock < 0) {
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: failed to create socket: %d\n", sock);
        freeaddrinfo(result);
        return -1;
    }
    int c;
    do {
        c = connect(sock, result->ai_addr, result->ai_addrlen);
    } while (c < 0 && errno == EINTR);
    if (c < 0) {
        driverapi_syserror("driverapi: failed to connect");
        close(sock);
        sock = -1;
    } else {
        // A request in two writes (header, then payload) must not wait for the server's
        // delayed acknowledgement of the header.
        const int on = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    freeaddrinfo(result);
    return sock;
}

KESTRANE_API int net_shutdown(int sock)
{
    return close(sock);
}

KESTRANE_API int net_send(int sock, const void* buf, int len, int /*more*/)
{
    if (len < 0)
        return -1;
    ssize_t n;
    do {
        n = send(sock, buf, static_cast<size_t>(len), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

KESTRANE_API int net_recv(int sock, void* buf, int len)
{
    if (len < 0)
        return -1;
    ssize_t n;
    do {
        n = recv(sock, buf, static_cast<size_t>(len), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

KESTRANE_API int net_wait(int sock, int wantUrgent)
{
    if (sock < 0) {
        // poll would skip a negative descriptor and wait for ever.
        errno = EBADF;
        driverapi_syserror("driverapi: select()");
        return -1;
    }
    pollfd p{};
    p.fd = sock;
    p.events = static_cast<short>(POLLIN | (wantUrgent ? POLLPRI : 0));
    int rc;
    do {
        rc = poll(&p, 1, -1);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        driverapi_syserror("driverapi: select()");
        return -1;
    }
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        driverapi_syserror("driverapi: select()");
        return -1;
    }
    if (wantUrgent && (p.revents & POLLPRI)) {
        driverapi_log(LOG_LEVEL_DEBUG | LOG_LEVEL_INFO, "driverapi: OOB mark received\n");
        for (;;) {
            const int atMark = sockatmark(sock);
            if (atMark != 0)
                break; // at the mark, or the query failed
            const int n = net_recv(sock, gDiscard, sizeof gDiscard);
            if (n <= 0) {
                // The stream ended before the mark: nothing is left to wait for.
                driverapi_syserror("driverapi: recv() before the OOB mark");
                return -1;
            }
            driverapi_log(LOG_LEVEL_DEBUG, "driverapi: Discarding %d bytes\n", n);
        }
        ssize_t m;
        do {
            m = recv(sock, gDiscard, sizeof gDiscard, MSG_OOB);
        } while (m < 0 && errno == EINTR);
        return 2;
    }
    return 1;
}

} // extern "C"
