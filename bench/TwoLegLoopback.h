// The reference of the shot benchmarks: the fastest plain two-leg transfer of a shot's bytes over
// loopback TCP. Every board's frames are sent by a thread of its own over a connection kept from
// run to run; one receiver takes each board's bytes straight into its slice of one buffer (one
// polling thread, as the server's transfer thread); then the answer's bytes go from that buffer,
// with no other copy, over a kept connection to a client thread that receives them into a buffer
// of its own. Threads, connections and buffers are made once, before any run.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "tests/support/SocketIo.h"

namespace bench {

class TwoLegLoopback {
 public:
  // `boards` senders of `board` each; an answer of `answerBytes` (at most the boards' bytes).
  TwoLegLoopback(int boards, const std::vector<std::uint8_t>& board, size_t answerBytes)
      : boards_(boards), board_(board), answerBytes_(answerBytes) {
    send_.assign(static_cast<size_t>(boards_ + 1), -1);
    recv_.assign(static_cast<size_t>(boards_ + 1), -1);
    for (int b = 0; b <= boards_; ++b) ok_ = ok_ && Pair(&send_[b], &recv_[b]);
    ok_ = ok_ && answerBytes_ <= board_.size() * static_cast<size_t>(boards_);
    middle_.assign(board_.size() * static_cast<size_t>(boards_), 1);
    client_.assign(answerBytes_, 1);
    if (!ok_) return;
    for (int b = 0; b < boards_; ++b) {
      threads_.emplace_back([this, b] {
        for (long seen = 0;;) {
          if (!WaitForRun(seen)) return;
          quarlo_test::SendAll(send_[b], board_.data(), board_.size());
        }
      });
    }
    threads_.emplace_back([this] {
      for (;;) {
        if (!quarlo_test::ReceiveAll(recv_[boards_], client_.data(), client_.size())) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++received_;
        changed_.notify_all();
      }
    });
  }

  ~TwoLegLoopback() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    for (int fd : send_) {
      if (fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : threads_) t.join();
    for (int b = 0; b <= boards_; ++b) {
      if (send_[b] >= 0) close(send_[b]);
      if (recv_[b] >= 0) close(recv_[b]);
    }
  }
  TwoLegLoopback(const TwoLegLoopback&) = delete;
  TwoLegLoopback& operator=(const TwoLegLoopback&) = delete;

  // Seconds of one transfer, both legs; -1 when the connections could not be made or broke.
  double Run() {
    if (!ok_) return -1;
    const auto start = Clock::now();
    long target = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++run_;
      target = received_ + 1;
      changed_.notify_all();
    }
    const size_t each = board_.size();
    std::vector<size_t> got(static_cast<size_t>(boards_), 0);
    std::vector<pollfd> fds(static_cast<size_t>(boards_));
    for (int left = boards_; left > 0;) {
      for (int b = 0; b < boards_; ++b) fds[b] = {recv_[b], static_cast<short>(got[b] < each ? POLLIN : 0), 0};
      if (poll(fds.data(), fds.size(), 5000) <= 0) return -1;
      for (int b = 0; b < boards_; ++b) {
        if (!(fds[b].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = recv(recv_[b], middle_.data() + b * each + got[b], each - got[b], MSG_DONTWAIT);
        if (n == 0) return -1;
        if (n > 0 && (got[b] += static_cast<size_t>(n)) == each) --left;
      }
    }
    if (!quarlo_test::SendAll(send_[boards_], middle_.data(), answerBytes_)) return -1;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return received_ >= target; })) return -1;
    return Seconds(Clock::now() - start);
  }

 private:
  static bool Pair(int* sender, int* receiver) {
    int port = 0;
    const int listener = quarlo_test::ListenLoopback(1, &port);
    if (listener < 0) return false;
    *sender = quarlo_test::ConnectLoopback(port);
    *receiver = *sender >= 0 ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    return *sender >= 0 && *receiver >= 0;
  }

  // Waits for the next run after `seen`; false when the object goes.
  bool WaitForRun(long& seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || run_ > seen; });
    if (stop_) return false;
    seen = run_;
    return true;
  }

  int boards_;
  const std::vector<std::uint8_t>& board_;
  size_t answerBytes_;
  bool ok_ = true;
  std::vector<int> send_, recv_;
  std::vector<std::uint8_t> middle_, client_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long run_ = 0, received_ = 0;
  bool stop_ = false;
};

}  // namespace bench
