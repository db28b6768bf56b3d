// Sampling set-up and state, sampling figures, the sample transfer of a shot and the live noise
// value of one channel.
#include <climits>
#include <cstring>

#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/driverapi.h"

namespace {

// Sends one value as a 4-byte request and writes the answered word back (0 when the exchange
// failed). False when the exchange failed or the server did not keep the value.
bool SetAndReadBack(int sock, std::uint16_t command, int* value)
{
    // The requested number is saved first because *value is overwritten with the answer before the
    // comparison. With 250 requested and 500 answered, *value becomes 500 and the result is false,
    // so the caller sees what the server really uses.
    const int sent = *value;
    // Negative values survive the unsigned cast: -10 travels as 0xFFFFFFF6 and GetI32 turns the
    // same bits back into -10, so the comparison below works for them too.
    const WordRequest req(static_cast<std::uint32_t>(sent));
    const auto a = driverapi_exchange<4>(sock, command, req.bytes, sizeof req.bytes);
    const int answered = le::GetI32(a.bytes);
    *value = answered;
    return a.ok && answered == sent;
}

// One u32 or i32 answer word; 0 on failure.
int GetWord(int check, std::uint16_t command)
{
    // The check number is just handed on to driverapi_handle; each getter passes its own. A return
    // of 0 can be a real value or a missing connection, and callers cannot tell the two apart.
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return 0;
    return le::GetI32(driverapi_exchange<4>(sock, command).bytes);
}

} // namespace

extern "C" {

KESTRANE_API bool setupSampleAcquisition(int* interval_us, int* count, int* delay)
{
    driverapi_trace("setupSampleAcquisition");
    const int sock = driverapi_handle(766);
    // All three pointers are needed, since each carries a request in and the server's answer out.
    // A null one stops the call before anything is sent, so the set-up is not left half changed by
    // it.
    if (sock == -1 || interval_us == nullptr || count == nullptr || delay == nullptr)
        return false;
    bool result = true;
    // The call stands left of && on purpose: with result first, a refused interval would
    // short-circuit and the count and delay would never be sent or read back. As written, all
    // three settings go out and one refusal makes the whole result false.
    result = SetAndReadBack(sock, SET_SAMPLE_INTERVAL, interval_us) && result;
    // The sample count is the server's circular buffer size; getSampleCount reads the same setting
    // back and getMaximumSampleCount its upper limit.
    result = SetAndReadBack(sock, SET_CIRCULAR_BUFFER_SIZE, count) && result;
    result = SetAndReadBack(sock, SET_SAMPLE_DELAY, delay) && result;
    return result;
}

KESTRANE_API int getMaximumSampleCount(void)
{
    driverapi_trace("getMaximumSampleCount");
    return GetWord(747, GET_MAXIMUM_CIRCULAR_BUFFER_SIZE);
}

KESTRANE_API int getSampleInterval(void)
{
    driverapi_trace("getSampleInterval");
    // The word is an index, whereas setupSampleAcquisition takes microseconds, so this result
    // cannot be passed back there as it is.
    return GetWord(836, GET_SAMPLE_INTERVAL);
}

KESTRANE_API int getSampleCount(void)
{
    driverapi_trace("getSampleCount");
    return GetWord(855, GET_CIRCULAR_BUFFER_SIZE);
}

KESTRANE_API int getSampleTrigDelay(void)
{
    driverapi_trace("getSampleTrigDelay");
    return GetWord(876, GET_SAMPLE_DELAY);
}

KESTRANE_API void getSampleIntervalInfo(int interval_us, int* cutoff_hz, int* slope_db, float* gain,
                                        int* delay_samples)
{
    // Without a connection the outputs keep the caller's values; after a short or failed answer
    // they receive the defaults of SampleIntervalInfo instead.
    const int sock = driverapi_handle(1614);
    if (sock == -1)
        return;
    const WordRequest req(static_cast<std::uint32_t>(interval_us));
    const auto a = driverapi_exchange<SampleIntervalInfo::SIZE>(sock, GET_SAMPLE_INTERVAL_INFO, req.bytes,
                                                                sizeof req.bytes);
    SampleIntervalInfo info;
    if (a.Complete())
        info = SampleIntervalInfo::Decode(a.bytes);
    if (cutoff_hz)
        *cutoff_hz = static_cast<int>(info.cutoffHz);
    if (slope_db)
        *slope_db = static_cast<int>(info.slopeDbPerOctave);
    if (gain)
        *gain = info.gain;
    if (delay_samples)
        *delay_samples = static_cast<int>(info.delaySamples);
}

KESTRANE_API bool setSamplingState(bool on)
{
    driverapi_trace("setSamplingState");
    const int sock = driverapi_handle(897);
    if (sock == -1)
        return false;
    const std::uint8_t flag = on ? 1 : 0;
    const auto a = driverapi_exchange<1>(sock, SET_SAMPLING_STATE, &flag, 1);
    // True means that sampling is confirmed on: one byte came back and it equals the 1 sent. A
    // call with on = false returns false even when the server echoes the 0.
    return a.ok && a.received == 1 && a.bytes[0] == flag && flag != 0;
}

KESTRANE_API bool getSamplingState(void)
{
    const int sock = driverapi_handle(924);
    if (sock == -1)
        return false;
    const auto a = driverapi_exchange<1>(sock, GET_SAMPLING_STATE);
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getSamplingState() = %d\n", a.bytes[0]);
    return a.bytes[0] != 0;
}

KESTRANE_API int getNumberOfChannels(void)
{
    driverapi_trace("getNumberOfChannels");
    return GetWord(1449, GET_NUMBER_OF_CHANNELS);
}

KESTRANE_API int getMinimumDataBufferSizeForAllChannels(void)
{
    // Its one line carries the result and follows the lines of the two calls below.
    const long long channels = getNumberOfChannels();
    // Both factors are fetched from the server on every call, so the size follows the current
    // set-up and costs two exchanges.
    const long long samples = getSampleCount();
    // Each sample takes 4 bytes: 24 channels of 1000 samples give 96000. The product is formed in
    // long long so that a result above INT_MAX can be seen: 1024 channels of 1048576 samples give
    // 4294967296, which is logged and returned as 0.
    long long bytes = channels * samples * 4;
    if (channels < 0 || samples < 0 || bytes > INT_MAX) {
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: %lld channels of %lld samples do not fit a buffer\n",
                      channels, samples);
        bytes = 0;
    }
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getMinimumDataBufferSizeForAllChannels() = %d\n",
                  static_cast<int>(bytes));
    return static_cast<int>(bytes);
}

