// Data transfer of primary_phy: after a shot every board announces its byte count on the control
// connection and sends its frames on its data connection; one transfer thread receives all
// boards at once, straight into one buffer per board.
#include "server/primary_phy_transfer.h"

#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_buffer.h"
#include "server/primary_log.h"
#include "server/primary_phy_control.h"
#include "server/primary_proto.h"
#include "server/primary_trx.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One board's part of a transfer. Its receive buffer is kept from one transfer to the next (sized
// and touched when a shot is set up), so that no transfer waits for fresh memory.
struct TransferSink {
    int board = 0;
    KeptBuffer buffer;               // kept; grows, never shrinks
    bool taking_part = false;        // this transfer receives into the buffer
    std::size_t write = 0;           // write position in the buffer
    std::uint32_t total = 0;         // bytes the board announced
    std::uint32_t missing = 0;       // bytes still to come
    std::uint32_t counter = 0;       // bytes since the last progress line
    timeval start{};                 // wall clock, for the rate line
    timeval done{};
    // The transfer's own duplicate of the board's data socket (-1 none), open from the set-up to
    // the stop: a board link that reopens the data connection meanwhile never leaves the thread
    // reading a socket number that already stands for another connection, and bytes beyond the
    // announced count are seen until the stream has gone out.
    int sock = -1;
    bool overflow = false;           // the board sent more than it announced
    Clock::time_point last_byte{};   // for the inactivity time-out
    bool asked = false;              // the board may be sending its frames (it accepted the start)

    // Ends this transfer's part; the buffer stays.
    void reset()
    {
        if (sock >= 0)
            close(sock);
        sock = -1;
        taking_part = false;
        write = 0;
        total = missing = counter = 0;
        start = done = timeval{};
        overflow = false;
        last_byte = {};
        asked = false;
    }
    // A buffer of at least `bytes`, every page touched; false without memory.
    bool reserve(std::size_t bytes) { return buffer.reserve(bytes); }
};

// State, claim, abort flag, count and shape are guarded by the mutex. The sinks are written by
// the set-up before the start, by the thread between start and end, and read by the requester
// after the end; the state changes under the mutex order those phases.
struct TransferControl {
    std::mutex mutex;
    std::condition_variable wake;  // the thread waits here for a start
    std::condition_variable done;  // the requester waits here for the end, a set-up for a preparation
    int state = TRANSFER_IDLE;
    bool claimed = false;  // from the beginning of a set-up until its stop has cleaned up
    bool preparing = false;  // the buffers are being sized for the next shot (claimed meanwhile)
    bool abort = false;
    int count = 0;
    int sample_count = 0;
    int lead_in = 0;
    TransferSink sinks[DML_BOARD_SLOTS];
};

// Never released: the transfer thread waits on it until the process ends.
TransferControl& g_transfer = *new TransferControl;
std::mutex& g_mutex = g_transfer.mutex;
std::condition_variable& g_wake = g_transfer.wake;
std::condition_variable& g_done = g_transfer.done;
int& g_state = g_transfer.state;
bool& g_claimed = g_transfer.claimed;
bool& g_preparing = g_transfer.preparing;
// A transfer is set up or running (for the status polls, which must not take the mutex).
std::atomic<bool> g_active{false};
bool& g_abort = g_transfer.abort;
int& g_count = g_transfer.count;
int& g_sample_count = g_transfer.sample_count;
int& g_lead_in = g_transfer.lead_in;
TransferSink (&g_sinks)[DML_BOARD_SLOTS] = g_transfer.sinks;
std::once_flag g_thread_once;
std::atomic<int> g_timeout_ms{TRANSFER_INACTIVITY_TIMEOUT_MS};


// Reads and drops whatever already waits on a data socket. The bytes dropped, or -1 when the
// board closed the connection or it failed.
long long drain(int sock)
{
    static thread_local std::uint8_t scrap[65536];
    long long dropped = 0;
    for (;;) {
        ssize_t n = recv(sock, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) {
            dropped += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return dropped;
        return -1;
    }
}

int duplicate(int sock) { return sock >= 0 ? fcntl(sock, F_DUPFD_CLOEXEC, 0) : -1; }

// Waits up to ms for bytes on a data connection that nobody asked for; the bytes dropped, or -1
// when the board closed the connection.
long long stray_within(int sock, int ms)
{
    pollfd p{sock, POLLIN, 0};
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return 0;
        const int ready = poll(&p, 1, int(left));
        if (ready > 0) {
            const long long dropped = drain(sock);
            if (dropped != 0)
                return dropped;
        } else if (ready < 0 && errno != EINTR) {
            return 0;
        }
    }
}

