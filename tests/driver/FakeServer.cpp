// The in-process stand-in for the acquisition server's client port.
#include "FakeServer.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ByteOrder.h"
#include "tests/support/SocketIo.h"

namespace {

// Reads n bytes; gives up when the connection ends or the server is stopping.
bool ReadAll(int fd, std::uint8_t* p, std::size_t n, const std::atomic<bool>& stopping)
{
    // Waits in 50 ms slices so a silent client cannot hide the stop flag for long. With n at 0 the
    // loop is skipped and the read succeeds, which is how a request without payload passes.
    while (n > 0) {
        pollfd w{fd, POLLIN, 0};
        if (poll(&w, 1, 50) == 0) {
            if (stopping.load())
                return false;
            continue;
        }
        const ssize_t r = recv(fd, p, n, 0);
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

ServerReply ServerReply::Answer(std::uint16_t command, const Bytes& payload, std::uint16_t magic)
{
    ClientMessageHeader h;
    h.command = command;
    h.magic = magic;
    h.length = static_cast<std::uint32_t>(payload.size());
    ServerReply r;
    const auto head = h.Bytes();
    r.inBand.assign(head.begin(), head.end());
    r.inBand.insert(r.inBand.end(), payload.begin(), payload.end());
    return r;
}

ServerReply ServerReply::Short(std::uint16_t command, std::uint32_t announced, const Bytes& payload)
{
    ServerReply r = Answer(command, payload);
    // Overwrites the four bytes at offset 4 of the encoded header and leaves the payload alone:
    // announcing 10 with a 4-byte payload still sends only those 4 bytes after the header.
    le::PutU32(r.inBand.data() + 4, announced);
    return r;
}

Bytes U32(std::uint32_t v)
{
    Bytes b(4);
    le::PutU32(b.data(), v);
    return b;
}

Bytes U8(std::uint8_t v)
{
    return Bytes{v};
}

FakeServer::FakeServer(Handler handler) : handler_(std::move(handler))
{
    listenFd_ = quarlo_test::ListenLoopback(8, &port_);
    // On failure no thread is started, which is why the destructor tests both the descriptor and
    // joinable().
    if (listenFd_ < 0)
        return;
    thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer()
{
    // The flag goes up before the shutdowns, so a thread woken by them finds it set and leaves its
    // loops. The listening descriptor is closed only after the join, since Run() still polls it
    // until then.
    stopping_.store(true);
    const int fd = clientFd_.load();
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
    if (listenFd_ >= 0)
        shutdown(listenFd_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        close(listenFd_);
}

void FakeServer::SetHandler(Handler handler)
{
    // Takes effect from the next request recorded; one already being answered keeps the handler
    // Serve() copied for it.
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<ClientRequest> FakeServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t FakeServer::CountOf(std::uint16_t command) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_)
        n += r.header.command == command;
    return n;
}

void FakeServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool FakeServer::WaitForCount(std::uint16_t command, std::size_t n) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs under the lock and counts afresh on each wake-up, so requests recorded
    // before the call count too. After 20 seconds the result is whatever the count then gives.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
        std::size_t count = 0;
        for (const auto& r : requests_)
            count += r.header.command == command;
        return count >= n;
    });
}

void FakeServer::Run()
{
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        clientFd_.store(fd);
        // Clients are served one at a time; a second one waits in the listen queue until this call
        // returns.
        Serve(fd);
        // Withdrawn before the close, so the destructor does not pick up a descriptor number that
        // may already be reused.
        clientFd_.store(-1);
        close(fd);
    }
}

void FakeServer::Serve(int fd)
{
    for (;;) {
        std::uint8_t head[ClientMessageHeader::SIZE];
        if (!ReadAll(fd, head, sizeof head, stopping_))
            return;
        ClientRequest request;
        request.header = ClientMessageHeader::Decode(head);
        if (request.header.magic != HEADER_MAGIC)
            ++badRequests_;
        // Bounds the allocation below: a length of 1000000 is still accepted, 1000001 drops the
        // connection with the request unrecorded.
        if (request.header.length > 1000000)
            return;
        request.payload.resize(request.header.length);
        if (!ReadAll(fd, request.payload.data(), request.payload.size(), stopping_))
            return;

        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the reply goes out, so a client holding its reply can rely on
            // Requests() including that request. The handler is copied to run without the mutex,
            // and may therefore call Requests() or SetHandler() without deadlock.
            requests_.push_back(request);
            handler = handler_;
        }
        changed_.notify_all();

        const ServerReply reply = handler ? handler(request) : ServerReply::Answer(request.header.command);
        if (reply.splitAfterHeader && reply.inBand.size() > ClientMessageHeader::SIZE) {
            if (!quarlo_test::SendAll(fd, reply.inBand.data(), ClientMessageHeader::SIZE))
                return;
            // The pause, with TCP_NODELAY set, makes it likely that the client receives the header
            // on its own first.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!quarlo_test::SendAll(fd, reply.inBand.data() + ClientMessageHeader::SIZE,
                          reply.inBand.size() - ClientMessageHeader::SIZE))
                return;
        } else if (!quarlo_test::SendAll(fd, reply.inBand.data(), reply.inBand.size())) {
            return;
        }
        if (reply.abortMark) {
            const std::uint8_t mark = DATA_ABORT_MARK;
            // Sent as TCP urgent data after the in-band bytes; MSG_NOSIGNAL keeps a vanished
            // client from raising SIGPIPE.
            send(fd, &mark, 1, MSG_OOB | MSG_NOSIGNAL);
        }
        if (reply.close)
            return;
    }
}
