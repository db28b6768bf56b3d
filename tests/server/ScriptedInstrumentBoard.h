// A whole measurement board played by a script, for the server's fault tests: the control
// connection (through ScriptedBoard) answers the initialisation as a well-behaved board of its
// type, keeps the arm state and reports it in the status word, announces each transfer; the data
// connection (a listener of its own) sends the transfer's frames. Switches make it misbehave: it
// does not arm, shows ARM regardless, answers status polls with an error, sends more bytes than
// it announced, or sends the last transfer again on a new data connection. Every sample tells
// the board, the transfer, the slot and the frame apart.
#pragma once

#include "ScriptedBoard.h"

#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_phy_control.h"
#include "server/primary_trx.h"
#include "server/ps.h"

#include "support/ByteBuilders.h"
#include "support/Eventually.h"
#include "support/SocketIo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class ScriptedInstrumentBoard {
public:
    using Bytes = ScriptedBoard::Bytes;
    enum class StatusAnswer { Word, Error };

    // tag: a number 0..9 that the board's samples carry.
    ScriptedInstrumentBoard(int tag, bool trigger, int channels)
        : tag_(tag), trigger_(trigger), channels_(channels)
    {
        data_listener_ = quarlo_test::ListenLoopback(4, &data_port_);
        if (data_listener_ < 0 || pipe(wake_) != 0)
            throw std::runtime_error("scripted instrument board: no data listener");
        fcntl(data_listener_, F_SETFL, fcntl(data_listener_, F_GETFL, 0) | O_NONBLOCK);
        control_.set_script([this](const ScriptedBoard::Request& r) { return answer(r); });
        acceptor_ = std::thread([this] { accept_data(); });
        sender_ = std::thread([this] { send_data(); });
    }
    ~ScriptedInstrumentBoard()
    {
        control_.set_script(ScriptedBoard::answer_ok);  // the script uses what goes below
        stop_ = true;
        ssize_t n = write(wake_[1], "x", 1);
        (void)n;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cond_.notify_all();
        }
        acceptor_.join();
        sender_.join();
        close(data_listener_);
        close(wake_[0]);
        close(wake_[1]);
        if (data_ >= 0)
            close(data_);
    }

    int control_port() const { return control_.port(); }
    int data_port() const { return data_port_; }
    ScriptedBoard& control() { return control_; }

    // Switches.
    std::atomic<bool> arms{true};          // an arm request arms it
    std::atomic<bool> shows_arm{false};    // its status word shows ARM whatever it was told
    std::atomic<StatusAnswer> status_answer{StatusAnswer::Word};
    std::atomic<int> extra_bytes{0};       // sent after the announced bytes of a transfer
    std::atomic<bool> refuses_transfer{false};  // answers the transfer start with an error
    // Once: a new data connection gets the last transfer's frames again, a moment after it
    // was made and ahead of any new transfer.
    std::atomic<bool> repeats_on_new_connection{false};
    std::atomic<int> send_pieces{1};       // a transfer goes out in this many pieces...
    std::atomic<int> piece_pause_ms{0};    // ...with this pause between them

    // Transfers announced so far; the frames of transfer t carry t.
    int transfers() const { return transfers_.load(); }
    int data_connections() const { return data_connections_.load(); }

    // The sample of slot `slot` in frame `frame` of transfer t.
    int32_t sample(int transfer, int slot, int frame) const
    {
        return int32_t(transfer * 10000000 + tag_ * 1000000 + slot * 50000 + frame % 50000);
    }

