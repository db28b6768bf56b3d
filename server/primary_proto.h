// Board protocol: the messages primary exchanges with a measurement board over its control
// connection, their request builders, the answer check and the decoder into the board record.
#pragma once

#include <cstddef>
#include <cstdint>

struct BoardRecord;

// Every message starts with this 8-byte header on the wire; the payload length is big-endian.
constexpr int BOARD_HEADER_SIZE = 8;
// Largest payload a message may carry, and largest whole message primary sends.
constexpr int BOARD_MAX_PAYLOAD = 60000;
constexpr int BOARD_MAX_MESSAGE = 60000;

// One board-protocol message in memory: header fields, then the payload area.
struct BoardMessage {
    uint8_t procedure = 0;
    uint8_t sequence = 0;
    uint8_t reserved[2] = {0, 0};
    uint32_t length = 0;  // payload length, host order
    uint8_t payload[BOARD_MAX_PAYLOAD];
};

enum BoardProcedure : uint8_t {
    PROC_GET_PROTOCOL_VERSION = 1,
    PROC_GET_INFO,
    PROC_RESET,
    PROC_DOWNLOAD_START,
    PROC_DOWNLOAD_DATA,
    PROC_DOWNLOAD_END,
    PROC_LOG_INDICATION,
    PROC_GET_CHANNEL_INFO,
    PROC_SET_SAMPLE_INTERVAL,
    PROC_GET_SAMPLE_INTERVAL,
    PROC_SET_SAMPLING_STATE,
    PROC_START_TRANSFER_MEASUREMENT_DATA,
    PROC_STOP_TRANSFER_MEASUREMENT_DATA,
    PROC_SET_NOISE_SAMPLE_PERIOD,
    PROC_GET_NOISE_SAMPLE_PERIOD,
    PROC_SET_GEOPHONE_TEST_RELAY,
    PROC_SET_SAMPLE_COUNT,
    PROC_GET_SAMPLE_COUNT,
    PROC_SET_PRE_TRIG,
    PROC_GET_PRE_TRIG,
    PROC_SET_TRIG_SOURCE,
    PROC_GET_TRIG_SOURCE,
    PROC_SET_TRIG_INPUT_MODE,
    PROC_GET_TRIG_INPUT_MODE,
    PROC_GET_STATUS,
    PROC_SUBSCRIBE_EVENTS,
    PROC_TRIG,
    PROC_ARM,
    PROC_EVENT,
    PROC_SET_TRIG_OUTPUT_MODE,
    PROC_GET_TRIG_OUTPUT_MODE,
    PROC_SET_AUX_ARM_MODE,
    PROC_GET_AUX_ARM_MODE,
    PROC_SET_INPUT_PROPERTIES,
    PROC_GET_INPUT_PROPERTIES,
    PROC_SET_LOG_LEVEL,
    PROC_SET_NOISY_TRIG_LEVEL,
    PROC_GET_NOISY_TRIG_LEVEL,
    PROC_SET_CONFIG,
    PROC_GET_CONFIG,
    PROC_SET_POWER_SAVE,
    PROC_TEST,
    PROC_COUNT = PROC_TEST
};

// Board status word (answer of PROC_GET_STATUS).
constexpr uint32_t SECONDARY_ARM = 0x01;
constexpr uint32_t SECONDARY_TRIG = 0x02;
constexpr uint32_t SECONDARY_SAMPLING = 0x04;
constexpr uint32_t SECONDARY_RELAY = 0x08;
constexpr uint32_t SECONDARY_LATCHED_TRIG = 0x10;
constexpr uint32_t SECONDARY_EARLY_TRIG = 0x20;
constexpr uint32_t SECONDARY_NOISY_TRIG = 0x40;
constexpr uint32_t SECONDARY_AUX_ARM_IN = 0x80;

// Event bits (PROC_EVENT).
constexpr uint32_t SECONDARY_EVENT_ARM = 0x1;
constexpr uint32_t SECONDARY_EVENT_TRIG = 0x2;
constexpr uint32_t SECONDARY_EVENT_SAMPLE = 0x4;
constexpr uint32_t SECONDARY_EVENT_RELAY = 0x8;

// Time-outs for an answer.
constexpr int BOARD_ANSWER_TIMEOUT_MS = 3000;
constexpr int BOARD_CONFIG_TIMEOUT_MS = 48000;

// Procedure 42 sub-commands.
constexpr uint32_t BOARD_TEST_GET_DIP_SWITCH = 0;
constexpr uint32_t BOARD_TEST_GET_REGISTER = 1;
constexpr uint32_t BOARD_TEST_SET_REGISTER = 2;

// How the decoder treats an answer of a procedure.
enum class BoardAnswerRule : uint8_t {
    Accepted,   // any answer accepted without a look at its payload
    Checked,    // status byte, then a length between min and max (-1: no bound)
    NoStatus,   // PROC_EVENT: no status byte
    Rejected,   // always rejected as unhandled
};

