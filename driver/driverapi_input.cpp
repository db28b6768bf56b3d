// Analog input properties, channel calibration, the DC corrections, the low-cut and notch
// filters, the geophone test relay, board configuration texts and the board test registers.
#include <cstdlib>
#include <cstring>

#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/driverapi.h"

namespace {

// One answer word, or fallback unless exactly four bytes came.
int GetWordOr(int check, std::uint16_t command, int fallback)
{
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return fallback;
    // A longer answer also counts as complete: the exchange places the first four bytes, drains
    // the rest and reports received as 4. A shorter or failed one gives the fallback.
    const auto a = driverapi_exchange<4>(sock, command);
    return a.Complete() ? le::GetI32(a.bytes) : fallback;
}

// Sends *value and reads the value in force straight back into it. False when the exchange
// failed or the server answered another value.
bool SetLowCutFigure(int sock, std::uint16_t command, int* value)
{
    // Kept apart because *value is overwritten below, and the result compares the two.
    const int sent = *value;
    const WordRequest req(static_cast<std::uint32_t>(sent));
    const auto a = driverapi_exchange<4>(sock, command, req.bytes, sizeof req.bytes);
    if (!a.ok)
        return false;
    // An answer shorter than four bytes leaves *value as sent, so the comparison below then holds
    // and the call succeeds.
    if (a.received == 4)
        *value = le::GetI32(a.bytes);
    // With 24 sent and 12 answered, *value is now 12 and the result is false: the caller learns
    // the figure in force as well as the mismatch.
    return *value == sent;
}

} // namespace

extern "C" {

// Figures out of range are replaced, not refused: a range outside 0 to 2 becomes 2, a gain outside
// 0 to 4 becomes 0, and a mode other than 1 or 2 becomes 0. A call with (7, -1, 3) therefore sends
// 2, 0, 0 and can still return true.
KESTRANE_API bool setInputProperties(int range, int gain, int mode)
{
    // The number only marks the call site: driverapi_handle prints it when there is no connection,
    // so each entry point passes its own.
    const int sock = driverapi_handle(1467);
    if (sock == -1)
        return false;
    const InputProperties props{static_cast<std::uint32_t>(range < 0 || range > 2 ? 2 : range),
                                static_cast<std::uint32_t>(gain < 0 || gain > 4 ? 0 : gain),
                                static_cast<std::uint32_t>(mode == 1 || mode == 2 ? mode : 0)};
    std::uint8_t req[InputProperties::SIZE];
    props.Encode(req);
    const bool ok = driverapi_exchange_unread(sock, SET_INPUT_PROPERTIES, req, sizeof req);
    // Logs the figures as sent, after the replacement, and does so even when the exchange failed.
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: setInputProperties(): range %d gain %d mode %d\n",
                  static_cast<int>(props.range), static_cast<int>(props.gain), static_cast<int>(props.mode));
    return ok;
}

// Without a connection the caller's variables stay untouched; after a failed or short exchange
// they are set to 0. Any of the pointers may be null.
KESTRANE_API void getInputProperties(int* range, int* gain, int* mode)
{
    const int sock = driverapi_handle(1505);
    if (sock == -1)
        return;
    const auto a = driverapi_exchange<InputProperties::SIZE>(sock, GET_INPUT_PROPERTIES);
    InputProperties props{0, 0, 0};
    if (a.Complete())
        props = InputProperties::Decode(a.bytes);
    // The caller gets 0 for a mode other than 1 or 2, while the log line below shows the mode as
    // answered: an answered 7 is logged as 7 and returned as 0.
    const int answeredMode = props.mode == 1 || props.mode == 2 ? static_cast<int>(props.mode) : 0;
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getInputProperties(): range %d gain %d mode %d\n",
                  static_cast<int>(props.range), static_cast<int>(props.gain), static_cast<int>(props.mode));
    if (range)
        *range = static_cast<int>(props.range);
    if (gain)
        *gain = static_cast<int>(props.gain);
    if (mode)
        *mode = answeredMode;
}

// The arguments go out unchecked as u32 words, so a negative one is sent as its two's complement.
// offset and scale are written only after a complete answer, and either may be null.
KESTRANE_API bool getChannelCalibration(int channel, int range, int gain, int* offset, double* scale)
{
    driverapi_trace("getChannelCalibration");
    const int sock = driverapi_handle(1922);
    if (sock == -1)
        return false;
    const ChannelCalibrationRequest request{static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(range),
                                            static_cast<std::uint32_t>(gain)};
    std::uint8_t req[ChannelCalibrationRequest::SIZE];
    request.Encode(req);
    const auto a = driverapi_exchange<ChannelCalibration::SIZE>(sock, GET_CHANNEL_CALIBRATION, req, sizeof req);
    if (!a.Complete())
        return false;
    const ChannelCalibration cal = ChannelCalibration::Decode(a.bytes);
    if (offset)
        *offset = cal.offset;
    if (scale)
        *scale = static_cast<double>(cal.scale);
    return true;
}

