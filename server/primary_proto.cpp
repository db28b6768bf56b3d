// Board protocol: procedure table, request builders, answer check and the decoder that fills a
// board's record from its answers and indications.
#include "server/primary_proto.h"

#include "server/dml.h"
#include "server/primary_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using R = BoardAnswerRule;
// Short names keep the table rows narrow. This is the default time-out, the same value
// primary_proto_timeout_ms falls back to for a number outside the table.
constexpr int T = BOARD_ANSWER_TIMEOUT_MS;
// Used by the set config and get config rows alone; the other rows carry T.
constexpr int TC = BOARD_CONFIG_TIMEOUT_MS;

// The procedure table: number, name, how its answer is checked, its answer time-out.
const BoardProcedureInfo k_procedures[PROC_COUNT] = {
    {PROC_GET_PROTOCOL_VERSION, "get protocol version", R::Checked, 8, 8, T},
    {PROC_GET_INFO, "get info", R::Checked, 16, -1, T},
    {PROC_RESET, "reset", R::Accepted, -1, -1, T},
    {PROC_DOWNLOAD_START, "download start", R::Accepted, -1, -1, T},
    {PROC_DOWNLOAD_DATA, "download data", R::Accepted, -1, -1, T},
    {PROC_DOWNLOAD_END, "download end", R::Accepted, -1, -1, T},
    {PROC_LOG_INDICATION, "log indication", R::Checked, 4, -1, T},
    {PROC_GET_CHANNEL_INFO, "get channel info", R::Checked, 24, -1, T},
    {PROC_SET_SAMPLE_INTERVAL, "set sample interval", R::Accepted, -1, -1, T},
    {PROC_GET_SAMPLE_INTERVAL, "get sample interval", R::Checked, 1, 1, T},
    {PROC_SET_SAMPLING_STATE, "set sampling state", R::Accepted, -1, -1, T},
    {PROC_START_TRANSFER_MEASUREMENT_DATA, "start transfer measurement data", R::Checked, 4, 4, T},
    {PROC_STOP_TRANSFER_MEASUREMENT_DATA, "stop transfer measurement data", R::Accepted, -1, -1, T},
    {PROC_SET_NOISE_SAMPLE_PERIOD, "set noise sample period", R::Accepted, -1, -1, T},
    {PROC_GET_NOISE_SAMPLE_PERIOD, "get noise sample period", R::Checked, 4, 4, T},
    {PROC_SET_GEOPHONE_TEST_RELAY, "set geophone test relay", R::Accepted, -1, -1, T},
    {PROC_SET_SAMPLE_COUNT, "set sample count", R::Accepted, -1, -1, T},
    {PROC_GET_SAMPLE_COUNT, "get sample count", R::Accepted, -1, -1, T},
    {PROC_SET_PRE_TRIG, "set pre trig", R::Accepted, -1, -1, T},
    {PROC_GET_PRE_TRIG, "get pre trig", R::Accepted, -1, -1, T},
    {PROC_SET_TRIG_SOURCE, "set trig source", R::Accepted, -1, -1, T},
    {PROC_GET_TRIG_SOURCE, "get trig source", R::Rejected, -1, -1, T},
    {PROC_SET_TRIG_INPUT_MODE, "set trig input mode", R::Accepted, -1, -1, T},
    {PROC_GET_TRIG_INPUT_MODE, "get trig input mode", R::Checked, 5, 5, T},
    {PROC_GET_STATUS, "get status", R::Checked, 4, -1, T},
    {PROC_SUBSCRIBE_EVENTS, "subscribe events", R::Accepted, -1, -1, T},
    {PROC_TRIG, "trig", R::Accepted, -1, -1, T},
    {PROC_ARM, "arm", R::Accepted, -1, -1, T},
    {PROC_EVENT, "event", R::NoStatus, 4, -1, T},
    {PROC_SET_TRIG_OUTPUT_MODE, "set trig output mode", R::Accepted, -1, -1, T},
    {PROC_GET_TRIG_OUTPUT_MODE, "get trig output mode", R::Checked, 1, 1, T},
    {PROC_SET_AUX_ARM_MODE, "set aux arm mode", R::Accepted, -1, -1, T},
    {PROC_GET_AUX_ARM_MODE, "get aux arm mode", R::Checked, 2, 2, T},
    {PROC_SET_INPUT_PROPERTIES, "set input properties", R::Accepted, -1, -1, T},
    {PROC_GET_INPUT_PROPERTIES, "get input properties", R::Checked, 3, 3, T},
    {PROC_SET_LOG_LEVEL, "set log level", R::Accepted, -1, -1, T},
    {PROC_SET_NOISY_TRIG_LEVEL, "set noisy trig level", R::Accepted, -1, -1, T},
    {PROC_GET_NOISY_TRIG_LEVEL, "get noisy trig level", R::Checked, 12, 12, T},
    {PROC_SET_CONFIG, "set config", R::Checked, 0, 0, TC},
    {PROC_GET_CONFIG, "get config", R::Checked, -1, -1, TC},
    {PROC_SET_POWER_SAVE, "set power save", R::Checked, 0, 0, T},
    {PROC_TEST, "test", R::Checked, -1, -1, T},
};