// The board's data connection, reopened when it is closed, and free of bytes of an earlier
// transfer: a connection with stray bytes (a board that sent more than it announced) or one the
// board closed is opened afresh. A connection opened here must stay quiet for a moment before
// the transfer is asked for: a board that sends an earlier transfer again on a new connection
// does so at once. A duplicate of its socket, or -1 when it cannot be had.
int open_data_connection(int board)
{
    bool fresh = false;
    if (!primary_link_data_is_open(board, true)) {
        primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Transfer setup, data re-connect required for board %d\n", board);
        primary_link_data_open(board);  // the board's control thread may be opening it too
        fresh = true;
    }
    int sock = duplicate(primary_link_data_socket(board));
    for (int attempt = 0; sock >= 0 && attempt < 3; ++attempt) {
        long long stray = drain(sock);
        if (stray == 0 && fresh)
            stray = stray_within(sock, TRANSFER_QUIET_MS);
        if (stray == 0)
            break;
        if (stray > 0)
            primary_log(LOG_MOD_CONTROL, LOG_WARNING,
                        "phy: %lld stray bytes on the data connection of board %d dropped, re-connecting\n", stray,
                        board);
        else
            primary_log(LOG_MOD_CONTROL, LOG_WARNING,
                        "phy: data connection of board %d closed by the board, re-connecting\n", board);
        close(sock);
        sock = -1;
        if (attempt == 2)
            break;  // a board that keeps sending what nobody asked for takes no part
        primary_link_data_connect(board, true);
        sock = duplicate(primary_link_data_socket(board));
        fresh = true;
    }
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Transfer setup, sink=%p, connected=%d for board %d\n",
                static_cast<void*>(&g_sinks[board]), sock >= 0 ? 1 : 0, board);
    return sock;
}

// Asks the board for its transfer; true with the byte count it announced. sending: whether the
// board may be sending its frames now (it accepted the start, or its answer did not come in time).
bool request_transfer(int board, std::uint32_t* bytes, bool* sending)
{
    *sending = false;
    BoardRequest* r = primary_trx_new_request(board);
    if (!r) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Can't send transfer start request.\n");
        return false;
    }
    primary_proto_build_start_transfer(&r->message);
    std::unique_ptr<BoardRequest> request(r);
    int rc = primary_trx_keep(r, BOARD_ANSWER_TIMEOUT_MS);
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: Begin data transfer from %d = %d\n", board, rc);
    *sending = rc == -5;
    if (rc != 0) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Can't send transfer start request.\n");
        return false;
    }
    // The count comes from this request's own answer.
    int status = 0;
    if (!primary_proto_check_answer(&r->message, 4, 4, &status)) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Board %d refused the transfer start (status %d).\n",
                    board, status);
        return false;
    }
    *bytes = board_get_u32(r->message.payload + 1);
    *sending = true;
    return true;
}

// Tells a board to stop sending the frames of a transfer.
void stop_board_transfer(int board)
{
    BoardRequest* r = primary_trx_new_request(board);
    if (!r)
        return;
    primary_proto_build_stop_transfer(&r->message);
    int rc = primary_trx(r, BOARD_ANSWER_TIMEOUT_MS);
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: Stop data transfer from %d = %d\n", board, rc);
}

void log_progress(int count)
{
    bool due = false;
    for (int b = 0; b < count; ++b)
        due = due || g_sinks[b].counter > 16383;
    if (!due)
        return;
    std::string line = "phy: transfer: ";
    char part[64];
    for (int b = 0; b < count; ++b) {
        TransferSink& s = g_sinks[b];
        if (s.sock < 0)
            std::snprintf(part, sizeof part, "%d:done ", b);
        else
            std::snprintf(part, sizeof part, "%d:%u/%u ", b, s.total - s.missing, s.total);
        line += part;
        while (s.counter > 16384)
            s.counter -= 16384;
    }
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "%s\n", line.c_str());
}

bool abort_requested()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_abort;
}