KESTRANE_API bool setChannelDCRemovalState(bool on)
{
    driverapi_trace("setChannelDCRemovalState");
    return driverapi_set_switch(1956, SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, on);
}

// False means switched off, but also no connection, a failed exchange or an empty answer; the
// other switch getters in this group behave alike.
KESTRANE_API bool getChannelDCRemovalState(void)
{
    driverapi_trace("getChannelDCRemovalState");
    return driverapi_get_switch(1982, GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE);
}

KESTRANE_API bool setMeasuredDCRemovalState(bool on)
{
    driverapi_trace("setMeasuredDCRemovalState");
    return driverapi_set_switch(2006, SET_DC_REMOVAL_ENABLE, on);
}

KESTRANE_API bool getMeasuredDCRemovalState(void)
{
    driverapi_trace("getMeasuredDCRemovalState");
    return driverapi_get_switch(2032, GET_DC_REMOVAL_ENABLE);
}

// Both pointers must be set even when disabling, though the figures are then neither sent nor
// changed. When enabling, they return the values the server answered. False can therefore mean
// that the filter is on with other figures than those asked for.
KESTRANE_API bool setFilterLowCut(bool enable, int* slope_db, int* cutoff_hz)
{
    if (slope_db == nullptr || cutoff_hz == nullptr)
        return false;
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: setFilterLowCut(%s, %d, %d)\n", enable ? "enable" : "disable",
                  *slope_db, *cutoff_hz);
    const int sock = driverapi_handle(2059);
    if (sock == -1)
        return false;
    bool result = true;
    if (enable) {
        // The call stands to the left of && so that it runs whatever came before: a refused slope
        // does not keep the cutoff from being sent.
        result = SetLowCutFigure(sock, SET_FILTER_LOW_CUT_SLOPE, slope_db) && result;
        result = SetLowCutFigure(sock, SET_FILTER_LOW_CUT_CUTOFF, cutoff_hz) && result;
    }
    const std::uint8_t flag = enable ? 1 : 0;
    // The switch goes last, after the figures, and is sent even when one of them failed. Each
    // exchange takes the library lock separately, so exchanges of other threads may fall between
    // these steps.
    if (!driverapi_exchange_unread(sock, SET_FILTER_LOW_CUT_ENABLE, &flag, 1))
        result = false;
    return result;
}

KESTRANE_API bool getFilterLowCutEnabled(void)
{
    driverapi_trace("getFilterLowCutEnabled");
    return driverapi_get_switch(2114, GET_FILTER_LOW_CUT_ENABLE);
}

// -1 stands for no connection or an incomplete answer.
KESTRANE_API int getFilterLowCutSlope(void)
{
    driverapi_trace("getFilterLowCutSlope");
    return GetWordOr(2133, GET_FILTER_LOW_CUT_SLOPE, -1);
}

KESTRANE_API int getFilterLowCutCutOff(void)
{
    driverapi_trace("getFilterLowCutCutOff");
    return GetWordOr(2152, GET_FILTER_LOW_CUT_CUTOFF, -1);
}

KESTRANE_API bool setFilterNotch(bool on)
{
    driverapi_trace("setFilterNotch");
    return driverapi_set_switch(2171, SET_FILTER_NOTCH_ENABLE, on);
}

KESTRANE_API bool getFilterNotch(void)
{
    driverapi_trace("getFilterNotch");
    return driverapi_get_switch(2194, GET_FILTER_NOTCH_ENABLE);
}

// Returns nothing, so a caller who needs to know the frequency in force has to ask
// getFilterNotchFrequency.
KESTRANE_API void setFilterNotchFrequency(int hz)
{
    driverapi_trace("setFilterNotchFrequency");
    const int sock = driverapi_handle(2213);
    if (sock == -1)
        return;
    const WordRequest req(static_cast<std::uint32_t>(hz));
    driverapi_exchange_unread(sock, SET_FILTER_NOTCH_FREQUENCY, req.bytes, sizeof req.bytes);
}

// The fallback here is 0, unlike the -1 of the low-cut getters, so a failure reads the same as an
// answered 0.
KESTRANE_API int getFilterNotchFrequency(void)
{
    driverapi_trace("getFilterNotchFrequency");
    return GetWordOr(2235, GET_FILTER_NOTCH_FREQUENCY, 0);
}

KESTRANE_API void setGeophoneTestRelayState(int relay, int autoOff)
{
    driverapi_trace("setGeophoneTestRelayState");
    const int sock = driverapi_handle(1757);
    if (sock == -1)
        return;
    const GeophoneRelayRequest request{static_cast<std::uint32_t>(relay), static_cast<std::uint32_t>(autoOff)};
    std::uint8_t req[GeophoneRelayRequest::SIZE];
    request.Encode(req);
    driverapi_exchange_unread(sock, SET_GEOPHONE_TEST_RELAY_STATE, req, sizeof req);
}

