// Versions, instrument and board status, board texts, battery and power, power save and GPS.
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "driver/driverapi.h"

namespace {

// Gives the out-parameters of this file their shared rule that a null pointer means the caller
// does not want that value.
void PutIfSet(int* p, int v)
{
    if (p)
        *p = v;
}

// Board texts: the answer text straight into buf, always terminated, empty on failure.
void GetBoardText(std::uint16_t command, int sock, int board, char* buf, int size)
{
    // Starting at 0 makes a missing connection end in an empty string, since the terminator is
    // then written to buf[0]. Callers must have ruled out a null buf and a size below 1.
    unsigned count = 0;
    if (sock != -1) {
        const WordRequest req(static_cast<std::uint32_t>(board));
        // The answer is received directly in buf, so a failed transaction may leave bytes there;
        // resetting count to 0 hides them behind the terminator.
        if (!driverapi_transaction(sock, command, req.bytes, sizeof req.bytes, buf,
                                   static_cast<unsigned>(size), &count))
            count = 0;
    }
    // A text that fills the buffer loses its last character to the terminator: with size 16 and 16
    // bytes received, count becomes 15 and buf[15] is overwritten.
    if (count >= static_cast<unsigned>(size))
        count = static_cast<unsigned>(size) - 1;
    buf[count] = '\0';
}

float GetVoltage(std::uint16_t command)
{
    // The start value doubles as the answer for "not known": it is returned both without a
    // connection and after an incomplete answer, so callers should compare with 99.9 before using
    // the voltage.
    float volts = 99.9f;
    const int sock = driverapi_handle(1002);
    if (sock == -1)
        return volts;
    const auto a = driverapi_exchange<4>(sock, command);
    if (a.Complete())
        volts = le::GetF32(a.bytes);
    return volts;
}

// The power status word, when exactly four bytes came.
bool GetPowerBit(int check, std::uint32_t bit)
{
    const int sock = driverapi_handle(check);
    if (sock == -1)
        return false;
    const auto a = driverapi_exchange<4>(sock, GET_POWER_STATUS);
    // False covers a cleared bit as well as a status that could not be read, so it does not prove
    // that external power or charging is absent.
    return a.Complete() && (le::GetU32(a.bytes) & bit) != 0;
}

// The whole GpsData record, or a cleared one with false.
bool GetGps(int sock, GpsData& gps)
{
    const auto a = driverapi_exchange<GpsData::SIZE>(sock, GET_GPS_DATA);
    if (!a.Complete()) {
        // The record is reset on failure because callers copy its fields out without looking at
        // the result first. arraySize is then set separately, so it is 0 whatever default GpsData
        // gives it.
        gps = GpsData{};
        gps.arraySize = 0;
        return false;
    }
    gps = GpsData::Decode(a.bytes);
    return true;
}

} // namespace