// Reads what waits on the socket of a board whose announced bytes are all in: any byte more is an
// overflow. False when there is nothing more to watch (the board closed, or overflowed).
bool watch_for_extra(TransferSink& s)
{
    std::uint8_t scrap[4096];
    ssize_t n = recv(s.sock, scrap, sizeof scrap, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (n > 0) {
        s.overflow = true;
        primary_log(LOG_MOD_CONTROL, LOG_INFO | LOG_ERROR,
                    "phy: Board %d sent more than the %u bytes it announced; its data are not taken\n", s.board,
                    s.total);
    }
    return false;
}

// Receives until every board's bytes are in, or no board with bytes missing is left to wait
// for, or the transfer is aborted. Boards that are complete are watched meanwhile for bytes
// beyond their count.
void receive_all(int count)
{
    const auto idle_limit = std::chrono::milliseconds(g_timeout_ms.load());
    bool watched[DML_BOARD_SLOTS] = {};
    for (int b = 0; b < count; ++b)
        watched[b] = g_sinks[b].taking_part && g_sinks[b].sock >= 0;
    while (!abort_requested()) {
        pollfd fds[DML_BOARD_SLOTS];
        int sink_of[DML_BOARD_SLOTS];
        int n = 0;
        bool receiving = false;
        int timeout_ms = 1000;
        const auto now = Clock::now();
        for (int b = 0; b < count; ++b) {
            TransferSink& s = g_sinks[b];
            if (!watched[b])
                continue;
            if (s.missing > 0) {
                const auto idle = now - s.last_byte;
                if (idle >= idle_limit) {
                    primary_log(LOG_MOD_CONTROL, LOG_INFO | LOG_ERROR,
                                "phy: No data from board %d for %d ms, %u of %u bytes missing; giving up\n", b,
                                int(idle_limit.count()), s.missing, s.total);
                    watched[b] = false;
                    continue;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle_limit - idle).count() + 1;
                timeout_ms = int(std::min<long long>(timeout_ms, left));
                receiving = true;
            }
            fds[n] = {s.sock, POLLIN | POLLPRI, 0};
            sink_of[n++] = b;
        }
        if (!receiving)
            break;
        int ready = poll(fds, nfds_t(n), timeout_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            primary_syserr("phy: transfer thread select()");
            std::lock_guard<std::mutex> lock(g_mutex);
            g_abort = true;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLPRI | POLLERR | POLLHUP | POLLNVAL)))
                continue;
            const int b = sink_of[k];
            TransferSink& s = g_sinks[b];
            if (s.missing == 0) {
                watched[b] = watch_for_extra(s);
                continue;
            }
            ssize_t got = recv(s.sock, s.buffer.data() + s.write, s.missing, MSG_DONTWAIT);
            if (got > 0) {
                s.write += std::size_t(got);
                s.missing -= std::uint32_t(got);
                s.counter += std::uint32_t(got);
                s.last_byte = Clock::now();
                if (s.missing == 0) {
                    gettimeofday(&s.done, nullptr);
                    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Got all data for board %d\n", s.board);
                }
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (got < 0)
                primary_syserr("phy: transfer thread recv()");
            primary_log(LOG_MOD_CONTROL, LOG_INFO | LOG_ERROR,
                        "phy: Data connection of board %d ended with %u of %u bytes missing\n", s.board, s.missing,
                        s.total);
            watched[b] = false;
        }
        log_progress(count);
    }
}

// A board whose announced bytes are all in and nothing more so far: true unless bytes beyond
// its count wait on its data connection now (then it is marked as overflowed).
bool still_clean(TransferSink& s)
{
    if (!s.taking_part || s.missing > 0 || s.overflow)
        return false;
    std::uint8_t extra;
    if (s.sock >= 0 && recv(s.sock, &extra, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        s.overflow = true;
        primary_log(LOG_MOD_CONTROL, LOG_INFO | LOG_ERROR,
                    "phy: Board %d sent more than the %u bytes it announced; its data are not taken\n", s.board,
                    s.total);
        return false;
    }
    return true;
}

// The end of a transfer: incomplete data connections are closed (their bytes must never become
// the first frames of the next shot); a board that sent more than it announced fails the
// transfer as well. The sockets of complete boards stay open until the stop.
void finish(int count)
{
    bool failed = false;
    for (int b = 0; b < count; ++b) {
        TransferSink& s = g_sinks[b];
        if (!s.taking_part)
            continue;
        if (s.missing > 0) {
            failed = true;
            primary_link_data_close(b);
            if (s.sock >= 0)
                close(s.sock);
            s.sock = -1;
        } else if (!still_clean(s)) {
            failed = true;
        }
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = failed ? TRANSFER_FAILED : TRANSFER_COMPLETED;
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Data transfer %s\n", failed ? "failed" : "completed");
    for (int b = 0; b < count; ++b) {
        const TransferSink& s = g_sinks[b];
        if (!s.taking_part || s.missing > 0)
            continue;
        double seconds = double(s.done.tv_sec - s.start.tv_sec) + double(s.done.tv_usec - s.start.tv_usec) / 1e6;
        seconds = std::max(seconds, 0.001);
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Got all data from board %d; %.1fkb/s\n", b,
                    double(s.total) / seconds / 1024.0);
    }
    g_done.notify_all();
}

void transfer_thread()
{
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Transfer thread created\n");
    for (;;) {
        int count;
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            g_wake.wait(lock, [] { return g_state == TRANSFER_RUNNING; });
            count = g_count;
        }
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Transfer thread woken up\n");
        receive_all(count);
        finish(count);
    }
}

} // namespace

