// Arming, the trigger input and outputs, the software trigger, the noisy-trigger check, the
// external arm input and output and the reference channel.
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/driverapi.h"
#include "driver/ExtArmPoller.h"

namespace {

// Sends one byte 0 or 1; the answered byte is read and not used.
void SetByte(int check, std::uint16_t command, bool on)
{
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return;
    // The bool is turned into an exact 0 or 1 byte for the wire. As nothing is returned, a caller
    // who must know whether the setting took effect has to read it back with the matching getter.
    const std::uint8_t flag = on ? 1 : 0;
    driverapi_exchange<1>(sock, command, &flag, 1);
}

} // namespace

extern "C" {

KESTRANE_API void setArmState(bool armed)
{
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: setArmState(%d)\n", armed ? 1 : 0);
    SetByte(946, SET_ARM_STATE, armed);
}

KESTRANE_API bool getArmState(void)
{
    const int sock = driverapi_handle(967);
    if (sock == -1)
        return false;
    const auto a = driverapi_exchange<1>(sock, GET_ARM_STATE);
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getArmState()=%d\n", a.bytes[0]);
    // False stands for a disarmed instrument and also for a missing connection.
    return a.bytes[0] != 0;
}

KESTRANE_API bool setTrigInputMode(unsigned mode, int* level)
{
    driverapi_trace("setTrigInputMode");
    const int sock = driverapi_handle(1094);
    // mode is unsigned, so one comparison covers the whole range: a caller's -1 becomes a very
    // large number and is refused too. Nothing is sent and *level is not touched in these cases.
    if (sock == -1 || level == nullptr || mode > TRIG_INPUT_MANUAL)
        return false;
    // The interface mode and the wire mode are separate numberings; getTrigInputMode applies the
    // reverse mapping, so both conversions must be changed together.
    const TrigInputConfig request{TrigInputModeToWire(mode), static_cast<std::uint32_t>(*level)};
    std::uint8_t req[TrigInputConfig::SIZE];
    request.Encode(req);
    // The answer lands on a copy of the request: a short or missing answer keeps the values asked for.
    std::uint8_t answer[TrigInputConfig::SIZE];
    request.Encode(answer);
    unsigned received = 0;
    const bool ok = driverapi_transaction(sock, SET_TRIG_INPUT_MODE, req, sizeof req, answer, sizeof answer,
                                          &received);
    // A failed transaction may have overwritten part of the copy, so it is rebuilt from the
    // request. The level decoded below is then the one asked for, and *level stays the same while
    // the result is false.
    if (!ok)
        request.Encode(answer);
    const int answeredLevel = static_cast<int>(TrigInputConfig::Decode(answer).level);
    // Just the level is compared, not the answered mode. With 50 asked and 40 answered, *level
    // becomes 40 and the call returns false, which tells the caller to take over the adjusted
    // level.
    if (ok && answeredLevel == *level)
        return true;
    *level = answeredLevel;
    return false;
}

KESTRANE_API void getTrigInputMode(int* mode, int* level)
{
    driverapi_trace("getTrigInputMode");
    const int sock = driverapi_handle(1144);
    if (sock == -1)
        return;
    const auto a = driverapi_exchange<TrigInputConfig::SIZE>(sock, GET_TRIG_INPUT_MODE);
    if (!a.Complete())
        return; // nothing known: the outputs stay as they are
    const TrigInputConfig config = TrigInputConfig::Decode(a.bytes);
    // A negative result marks a wire mode without an interface counterpart. *mode is then left
    // alone while *level is still written, so callers should preset mode to recognise this case.
    const int interfaceMode = TrigInputModeFromWire(config.mode);
    if (mode && interfaceMode >= 0)
        *mode = interfaceMode;
    if (level)
        *level = static_cast<int>(config.level);
}

KESTRANE_API void setTrigAuxOutputMode(bool on)
{
    driverapi_trace("setTrigAuxOutputMode");
    SetByte(1190, SET_TRIG_AUX_OUTPUT_MODE, on);
}

KESTRANE_API bool getTrigAuxOutputMode(void)
{
    driverapi_trace("getTrigAuxOutputMode");
    return driverapi_get_switch(1214, GET_TRIG_AUX_OUTPUT_MODE);
}

KESTRANE_API bool getTrigStatus(void)
{
    driverapi_trace("getTrigStatus");
    return driverapi_get_switch(1233, GET_TRIG_STATUS);
}

KESTRANE_API void trig(void)
{
    driverapi_trace("trig");
    const int sock = driverapi_handle(1253);
    // Nothing is reported back, so a caller cannot learn from this call whether the trigger
    // request got through; getTrigStatus and waitForTrig are the calls that ask the server about
    // triggers.
    if (sock != -1)
        driverapi_exchange_unread(sock, TRIG);
}

KESTRANE_API bool waitForTrig(void)
{
    driverapi_trace("waitForTrig");
    // There is no loop here: one WAIT_FOR_TRIG request is made and its answer is the result, so a
    // caller that gets false has to call again to go on waiting.
    return driverapi_get_switch(1277, WAIT_FOR_TRIG);
}

KESTRANE_API void setNoisyTrigConfig(int t1_ms, int t2_ms, int level)
{
    driverapi_log(LOG_LEVEL_DEBUG, "driverapi: setNoisyTrigConfig(%d,%d,%d)\n", t1_ms, t2_ms, level);
    const int sock = driverapi_handle(1301);
    if (sock == -1)
        return;
    // The order of the values matters, as they fill the record by position: t1_ms becomes
    // evaluationMs, t2_ms guardMs and level warningLevel. getNoisyTrigConfig hands them out in the
    // same order.
    const NoisyTrigConfig config{static_cast<std::uint32_t>(t1_ms), static_cast<std::uint32_t>(t2_ms),
                                 static_cast<std::uint32_t>(level)};
    std::uint8_t req[NoisyTrigConfig::SIZE];
    config.Encode(req);
    driverapi_exchange_unread(sock, SET_NOISY_TRIG_CONFIG, req, sizeof req);
}

KESTRANE_API void getNoisyTrigConfig(int* t1_ms, int* t2_ms, int* level)
{
    driverapi_trace("getNoisyTrigConfig");
    const int sock = driverapi_handle(1326);
    if (sock == -1)
        return;
    const auto a = driverapi_exchange<NoisyTrigConfig::SIZE>(sock, GET_NOISY_TRIG_CONFIG);
    // An incomplete answer yields three zeros rather than a partly decoded record. Without a
    // connection the function has already returned and the outputs keep their old values.
    NoisyTrigConfig config{0, 0, 0};
    if (a.Complete())
        config = NoisyTrigConfig::Decode(a.bytes);
    if (t1_ms)
        *t1_ms = static_cast<int>(config.evaluationMs);
    if (t2_ms)
        *t2_ms = static_cast<int>(config.guardMs);
    if (level)
        *level = static_cast<int>(config.warningLevel);
}

KESTRANE_API void setArmAuxInputMode(int mode, ExtArmCallback callback)
{
    driverapi_trace("setArmAuxInputMode");
    const int sock = driverapi_handle(1357);
    if (sock == -1)
        return;
    // Switching the input on without a callback is refused before the mode is stored or sent, so
    // the earlier mode and a running poller stay as they are. For ARM_INPUT_OFF the callback is
    // not used and may be null.
    if (mode != ARM_INPUT_OFF && callback == nullptr)
        return;
    // The mode is stored before the poller is started, so a thread started below can already see
    // the new value. Shared gives the atomic access that the exported variable calls for, as other
    // threads may read it at the same time.
    Shared(gExtArmMode).store(mode);
    const WordRequest req(static_cast<std::uint32_t>(mode));
    driverapi_exchange_unread(sock, SET_ARM_AUX_INPUT_MODE, req.bytes, sizeof req.bytes);
    // The server is told the mode first and the polling follows. Any mode other than ARM_INPUT_OFF
    // starts the poller with this callback, which then runs on the polling thread and must not
    // rely on the caller's thread.
    if (mode != ARM_INPUT_OFF)
        ExtArmPollerStart(callback);
    else
        ExtArmPollerStop();
}

KESTRANE_API int getArmAuxInputMode(void)
{
    driverapi_trace("getArmAuxInputMode");
    // Answers from the library's own copy without an exchange, so it works without a connection
    // and shows the mode last set through this process, not what the server holds.
    return Shared(gExtArmMode).load();
}

KESTRANE_API void setArmAuxOutputMode(bool on)
{
    driverapi_trace("setArmAuxOutputMode");
    const int sock = driverapi_handle(1402);
    if (sock == -1)
        return;
    // This switch travels as a 4-byte word with its own on and off constants, not as the 0 or 1
    // byte that SetByte sends, so the two forms cannot be swapped.
    const WordRequest req(on ? ARM_AUX_OUTPUT_ON : ARM_AUX_OUTPUT_OFF);
    driverapi_exchange_unread(sock, SET_ARM_AUX_OUTPUT_MODE, req.bytes, sizeof req.bytes);
}

KESTRANE_API bool getArmAuxOutputMode(void)
{
    driverapi_trace("getArmAuxOutputMode");
    const int sock = driverapi_handle(1426);
    if (sock == -1)
        return false;
    // Equality with the on constant is required; any other word, not just the off constant, reads
    // as off.
    return le::GetU32(driverapi_exchange<4>(sock, GET_ARM_AUX_OUTPUT_MODE).bytes) == ARM_AUX_OUTPUT_ON;
}

KESTRANE_API int getReferenceChannel(int n)
{
    driverapi_trace("getReferenceChannel");
    const int sock = driverapi_handle(1804);
    if (sock == -1)
        return -1;
    const WordRequest req(static_cast<std::uint32_t>(n));
    const auto a = driverapi_exchange<4>(sock, GET_REFERENCE_CHANNEL, req.bytes, sizeof req.bytes);
    // Failure is -1 here instead of the 0 other getters use, so that it cannot be taken for
    // channel 0. The answer must be complete, otherwise a partly received word could pass for a
    // channel number.
    return a.Complete() ? le::GetI32(a.bytes) : -1;
}

} // extern "C"
