// The client protocol between the kestrane library and the acquisition server: the message
// header, the records that cross with their little-endian byte layouts, and the fixed values
// both ends agree on. Records are encoded and decoded field by field, never by casting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/KestraneConstants.h"

constexpr std::uint16_t HEADER_MAGIC = 0x4F23;   // on the wire: 0x23, 0x4F
constexpr std::uint8_t DATA_ABORT_MARK = 0x58;   // 'X', sent as TCP urgent data
constexpr int CLIENT_PROTOCOL_PORT = 47100;
constexpr std::size_t SMALL_REQUEST_MAX = 32;    // a payload up to this size shares the header's write
constexpr std::size_t DISCARD_CHUNK = 32;        // bytes skipped per read while draining

constexpr std::uint32_t MAX_SAMPLES_PER_CHANNEL = 480000;
constexpr std::uint32_t DEFAULT_SAMPLES_PER_CHANNEL = 5000;
constexpr std::uint32_t MAX_BOARDS = 5;
constexpr std::size_t BOARD_INFO_TEXT_MAX = 64;      // GET_BOARD_SW_VERSION, GET_BOARD_FPGA_VERSION
constexpr std::size_t BOARD_SERIAL_TEXT_MAX = 99;    // GET_BOARD_SERIAL
constexpr std::size_t CONFIG_TEXT_MAX = 60000;       // SET_CONFIG text
constexpr std::size_t CONFIG_ANSWER_MAX = 32768;     // GET_CONFIG text the server keeps
constexpr std::uint32_t GPS_MAX_SATELLITES = 32;

// Sample interval table: index (GET_SAMPLE_INTERVAL) to microseconds.
constexpr std::array<std::uint32_t, 9> SAMPLE_INTERVAL_US = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};

// Eight bytes ahead of every request and answer.
struct ClientMessageHeader {
    static constexpr std::size_t SIZE = 8;
    std::uint16_t command = 0;
    std::uint16_t magic = HEADER_MAGIC;
    std::uint32_t length = 0; // payload bytes that follow

    void Encode(std::uint8_t* out) const;
    static ClientMessageHeader Decode(const std::uint8_t* in);
    std::array<std::uint8_t, SIZE> Bytes() const;
};

// Four version numbers, printed "%d.%d.%d.%d".
struct VersionArray {
    static constexpr std::size_t SIZE = 16;
    std::int32_t v[4] = {0, 0, 0, 0};

    void Encode(std::uint8_t* out) const;
    static VersionArray Decode(const std::uint8_t* in);
};

constexpr VersionArray SERVER_VERSION = {{2, 7, 2, 0}};

struct DriverStatus {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t flags = 0;  // STATUS_*
    std::uint32_t boards = 0; // configured boards

    void Encode(std::uint8_t* out) const;
    static DriverStatus Decode(const std::uint8_t* in);
};

struct BoardStatus {
    static constexpr std::size_t SIZE = 16;
    std::uint32_t flags = 0;    // BOARD_LINK_UP, BOARD_IS_TRIG_BOARD
    std::uint32_t channels = 0; // ch
    std::uint32_t badMask = 0;  // err: bit n set when channel n is flagged bad
    std::uint32_t trig = 0;     // always 0

    void Encode(std::uint8_t* out) const;
    static BoardStatus Decode(const std::uint8_t* in);
};

// Anti-alias filter figures of a sample interval.
struct SampleIntervalInfo {
    static constexpr std::size_t SIZE = 16;
    std::uint32_t cutoffHz = 0;
    std::uint32_t slopeDbPerOctave = 0;
    float gain = 0.0f;
    std::uint32_t delaySamples = 0;

    void Encode(std::uint8_t* out) const;
    static SampleIntervalInfo Decode(const std::uint8_t* in);
};

struct TrigInputConfig {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t mode = 0;  // wire code TRIG_WIRE_*
    std::uint32_t level = 0; // 0 to 100