void primary_phy_transfer_init()
{
    std::call_once(g_thread_once, [] { std::thread(transfer_thread).detach(); });
}

void primary_phy_transfer_set_timeout(int ms) { g_timeout_ms.store(ms > 0 ? ms : TRANSFER_INACTIVITY_TIMEOUT_MS); }

int primary_phy_transfer_setup(int count)
{
    if (count < 0 || count > DML_BOARD_SLOTS) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Invalid secondary count.\n");
        return -2;
    }
    primary_phy_transfer_init();
    const int sample_count = dml_get_buffer_size();
    const int lead_in = dml_get_lead_in();
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_done.wait(lock, [] { return !g_preparing; });  // a short wait: the buffers are being sized
        if (g_state != TRANSFER_IDLE || g_claimed) {
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Transfer already in progress.\n");
            return -3;
        }
        g_claimed = true;
        g_active.store(true);
        g_abort = false;
        g_count = count;
        g_sample_count = sample_count;
        g_lead_in = lead_in;
    }
    // Every board sends frames of 12 slots for the lead-in and the window; no other count is
    // taken, whatever the board announces.
    const long long expected = (long long)TRANSFER_FRAME_BYTES * ((long long)lead_in + (long long)sample_count);
    for (TransferSink& s : g_sinks)
        s.reset();
    for (int b = 0; b < count; ++b) {
        TransferSink& s = g_sinks[b];
        s.board = b;
        // A board still being initialised gets its settings and its data connection first: its
        // control thread would otherwise reopen the data connection under this transfer.
        primary_phy_wait_initialised(b, TRANSFER_INIT_WAIT_MS);
        int sock = open_data_connection(b);
        if (sock < 0) {
            primary_syserr("primary_phy: primary_link_connect()");
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Couldn't connect to secondary %d\n", b);
            continue;
        }
        std::uint32_t bytes = 0;
        bool taking_part = request_transfer(b, &bytes, &s.asked);
        if (taking_part) {
            primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: %d bytes to transfer from %d\n", int(bytes), b);
            if ((long long)bytes != expected) {
                primary_log(LOG_MOD_CONTROL, LOG_ERROR,
                            "primary_phy: Board %d announced %u bytes, %lld expected; refused.\n", b, bytes, expected);
                taking_part = false;
            }
        }
        if (taking_part && !s.reserve(bytes)) {
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Can't allocate data transfer memory.\n");
            taking_part = false;
        }
        if (!taking_part) {
            // Whatever the board may still send must not reach the next transfer.
            close(sock);
            primary_link_data_close(b);
            continue;
        }
        primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "primary_phy: Allocated memory, ready to receive from %d\n", b);
        s.sock = sock;
        s.taking_part = true;
        s.write = 0;
        s.total = s.missing = bytes;
        s.counter = 0;
    }
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Transfer setup OK\n");
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = TRANSFER_SET_UP;
    return 0;
}

void primary_phy_transfer_prepare(int count)
{
    count = std::clamp(count, 0, int(DML_BOARD_SLOTS));
    const std::size_t bytes =
        std::size_t(TRANSFER_FRAME_BYTES) * (std::size_t(std::max(0, dml_get_lead_in())) +
                                             std::size_t(std::max(0, dml_get_buffer_size())));
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_claimed)
            return;  // a transfer runs: its set-up sizes what it needs
        g_claimed = true;
        g_preparing = true;
    }
    for (int b = 0; b < count; ++b)
        if (!g_sinks[b].reserve(bytes))
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Can't allocate data transfer memory.\n");
    std::lock_guard<std::mutex> lock(g_mutex);
    g_claimed = false;
    g_preparing = false;
    g_done.notify_all();
}

int primary_phy_transfer_start()
{
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: About to start a data transfer\n");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state != TRANSFER_SET_UP) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Transfer not setup properly.\n");
        return -1;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    const auto mono = Clock::now();
    for (TransferSink& s : g_sinks) {
        s.start = now;
        s.last_byte = mono;
    }
    g_state = TRANSFER_RUNNING;
    g_wake.notify_all();
    return 0;
}

int primary_phy_transfer_wait()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_state < TRANSFER_RUNNING) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Data transfer not started.\n");
        return -1;
    }
    g_done.wait(lock, [] { return g_state == TRANSFER_COMPLETED || g_state == TRANSFER_FAILED || g_state == TRANSFER_IDLE; });
    return 0;
}

