// Every exported function of the driver interface: the request bytes it sends, how it reads the
// answer (clamping, null out-parameters, short answers), and its neutral value with its own
// invalid-handle line while the driver is not open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "DriverFixture.h"
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"

namespace {

// Drives the exported functions from three tables, each row pairing a small callable, which makes
// the calls and checks their results, with the evidence that the test loop compares around it. The
// first table holds scripted answers and the exact requests expected, the second the exact log
// text while connected, and the third the log lines written while no device is open. Connected
// tests share the fixture's server, and the rows of a table run one after another on the same
// connection, so a reply that is not fully consumed would upset the next row. The log mask and the
// device handle are process-wide, which is why tests set them up before their loops.
struct Exchange {
    std::uint16_t command;
    Bytes payload;
};

// One row of the request table. The callable runs between clearing the server's record and reading
// it back, so the request list must cover everything the callable sends, in order. An empty list
// asserts that nothing is sent, and a call that must be refused locally is proved by having no
// entry for it.
struct FunctionCase {
    const char* name;
    FakeServer::Handler server;
    std::vector<Exchange> requests; // what the server must receive, in order
    std::function<void()> call;     // calls the function and checks what it gives back
};

// Answers each command with its payload from the map, any other with an empty answer.
FakeServer::Handler Answers(std::map<std::uint16_t, Bytes> answers)
{
    // The map is captured by value because the handler stays installed in the server long after
    // this function has returned. A command missing from the map still gets a well-formed answer
    // with a matching header and no payload, so the driver sees "answered with nothing" and not a
    // broken connection.
    return [answers](const ClientRequest& r) {
        const auto it = answers.find(r.header.command);
        return ServerReply::Answer(r.header.command, it == answers.end() ? Bytes{} : it->second);
    };
}

// Answers every request with its own payload (a server that keeps every value).
FakeServer::Handler Echo()
{
    // For setters that compare the answer with what they asked for, an echo means the value was
    // accepted unchanged. Rows that need a refused or rounded value use Answers with a different
    // payload instead.
    return [](const ClientRequest& r) { return ServerReply::Answer(r.header.command, r.payload); };
}

// Signed values travel as their two's complement bit pattern: -100 becomes 0xFFFFFF9C, sent as the
// bytes 9C FF FF FF.
Bytes I32(std::int32_t v)
{
    return U32(static_cast<std::uint32_t>(v));
}

Bytes F32(float v)
{
    // The vector gets its four bytes before the write, since PutF32 receives just a pointer and
    // cannot grow it.
    Bytes b(4);
    le::PutF32(b.data(), v);
    return b;
}

// Serialises a protocol record that offers a SIZE constant and an Encode method. The buffer must
// have its full size first, because Encode is handed a bare pointer. It builds both scripted
// answers and expected requests.
template <typename Record>
Bytes Rec(const Record& r)
{
    Bytes b(Record::SIZE);
    r.Encode(b.data());
    return b;
}

// The bytes carry no terminating zero and no length of their own; the receiver knows the length
// from the message header and has to terminate the string itself.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Builds a fix whose numbers have exact binary representations, such as 47.5 and 8.25, so the GPS
// rows can compare doubles for plain equality after the trip through the encoded record.
GpsData SampleGps()
{
    GpsData g;
    g.latitude = 47.5;
    g.longitude = 8.25;
    g.altitude = 410.0;
    g.fix = 3;
    g.inUse = 7;
    g.inView = 12;
    // Each satellite gets values that depend on its index in different ways, so a shifted or
    // swapped array is noticed: index 4 has id 9, and index 11 has signal 41.0 and id 23. Entries
    // from index 12 on keep their defaults and lie beyond the inView count.
    for (int i = 0; i < 12; ++i) {
        g.snr[i] = 30.0 + i;
        g.ids[i] = 2 * i + 1;
    }
    return g;
}

// Builds the request table. Output variables are often preset to a value the function must not
// return, such as 9 or -1, so that "written as zero" and "left alone" can be told apart. When a
// row makes the same call twice, its request list holds the command twice, which also shows that
// the driver asks again and does not reuse the earlier answer.
std::vector<FunctionCase> Cases()
{
    std::vector<FunctionCase> cases;
    // The parameters are taken by value and moved into the row, because the row must own its
    // callables until the test runs them. The helper refers to the local vector, so it is usable
    // just while this function runs.
    auto add = [&](const char* name, FakeServer::Handler server, std::vector<Exchange> requests,
                   std::function<void()> call) { cases.push_back({name, std::move(server), std::move(requests), std::move(call)}); };

    // Versions, status, boards, power and GPS.
    add("getHardwareId, getApiVersion(Array): no exchange", Answers({}), {}, [] {
        EXPECT_EQ(getHardwareId(), 1);
        // The last output starts at 9 because its expected value is 0; a version function that
        // skipped it would fail. The null third pointer must be tolerated without disturbing the
        // other outputs.
        int a = 0, b = 0, d = 9;
        getApiVersion(&a, &b, nullptr, &d);
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 7);
        EXPECT_EQ(d, 0);
        int v[4] = {9, 9, 9, 9};
        getApiVersionArray(v);
        EXPECT_EQ(v[0], 2);
        EXPECT_EQ(v[1], 7);
        EXPECT_EQ(v[2], 0);
        EXPECT_EQ(v[3], 0);
    });
    // Both functions fetch the version from the server, hence two identical requests. Across the
    // checks the record reads as 2, 7, 2, 0, whereas the API version above is built into the
    // library and needs no exchange.
    add("getDriverVersion, getDriverVersionArray", Answers({{GET_DRIVER_VERSION_INFO, Rec(SERVER_VERSION)}}),
        {{GET_DRIVER_VERSION_INFO, {}}, {GET_DRIVER_VERSION_INFO, {}}}, [] {
            int a = 0, d = 9;
            getDriverVersion(&a, nullptr, nullptr, &d);
            EXPECT_EQ(a, 2);
            EXPECT_EQ(d, 0);
            int v[4] = {};
            getDriverVersionArray(v);
            EXPECT_EQ(v[1], 7);
            EXPECT_EQ(v[2], 2);
        });
    // Four bytes are enough for the first number but not for the second. The value that did arrive
    // is kept, so a becomes 2, and the missing one reads as 0 and does not stay at 9.
    add("getDriverVersion with a short answer reads zeros", Answers({{GET_DRIVER_VERSION_INFO, I32(2)}}),
        {{GET_DRIVER_VERSION_INFO, {}}}, [] {
            int a = 9, b = 9;
            getDriverVersion(&a, &b, nullptr, nullptr);
            EXPECT_EQ(a, 2);
            EXPECT_EQ(b, 0);
        });
    // The status word is the return value and the board count goes through the pointer. A null
    // pointer still costs a full exchange, so two requests are expected.
    add("getStatus", Answers({{GET_STATUS, Rec(DriverStatus{0x09, 3})}}), {{GET_STATUS, {}}, {GET_STATUS, {}}}, [] {
        EXPECT_EQ(getStatus(nullptr), 0x09);
        int boards = 0;
        EXPECT_EQ(getStatus(&boards), 0x09);
        EXPECT_EQ(boards, 3);
    });
    add("getBoardStatus", Answers({{GET_BOARD_STATUS, Rec(BoardStatus{3, 12, 0x5, 0})}}),
        {{GET_BOARD_STATUS, U32(2)}}, [] {
            int ch = 0, err = 0;
            EXPECT_EQ(getBoardStatus(2, &ch, &err, nullptr), 3);
            EXPECT_EQ(ch, 12);
            EXPECT_EQ(err, 5);
        });
    add("getBoardStatus with an empty answer gives zeros", Answers({}), {{GET_BOARD_STATUS, U32(7)}}, [] {
        // All three outputs start at 9, so an empty answer has to overwrite each of them with zero
        // and not merely return 0.
        int ch = 9, err = 9, trig = 9;
        EXPECT_EQ(getBoardStatus(7, &ch, &err, &trig), 0);
        EXPECT_EQ(ch + err + trig, 0);
    });
    add("board texts; a null buffer or size 0 sends nothing",
        Answers({{GET_BOARD_SW_VERSION, Text("SW-2.1")}, {GET_BOARD_FPGA_VERSION, Text("FPGA 7")},
                 {GET_BOARD_SERIAL, Text("SN-0042")}}),
        {{GET_BOARD_SW_VERSION, U32(1)}, {GET_BOARD_FPGA_VERSION, U32(0)}, {GET_BOARD_SERIAL, U32(4)}}, [] {
            char buf[64];
            // Filling the buffer with '#' leaves no zero byte in it, so the string comparison
            // succeeds just if the function wrote its own terminator behind the text.
            std::memset(buf, '#', sizeof buf);
            getBoardSWVersion(1, buf, sizeof buf);
            EXPECT_STREQ(buf, "SW-2.1");
            // Size 0, a null buffer and a negative size must be refused before a request is made:
            // the seven calls in this row leave three requests on the server.
            getBoardSWVersion(1, buf, 0);
            getBoardSWVersion(1, nullptr, 10);
            getBoardFPGAVersion(0, buf, sizeof buf);
            EXPECT_STREQ(buf, "FPGA 7");
            getBoardFPGAVersion(0, buf, -1);
            getBoardSerial(4, buf, sizeof buf);
            EXPECT_STREQ(buf, "SN-0042");
            getBoardSerial(4, nullptr, 10);
        });
    // The answer has 20 letters and the buffer 8 bytes, so 7 letters and a terminator are stored,
    // giving "ABCDEFG". The 13 letters that do not fit must still be read off the connection.
    add("board text longer than the buffer: cut and terminated, the rest drained",
        Answers({{GET_BOARD_SW_VERSION, Text("ABCDEFGHIJKLMNOPQRST")}, {GET_BOARD_FPGA_VERSION, Text("FPGA 7")}}),
        {{GET_BOARD_SW_VERSION, U32(0)}, {GET_BOARD_FPGA_VERSION, U32(0)}}, [] {
            char buf[8];
            std::memset(buf, '#', sizeof buf);
            getBoardSWVersion(0, buf, sizeof buf);
            EXPECT_STREQ(buf, "ABCDEFG");
            // This second call is the proof of draining: with leftover letters in the stream, the
            // next header would be read from the middle of the old text and "FPGA 7" would not
            // come back.
            char next[16];
            getBoardFPGAVersion(0, next, sizeof next);
            EXPECT_STREQ(next, "FPGA 7");
        });
    add("board text of an unknown board is empty", Answers({}), {{GET_BOARD_SW_VERSION, U32(9)}}, [] {
        // The old content must be replaced by an empty string, so an answer without text still
        // writes a terminator.
        char buf[8] = "old";
        getBoardSWVersion(9, buf, sizeof buf);
        EXPECT_STREQ(buf, "");
    });
    // The auxiliary answer is two bytes long, too short for a float, and therefore gives the
    // fallback 99.9. The comparison uses 99.9f because the double 99.9 is a different number from
    // the float.
    add("voltages: four bytes, else 99.9",
        Answers({{GET_BATTERY_VOLTAGE, F32(12.25f)}, {GET_AUXILIARY_BATTERY_VOLTAGE, Bytes{1, 2}}}),
        {{GET_BATTERY_VOLTAGE, {}}, {GET_AUXILIARY_BATTERY_VOLTAGE, {}}}, [] {
            EXPECT_EQ(getBatteryVoltage(), 12.25f);
            EXPECT_EQ(getAuxiliaryBatteryVoltage(), 99.9f);
        });
    // Both functions request the same power word and each tests its own bit. This row and the next
    // set one bit at a time, so a function looking at the other's bit fails in both.
    add("isAuxPower and isCharging read their bits of the power word", Answers({{GET_POWER_STATUS, U32(POWER_EXTERNAL)}}),
        {{GET_POWER_STATUS, {}}, {GET_POWER_STATUS, {}}}, [] {
            EXPECT_TRUE(isAuxPower());
            EXPECT_FALSE(isCharging());
        });
    add("isCharging", Answers({{GET_POWER_STATUS, U32(POWER_CHARGING)}}), {{GET_POWER_STATUS, {}}, {GET_POWER_STATUS, {}}},
        [] {
            EXPECT_TRUE(isCharging());
            EXPECT_FALSE(isAuxPower());
        });
    // The setters are answered with an empty payload, as they return nothing; what matters for
    // them is the one-byte value, 1 for true and 0 for false.
    add("power save", Answers({{GET_POWER_SAVE, U8(1)}}),
        {{SET_POWER_SAVE, U8(1)}, {SET_POWER_SAVE, U8(0)}, {GET_POWER_SAVE, {}}}, [] {
            setPowerSave(true);
            setPowerSave(false);
            EXPECT_TRUE(getPowerSave());
        });
    // The backlight is not forwarded to the server: setting 5 sends nothing, and reading gives a
    // fixed 1 whatever was set.
    add("LCD backlight: no exchange", Answers({}), {}, [] {
        setLcdBacklight(5);
        EXPECT_EQ(getLcdBacklight(), 1);
    });
    // Five calls produce five requests, so each function fetches a fresh GPS record and none
    // relies on one read earlier.
    add("GPS", Answers({{GET_GPS_DATA, Rec(SampleGps())}}),
        {{GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}}, [] {
            EXPECT_TRUE(isGPSAvailable());
            double lat = 0, lon = 0, alt = 0;
            EXPECT_TRUE(getGPSLocation(&lat, &lon, &alt));
            EXPECT_EQ(lat, 47.5);
            EXPECT_EQ(lon, 8.25);
            EXPECT_EQ(alt, 410.0);
            int fix = 0, inView = 0;
            EXPECT_TRUE(getGPSQuality(&fix, nullptr, &inView));
            EXPECT_EQ(fix, 3);
            EXPECT_EQ(inView, 12);
            double snr[40];
            int ids[40];
            // The -1 marks show how far the arrays are written. Twelve satellites are in view, so
            // index 11 is the last one filled and index 12 keeps its mark although there is room
            // for 40.
            std::fill(std::begin(snr), std::end(snr), -1.0);
            std::fill(std::begin(ids), std::end(ids), -1);
            EXPECT_TRUE(getGPSSNR(snr, ids, 40));
            EXPECT_EQ(snr[11], 41.0);
            EXPECT_EQ(ids[11], 23);
            EXPECT_EQ(snr[12], -1.0);
            EXPECT_EQ(ids[12], -1);
            std::fill(std::begin(ids), std::end(ids), -1);
            // Here the capacity is the smaller limit: with room for 5 the last id written is at
            // index 4, which is 2 * 4 + 1 = 9, and index 5 stays untouched. Either array may be
            // null when the caller does not want it.
            EXPECT_TRUE(getGPSSNR(nullptr, ids, 5));
            EXPECT_EQ(ids[4], 9);
            EXPECT_EQ(ids[5], -1);
        });
    add("GPS without a receiver", Answers({}), {{GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}, {GET_GPS_DATA, {}}}, [] {
        EXPECT_FALSE(isGPSAvailable());
        // After an empty answer the position is reported as zeros along with false, while the
        // satellite arrays below are left as they were. With the driver closed, the position
        // outputs keep their old values instead.
        double lat = 1, lon = 1, alt = 1;
        EXPECT_FALSE(getGPSLocation(&lat, &lon, &alt));
        EXPECT_EQ(lat + lon + alt, 0.0);
        int ids[4] = {-1, -1, -1, -1};
        EXPECT_FALSE(getGPSSNR(nullptr, ids, 4));
        EXPECT_EQ(ids[0], -1);
    });