private:
    static Bytes with_status(const Bytes& body)
    {
        Bytes p{0};
        p.insert(p.end(), body.begin(), body.end());
        return p;
    }

    std::vector<ScriptedBoard::Write> answer(const ScriptedBoard::Request& r)
    {
        using quarlo_test::Be32;
        using quarlo_test::Cat;
        Bytes payload{0};
        switch (r.procedure) {
        case 1:  // protocol version
            payload = with_status(Cat({Be32(1), Be32(60000)}));
            break;
        case 2:  // info: variant (board type), versions, three empty texts
            payload = with_status(Cat({Be32(trigger_ ? 1 : 2), Be32(0x100), Be32(0x200), Be32(0x300), Bytes{0, 0, 0}}));
            break;
        case 8: {  // channel info: no interval table, the channels, none bad
            Bytes body = Cat({Be32(524288), Be32(524288 * 12), Be32(0xFF800000u), Be32(0x007FFFFF), Be32(0),
                              Be32(uint32_t(channels_))});
            for (int c = 0; c < channels_; ++c)
                body = Cat({body, Be32(0)});
            payload = with_status(body);
            break;
        }
        case 35:  // input properties
            payload = with_status(Bytes{0, 0, 0});
            break;
        case 40:  // configuration text: none (default calibration)
            payload = Bytes{1, 2};
            break;
        case 17:  // sample count
            if (r.payload.size() >= 4)
                frames_ = uint32_t(r.payload[0]) << 24 | uint32_t(r.payload[1]) << 16 | uint32_t(r.payload[2]) << 8 |
                          uint32_t(r.payload[3]);
            break;
        case 28:  // arm
            if (r.payload.size() >= 9)
                armed_ = r.payload[8] != 0 && arms.load();
            break;
        case 25:  // status
            if (status_answer.load() == StatusAnswer::Error)
                payload = Bytes{1, 5};
            else
                payload = with_status(Be32(armed_.load() || shows_arm.load() ? 0x01u : 0u));
            break;
        case 12:  // transfer start
            if (refuses_transfer.load()) {
                payload = Bytes{1, 4};
            } else {
                const uint32_t bytes = 48u * frames_.load();
                payload = with_status(Be32(bytes));
                queue_transfer(++transfers_);
            }
            break;
        default:
            break;
        }
        return {{0, ScriptedBoard::message(r.procedure, r.sequence, payload)}};
    }

    // The frames of a transfer as the board sends them: 12 little-endian i32 slots each.
    Bytes frames_of(int transfer, uint32_t frames) const
    {
        std::vector<uint32_t> values(size_t(frames) * 12);
        for (uint32_t k = 0; k < frames; ++k)
            for (int slot = 0; slot < 12; ++slot) {
                uint32_t v = uint32_t(sample(transfer, slot, int(k)));
                if constexpr (std::endian::native == std::endian::big)
                    v = __builtin_bswap32(v);
                values[size_t(k) * 12 + size_t(slot)] = v;
            }
        Bytes out(values.size() * 4);
        std::memcpy(out.data(), values.data(), out.size());
        return out;
    }

    // The frames are made by the sender, after the answer has gone out.
    void queue_transfer(int transfer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A data connection the server made before it asked for the transfer is taken first:
        // the frames go out on the newest one.
        accept_pending();
        jobs_.push_back(
            {nullptr, transfer, frames_.load(), size_t(std::max(0, extra_bytes.load())), {}, data_connections_.load()});
        cond_.notify_all();
    }

    // Takes every connection waiting on the data listener; the newest replaces the one before.
    // Caller holds mutex_.
    void accept_pending()
    {
        for (;;) {
            int fd = accept4(data_listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            timeval tv{3, 0};  // a server that stops reading does not hold the sender for ever
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            if (data_ >= 0)
                close(data_);
            data_ = fd;
            ++data_connections_;
            if (last_ && repeats_on_new_connection.exchange(false)) {
                jobs_.push_front({last_, 0, 0, 0, std::chrono::steady_clock::now() + std::chrono::milliseconds(20),
                                  data_connections_.load()});
                cond_.notify_all();
            }
        }
    }

    void accept_data()
    {
        while (!stop_) {
            pollfd fds[2] = {{data_listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) <= 0 || stop_)
                continue;
            std::lock_guard<std::mutex> lock(mutex_);
            accept_pending();
        }
    }

    struct Job {
        std::shared_ptr<const Bytes> bytes;  // null: made from transfer and frames when it is sent
        int transfer = 0;
        uint32_t frames = 0;
        size_t extra = 0;
        std::chrono::steady_clock::time_point not_before;
        int connection = 0;  // the data connection it goes out on (by number); a later one never
    };

    void send_data()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (jobs_.empty() || data_ < 0) {
                cond_.wait_for(lock, std::chrono::milliseconds(20));
                continue;
            }
            // The frames of every queued transfer are made first, so that queued jobs go out
            // back to back.
            auto unmade = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.bytes; });
            if (unmade != jobs_.end()) {
                const int transfer = unmade->transfer;
                const uint32_t frames = unmade->frames;
                lock.unlock();
                auto bytes = std::make_shared<const Bytes>(frames_of(transfer, frames));
                lock.lock();
                for (Job& j : jobs_)
                    if (!j.bytes && j.transfer == transfer)
                        j.bytes = bytes;
                last_ = bytes;
                continue;
            }
            if (std::chrono::steady_clock::now() < jobs_.front().not_before) {
                cond_.wait_until(lock, jobs_.front().not_before);
                continue;
            }
            Job job = jobs_.front();
            jobs_.pop_front();
            if (job.connection != data_connections_.load())
                continue;  // its connection is gone: the transfer it belonged to has ended
            int fd = dup(data_);
            lock.unlock();
            const Bytes& b = *job.bytes;
            const int pieces = std::max(1, send_pieces.load());
            const size_t piece = (b.size() + size_t(pieces) - 1) / size_t(pieces);
            bool ok = true;
            for (size_t at = 0; ok && at < b.size(); at += piece) {
                ok = quarlo_test::SendAll(fd, b.data() + at, std::min(piece, b.size() - at));
                if (ok && at + piece < b.size() && piece_pause_ms.load() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(piece_pause_ms.load()));
            }
            if (ok && job.extra > 0) {
                const Bytes extra(job.extra, 0x5A);
                quarlo_test::SendAll(fd, extra.data(), extra.size());
            }
            close(fd);
            lock.lock();
        }
    }

    const int tag_;
    const bool trigger_;
    const int channels_;
    ScriptedBoard control_;
    int data_listener_ = -1;
    int data_port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<uint32_t> frames_{0};
    std::atomic<int> transfers_{0};
    std::atomic<int> data_connections_{0};
    std::mutex mutex_;  // data_, jobs_, last_
    std::condition_variable cond_;
    int data_ = -1;
    std::deque<Job> jobs_;
    std::shared_ptr<const Bytes> last_;
    std::thread acceptor_, sender_;
};

