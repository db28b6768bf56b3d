// Large buffers of the server kept from one shot to the next (the boards' received frames, the
// sample stream's channel blocks): sized and touched before a shot's fetch, on huge pages where
// the system offers them, so that no fetch waits for fresh memory.
#pragma once

#include <cstddef>
#include <cstdint>

class KeptBuffer {
public:
    KeptBuffer() = default;
    ~KeptBuffer();
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;

    // At least `bytes`, every page touched (the contents are not kept when it grows); false
    // without memory, and the buffer is then empty. It never shrinks.
    bool reserve(std::size_t bytes);
    std::uint8_t* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
};
