// Board transactions: sequence numbers, the pending list, deadlines on the monotonic clock and
// the handling of every message that arrives from a board.
#include "server/primary_trx.h"

#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// One mutex guards the pending list and every request's done flag: the receiver finds, removes,
// marks and signals a request under it, and a waiter that times out removes itself under it, so
// a request is never touched after its waiter released it.
std::mutex g_list_mutex;
BoardRequest* g_pending = nullptr;

std::mutex g_sequence_mutex;
unsigned g_sequence = 0;

uint8_t next_sequence()
{
    std::lock_guard<std::mutex> lock(g_sequence_mutex);
    g_sequence = g_sequence >= 255 ? 1 : g_sequence + 1;
    return uint8_t(g_sequence);
}

// Caller holds g_list_mutex.
void append(BoardRequest* r)
{
    r->next = nullptr;
    BoardRequest** p = &g_pending;
    while (*p)
        p = &(*p)->next;
    *p = r;
}

// Caller holds g_list_mutex. True when the request was in the list.
bool unlink(BoardRequest* r)
{
    for (BoardRequest** p = &g_pending; *p; p = &(*p)->next) {
        if (*p == r) {
            *p = r->next;
            r->next = nullptr;
            return true;
        }
    }
    return false;
}

void log_indication(int board, const BoardMessage* m)
{
    size_t size = std::min<size_t>(m->length, BOARD_MAX_PAYLOAD);
    const uint8_t* text = m->payload;
    // Boards that send status, type, file and line first: only the text part is printed.
    if (size >= 5 && m->payload[0] == 0) {
        text += 5;
        size -= 5;
    }
    while (size && (text[size - 1] == '\n' || text[size - 1] == '\r' || text[size - 1] == '\0'))
        --size;
    std::string t = board_text_escaped(text, size, false);
    primary_log(LOG_MOD_TRX, LOG_DEBUG, "* DBG%02d:%s\n", board, t.c_str());
}

} // namespace

int primary_trx_init()
{
    std::lock_guard<std::mutex> lock(g_sequence_mutex);
    g_sequence = 0;
    return 0;
}

BoardRequest* primary_trx_new_request(int board)
{
    BoardRequest* r = new (std::nothrow) BoardRequest;
    if (r)
        r->board = board;
    return r;
}

int primary_trx(BoardRequest* request, int timeout_ms)
{
    int result = primary_trx_keep(request, timeout_ms);
    delete request;
    return result;
}

int primary_trx_keep(BoardRequest* request, int timeout_ms)
{
    if (!request)
        return -1;
    const int board = request->board;
    request->message.sequence = next_sequence();
    request->done = false;
    request->result = 0;
    {
        std::lock_guard<std::mutex> lock(g_list_mutex);
        append(request);
    }
    // The answer may arrive before the wait starts: it then finds the request in the list and
    // sets its done flag, which the wait sees.
    int sent = primary_link_send(board, &request->message);
    if (sent != 0) {
        {
            std::lock_guard<std::mutex> lock(g_list_mutex);
            unlink(request);
        }
        primary_log(LOG_MOD_TRX, LOG_ERROR | LOG_TRACE, "primary_trx: Can't send to secondary %d (result=%d)\n",
                    board, sent);
        return sent;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 1);
    int result = 0;
    {
        std::unique_lock<std::mutex> lock(g_list_mutex);
        while (!request->done) {
            if (request->answered.wait_until(lock, deadline) == std::cv_status::timeout && !request->done)
                break;
        }
        if (!request->done) {
            unlink(request);
            result = -5;
        } else {
            result = request->result;
        }
    }
    if (result == -5)
        primary_log(LOG_MOD_TRX, LOG_ERROR, "primary_trx: Time-out waiting for response from %d\n", board);
    else if (result != 0)
        primary_log(LOG_MOD_TRX, LOG_ERROR, "primary_trx: Connection to %d lost while waiting\n", board);
    return result;
}

void primary_trx_board_lost(int board)
{
    std::lock_guard<std::mutex> lock(g_list_mutex);
    BoardRequest** p = &g_pending;
    while (*p) {
        BoardRequest* r = *p;
        if (r->board == board) {
            *p = r->next;
            r->next = nullptr;
            r->result = -7;
            r->done = true;
            r->answered.notify_one();
        } else {
            p = &r->next;
        }
    }
}

void primary_trx_incoming(int board, const BoardMessage* m)
{
    if (!m)
        return;
    if (BoardRecord* r = dml_lock_board(board)) {
        primary_proto_decode(m, r);
        dml_unlock_board();
    }
    {
        std::lock_guard<std::mutex> lock(g_list_mutex);
        for (BoardRequest* r = g_pending; r; r = r->next) {
            if (r->board == board && r->message.sequence == m->sequence && r->message.procedure == m->procedure) {
                unlink(r);
                // The waiter gets its own copy of the answer.
                r->message.procedure = m->procedure;
                r->message.sequence = m->sequence;
                r->message.reserved[0] = m->reserved[0];
                r->message.reserved[1] = m->reserved[1];
                r->message.length = std::min<uint32_t>(m->length, BOARD_MAX_PAYLOAD);
                std::memcpy(r->message.payload, m->payload, r->message.length);
                r->result = 0;
                r->done = true;
                r->answered.notify_one();
                return;
            }
        }
    }
    switch (m->procedure) {
    case PROC_LOG_INDICATION:
        log_indication(board, m);
        break;
    case PROC_TRIG:
        dml_set_trig_source(-1, board);
        dml_set_trig_status(1);
        break;
    case PROC_EVENT: {
        uint32_t bits = 0;
        bool fresh = false;
        if (BoardRecord* r = dml_lock_board(board)) {
            bits = r->event_bits;
            fresh = r->event_status == 0;
            dml_unlock_board();
        }
        if (!fresh)
            break;  // a malformed event carries no bits
        primary_log(LOG_MOD_TRX, LOG_INFO, "Event %08x => arm=%d, trig=%d, sample=%d, relay=%d\n", bits,
                    int(bits & 1), int((bits >> 1) & 1), int((bits >> 2) & 1), int((bits >> 3) & 1));
        dml_set_sampling_state((bits & SECONDARY_EVENT_SAMPLE) ? 1 : 0);
        dml_set_arm_state((bits & SECONDARY_EVENT_ARM) ? 1 : 0);
        dml_set_relay_state((bits & SECONDARY_EVENT_RELAY) ? 1 : 0);
        break;
    }
    default:
        break;
    }
}