    void Encode(std::uint8_t* out) const;
    static TrigInputConfig Decode(const std::uint8_t* in);
};

struct NoisyTrigConfig {
    static constexpr std::size_t SIZE = 12;
    std::uint32_t evaluationMs = 0; // time 1
    std::uint32_t guardMs = 0;      // time 2
    std::uint32_t warningLevel = 0;

    void Encode(std::uint8_t* out) const;
    static NoisyTrigConfig Decode(const std::uint8_t* in);
};

constexpr NoisyTrigConfig NOISY_TRIG_DEFAULTS = {100, 20, 5};

// Range code 0..2 (500 mV, 5.0 V, 12.5 V), gain code 0..4 (0 to 48 dB in 12 dB steps),
// input mode code 0..2 (3 kOhm, 20 kOhm, high impedance).
struct InputProperties {
    static constexpr std::size_t SIZE = 12;
    std::uint32_t range = 0;
    std::uint32_t gain = 0;
    std::uint32_t mode = 0;

    void Encode(std::uint8_t* out) const;
    static InputProperties Decode(const std::uint8_t* in);
};

struct ChannelCalibrationRequest {
    static constexpr std::size_t SIZE = 12;
    std::uint32_t channel = 0; // logical channel
    std::uint32_t range = 0;
    std::uint32_t gain = 0;

    void Encode(std::uint8_t* out) const;
    static ChannelCalibrationRequest Decode(const std::uint8_t* in);
};

struct ChannelCalibration {
    static constexpr std::size_t SIZE = 8;
    std::int32_t offset = 0; // A/D digits
    float scale = 0.0f;

    void Encode(std::uint8_t* out) const;
    static ChannelCalibration Decode(const std::uint8_t* in);
};

struct LockRequest {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t operation = 0; // non-zero lock, 0 unlock
    std::uint32_t lockId = 0;

    void Encode(std::uint8_t* out) const;
    static LockRequest Decode(const std::uint8_t* in);
};

struct GeophoneRelayRequest {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t relayOn = 0;
    std::uint32_t autoOff = 0;

    void Encode(std::uint8_t* out) const;
    static GeophoneRelayRequest Decode(const std::uint8_t* in);
};

// TEST_SET_REGISTER request.
struct RegisterWriteRequest {
    static constexpr std::size_t SIZE = 12;
    std::uint32_t board = 0;
    std::uint32_t reg = 0;
    std::uint32_t value = 0;

    void Encode(std::uint8_t* out) const;
    static RegisterWriteRequest Decode(const std::uint8_t* in);
};

// TEST_GET_REGISTER request.
struct RegisterReadRequest {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t board = 0;
    std::uint32_t reg = 0;

    void Encode(std::uint8_t* out) const;
    static RegisterReadRequest Decode(const std::uint8_t* in);
};

// TEST_GET_REGISTER answer.
struct RegisterReadAnswer {
    static constexpr std::size_t SIZE = 8;
    std::uint32_t ok = 0;    // 1 read, 0 failed
    std::uint32_t value = 0; // 0 when the read failed

    void Encode(std::uint8_t* out) const;
    static RegisterReadAnswer Decode(const std::uint8_t* in);
};

struct GpsData {
    static constexpr std::size_t SIZE = 424;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // as the receiver reports it
    std::int32_t fix = 0;   // 1 none, 2 two-dimensional, 3 three-dimensional
    std::int32_t inUse = 0;
    std::int32_t inView = 0;
    std::int32_t arraySize = GPS_MAX_SATELLITES;
    double snr[GPS_MAX_SATELLITES] = {};
    std::int32_t ids[GPS_MAX_SATELLITES] = {};

    void Encode(std::uint8_t* out) const;
    static GpsData Decode(const std::uint8_t* in);
};

// SampleDataBlock: i32 samples, channel after channel, each channel `samples` long. Its length
// in bytes, or 0 when it would not fit the 32-bit length field of the header.
std::uint32_t SampleDataBlockBytes(std::uint32_t channels, std::uint32_t samples);
