// Board link: control and data connections of the five board slots, message sending, and the
// receiver thread that reassembles each board's messages on its own so that one board that
// stalls or talks garbage cannot hold back the others.
#include "server/primary_link.h"

#include "server/dml.h"
#include "server/primary_log.h"
#include "server/primary_trx.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Where the receiver stands in a board's current message.
struct Reassembly {
    // Collected byte by byte if need be, because one read may end anywhere inside the header;
    // nothing in it is interpreted before it is complete.
    uint8_t header[BOARD_HEADER_SIZE];
    int header_got = 0;
    uint32_t length = 0;    // announced payload length
    // Dropped bytes count too, otherwise the end of a message longer than the payload area could
    // not be found.
    uint32_t payload_got = 0;  // payload bytes read (stored or dropped)
    // Time of the last bytes received; the stall deadline runs from here and matters only while
    // in_message() holds.
    Clock::time_point last_progress;
    // One header byte is enough to start a message. Between messages this is false, so a board may
    // stay silent for any length of time without being closed as stalled.
    bool in_message() const { return header_got > 0; }
    void reset() { header_got = 0, length = 0, payload_got = 0; }
};

// One board's connections and receive state. Where both mutexes are needed, slot_mutex comes
// before send_mutex, as in close_control. primary_link_send takes only send_mutex, so a send that
// blocks does not keep the receiver from reading.
struct Slot {
    char address[LINK_ADDRESS_TEXT] = {0};
    int control_port = BOARD_CONTROL_PORT;
    int data_port = BOARD_DATA_PORT;
    int index = 0;
    // Atomic so that primary_link_is_up and the building of the poll set can read it without a
    // lock; -1 means closed.
    std::atomic<int> control{-1};
    int data = -1;  // guarded by g_data_mutex
    int max_transmit = BOARD_MAX_MESSAGE;
    // Counts the payload alone, whereas max_transmit above includes the header.
    int max_receive_payload = BOARD_MAX_PAYLOAD;
    // Held by the receiver while it reads and hands on a message, and by whoever closes the
    // control socket.
    std::mutex slot_mutex;
    // Serialises sends; a socket is closed only with it held, after a shutdown has ended any
    // send in progress.
    std::mutex send_mutex;
    // Receiver-side state (under slot_mutex).
    Reassembly rx;
    // Payload bytes are read straight into it; finish_message fills in the header fields.
    // primary_trx_incoming gets a pointer to it, and the board's next message overwrites it.
    BoardMessage message;
    // Repeated failures are logged once, not at every attempt: a connect that fails like the
    // one before it, and a connection the board closes again soon after it was made.
    std::atomic<bool> connect_failing{false};
    std::atomic<bool> closing_early{false};
    std::atomic<long long> connected_at_ms{0};  // steady clock, of the current control connection
};

// Never released: the receiver thread runs until the process ends.
Slot* const g_slots = new Slot[LINK_SLOTS];
// Boards in use. primary_link_connect and primary_link_is_up refuse boards beyond it; the other
// calls accept any slot.
std::atomic<int> g_count{0};
// One lock for all slots' data descriptors. data_connect holds it during the whole connection
// attempt, so data calls for other boards wait meanwhile.
std::mutex g_data_mutex;
std::atomic<void (*)(int)> g_down_handler{nullptr};
std::atomic<int> g_stall_ms{LINK_STALL_TIMEOUT_MS};
std::once_flag g_thread_once;
int g_wake[2] = {-1, -1};

// The receiver sleeps in poll on a set of sockets and a timeout fixed beforehand; a byte in the
// pipe makes it build both anew. The pipe does not block, and a write refused because it is full
// loses nothing, since the unread bytes already end the poll.
void wake_receiver()
{
    if (g_wake[1] >= 0) {
        char c = 1;
        ssize_t n = write(g_wake[1], &c, 1);
        (void)n;
    }
}

// Closes a slot's control socket. Caller holds slot_mutex.
void close_control(Slot& s)
{
    int fd = s.control.load();
    if (fd < 0)
        return;
    shutdown(fd, SHUT_RDWR);  // ends a send that is blocked on this socket
    {
        // primary_link_send uses the descriptor under this mutex. Closing it without the lock
        // would let the system give the same number to another socket while a send still writes to
        // it.
        std::lock_guard<std::mutex> lock(s.send_mutex);
        close(fd);
        s.control.store(-1);
    }
    // Part of a message from the old connection must not be joined to the first bytes of the next
    // one.
    s.rx.reset();
}