    // Sampling and data transfer.
    add("setupSampleAcquisition: the server rounds and limits",
        Answers({{SET_SAMPLE_INTERVAL, U32(400)}, {SET_CIRCULAR_BUFFER_SIZE, U32(480000)}, {SET_SAMPLE_DELAY, I32(-100)}}),
        {{SET_SAMPLE_INTERVAL, I32(250)}, {SET_CIRCULAR_BUFFER_SIZE, I32(500000)}, {SET_SAMPLE_DELAY, I32(-100)}}, [] {
            // The pointers are both input and output: each receives what the server granted, here
            // 400 for 250 and 480000 for 500000. The result is false because at least one granted
            // value differs from the wish, even though all three exchanges worked.
            int interval = 250, count = 500000, delay = -100;
            EXPECT_FALSE(setupSampleAcquisition(&interval, &count, &delay));
            EXPECT_EQ(interval, 400);
            EXPECT_EQ(count, 480000);
            EXPECT_EQ(delay, -100);
        });
    add("setupSampleAcquisition: values kept; a null pointer sends nothing", Echo(),
        {{SET_SAMPLE_INTERVAL, I32(1000)}, {SET_CIRCULAR_BUFFER_SIZE, I32(4096)}, {SET_SAMPLE_DELAY, I32(0)}}, [] {
            int interval = 1000, count = 4096, delay = 0;
            EXPECT_TRUE(setupSampleAcquisition(&interval, &count, &delay));
            EXPECT_EQ(interval, 1000);
            EXPECT_EQ(count, 4096);
            EXPECT_EQ(delay, 0);
            // A null pointer is detected before the first exchange, so no part of the settings is
            // applied; the three expected requests all belong to the call above.
            EXPECT_FALSE(setupSampleAcquisition(&interval, nullptr, &delay));
        });
    add("setupSampleAcquisition: the second exchange fails",
        [](const ClientRequest& r) {
            // An answer carrying another command's number counts as a failed exchange although it
            // is well formed and its payload is right.
            if (r.header.command == SET_CIRCULAR_BUFFER_SIZE)
                return ServerReply::Answer(GET_STATUS, r.payload); // not the answer asked for
            return ServerReply::Answer(r.header.command, r.payload);
        },
        {{SET_SAMPLE_INTERVAL, I32(1000)}, {SET_CIRCULAR_BUFFER_SIZE, I32(4096)}, {SET_SAMPLE_DELAY, I32(-10)}}, [] {
            int interval = 1000, count = 4096, delay = -10;
            // One failed step makes the overall result false and sets that value to 0, but it does
            // not stop the sequence: the delay is still sent and confirmed as -10.
            EXPECT_FALSE(setupSampleAcquisition(&interval, &count, &delay));
            EXPECT_EQ(interval, 1000);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(delay, -10);
        });
    add("sampling figures",
        Answers({{GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, U32(480000)}, {GET_SAMPLE_INTERVAL, U32(4)},
                 {GET_CIRCULAR_BUFFER_SIZE, U32(5000)}, {GET_SAMPLE_DELAY, I32(-100)}}),
        {{GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, {}}, {GET_SAMPLE_INTERVAL, {}}, {GET_CIRCULAR_BUFFER_SIZE, {}}, {GET_SAMPLE_DELAY, {}}},
        [] {
            EXPECT_EQ(getMaximumSampleCount(), 480000);
            EXPECT_EQ(getSampleInterval(), 4);
            EXPECT_EQ(getSampleCount(), 5000);
            // The delay is read as a signed number, so a negative value survives the unsigned
            // transport.
            EXPECT_EQ(getSampleTrigDelay(), -100);
        });
    // The interval asked about goes out as the request payload, and the 16-byte answer is spread
    // over the four outputs.
    add("getSampleIntervalInfo", Answers({{GET_SAMPLE_INTERVAL_INFO, Rec(SampleIntervalInfo{200, 24, 0.5f, 33})}}),
        {{GET_SAMPLE_INTERVAL_INFO, U32(1000)}}, [] {
            int cutoff = 0, slope = 0, delay = 0;
            float gain = 0;
            getSampleIntervalInfo(1000, &cutoff, &slope, &gain, &delay);
            EXPECT_EQ(cutoff, 200);
            EXPECT_EQ(slope, 24);
            EXPECT_EQ(gain, 0.5f);
            EXPECT_EQ(delay, 33);
        });
    // Twelve bytes would cover the first three fields, yet every output requested becomes 0: this
    // record is taken whole or not at all. That differs from the driver version, where the leading
    // number of a short answer is kept.
    add("getSampleIntervalInfo: zeros unless 16 bytes came", Answers({{GET_SAMPLE_INTERVAL_INFO, Bytes(12, 0x11)}}),
        {{GET_SAMPLE_INTERVAL_INFO, U32(20)}}, [] {
            int cutoff = 9, delay = 9;
            getSampleIntervalInfo(20, &cutoff, nullptr, nullptr, &delay);
            EXPECT_EQ(cutoff, 0);
            EXPECT_EQ(delay, 0);
        });
    // The result is the state that the server reports, not a sign of success. Switching off
    // therefore returns false even when the server did exactly that.
    add("setSamplingState: true only when switched on", Echo(), {{SET_SAMPLING_STATE, U8(1)}, {SET_SAMPLING_STATE, U8(0)}},
        [] {
            EXPECT_TRUE(setSamplingState(true));
            EXPECT_FALSE(setSamplingState(false));
        });
    // The set command is answered with 0 while the separate query says 1, so each function has to
    // use its own answer and not a remembered state.
    add("setSamplingState refused", Answers({{SET_SAMPLING_STATE, U8(0)}, {GET_SAMPLING_STATE, U8(1)}}),
        {{SET_SAMPLING_STATE, U8(1)}, {GET_SAMPLING_STATE, {}}}, [] {
            EXPECT_FALSE(setSamplingState(true));
            EXPECT_TRUE(getSamplingState());
        });
    // The shot size is channels times samples times four bytes, here 24 * 5000 * 4 = 480000, and
    // takes two queries of its own. The first channel count request belongs to
    // getNumberOfChannels.
    add("channel count and shot size", Answers({{GET_NUMBER_OF_CHANNELS, U32(24)}, {GET_CIRCULAR_BUFFER_SIZE, U32(5000)}}),
        {{GET_NUMBER_OF_CHANNELS, {}}, {GET_NUMBER_OF_CHANNELS, {}}, {GET_CIRCULAR_BUFFER_SIZE, {}}}, [] {
            EXPECT_EQ(getNumberOfChannels(), 24);
            EXPECT_EQ(getMinimumDataBufferSizeForAllChannels(), 24 * 5000 * 4);
        });
    // The product is 60000 * 480000 * 4 = 115200000000 bytes, far above the largest 32-bit int of
    // 2147483647. The function must give 0 and not a wrapped number that a caller might use to
    // allocate a buffer.
    add("shot size that does not fit an int", Answers({{GET_NUMBER_OF_CHANNELS, U32(60000)}, {GET_CIRCULAR_BUFFER_SIZE, U32(480000)}}),
        {{GET_NUMBER_OF_CHANNELS, {}}, {GET_CIRCULAR_BUFFER_SIZE, {}}},
        [] { EXPECT_EQ(getMinimumDataBufferSizeForAllChannels(), 0); });
    // The size is worked out before the data is requested: 2 channels of 3 samples at 4 bytes make
    // 24, which is also the returned byte count and the full size of the caller's array. The
    // alternating signs check that samples are decoded as signed.
    add("getDataForAllChannels",
        Answers({{GET_NUMBER_OF_CHANNELS, U32(2)}, {GET_CIRCULAR_BUFFER_SIZE, U32(3)},
                 {GET_SAMPLE_DATA, Cat({I32(1), I32(-2), I32(3), I32(-4), I32(5), I32(-6)})}}),
        {{GET_NUMBER_OF_CHANNELS, {}}, {GET_CIRCULAR_BUFFER_SIZE, {}}, {GET_SAMPLE_DATA, {}}}, [] {
            int samples[6] = {};
            EXPECT_EQ(getDataForAllChannels(samples, sizeof samples), 24);
            EXPECT_EQ(samples[1], -2);
            EXPECT_EQ(samples[5], -6);
        });
    // Three calls lead to two requests. Beginning a sequence sends nothing, while ending one goes
    // through cancelDataTransfer and so sends the same command as the explicit cancel.
    add("transfer sequence", Answers({}), {{CANCEL_DATA_TRANSFER, {}}, {CANCEL_DATA_TRANSFER, {}}}, [] {
        EXPECT_TRUE(beginDataAcquisitionSequence());
        EXPECT_TRUE(cancelDataTransfer());
        endDataAcquisitionSequence();
    });
    // Only the first call reaches the server; the refusals for channel -1 and for the null pointer
    // happen locally, and the earlier value is not involved.
    add("getChannelSample; a negative channel or null value sends nothing", Answers({{GET_CHANNEL_SAMPLE, I32(-77)}}),
        {{GET_CHANNEL_SAMPLE, U32(5)}}, [] {
            int value = 0;
            EXPECT_TRUE(getChannelSample(5, &value));
            EXPECT_EQ(value, -77);
            EXPECT_FALSE(getChannelSample(-1, &value));
            EXPECT_FALSE(getChannelSample(3, nullptr));
        });

