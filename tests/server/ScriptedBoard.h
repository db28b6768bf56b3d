// A scripted board peer for link and transaction tests: listens on 127.0.0.1 (an ephemeral
// port), takes one control connection at a time, hands each request to a script and writes
// what the script answers, each write after its own delay, so that a test can answer out of
// order, late, in pieces or with garbage.
#pragma once

#include "support/ByteBuilders.h"
#include "support/SocketIo.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Plays a board's control connection from a script, so a test decides what is answered and when. A
// reader thread accepts one connection at a time, records each complete request and passes it to
// the script; the writes it returns join a queue, ordered by due time, that a writer thread sends.
// Unsolicited bytes from push() take the same queue. The script, the requests seen and the queue
// share mutex_, while the socket's lifetime has its own conn_mutex_, so a slow send does not hold
// up the reader. Dropping a connection just shuts the socket down; the reader then closes it and
// accepts the next.
class ScriptedBoard {
public:
    using Bytes = quarlo_test::Bytes;
    struct Request {
        uint8_t procedure;
        uint8_t sequence;
        Bytes payload;
    };
    struct Write {
        int delay_ms;  // after the request arrived
        Bytes bytes;
        bool close_after = false;
    };
    using Script = std::function<std::vector<Write>(const Request&)>;

    ScriptedBoard()
    {
        listen_fd_ = quarlo_test::ListenLoopback(4, &port_);
        if (listen_fd_ < 0)
            throw std::runtime_error("scripted board: no listening socket");
        // Set before the threads start, so no lock is needed here.
        script_ = answer_ok;
        reader_ = std::thread([this] { run_reader(); });
        writer_ = std::thread([this] { run_writer(); });
    }

    ~ScriptedBoard()
    {
        stop_ = true;
        {
            // The writer tests stop_ while holding this mutex. Notifying under it means the writer
            // either sees stop_ or is already waiting, so the wake-up is not lost.
            std::lock_guard<std::mutex> lock(mutex_);
            cond_.notify_all();
        }
        shutdown(listen_fd_, SHUT_RDWR);
        drop_connection();
        reader_.join();
        writer_.join();
        // Closed after the join, because until then the reader may still use this descriptor in
        // accept4.
        close(listen_fd_);
    }

    int port() const { return port_; }

    // The reader holds mutex_ while it runs the script, so once this returns the old script is no
    // longer running. For the same reason a script must not call set_script, push, requests or
    // clear_requests on this board: it would lock mutex_ twice.
    void set_script(Script s)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        script_ = std::move(s);
    }

    // Every request seen, in order of arrival.
    std::vector<Request> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    void clear_requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.clear();
    }
    int connections() const { return accepted_.load(); }
    bool connected() const { return conn_.load() >= 0; }

    // Writes bytes on the current connection now (unsolicited messages, garbage).
    void push(const Bytes& bytes, int delay_ms = 0)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), bytes, false});
        cond_.notify_all();
    }

    // Ends the current connection; the reader closes the socket.
    void drop_connection()
    {
        // The reader closes the socket under this mutex, so fd cannot be closed and its number
        // reused between the load and the shutdown.
        std::lock_guard<std::mutex> lock(conn_mutex_);
        int fd = conn_.load();
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
    }

    static Bytes message(uint8_t proc, uint8_t seq, const Bytes& payload)
    {
        // An 8-byte header with the payload length big-endian in bytes 4 and 5: 300 bytes give 1
        // and 44. A payload above 65535 bytes does not fit the field.
        Bytes b(8 + payload.size(), 0);
        b[0] = proc;
        b[1] = seq;
        b[4] = uint8_t(payload.size() >> 8);
        b[5] = uint8_t(payload.size());
        std::copy(payload.begin(), payload.end(), b.begin() + 8);
        return b;
    }

    // Default script: status 0 and the fields a well-behaved board gives.
    static std::vector<Write> answer_ok(const Request& r)
    {
        Bytes p{0};
        // Procedure 25 gets the status byte and a zero 32-bit word; procedure 1 gets the status
        // byte, then 1 and 60000 (0xEA60) as big-endian words.
        if (r.procedure == 25)
            p = {0, 0, 0, 0, 0};
        else if (r.procedure == 1)
            p = {0, 0, 0, 0, 1, 0, 0, 0xEA, 0x60};
        return {{0, message(r.procedure, r.sequence, p)}};
    }

private:
    struct Pending {
        std::chrono::steady_clock::time_point at;
        Bytes bytes;
        bool close_after;
    };

    void run_reader()
    {
        while (!stop_) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (stop_)
                    return;
                // Keeps an accept that fails again and again from spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            {
                // Writes still queued for the previous connection are dropped before the new one
                // is published in conn_, where they could reach the wrong peer.
                std::lock_guard<std::mutex> lock(mutex_);
                queue_.clear();
            }
            conn_.store(fd);
            ++accepted_;
            for (;;) {
                uint8_t h[8];
                if (!quarlo_test::ReceiveAll(fd, h, 8))
                    break;
                Request r{h[0], h[1], Bytes(size_t((h[4] << 8) | h[5]))};
                if (!r.payload.empty() && !quarlo_test::ReceiveAll(fd, r.payload.data(), r.payload.size()))
                    break;
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(r);
                // One time for the whole answer: delays of 0 and 50 ms count from the same moment,
                // not from each other.
                auto now = std::chrono::steady_clock::now();
                for (Write& w : script_(r))
                    queue_.push_back({now + std::chrono::milliseconds(w.delay_ms), std::move(w.bytes), w.close_after});
                cond_.notify_all();
            }
            std::lock_guard<std::mutex> lock(conn_mutex_);
            conn_.store(-1);
            close(fd);
        }
    }

    void run_writer()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (queue_.empty()) {
                cond_.wait(lock);
                continue;
            }
            auto first = queue_.begin();
            // The strict comparison keeps the first of several writes due at the same time, so
            // equal delays go out in the order they were queued.
            for (auto it = queue_.begin(); it != queue_.end(); ++it)
                if (it->at < first->at)
                    first = it;
            const auto due = first->at;  // the queue may grow while waiting
            if (std::chrono::steady_clock::now() < due) {
                cond_.wait_until(lock, due);
                continue;
            }
            Pending p = std::move(*first);
            queue_.erase(first);
            lock.unlock();
            {
                std::lock_guard<std::mutex> send_lock(conn_mutex_);
                int fd = conn_.load();
                if (fd >= 0 && !p.bytes.empty())
                    send(fd, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
            }
            // Outside the block above, because drop_connection locks conn_mutex_ itself.
            if (p.close_after)
                drop_connection();
            lock.lock();
        }
    }

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> conn_{-1};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::mutex conn_mutex_;  // the connection's socket lives while it is held
    std::condition_variable cond_;
    Script script_;
    std::vector<Request> seen_;
    std::vector<Pending> queue_;
    std::thread reader_, writer_;
};