void tell_down(int board)
{
    // Loaded once, so a handler cleared at the same moment cannot turn null between test and call.
    // Callers have released slot_mutex, so the handler can call primary_link_connect without
    // locking it twice.
    if (auto handler = g_down_handler.load())
        handler(board);
}

// The whole or partial message in the slot's reassembly goes through the check; an accepted
// one goes on to the transactions. Caller holds slot_mutex.
void finish_message(Slot& s)
{
    const Reassembly& rx = s.rx;
    BoardMessage& m = s.message;
    int received = rx.header_got;
    if (rx.header_got == BOARD_HEADER_SIZE) {
        m.procedure = rx.header[0];
        m.sequence = rx.header[1];
        m.reserved[0] = rx.header[2];
        m.reserved[1] = rx.header[3];
        m.length = rx.length;
        received += int(rx.payload_got);
    } else {
        // The header is incomplete, so the length is not known; the count in received is below the
        // header size and the check rejects the message on that alone.
        m.length = 0;
    }
    if (primary_link_check_message(s.index, &m, received))
        primary_trx_incoming(s.index, &m);
}

// Reads what is there on one readable control socket. Returns false when the connection is to
// be closed (closed by the board, read error, misframed header). Caller holds slot_mutex.
bool read_available(Slot& s, int fd)
{
    static thread_local uint8_t drop[4096];
    Reassembly& rx = s.rx;
    // At most 64 reads per call, so a board that sends without pause cannot keep the receiver from
    // the others. What is left stays in the socket and the next poll reports it again.
    for (int rounds = 0; rounds < 64; ++rounds) {
        uint8_t* dst;
        size_t want;
        if (rx.header_got < BOARD_HEADER_SIZE) {
            dst = rx.header + rx.header_got;
            want = size_t(BOARD_HEADER_SIZE - rx.header_got);
        } else if (rx.payload_got < uint32_t(s.max_receive_payload)) {
            dst = s.message.payload + rx.payload_got;
            // Stops at the end of this message, so a read never takes bytes of the following one.
            // It is never 0, because a complete message has been reset by then; a zero-length recv
            // would look like a closed connection. With room for 1000 bytes and a length of 1500,
            // 1000 are stored here and 500 dropped below.
            want = std::min<size_t>(rx.length, size_t(s.max_receive_payload)) - rx.payload_got;
        } else {
            dst = drop;  // beyond the payload area: read and dropped
            want = std::min<size_t>(sizeof drop, rx.length - rx.payload_got);
        }
        // The socket itself is blocking, as connect_within leaves it; the flag keeps the receiver
        // from waiting on one board.
        ssize_t n = recv(fd, dst, want, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (rx.in_message())
                finish_message(s);  // logs what was lost
            const long long now_ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
            // The first closure within a second of connecting is logged, further ones are silent
            // until a connection has lasted longer. Closures after 200, 300 and 5000 ms give a
            // line, nothing, and a line again.
            const bool early = now_ms - s.connected_at_ms.load() < 1000;
            const bool repeated = early && s.closing_early.exchange(true);
            if (!early)
                s.closing_early.store(false);
            if (repeated)
                return false;
            if (n < 0)
                primary_syserr("socket: read");
            else
                std::fprintf(stderr, "socket: read: connection closed by board %d\n", s.index);
            return false;
        }
        rx.last_progress = Clock::now();
        if (rx.header_got < BOARD_HEADER_SIZE) {
            rx.header_got += int(n);
            if (rx.header_got < BOARD_HEADER_SIZE)
                continue;
            // primary_link_send writes zeros in these two bytes as well. Other values mean that
            // the stream is out of step, and as nothing marks the start of the next header, only a
            // new connection restores the framing.
            if (rx.header[6] != 0 || rx.header[7] != 0) {
                primary_log(LOG_MOD_LINK, LOG_WARNING | LOG_TRACE,
                            "link: misframed message from %d, closing the connection\n", s.index);
                return false;
            }
            rx.length = board_get_u16(rx.header + 4);
            rx.payload_got = 0;
        } else {
            rx.payload_got += uint32_t(n);
        }
        // Also reached directly after the header, so a message without payload is complete with no
        // further read.
        if (rx.header_got == BOARD_HEADER_SIZE && rx.payload_got == rx.length) {
            finish_message(s);
            rx.reset();
        }
    }
    return true;
}