namespace quarlo_test {

// The server's board side and client server for these boards, in board order (null: a board
// whose address nobody answers), after dml_init; true when every reachable board runs.
inline bool StartServerWithBoards(const std::vector<ScriptedInstrumentBoard*>& boards)
{
    BoardAddress table[LINK_SLOTS] = {};
    const int count = int(boards.size());
    int unused_port = 0;
    const int unused = ListenLoopback(1, &unused_port);  // a port that refuses once closed
    close(unused);
    for (int b = 0; b < LINK_SLOTS; ++b) {
        std::snprintf(table[b].address, sizeof table[b].address, "127.0.0.1");
        const bool reachable = b < count && boards[size_t(b)];
        table[b].control_port = reachable ? boards[size_t(b)]->control_port() : unused_port;
        table[b].data_port = reachable ? boards[size_t(b)]->data_port() : unused_port;
    }
    dml_set_board_count(count);
    primary_link_init(table, count);
    primary_trx_init();
    if (primary_phy_init() != count || ps_start() != 0)
        return false;
    return Eventually(
        [&] {
            for (int b = 0; b < count; ++b)
                if (boards[size_t(b)] && primary_phy_control(b)->state.load() != PHY_RUNNING)
                    return false;
            return true;
        },
        10000);
}

}  // namespace quarlo_test