// One row of the procedure table.
struct BoardProcedureInfo {
    uint8_t number;
    const char* name;
    BoardAnswerRule rule;
    int answer_min;  // bytes after the status byte, -1 = no bound
    int answer_max;
    int timeout_ms;
};

// The row of a procedure 1..42, nullptr for any other number.
const BoardProcedureInfo* primary_proto_info(int procedure);
// Name used in log lines; "unknown procedure" outside 1..42.
const char* primary_proto_name(int procedure);
// Answer time-out of a procedure in ms.
int primary_proto_timeout_ms(int procedure);

// Status byte and length check of an answer. Returns true when it passes; status gets the
// condensed status value (0, the board's error code, 3), untouched for an empty payload.
bool primary_proto_check_answer(const BoardMessage* m, int min, int max, int* status);

// Decodes one received message into the board record (caller holds it through dml_lock_board).
// 0 malformed or unhandled, 1 decoded, 2 accepted without decoding.
int primary_proto_decode(const BoardMessage* m, BoardRecord* r);

// Request builders: procedure, sequence 0, payload length and payload. False only when the
// message is missing or a raw payload is longer than BOARD_MAX_PAYLOAD.
bool primary_proto_build_get_protocol_version(BoardMessage* m, uint32_t version, uint32_t max_rx);
bool primary_proto_build_get_info(BoardMessage* m);
bool primary_proto_build_reset(BoardMessage* m);
bool primary_proto_build_download_start(BoardMessage* m);
bool primary_proto_build_download_data(BoardMessage* m, const void* data, size_t len);
bool primary_proto_build_download_end(BoardMessage* m);
bool primary_proto_build_get_channel_info(BoardMessage* m);
bool primary_proto_build_set_sample_interval(BoardMessage* m, uint8_t index);
bool primary_proto_build_get_sample_interval(BoardMessage* m);
bool primary_proto_build_set_sampling_state(BoardMessage* m, bool on);
bool primary_proto_build_start_transfer(BoardMessage* m);
bool primary_proto_build_stop_transfer(BoardMessage* m);
bool primary_proto_build_set_noise_sample_period(BoardMessage* m, uint32_t ms);
bool primary_proto_build_get_noise_sample_period(BoardMessage* m);
bool primary_proto_build_set_geophone_test_relay(BoardMessage* m, bool on, bool auto_off);
bool primary_proto_build_set_sample_count(BoardMessage* m, uint32_t samples);
bool primary_proto_build_get_sample_count(BoardMessage* m);
// samples is written as two's complement; the flag is sent inverted.
bool primary_proto_build_set_pre_trig(BoardMessage* m, int32_t samples, bool flag);
bool primary_proto_build_get_pre_trig(BoardMessage* m);
bool primary_proto_build_set_trig_source(BoardMessage* m, uint32_t source);
bool primary_proto_build_get_trig_source(BoardMessage* m);
bool primary_proto_build_set_trig_input_mode(BoardMessage* m, uint8_t mode, uint32_t level);
bool primary_proto_build_get_trig_input_mode(BoardMessage* m);
bool primary_proto_build_get_status(BoardMessage* m);
// Both flags are sent inverted.
bool primary_proto_build_subscribe_events(BoardMessage* m, bool flag1, bool flag2, uint32_t value);
bool primary_proto_build_trig(BoardMessage* m);
bool primary_proto_build_arm(BoardMessage* m, bool state);
// The four-word arm request; primary never sends it.
bool primary_proto_build_arm_words(BoardMessage* m, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
bool primary_proto_build_set_trig_output_mode(BoardMessage* m, uint8_t mode);
bool primary_proto_build_get_trig_output_mode(BoardMessage* m);
bool primary_proto_build_set_aux_arm_mode(BoardMessage* m, uint8_t input_mode, uint8_t output_mode);
bool primary_proto_build_get_aux_arm_mode(BoardMessage* m);
bool primary_proto_build_set_input_properties(BoardMessage* m, uint8_t range, uint8_t gain, uint8_t mode);
bool primary_proto_build_get_input_properties(BoardMessage* m);
bool primary_proto_build_set_noisy_trig_level(BoardMessage* m, uint32_t t1, uint32_t t2, uint32_t level);
bool primary_proto_build_get_noisy_trig_level(BoardMessage* m);
bool primary_proto_build_set_config(BoardMessage* m, const char* text, size_t len);
bool primary_proto_build_get_config(BoardMessage* m);
bool primary_proto_build_set_power_save(BoardMessage* m, bool on);
// words: the sub-command and its arguments, each a big-endian u32.
bool primary_proto_build_test(BoardMessage* m, const uint32_t* words, size_t count);

// Big-endian helpers shared by the link and the board operations.
inline uint32_t board_get_u32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t board_get_u16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void board_put_u32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void board_put_u16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

#include <string>
// A board's text for a log line: control characters escaped (line ends and tabs kept when
// keep_lines), bounded by its length rather than a terminator.
std::string board_text_escaped(const uint8_t* text, size_t len, bool keep_lines);
