// How fast the board simulator streams a full shot: five boards of 480000 samples plus the
// lead-in (5 x 23.28 MB), against plain loopback TCP sending the same bytes from memory in the
// same run. Prints the ratio; a ratio near 1 means the shot streams at loopback speed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "sim/BoardSimulator.h"

namespace {

// Puts the simulator and a plain TCP sender through the same receive loop and divides their times.
// main connects a control and a data socket per board, sends the settings, fires one trigger and
// waits until recording ends; only then is the shot requested, twice, with a reference run before
// and after. All four runs share receiveAll, the byte count and one set of buffers, so the times
// differ by the sending side.
constexpr int kBoards = 5;
constexpr uint32_t kFrames = 480000 + 5000;
// 485000 frames x 48 bytes = 23280000. receiveAll stops at exactly this count, so it has to match
// what a board sends for kFrames: with fewer bytes the poll times out, and surplus bytes would be
// read as the start of the next run.
constexpr size_t kBytes = size_t(kFrames) * 48;
const char* kFirst = "127.0.9.2";  // away from a running instrument's 127.0.0.x boards

using bench::Clock;
using bench::Seconds;

// Takes the port in host order. The caller owns the returned descriptor; a failed connect gives
// -1.
int connectTo(const std::string& addr, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Receives `bytes` on every socket at once, as the server's transfer thread does.
bool receiveAll(const std::vector<int>& fds, size_t bytes, std::vector<std::vector<uint8_t>>& bufs) {
    std::vector<size_t> got(fds.size(), 0);
    size_t done = 0;
    while (done < fds.size()) {
        std::vector<pollfd> p;
        std::vector<size_t> idx;
        // Finished sockets leave the poll set. A reference sender closes after its last byte, so
        // its socket would stay readable and the next recv would return 0, failing the whole run.
        for (size_t i = 0; i < fds.size(); ++i)
            if (got[i] < bytes) {
                p.push_back({fds[i], POLLIN, 0});
                idx.push_back(i);
            }
        // The 10 s limit applies to each wait, not to the transfer: it expires only when no
        // unfinished socket has anything to report.
        if (::poll(p.data(), p.size(), 10000) <= 0) return false;
        for (size_t j = 0; j < p.size(); ++j) {
            if (!p[j].revents) continue;
            size_t i = idx[j];
            ssize_t r = ::recv(fds[i], bufs[i].data() + got[i], bytes - got[i], 0);
            if (r <= 0) return false;
            got[i] += size_t(r);
            if (got[i] == bytes) ++done;
        }
    }
    return true;
}

double reference(std::vector<std::vector<uint8_t>>& bufs) {
    // Plain loopback: one sender thread per connection, writing a ready buffer.
    int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    sa.sin_port = 0;
    inet_pton(AF_INET, "127.0.9.1", &sa.sin_addr);
    ::bind(ls, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(ls, kBoards);
    socklen_t len = sizeof sa;
    getsockname(ls, reinterpret_cast<sockaddr*>(&sa), &len);
    std::vector<int> clients;
    // These connects finish before any accept because the kernel completes them in the listen
    // backlog, which holds kBoards.
    for (int i = 0; i < kBoards; ++i) clients.push_back(connectTo("127.0.9.1", ntohs(sa.sin_port)));
    std::vector<uint8_t> source(kBytes, 0x11);
    auto t0 = Clock::now();
    std::vector<std::thread> senders;
    for (int i = 0; i < kBoards; ++i) {
        int fd = ::accept(ls, nullptr, nullptr);
        senders.emplace_back([fd, &source] {
            size_t pos = 0;
            while (pos < source.size()) {
                ssize_t w = ::send(fd, source.data() + pos, std::min<size_t>(source.size() - pos, 1 << 18), MSG_NOSIGNAL);
                if (w <= 0) break;
                pos += size_t(w);
            }
            ::close(fd);
        });
    }
    bool ok = receiveAll(clients, kBytes, bufs);
    // Taken before the joins, so thread teardown is not counted.
    double s = Seconds(Clock::now() - t0);
    for (auto& t : senders) t.join();
    for (int fd : clients) ::close(fd);
    ::close(ls);
    return ok ? s : -1;
}

void sendRequest(int fd, uint8_t proc, uint8_t seq, const std::vector<uint8_t>& payload) {
    // Eight header bytes, with the payload size big-endian in bytes 4 and 5: a 4-byte payload
    // gives 0, 4. Only 16 bits are sent, so a payload may not exceed 65535 bytes.
    std::vector<uint8_t> m = {proc, seq, 0, 0, uint8_t(payload.size() >> 8), uint8_t(payload.size()), 0, 0};
    m.insert(m.end(), payload.begin(), payload.end());
    ::send(fd, m.data(), m.size(), MSG_NOSIGNAL);
}

double simulated(const std::vector<int>& ctl, const std::vector<int>& data,
                 std::vector<std::vector<uint8_t>>& bufs) {
    auto t0 = Clock::now();
    // Every board gets its request before any data is read, so the streams overlap as the
    // reference's do.
    for (size_t b = 0; b < ctl.size(); ++b) sendRequest(ctl[b], 12, 100, {});
    bool ok = receiveAll(data, kBytes, bufs);
    return ok ? Seconds(Clock::now() - t0) : -1;
}

}  // namespace

int main() {
  bench::PrintConditions("one receiving thread per board connection; boardsim is a process of its own");
    boardsim::SimOptions opt;
    opt.firstAddress = kFirst;
    opt.maxRecordSeconds = 0.1;
    opt.boards.assign(kBoards, boardsim::BoardPlan{});
    boardsim::BoardSimulator sim(opt);
    std::string err;
    if (!sim.start(&err)) {
        std::fprintf(stderr, "boardsim_stream: %s\n", err.c_str());
        return 1;
    }
    std::vector<int> ctl, data;
    for (int b = 0; b < kBoards; ++b) {
        ctl.push_back(connectTo(sim.boardAddress(b), opt.controlPort));
        data.push_back(connectTo(sim.boardAddress(b), opt.dataPort));
        if (ctl.back() < 0 || data.back() < 0) {
            std::fprintf(stderr, "boardsim_stream: cannot connect to board %d\n", b);
            return 1;
        }
        sendRequest(ctl[size_t(b)], 9, 1, {0});
        const uint32_t n = kFrames;
        // Big-endian frame count: 485000 goes out as 00 07 66 88.
        sendRequest(ctl[size_t(b)], 17, 2, {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    }
    // No replies are read here, so fixed pauses give the boards time to act on the requests before
    // the next step.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sendRequest(ctl[0], 28, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.fireTrigger();
    while (sim.recording()) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Filled with zeros here, so the first timed run does not pay for touching new memory.
    std::vector<std::vector<uint8_t>> bufs(kBoards, std::vector<uint8_t>(kBytes));
    const double ref = reference(bufs);
    const double first = simulated(ctl, data, bufs);   // frames generated on request
    const double again = simulated(ctl, data, bufs);   // the same shot once more
    const double ref2 = reference(bufs);
    // The faster reference is the divisor, so a disturbed one cannot flatter the simulator: 0.06 s
    // against 0.05 s and 0.07 s gives 1.20.
    const double best = std::min(ref, ref2);
    std::printf("5 boards x %zu bytes\n", kBytes);
    // The literal 5 has to follow kBoards. 5 x 23280000 bytes in 0.1 s print as 1164 MB/s.
    std::printf("loopback reference   %.3f s (%.0f MB/s)\n", best, 5 * kBytes / best / 1e6);
    std::printf("simulator, new shot  %.3f s  ratio %.2f\n", first, first / best);
    std::printf("simulator, same shot %.3f s  ratio %.2f\n", again, again / best);
    for (int fd : ctl) ::close(fd);
    for (int fd : data) ::close(fd);
    sim.stop();
    return first > 0 && again > 0 ? 0 : 1;
}
