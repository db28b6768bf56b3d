// Byte layouts of the client protocol's records.
#include "common/ClientProtocol.h"

#include "common/ByteOrder.h"

using namespace le;

// Turns the protocol's records into fixed runs of little-endian bytes and back, field by field at
// explicit offsets. Encode and Decode of a record mirror each other, so a field added, moved or
// resized in one must change in the other and in the record's SIZE. Neither takes a buffer length:
// the caller must supply SIZE writable bytes, or SIZE bytes that have already arrived. Values pass
// through without a range check, which leaves judging them to the caller. SampleDataBlockBytes
// sizes the sample block, whose length varies.
void ClientMessageHeader::Encode(std::uint8_t* out) const
{
    PutU16(out, command);
    PutU16(out + 2, magic);
    PutU32(out + 4, length);
}

ClientMessageHeader ClientMessageHeader::Decode(const std::uint8_t* in)
{
    ClientMessageHeader h;
    h.command = GetU16(in);
    // The received value replaces the default HEADER_MAGIC and is not compared here, so the caller
    // has to test h.magic to notice a stream that is out of step.
    h.magic = GetU16(in + 2);
    h.length = GetU32(in + 4);
    return h;
}

// Returns the encoded header by value, so the caller needs no buffer of its own. Command 0x801
// with no payload gives 01 08 23 4F 00 00 00 00.
std::array<std::uint8_t, ClientMessageHeader::SIZE> ClientMessageHeader::Bytes() const
{
    std::array<std::uint8_t, SIZE> b{};
    Encode(b.data());
    return b;
}

void VersionArray::Encode(std::uint8_t* out) const
{
    // Each number takes 4 bytes, so v[3] lands at offset 12 and the record ends at SIZE, 16.
    for (int i = 0; i < 4; ++i)
        PutI32(out + 4 * i, v[i]);
}

VersionArray VersionArray::Decode(const std::uint8_t* in)
{
    VersionArray r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = GetI32(in + 4 * i);
    return r;
}

void DriverStatus::Encode(std::uint8_t* out) const
{
    PutU32(out, flags);
    PutU32(out + 4, boards);
}

DriverStatus DriverStatus::Decode(const std::uint8_t* in)
{
    // The braces fill the struct by position, so the reads must follow the declaration order of
    // the fields. Swapping two fields of the same type in the struct would still compile and
    // exchange their values; the other Decodes built this way depend on the order too.
    return DriverStatus{GetU32(in), GetU32(in + 4)};
}

void BoardStatus::Encode(std::uint8_t* out) const
{
    PutU32(out, flags);
    PutU32(out + 4, channels);
    PutU32(out + 8, badMask);
    PutU32(out + 12, trig);
}

BoardStatus BoardStatus::Decode(const std::uint8_t* in)
{
    return BoardStatus{GetU32(in), GetU32(in + 4), GetU32(in + 8), GetU32(in + 12)};
}

void SampleIntervalInfo::Encode(std::uint8_t* out) const
{
    PutU32(out, cutoffHz);
    PutU32(out + 4, slopeDbPerOctave);
    PutF32(out + 8, gain);
    PutU32(out + 12, delaySamples);
}

SampleIntervalInfo SampleIntervalInfo::Decode(const std::uint8_t* in)
{
    return SampleIntervalInfo{GetU32(in), GetU32(in + 4), GetF32(in + 8), GetU32(in + 12)};
}

void TrigInputConfig::Encode(std::uint8_t* out) const
{
    PutU32(out, mode);
    PutU32(out + 4, level);
}

TrigInputConfig TrigInputConfig::Decode(const std::uint8_t* in)
{
    return TrigInputConfig{GetU32(in), GetU32(in + 4)};
}

void NoisyTrigConfig::Encode(std::uint8_t* out) const
{
    PutU32(out, evaluationMs);
    PutU32(out + 4, guardMs);
    PutU32(out + 8, warningLevel);
}

NoisyTrigConfig NoisyTrigConfig::Decode(const std::uint8_t* in)
{
    return NoisyTrigConfig{GetU32(in), GetU32(in + 4), GetU32(in + 8)};
}

void InputProperties::Encode(std::uint8_t* out) const
{
    PutU32(out, range);
    PutU32(out + 4, gain);
    PutU32(out + 8, mode);
}

InputProperties InputProperties::Decode(const std::uint8_t* in)
{
    return InputProperties{GetU32(in), GetU32(in + 4), GetU32(in + 8)};
}

void ChannelCalibrationRequest::Encode(std::uint8_t* out) const
{
    PutU32(out, channel);
    PutU32(out + 4, range);
    PutU32(out + 8, gain);
}