    // Trigger and arm.
    add("arm state", Answers({{SET_ARM_STATE, U8(1)}, {GET_ARM_STATE, U8(1)}}), {{SET_ARM_STATE, U8(1)}, {GET_ARM_STATE, {}}},
        [] {
            setArmState(true);
            EXPECT_TRUE(getArmState());
        });
    // The caller's mode numbers and the codes on the wire are separate sets, so the expected
    // requests are written with the wire names. An unmapped mode such as 6 has no wire code to
    // send and is refused, as is a missing level.
    add("setTrigInputMode maps the mode; mode 6 or a null level sends nothing", Echo(),
        {{SET_TRIG_INPUT_MODE, Rec(TrigInputConfig{TRIG_WIRE_CHANNEL, 30})},
         {SET_TRIG_INPUT_MODE, Rec(TrigInputConfig{TRIG_WIRE_MANUAL, 0})}},
        [] {
            int level = 30;
            EXPECT_TRUE(setTrigInputMode(TRIG_INPUT_CHANNEL, &level));
            EXPECT_EQ(level, 30);
            level = 0;
            EXPECT_TRUE(setTrigInputMode(TRIG_INPUT_MANUAL, &level));
            EXPECT_FALSE(setTrigInputMode(6, &level));
            EXPECT_FALSE(setTrigInputMode(TRIG_INPUT_ANALOG, nullptr));
        });
    // The server answers level 40 for the 150 asked. The function returns false but stores 40, so
    // the caller learns which level is really in force.
    add("setTrigInputMode refused level", Answers({{SET_TRIG_INPUT_MODE, Rec(TrigInputConfig{TRIG_WIRE_ANALOG, 40})}}),
        {{SET_TRIG_INPUT_MODE, Rec(TrigInputConfig{TRIG_WIRE_ANALOG, 150})}}, [] {
            int level = 150;
            EXPECT_FALSE(setTrigInputMode(TRIG_INPUT_ANALOG, &level));
            EXPECT_EQ(level, 40);
        });
    // The reverse mapping has to turn the wire code into the caller's number again; handing the
    // raw code through would be wrong wherever the two sets differ.
    add("getTrigInputMode maps the wire code back", Answers({{GET_TRIG_INPUT_MODE, Rec(TrigInputConfig{TRIG_WIRE_MANUAL, 20})}}),
        {{GET_TRIG_INPUT_MODE, {}}}, [] {
            int mode = -1, level = -1;
            getTrigInputMode(&mode, &level);
            EXPECT_EQ(mode, static_cast<int>(TRIG_INPUT_MANUAL));
            EXPECT_EQ(level, 20);
        });
    // The software trigger carries no payload and returns nothing, so its request entry is its
    // whole check. The wait gives false here because the server answered 0.
    add("trigger output, status and software trigger",
        Answers({{SET_TRIG_AUX_OUTPUT_MODE, U8(1)}, {GET_TRIG_AUX_OUTPUT_MODE, U8(1)}, {GET_TRIG_STATUS, U8(1)},
                 {WAIT_FOR_TRIG, U8(0)}}),
        {{SET_TRIG_AUX_OUTPUT_MODE, U8(1)}, {GET_TRIG_AUX_OUTPUT_MODE, {}}, {GET_TRIG_STATUS, {}}, {TRIG, {}}, {WAIT_FOR_TRIG, {}}},
        [] {
            setTrigAuxOutputMode(true);
            EXPECT_TRUE(getTrigAuxOutputMode());
            EXPECT_TRUE(getTrigStatus());
            trig();
            EXPECT_FALSE(waitForTrig());
        });
    // The values written (150, 30, 8) differ on purpose from those answered (100, 20, 5), so the
    // getter passes just if it reads the server's answer and does not repeat what was set.
    add("noisy trigger check", Answers({{GET_NOISY_TRIG_CONFIG, Rec(NOISY_TRIG_DEFAULTS)}}),
        {{SET_NOISY_TRIG_CONFIG, Rec(NoisyTrigConfig{150, 30, 8})}, {GET_NOISY_TRIG_CONFIG, {}}}, [] {
            setNoisyTrigConfig(150, 30, 8);
            int t1 = 0, t2 = 0, level = 0;
            getNoisyTrigConfig(&t1, &t2, &level);
            EXPECT_EQ(t1, 100);
            EXPECT_EQ(t2, 20);
            EXPECT_EQ(level, 5);
        });
    // One request for four calls: the mode is read back locally, without an exchange, and
    // switching on an input without a callback is dropped before it is sent. The second read
    // confirms that the refused mode was not stored.
    add("external arm input off; a mode without callback changes nothing", Answers({}),
        {{SET_ARM_AUX_INPUT_MODE, U32(0)}}, [] {
            setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
            EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_OFF);
            setArmAuxInputMode(ARM_INPUT_TTL_FALLING, nullptr);
            EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_OFF);
        });
    // This switch is not sent as 0 or 1: false goes out as 2 and true as 1, each as a four-byte
    // number. The expected requests spell out the literals, so a changed constant would show up
    // here.
    add("arm output", Answers({{GET_ARM_AUX_OUTPUT_MODE, U32(ARM_AUX_OUTPUT_ON)}}),
        {{SET_ARM_AUX_OUTPUT_MODE, U32(2)}, {SET_ARM_AUX_OUTPUT_MODE, U32(1)}, {GET_ARM_AUX_OUTPUT_MODE, {}}}, [] {
            setArmAuxOutputMode(false);
            setArmAuxOutputMode(true);
            EXPECT_TRUE(getArmAuxOutputMode());
        });
    add("arm output read as off", Answers({{GET_ARM_AUX_OUTPUT_MODE, U32(ARM_AUX_OUTPUT_OFF)}}),
        {{GET_ARM_AUX_OUTPUT_MODE, {}}}, [] { EXPECT_FALSE(getArmAuxOutputMode()); });
    add("getReferenceChannel", Answers({{GET_REFERENCE_CHANNEL, I32(24)}}), {{GET_REFERENCE_CHANNEL, U32(0)}},
        [] { EXPECT_EQ(getReferenceChannel(0), 24); });
    // An empty answer gives -1, which sets "no reference channel reported" apart from channel
    // number 0.
    add("getReferenceChannel with nothing answered", Answers({}), {{GET_REFERENCE_CHANNEL, U32(3)}},
        [] { EXPECT_EQ(getReferenceChannel(3), -1); });

    // Inputs, filters, calibration, tests and configuration.
    add("setInputProperties clamps before it sends", Answers({}),
        {{SET_INPUT_PROPERTIES, Rec(InputProperties{2, 0, 0})}, {SET_INPUT_PROPERTIES, Rec(InputProperties{1, 3, 2})},
         {SET_INPUT_PROPERTIES, Rec(InputProperties{2, 0, 0})}},
        [] {
            // Out-of-range values fall back to fixed ones and not to the nearest limit. For (5, 7,
            // 9) and for (-1, -1, -1) alike the request carries range 2, gain 0 and mode 0, while
            // (1, 3, 2) passes unchanged. The empty answers still count as success.
            EXPECT_TRUE(setInputProperties(5, 7, 9));
            EXPECT_TRUE(setInputProperties(1, 3, 2));
            EXPECT_TRUE(setInputProperties(-1, -1, -1));
        });
    // The same correction applies to what the server reports: mode 7 is outside the range and is
    // handed to the caller as 0, while range 1 and gain 2 pass through.
    add("getInputProperties", Answers({{GET_INPUT_PROPERTIES, Rec(InputProperties{1, 2, 7})}}), {{GET_INPUT_PROPERTIES, {}}},
        [] {
            int range = -1, gain = -1, mode = -1;
            getInputProperties(&range, &gain, &mode);
            EXPECT_EQ(range, 1);
            EXPECT_EQ(gain, 2);
            EXPECT_EQ(mode, 0);
        });
    add("getChannelCalibration", Answers({{GET_CHANNEL_CALIBRATION, Rec(ChannelCalibration{-12, 0.998f})}}),
        {{GET_CHANNEL_CALIBRATION, Rec(ChannelCalibrationRequest{3, 1, 2})}}, [] {
            int offset = 0;
            double scale = 0;
            EXPECT_TRUE(getChannelCalibration(3, 1, 2, &offset, &scale));
            EXPECT_EQ(offset, -12);
            // The factor travels as a float and is widened to double. The expected value takes the
            // same route, since the double literal 0.998 is not equal to the widened float.
            EXPECT_EQ(scale, static_cast<double>(0.998f));
        });
    // Four bytes hold a complete offset but not the scale. The pair is accepted only together, so
    // both outputs keep their earlier values and the result is false.
    add("getChannelCalibration short answer leaves the outputs", Answers({{GET_CHANNEL_CALIBRATION, I32(-12)}}),
        {{GET_CHANNEL_CALIBRATION, Rec(ChannelCalibrationRequest{0, 0, 0})}}, [] {
            int offset = 5;
            double scale = 2.0;
            EXPECT_FALSE(getChannelCalibration(0, 0, 0, &offset, &scale));
            EXPECT_EQ(offset, 5);
            EXPECT_EQ(scale, 2.0);
        });
    // The channel functions use the calibrated offset correction commands, and the measured ones
    // use the DC removal commands. Unlike setSamplingState, these setters return true for
    // switching off as well; an empty answer is enough.
    add("DC corrections",
        Answers({{GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, U8(1)}, {GET_DC_REMOVAL_ENABLE, U8(0)}}),
        {{SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, U8(1)}, {GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, {}},
         {SET_DC_REMOVAL_ENABLE, U8(0)}, {GET_DC_REMOVAL_ENABLE, {}}},
        [] {
            EXPECT_TRUE(setChannelDCRemovalState(true));
            EXPECT_TRUE(getChannelDCRemovalState());
            EXPECT_TRUE(setMeasuredDCRemovalState(false));
            EXPECT_FALSE(getMeasuredDCRemovalState());
        });
    // Slope and cutoff are sent before the enable switch, so the filter is switched on with its
    // new figures already in place. A null pointer refuses the whole operation without sending
    // even the switch.
    add("setFilterLowCut enabling", Echo(),
        {{SET_FILTER_LOW_CUT_SLOPE, U32(24)}, {SET_FILTER_LOW_CUT_CUTOFF, U32(30)}, {SET_FILTER_LOW_CUT_ENABLE, U8(1)}}, [] {
            int slope = 24, cutoff = 30;
            EXPECT_TRUE(setFilterLowCut(true, &slope, &cutoff));
            EXPECT_EQ(slope, 24);
            EXPECT_EQ(cutoff, 30);
            EXPECT_FALSE(setFilterLowCut(true, nullptr, &cutoff));
        });
    // When disabling, the figures are neither sent nor changed; the caller's 24 and 30 come back
    // as they went in.
    add("setFilterLowCut disabling sends only the switch", Echo(), {{SET_FILTER_LOW_CUT_ENABLE, U8(0)}}, [] {
        int slope = 24, cutoff = 30;
        EXPECT_TRUE(setFilterLowCut(false, &slope, &cutoff));
        EXPECT_EQ(slope, 24);
        EXPECT_EQ(cutoff, 30);
    });
    // The cutoff is answered with 15 for the 30 asked, and the enable command gets an empty
    // answer. The switch is still sent after the deviating cutoff, the granted 15 is stored for
    // the caller, and the result is false.
    add("setFilterLowCut while the lock gate blocks",
        Answers({{SET_FILTER_LOW_CUT_SLOPE, U32(24)}, {SET_FILTER_LOW_CUT_CUTOFF, U32(15)}}),
        {{SET_FILTER_LOW_CUT_SLOPE, U32(24)}, {SET_FILTER_LOW_CUT_CUTOFF, U32(30)}, {SET_FILTER_LOW_CUT_ENABLE, U8(1)}}, [] {
            int slope = 24, cutoff = 30;
            EXPECT_FALSE(setFilterLowCut(true, &slope, &cutoff));
            EXPECT_EQ(cutoff, 15);
        });
    // The enabled state is answered here as a four-byte number, although the matching set command
    // sends a single byte.
    add("low-cut figures",
        Answers({{GET_FILTER_LOW_CUT_ENABLE, U32(1)}, {GET_FILTER_LOW_CUT_SLOPE, U32(24)}, {GET_FILTER_LOW_CUT_CUTOFF, U32(15)}}),
        {{GET_FILTER_LOW_CUT_ENABLE, {}}, {GET_FILTER_LOW_CUT_SLOPE, {}}, {GET_FILTER_LOW_CUT_CUTOFF, {}}}, [] {
            EXPECT_TRUE(getFilterLowCutEnabled());
            EXPECT_EQ(getFilterLowCutSlope(), 24);
            EXPECT_EQ(getFilterLowCutCutOff(), 15);
        });
    // The neutral values are not uniform: slope and cutoff report -1 when nothing came, but the
    // notch frequency reports 0.
    add("filter getters with nothing answered", Answers({}),
        {{GET_FILTER_LOW_CUT_SLOPE, {}}, {GET_FILTER_LOW_CUT_CUTOFF, {}}, {GET_FILTER_NOTCH_FREQUENCY, {}}}, [] {
            EXPECT_EQ(getFilterLowCutSlope(), -1);
            EXPECT_EQ(getFilterLowCutCutOff(), -1);
            EXPECT_EQ(getFilterNotchFrequency(), 0);
        });
    // Setting is answered with 50 and reading with 60, so the frequency getter has to ask the
    // server and cannot return the value just set.
    add("notch filter", Answers({{GET_FILTER_NOTCH_ENABLE, U32(1)}, {SET_FILTER_NOTCH_FREQUENCY, U32(50)},
                                 {GET_FILTER_NOTCH_FREQUENCY, U32(60)}}),
        {{SET_FILTER_NOTCH_ENABLE, U8(1)}, {GET_FILTER_NOTCH_ENABLE, {}}, {SET_FILTER_NOTCH_FREQUENCY, U32(50)},
         {GET_FILTER_NOTCH_FREQUENCY, {}}},
        [] {
            EXPECT_TRUE(setFilterNotch(true));
            EXPECT_TRUE(getFilterNotch());
            setFilterNotchFrequency(50);
            EXPECT_EQ(getFilterNotchFrequency(), 60);
        });
    // The relay request is a record of both arguments in the order given, 1 and then 0; the
    // different values would expose a swap.
    add("geophone test relay", Answers({{GET_GEOPHONE_TEST_RELAY_STATE, U8(1)}}),
        {{SET_GEOPHONE_TEST_RELAY_STATE, Rec(GeophoneRelayRequest{1, 0})}, {GET_GEOPHONE_TEST_RELAY_STATE, {}}}, [] {
            setGeophoneTestRelayState(1, 0);
            EXPECT_TRUE(getGeophoneTestRelayState());
        });
    // The size is capacity on the way in and stored length on the way out: 500 bytes arrive, 100
    // fit, and size stays 100. The last byte is still a 'c', so no terminator is added at full
    // length, unlike the board texts above.
    add("getBoardConfiguration: a longer text is cut at the capacity",
        Answers({{GET_CONFIG, Bytes(500, 'c')}}), {{GET_CONFIG, U32(1)}}, [] {
            char buf[100];
            int size = sizeof buf;
            EXPECT_TRUE(getBoardConfiguration(1, buf, &size));
            EXPECT_EQ(size, 100);
            EXPECT_EQ(buf[99], 'c');
            // A capacity of 0 and a null buffer both return false without a request, which is why
            // one entry is expected for three calls.
            size = 0;
            EXPECT_FALSE(getBoardConfiguration(1, buf, &size));
            EXPECT_FALSE(getBoardConfiguration(1, nullptr, &size));
        });
    // With nothing answered the caller gets false, a length of 0 and an empty string in place of
    // the old text.
    add("getBoardConfiguration with nothing answered", Answers({}), {{GET_CONFIG, U32(4)}}, [] {
        char buf[16] = "old";
        int size = sizeof buf;
        EXPECT_FALSE(getBoardConfiguration(4, buf, &size));
        EXPECT_EQ(size, 0);
        EXPECT_EQ(buf[0], '\0');
    });
    // These texts are used twice, in the expected requests and in the call. The lambda captures
    // copies of them, because it runs after this function's locals are gone.
    const std::string config(40, 'x');
    // A text of exactly CONFIG_TEXT_MAX characters is the longest still sent; the call with one
    // character more must be refused locally. The request is the board number in four bytes
    // followed by the bare text, with no terminator.
    const std::string longest(CONFIG_TEXT_MAX, 'y');
    add("setBoardConfiguration; nothing sent for an empty or too long text", Answers({{SET_CONFIG, U32(1)}}),
        {{SET_CONFIG, Cat({U32(2), Text(config)})}, {SET_CONFIG, Cat({U32(0), Text(longest)})}}, [config, longest] {
            EXPECT_TRUE(setBoardConfiguration(2, config.c_str(), static_cast<unsigned>(config.size())));
            EXPECT_FALSE(setBoardConfiguration(2, config.c_str(), 0));
            EXPECT_FALSE(setBoardConfiguration(2, nullptr, 10));
            EXPECT_TRUE(setBoardConfiguration(0, longest.c_str(), static_cast<unsigned>(longest.size())));
            const std::string tooLong(CONFIG_TEXT_MAX + 1, 'z');
            EXPECT_FALSE(setBoardConfiguration(0, tooLong.c_str(), static_cast<unsigned>(tooLong.size())));
        });
    // The register read is answered with two numbers, first a success flag of 1 and then the value
    // 0x1234. The other two answers are a single number: the switch setting itself, and the
    // success flag of the write.
    add("board test registers",
        Answers({{TEST_GET_DIP_SWITCH, U32(0x5A)}, {TEST_SET_REGISTER, U32(1)}, {TEST_GET_REGISTER, Cat({U32(1), U32(0x1234)})}}),
        {{TEST_GET_DIP_SWITCH, U32(1)}, {TEST_SET_REGISTER, Rec(RegisterWriteRequest{1, 0x10, 0xBEEF})},
         {TEST_GET_REGISTER, Rec(RegisterReadRequest{0, 0x20})}},
        [] {
            EXPECT_EQ(testGetDIPSwitch(1), 0x5A);
            EXPECT_TRUE(testSetRegister(1, 0x10, 0xBEEF));
            int value = 0;
            EXPECT_TRUE(testGetRegister(0, 0x20, &value));
            EXPECT_EQ(value, 0x1234);
        });
    // The DIP switch query has no scripted answer here, so its empty reply gives -1. A register
    // read flagged 0 returns false and also overwrites the caller's 9 with 0.
    add("board test registers failing", Answers({{TEST_SET_REGISTER, U32(0)}, {TEST_GET_REGISTER, Cat({U32(0), U32(0)})}}),
        {{TEST_GET_DIP_SWITCH, U32(3)}, {TEST_SET_REGISTER, Rec(RegisterWriteRequest{3, 1, 2})},
         {TEST_GET_REGISTER, Rec(RegisterReadRequest{3, 1})}},
        [] {
            EXPECT_EQ(testGetDIPSwitch(3), -1);
            EXPECT_FALSE(testSetRegister(3, 1, 2));
            int value = 9;
            EXPECT_FALSE(testGetRegister(3, 1, &value));
            EXPECT_EQ(value, 0);
        });
    return cases;
}