extern "C" {

KESTRANE_API int getHardwareId(void)
{
    driverapi_trace("getHardwareId");
    // A fixed answer that needs no connection.
    return 1;
}

KESTRANE_API void getApiVersion(int* a, int* b, int* c, int* d)
{
    driverapi_trace("getApiVersion");
    // These numbers are constants built into the library, so the call works without a server;
    // getDriverVersion is the one that asks over the connection.
    PutIfSet(a, KESTRANE_API_VERSION[0]);
    PutIfSet(b, KESTRANE_API_VERSION[1]);
    PutIfSet(c, KESTRANE_API_VERSION[2]);
    PutIfSet(d, KESTRANE_API_VERSION[3]);
}

KESTRANE_API void getApiVersionArray(int v[4])
{
    driverapi_trace("getApiVersionArray");
    // The null case gets its own branch because v + 1 must not be formed from a null pointer. The
    // inner call is still made, so both trace lines appear either way.
    if (v)
        getApiVersion(v, v + 1, v + 2, v + 3);
    else
        getApiVersion(nullptr, nullptr, nullptr, nullptr);
}

KESTRANE_API void getDriverVersion(int* a, int* b, int* c, int* d)
{
    driverapi_trace("getDriverVersion");
    VersionArray version;
    const int sock = driverapi_handle(507);
    if (sock != -1)
        version = VersionArray::Decode(driverapi_exchange<VersionArray::SIZE>(sock, GET_DRIVER_VERSION_INFO).bytes);
    PutIfSet(a, version.v[0]);
    PutIfSet(b, version.v[1]);
    PutIfSet(c, version.v[2]);
    PutIfSet(d, version.v[3]);
}

KESTRANE_API void getDriverVersionArray(int v[4])
{
    driverapi_trace("getDriverVersionArray");
    // With a null array the server is still asked and the answer dropped, because getDriverVersion
    // does the exchange before it looks at its pointers.
    if (v)
        getDriverVersion(v, v + 1, v + 2, v + 3);
    else
        getDriverVersion(nullptr, nullptr, nullptr, nullptr);
}

KESTRANE_API int getStatus(int* boards)
{
    const int sock = driverapi_handle(597);
    // Declared outside the if so that, without a connection, the defaults of DriverStatus supply
    // both the board count and the returned flags.
    DriverStatus status;
    if (sock != -1) {
        status = DriverStatus::Decode(driverapi_exchange<DriverStatus::SIZE>(sock, GET_STATUS).bytes);
        driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getStatus() = 0x%08x, %d boards\n", status.flags,
                      static_cast<int>(status.boards));
    }
    PutIfSet(boards, static_cast<int>(status.boards));
    // The flag word keeps its bits in the cast to int, so bit 31 makes the result negative. Test
    // single bits rather than comparing with 0 by size.
    return static_cast<int>(status.flags);
}

KESTRANE_API int getBoardStatus(int board, int* ch, int* err, int* trig)
{
    const int sock = driverapi_handle(632);
    BoardStatus status;
    if (sock != -1) {
        const WordRequest req(static_cast<std::uint32_t>(board));
        status = BoardStatus::Decode(
            driverapi_exchange<BoardStatus::SIZE>(sock, GET_BOARD_STATUS, req.bytes, sizeof req.bytes).bytes);
        driverapi_log(LOG_LEVEL_DEBUG, "driverapi: getBoardStatus(%d)=0x%08x ch=%d err=0x%08x trig=0x%08x",
                      board, status.flags, static_cast<int>(status.channels), status.badMask, status.trig);
    }
    PutIfSet(ch, static_cast<int>(status.channels));
    // err receives a bit mask, not an error code or a count: a mask of 0x05 arrives as 5 and means
    // that bits 0 and 2 are set.
    PutIfSet(err, static_cast<int>(status.badMask));
    PutIfSet(trig, static_cast<int>(status.trig));
    return static_cast<int>(status.flags);
}

KESTRANE_API void getBoardSWVersion(int board, char* buf, int size)
{
    // Checked before anything else because GetBoardText writes at least a terminator and computes
    // size - 1. Once past this point buf always ends up as a valid string, empty without a
    // connection.
    if (buf == nullptr || size <= 0)
        return;
    driverapi_trace("getBoardSWVersion");
    GetBoardText(GET_BOARD_SW_VERSION, driverapi_handle(544), board, buf, size);
}

KESTRANE_API void getBoardFPGAVersion(int board, char* buf, int size)
{
    if (buf == nullptr || size <= 0)
        return;
    driverapi_trace("getBoardFPGAVersion");
    GetBoardText(GET_BOARD_FPGA_VERSION, driverapi_handle(570), board, buf, size);
}

KESTRANE_API void getBoardSerial(int board, char* buf, int size)
{
    driverapi_trace("getBoardSerial");
    const int sock = driverapi_handle(1825);
    // Unlike the two version calls, a missing connection returns here with buf untouched. Callers
    // that print it regardless should put a terminator in first.
    if (sock == -1 || buf == nullptr || size <= 0)
        return;
    GetBoardText(GET_BOARD_SERIAL, sock, board, buf, size);
}

