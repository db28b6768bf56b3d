// Little-endian reading and writing of the client protocol's fields, byte by byte, so that no
// record depends on the host's byte order, padding or alignment.
#pragma once

#include <cstdint>
#include <cstring>

namespace le {

// No function here checks bounds: the caller must own as many bytes at p as the field is wide,
// from 1 to 8; p needs no alignment.
inline void PutU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }

inline void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    // 0x1234 is stored as 34 12.
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutU64(std::uint8_t* p, std::uint64_t v)
{
    PutU32(p, static_cast<std::uint32_t>(v));
    // The low half goes first: 0x1122334455667788 becomes 88 77 66 55 44 33 22 11.
    PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

inline void PutF32(std::uint8_t* p, float v)
{
    std::uint32_t bits;
    // memcpy takes the bit pattern without breaking the aliasing rules; 1.0f is stored as 00 00 80
    // 3F.
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

inline void PutF64(std::uint8_t* p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(p, bits);
}

inline std::uint8_t GetU8(const std::uint8_t* p) { return p[0]; }

inline std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: as a promoted int, p[3] << 24 could reach the sign
    // bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetU64(const std::uint8_t* p)
{
    // The upper half must be 64 bits wide before the shift, as shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

// FF FF FF FF reads as -1.
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline float GetF32(const std::uint8_t* p)
{
    std::uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline double GetF64(const std::uint8_t* p)
{
    std::uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace le
