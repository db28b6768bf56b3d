// An in-process stand-in for the acquisition server's client port, for the kestrane tests: it
// listens on an ephemeral loopback port, records every request and answers each one as the test
// scripts it, including broken answers (wrong magic, short streams, the out-of-band abort mark,
// a closed connection).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/ClientProtocol.h"
#include "tests/support/ByteBuilders.h"

using quarlo_test::Bytes;
using quarlo_test::Cat;

struct ClientRequest {
    ClientMessageHeader header;
    Bytes payload;
};

// What the server sends back for one request.
struct ServerReply {
    Bytes inBand;              // bytes sent as they are (header and payload)
    bool abortMark = false;    // then DATA_ABORT_MARK as urgent data
    bool close = false;        // then close the connection
    bool splitAfterHeader = false; // send the header and the payload in two writes

    // A well-formed answer repeating the command.
    static ServerReply Answer(std::uint16_t command, const Bytes& payload = {},
                              std::uint16_t magic = HEADER_MAGIC);
    // A header announcing `announced` bytes, followed by only `payload`.
    static ServerReply Short(std::uint16_t command, std::uint32_t announced, const Bytes& payload);
};

// Little-endian payload builders.
Bytes U32(std::uint32_t v);
Bytes U8(std::uint8_t v);

class FakeServer {
public:
    using Handler = std::function<ServerReply(const ClientRequest&)>;

    // Starts listening; every request goes to handler (the default answers empty).
    explicit FakeServer(Handler handler = nullptr);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int Port() const { return port_; }

    // Replaces the handler; safe while a client is connected.
    void SetHandler(Handler handler);

    // Every request received so far, in order.
    std::vector<ClientRequest> Requests() const;
    std::size_t CountOf(std::uint16_t command) const;
    void ClearRequests();

    // Waits (up to a generous limit) until at least n requests of the command have arrived.
    bool WaitForCount(std::uint16_t command, std::size_t n) const;

    // Connections accepted so far.
    int Connections() const { return connections_.load(); }

    // A request whose header carried a wrong magic (a client's writes mixed up).
    int BadRequests() const { return badRequests_.load(); }

private:
    void Run();
    void Serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> badRequests_{0};
    std::atomic<int> clientFd_{-1};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Handler handler_;
    std::vector<ClientRequest> requests_;
};