using DriverFunctions = DriverTest;

// Runs each row against the live connection. The handler is swapped and the record cleared before
// the call, so what is read afterwards belongs to this row alone; the trace names the row, and
// later the request index, in a failure message.
TEST_F(DriverFunctions, RequestBytesAndDecodedAnswers)
{
    for (const FunctionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        server->SetHandler(c.server);
        server->ClearRequests();
        c.call();
        const std::vector<ClientRequest> got = server->Requests();
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // list with the positions of the received one.
        ASSERT_EQ(got.size(), c.requests.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].header.command, c.requests[i].command) << std::hex << got[i].header.command;
            EXPECT_EQ(got[i].header.magic, HEADER_MAGIC);
            // The announced length must match the payload that really arrived, besides the payload
            // itself matching byte for byte.
            EXPECT_EQ(got[i].header.length, got[i].payload.size());
            EXPECT_EQ(got[i].payload, c.requests[i].payload);
        }
    }
    // Checked after the whole table: none of the short, empty or mismatched answers may make the
    // driver drop the connection and open another, and no request may have arrived with a wrong
    // magic.
    EXPECT_EQ(server->Connections(), 1);
    EXPECT_EQ(server->BadRequests(), 0);
}

// Checks the lines that print argument values. It looks for each line exactly once and tolerates
// other output between them, whereas the table test further down compares the complete text.
TEST_F(DriverFunctions, LinesWithTheirValues)
{
    server->SetHandler(Echo());
    // The default level is extended by the debug bit, because these call lines are written at
    // debug level.
    log_level_mask = LOG_LEVEL_DEFAULT | LOG_LEVEL_DEBUG;
    LogCapture log;
    int slope = 12, cutoff = 20;
    setFilterLowCut(false, &slope, &cutoff);
    // Range 7 is out of bounds and must appear in the log as 2: the line shows the corrected
    // values, the same ones that are sent.
    setInputProperties(7, 1, 2);
    setArmState(true);
    setNoisyTrigConfig(1, 2, 3);
    // Register and value are printed as eight hexadecimal digits with leading zeros, so 0x10
    // appears as 00000010 and 0xAB as 000000ab.
    testSetRegister(0, 0x10, 0xAB);
    getTrigStatus();
    const std::string text = log.Text();
    for (const char* line : {"driverapi: setFilterLowCut(disable, 12, 20)\n",
                             "driverapi: setInputProperties(): range 2 gain 1 mode 2\n",
                             "driverapi: setArmState(1)\n", "driverapi: setNoisyTrigConfig(1,2,3)\n",
                             "driverapi: testSetRegister(00000010)=000000ab\n", "driverapi: getTrigStatus()\n"})
        EXPECT_EQ(Occurrences(text, line), 1) << line << "in:\n" << text;
}

