// Sample transfer of one shot through the kestrane library (getDataForAllChannels, straight into
// the caller's buffer) against the same one leg done plainly: the same request and the same
// stream from the same server, read over a kept loopback connection straight into the same
// buffer. The two run interleaved (A B, B A, ...); prints both rates and the median of the
// per-round ratios with their spread.
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/kestrane.h"
#include "tests/support/SocketIo.h"

namespace {

using quarlo_test::ReceiveAll;
using quarlo_test::SendAll;

constexpr std::uint32_t kChannels = 24;
constexpr std::uint32_t kSamples = 480000;
constexpr std::uint32_t kShotBytes = kChannels * kSamples * 4;
constexpr int kRounds = 9;

// Answers the shot figures and streams the shot on one connection until it closes.
void Answer(int fd, const std::vector<std::uint8_t>& shot)
{
    {
        for (;;) {
            std::uint8_t head[ClientMessageHeader::SIZE];
            if (!ReceiveAll(fd, head, sizeof head))
                break;
            ClientMessageHeader h = ClientMessageHeader::Decode(head);
            std::vector<std::uint8_t> payload(std::min<std::uint32_t>(h.length, 1 << 16));
            if (!ReceiveAll(fd, payload.data(), payload.size()))
                break;
            std::uint8_t answer[12];
            std::uint32_t value = 0;
            bool word = true;
            if (h.command == GET_NUMBER_OF_CHANNELS)
                value = kChannels;
            else if (h.command == GET_CIRCULAR_BUFFER_SIZE)
                value = kSamples;
            else
                word = false;
            h.length = word ? 4 : (h.command == GET_SAMPLE_DATA ? kShotBytes : 0);
            h.magic = HEADER_MAGIC;
            h.Encode(answer);
            le::PutU32(answer + 8, value);
            if (!SendAll(fd, answer, word ? 12 : 8))
                break;
            if (h.command == GET_SAMPLE_DATA && !SendAll(fd, shot.data(), shot.size()))
                break;
        }
        close(fd);
    }
}

// Every connection answered on a thread of its own, so that the driver's and the plain
// reader's connections stay open side by side.
void Serve(int listenFd, const std::vector<std::uint8_t>& shot, std::atomic<bool>& stop)
{
    std::vector<std::thread> answers;
    while (!stop.load()) {
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            break;
        answers.emplace_back(Answer, fd, std::cref(shot));
    }
    for (std::thread& t : answers)
        t.join();
}

using bench::Seconds;

// The fastest plain read of n bytes: the kernel fills the whole buffer before it wakes the reader.
bool ReceiveWhole(int fd, std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, MSG_WAITALL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

int main()
{
    bench::PrintConditions("one client thread; the local server answers each connection on a thread of its own");
    std::vector<std::uint8_t> shot(kShotBytes);
    for (std::size_t i = 0; i < shot.size(); ++i)
        shot[i] = static_cast<std::uint8_t>(i);

    int port = 0;
    const int listenFd = quarlo_test::ListenLoopback(4, &port);
    if (listenFd < 0) {
        std::perror("bench: listen");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread server(Serve, listenFd, std::cref(shot), std::ref(stop));

    std::vector<int> buffer(kShotBytes / 4);

    // The driver: channel count, sample count and the stream, under the library lock.
    s_server_port = port;
    log_level_mask = 0;
    if (!openDeviceDriver()) {
        std::fprintf(stderr, "bench: driver did not open\n");
        return 1;
    }
    // The plain reader's own connection, kept for every round.
    const int fd = net_connect("127.0.0.1", port);
    bool ok = fd >= 0;
    auto plain = [&] {
        return bench::TimeOf([&] {
            ClientMessageHeader h;
            h.command = GET_SAMPLE_DATA;
            std::uint8_t head[8];
            h.Encode(head);
            ok = ok && SendAll(fd, head, sizeof head) && ReceiveAll(fd, head, sizeof head) &&
                 ReceiveWhole(fd, reinterpret_cast<std::uint8_t*>(buffer.data()), kShotBytes);
        });
    };
    auto driver = [&] {
        int got = 0;
        const double t = bench::TimeOf([&] { got = getDataForAllChannels(buffer.data(), static_cast<int>(kShotBytes)); });
        ok = ok && got == static_cast<int>(kShotBytes) && std::memcmp(buffer.data(), shot.data(), 64) == 0;
        return t;
    };
    driver();
    plain();
    const auto times = bench::Interleaved(kRounds, {driver, plain});
    if (!ok) {
        std::fprintf(stderr, "bench: transfer failed\n");
        return 1;
    }
    if (fd >= 0)
        close(fd);
    closeDeviceDriver();
    stop.store(true);
    shutdown(listenFd, SHUT_RDWR);
    close(listenFd);
    server.join();

    const double mb = kShotBytes / 1e6;
    std::printf("shot of %u channels x %u samples (%.1f MB)\n", kChannels, kSamples, mb);
    std::printf("reference: the same request and stream read plainly (recv with MSG_WAITALL) over a kept loopback "
                "connection into the same buffer\n");
    std::printf("plain loopback reads:   %8.1f MB/s (median)\n", mb / bench::MedianTime(times, 1));
    std::printf("getDataForAllChannels:  %8.1f MB/s (median)\n", mb / bench::MedianTime(times, 0));
    std::printf("time driver / plain read: %s over %d rounds\n", bench::Describe(bench::RatioOf(times, 0, 1)).c_str(),
                kRounds);
    return 0;
}
