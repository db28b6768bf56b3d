// Internals of the kestrane library shared by its source files: the connection handle, the
// log, and the one transaction routine through which every exchange passes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/ByteOrder.h"
#include "driver/kestrane.h"

// Atomic access to one of the exported variables (kestrane.h), which callers may read from any
// thread: Shared(gKestraneDeviceHandle).load().
template <typename T>
std::atomic_ref<T> Shared(T& exported)
{
    return std::atomic_ref<T>(exported);
}

// Writes a log line when the library's module bit and any of the given level bits are set.
void driverapi_log(int levels, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes what to the standard error stream with the system's text for errno, whatever the masks.
void driverapi_syserror(const char* what);

// Writes the call-trace line "driverapi: <name>()".
void driverapi_trace(const char* name);

// The connection's socket, or -1 after the line "invalid device handle" with the caller's own
// check number.
int driverapi_handle(int check);

// One exchange under the library lock: sends the request, reads the answer's payload into the
// answer buffer up to its capacity and drains the rest. True when the whole announced answer was
// consumed; received (may be null) holds the bytes placed in the buffer, 0 on failure.
bool driverapi_transaction(int sock, std::uint16_t command, const void* request, int requestLength,
                           void* answer, unsigned capacity, unsigned* received);

// Tells the external-arm polling thread to look again at once (driver closed or mode changed).
void driverapi_wake_poller();

// Joins the external-arm polling thread when it has been started and this is not that thread.
void driverapi_stop_poller_for_close();

// The answer of one exchange in a local record, cleared when the exchange failed so that a failed
// or short answer reads as zeros.
template <std::size_t N>
struct AnswerRecord {
    std::uint8_t bytes[N] = {};
    unsigned received = 0;
    bool ok = false;

    bool Complete() const { return ok && received == N; }
};

template <std::size_t N>
AnswerRecord<N> driverapi_exchange(int sock, std::uint16_t command, const void* request = nullptr,
                                   int requestLength = 0)
{
    AnswerRecord<N> a;
    a.ok = driverapi_transaction(sock, command, request, requestLength, a.bytes, N, &a.received);
    if (!a.ok)
        for (auto& b : a.bytes)
            b = 0;
    return a;
}

// An exchange whose answer is not read (an answer that comes anyway is drained).
inline bool driverapi_exchange_unread(int sock, std::uint16_t command, const void* request = nullptr,
                                      int requestLength = 0)
{
    return driverapi_transaction(sock, command, request, requestLength, nullptr, 0, nullptr);
}

// The little-endian bytes of one u32 request word.
struct WordRequest {
    std::uint8_t bytes[4];
    explicit WordRequest(std::uint32_t v) { le::PutU32(bytes, v); }
};

// Sends one byte 0 or 1 with the caller's check number; the result is the exchange's success.
inline bool driverapi_set_switch(int check, std::uint16_t command, bool on)
{
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return false;
    const std::uint8_t flag = on ? 1 : 0;
    return driverapi_exchange_unread(sock, command, &flag, 1);
}

// The first answered byte as a switch (the rest of a longer answer is drained); false when the
// exchange failed or nothing came.
inline bool driverapi_get_switch(int check, std::uint16_t command)
{
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return false;
    const auto a = driverapi_exchange<1>(sock, command);
    return a.ok && a.received == 1 && a.bytes[0] != 0;
}