// Serves all boards from one thread. Each pass rebuilds the poll set from the slots' current
// sockets, so connects and closes made by other threads count from the next pass on.
void receiver()
{
    primary_log(LOG_MOD_LINK, LOG_DEBUG, "Created receiver thread.\n");
    for (;;) {
        pollfd fds[LINK_SLOTS + 1];
        int slot_of[LINK_SLOTS + 1];
        int nfds = 0, open = 0;
        fds[nfds] = {g_wake[0], POLLIN, 0};
        slot_of[nfds++] = -1;
        int timeout = -1;
        const auto now = Clock::now();
        const int stall_ms = g_stall_ms.load();
        for (int i = 0; i < LINK_SLOTS; ++i) {
            int fd = g_slots[i].control.load();
            if (fd < 0)
                continue;
            ++open;
            fds[nfds] = {fd, POLLIN | POLLPRI, 0};
            slot_of[nfds++] = i;
            std::lock_guard<std::mutex> lock(g_slots[i].slot_mutex);
            // The socket was loaded before the lock was taken and may have been replaced since;
            // the reassembly state would then belong to another connection.
            if (g_slots[i].rx.in_message() && g_slots[i].control.load() == fd) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                g_slots[i].rx.last_progress + std::chrono::milliseconds(stall_ms) - now)
                                .count();
                // The conversion cuts off fractions, so 250.6 ms left becomes 250; adding 1 makes
                // poll wake after the deadline instead of just before it. The lower bound 0
                // matters because a negative timeout makes poll wait for ever.
                int ms = int(std::clamp<long long>(left + 1, 0, 60000));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        // With every board connected and no message under way the timeout stays -1, and only a
        // socket or the wake pipe ends the poll.
        if (open < g_count.load())
            timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
        int ready = poll(fds, nfds_t(nfds), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            primary_syserr("socket: select");
            // Keeps a lasting poll error from spinning the thread and flooding the log.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            continue;
        }
        if (fds[0].revents & POLLIN) {
            char buf[64];
            // Emptied completely, since a byte left behind would end the next poll at once.
            // Several wake-ups thus cost one pass.
            while (read(g_wake[0], buf, sizeof buf) > 0) {
            }
        }
        for (int k = 1; k < nfds; ++k) {
            Slot& s = g_slots[slot_of[k]];
            bool lost = false;
            {
                std::lock_guard<std::mutex> lock(s.slot_mutex);
                int fd = s.control.load();
                if (fd != fds[k].fd)
                    continue;  // reconnected meanwhile
                // Tested before the stall, so bytes that arrive just at the deadline still count
                // as progress. Hang-ups and errors take this path too, where recv finds the cause.
                if (fds[k].revents & (POLLIN | POLLPRI | POLLHUP | POLLERR)) {
                    lost = !read_available(s, fd);
                } else if (s.rx.in_message() &&
                           Clock::now() - s.rx.last_progress >= std::chrono::milliseconds(g_stall_ms.load())) {
                    // Until the header is complete the payload length is unknown, so the expected
                    // total is then the header size alone.
                    primary_log(LOG_MOD_LINK, LOG_WARNING | LOG_TRACE,
                                "link: board %d stalled in a message (%d of %d octets), closing the connection\n",
                                s.index, s.rx.header_got + int(s.rx.payload_got),
                                s.rx.header_got == BOARD_HEADER_SIZE ? BOARD_HEADER_SIZE + int(s.rx.length)
                                                                     : BOARD_HEADER_SIZE);
                    lost = true;
                }
                if (lost)
                    close_control(s);
            }
            if (lost) {
                // Called after slot_mutex is released and the socket closed, so that both calls
                // can use link functions that lock the slot.
                primary_trx_board_lost(s.index);
                tell_down(s.index);
            }
        }
    }
}