// Every function's own log lines at debug level, against a server that answers every request
// empty: the call-trace line with the function's exported name, or the line with values that
// replaces it, and the lines of the functions it calls.
struct LineCase {
    const char* name;
    // The complete text expected from one call, compared byte for byte including line ends. An
    // empty string asserts that the function logs nothing of its own.
    std::string lines;
    std::function<void()> call;
};

// The plain form of a call line, used for functions that print their name without values.
std::string Trace(const std::string& name)
{
    return "driverapi: " + name + "()\n";
}

std::vector<LineCase> LineCases()
{
    // These buffers are static because the lambdas run after this function has returned; being
    // static, they also need no capture.
    static char buf[8];
    static int v[4];
    // Shortcut for rows whose whole expected output is the plain call line; rows with values,
    // nested calls or no output are written out in full.
    auto t = [](const char* name, std::function<void()> call) { return LineCase{name, Trace(name), std::move(call)}; };
    return {
        t("getHardwareId", [] { getHardwareId(); }),
        t("getApiVersion", [] { getApiVersion(nullptr, nullptr, nullptr, nullptr); }),
        {"getApiVersionArray", Trace("getApiVersionArray") + Trace("getApiVersion"), [] { getApiVersionArray(v); }},
        t("getDriverVersion", [] { getDriverVersion(nullptr, nullptr, nullptr, nullptr); }),
        {"getDriverVersionArray", Trace("getDriverVersionArray") + Trace("getDriverVersion"), [] { getDriverVersionArray(v); }},
        {"getStatus", "driverapi: getStatus() = 0x00000000, 0 boards\n", [] { getStatus(nullptr); }},
        {"getBoardStatus", "driverapi: getBoardStatus(3)=0x00000000 ch=0 err=0x00000000 trig=0x00000000",
         [] { getBoardStatus(3, nullptr, nullptr, nullptr); }},
        t("getBoardSWVersion", [] { getBoardSWVersion(0, buf, sizeof buf); }),
        t("getBoardFPGAVersion", [] { getBoardFPGAVersion(0, buf, sizeof buf); }),
        t("getBoardSerial", [] { getBoardSerial(0, buf, sizeof buf); }),
        t("getBatteryVoltage", [] { getBatteryVoltage(); }),
        t("getAuxiliaryBatteryVoltage", [] { getAuxiliaryBatteryVoltage(); }),
        t("isAuxPower", [] { isAuxPower(); }),
        t("isCharging", [] { isCharging(); }),
        t("setPowerSave", [] { setPowerSave(true); }),
        t("getPowerSave", [] { getPowerSave(); }),
        t("setLcdBacklight", [] { setLcdBacklight(1); }),
        t("getLcdBacklight", [] { getLcdBacklight(); }),
        t("isGPSAvailable", [] { isGPSAvailable(); }),
        t("getGPSLocation", [] { getGPSLocation(nullptr, nullptr, nullptr); }),
        t("getGPSQuality", [] { getGPSQuality(nullptr, nullptr, nullptr); }),
        t("getGPSSNR", [] { getGPSSNR(nullptr, nullptr, 4); }),
        t("setupSampleAcquisition", [] { int a = 1000, b = 10, c = 0; setupSampleAcquisition(&a, &b, &c); }),
        t("getMaximumSampleCount", [] { getMaximumSampleCount(); }),
        t("getSampleInterval", [] { getSampleInterval(); }),
        t("getSampleCount", [] { getSampleCount(); }),
        t("getSampleTrigDelay", [] { getSampleTrigDelay(); }),
        {"getSampleIntervalInfo", "", [] { getSampleIntervalInfo(1000, nullptr, nullptr, nullptr, nullptr); }},
        t("setSamplingState", [] { setSamplingState(true); }),
        {"getSamplingState", "driverapi: getSamplingState() = 0\n", [] { getSamplingState(); }},
        t("getNumberOfChannels", [] { getNumberOfChannels(); }),
        {"getMinimumDataBufferSizeForAllChannels",
         Trace("getNumberOfChannels") + Trace("getSampleCount") + "driverapi: getMinimumDataBufferSizeForAllChannels() = 0\n",
         [] { getMinimumDataBufferSizeForAllChannels(); }},
        {"getDataForAllChannels",
         Trace("getDataForAllChannels") + Trace("getNumberOfChannels") + Trace("getSampleCount") +
             "driverapi: getMinimumDataBufferSizeForAllChannels() = 0\n"
             "driverapi: Getting 0 bytes sample data from all boards.\n",
         [] { getDataForAllChannels(v, sizeof v); }},
        t("cancelDataTransfer", [] { cancelDataTransfer(); }),
        t("beginDataAcquisitionSequence", [] { beginDataAcquisitionSequence(); }),
        {"endDataAcquisitionSequence", Trace("endDataAcquisitionSequence") + Trace("cancelDataTransfer"),
         [] { endDataAcquisitionSequence(); }},
        t("getChannelSample", [] { int x = 0; getChannelSample(1, &x); }),
        {"setArmState", "driverapi: setArmState(1)\n", [] { setArmState(true); }},
        {"getArmState", "driverapi: getArmState()=0\n", [] { getArmState(); }},
        t("setTrigInputMode", [] { int x = 30; setTrigInputMode(0, &x); }),
        t("getTrigInputMode", [] { getTrigInputMode(nullptr, nullptr); }),
        t("setTrigAuxOutputMode", [] { setTrigAuxOutputMode(true); }),
        t("getTrigAuxOutputMode", [] { getTrigAuxOutputMode(); }),
        t("getTrigStatus", [] { getTrigStatus(); }),
        t("trig", [] { trig(); }),
        t("waitForTrig", [] { waitForTrig(); }),
        {"setNoisyTrigConfig", "driverapi: setNoisyTrigConfig(100,20,-5)\n", [] { setNoisyTrigConfig(100, 20, -5); }},
        t("getNoisyTrigConfig", [] { getNoisyTrigConfig(nullptr, nullptr, nullptr); }),
        t("setArmAuxInputMode", [] { setArmAuxInputMode(ARM_INPUT_OFF, nullptr); }),
        t("getArmAuxInputMode", [] { getArmAuxInputMode(); }),
        t("setArmAuxOutputMode", [] { setArmAuxOutputMode(true); }),
        t("getArmAuxOutputMode", [] { getArmAuxOutputMode(); }),
        t("getReferenceChannel", [] { getReferenceChannel(0); }),
        {"setInputProperties", "driverapi: setInputProperties(): range 1 gain 2 mode 1\n", [] { setInputProperties(1, 2, 1); }},
        {"getInputProperties", "driverapi: getInputProperties(): range 0 gain 0 mode 0\n",
         [] { getInputProperties(nullptr, nullptr, nullptr); }},
        t("getChannelCalibration", [] { getChannelCalibration(0, 0, 0, nullptr, nullptr); }),
        t("setChannelDCRemovalState", [] { setChannelDCRemovalState(true); }),
        t("getChannelDCRemovalState", [] { getChannelDCRemovalState(); }),
        t("setMeasuredDCRemovalState", [] { setMeasuredDCRemovalState(true); }),
        t("getMeasuredDCRemovalState", [] { getMeasuredDCRemovalState(); }),
        {"setFilterLowCut", "driverapi: setFilterLowCut(enable, 24, 30)\n",
         [] { int a = 24, b = 30; setFilterLowCut(true, &a, &b); }},
        t("getFilterLowCutEnabled", [] { getFilterLowCutEnabled(); }),
        t("getFilterLowCutSlope", [] { getFilterLowCutSlope(); }),
        t("getFilterLowCutCutOff", [] { getFilterLowCutCutOff(); }),
        t("setFilterNotch", [] { setFilterNotch(true); }),
        t("getFilterNotch", [] { getFilterNotch(); }),
        t("setFilterNotchFrequency", [] { setFilterNotchFrequency(50); }),
        t("getFilterNotchFrequency", [] { getFilterNotchFrequency(); }),
        t("setGeophoneTestRelayState", [] { setGeophoneTestRelayState(1, 1); }),
        t("getGeophoneTestRelayState", [] { getGeophoneTestRelayState(); }),
        t("getBoardConfiguration", [] { int n = sizeof buf; getBoardConfiguration(0, buf, &n); }),
        {"setBoardConfiguration", "", [] { setBoardConfiguration(0, "text", 4); }},
        t("testGetDIPSwitch", [] { testGetDIPSwitch(0); }),
        {"testSetRegister", "driverapi: testSetRegister(00000010)=000000ab\n", [] { testSetRegister(0, 0x10, 0xAB); }},
        {"testGetRegister", "driverapi: testGetRegister(00000020)\n", [] { int x = 0; testGetRegister(0, 0x20, &x); }},
        t("openDeviceDriver", [] { openDeviceDriver(); }),
    };
}