// Header and payload of a request without payload data yet.
bool start(BoardMessage* m, uint8_t procedure)
{
    // The null check here serves the builders that go through start: they return its false before
    // touching the payload.
    if (!m)
        return false;
    // The sequence is left at 0 and old payload bytes are not cleared. Setting the length to 0 is
    // what makes them void, so a message can be reused for another request.
    m->procedure = procedure;
    m->sequence = 0;
    m->reserved[0] = m->reserved[1] = 0;
    m->length = 0;
    return true;
}

// Appends at the current length, so the order of the put calls in a builder is the byte layout of
// the request. There is no bounds check: the fixed builders write at most 16 bytes, and
// primary_proto_build_test limits its count before its loop.
void put_u8(BoardMessage* m, uint8_t v) { m->payload[m->length++] = v; }
// Sends true as 1. Some builders below send a flag the other way round and therefore use put_u8
// directly; do not swap the two forms.
void put_flag(BoardMessage* m, bool v) { put_u8(m, v ? 1 : 0); }
void put_u32(BoardMessage* m, uint32_t v)
{
    // The length counts bytes and may be odd here, for example after a mode byte, so the word is
    // written through a byte helper instead of a uint32_t pointer.
    board_put_u32(m->payload + m->length, v);
    m->length += 4;
}

// For requests that consist of the procedure number alone; the length stays 0.
bool simple(BoardMessage* m, uint8_t procedure) { return start(m, procedure); }

bool raw(BoardMessage* m, uint8_t procedure, const void* data, size_t len)
{
    // All checks come before start, so a refused request leaves the message as it was. An empty
    // block is accepted, and then data may be null.
    if (!m || len > size_t(BOARD_MAX_PAYLOAD) || (len && !data))
        return false;
    start(m, procedure);
    // memcpy must not be given a null pointer even for zero bytes, hence the test on len.
    if (len)
        std::memcpy(m->payload, data, len);
    // Set directly, since the bytes were copied in one go and not through the put helpers that
    // count the length up.
    m->length = uint32_t(len);
    return true;
}

} // namespace

// Looks a procedure up by position, not by searching: number 1 is row 0 and number PROC_COUNT is
// the last row. The table must therefore stay in ascending order of procedure numbers without
// gaps, or a row would describe the wrong procedure. Numbers outside that range give null, and
// callers have to handle it.
const BoardProcedureInfo* primary_proto_info(int procedure)
{
    if (procedure < 1 || procedure > PROC_COUNT)
        return nullptr;
    return &k_procedures[procedure - 1];
}

// Never returns null, so the result can go straight into a log format.
const char* primary_proto_name(int procedure)
{
    const BoardProcedureInfo* info = primary_proto_info(procedure);
    return info ? info->name : "unknown procedure";
}

// An unknown procedure gets the ordinary answer time-out, so a caller needs no case of its own for
// it.
int primary_proto_timeout_ms(int procedure)
{
    const BoardProcedureInfo* info = primary_proto_info(procedure);
    return info ? info->timeout_ms : BOARD_ANSWER_TIMEOUT_MS;
}