// Connects fd to addr within the time-out; the socket is left blocking.
bool connect_within(int fd, const sockaddr* addr, socklen_t len, int timeout_ms)
{
    // A plain blocking connect would wait as long as the system chooses. The socket is made
    // non-blocking for the attempt and gets its old flags back on success only; after a failure
    // the caller closes it.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int rc = connect(fd, addr, len);
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A fixed end time, so that polls interrupted by signals do not lengthen the wait.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) {
                errno = ETIMEDOUT;
                return false;
            }
            int n = poll(&p, 1, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                errno = n == 0 ? ETIMEDOUT : errno;
                return false;
            }
            break;
        }
        // A writable socket only says that the attempt has ended; SO_ERROR says whether it
        // succeeded.
        int err = 0;
        socklen_t elen = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) < 0)
            return false;
        if (err != 0) {
            errno = err;
            return false;
        }
        rc = 0;
    }
    if (rc < 0)
        return false;
    return fcntl(fd, F_SETFL, flags) == 0;
}

int open_socket(const char* host, int port, bool tcp, bool log_failures);
bool data_connect(int board, bool tcp, bool only_when_closed);

} // namespace

// Only sets up the slots; connections are made by primary_link_connect. A table that is given must
// have LINK_SLOTS entries whatever the count, because every slot is filled from it.
int primary_link_init(const BoardAddress* table, int count)
{
    // The cast turns a negative count into a very large one, so this single test catches both ends
    // of the range.
    if (unsigned(count) > unsigned(LINK_SLOTS))
        count = LINK_SLOTS;
    dml_set_board_count(count);
    for (int i = 0; i < LINK_SLOTS; ++i) {
        Slot& s = g_slots[i];
        std::lock_guard<std::mutex> lock(s.slot_mutex);
        close_control(s);
        s.index = i;
        s.max_transmit = BOARD_MAX_MESSAGE;
        s.max_receive_payload = BOARD_MAX_PAYLOAD;
        s.address[0] = '\0';
        s.control_port = BOARD_CONTROL_PORT;
        s.data_port = BOARD_DATA_PORT;
        if (table) {
            std::snprintf(s.address, sizeof s.address, "%s", table[i].address);
            s.control_port = table[i].control_port;
            s.data_port = table[i].data_port;
        }
    }
    g_count.store(count);
    // The pipe and the thread are made by the first call and serve all later ones. The pipe comes
    // first because the receiver polls it from its first pass.
    std::call_once(g_thread_once, [] {
        if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) < 0)
            primary_syserr("primary_link: pipe");
        std::thread(receiver).detach();
    });
    wake_receiver();
    return 0;
}

void primary_link_set_down_handler(void (*handler)(int board)) { g_down_handler.store(handler); }

void primary_link_set_stall_timeout(int ms)
{
    g_stall_ms.store(ms > 0 ? ms : LINK_STALL_TIMEOUT_MS);
    // Without this a poll already waiting would keep the deadline computed from the old value.
    wake_receiver();
}