KESTRANE_API float getBatteryVoltage(void)
{
    driverapi_trace("getBatteryVoltage");
    return GetVoltage(GET_BATTERY_VOLTAGE);
}

KESTRANE_API float getAuxiliaryBatteryVoltage(void)
{
    driverapi_trace("getAuxiliaryBatteryVoltage");
    return GetVoltage(GET_AUXILIARY_BATTERY_VOLTAGE);
}

KESTRANE_API bool isAuxPower(void)
{
    driverapi_trace("isAuxPower");
    return GetPowerBit(1038, POWER_EXTERNAL);
}

KESTRANE_API bool isCharging(void)
{
    driverapi_trace("isCharging");
    return GetPowerBit(1065, POWER_CHARGING);
}

KESTRANE_API void setPowerSave(bool on)
{
    driverapi_trace("setPowerSave");
    driverapi_set_switch(1686, SET_POWER_SAVE, on);
}

KESTRANE_API bool getPowerSave(void)
{
    driverapi_trace("getPowerSave");
    return driverapi_get_switch(1706, GET_POWER_SAVE);
}

KESTRANE_API void setLcdBacklight(int /*level*/)
{
    // The level is ignored and nothing is sent; getLcdBacklight answers 1 whatever was set here.
    driverapi_trace("setLcdBacklight");
}

KESTRANE_API int getLcdBacklight(void)
{
    driverapi_trace("getLcdBacklight");
    return 1;
}

KESTRANE_API bool isGPSAvailable(void)
{
    driverapi_trace("isGPSAvailable");
    const int sock = driverapi_handle(2256);
    if (sock == -1)
        return false;
    const auto a = driverapi_exchange<GpsData::SIZE>(sock, GET_GPS_DATA);
    // A single received byte is enough here, whereas the getters below need the complete record
    // through GetGps. This can therefore be true while getGPSLocation returns false.
    return a.ok && a.received > 0;
}

KESTRANE_API bool getGPSLocation(double* lat, double* lon, double* alt)
{
    driverapi_trace("getGPSLocation");
    const int sock = driverapi_handle(2278);
    if (sock == -1)
        return false;
    GpsData gps;
    // ok is kept and returned last, so after a failed exchange the outputs are still written, with
    // the values of a cleared record. Callers must check the result before using a position;
    // without a connection the outputs stay unchanged.
    const bool ok = GetGps(sock, gps);
    if (lat)
        *lat = gps.latitude;
    if (lon)
        *lon = gps.longitude;
    if (alt)
        *alt = gps.altitude;
    return ok;
}

KESTRANE_API bool getGPSQuality(int* fix, int* inUse, int* inView)
{
    driverapi_trace("getGPSQuality");
    const int sock = driverapi_handle(2312);
    if (sock == -1)
        return false;
    GpsData gps;
    const bool ok = GetGps(sock, gps);
    PutIfSet(fix, gps.fix);
    PutIfSet(inUse, gps.inUse);
    PutIfSet(inView, gps.inView);
    return ok;
}

KESTRANE_API bool getGPSSNR(double* snr, int* ids, int count)
{
    driverapi_trace("getGPSSNR");
    const int sock = driverapi_handle(2346);
    if (sock == -1)
        return false;
    GpsData gps;
    const bool ok = GetGps(sock, gps);
    // The smallest of the caller's room, the satellites in view and GPS_MAX_SATELLITES wins: count
    // 4 with 9 in view copies 4 entries, count 20 copies 9. The last limit keeps the index within
    // the maximum even if the record reports more in view.
    int n = count < gps.inView ? count : gps.inView;
    if (n > static_cast<int>(GPS_MAX_SATELLITES))
        n = static_cast<int>(GPS_MAX_SATELLITES);
    // With n at 0 or below, such as for a negative count, nothing is copied. Entries from n on
    // keep the caller's values, and n itself is not returned; getGPSQuality gives the number in
    // view.
    for (int i = 0; i < n; ++i) {
        if (snr)
            snr[i] = gps.snr[i];
        if (ids)
            ids[i] = gps.ids[i];
    }
    return ok;
}

} // extern "C"