// Payload of 8 bytes: the version word first, then the receive limit. The answer is read back in
// the same order.
bool primary_proto_build_get_protocol_version(BoardMessage* m, uint32_t version, uint32_t max_rx)
{
    if (!start(m, PROC_GET_PROTOCOL_VERSION))
        return false;
    put_u32(m, version);
    put_u32(m, max_rx);
    return true;
}
bool primary_proto_build_get_info(BoardMessage* m) { return simple(m, PROC_GET_INFO); }
bool primary_proto_build_reset(BoardMessage* m) { return simple(m, PROC_RESET); }
bool primary_proto_build_download_start(BoardMessage* m) { return simple(m, PROC_DOWNLOAD_START); }
// Fails for a block larger than BOARD_MAX_PAYLOAD; the caller has to cut its data into blocks that
// fit, as nothing is split here.
bool primary_proto_build_download_data(BoardMessage* m, const void* data, size_t len)
{
    return raw(m, PROC_DOWNLOAD_DATA, data, len);
}
bool primary_proto_build_download_end(BoardMessage* m) { return simple(m, PROC_DOWNLOAD_END); }
bool primary_proto_build_get_channel_info(BoardMessage* m) { return simple(m, PROC_GET_CHANNEL_INFO); }
// Sends a one-byte index, not a time.
bool primary_proto_build_set_sample_interval(BoardMessage* m, uint8_t index)
{
    if (!start(m, PROC_SET_SAMPLE_INTERVAL))
        return false;
    put_u8(m, index);
    return true;
}
bool primary_proto_build_get_sample_interval(BoardMessage* m) { return simple(m, PROC_GET_SAMPLE_INTERVAL); }
bool primary_proto_build_set_sampling_state(BoardMessage* m, bool on)
{
    if (!start(m, PROC_SET_SAMPLING_STATE))
        return false;
    put_flag(m, on);
    return true;
}
bool primary_proto_build_start_transfer(BoardMessage* m)
{
    return simple(m, PROC_START_TRANSFER_MEASUREMENT_DATA);
}
bool primary_proto_build_stop_transfer(BoardMessage* m)
{
    return simple(m, PROC_STOP_TRANSFER_MEASUREMENT_DATA);
}
bool primary_proto_build_set_noise_sample_period(BoardMessage* m, uint32_t ms)
{
    if (!start(m, PROC_SET_NOISE_SAMPLE_PERIOD))
        return false;
    put_u32(m, ms);
    return true;
}
bool primary_proto_build_get_noise_sample_period(BoardMessage* m)
{
    return simple(m, PROC_GET_NOISE_SAMPLE_PERIOD);
}
// Two separate flag bytes, the relay state first and the automatic switch-off second.
bool primary_proto_build_set_geophone_test_relay(BoardMessage* m, bool on, bool auto_off)
{
    if (!start(m, PROC_SET_GEOPHONE_TEST_RELAY))
        return false;
    put_flag(m, on);
    put_flag(m, auto_off);
    return true;
}
bool primary_proto_build_set_sample_count(BoardMessage* m, uint32_t samples)
{
    if (!start(m, PROC_SET_SAMPLE_COUNT))
        return false;
    put_u32(m, samples);
    return true;
}
bool primary_proto_build_get_sample_count(BoardMessage* m) { return simple(m, PROC_GET_SAMPLE_COUNT); }
// The payload is 6 bytes: the sample word, the flag byte and a closing zero byte.
bool primary_proto_build_set_pre_trig(BoardMessage* m, int32_t samples, bool flag)
{
    if (!start(m, PROC_SET_PRE_TRIG))
        return false;
    // The cast keeps the bit pattern, so a negative count survives the trip as two's complement:
    // -1 goes out as 0xffffffff.
    put_u32(m, uint32_t(samples));
    // This flag is inverted on the wire: true is sent as 0 and false as 1.
    put_u8(m, flag ? 0 : 1);
    put_u8(m, 0);
    return true;
}
bool primary_proto_build_get_pre_trig(BoardMessage* m) { return simple(m, PROC_GET_PRE_TRIG); }
bool primary_proto_build_set_trig_source(BoardMessage* m, uint32_t source)
{
    if (!start(m, PROC_SET_TRIG_SOURCE))
        return false;
    put_u32(m, source);
    return true;
}
bool primary_proto_build_get_trig_source(BoardMessage* m) { return simple(m, PROC_GET_TRIG_SOURCE); }
// The mode byte comes before the level word, so the word starts at offset 1. The get answer has
// the same 5-byte form after its status byte.
bool primary_proto_build_set_trig_input_mode(BoardMessage* m, uint8_t mode, uint32_t level)
{
    if (!start(m, PROC_SET_TRIG_INPUT_MODE))
        return false;
    put_u8(m, mode);
    put_u32(m, level);
    return true;
}
bool primary_proto_build_get_trig_input_mode(BoardMessage* m) { return simple(m, PROC_GET_TRIG_INPUT_MODE); }
bool primary_proto_build_get_status(BoardMessage* m) { return simple(m, PROC_GET_STATUS); }
// Both flags are inverted on the wire. For example flag1 = true, flag2 = false and value = 5 give
// the bytes 0 and 1 followed by the word 5, 6 bytes in all.
bool primary_proto_build_subscribe_events(BoardMessage* m, bool flag1, bool flag2, uint32_t value)
{
    if (!start(m, PROC_SUBSCRIBE_EVENTS))
        return false;
    put_u8(m, flag1 ? 0 : 1);
    put_u8(m, flag2 ? 0 : 1);
    put_u32(m, value);
    return true;
}
// The request carries two words, both sent as zero.
bool primary_proto_build_trig(BoardMessage* m)
{
    if (!start(m, PROC_TRIG))
        return false;
    put_u32(m, 0);
    put_u32(m, 0);
    return true;
}
// Two zero words and then the state byte, 9 bytes in all. primary_proto_build_arm_words uses the
// same procedure number with a payload of four words.
bool primary_proto_build_arm(BoardMessage* m, bool state)
{
    if (!start(m, PROC_ARM))
        return false;
    put_u32(m, 0);
    put_u32(m, 0);
    put_flag(m, state);
    return true;
}
// Sends the four words exactly as given, 16 bytes, for a caller that wants to choose the whole
// payload of the arm request.
bool primary_proto_build_arm_words(BoardMessage* m, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (!start(m, PROC_ARM))
        return false;
    put_u32(m, a);
    put_u32(m, b);
    put_u32(m, c);
    put_u32(m, d);
    return true;
}
bool primary_proto_build_set_trig_output_mode(BoardMessage* m, uint8_t mode)
{
    if (!start(m, PROC_SET_TRIG_OUTPUT_MODE))
        return false;
    put_u8(m, mode);
    return true;
}
bool primary_proto_build_get_trig_output_mode(BoardMessage* m) { return simple(m, PROC_GET_TRIG_OUTPUT_MODE); }
bool primary_proto_build_set_aux_arm_mode(BoardMessage* m, uint8_t input_mode, uint8_t output_mode)
{
    if (!start(m, PROC_SET_AUX_ARM_MODE))
        return false;
    put_u8(m, input_mode);
    put_u8(m, output_mode);
    return true;
}
bool primary_proto_build_get_aux_arm_mode(BoardMessage* m) { return simple(m, PROC_GET_AUX_ARM_MODE); }
bool primary_proto_build_set_input_properties(BoardMessage* m, uint8_t range, uint8_t gain, uint8_t mode)
{
    if (!start(m, PROC_SET_INPUT_PROPERTIES))
        return false;
    put_u8(m, range);
    put_u8(m, gain);
    put_u8(m, mode);
    return true;
}
bool primary_proto_build_get_input_properties(BoardMessage* m) { return simple(m, PROC_GET_INPUT_PROPERTIES); }
bool primary_proto_build_set_noisy_trig_level(BoardMessage* m, uint32_t t1, uint32_t t2, uint32_t level)
{
    if (!start(m, PROC_SET_NOISY_TRIG_LEVEL))
        return false;
    put_u32(m, t1);
    put_u32(m, t2);
    put_u32(m, level);
    return true;
}
bool primary_proto_build_get_noisy_trig_level(BoardMessage* m) { return simple(m, PROC_GET_NOISY_TRIG_LEVEL); }
// The text goes out as len bytes without a terminator; the message length alone marks its end.
bool primary_proto_build_set_config(BoardMessage* m, const char* text, size_t len)
{
    return raw(m, PROC_SET_CONFIG, text, len);
}
bool primary_proto_build_get_config(BoardMessage* m) { return simple(m, PROC_GET_CONFIG); }
bool primary_proto_build_set_power_save(BoardMessage* m, bool on)
{
    if (!start(m, PROC_SET_POWER_SAVE))
        return false;
    put_flag(m, on);
    return true;
}
// The count is checked in words against BOARD_MAX_PAYLOAD / 4, which avoids an overflow that count
// * 4 could have. A count of 0 is valid and gives an empty payload.
bool primary_proto_build_test(BoardMessage* m, const uint32_t* words, size_t count)
{
    if (!m || count > size_t(BOARD_MAX_PAYLOAD / 4) || (count && !words))
        return false;
    start(m, PROC_TEST);
    for (size_t i = 0; i < count; ++i)
        put_u32(m, words[i]);
    return true;
}