// Replaces the board's control connection. Returns 0 when connected, -4 for a board outside the
// count and -7 when it cannot be reached.
int primary_link_connect(int board)
{
    if (board < 0 || board >= g_count.load())
        return -4;
    Slot& s = g_slots[board];
    bool was_open;
    {
        std::lock_guard<std::mutex> lock(s.slot_mutex);
        was_open = s.control.load() >= 0;
        close_control(s);
    }
    // Transactions of the old connection are ended, but the down handler is not told, since this
    // is a reconnect.
    if (was_open)
        primary_trx_board_lost(board);
    primary_log(LOG_MOD_LINK, LOG_INFO, "Connecting to secondary %d\n", board);
    const bool failing = s.connect_failing.load();
    // Made without slot_mutex, because the attempt may last for the whole connect time-out and the
    // receiver would stand still if it needed the slot.
    int fd = open_socket(s.address, s.control_port, true, !failing);
    s.connect_failing.store(fd < 0);
    if (fd < 0 && !failing)
        primary_log(LOG_MOD_LINK, LOG_INFO, "Secondary %d not reachable; retrying without further messages\n",
                    board);
    if (fd >= 0) {
        s.connected_at_ms.store(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
        // A board that stops reading cannot hold a sender for ever.
        timeval tv{LINK_CONNECT_TIMEOUT_MS / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int one = 1;
        // Sends small messages at once instead of letting TCP hold them back to join them with
        // later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(s.slot_mutex);
        // Cleared before the socket is published, so the receiver starts the new connection at a
        // message header.
        s.rx.reset();
        s.control.store(fd);
    }
    wake_receiver();
    if (fd < 0)
        return -7;
    primary_log(LOG_MOD_LINK, LOG_INFO, "%d connected\n", board);
    return 0;
}

bool primary_link_is_up(int board)
{
    // Only a snapshot: the connection may go down right after, so primary_link_send looks at the
    // socket again under its lock.
    return board >= 0 && board < g_count.load() && g_slots[board].control.load() >= 0;
}

void primary_link_disconnect(int board)
{
    if (board < 0 || board >= LINK_SLOTS)
        return;
    Slot& s = g_slots[board];
    bool was_open;
    {
        std::lock_guard<std::mutex> lock(s.slot_mutex);
        was_open = s.control.load() >= 0;
        close_control(s);
    }
    wake_receiver();
    // Whoever closed the open socket reports the loss, so a second call, or one after the receiver
    // has closed it, reports nothing.
    if (was_open) {
        primary_trx_board_lost(board);
        tell_down(board);
    }
}

// Returns 0 once the whole message is handed to the socket, -3 for a bad board, -2 for a null or
// too long message, and -7 when there is no connection or the send fails.
int primary_link_send(int board, const BoardMessage* m)
{
    if (board < 0 || board >= LINK_SLOTS)
        return -3;
    Slot& s = g_slots[board];
    // The length is compared unsigned first, so the conversion to int after it cannot overflow.
    if (!m || m->length > uint32_t(BOARD_MAX_PAYLOAD) || int(m->length) + BOARD_HEADER_SIZE > s.max_transmit)
        return -2;
    // One buffer per thread, so messages can be put together before the lock is taken.
    static thread_local uint8_t buffer[BOARD_MAX_MESSAGE];
    buffer[0] = m->procedure;
    buffer[1] = m->sequence;
    buffer[2] = m->reserved[0];
    buffer[3] = m->reserved[1];
    board_put_u16(buffer + 4, uint16_t(m->length));
    buffer[6] = buffer[7] = 0;
    std::memcpy(buffer + BOARD_HEADER_SIZE, m->payload, m->length);
    const size_t total = BOARD_HEADER_SIZE + m->length;
    primary_log(LOG_MOD_LINK, LOG_TRACE, "-> %02d: %s (0x%02x)\n", board, primary_proto_name(m->procedure),
                m->procedure);
    bool broken = false;
    {
        // Held until the last byte is out, so that messages from two threads do not mix on the
        // wire.
        std::lock_guard<std::mutex> lock(s.send_mutex);
        int fd = s.control.load();
        if (fd < 0) {
            errno = ENOTCONN;
            primary_syserr("primary_link: send()");
            return -7;
        }
        size_t done = 0;
        while (done < total) {
            // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
            // closed by the board into an error return instead of a SIGPIPE that would end the
            // process.
            ssize_t n = send(fd, buffer + done, total - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (done < total) {
            primary_syserr("primary_link: send()");
            // Half a message on the wire leaves the board out of step: start it afresh.
            broken = done > 0;
            // Only shut down here, because closing needs slot_mutex, which must be taken before
            // send_mutex. The receiver then sees the hang-up, closes the socket and reports the
            // loss. If no byte went out the stream is still in step and the connection stays.
            if (broken)
                shutdown(fd, SHUT_RDWR);
            else
                return -7;
        }
    }
    if (broken) {
        wake_receiver();
        return -7;
    }
    return 0;
}

bool primary_link_data_connect(int board, bool tcp) { return data_connect(board, tcp, false); }

namespace {

// (Re)opens a board's data connection; with only_when_closed an open one is left as it is.
bool data_connect(int board, bool tcp, bool only_when_closed)
{
    if (board < 0 || board >= LINK_SLOTS)
        return false;
    Slot& s = g_slots[board];
    std::lock_guard<std::mutex> lock(g_data_mutex);
    // Checked under the same lock as the connect, so two callers cannot both open a connection.
    if (only_when_closed && s.data >= 0)
        return true;
    if (s.data >= 0) {
        shutdown(s.data, SHUT_RDWR);
        close(s.data);
        s.data = -1;
    }
    primary_log(LOG_MOD_LINK, LOG_TRACE, "primary_link: data connect to %s:%d using %s\n", s.address, s.data_port,
                tcp ? "TCP" : "UDP");
    s.data = primary_link_open_socket(s.address, s.data_port, tcp);
    primary_log(LOG_MOD_LINK, LOG_TRACE, "primary_link: %sconnected to data service at %s\n",
                s.data >= 0 ? "" : "not ", s.address);
    return s.data >= 0;
}

} // namespace

bool primary_link_data_is_open(int board, bool tcp)
{
    if (board < 0 || board >= LINK_SLOTS || !tcp)
        return false;
    std::lock_guard<std::mutex> lock(g_data_mutex);
    return g_slots[board].data >= 0;
}

// The descriptor still belongs to the slot; callers must not close it, and primary_link_data_close
// or a reconnect ends its use.
int primary_link_data_socket(int board)
{
    if (board < 0 || board >= LINK_SLOTS)
        return -1;
    std::lock_guard<std::mutex> lock(g_data_mutex);
    return g_slots[board].data;
}

void primary_link_data_close(int board)
{
    if (board < 0 || board >= LINK_SLOTS)
        return;
    int fd;
    {
        std::lock_guard<std::mutex> lock(g_data_mutex);
        fd = g_slots[board].data;
        // Taken out of the slot under the lock, so of two simultaneous calls only one gets the
        // descriptor to close.
        g_slots[board].data = -1;
    }
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

// The caller owns the returned socket and must close it; -1 means failure.
int primary_link_open_socket(const char* host, int port, bool tcp) { return open_socket(host, port, tcp, true); }

bool primary_link_data_open(int board) { return data_connect(board, true, true); }

namespace {

int open_socket(const char* host, int port, bool tcp, bool log_failures)
{
    addrinfo hints{};
    // Only IPv4 addresses are looked up, and only the first one found is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = tcp ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_protocol = tcp ? IPPROTO_TCP : IPPROTO_UDP;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host ? host : "", service, &hints, &found);
    if (rc != 0 || !found) {
        if (log_failures)
            primary_log(LOG_MOD_LINK, LOG_ERROR, "socket: getaddrinfo error: %s\n", gai_strerror(rc));
        return -1;
    }
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        if (log_failures)
            primary_log(LOG_MOD_LINK, LOG_ERROR, "socket: failed to create socket: %d\n", errno);
        freeaddrinfo(found);
        return -1;
    }
    // For UDP, connect merely fixes the peer address, so success does not show that the board is
    // there.
    bool ok = connect_within(fd, found->ai_addr, found->ai_addrlen, LINK_CONNECT_TIMEOUT_MS);
    freeaddrinfo(found);
    if (!ok) {
        if (log_failures)
            primary_log(LOG_MOD_LINK, LOG_ERROR, "socket: failed to connect\n");
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The order of the tests matters: the length field means something only once the header is
// complete. An overlong message must fail on its length, since received also counts its dropped
// bytes and the last test would let it pass.
bool primary_link_check_message(int board, const BoardMessage* m, int received)
{
    primary_log(LOG_MOD_LINK, LOG_TRACE, "<- %02d: ", board);
    if (received < BOARD_HEADER_SIZE) {
        primary_log(LOG_MOD_LINK, LOG_WARNING | LOG_TRACE, "Discarding too short (%d octets) message.\n", received);
        return false;
    }
    int limit = board >= 0 && board < LINK_SLOTS ? g_slots[board].max_receive_payload : BOARD_MAX_PAYLOAD;
    if (m->length > uint32_t(limit)) {
        primary_log(LOG_MOD_LINK, LOG_WARNING | LOG_TRACE, "Too long message, max rx payload from %d is %d octets.\n",
                    board, limit);
        return false;
    }
    // Reached with a partial payload when the connection ends inside a message: with a length of
    // 100 and 40 payload bytes read, 60 are missing and it is discarded.
    if (received < BOARD_HEADER_SIZE + int(m->length)) {
        primary_log(LOG_MOD_LINK, LOG_WARNING | LOG_TRACE, "Expected %d octets, got %d, discarding.\n",
                    BOARD_HEADER_SIZE + int(m->length), received);
        return false;
    }
    return true;
}
