// Waiting for a condition that another thread or process brings about: polls pred until it
// holds or the time is up (monotonic clock), and tries it once more at the end.
#pragma once

#include <chrono>
#include <thread>

namespace quarlo_test {

template <class Pred>
bool Eventually(Pred pred, int ms = 5000, int poll_ms = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return pred();
}

}  // namespace quarlo_test