// Judges an answer by its first byte: 0 is success, 1 is an error whose code is in the second
// byte, and anything else is reported as 3. min and max bound the bytes after the status byte, and
// a negative value means no bound.
bool primary_proto_check_answer(const BoardMessage* m, int min, int max, int* status)
{
    // An empty answer has no status byte to read. It returns without writing *status, so the
    // caller must set a start value.
    if (!m || m->length == 0)
        return false;
    uint8_t code = m->payload[0];
    int value = 0;
    // An error answer of one byte carries no code, so 0 is reported. The false return is then the
    // sole sign of failure; stored_status turns that 0 into 3.
    if (code == 1)
        value = m->length >= 2 ? m->payload[1] : 0;
    else if (code != 0)
        value = 3;
    if (code != 0) {
        if (status)
            *status = value;
        return false;
    }
    // The board itself reported success, so 0 is handed out even when the length check below
    // fails. Callers must look at the return value, not just at the status.
    if (status)
        *status = 0;
    // The status byte is not counted. For get sample interval (min 1, max 1) an answer of 2 bytes
    // gives got = 1 and passes; one of 3 bytes gives 2 and fails.
    int got = int(m->length) - 1;
    if ((min >= 0 && got < min) || (max >= 0 && got > max)) {
        primary_log(LOG_MOD_PROTO, LOG_TRACE, "min=%d, max=%d got=%d\n", min, max, got);
        return false;
    }
    return true;
}

