// Sample transfer of one shot through the kestrane library (getDataForAllChannels, straight into
// the caller's buffer) against plain loopback reads of the same stream, measured in the same run.
// Prints both rates and their ratio.
#include <algorithm>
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
constexpr int kRounds = 5;

// Answers the shot figures and streams the shot, for one connection after another.
void Serve(int listenFd, const std::vector<std::uint8_t>& shot, std::atomic<bool>& stop)
{
    while (!stop.load()) {
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            return;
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

using bench::Seconds;

} // namespace

int main()
{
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

    // Reference: the same request and stream over a plain loopback connection.
    double reference = 1e9;
    {
        const int fd = net_connect("127.0.0.1", port);
        for (int round = 0; round < kRounds; ++round) {
            ClientMessageHeader h;
            h.command = GET_SAMPLE_DATA;
            std::uint8_t head[8];
            h.Encode(head);
            const auto start = std::chrono::steady_clock::now();
            SendAll(fd, head, sizeof head);
            ReceiveAll(fd, head, sizeof head);
            ReceiveAll(fd, reinterpret_cast<std::uint8_t*>(buffer.data()), kShotBytes);
            reference = std::min(reference, Seconds(std::chrono::steady_clock::now() - start));
        }
        close(fd);
    }

    // The driver: channel count, sample count and the stream, under the library lock.
    s_server_port = port;
    log_level_mask = 0;
    if (!openDeviceDriver()) {
        std::fprintf(stderr, "bench: driver did not open\n");
        return 1;
    }
    double driver = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const int got = getDataForAllChannels(buffer.data(), static_cast<int>(kShotBytes));
        driver = std::min(driver, Seconds(std::chrono::steady_clock::now() - start));
        if (got != static_cast<int>(kShotBytes) || std::memcmp(buffer.data(), shot.data(), 64) != 0) {
            std::fprintf(stderr, "bench: transfer failed (%d bytes)\n", got);
            return 1;
        }
    }
    closeDeviceDriver();
    stop.store(true);
    shutdown(listenFd, SHUT_RDWR);
    close(listenFd);
    server.join();

    const double mb = kShotBytes / 1e6;
    std::printf("shot of %u channels x %u samples (%.1f MB)\n", kChannels, kSamples, mb);
    std::printf("plain loopback reads:   %8.1f MB/s\n", mb / reference);
    std::printf("getDataForAllChannels:  %8.1f MB/s\n", mb / driver);
    std::printf("ratio driver/reference: %8.2f\n", reference / driver);
    return 0;
}
