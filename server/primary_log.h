// Logging of the acquisition server: a line is written when its module bit is set in the module
// mask and any of its level bits in the level mask; system error reports go to stderr.
#pragma once

#include <cstdio>

// Level bits.
constexpr unsigned LOG_DEBUG = 0x001;
constexpr unsigned LOG_INFO = 0x002;
constexpr unsigned LOG_TRACE = 0x004; // one line per message
constexpr unsigned LOG_WARNING = 0x200;
constexpr unsigned LOG_ERROR = 0x800;

// Module bits of primary.
constexpr unsigned LOG_MOD_DML = 0x008;     // state model
constexpr unsigned LOG_MOD_LINK = 0x010;    // board link
constexpr unsigned LOG_MOD_CONTROL = 0x020; // board control
constexpr unsigned LOG_MOD_PROTO = 0x040;   // board protocol
constexpr unsigned LOG_MOD_PS = 0x100;      // client server
constexpr unsigned LOG_MOD_TRX = 0x200;     // board transactions and events
constexpr unsigned LOG_MOD_FILTER = 0x800;  // sample filter

constexpr unsigned LOG_DEFAULT_LEVEL_MASK = 0xA02;
constexpr unsigned LOG_DEFAULT_MODULE_MASK = 0xFFFFFFFF;

void primary_log_set_masks(unsigned level_mask, unsigned module_mask);

// The stream log lines go to; standard output until a log file is opened. Null means stdout.
void primary_log_set_stream(std::FILE* stream);
std::FILE* primary_log_stream();

// True when a line of this module with any of these level bits would be written.
bool primary_log_enabled(unsigned module, unsigned levels);

// Writes one log line (the format carries its own line end and prefix).
void primary_log(unsigned module, unsigned levels, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// System error report: the text, then the system's text for errno, on standard error, whatever
// the masks. A trailing line end of the text is dropped.
void primary_syserr(const char* text);
