// The board side of the measurement boards' control protocol: procedure numbers, the 8-byte
// message header, big-endian payload fields and the status word bits, as the firmware speaks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boardsim {

// Procedure numbers of the control connection.
enum Proc : uint8_t {
    PROC_GET_PROTOCOL_VERSION = 1,
    PROC_GET_INFO = 2,
    PROC_RESET = 3,
    PROC_DOWNLOAD_START = 4,
    PROC_DOWNLOAD_DATA = 5,
    PROC_DOWNLOAD_END = 6,
    PROC_LOG_INDICATION = 7,
    PROC_GET_CHANNEL_INFO = 8,
    PROC_SET_SAMPLE_INTERVAL = 9,
    PROC_GET_SAMPLE_INTERVAL = 10,
    PROC_SET_SAMPLING_STATE = 11,
    PROC_START_TRANSFER_MEASUREMENT_DATA = 12,
    PROC_STOP_TRANSFER_MEASUREMENT_DATA = 13,
    PROC_SET_NOISE_SAMPLE_PERIOD = 14,
    PROC_GET_NOISE_SAMPLE_PERIOD = 15,
    PROC_SET_GEOPHONE_TEST_RELAY = 16,
    PROC_SET_SAMPLE_COUNT = 17,
    PROC_GET_SAMPLE_COUNT = 18,
    PROC_SET_PRE_TRIG = 19,
    PROC_GET_PRE_TRIG = 20,
    PROC_SET_TRIG_SOURCE = 21,
    PROC_GET_TRIG_SOURCE = 22,
    PROC_SET_TRIG_INPUT_MODE = 23,
    PROC_GET_TRIG_INPUT_MODE = 24,
    PROC_GET_STATUS = 25,
    PROC_SUBSCRIBE_EVENTS = 26,
    PROC_TRIG = 27,
    PROC_ARM = 28,
    PROC_EVENT = 29,
    PROC_SET_TRIG_OUTPUT_MODE = 30,
    PROC_GET_TRIG_OUTPUT_MODE = 31,
    PROC_SET_AUX_ARM_MODE = 32,
    PROC_GET_AUX_ARM_MODE = 33,
    PROC_SET_INPUT_PROPERTIES = 34,
    PROC_GET_INPUT_PROPERTIES = 35,
    PROC_SET_LOG_LEVEL = 36,
    PROC_SET_NOISY_TRIG_LEVEL = 37,
    PROC_GET_NOISY_TRIG_LEVEL = 38,
    PROC_SET_CONFIG = 39,
    PROC_GET_CONFIG = 40,
    PROC_SET_POWER_SAVE = 41,
    PROC_TEST = 42,
};

// Status word bits of the get-status answer.
enum StatusBit : uint32_t {
    STATUS_ARM = 0x01,
    STATUS_TRIG = 0x02,
    STATUS_SAMPLING = 0x04,
    STATUS_RELAY = 0x08,
    STATUS_LATCHED_TRIG = 0x10,
    STATUS_EARLY_TRIG = 0x20,
    STATUS_NOISY_TRIG = 0x40,
    STATUS_AUX_ARM_IN = 0x80,
};

// Bits of the unsolicited event message.
enum EventBit : uint32_t {
    EVENT_ARM = 0x1,
    EVENT_TRIG = 0x2,
    EVENT_SAMPLE = 0x4,
    EVENT_RELAY = 0x8,
};

enum BoardType : uint32_t { BOARD_TYPE_TRIGGER = 1, BOARD_TYPE_STANDARD = 2 };

constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxPayload = 60000;
constexpr int kChannelSlots = 12;  // i32 slots in every frame of the data connection
constexpr size_t kFrameBytes = kChannelSlots * 4;
constexpr uint32_t kLeadIn = 5000;
constexpr uint32_t kProtocolVersion = 1;

// The name a procedure goes by in logs ("get status"); "unknown procedure" otherwise.
const char* procName(int proc);

struct Header {
    uint8_t proc = 0;
    uint8_t seq = 0;
    uint16_t length = 0;  // payload bytes
};

// Header bytes: proc, seq, 0, 0, length (big-endian u16), 0, 0.
void encodeHeader(const Header& h, uint8_t out[kHeaderSize]);
Header decodeHeader(const uint8_t in[kHeaderSize]);

// Big-endian payload writer.
class PayloadWriter {
public:
    PayloadWriter& u8(uint8_t v);
    PayloadWriter& u16(uint16_t v);
    PayloadWriter& u32(uint32_t v);
    PayloadWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    PayloadWriter& f32(float v);
    PayloadWriter& bytes(const void* data, size_t n);
    PayloadWriter& text8(const std::string& s);  // u8 length, then the bytes (cut to 255)
    std::vector<uint8_t>& data() { return bytes_; }
    const std::vector<uint8_t>& data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Big-endian payload reader that never reads past the end; a short read sets failed().
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32();
    size_t remaining() const { return n_ - pos_; }
    bool failed() const { return failed_; }

private:
    bool need(size_t k);
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// A whole message as it goes on the wire: header then payload.
std::vector<uint8_t> encodeMessage(uint8_t proc, uint8_t seq, const std::vector<uint8_t>& payload);

// An answer: status byte 0 and the given data.
std::vector<uint8_t> okPayload(const std::vector<uint8_t>& data = {});
// A failure answer: status byte 1 and an error code.
std::vector<uint8_t> failPayload(uint8_t code);

// Collects bytes from the control connection and cuts them into whole requests.
class RequestAssembler {
public:
    struct Message {
        Header header;
        std::vector<uint8_t> payload;
    };
    void feed(const uint8_t* data, size_t n);
    // The next whole message, if one is in.
    bool next(Message& out);
    size_t buffered() const { return buf_.size() - start_; }

private:
    std::vector<uint8_t> buf_;
    size_t start_ = 0;
};

// Sample intervals in microseconds, by the index that "set sample interval" carries.
constexpr int kIntervalCount = 9;
extern const uint32_t kIntervalsUs[kIntervalCount];

}  // namespace boardsim