TEST_F(DriverFunctions, EveryFunctionWritesItsOwnLines)
{
    server->SetHandler(Answers({}));
    const auto cases = LineCases();
    // Of the 82 exported functions, closeDeviceDriver and the five net_ functions are left out,
    // which leaves 76. A newly exported function needs a row here and a new count.
    EXPECT_EQ(cases.size(), 76u); // every function but closing and the TCP functions
    // All twelve low bits are set, so a stray line at one of those levels would appear in the
    // captured text and fail the exact comparison.
    log_level_mask = 0xFFF;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own capture, so its text holds nothing from the rows before it.
        LogCapture log;
        c.call();
        EXPECT_EQ(log.Text(), c.lines);
    }
    LogCapture log;
    // Closing is tested apart and last, since the rows above need the open connection for their
    // answers.
    closeDeviceDriver();
    EXPECT_EQ(log.Text(), Trace("closeDeviceDriver"));
    // The mask is a process-wide variable, so the raised level would otherwise carry over into
    // tests that run later in the same program.
    log_level_mask = LOG_LEVEL_DEFAULT;
}

// Each function with the driver closed: its neutral value, its outputs as its entry says, and its
// own invalid-handle line (none for those that need no connection).
struct ClosedCase {
    const char* name;
    // The numbers expected in the invalid-handle lines, in the order they are written. An empty
    // list asserts that the function logs nothing, since it needs no connection.
    std::vector<int> checks;
    std::function<void()> call;
};

