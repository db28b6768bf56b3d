// Constants of the driver interface of the kestrane library that its callers and the acquisition
// server share: status and board flags, trigger and external arm input modes, log levels.
#pragma once

#include <cstdint>

// DriverStatus flags (getStatus).
constexpr std::uint32_t STATUS_BOARDS_ONLINE = 0x01; // every configured board's control link is up
constexpr std::uint32_t STATUS_NOISY_TRIG = 0x02;    // noisy-trigger warning of the last shot
constexpr std::uint32_t STATUS_EARLY_TRIG = 0x04;    // early-trigger warning of the last shot
constexpr std::uint32_t STATUS_AUX_ARM_IN = 0x08;    // the external arm input is active
// A board refused or lost the arm given last, between that arm and the end of its shot's
// transfer (cleared by the next arm).
constexpr std::uint32_t STATUS_ARM_LOST = 0x10;

// BoardStatus flags (getBoardStatus).
constexpr std::uint32_t BOARD_LINK_UP = 0x01;
constexpr std::uint32_t BOARD_IS_TRIG_BOARD = 0x02;
constexpr std::uint32_t BOARD_ARM_LOST = 0x04;  // this board refused or lost the arm given last

// External arm input modes (setArmAuxInputMode), the same on the wire.
constexpr int ARM_INPUT_OFF = 0;
constexpr int ARM_INPUT_TTL_RISING = 1;  // the input is reported as read
constexpr int ARM_INPUT_TTL_FALLING = 2; // the input is reported inverted

// Arm aux output mode on the wire.
constexpr std::uint32_t ARM_AUX_OUTPUT_UNSET = 0;
constexpr std::uint32_t ARM_AUX_OUTPUT_ON = 1;
constexpr std::uint32_t ARM_AUX_OUTPUT_OFF = 2;

// Power status word (isAuxPower, isCharging).
constexpr std::uint32_t POWER_EXTERNAL = 0x01;
constexpr std::uint32_t POWER_CHARGING = 0x02;

// Trigger input modes of the driver interface (setTrigInputMode, getTrigInputMode).
constexpr unsigned TRIG_INPUT_ANALOG = 0;
constexpr unsigned TRIG_INPUT_TTL_FALLING = 1;
constexpr unsigned TRIG_INPUT_MAKE_BREAK = 2;
constexpr unsigned TRIG_INPUT_TTL_RISING = 3;
constexpr unsigned TRIG_INPUT_CHANNEL = 4;
constexpr unsigned TRIG_INPUT_MANUAL = 5;

// Trigger input mode codes of TrigInputConfig on the wire.
constexpr std::uint32_t TRIG_WIRE_MANUAL = 0;
constexpr std::uint32_t TRIG_WIRE_ANALOG = 1;
constexpr std::uint32_t TRIG_WIRE_TTL_FALLING = 2;
constexpr std::uint32_t TRIG_WIRE_TTL_RISING = 3;
constexpr std::uint32_t TRIG_WIRE_MAKE_BREAK = 4;
constexpr std::uint32_t TRIG_WIRE_CHANNEL = 5;

// Wire code of an interface trigger mode 0 to 5; the caller checks the range first.
constexpr std::uint32_t TrigInputModeToWire(unsigned mode)
{
    constexpr std::uint32_t wire[6] = {TRIG_WIRE_ANALOG,     TRIG_WIRE_TTL_FALLING, TRIG_WIRE_MAKE_BREAK,
                                       TRIG_WIRE_TTL_RISING, TRIG_WIRE_CHANNEL,     TRIG_WIRE_MANUAL};
    return mode < 6 ? wire[mode] : TRIG_WIRE_MANUAL;
}

// Interface trigger mode of a wire code; -1 for a code above 5.
constexpr int TrigInputModeFromWire(std::uint32_t wire)
{
    constexpr int mode[6] = {TRIG_INPUT_MANUAL,     TRIG_INPUT_ANALOG,     TRIG_INPUT_TTL_FALLING,
                             TRIG_INPUT_TTL_RISING, TRIG_INPUT_MAKE_BREAK, TRIG_INPUT_CHANNEL};
    return wire < 6 ? mode[wire] : -1;
}

// Log level bits of the kestrane library and of the acquisition server.
constexpr int LOG_LEVEL_DEBUG = 0x001;
constexpr int LOG_LEVEL_INFO = 0x002;
constexpr int LOG_LEVEL_TRACE = 0x004;
constexpr int LOG_LEVEL_WARNING = 0x200;
constexpr int LOG_LEVEL_ERROR = 0x800;
constexpr int LOG_LEVEL_DEFAULT = 0xA02;
constexpr int LOG_MODULE_DRIVERAPI = 0x01; // the library's one module bit

// The library's own version (getApiVersion); it never crosses the wire.
constexpr int KESTRANE_API_VERSION[4] = {2, 7, 0, 0};
