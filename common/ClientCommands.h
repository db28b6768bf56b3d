// The 73 commands of the client protocol as one table: code, name, request payload rule, answer
// rule and lock gate. The server's dispatcher, the kestrane library and the tests all read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum ClientCommand : std::uint16_t {
    SET_SAMPLE_INTERVAL = 0x800,
    GET_SAMPLE_INTERVAL = 0x801,
    GET_SAMPLE_INTERVAL_INFO = 0x802,
    SET_SAMPLE_DELAY = 0x804,
    GET_SAMPLE_DELAY = 0x805,
    SET_CIRCULAR_BUFFER_SIZE = 0x806,
    GET_CIRCULAR_BUFFER_SIZE = 0x807,
    GET_MAXIMUM_CIRCULAR_BUFFER_SIZE = 0x808,
    SET_SAMPLING_STATE = 0x810,
    GET_SAMPLING_STATE = 0x811,
    SET_ARM_STATE = 0x820,
    GET_ARM_STATE = 0x821,
    SET_LCD_BACKLIGHT = 0x830,
    GET_LCD_BACKLIGHT = 0x831,
    GET_BATTERY_VOLTAGE = 0x840,
    GET_POWER_STATUS = 0x841,
    GET_AUXILIARY_BATTERY_VOLTAGE = 0x842,
    SET_TRIG_INPUT_MODE = 0x850,
    GET_TRIG_INPUT_MODE = 0x851,
    SET_TRIG_AUX_OUTPUT_MODE = 0x852,
    GET_TRIG_AUX_OUTPUT_MODE = 0x853,
    GET_TRIG_STATUS = 0x854,
    TRIG = 0x855,
    WAIT_FOR_TRIG = 0x856,
    SET_NOISY_TRIG_CONFIG = 0x857,
    GET_NOISY_TRIG_CONFIG = 0x858,
    SET_ARM_AUX_INPUT_MODE = 0x860,
    GET_ARM_AUX_INPUT_MODE = 0x861,
    SET_ARM_AUX_OUTPUT_MODE = 0x862,
    GET_ARM_AUX_OUTPUT_MODE = 0x863,
    GET_NUMBER_OF_CHANNELS = 0x870,
    GET_SAMPLE_DATA = 0x871,
    CANCEL_DATA_TRANSFER = 0x872,
    SET_INPUT_PROPERTIES = 0x873,
    GET_INPUT_PROPERTIES = 0x874,
    SET_POWER_SAVE = 0x880,
    GET_POWER_SAVE = 0x881,
    GET_CHANNEL_SAMPLE = 0x890,
    SET_GEOPHONE_TEST_RELAY_STATE = 0x900,
    GET_GEOPHONE_TEST_RELAY_STATE = 0x901,
    GET_REFERENCE_CHANNEL = 0x911,
    SET_FILTER_LOW_CUT_ENABLE = 0x920,
    GET_FILTER_LOW_CUT_ENABLE = 0x921,
    SET_FILTER_LOW_CUT_SLOPE = 0x922,
    GET_FILTER_LOW_CUT_SLOPE = 0x923,
    SET_FILTER_LOW_CUT_CUTOFF = 0x924,
    GET_FILTER_LOW_CUT_CUTOFF = 0x925,
    SET_FILTER_NOTCH_ENABLE = 0x926,
    GET_FILTER_NOTCH_ENABLE = 0x927,
    SET_FILTER_NOTCH_FREQUENCY = 0x928,
    GET_FILTER_NOTCH_FREQUENCY = 0x929,
    SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE = 0x92A,
    GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE = 0x92B,
    SET_DC_REMOVAL_ENABLE = 0x92C,
    GET_DC_REMOVAL_ENABLE = 0x92D,
    GET_CHANNEL_CALIBRATION = 0x92E,
    GET_SCANCODE = 0x930,
    GET_KEYPAD_KEYSTATE = 0x931,
    GET_NEW_LOCK_ID = 0x940,
    LOCK_DRIVER = 0x941,
    QUERY_LOCK = 0x942,
    GET_DRIVER_VERSION_INFO = 0x950,
    GET_STATUS = 0x951,
    GET_BOARD_STATUS = 0x952,
    GET_BOARD_SW_VERSION = 0x953,
    GET_BOARD_FPGA_VERSION = 0x954,
    GET_BOARD_SERIAL = 0x955,
    SET_CONFIG = 0x960,
    GET_CONFIG = 0x961,
    GET_GPS_DATA = 0x970,
    TEST_GET_DIP_SWITCH = 0xA00,
    TEST_SET_REGISTER = 0xA01,
    TEST_GET_REGISTER = 0xA02,
};

// What the server expects as request payload.
enum class RequestRule : std::uint8_t {
    None,         // no payload; anything sent is ignored
    Exact,        // exactly requestSize bytes; another length is handled by onOtherLength
    NotChecked,   // the value of requestSize bytes is read without a length test: the client
                  // must send it in full, the server must not read past what arrived
    Any,          // the payload is ignored
    BoardAndText, // u32 board index then a text: more than 4 bytes in all, at most
                  // requestSize (60000) bytes of text
};

// How the server answers a request whose payload length breaks its RequestRule.
enum class OtherLengthRule : std::uint8_t {
    NotApplicable,
    Unchanged,  // nothing set or done; the usual answer (the value in force, or empty)
    Empty,      // an empty answer
    AnswerZero, // the 4-byte answer word 0
    MinusOne,   // the 4-byte answer word -1
};

// The answer payload.
enum class AnswerRule : std::uint8_t {
    Empty,        // length 0
    Fixed,        // exactly answerSize bytes
    FixedOrEmpty, // answerSize bytes, or empty when the value cannot be had
    Text,         // a text of 0 to answerSize bytes, no terminator
    SampleStream, // a SampleDataBlock streamed, or empty; may end early with DATA_ABORT_MARK
};

struct ClientCommandInfo {
    std::uint16_t code;
    const char* constant; // the constant's name, e.g. "SET_SAMPLE_INTERVAL"
    const char* name;     // the server's log name, e.g. "set sample interval"
    RequestRule request;
    std::uint32_t requestSize; // bytes for Exact and NotChecked, text maximum for BoardAndText
    OtherLengthRule onOtherLength;
    AnswerRule answer;
    std::uint32_t answerSize; // bytes for Fixed and FixedOrEmpty, maximum for Text
    bool lockGated;           // refused (answered as if carried out) while the driver lock blocks
    const char* sender;       // the driver function(s) that send it, "" for none
};

constexpr std::size_t CLIENT_COMMAND_COUNT = 73;

// Every command, in code order.
std::span<const ClientCommandInfo> ClientCommands();

// The entry of a code, or nullptr for a code the server does not know.
const ClientCommandInfo* FindClientCommand(std::uint16_t code);

// The log name of a code; "<unknown>" for a code the server does not know.
const char* ClientCommandName(std::uint16_t code);
