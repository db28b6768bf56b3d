// The board side of the control protocol: header and big-endian payload coding.
#include "sim/BoardProtocol.h"

#include <cstring>

namespace boardsim {

// Translates between C++ values and the bytes of the control connection. Incoming bytes pass
// through RequestAssembler, which uses decodeHeader to cut out whole messages, whose payload a
// PayloadReader then takes apart. Outgoing data is built by a PayloadWriter, gets its status byte
// from okPayload or failPayload and its header from encodeMessage. Numbers are put together with
// shifts, so the result does not depend on the byte order of the host.
const uint32_t kIntervalsUs[kIntervalCount] = {20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};

namespace {
const char* const kProcNames[] = {
    "get protocol version", "get info", "reset", "download start", "download data",
    "download end", "log indication", "get channel info", "set sample interval",
    "get sample interval", "set sampling state", "start transfer measurement data",
    "stop transfer measurement data", "set noise sample period", "get noise sample period",
    "set geophone test relay", "set sample count", "get sample count", "set pre trig",
    "get pre trig", "set trig source", "get trig source", "set trig input mode",
    "get trig input mode", "get status", "subscribe events", "trig", "arm", "event",
    "set trig output mode", "get trig output mode", "set aux arm mode", "get aux arm mode",
    "set input properties", "get input properties", "set log level", "set noisy trig level",
    "get noisy trig level", "set config", "get config", "set power save", "test",
};
}  // namespace

const char* procName(int proc) {
    // The table holds 42 names in the order of the procedure numbers, which start at 1: 25 reads
    // entry 24, "get status". A new procedure needs both its name and this limit.
    if (proc < 1 || proc > 42) return "unknown procedure";
    return kProcNames[proc - 1];
}

void encodeHeader(const Header& h, uint8_t out[kHeaderSize]) {
    out[0] = h.proc;
    out[1] = h.seq;
    out[2] = 0;
    out[3] = 0;
    // A length of 300 (0x012C) goes out as 01 2C.
    out[4] = static_cast<uint8_t>(h.length >> 8);
    out[5] = static_cast<uint8_t>(h.length & 0xFF);
    out[6] = 0;
    out[7] = 0;
}

Header decodeHeader(const uint8_t in[kHeaderSize]) {
    Header h;
    h.proc = in[0];
    h.seq = in[1];
    h.length = static_cast<uint16_t>((in[4] << 8) | in[5]);
    return h;
}

PayloadWriter& PayloadWriter::u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
PayloadWriter& PayloadWriter::u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
}
PayloadWriter& PayloadWriter::u32(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes_.push_back(static_cast<uint8_t>(v >> s));
    return *this;
}
PayloadWriter& PayloadWriter::f32(float v) {
    uint32_t bits;
    // Copies the bit pattern, not the value: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
PayloadWriter& PayloadWriter::bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}
PayloadWriter& PayloadWriter::text8(const std::string& s) {
    // The length must fit its one byte, so longer text loses its end.
    size_t n = s.size() > 255 ? 255 : s.size();
    u8(static_cast<uint8_t>(n));
    return bytes(s.data(), n);
}

// Failure sticks: after one short read the later ones also return 0 and move nothing, so a caller
// can read several fields and check failed() once. pos_ never passes n_, which keeps the
// subtraction from wrapping.
bool PayloadReader::need(size_t k) {
    if (failed_ || n_ - pos_ < k) {
        failed_ = true;
        return false;
    }
    return true;
}
uint8_t PayloadReader::u8() {
    if (!need(1)) return 0;
    return p_[pos_++];
}
uint16_t PayloadReader::u16() {
    if (!need(2)) return 0;
    uint16_t v = static_cast<uint16_t>((p_[pos_] << 8) | p_[pos_ + 1]);
    pos_ += 2;
    return v;
}
uint32_t PayloadReader::u32() {
    if (!need(4)) return 0;
    uint32_t v = (uint32_t(p_[pos_]) << 24) | (uint32_t(p_[pos_ + 1]) << 16) |
                 (uint32_t(p_[pos_ + 2]) << 8) | uint32_t(p_[pos_ + 3]);
    pos_ += 4;
    return v;
}
float PayloadReader::f32() {
    uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::vector<uint8_t> encodeMessage(uint8_t proc, uint8_t seq, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(kHeaderSize + payload.size());
    Header h{proc, seq, static_cast<uint16_t>(payload.size() > 0xFFFF ? 0xFFFF : payload.size())};
    encodeHeader(h, out.data());
    if (!payload.empty()) std::memcpy(out.data() + kHeaderSize, payload.data(), payload.size());
    return out;
}

std::vector<uint8_t> okPayload(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(1 + data.size());
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> failPayload(uint8_t code) { return {1, code}; }

void RequestAssembler::feed(const uint8_t* data, size_t n) {
    // With everything consumed, clearing costs nothing. Otherwise the consumed front is cut off
    // only once it exceeds 65536 bytes, so that the remaining bytes are not moved for every
    // message.
    if (start_ > 0 && start_ == buf_.size()) {
        buf_.clear();
        start_ = 0;
    } else if (start_ > 65536) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buf_.insert(buf_.end(), data, data + n);
}

bool RequestAssembler::next(Message& out) {
    if (buffered() < kHeaderSize) return false;
    Header h = decodeHeader(buf_.data() + start_);
    // The header stays in the buffer until its payload is complete and is decoded again on the
    // next call; `out` is untouched until then.
    if (buffered() < kHeaderSize + h.length) return false;
    out.header = h;
    const uint8_t* p = buf_.data() + start_ + kHeaderSize;
    out.payload.assign(p, p + h.length);
    // A message with 4 payload bytes moves the start by 12. The bytes themselves stay until feed()
    // clears them.
    start_ += kHeaderSize + h.length;
    return true;
}

}  // namespace boardsim
