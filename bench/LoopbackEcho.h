// The reference of the tick benchmarks: a connected loopback TCP pair (TCP_NODELAY at both ends,
// as the driver's connection) whose far end sends every message straight back, on a thread of
// its own.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "tests/support/SocketIo.h"

namespace bench {

class LoopbackEcho {
 public:
  explicit LoopbackEcho(size_t messageBytes) : bytes_(messageBytes) {
    int port = 0;
    listener_ = quarlo_test::ListenLoopback(1, &port);
    if (listener_ < 0) return;
    thread_ = std::thread([this] {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      NoDelay(fd);
      std::vector<std::uint8_t> buffer(bytes_);
      while (quarlo_test::ReceiveAll(fd, buffer.data(), bytes_) &&
             quarlo_test::SendAll(fd, buffer.data(), bytes_)) {
      }
      close(fd);
    });
    fd_ = quarlo_test::ConnectLoopback(port);
    if (fd_ >= 0) NoDelay(fd_);
  }
  ~LoopbackEcho() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    if (listener_ >= 0) close(listener_);
  }
  LoopbackEcho(const LoopbackEcho&) = delete;
  LoopbackEcho& operator=(const LoopbackEcho&) = delete;

  bool Connected() const { return fd_ >= 0; }

  // Seconds of one message and its echo, the mean of `count`; -1 when the pair failed.
  double RoundTrip(int count) {
    std::vector<std::uint8_t> message(bytes_, 1);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      if (!quarlo_test::SendAll(fd_, message.data(), bytes_) ||
          !quarlo_test::ReceiveAll(fd_, message.data(), bytes_)) {
        return -1;
      }
    }
    return Seconds(Clock::now() - start) / count;
  }

 private:
  static void NoDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  size_t bytes_;
  int listener_ = -1;
  int fd_ = -1;
  std::thread thread_;
};

}  // namespace bench
