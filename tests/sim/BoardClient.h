// A small test-side client of a simulated board: builds request bytes by hand and reads
// messages off the control and data connections, with deadlines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/ByteBuilders.h"

namespace simtest {

using quarlo_test::Be32;
using quarlo_test::Bytes;
using quarlo_test::Cat;

// Each byte is widened to 32 bits before it is shifted, so a top byte of 0x80 or more cannot run
// into the sign bit of an int. The bytes 0, 0, 1, 44 give 300.
inline uint32_t getBe32(const Bytes& b, size_t at) {
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) |
           uint32_t(b.at(at + 3));
}

// The header bytes other than the length are kept as received, so a test can check them. The
// length survives only as the payload's size.
struct Message {
    uint8_t proc = 0, seq = 0;
    uint8_t reserved[2] = {0, 0};
    uint8_t tail[2] = {0, 0};
    Bytes payload;
};

// Owns one socket. Copying is deleted because two owners would close the same descriptor, perhaps
// after the system had given its number to another socket.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    // Connects, retrying for a while (the simulator may be binding).
    bool connect(const std::string& addr, uint16_t port, int timeoutMs = 2000) {
        close();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The body runs before the deadline is looked at, so a timeout of 0 still makes one
        // attempt, which tryConnect relies on.
        do {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
            ::close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // One connection attempt; false when refused.
    bool tryConnect(const std::string& addr, uint16_t port) { return connect(addr, port, 0); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

    // MSG_NOSIGNAL turns a write to a closed peer into a false result instead of a SIGPIPE that
    // would end the test program. A partial send also counts as failure.
    bool sendRaw(const Bytes& b) {
        return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == ssize_t(b.size());
    }
    // Header by hand: proc, seq, 0, 0, length (big-endian), 0, 0; then the payload.
    bool request(uint8_t proc, uint8_t seq, const Bytes& payload = {}) {
        // The length has two bytes, so a payload may hold at most 65535. For 300 bytes they are 1
        // and 44.
        Bytes m = {proc, seq, 0, 0, uint8_t(payload.size() >> 8), uint8_t(payload.size()), 0, 0};
        m.insert(m.end(), payload.begin(), payload.end());
        return sendRaw(m);
    }
    // Exactly n bytes within the deadline.
    bool readExact(uint8_t* p, size_t n, int timeoutMs) {
        // One deadline covers all n bytes, so a peer that trickles them cannot stretch the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (n > 0) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now()).count());
            if (left < 0) return false;
            pollfd pf{fd_, POLLIN, 0};
            if (::poll(&pf, 1, left) <= 0) return false;
            ssize_t r = ::recv(fd_, p, n, 0);
            // Bytes taken before a close or timeout are gone from the stream, so the next read
            // would not start at a message header.
            if (r <= 0) return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    // Header and payload each get the full timeout, so a call can take nearly twice timeoutMs.
    bool read(Message& m, int timeoutMs = 2000) {
        uint8_t h[8];
        if (!readExact(h, 8, timeoutMs)) return false;
        m.proc = h[0];
        m.seq = h[1];
        m.reserved[0] = h[2];
        m.reserved[1] = h[3];
        m.tail[0] = h[6];
        m.tail[1] = h[7];
        size_t len = (size_t(h[4]) << 8) | h[5];
        m.payload.assign(len, 0);
        return len == 0 || readExact(m.payload.data(), len, timeoutMs);
    }
    // The answer to (proc, seq), skipping unsolicited messages (sequence 0) into `others`.
    bool answer(uint8_t proc, uint8_t seq, Message& m, std::vector<Message>* others = nullptr,
                int timeoutMs = 2000) {
        // The timeout starts again for each message. One that differs in proc or seq is set aside
        // whatever its sequence number, or dropped when others is null.
        for (;;) {
            if (!read(m, timeoutMs)) return false;
            if (m.proc == proc && m.seq == seq) return true;
            if (others) others->push_back(m);
        }
    }
    // Request and its answer in one.
    bool call(uint8_t proc, uint8_t seq, const Bytes& payload, Message& m,
              std::vector<Message>* others = nullptr) {
        return request(proc, seq, payload) && answer(proc, seq, m, others);
    }
    // True when the peer closes within the time.
    bool closedByPeer(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t buf[4096];
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now()).count());
            if (left < 0) return false;
            pollfd pf{fd_, POLLIN, 0};
            if (::poll(&pf, 1, left) <= 0) return false;
            // Pending data is read and discarded, since the close shows only behind it. A reset
            // counts as closed too.
            ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) return true;
        }
    }
    // Nothing arrives within the time.
    bool quiet(int timeoutMs) {
        // A close by the peer also makes the socket readable, so true means silent and still open.
        pollfd pf{fd_, POLLIN, 0};
        return ::poll(&pf, 1, timeoutMs) == 0;
    }

private:
    int fd_ = -1;
};

}  // namespace simtest