KESTRANE_API int getDataForAllChannels(int* buffer, int bufferSize)
{
    driverapi_trace("getDataForAllChannels");
    const int sock = driverapi_handle(1564);
    if (sock == -1)
        return 0;
    // The size is asked for before GET_SAMPLE_DATA goes out, because the whole-shot test below
    // needs the expected length. A changed channel or sample count is therefore picked up at the
    // next call.
    const int size = getMinimumDataBufferSizeForAllChannels();
    // bufferSize counts bytes although buffer points to int: 96000 bytes are room for 24000
    // values. A null buffer passes only when there is nothing to store.
    if (bufferSize < size || (buffer == nullptr && size > 0)) {
        driverapi_log(LOG_LEVEL_DEBUG, "driverapi: bufferSize=%d, need at least %d bytes!\n", bufferSize, size);
        return 0;
    }
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: Getting %d bytes sample data from all boards.\n", size);
    unsigned received = 0;
    // The transfer is given size, not bufferSize, as its limit, so a larger buffer does not make
    // it ask for more than one shot.
    const bool ok = driverapi_transaction(sock, GET_SAMPLE_DATA, nullptr, 0, buffer,
                                          static_cast<unsigned>(size), &received);
    // Only a whole shot counts: a short answer must never be stacked.
    if (!ok || received != static_cast<unsigned>(size)) {
        // An answer without data is not logged as an error; just a wrong non-zero length is. The
        // caller gets 0 either way, though buffer may already hold part of the data.
        if (ok && received != 0)
            driverapi_log(LOG_LEVEL_ERROR, "driverapi: sample data of %u bytes, %d expected\n", received, size);
        return 0;
    }
    return static_cast<int>(received);
}

KESTRANE_API bool cancelDataTransfer(void)
{
    driverapi_trace("cancelDataTransfer");
    const int sock = driverapi_handle(1660);
    if (sock == -1)
        return false;
    driverapi_exchange_unread(sock, CANCEL_DATA_TRANSFER);
    // True says that there was a connection to send on; the outcome of the request itself is not
    // looked at.
    return true;
}

KESTRANE_API bool beginDataAcquisitionSequence(void)
{
    driverapi_trace("beginDataAcquisitionSequence");
    // No request is made for the sequence here. The result tells whether a connection handle was
    // available, and endDataAcquisitionSequence is the counterpart that cancels a transfer.
    return driverapi_handle(675) != -1;
}

KESTRANE_API void endDataAcquisitionSequence(void)
{
    driverapi_trace("endDataAcquisitionSequence");
    if (driverapi_handle(716) != -1)
        cancelDataTransfer();
}

KESTRANE_API bool getChannelSample(int channel, int* value)
{
    driverapi_trace("getChannelSample");
    const int sock = driverapi_handle(1729);
    // A negative channel is refused here, before the cast to unsigned would turn it into a huge
    // channel number. On every false return *value is left as it was.
    if (sock == -1 || value == nullptr || channel < 0)
        return false;
    const WordRequest req(static_cast<std::uint32_t>(channel));
    const auto a = driverapi_exchange<4>(sock, GET_CHANNEL_SAMPLE, req.bytes, sizeof req.bytes);
    if (!a.ok || a.received == 0)
        return false;
    *value = le::GetI32(a.bytes);
    return true;
}

} // extern "C"