// Makes board text printable in the log. Control bytes and 0x7f become \x and two hex digits, so
// byte 0x1b turns into the four characters \x1b. Bytes from 0x80 up pass unchanged. With
// keep_lines, newline and tab stay as they are; without it a newline becomes \x0a and cannot break
// the log line.
std::string board_text_escaped(const uint8_t* text, size_t len, bool keep_lines)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        uint8_t c = text[i];
        if ((c >= 0x20 && c != 0x7f) || (keep_lines && (c == '\n' || c == '\t'))) {
            out.push_back(char(c));
        } else {
            // An escape takes four characters and the terminator, so 8 bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

namespace {

// Appends printf-style text to a log line that is written whole at the end.
void add(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call adds at most 511 characters; a longer piece is cut. Text of unknown length, such as a
// config or an info text, is therefore appended to the string directly and not through this
// function.
void add(std::string& line, const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had. With 600 the buffer holds just
    // 511 characters, so the count is limited before the append. A negative result means a format
    // error and adds nothing.
    if (n > 0)
        line.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// Reads the answer's fields after the status byte, never beyond the payload.
struct AnswerReader {
    // Points into the message's payload and does not own it, so the message must outlive the
    // reader.
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    // Testing pos first keeps size - pos from wrapping, and comparing n with the rest avoids an
    // overflow in pos + n. With size 10 and pos 8, 2 bytes fit and 3 do not.
    bool fits(size_t n) const { return pos <= size && n <= size - pos; }
    uint32_t u32()
    {
        // No check is made here, nor in u8. The bytes must already be covered by the procedure's
        // minimum length or by a call of fits.
        uint32_t v = board_get_u32(p + pos);
        pos += 4;
        return v;
    }
    uint8_t u8() { return p[pos++]; }
};

// Stores one info text (u8 length, bytes) cut to 63 characters; false when it does not lie
// wholly inside the payload. A text that is absent altogether leaves the field empty.
bool read_info_text(AnswerReader& a, char* field, bool* present)
{
    field[0] = '\0';
    *present = false;
    // Reaching the end of the payload is not an error, as trailing info texts may be left out. A
    // text sent with length 0 is different: it counts as present and is shown as empty, not as
    // N/A.
    if (a.pos >= a.size)
        return true;
    size_t len = a.u8();
    if (!a.fits(len))
        return false;
    // Only the stored copy is cut. The position moves on by the full length, so the next text is
    // still found: with len = 80, 63 characters are kept and 80 bytes are skipped.
    size_t keep = std::min<size_t>(len, DML_INFO_TEXT - 1);
    std::memcpy(field, a.p + a.pos, keep);
    field[keep] = '\0';
    a.pos += len;
    *present = true;
    return true;
}

// Formats an info text for the log line. It measures the stored field with strlen, so a zero byte
// inside the text ends what is printed.
std::string info_text(const char* field, bool present)
{
    if (!present)
        return "N/A";
    return board_text_escaped(reinterpret_cast<const uint8_t*>(field), std::strlen(field), false);
}

// The status value stored for an answer: 0 only when it passed its status and length checks, so
// that a failed answer never leaves its fields looking fresh.
uint32_t stored_status(bool passed, int status) { return passed ? 0u : (status ? uint32_t(status) : 3u); }

// Zeroes the fields of one procedure's record group (a failed or malformed answer).
void clear_group(int procedure, BoardRecord* r)
{
    // Status fields are not touched here; primary_proto_decode sets them afterwards. Procedures
    // without stored fields, such as set config, fall to the default.
    switch (procedure) {
    case PROC_GET_PROTOCOL_VERSION:
        r->protocol_version = r->max_receive_length = 0;
        break;
    case PROC_GET_INFO:
        r->variant = r->sw_version = r->hw_version = r->fpga_version = 0;
        r->sw_info[0] = r->hw_info[0] = r->fpga_info[0] = '\0';
        break;
    case PROC_GET_CHANNEL_INFO:
        r->channel_count = r->depth_per_channel = r->total_depth = r->ad_min = r->ad_max = 0;
        r->interval_count = r->channel_flag_count = 0;
        std::memset(r->intervals, 0, sizeof r->intervals);
        std::memset(r->channel_flags, 0, sizeof r->channel_flags);
        break;
    case PROC_GET_SAMPLE_INTERVAL:
        r->sample_interval = 0;
        break;
    case PROC_START_TRANSFER_MEASUREMENT_DATA:
        r->transfer_bytes = 0;
        break;
    case PROC_GET_NOISE_SAMPLE_PERIOD:
        r->noise_period_ms = 0;
        break;
    case PROC_GET_TRIG_INPUT_MODE:
        r->trig_input_mode = r->trig_level = 0;
        break;
    case PROC_GET_TRIG_OUTPUT_MODE:
        r->trig_output_mode = 0;
        break;
    case PROC_GET_AUX_ARM_MODE:
        r->aux_arm_input_mode = r->aux_arm_output_mode = 0;
        break;
    case PROC_GET_STATUS:
        r->status_word = 0;
        std::memset(r->noise, 0, sizeof r->noise);
        break;
    case PROC_GET_INPUT_PROPERTIES:
        r->input_range = r->input_gain = r->input_mode = 0;
        break;
    case PROC_GET_NOISY_TRIG_LEVEL:
        r->noisy_time1 = r->noisy_time2 = r->noisy_threshold = 0;
        break;
    case PROC_GET_CONFIG:
        // Just the length is reset and the old bytes stay in the buffer, so readers must go by
        // config_length. The test data below work the same way.
        r->config_length = 0;
        break;
    case PROC_TEST:
        r->test_length = 0;
        break;
    default:
        break;
    }
}

// Gives the place of a procedure's status in the record, or null when it has none. A new checked
// procedure with stored results needs a case here, in clear_group and in decode_fields.
uint32_t* status_field(int procedure, BoardRecord* r)
{
    switch (procedure) {
    case PROC_GET_PROTOCOL_VERSION: return &r->protocol_status;
    case PROC_GET_INFO: return &r->info_status;
    case PROC_LOG_INDICATION: return &r->log_status;
    case PROC_GET_CHANNEL_INFO: return &r->channel_info_status;
    case PROC_GET_SAMPLE_INTERVAL: return &r->sample_interval_status;
    case PROC_START_TRANSFER_MEASUREMENT_DATA: return &r->transfer_status;
    case PROC_GET_NOISE_SAMPLE_PERIOD: return &r->noise_period_status;
    case PROC_GET_TRIG_INPUT_MODE: return &r->trig_input_status;
    case PROC_GET_TRIG_OUTPUT_MODE: return &r->trig_output_status;
    case PROC_GET_AUX_ARM_MODE: return &r->aux_arm_status;
    case PROC_GET_STATUS: return &r->status_status;
    case PROC_EVENT: return &r->event_status;
    case PROC_GET_INPUT_PROPERTIES: return &r->input_status;
    case PROC_GET_NOISY_TRIG_LEVEL: return &r->noisy_status;
    case PROC_SET_CONFIG: return &r->set_config_status;
    case PROC_GET_CONFIG: return &r->config_status;
    case PROC_SET_POWER_SAVE: return &r->power_save_status;
    case PROC_TEST: return &r->test_status;
    default: return nullptr;
    }
}

// Decodes the fields of a checked answer that passed; false when it is malformed.
bool decode_fields(int proc, AnswerReader& a, BoardRecord* r, std::string& line)
{
    // The reads without a check of their own rely on the minimum lengths in k_procedures: 8 bytes
    // for the protocol version cover its two words. Lowering a minimum there would let these reads
    // run past the answer.
    switch (proc) {
    case PROC_GET_PROTOCOL_VERSION:
        r->protocol_version = a.u32();
        r->max_receive_length = a.u32();
        add(line, "protocol version=%d, max rx length=%d\n", int(r->protocol_version),
            int(r->max_receive_length));
        return true;
    case PROC_GET_INFO: {
        // Initialisers in one declaration run from left to right, so the words are taken in wire
        // order. As arguments of a single function call the order would not be fixed.
        uint32_t variant = a.u32(), sw = a.u32(), hw = a.u32(), fpga = a.u32();
        // The texts are read into local buffers first, so a malformed third text is found before a
        // single field of the record is changed.
        char sw_info[DML_INFO_TEXT], hw_info[DML_INFO_TEXT], fpga_info[DML_INFO_TEXT];
        bool has_sw, has_hw, has_fpga;
        if (!read_info_text(a, sw_info, &has_sw) || !read_info_text(a, hw_info, &has_hw) ||
            !read_info_text(a, fpga_info, &has_fpga))
            return false;
        r->variant = variant;
        r->sw_version = sw;
        r->hw_version = hw;
        r->fpga_version = fpga;
        std::memcpy(r->sw_info, sw_info, sizeof sw_info);
        std::memcpy(r->hw_info, hw_info, sizeof hw_info);
        std::memcpy(r->fpga_info, fpga_info, sizeof fpga_info);
        add(line, "variant coding=0x%08x, ", variant);
        add(line, "SW=%08x, HW=%08x, FPGA=%08x, ", sw, hw, fpga);
        line += "SW info='" + info_text(sw_info, has_sw) + "', ";
        line += "HW info='" + info_text(hw_info, has_hw) + "', ";
        line += "FPGA info='" + info_text(fpga_info, has_fpga) + "'\n";
        return true;
    }
    case PROC_LOG_INDICATION: {
        // These two bytes and the 16-bit line number make up the 4-byte minimum of the table;
        // whatever follows is the text, which may be empty.
        uint8_t type = a.u8(), file = a.u8();
        uint16_t at = board_get_u16(a.p + a.pos);
        a.pos += 2;
        add(line, "Log: type=0x%02x, file=%d, line=%d: ", type, file, at);
        line += board_text_escaped(a.p + a.pos, a.size - a.pos, false);
        line += "\n";
        return true;
    }
    case PROC_GET_CHANNEL_INFO: {
        uint32_t depth = a.u32(), total = a.u32(), admin = a.u32(), admax = a.u32();
        uint32_t n = a.u32();
        // Each interval entry is 20 bytes, five words. Dividing the rest instead of multiplying n
        // keeps a huge announced count from overflowing. In the shortest answer, 24 bytes, 4 are
        // left at this point, 4 / 20 is 0, and so n has to be 0.
        if (n > (a.size - a.pos) / 20)
            return false;
        // Remembers where the entries start. They are skipped for now, because the channel count
        // behind them has to be checked before anything is stored.
        size_t entries = a.pos;
        a.pos += size_t(n) * 20;
        // The table's minimum covers the channel count word just for n = 0; with entries in
        // between, it has to be checked again.
        if (!a.fits(4))
            return false;
        uint32_t m = a.u32();
        if (m > (a.size - a.pos) / 4)
            return false;
        r->depth_per_channel = depth;
        r->total_depth = total;
        r->ad_min = admin;
        r->ad_max = admax;
        // The counts are kept as announced; only what fits the tables is copied.
        r->interval_count = n;
        // Clearing the whole table first keeps entries of an earlier, longer answer from remaining
        // behind the new ones. The channel flags below are cleared for the same reason.
        std::memset(r->intervals, 0, sizeof r->intervals);
        for (uint32_t i = 0; i < n && i < uint32_t(DML_MAX_INTERVALS); ++i) {
            const uint8_t* e = a.p + entries + size_t(i) * 20;
            BoardInterval& iv = r->intervals[i];
            iv.interval_us = board_get_u32(e);
            // The gain arrives as the bits of a floating-point number. Copying them keeps its
            // value, while a plain assignment would convert the bit pattern as if it were an
            // integer.
            uint32_t bits = board_get_u32(e + 4);
            std::memcpy(&iv.gain, &bits, sizeof iv.gain);
            iv.cutoff_hz = board_get_u32(e + 8);
            iv.slope_db = board_get_u32(e + 12);
            iv.delay_samples = board_get_u32(e + 16);
        }
        r->channel_flag_count = m;
        std::memset(r->channel_flags, 0, sizeof r->channel_flags);
        for (uint32_t i = 0; i < m && i < uint32_t(DML_BOARD_CHANNELS); ++i)
            r->channel_flags[i] = board_get_u32(a.p + a.pos + size_t(i) * 4);
        // A board has at most 12 channels: every frame of its data carries 12 slots.
        r->channel_count = std::min<uint32_t>(m, DML_BOARD_CHANNELS);
        add(line, "depth/ch=%d, total depth=%d, AD min=%d, max=%d\n", int(depth), int(total), int(admin),
            int(admax));
        // Prints the announced count, while the loop stops at the table's size, so the heading can
        // name more intervals than are listed. The same holds for the channels.
        add(line, " - %d sample intervals:\n", int(n));
        for (uint32_t i = 0; i < n && i < uint32_t(DML_MAX_INTERVALS); ++i) {
            const BoardInterval& iv = r->intervals[i];
            add(line, "   %d) time=%dus, gain=%f, cutoff=%dHz, ", int(i), int(iv.interval_us), double(iv.gain),
                int(iv.cutoff_hz));
            add(line, "slope=%ddB/oct, delay=%d samples\n", int(iv.slope_db), int(iv.delay_samples));
        }
        add(line, " - %d channels:\n", int(m));
        for (uint32_t i = 0; i < m && i < uint32_t(DML_BOARD_CHANNELS); ++i)
            add(line, "   %d) flags=0x%08x\n", int(i), r->channel_flags[i]);
        return true;
    }
    case PROC_GET_SAMPLE_INTERVAL:
        r->sample_interval = a.u8();
        add(line, "Current sample interval %d\n", int(r->sample_interval));
        return true;
    case PROC_START_TRANSFER_MEASUREMENT_DATA:
        r->transfer_bytes = a.u32();
        add(line, "Data transfer start, %d bytes to receive.\n", int(r->transfer_bytes));
        return true;
    case PROC_GET_NOISE_SAMPLE_PERIOD:
        r->noise_period_ms = a.u32();
        add(line, "Noise sample period = %d ms\n", int(r->noise_period_ms));
        return true;
    case PROC_GET_TRIG_INPUT_MODE:
        r->trig_input_mode = a.u8();
        r->trig_level = a.u32();
        add(line, "trig mode=%d, level=%d\n", int(r->trig_input_mode), int(r->trig_level));
        return true;
    case PROC_GET_TRIG_OUTPUT_MODE:
        r->trig_output_mode = a.u8();
        add(line, "trig output mode=%d\n", int(r->trig_output_mode));
        return true;
    case PROC_GET_AUX_ARM_MODE:
        r->aux_arm_input_mode = a.u8();
        r->aux_arm_output_mode = a.u8();
        add(line, "aux arm mode: input=%d, output=%d\n", int(r->aux_arm_input_mode), int(r->aux_arm_output_mode));
        return true;
    case PROC_GET_STATUS: {
        r->status_word = a.u32();
        // The noise list may be shorter than the board's channels; entries that were not sent read
        // as 0 instead of an older value.
        std::memset(r->noise, 0, sizeof r->noise);
        add(line, "status=0x%08x", r->status_word);
        line += ", noise: ";
        // Reads words to the end of the payload, whatever their number. Those beyond the table are
        // logged but not stored, and a rest of 1 to 3 bytes is ignored. With 12 bytes after the
        // status byte, the first word is the status and two noise values follow.
        for (int i = 0; a.fits(4); ++i) {
            int32_t v = int32_t(a.u32());
            if (i < DML_BOARD_CHANNELS)
                r->noise[i] = v;
            add(line, "%d ", int(v));
        }
        line += "\n";
        return true;
    }
    case PROC_GET_INPUT_PROPERTIES:
        r->input_range = a.u8();
        r->input_gain = a.u8();
        r->input_mode = a.u8();
        add(line, "input range=%d, gain=%d, mode=%d\n", int(r->input_range), int(r->input_gain),
            int(r->input_mode));
        return true;
    case PROC_GET_NOISY_TRIG_LEVEL:
        r->noisy_time1 = a.u32();
        r->noisy_time2 = a.u32();
        r->noisy_threshold = a.u32();
        add(line, "t1=%d, t2=%d, threshold=%d\n", int(r->noisy_time1), int(r->noisy_time2),
            int(r->noisy_threshold));
        return true;
    case PROC_GET_CONFIG: {
        // The table sets no length bounds for this answer, so an empty config is valid. The record
        // gets at most DML_CONFIG_TEXT bytes with no terminator added, while the log shows the
        // full text with its line breaks.
        size_t len = a.size - a.pos;
        size_t keep = std::min<size_t>(len, DML_CONFIG_TEXT);
        std::memcpy(r->config, a.p + a.pos, keep);
        r->config_length = uint32_t(keep);
        add(line, "Get config: %d bytes in response\n", int(len));
        line += "Config:\n" + board_text_escaped(a.p + a.pos, len, true) + "\n";
        return true;
    }
    case PROC_TEST: {
        size_t len = a.size - a.pos;
        size_t keep = std::min<size_t>(len, DML_TEST_DATA);
        std::memcpy(r->test_data, a.p + a.pos, keep);
        // Holds the number of bytes kept, not the number received, so it never exceeds the buffer.
        r->test_length = uint32_t(keep);
        line += "\n";
        return true;
    }
    default: // set config, set power save: nothing after the status byte
        line += "\n";
        return true;
    }
}

} // namespace

// Takes a message from a board, fills the record and writes one log line. Returns 1 when fields
// were decoded, 2 when the message is acceptable but has nothing to decode, and 0 when it failed,
// was rejected or was malformed.
int primary_proto_decode(const BoardMessage* m, BoardRecord* r)
{
    if (!m || !r)
        return 0;
    // Caps the length at the payload array, as it comes from the message and the readers below
    // trust this size.
    const size_t size = std::min<size_t>(m->length, BOARD_MAX_PAYLOAD);
    const int proc = m->procedure;
    std::string line;
    add(line, "%s (0x%02x): ", primary_proto_name(proc), proc);

    const BoardProcedureInfo* info = primary_proto_info(proc);
    int result = 0;
    // Procedures outside the table are handled like accepted ones: just the name is logged and the
    // record stays as it is.
    if (!info || info->rule == BoardAnswerRule::Accepted) {
        line += "\n";
        result = 2;
    } else if (info->rule == BoardAnswerRule::Rejected) {
        // No answer to such a procedure is accepted, so it ends in the warning at the bottom
        // whatever its content.
        line += "\n";
        result = 0;
    } else if (info->rule == BoardAnswerRule::NoStatus) {
        // An event has no status byte; its bits start at payload byte 0, so 4 bytes are enough
        // here.
        if (size < 4) {
            primary_log(LOG_MOD_PROTO, LOG_TRACE, "%s", line.c_str());
            primary_log(LOG_MOD_PROTO, LOG_WARNING | LOG_TRACE, "malformed event indication with length %d\n",
                        int(size));
            // The line was already written above, ahead of its warning. Clearing it keeps the
            // final log call from printing it twice.
            line.clear();
            // The event bits keep their former value, so this status is what tells a reader that
            // they are not from the latest indication.
            r->event_status = 3;
        } else {
            r->event_bits = board_get_u32(m->payload);
            r->event_status = 0;
            add(line, "event=0x%08x\n", r->event_bits);
            result = 1;
        }
    } else if (proc == PROC_LOG_INDICATION && (size < 5 || m->payload[0] != 0)) {
        // A board that sends its log text from the first byte on: the text is printed as an
        // unsolicited indication; there is nothing to decode.
        line += "\n";
        // This test has to come before the general check, which would take the first character of
        // the text for a failed status. The size limit of 5 is the status byte plus the 4 bytes of
        // the fixed fields.
        r->log_status = 0;
        result = 2;
    } else {
        // Starts at 0 because an empty answer leaves it unwritten; together with passed = false it
        // is stored as 3. An answer with bytes 1 and 7 is stored as 7.
        int status = 0;
        bool passed = primary_proto_check_answer(m, info->answer_min, info->answer_max, &status);
        // The reader begins after the status byte; the test on size keeps size - 1 from wrapping
        // for an empty message.
        AnswerReader a{m->payload + 1, size ? size - 1 : 0};
        // Fields are decoded only after the status and length checks passed, which is what the
        // unchecked reads rely on. Counts or texts that do not fit the payload turn the answer
        // into a failed one with status 3.
        if (passed && !decode_fields(proc, a, r, line))
            passed = false, status = 3;
        // Removes the values of an earlier good answer, so that a failure does not leave them
        // standing as current.
        if (!passed)
            clear_group(proc, r);
        // Written after the fields were filled or cleared. The pointer is null for procedures
        // without a status in the record.
        if (uint32_t* st = status_field(proc, r))
            *st = stored_status(passed, status);
        if (passed)
            result = 1;
        else
            line += "\n";
    }
    // The text goes in as an argument and not as the format, since a percent sign in a board's
    // text would otherwise be read as a conversion.
    if (!line.empty())
        primary_log(LOG_MOD_PROTO, LOG_TRACE, "%s", line.c_str());
    // This also covers a well-formed answer in which the board reports an error, not just broken
    // ones; the record's status field tells which code it was.
    if (result == 0)
        primary_log(LOG_MOD_PROTO, LOG_WARNING | LOG_TRACE, "Malformed/unhandled response.\n");
    return result;
}
