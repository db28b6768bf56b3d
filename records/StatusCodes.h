// The status codes that every part of the operator's program passes around: 0 success, below
// 0x10000 a warning, 0x10000 and above an error.
#pragma once

#include <cstddef>
#include <cstdint>

using StatusCode = std::uint32_t;

constexpr StatusCode STATUS_OK = 0;

// Warnings.
constexpr StatusCode WARN_INSTRUMENT_ARMED = 0x0001;
constexpr StatusCode WARN_TRACE_UUID_UNREADABLE = 0x1001;
constexpr StatusCode WARN_SAVE_CANCELLED = 0x2001;

// A missing object.
constexpr StatusCode ERR_OBJECT_MISSING = 0x10001;
// Files and streams.
constexpr StatusCode ERR_FILE_NOT_EXISTING = 0x20000;
constexpr StatusCode ERR_RECORD_STREAM = 0x20001;
constexpr StatusCode ERR_PICK_STREAM = 0x20002;
constexpr StatusCode ERR_PICK_FORMAT = 0x20003;
constexpr StatusCode ERR_FILE_OPEN = 0x20011;
constexpr StatusCode ERR_INPUT_STREAM = 0x20012;
constexpr StatusCode ERR_OUTPUT_STREAM = 0x20013;
constexpr StatusCode ERR_FILE_EXISTS = 0x20016;
constexpr StatusCode ERR_TRACE_FILE_MISSING = 0x20017;
constexpr StatusCode ERR_NO_MORE_TRACE_FILES = 0x20018;
// The SEG-2 format.
constexpr StatusCode ERR_SEG2_FILE_ID = 0x40000;
constexpr StatusCode ERR_SEG2_TRACE_POINTER = 0x40001;
constexpr StatusCode ERR_SEG2_TRACE_DESCRIPTOR = 0x40002;
constexpr StatusCode ERR_SEG2_DATA_FORMAT = 0x40003;
constexpr StatusCode ERR_SEG2_FORMAT_UNSUPPORTED = 0x40004;
// Projects.
constexpr StatusCode ERR_TRACE_FOREIGN_PROJECT = 0x80001;
constexpr StatusCode ERR_PROJECT_OPEN_CANCELLED = 0x80002;
// Filter design.
constexpr StatusCode ERR_FIR_FILTER_TYPE = 0x100001;
constexpr StatusCode ERR_FIR_FILTER_DESIGN = 0x100002;
// The instrument and the acquisition.
constexpr StatusCode ERR_NO_DRIVER = 0x80000001;
constexpr StatusCode ERR_TRANSFER_FAILED = 0x80000100;
constexpr StatusCode ERR_DELETE_SHOT_FAILED = 0x80000101;
constexpr StatusCode ERR_SAMPLING_SETUP = 0x80000210;
constexpr StatusCode ERR_SAMPLING_START = 0x80000214;
constexpr StatusCode ERR_ARM_TIMEOUT = 0x80000300;
constexpr StatusCode ERR_GEOPHONE_TEST = 0x80000400;

// True for an error (any of the high 16 bits set), false for success and warnings.
constexpr bool IsErrorStatus(StatusCode code) { return (code & 0xFFFF0000u) != 0; }

// One row of the table of named codes.
struct StatusCodeInfo {
  StatusCode code;
  const char* name;     // "ERR_FILE_OPEN"
  const char* meaning;  // short English description, for logs
};

// The whole table, in ascending code order.
const StatusCodeInfo* StatusCodeTable(std::size_t* count);

// Name of a code ("ERR_FILE_OPEN"); "UNKNOWN_STATUS" for a code not in the table.
const char* StatusCodeName(StatusCode code);