int primary_phy_transfer_result(int board, const std::uint8_t** buffer, std::uint32_t* bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state != TRANSFER_COMPLETED && g_state != TRANSFER_FAILED) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Data transfer has not completed.\n");
        return -3;
    }
    if (board < 0 || board >= g_count) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Invalid secondary.\n");
        return -2;
    }
    const TransferSink& s = g_sinks[board];
    if (buffer)
        *buffer = s.taking_part ? s.buffer.data() : nullptr;
    if (bytes)
        *bytes = s.total;
    return 0;
}

std::uint32_t primary_phy_transfer_received(int board)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (board < 0 || board >= g_count || !g_sinks[board].taking_part)
        return 0;
    return g_sinks[board].total - g_sinks[board].missing;
}

bool primary_phy_transfer_board_whole(int board)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if ((g_state != TRANSFER_COMPLETED && g_state != TRANSFER_FAILED) || board < 0 || board >= g_count)
        return false;
    const TransferSink& s = g_sinks[board];
    return s.taking_part && s.missing == 0 && !s.overflow;
}

bool primary_phy_transfer_still_clean()
{
    // Bytes that follow a board's count closely (a board that sends an earlier transfer ahead of
    // this one) are waited for until its connection has been quiet for a moment; a long shot
    // has taken longer than that to stream already. The wait is made without the transfer's
    // mutex: the sockets stay open until the stop, which only the requester (the caller) makes.
    int count = 0;
    int socks[DML_BOARD_SLOTS];
    Clock::time_point quiet_until[DML_BOARD_SLOTS];
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_state != TRANSFER_COMPLETED && g_state != TRANSFER_FAILED)
            return false;
        count = g_count;
        for (int b = 0; b < count; ++b) {
            TransferSink& s = g_sinks[b];
            if (!still_clean(s))
                return false;
            socks[b] = s.sock;
            quiet_until[b] = s.last_byte + std::chrono::milliseconds(TRANSFER_QUIET_MS);
        }
    }
    for (int b = 0; b < count; ++b) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(quiet_until[b] - Clock::now()).count();
        if (left > 0 && socks[b] >= 0) {
            pollfd p{socks[b], POLLIN, 0};
            poll(&p, 1, int(left) + 1);
        }
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int b = 0; b < count; ++b)
        if (!still_clean(g_sinks[b]))
            return false;
    return true;
}

bool primary_phy_transfer_active() { return g_active.load(); }

void primary_phy_transfer_shape(int* sample_count, int* lead_in)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (sample_count)
        *sample_count = g_sample_count;
    if (lead_in)
        *lead_in = g_lead_in;
}

bool primary_phy_transfer_all_ready()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_claimed || g_state == TRANSFER_IDLE)
        return false;
    for (int b = 0; b < g_count; ++b)
        if (!g_sinks[b].taking_part)
            return false;
    return true;
}

int primary_phy_transfer_stop()
{
    struct Ended {
        bool asked, whole;
    } ended[DML_BOARD_SLOTS];
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        if (g_state == TRANSFER_RUNNING) {
            // The thread writes into the buffers until it ends.
            g_abort = true;
            g_done.wait(lock, [] { return g_state != TRANSFER_RUNNING; });
        }
        for (int b = 0; b < DML_BOARD_SLOTS; ++b) {
            TransferSink& s = g_sinks[b];
            ended[b] = {s.asked, s.taking_part && s.missing == 0 && !s.overflow};
            s.reset();
        }
        g_state = TRANSFER_IDLE;
    }
    // A board that was asked for its frames and did not deliver exactly them (refused, failed,
    // sent more, or never received) may still be sending: it is told to stop before its data
    // connection is closed, so that none of those bytes can become the first frames of the next
    // transfer, whichever connection the board uses then.
    for (int b = 0; b < DML_BOARD_SLOTS; ++b) {
        if (ended[b].asked && !ended[b].whole) {
            stop_board_transfer(b);
            primary_link_data_close(b);
        }
    }
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG | LOG_WARNING, "primary_phy: Transfer stopped.\n");
    // A shot whose every board delivered is safe from here on; after a failed one the boards stay
    // watched, so that the board that went away is named.
    bool whole = true;
    for (int b = 0; b < DML_BOARD_SLOTS; ++b)
        whole = whole && (!ended[b].asked || ended[b].whole);
    if (whole)
        primary_phy_transfer_ended();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_claimed = false;
    g_active.store(false);
    return 0;
}

int primary_phy_transfer_state()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state;
}