KESTRANE_API bool getGeophoneTestRelayState(void)
{
    driverapi_trace("getGeophoneTestRelayState");
    return driverapi_get_switch(1782, GET_GEOPHONE_TEST_RELAY_STATE);
}

// *size is the capacity of buf on entry and the number of bytes received on success. A longer text
// is cut and still succeeds: with a capacity of 100 and an answer of 250 bytes, 100 are stored and
// 150 drained.
KESTRANE_API bool getBoardConfiguration(int board, char* buf, int* size)
{
    driverapi_trace("getBoardConfiguration");
    const int sock = driverapi_handle(1851);
    if (sock == -1 || buf == nullptr || size == nullptr)
        return false;
    if (*size <= 0) {
        // No room for even the terminator of an empty text.
        *size = 0;
        return false;
    }
    const WordRequest req(static_cast<std::uint32_t>(board));
    unsigned received = 0;
    const bool ok = driverapi_transaction(sock, GET_CONFIG, req.bytes, sizeof req.bytes, buf,
                                          static_cast<unsigned>(*size), &received);
    if (!ok || received == 0) {
        // A failed exchange may already have put part of the text into buf, so it is made an empty
        // text. The check of *size above guarantees room for this byte.
        buf[0] = '\0';
        *size = 0;
        return false;
    }
    *size = static_cast<int>(received);
    return true;
}

KESTRANE_API bool setBoardConfiguration(int board, const char* text, unsigned length)
{
    const int sock = driverapi_handle(1882);
    if (sock == -1 || text == nullptr || length == 0)
        return false;
    // The limit is tested before length + 4 is formed, because that unsigned sum wraps: 0xFFFFFFFE
    // + 4 gives 2, too small a block for the copy.
    if (length > CONFIG_TEXT_MAX) {
        driverapi_log(LOG_LEVEL_ERROR, "driverapi: configuration text of %u bytes refused, at most %u\n", length,
                      static_cast<unsigned>(CONFIG_TEXT_MAX));
        return false;
    }
    auto* request = static_cast<std::uint8_t*>(std::malloc(length + 4));
    if (request == nullptr)
        return false;
    // The payload is the board number as a little-endian word followed directly by the text,
    // without a terminator of its own.
    le::PutU32(request, static_cast<std::uint32_t>(board));
    std::memcpy(request + 4, text, length);
    std::uint8_t answer[4] = {};
    // Success means that the exchange went through; the answered bytes are received but not
    // evaluated.
    const bool ok = driverapi_transaction(sock, SET_CONFIG, request, static_cast<int>(length + 4), answer,
                                          sizeof answer, nullptr);
    // The block can go at once, since the transaction has finished sending when it returns.
    std::free(request);
    return ok;
}

KESTRANE_API int testGetDIPSwitch(int board)
{
    driverapi_trace("testGetDIPSwitch");
    const int sock = driverapi_handle(2389);
    if (sock == -1)
        return -1;
    const WordRequest req(static_cast<std::uint32_t>(board));
    const auto a = driverapi_exchange<4>(sock, TEST_GET_DIP_SWITCH, req.bytes, sizeof req.bytes);
    // An answered word of 0xFFFFFFFF also reads as -1, the same as a failure.
    return a.Complete() ? le::GetI32(a.bytes) : -1;
}

KESTRANE_API bool testSetRegister(int board, int reg, int value)
{
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: testSetRegister(%08x)=%08x\n", static_cast<unsigned>(reg),
                  static_cast<unsigned>(value));
    const int sock = driverapi_handle(2413);
    if (sock == -1)
        return false;
    const RegisterWriteRequest request{static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(reg),
                                       static_cast<std::uint32_t>(value)};
    std::uint8_t req[RegisterWriteRequest::SIZE];
    request.Encode(req);
    const auto a = driverapi_exchange<4>(sock, TEST_SET_REGISTER, req, sizeof req);
    // Two conditions: a complete answer word, and a word other than zero.
    return a.Complete() && le::GetU32(a.bytes) != 0;
}

KESTRANE_API bool testGetRegister(int board, int reg, int* value)
{
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: testGetRegister(%08x)\n", static_cast<unsigned>(reg));
    const int sock = driverapi_handle(2445);
    if (sock == -1)
        return false;
    const RegisterReadRequest request{static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(reg)};
    std::uint8_t req[RegisterReadRequest::SIZE];
    request.Encode(req);
    const auto a = driverapi_exchange<RegisterReadAnswer::SIZE>(sock, TEST_GET_REGISTER, req, sizeof req);
    RegisterReadAnswer answer;
    if (a.Complete())
        answer = RegisterReadAnswer::Decode(a.bytes);
    // Written after every exchange, even when the result is false, so the caller has to test the
    // result before using *value. Without a connection it stays untouched.
    if (value)
        *value = static_cast<int>(answer.value);
    return a.Complete() && answer.ok != 0;
}

} // extern "C"