// Builds the table for the closed driver. Outputs behave differently from one function to the
// next: getDriverVersion and getStatus write zeros, whereas the GPS and calibration functions
// leave the caller's values alone. Likewise the two version texts become empty but getBoardSerial
// keeps "old". Both voltage functions report the same number, and the shot size reports two
// because it asks for channels and samples separately, while getDataForAllChannels stops at its
// own check before asking for the size.
std::vector<ClosedCase> ClosedCases()
{
    return {
        {"getHardwareId", {}, [] { EXPECT_EQ(getHardwareId(), 1); }},
        {"getApiVersion", {}, [] { int a = 0; getApiVersion(&a, nullptr, nullptr, nullptr); EXPECT_EQ(a, 2); }},
        {"getApiVersionArray", {}, [] { int v[4] = {}; getApiVersionArray(v); EXPECT_EQ(v[1], 7); }},
        {"getDriverVersion", {507}, [] { int a = 9; getDriverVersion(&a, nullptr, nullptr, nullptr); EXPECT_EQ(a, 0); }},
        {"getDriverVersionArray", {507}, [] { int v[4] = {9, 9, 9, 9}; getDriverVersionArray(v); EXPECT_EQ(v[0] + v[3], 0); }},
        {"getStatus", {597}, [] { int b = 9; EXPECT_EQ(getStatus(&b), 0); EXPECT_EQ(b, 0); }},
        {"getBoardStatus", {632}, [] { int ch = 9; EXPECT_EQ(getBoardStatus(0, &ch, nullptr, nullptr), 0); EXPECT_EQ(ch, 0); }},
        {"getBoardSWVersion", {544}, [] { char b[8] = "old"; getBoardSWVersion(0, b, 8); EXPECT_STREQ(b, ""); }},
        {"getBoardFPGAVersion", {570}, [] { char b[8] = "old"; getBoardFPGAVersion(0, b, 8); EXPECT_STREQ(b, ""); }},
        {"getBoardSerial", {1825}, [] { char b[8] = "old"; getBoardSerial(0, b, 8); EXPECT_STREQ(b, "old"); }},
        {"getBatteryVoltage", {1002}, [] { EXPECT_EQ(getBatteryVoltage(), 99.9f); }},
        {"getAuxiliaryBatteryVoltage", {1002}, [] { EXPECT_EQ(getAuxiliaryBatteryVoltage(), 99.9f); }},
        {"isAuxPower", {1038}, [] { EXPECT_FALSE(isAuxPower()); }},
        {"isCharging", {1065}, [] { EXPECT_FALSE(isCharging()); }},
        {"setPowerSave", {1686}, [] { setPowerSave(true); }},
        {"getPowerSave", {1706}, [] { EXPECT_FALSE(getPowerSave()); }},
        {"setLcdBacklight", {}, [] { setLcdBacklight(3); }},
        {"getLcdBacklight", {}, [] { EXPECT_EQ(getLcdBacklight(), 1); }},
        {"isGPSAvailable", {2256}, [] { EXPECT_FALSE(isGPSAvailable()); }},
        {"getGPSLocation", {2278}, [] { double l = 5; EXPECT_FALSE(getGPSLocation(&l, nullptr, nullptr)); EXPECT_EQ(l, 5); }},
        {"getGPSQuality", {2312}, [] { int f = 5; EXPECT_FALSE(getGPSQuality(&f, nullptr, nullptr)); EXPECT_EQ(f, 5); }},
        {"getGPSSNR", {2346}, [] { int id = 5; EXPECT_FALSE(getGPSSNR(nullptr, &id, 1)); EXPECT_EQ(id, 5); }},
        {"setupSampleAcquisition", {766}, [] {
             // The inputs are valid settings, so the refusal comes from the missing connection
             // alone, and the caller's interval must survive it.
             int i = 1000, c = 10, d = 0;
             EXPECT_FALSE(setupSampleAcquisition(&i, &c, &d));
             EXPECT_EQ(i, 1000);
         }},
        {"getMaximumSampleCount", {747}, [] { EXPECT_EQ(getMaximumSampleCount(), 0); }},
        {"getSampleInterval", {836}, [] { EXPECT_EQ(getSampleInterval(), 0); }},
        {"getSampleCount", {855}, [] { EXPECT_EQ(getSampleCount(), 0); }},
        {"getSampleTrigDelay", {876}, [] { EXPECT_EQ(getSampleTrigDelay(), 0); }},
        {"getSampleIntervalInfo", {1614}, [] { int c = 5; getSampleIntervalInfo(20, &c, nullptr, nullptr, nullptr); EXPECT_EQ(c, 5); }},
        {"setSamplingState", {897}, [] { EXPECT_FALSE(setSamplingState(true)); }},
        {"getSamplingState", {924}, [] { EXPECT_FALSE(getSamplingState()); }},
        {"getNumberOfChannels", {1449}, [] { EXPECT_EQ(getNumberOfChannels(), 0); }},
        {"getMinimumDataBufferSizeForAllChannels", {1449, 855}, [] { EXPECT_EQ(getMinimumDataBufferSizeForAllChannels(), 0); }},
        {"getDataForAllChannels", {1564}, [] { int b[4]; EXPECT_EQ(getDataForAllChannels(b, sizeof b), 0); }},
        {"cancelDataTransfer", {1660}, [] { EXPECT_FALSE(cancelDataTransfer()); }},
        {"beginDataAcquisitionSequence", {675}, [] { EXPECT_FALSE(beginDataAcquisitionSequence()); }},
        {"endDataAcquisitionSequence", {716}, [] { endDataAcquisitionSequence(); }},
        {"getChannelSample", {1729}, [] { int v = 5; EXPECT_FALSE(getChannelSample(0, &v)); EXPECT_EQ(v, 5); }},
        {"setArmState", {946}, [] { setArmState(true); }},
        {"getArmState", {967}, [] { EXPECT_FALSE(getArmState()); }},
        {"setTrigInputMode", {1094}, [] { int l = 30; EXPECT_FALSE(setTrigInputMode(0, &l)); EXPECT_EQ(l, 30); }},
        {"getTrigInputMode", {1144}, [] { int m = 9, l = 9; getTrigInputMode(&m, &l); EXPECT_EQ(m + l, 18); }},
        {"setTrigAuxOutputMode", {1190}, [] { setTrigAuxOutputMode(true); }},
        {"getTrigAuxOutputMode", {1214}, [] { EXPECT_FALSE(getTrigAuxOutputMode()); }},
        {"getTrigStatus", {1233}, [] { EXPECT_FALSE(getTrigStatus()); }},
        {"trig", {1253}, [] { trig(); }},
        {"waitForTrig", {1277}, [] { EXPECT_FALSE(waitForTrig()); }},
        {"setNoisyTrigConfig", {1301}, [] { setNoisyTrigConfig(1, 2, 3); }},
        {"getNoisyTrigConfig", {1326}, [] { int t = 9; getNoisyTrigConfig(&t, nullptr, nullptr); EXPECT_EQ(t, 9); }},
        {"setArmAuxInputMode", {1357}, [] { setArmAuxInputMode(ARM_INPUT_OFF, nullptr); }},
        {"getArmAuxInputMode", {}, [] { EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_OFF); }},
        {"setArmAuxOutputMode", {1402}, [] { setArmAuxOutputMode(true); }},
        {"getArmAuxOutputMode", {1426}, [] { EXPECT_FALSE(getArmAuxOutputMode()); }},
        {"getReferenceChannel", {1804}, [] { EXPECT_EQ(getReferenceChannel(0), -1); }},
        {"setInputProperties", {1467}, [] { EXPECT_FALSE(setInputProperties(0, 0, 0)); }},
        {"getInputProperties", {1505}, [] { int r = 9; getInputProperties(&r, nullptr, nullptr); EXPECT_EQ(r, 9); }},
        {"getChannelCalibration", {1922}, [] { int o = 9; EXPECT_FALSE(getChannelCalibration(0, 0, 0, &o, nullptr)); EXPECT_EQ(o, 9); }},
        {"setChannelDCRemovalState", {1956}, [] { EXPECT_FALSE(setChannelDCRemovalState(true)); }},
        {"getChannelDCRemovalState", {1982}, [] { EXPECT_FALSE(getChannelDCRemovalState()); }},
        {"setMeasuredDCRemovalState", {2006}, [] { EXPECT_FALSE(setMeasuredDCRemovalState(true)); }},
        {"getMeasuredDCRemovalState", {2032}, [] { EXPECT_FALSE(getMeasuredDCRemovalState()); }},
        {"setFilterLowCut", {2059}, [] { int s = 12, c = 20; EXPECT_FALSE(setFilterLowCut(true, &s, &c)); EXPECT_EQ(c, 20); }},
        {"getFilterLowCutEnabled", {2114}, [] { EXPECT_FALSE(getFilterLowCutEnabled()); }},
        {"getFilterLowCutSlope", {2133}, [] { EXPECT_EQ(getFilterLowCutSlope(), -1); }},
        {"getFilterLowCutCutOff", {2152}, [] { EXPECT_EQ(getFilterLowCutCutOff(), -1); }},
        {"setFilterNotch", {2171}, [] { EXPECT_FALSE(setFilterNotch(true)); }},
        {"getFilterNotch", {2194}, [] { EXPECT_FALSE(getFilterNotch()); }},
        {"setFilterNotchFrequency", {2213}, [] { setFilterNotchFrequency(50); }},
        {"getFilterNotchFrequency", {2235}, [] { EXPECT_EQ(getFilterNotchFrequency(), 0); }},
        {"setGeophoneTestRelayState", {1757}, [] { setGeophoneTestRelayState(1, 1); }},
        {"getGeophoneTestRelayState", {1782}, [] { EXPECT_FALSE(getGeophoneTestRelayState()); }},
        {"getBoardConfiguration", {1851}, [] { char b[4]; int s = 4; EXPECT_FALSE(getBoardConfiguration(0, b, &s)); }},
        {"setBoardConfiguration", {1882}, [] { EXPECT_FALSE(setBoardConfiguration(0, "abc", 3)); }},
        {"testGetDIPSwitch", {2389}, [] { EXPECT_EQ(testGetDIPSwitch(0), -1); }},
        {"testSetRegister", {2413}, [] { EXPECT_FALSE(testSetRegister(0, 1, 2)); }},
        {"testGetRegister", {2445}, [] { int v = 9; EXPECT_FALSE(testGetRegister(0, 1, &v)); EXPECT_EQ(v, 9); }},
    };
}

// Uses a plain test without the fixture, so no server is started for it, and each function must
// return at its handle check.
TEST(DriverNotOpen, NeutralValueAndOwnInvalidHandleLine)
{
    // A false result means there was no open device to close. The test stops here otherwise, since
    // the rows assume a closed driver from the start.
    ASSERT_FALSE(closeDeviceDriver());
    // Set explicitly, because another test in the same program may have changed the mask. It also
    // shows that the invalid-handle lines are visible at the default level, whereas the call lines
    // are not.
    log_level_mask = LOG_LEVEL_DEFAULT;
    const auto cases = ClosedCases();
    // One fewer than in the log table, because openDeviceDriver is left out here as well: 82 less
    // opening, closing and the five net_ functions is 75.
    EXPECT_EQ(cases.size(), 75u); // every function but opening, closing and the TCP functions
    for (const ClosedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        c.call();
        const std::string text = log.Text();
        std::string expected;
        // Builds one line per number, so {1449, 855} expects two lines in that order and an empty
        // list expects empty text. The exact comparison below also rejects additional lines.
        for (int check : c.checks)
            expected += "driverapi: invalid device handle (" + std::to_string(check) + ")\n";
        EXPECT_EQ(text, expected);
    }
}

} // namespace
