// Kept buffers: anonymous mappings aligned to the huge-page size and advised to use huge pages
// (fewer page faults and TLB misses over the tens of megabytes a shot moves), touched when they
// are sized.
#include "server/primary_buffer.h"

#include <cstring>
#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

KeptBuffer::~KeptBuffer() { release(); }

void KeptBuffer::release()
{
    if (data_)
        munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}

bool KeptBuffer::reserve(std::size_t bytes)
{
    if (data_ && capacity_ >= bytes)
        return true;
    release();
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage + (bytes == 0 ? kHugePage : 0);
    // One huge page more than needed, so that the buffer can start on a huge-page boundary.
    void* p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    auto* base = static_cast<std::uint8_t*>(p);
    auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) &
                                                    ~(kHugePage - 1));
    if (aligned > base)
        munmap(base, std::size_t(aligned - base));
    const std::size_t tail = std::size_t(base + size + kHugePage - (aligned + size));
    if (tail > 0)
        munmap(aligned + size, tail);
    madvise(aligned, size, MADV_HUGEPAGE);  // a system without huge pages keeps normal pages
    std::memset(aligned, 0, size);
    data_ = aligned;
    capacity_ = size;
    return true;
}