ChannelCalibrationRequest ChannelCalibrationRequest::Decode(const std::uint8_t* in)
{
    return ChannelCalibrationRequest{GetU32(in), GetU32(in + 4), GetU32(in + 8)};
}

void ChannelCalibration::Encode(std::uint8_t* out) const
{
    PutI32(out, offset);
    PutF32(out + 4, scale);
}

ChannelCalibration ChannelCalibration::Decode(const std::uint8_t* in)
{
    // The offset is read as signed: the bytes FF FF FF FF mean -1, not a huge positive number.
    return ChannelCalibration{GetI32(in), GetF32(in + 4)};
}

void LockRequest::Encode(std::uint8_t* out) const
{
    PutU32(out, operation);
    PutU32(out + 4, lockId);
}

LockRequest LockRequest::Decode(const std::uint8_t* in)
{
    return LockRequest{GetU32(in), GetU32(in + 4)};
}

void GeophoneRelayRequest::Encode(std::uint8_t* out) const
{
    PutU32(out, relayOn);
    PutU32(out + 4, autoOff);
}

GeophoneRelayRequest GeophoneRelayRequest::Decode(const std::uint8_t* in)
{
    return GeophoneRelayRequest{GetU32(in), GetU32(in + 4)};
}

void RegisterWriteRequest::Encode(std::uint8_t* out) const
{
    PutU32(out, board);
    PutU32(out + 4, reg);
    PutU32(out + 8, value);
}

RegisterWriteRequest RegisterWriteRequest::Decode(const std::uint8_t* in)
{
    return RegisterWriteRequest{GetU32(in), GetU32(in + 4), GetU32(in + 8)};
}

void RegisterReadRequest::Encode(std::uint8_t* out) const
{
    PutU32(out, board);
    PutU32(out + 4, reg);
}

RegisterReadRequest RegisterReadRequest::Decode(const std::uint8_t* in)
{
    return RegisterReadRequest{GetU32(in), GetU32(in + 4)};
}

void RegisterReadAnswer::Encode(std::uint8_t* out) const
{
    PutU32(out, ok);
    PutU32(out + 4, value);
}

RegisterReadAnswer RegisterReadAnswer::Decode(const std::uint8_t* in)
{
    return RegisterReadAnswer{GetU32(in), GetU32(in + 4)};
}

void GpsData::Encode(std::uint8_t* out) const
{
    PutF64(out, latitude);
    PutF64(out + 8, longitude);
    PutF64(out + 16, altitude);
    PutI32(out + 24, fix);
    PutI32(out + 28, inUse);
    PutI32(out + 32, inView);
    PutI32(out + 36, arraySize);
    // All 32 slots are written whatever inView or arraySize says, which keeps the record at its
    // fixed length. The snr doubles fill offsets 40 to 295 (40 + 8 * 32 = 296) and the ids 296 to
    // 423, ending at SIZE, 424. A different GPS_MAX_SATELLITES would move the 296 as well.
    for (std::uint32_t i = 0; i < GPS_MAX_SATELLITES; ++i) {
        PutF64(out + 40 + 8 * i, snr[i]);
        PutI32(out + 296 + 4 * i, ids[i]);
    }
}

GpsData GpsData::Decode(const std::uint8_t* in)
{
    GpsData g;
    g.latitude = GetF64(in);
    g.longitude = GetF64(in + 8);
    g.altitude = GetF64(in + 16);
    g.fix = GetI32(in + 24);
    g.inUse = GetI32(in + 28);
    g.inView = GetI32(in + 32);
    // Kept as received; it does not steer the loop below, so it must not be taken as a bound for
    // the 32-slot arrays.
    g.arraySize = GetI32(in + 36);
    for (std::uint32_t i = 0; i < GPS_MAX_SATELLITES; ++i) {
        g.snr[i] = GetF64(in + 40 + 8 * i);
        g.ids[i] = GetI32(in + 296 + 4 * i);
    }
    return g;
}

std::uint32_t SampleDataBlockBytes(std::uint32_t channels, std::uint32_t samples)
{
    // Widening channels first makes the product 64-bit; in 32 bits it could wrap to a small,
    // plausible length. With 480000 samples, 2236 channels need 4293120000 bytes and fit, while
    // 2237 need 4295040000 and give 0. Zero channels or samples give 0 too.
    const std::uint64_t bytes = static_cast<std::uint64_t>(channels) * samples * 4u;
    return bytes > 0xFFFFFFFFu ? 0u : static_cast<std::uint32_t>(bytes);
}
