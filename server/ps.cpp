// Client protocol server: the accept thread, one thread per client, the dispatcher and the
// driver lock. Length rules and the lock gate come from the command table in common/; each
// command's effect is one handler below.
#include "server/ps.h"

#include "common/ClientCommands.h"
#include "common/ByteOrder.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/filter.h"
#include "server/gps.h"
#include "server/mainboard.h"
#include "server/primary.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy.h"
#include "server/ps_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// ---- client slots and the driver lock ----

struct ClientSlot {
    // -1 marks a free slot. AcceptThread stores the socket before it starts the client's thread,
    // and ClientThread puts -1 back as its last act.
    int sock = -1;
};

// Guards the sock fields of all slots; held for the short reads and writes of them, not while a
// client is served.
std::mutex g_slot_mutex;
ClientSlot g_slots[PS_MAX_CLIENTS];

// The one lock a client can hold over the driver. id, owner and counter change under the mutex;
// owner is the socket number that acquired the lock, so that ReleaseLockOf can free it when that
// connection ends.
struct DriverLock {
    std::mutex mutex;
    std::atomic<int> id{0}; // 0: no lock; read by the gate without the mutex
    int owner = -1;
    // Source of the numbers GetNewLockId hands out; it says nothing about whether a lock is held.
    std::uint32_t counter = 0;
};
DriverLock g_lock;

// While this is false GetGpsData gives an empty answer.
std::atomic<bool> g_gps_available{false};

// Noise-difference table of GET_CHANNEL_SAMPLE.
std::mutex g_noise_mutex;
// The last value read for each channel, from which GetChannelSample forms the next difference.
// SetSamplingState clears it.
std::int32_t g_noise_table[PS_NOISE_CHANNELS];

int g_listen_socket = -1;

// ---- answers ----

// The answer of one request. Fixed answers are small; texts and records may be larger.
struct Answer {
    // The payload alone; SendAnswer takes the header's length from its size. A handler that
    // appends nothing thus produces an answer with length 0.
    std::vector<std::uint8_t> bytes;
    bool streamed = false; // header, then the payload written until all is out

    void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    // The pointer is taken after the resize, because growing the vector may move its bytes.
    void U32(std::uint32_t v)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + 4);
        le::PutU32(bytes.data() + at, v);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + 4);
        le::PutF32(bytes.data() + at, v);
    }
    // Also used to make room of a fixed size that an Encode then overwrites from the start of the
    // bytes.
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void Text(const char* text, std::size_t n) { bytes.insert(bytes.end(), text, text + n); }
};

// What a handler gets to work with. The accessors below check neither length nor null: a handler
// may use them only when apply is true, or when its command's rules make ps_dispatch answer a
// wrong length itself. After a refused length the payload is null.
struct Request {
    int sock;
    std::uint16_t code;
    const std::uint8_t* payload; // null when absent
    std::uint32_t length;
    int board_count; // read once at the start of the request
    bool apply;      // false: refused by length or by the lock gate; answer what is in force
    Answer& out;

    std::uint32_t U32(std::size_t offset) const { return le::GetU32(payload + offset); }
    std::int32_t I32(std::size_t offset) const { return le::GetI32(payload + offset); }
    std::uint8_t U8(std::size_t offset) const { return payload[offset]; }
};

// A u32 from the wire as an int, clamped to the int range.
int ClampToInt(std::uint32_t v) { return v > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

// A board index from the wire: the index when below the board count, else -1.
int BoardIndex(const Request& rq, std::uint32_t index)
{
    // The comparison is unsigned, so 0xFFFFFFFF from the wire fails it like any other index that
    // is too large.
    return index < static_cast<std::uint32_t>(rq.board_count) ? static_cast<int>(index) : -1;
}

// Interval in µs rounded up to the table; index 0..8.
int IntervalIndexFor(std::int32_t us)
{
    // Takes the first entry that is not below the request, so 0 and negative values give index 0.
    // A request above the first eight entries gives 8, without a comparison against that entry.
    for (int i = 0; i < 8; ++i)
        if (us <= static_cast<std::int32_t>(SAMPLE_INTERVAL_US[i]))
            return i;
    return 8;
}

// ---- handlers, one per command ----

void SetSampleInterval(Request& rq)
{
    // When the request is refused, the payload must not be read and nothing is stored; the answer
    // below then reports the interval in force.
    if (rq.apply) {
        std::int32_t us = rq.I32(0);
        int ix = IntervalIndexFor(us);
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_SAMPLE_INTERVAL = %dus, actual = %d us (ix=%d)\n", us,
                    static_cast<int>(ps_interval_us(ix)), ix);
        dml_set_sample_interval(ix);
        for (int b = 0; b < rq.board_count; ++b)
            primary_phy_set_sample_interval(b, ix);
    }
    // Read back from the store and converted to µs, so the client sees the rounded interval and
    // not its own number.
    rq.out.U32(ps_interval_us(dml_get_sample_interval()));
}

// Answers the table index, whereas SET_SAMPLE_INTERVAL answers the interval in µs.
void GetSampleInterval(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_sample_interval())); }

void GetSampleIntervalInfo(Request& rq)
{
    int n = dml_get_interval_count();
    // Also keeps rq.U32 below from a null payload; the zeros have the size of a normal answer, so
    // the client reads the same layout.
    if (!rq.apply || n <= 0) {
        rq.out.Zeros(SampleIntervalInfo::SIZE);
        return;
    }
    std::uint32_t requested = rq.U32(0);
    // Chooses the last entry whose interval does not exceed the request. With entries of 100, 200
    // and 400, a request of 250 stops at k = 2 and takes entry 1; 50 stops at k = 1 and takes
    // entry 0; 500 finds nothing larger and keeps the last entry.
    int entry = n - 1;
    if (n == 1) {
        entry = 0;
    } else {
        for (int k = 1; k < n; ++k) {
            if (dml_get_interval_us(k) > requested) {
                entry = k - 1;
                break;
            }
        }
    }
    rq.out.U32(dml_get_interval_cutoff(entry));
    rq.out.U32(dml_get_interval_slope(entry));
    rq.out.F32(dml_get_interval_gain(entry));
    rq.out.U32(dml_get_interval_delay(entry));
}

// A delay far beyond any buffer is bounded so that delay minus lead-in cannot overflow.
constexpr std::int32_t kMaxDelay = 1 << 30;

void SetSampleDelay(Request& rq)
{
    if (rq.apply) {
        // The limit is symmetric: a wire value of -2147483648 becomes -1073741824.
        std::int32_t delay = std::clamp(rq.I32(0), -kMaxDelay, kMaxDelay);
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_SAMPLE_DELAY = %d\n", delay);
        dml_set_sample_delay(delay);
        // Delay and lead-in travel to the board in one call, so both are read from the store,
        // after the new delay has been put there.
        for (int b = 0; b < rq.board_count; ++b)
            primary_phy_set_pre_trig(b, dml_get_sample_delay(), dml_get_lead_in());
    }
    rq.out.I32(dml_get_sample_delay());
}

void GetSampleDelay(Request& rq) { rq.out.I32(dml_get_sample_delay()); }

void SetCircularBufferSize(Request& rq)
{
    // A refused request is turned into -1 and so shares the path of a negative size: nothing
    // changes and the size in force is answered.
    std::int32_t size = rq.apply ? rq.I32(0) : -1;
    if (size >= 0) { // a negative size is refused
        // A size above the maximum is reduced to it rather than refused; the answer tells the
        // client what it got.
        size = std::min(size, static_cast<std::int32_t>(dml_get_max_buffer_size()));
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_CIRCULAR_BUFFER_SIZE = %d\n", size);
        dml_set_buffer_size(size);
        for (int b = 0; b < rq.board_count; ++b)
            primary_phy_set_sample_count(b, size, dml_get_lead_in());
        // The memory of this shot's fetch is had now, not while the client waits for its samples.
        ps_prepare_shot(rq.board_count, static_cast<std::size_t>(dml_get_lead_in()) + static_cast<std::size_t>(size));
    }
    rq.out.U32(static_cast<std::uint32_t>(dml_get_buffer_size()));
}

void GetCircularBufferSize(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_buffer_size())); }
void GetMaximumCircularBufferSize(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_max_buffer_size())); }

void GetSamplingState(Request& rq) { rq.out.U8(dml_get_sampling_state() ? 1 : 0); }

void SetSamplingState(Request& rq)
{
    if (rq.apply) {
        // Any non-zero byte counts as on, and the boards are given 1.
        int on = rq.U8(0) ? 1 : 0;
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_SAMPLING_STATE = %d\n", on);
        {
            // Cleared before the state changes, so the first GET_CHANNEL_SAMPLE afterwards is
            // measured against 0. The braces end the lock here, so it is not held during the call
            // to the boards.
            std::lock_guard<std::mutex> lock(g_noise_mutex);
            std::memset(g_noise_table, 0, sizeof g_noise_table);
        }
        primary_phy_set_sampling_state(on);
    }
    // The answer is the state the store holds after the call, which need not be the requested one.
    // Other set handlers end in their getter in the same way, and this also serves refused
    // requests.
    GetSamplingState(rq);
}

// Only the low byte of the state is sent: a stored -1 reaches the client as 0xFF.
void GetArmState(Request& rq) { rq.out.U8(static_cast<std::uint32_t>(dml_get_arm_state()) & 0xFF); }

// Nothing is stored here; the answer shows whatever arm state is on record once
// primary_phy_set_arm_state has returned.
void SetArmState(Request& rq)
{
    if (rq.apply)
        primary_phy_set_arm_state(rq.U8(0) ? 1 : 0);
    GetArmState(rq);
}

// Stands in the table for SET_LCD_BACKLIGHT and CANCEL_DATA_TRANSFER, which have no effect but
// still get an answer with their code and length 0.
void EmptyAnswer(Request&) {}
void AnswerU32Zero(Request& rq) { rq.out.U32(0); }
void AnswerU8Zero(Request& rq) { rq.out.U8(0); }

void GetBatteryVoltage(Request& rq) { rq.out.F32(mainboard_battery_voltage()); }
void GetAuxiliaryBatteryVoltage(Request& rq) { rq.out.F32(mainboard_aux_battery_voltage()); }

void GetPowerStatus(Request& rq)
{
    // The two bits are independent of each other; 0 means neither external power nor charging.
    std::uint32_t word = 0;
    if (mainboard_external_power())
        word |= POWER_EXTERNAL;
    if (mainboard_charging())
        word |= POWER_CHARGING;
    rq.out.U32(word);
}

void GetTrigInputMode(Request& rq)
{
    rq.out.U32(static_cast<std::uint32_t>(dml_get_trig_input_mode()));
    rq.out.U32(static_cast<std::uint32_t>(dml_get_trig_level()));
}

void SetTrigInputMode(Request& rq)
{
    // The zeros only avoid reading a refused payload; apply is tested again below, so they are not
    // carried out. Mode and level are taken together or not at all: a valid mode with level 101
    // changes neither.
    std::uint32_t mode = rq.apply ? rq.U32(0) : 0;
    std::uint32_t level = rq.apply ? rq.U32(4) : 0;
    // Only the six wire modes and levels 0..100 are carried out.
    if (rq.apply && mode <= TRIG_WIRE_CHANNEL && level <= 100) {
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_TRIG_INPUT_MODE %d level %d\n", static_cast<int>(mode),
                    static_cast<int>(level));
        dml_set_trig_input(static_cast<int>(mode), static_cast<int>(level));
        for (int b = 0; b < rq.board_count; ++b)
            primary_phy_set_trig_input_mode(b, dml_get_trig_input_mode(), dml_get_trig_level());
    }
    GetTrigInputMode(rq);
}

void GetTrigAuxOutputMode(Request& rq) { rq.out.U8(static_cast<std::uint32_t>(dml_get_trig_aux_output_mode()) & 0xFF); }

void SetTrigAuxOutputMode(Request& rq)
{
    if (rq.apply) {
        int on = rq.U8(0) ? 1 : 0;
        primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_TRIG_AUX_OUTPUT_MODE = %d\n", on);
        dml_set_trig_aux_output_mode(on);
        // Goes to the trig board alone, unlike the settings that are sent to every board in a
        // loop.
        primary_phy_set_trig_output_mode(dml_get_trig_board(), on);
    }
    GetTrigAuxOutputMode(rq);
}

// Serves WAIT_FOR_TRIG as well, which therefore answers the status of this moment without waiting.
void GetTrigStatus(Request& rq) { rq.out.U8(dml_get_trig_status() ? 1 : 0); }

void Trig(Request&) { primary_phy_trig(); }

void SetNoisyTrigConfig(Request& rq)
{
    if (!rq.apply)
        return;
    // The store takes ints: 0xFFFFFFFF becomes 2147483647 here, where a plain cast would give -1.
    int t1 = ClampToInt(rq.U32(0));
    int t2 = ClampToInt(rq.U32(4));
    int level = ClampToInt(rq.U32(8));
    dml_set_noisy_trig_time1(t1);
    dml_set_noisy_trig_time2(t2);
    dml_set_noisy_trig_level(level);
    for (int b = 0; b < rq.board_count; ++b)
        primary_phy_set_noisy_trig(b, t1, t2, level);
}

void GetNoisyTrigConfig(Request& rq)
{
    rq.out.U32(static_cast<std::uint32_t>(dml_get_noisy_trig_time1()));
    rq.out.U32(static_cast<std::uint32_t>(dml_get_noisy_trig_time2()));
    rq.out.U32(static_cast<std::uint32_t>(dml_get_noisy_trig_level()));
}

void SetArmAuxInputMode(Request& rq)
{
    if (!rq.apply)
        return;
    std::uint32_t requested = rq.U32(0);
    primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_ARM_AUX_INPUT_MODE = %d\n", static_cast<int>(requested));
    // 0, 1 and 2 are accepted. For any other value the mode in force is stored and sent again, so
    // such a request leaves the setting as it was.
    int mode = requested <= 2 ? static_cast<int>(requested) : dml_get_aux_arm_input_mode();
    dml_set_aux_arm_input_mode(mode);
    // The call carries the input and the output mode together, so the one that is not changing is
    // read from the store. SetArmAuxOutputMode does the same the other way round.
    primary_phy_set_aux_arm_mode(dml_get_trig_board(), mode, dml_get_aux_arm_output_mode());
}

void GetArmAuxInputMode(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_aux_arm_input_mode())); }

void SetArmAuxOutputMode(Request& rq)
{
    if (!rq.apply)
        return;
    std::uint32_t requested = rq.U32(0);
    primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_ARM_AUX_OUTPUT_MODE = %d\n", static_cast<int>(requested));
    // Unlike the input mode, 0 is not accepted here: 0 and anything above 2 keep the mode in
    // force.
    int mode = (requested == 1 || requested == 2) ? static_cast<int>(requested) : dml_get_aux_arm_output_mode();
    dml_set_aux_arm_output_mode(mode);
    primary_phy_set_aux_arm_mode(dml_get_trig_board(), dml_get_aux_arm_input_mode(), mode);
}

void GetArmAuxOutputMode(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_aux_arm_output_mode())); }

void GetNumberOfChannels(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(dml_get_channel_count())); }

void SetInputProperties(Request& rq)
{
    if (!rq.apply)
        return;
    // Values outside the tables are replaced, not refused: range 7, gain 9 and mode 5 become 2, 4
    // and 0. Range and gain go to their highest index, an unknown mode to 0.
    std::uint32_t r = rq.U32(0), g = rq.U32(4), m = rq.U32(8);
    int range = r <= 1 ? static_cast<int>(r) : 2;
    int gain = g <= 4 ? static_cast<int>(g) : 4;
    int mode = (m == 1 || m == 2) ? static_cast<int>(m) : 0;
    primary_log(LOG_MOD_PS, LOG_DEBUG, "SET_INPUT_PROPERTIES: range=%d, gain=%d, mode=%d\n", range, gain, mode);
    dml_set_input_range(range);
    dml_set_input_gain(gain);
    dml_set_input_mode(mode);
    for (int b = 0; b < rq.board_count; ++b)
        primary_phy_set_input_properties(b, range, gain, mode);
}

void GetInputProperties(Request& rq)
{
    // A stored value outside its range is answered as 0, so the client gets no index beyond the
    // tables.
    int range = dml_get_input_range(), gain = dml_get_input_gain(), mode = dml_get_input_mode();
    rq.out.U32(range >= 0 && range <= 2 ? static_cast<std::uint32_t>(range) : 0);
    rq.out.U32(gain >= 0 && gain <= 4 ? static_cast<std::uint32_t>(gain) : 0);
    rq.out.U32(mode >= 0 && mode <= 2 ? static_cast<std::uint32_t>(mode) : 0);
}

void SetPowerSave(Request& rq)
{
    if (rq.apply)
        primary_phy_set_power_save(rq.U8(0) ? 1 : 0);
}

// Answers 0 or 1 from the store; SET_POWER_SAVE itself answers nothing, so a client has to ask
// here for the result.
void GetPowerSave(Request& rq) { rq.out.U8(dml_get_power_save() ? 1 : 0); }

void GetChannelSample(Request& rq)
{
    // Reads the payload without a look at apply, so the command's length rules must keep a short
    // request from reaching this handler. The lock gate has no effect on it for the same reason.
    std::uint32_t channel = rq.U32(0);
    // The 64-bit type gives room for the subtraction below: 2000000000 minus -2000000000 does not
    // fit 32 bits and is answered as INT32_MAX.
    std::int64_t value = dml_get_channel_noise(channel);
    std::int64_t previous = 0;
    if (channel < static_cast<std::uint32_t>(PS_NOISE_CHANNELS)) {
        // Reading the old value and storing the new one happen under one lock, so two clients
        // asking for the same channel do not both get the difference to the same old value.
        std::lock_guard<std::mutex> lock(g_noise_mutex);
        if (!primary_settings().disable_extra_noise_filtering)
            previous = g_noise_table[channel];
        // Stored even when the subtraction is switched off. After a reading of 100, one of 130
        // answers 30 with the filtering and 130 without it. A channel beyond the table has no
        // previous value and answers its reading.
        g_noise_table[channel] = static_cast<std::int32_t>(value);
    }
    std::int64_t change = std::clamp<std::int64_t>(value - previous, INT32_MIN, INT32_MAX);
    rq.out.I32(static_cast<std::int32_t>(change));
}

void SetGeophoneTestRelayState(Request& rq)
{
    if (!rq.apply)
        return;
    // Both flags arrive as u32 words, not as bytes; any non-zero word means on.
    int relay = rq.U32(0) ? 1 : 0;
    int auto_off = rq.U32(4) ? 1 : 0;
    for (int b = 0; b < rq.board_count; ++b)
        primary_phy_set_relay(b, relay, auto_off);
    dml_set_relay_auto_off(auto_off);
    dml_set_relay_state(relay);
}

void GetGeophoneTestRelayState(Request& rq) { rq.out.U8(static_cast<std::uint32_t>(dml_get_relay_state()) & 0xFF); }

void GetReferenceChannel(Request& rq)
{
    // n counts channels within the trig board, the answer counts them over all boards: with a trig
    // board whose first channel is 12, n = 3 answers 15.
    std::uint32_t n = rq.U32(0);
    // Goes through all slots instead of the configured count and looks at the first trig board
    // only; when n is not below its channel count, the break leads to the -1 at the end.
    for (int b = 0; b < DML_BOARD_SLOTS; ++b) {
        if (!dml_is_trig_board(b))
            continue;
        int first = dml_get_board_first_channel(b);
        int count = dml_get_board_channels(b);
        if (first >= 0 && n < static_cast<std::uint32_t>(count)) {
            rq.out.I32(first + static_cast<int>(n));
            return;
        }
        break;
    }
    rq.out.I32(-1);
}

// u32 from the wire to the float the filter setters take: exact up to 2^24, then rounded.
float AsFloat(std::uint32_t v) { return static_cast<float>(v); }

void SetFilterLowCutEnable(Request& rq)
{
    if (rq.apply)
        filter_set_hp_enable(rq.U8(0) ? 1 : 0);
}
// A u32 answer, although the set command takes a single byte and answers nothing.
void GetFilterLowCutEnable(Request& rq) { rq.out.U32(filter_get_hp_enable() ? 1 : 0); }

// A negative slope is answered as 0, since the cast to unsigned would turn it into a huge number.
void GetFilterLowCutSlope(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(std::max(0, filter_get_hp_slope()))); }
void SetFilterLowCutSlope(Request& rq)
{
    if (rq.apply)
        filter_set_hp_slope(AsFloat(rq.U32(0)));
    // Reads back what the filter holds, so the client sees a value the filter changed or a refused
    // request left alone.
    GetFilterLowCutSlope(rq);
}

void GetFilterLowCutCutoff(Request& rq) { rq.out.U32(static_cast<std::uint32_t>(std::max(0, filter_get_hp_cutoff()))); }
void SetFilterLowCutCutoff(Request& rq)
{
    if (rq.apply)
        filter_set_hp_cutoff(AsFloat(rq.U32(0)));
    GetFilterLowCutCutoff(rq);
}

void SetFilterNotchEnable(Request& rq)
{
    if (rq.apply)
        filter_set_notch_enable(rq.U8(0) ? 1 : 0);
}
void GetFilterNotchEnable(Request& rq) { rq.out.U32(filter_get_notch_enable() ? 1 : 0); }

void GetFilterNotchFrequency(Request& rq)
{
    // The filter's frequency goes through filter_truncate to an int, so no fraction is sent; a
    // negative one is answered as 0.
    int hz = filter_truncate(filter_get_notch_frequency());
    rq.out.U32(static_cast<std::uint32_t>(std::max(0, hz)));
}
void SetFilterNotchFrequency(Request& rq)
{
    if (rq.apply)
        filter_set_notch_frequency(AsFloat(rq.U32(0)));
    GetFilterNotchFrequency(rq);
}

void SetDcCorrection(Request& rq)
{
    if (rq.apply)
        dml_set_dc_correction(rq.U8(0) ? 1 : 0);
}
void GetDcCorrection(Request& rq) { rq.out.U8(dml_get_dc_correction() ? 1 : 0); }

void SetDcRemoval(Request& rq)
{
    if (rq.apply)
        dml_set_dc_removal(rq.U8(0) ? 1 : 0);
}
void GetDcRemoval(Request& rq) { rq.out.U8(dml_get_dc_removal() ? 1 : 0); }

void GetChannelCalibration(Request& rq)
{
    std::uint32_t channel = rq.U32(0);
    std::uint32_t r = rq.U32(4), g = rq.U32(8);
    // An index outside the table goes on as -1, so that no large wire value is cast to an int. The
    // channel is passed as it came.
    int range = r < static_cast<std::uint32_t>(DML_RANGES) ? static_cast<int>(r) : -1;
    int gain = g < static_cast<std::uint32_t>(DML_GAINS) ? static_cast<int>(g) : -1;
    rq.out.I32(dml_get_calibration_offset(channel, range, gain));
    rq.out.F32(static_cast<float>(dml_get_calibration_scale(channel, range, gain)));
}

// A fixed answer of five zero bytes.
void GetKeypadKeystate(Request& rq) { rq.out.Zeros(5); }

void GetNewLockId(Request& rq)
{
    std::lock_guard<std::mutex> lock(g_lock.mutex);
    // Numbers start at 1 after ps_start and go up by one per request. Once the counter is past
    // 2147483647 the signed value is negative and 1 is answered, so 0, which means no lock, is not
    // handed out. Getting a number acquires nothing; that takes LOCK_DRIVER.
    ++g_lock.counter;
    std::int32_t id = static_cast<std::int32_t>(g_lock.counter);
    rq.out.I32(id < 1 ? 1 : id);
}

// A non-zero operation acquires, 0 releases; the answer is 1 when it was done, else 0. The mutex
// covers both the test of the id and its change, so two clients cannot acquire at the same time.
void LockDriver(Request& rq)
{
    std::uint32_t operation = rq.U32(0);
    std::int32_t id = rq.I32(4);
    std::uint32_t done = 0;
    std::lock_guard<std::mutex> lock(g_lock.mutex);
    if (operation != 0) {
        // While a lock is held, every acquire answers 0, also one with the id that holds it.
        if (g_lock.id.load() == 0) {
            g_lock.id.store(id);
            // Acquiring with id 0 is answered with 1 but leaves the driver unlocked, as 0 stands
            // for no lock; it therefore gets no owner.
            g_lock.owner = id != 0 ? rq.sock : -1;
            done = 1;
            primary_log(LOG_MOD_PS, LOG_DEBUG, "Lock id %d acquired\n", id);
        }
    } else if (id == g_lock.id.load()) {
        // The id decides, not the connection that asks. With no lock held, a release of id 0
        // matches and answers 1.
        g_lock.id.store(0);
        g_lock.owner = -1;
        done = 1;
        primary_log(LOG_MOD_PS, LOG_DEBUG, "Lock id %d released\n", id);
    }
    rq.out.U32(done);
}

// Answers the id in force, 0 when there is none; the atomic makes the mutex unnecessary for this
// single read.
void QueryLock(Request& rq) { rq.out.I32(g_lock.id.load()); }

void GetDriverVersionInfo(Request& rq)
{
    // The buffer must have its full size before Encode writes into it through a bare pointer.
    rq.out.Zeros(VersionArray::SIZE);
    SERVER_VERSION.Encode(rq.out.bytes.data());
}

void GetStatus(Request& rq)
{
    DriverStatus status;
    // One board without a link is enough to clear this. With no board configured the loop does not
    // run and the flag is set.
    bool online = true;
    for (int b = 0; b < rq.board_count; ++b)
        online = online && primary_link_is_up(b);
    if (online)
        status.flags |= STATUS_BOARDS_ONLINE;
    if (dml_get_noisy_trig_status())
        status.flags |= STATUS_NOISY_TRIG;
    if (dml_get_early_trig_status())
        status.flags |= STATUS_EARLY_TRIG;
    if (dml_get_aux_arm_in_status())
        status.flags |= STATUS_AUX_ARM_IN;
    if (dml_get_arm_lost())
        status.flags |= STATUS_ARM_LOST;
    status.boards = static_cast<std::uint32_t>(rq.board_count);
    rq.out.Zeros(DriverStatus::SIZE);
    status.Encode(rq.out.bytes.data());
}

void GetBoardStatus(Request& rq)
{
    BoardStatus status;
    // For an index that is not configured the blocks below are skipped and a BoardStatus as
    // constructed is sent, so the answer has the same size in either case.
    int board = BoardIndex(rq, rq.U32(0));
    if (board >= 0) {
        if (dml_is_trig_board(board))
            status.flags |= BOARD_IS_TRIG_BOARD;
        if (primary_link_is_up(board))
            status.flags |= BOARD_LINK_UP;
        if (primary_phy_board_arm_failed(board))
            status.flags |= BOARD_ARM_LOST;
        int channels = dml_get_board_channels(board);
        status.channels = static_cast<std::uint32_t>(channels);
        if (const BoardRecord* r = dml_lock_board(board)) {
            // Limits the walk to the flags the record has, at most DML_BOARD_CHANNELS. Bit 0 of a
            // channel's flags puts that channel into the mask: with channels 0 and 3 marked,
            // badMask becomes 0x9.
            std::uint32_t flags = std::min<std::uint32_t>(r->channel_flag_count, DML_BOARD_CHANNELS);
            for (int i = 0; i < channels && static_cast<std::uint32_t>(i) < flags; ++i)
                if (r->channel_flags[i] & 1)
                    status.badMask |= 1u << i;
            // Inside the if, because there is something to unlock only when dml_lock_board
            // returned a record.
            dml_unlock_board();
        }
    }
    rq.out.Zeros(BoardStatus::SIZE);
    status.Encode(rq.out.bytes.data());
}

// A board's info text (software or FPGA) up to its terminator.
void BoardInfoText(Request& rq, bool fpga)
{
    int board = BoardIndex(rq, rq.U32(0));
    if (board < 0)
        return; // empty for a board that is not configured
    const BoardRecord* r = dml_lock_board(board);
    if (!r) {
        // A single zero byte tells a configured board without a record from one that is not
        // configured, whose answer is empty.
        rq.out.U8(0);
        return;
    }
    const char* text = fpga ? r->fpga_info : r->sw_info;
    // strnlen keeps the read within DML_INFO_TEXT bytes even without a terminator, and the
    // terminator itself is not sent. The text is copied before the unlock, because it points into
    // the record.
    rq.out.Text(text, strnlen(text, DML_INFO_TEXT));
    dml_unlock_board();
}

void GetBoardSwVersion(Request& rq) { BoardInfoText(rq, false); }
void GetBoardFpgaVersion(Request& rq) { BoardInfoText(rq, true); }

void GetBoardSerial(Request& rq)
{
    int board = BoardIndex(rq, rq.U32(0));
    if (board < 0)
        return;
    // The copy goes into a local buffer, so no record is held here. A negative count is answered
    // with one zero byte, as in BoardInfoText.
    char serial[DML_SERIAL_TEXT];
    int n = dml_copy_board_serial(board, serial, sizeof serial);
    if (n < 0)
        rq.out.U8(0);
    else
        rq.out.Text(serial, static_cast<std::size_t>(n));
}

void SetConfig(Request& rq)
{
    // Only a text the server can keep whole is stored, so it never reads back cut short.
    std::uint32_t text_length = rq.length - 4;
    // apply has to be tested before the payload is touched. The subtraction above is unsigned, so
    // a length of 3 gives 4294967295, not a negative number.
    if (!rq.apply || text_length > CONFIG_ANSWER_MAX) {
        rq.out.U32(0);
        return;
    }
    int board = BoardIndex(rq, rq.U32(0));
    if (board < 0) {
        rq.out.U32(0);
        return;
    }
    int r = primary_phy_set_config(board, reinterpret_cast<const char*>(rq.payload + 4),
                                   static_cast<int>(text_length));
    // The board call reports success as 0, the client expects 1 for it.
    rq.out.U32(r == 0 ? 1 : 0);
}

void GetConfig(Request& rq)
{
    int board = BoardIndex(rq, rq.U32(0));
    if (board < 0)
        return;
    std::vector<char> text;
    // An exception that left the client thread would end the whole process; caught here, a lack of
    // memory costs the client no more than an empty answer.
    try {
        text.resize(CONFIG_TEXT_MAX);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Works both ways: the room in the buffer goes in, the length of the text comes out.
    int length = static_cast<int>(text.size());
    if (primary_phy_get_config(board, text.data(), &length) != 0)
        return;
    // The server keeps at most CONFIG_ANSWER_MAX bytes of a board's configuration; a board
    // that answers more is cut there, as its record keeps it.
    length = std::clamp(length, 0, static_cast<int>(CONFIG_ANSWER_MAX));
    rq.out.Text(text.data(), static_cast<std::size_t>(length));
    // Makes SendAnswer write header and payload separately, without building a second copy of the
    // text.
    rq.out.streamed = true;
}

void GetGpsData(Request& rq)
{
    // The empty answer tells the client that there is no GPS; a receiver without a position still
    // gives a full record.
    if (!g_gps_available.load())
        return;
    GpsData gps;
    gps_get_position(&gps.latitude, &gps.longitude, &gps.altitude);
    gps_get_quality(&gps.fix, &gps.inUse, &gps.inView);
    gps.arraySize = GPS_MAX_SATELLITES;
    gps_get_satellites(gps.snr, gps.ids, static_cast<int>(GPS_MAX_SATELLITES));
    // The record is collected in gps first and encoded in one go, so the bytes need their final
    // size here.
    rq.out.Zeros(GpsData::SIZE);
    gps.Encode(rq.out.bytes.data());
    rq.out.streamed = true;
}

void TestGetDipSwitch(Request& rq)
{
    int board = BoardIndex(rq, rq.U32(0));
    std::uint32_t value = 0;
    // A failure gives an empty answer, since each u32 could be a genuine value. The register
    // commands send a success word instead.
    if (board >= 0 && primary_phy_test_get_dip_switch(board, &value) == 0)
        rq.out.U32(value);
}

void TestSetRegister(Request& rq)
{
    int board = BoardIndex(rq, rq.U32(0));
    // The test of the board comes first in the &&, so the board call is not made with index -1.
    bool ok = board >= 0 && primary_phy_test_set_register(board, rq.U32(4), rq.U32(8)) == 0;
    rq.out.U32(ok ? 1 : 0);
}

void TestGetRegister(Request& rq)
{
    int board = BoardIndex(rq, rq.U32(0));
    std::uint32_t value = 0;
    bool ok = board >= 0 && primary_phy_test_get_register(board, rq.U32(4), &value) == 0;
    // Two words in either case, success and then value; on a failure the value is 0 and does not
    // count.
    rq.out.U32(ok ? 1 : 0);
    rq.out.U32(ok ? value : 0);
}

// Ties a command code to its function. All handlers share one signature and write to rq.out, so
// ps_dispatch can run them without knowing them.
struct Handler {
    std::uint16_t code;
    void (*run)(Request&);
};

// Every command of the table in common/ but GET_SAMPLE_DATA, which streams its own answer.
const Handler kHandlers[] = {
    {SET_SAMPLE_INTERVAL, SetSampleInterval},
    {GET_SAMPLE_INTERVAL, GetSampleInterval},
    {GET_SAMPLE_INTERVAL_INFO, GetSampleIntervalInfo},
    {SET_SAMPLE_DELAY, SetSampleDelay},
    {GET_SAMPLE_DELAY, GetSampleDelay},
    {SET_CIRCULAR_BUFFER_SIZE, SetCircularBufferSize},
    {GET_CIRCULAR_BUFFER_SIZE, GetCircularBufferSize},
    {GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, GetMaximumCircularBufferSize},
    {SET_SAMPLING_STATE, SetSamplingState},
    {GET_SAMPLING_STATE, GetSamplingState},
    {SET_ARM_STATE, SetArmState},
    {GET_ARM_STATE, GetArmState},
    {SET_LCD_BACKLIGHT, EmptyAnswer},
    {GET_LCD_BACKLIGHT, AnswerU32Zero},
    {GET_BATTERY_VOLTAGE, GetBatteryVoltage},
    {GET_POWER_STATUS, GetPowerStatus},
    {GET_AUXILIARY_BATTERY_VOLTAGE, GetAuxiliaryBatteryVoltage},
    {SET_TRIG_INPUT_MODE, SetTrigInputMode},
    {GET_TRIG_INPUT_MODE, GetTrigInputMode},
    {SET_TRIG_AUX_OUTPUT_MODE, SetTrigAuxOutputMode},
    {GET_TRIG_AUX_OUTPUT_MODE, GetTrigAuxOutputMode},
    {GET_TRIG_STATUS, GetTrigStatus},
    {TRIG, Trig},
    {WAIT_FOR_TRIG, GetTrigStatus},
    {SET_NOISY_TRIG_CONFIG, SetNoisyTrigConfig},
    {GET_NOISY_TRIG_CONFIG, GetNoisyTrigConfig},
    {SET_ARM_AUX_INPUT_MODE, SetArmAuxInputMode},
    {GET_ARM_AUX_INPUT_MODE, GetArmAuxInputMode},
    {SET_ARM_AUX_OUTPUT_MODE, SetArmAuxOutputMode},
    {GET_ARM_AUX_OUTPUT_MODE, GetArmAuxOutputMode},
    {GET_NUMBER_OF_CHANNELS, GetNumberOfChannels},
    {CANCEL_DATA_TRANSFER, EmptyAnswer},
    {SET_INPUT_PROPERTIES, SetInputProperties},
    {GET_INPUT_PROPERTIES, GetInputProperties},
    {SET_POWER_SAVE, SetPowerSave},
    {GET_POWER_SAVE, GetPowerSave},
    {GET_CHANNEL_SAMPLE, GetChannelSample},
    {SET_GEOPHONE_TEST_RELAY_STATE, SetGeophoneTestRelayState},
    {GET_GEOPHONE_TEST_RELAY_STATE, GetGeophoneTestRelayState},
    {GET_REFERENCE_CHANNEL, GetReferenceChannel},
    {SET_FILTER_LOW_CUT_ENABLE, SetFilterLowCutEnable},
    {GET_FILTER_LOW_CUT_ENABLE, GetFilterLowCutEnable},
    {SET_FILTER_LOW_CUT_SLOPE, SetFilterLowCutSlope},
    {GET_FILTER_LOW_CUT_SLOPE, GetFilterLowCutSlope},
    {SET_FILTER_LOW_CUT_CUTOFF, SetFilterLowCutCutoff},
    {GET_FILTER_LOW_CUT_CUTOFF, GetFilterLowCutCutoff},
    {SET_FILTER_NOTCH_ENABLE, SetFilterNotchEnable},
    {GET_FILTER_NOTCH_ENABLE, GetFilterNotchEnable},
    {SET_FILTER_NOTCH_FREQUENCY, SetFilterNotchFrequency},
    {GET_FILTER_NOTCH_FREQUENCY, GetFilterNotchFrequency},
    {SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, SetDcCorrection},
    {GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, GetDcCorrection},
    {SET_DC_REMOVAL_ENABLE, SetDcRemoval},
    {GET_DC_REMOVAL_ENABLE, GetDcRemoval},
    {GET_CHANNEL_CALIBRATION, GetChannelCalibration},
    {GET_SCANCODE, AnswerU8Zero},
    {GET_KEYPAD_KEYSTATE, GetKeypadKeystate},
    {GET_NEW_LOCK_ID, GetNewLockId},
    {LOCK_DRIVER, LockDriver},
    {QUERY_LOCK, QueryLock},
    {GET_DRIVER_VERSION_INFO, GetDriverVersionInfo},
    {GET_STATUS, GetStatus},
    {GET_BOARD_STATUS, GetBoardStatus},
    {GET_BOARD_SW_VERSION, GetBoardSwVersion},
    {GET_BOARD_FPGA_VERSION, GetBoardFpgaVersion},
    {GET_BOARD_SERIAL, GetBoardSerial},
    {SET_CONFIG, SetConfig},
    {GET_CONFIG, GetConfig},
    {GET_GPS_DATA, GetGpsData},
    {TEST_GET_DIP_SWITCH, TestGetDipSwitch},
    {TEST_SET_REGISTER, TestSetRegister},
    {TEST_GET_REGISTER, TestGetRegister},
};

// A plain search from the front, so a code entered twice would run its first row. Null means there
// is no handler, which ps_dispatch turns into an empty answer.
const Handler* FindHandler(std::uint16_t code)
{
    for (const Handler& h : kHandlers)
        if (h.code == code)
            return &h;
    return nullptr;
}

// Whether the request's payload satisfies the command's rule.
bool LengthAccepted(const ClientCommandInfo& info, const std::uint8_t* payload, std::uint32_t length)
{
    // Requests without a payload and those with any payload pass alike. NotChecked still demands
    // the minimum size its handler reads and lets further bytes go unused. For BoardAndText,
    // requestSize limits the text after the 4-byte board index: with 100, lengths 5 to 104 pass.
    // The payload is tested too, as it is null for a request too large to keep.
    switch (info.request) {
    case RequestRule::None:
    case RequestRule::Any:
        return true;
    case RequestRule::Exact:
        return payload && length == info.requestSize;
    case RequestRule::NotChecked:
        return payload && length >= info.requestSize;
    case RequestRule::BoardAndText:
        return payload && length > 4 && length - 4 <= info.requestSize;
    }
    // Reached only for a value outside the enumeration; such a request counts as refused.
    return false;
}

// Sends one answer in one of two ways. After a send time-out it shuts the socket down but does not
// close it: the descriptor belongs to ClientThread, which then reads the end of the stream and
// cleans up.
void SendAnswer(int sock, std::uint16_t code, const Answer& answer)
{
    ClientMessageHeader header;
    header.command = code;
    header.length = static_cast<std::uint32_t>(answer.bytes.size());
    primary_log(LOG_MOD_PS, LOG_TRACE, "FD%02d -> cmd 0x%04x (%s) - %d octets\n", sock, code,
                ps_command_name(code), static_cast<int>(answer.bytes.size()));
    if (!answer.streamed) {
        // Header and payload go into one buffer and one send call, so with TCP_NODELAY set a small
        // answer does not leave as two packets.
        std::vector<std::uint8_t> message(ClientMessageHeader::SIZE + answer.bytes.size());
        header.Encode(message.data());
        std::copy(answer.bytes.begin(), answer.bytes.end(), message.begin() + ClientMessageHeader::SIZE);
        if (!ps_send_all(sock, message.data(), message.size(), "ps: Can't send small response.") &&
            errno == ETIMEDOUT)
            shutdown(sock, SHUT_RDWR); // a client that reads nothing more is out of step for good
        return;
    }
    // The || skips the payload when the header did not go out, and errno is tested directly
    // afterwards, before another call can change it.
    if ((!ps_send_header(sock, code, header.length) ||
         !ps_send_all(sock, answer.bytes.data(), answer.bytes.size(), "ps: Write payload")) &&
        errno == ETIMEDOUT)
        shutdown(sock, SHUT_RDWR);
}

// ---- connections ----

using Clock = std::chrono::steady_clock;

// Atomic because the setters may change it while client threads run.
std::atomic<int> g_receive_timeout_ms{PS_RECEIVE_TIMEOUT_MS};
std::atomic<int> g_send_stall_ms{PS_SEND_STALL_MS};

// Waits until the socket is readable or the deadline has passed; false at the deadline.
bool ReadableBy(int sock, Clock::time_point deadline)
{
    // poll can return early on a signal, or because of the 60-second limit per call. The time left
    // is worked out anew on each turn, so neither moves the deadline.
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        struct pollfd pfd = {sock, POLLIN, 0};
        // The cast to milliseconds drops the fraction: with 5.7 ms left, left is 5 and poll gets
        // 6, which reaches past the deadline instead of waking just before it.
        int pr = poll(&pfd, 1, static_cast<int>(std::min<long long>(left + 1, 60000)));
        if (pr > 0)
            return true;
        if (pr < 0 && errno != EINTR)
            return true; // the receive that follows reports the failure
    }
}

// Receives exactly `length` bytes unless the peer closes or fails; returns the bytes received,
// -1 on a receive error, or -2 when the deadline passed first (errno ETIMEDOUT).
long ReceiveFull(int sock, std::uint8_t* buffer, std::size_t length, Clock::time_point deadline)
{
    std::size_t got = 0;
    // TCP may deliver a message in any number of pieces, so reading goes on until the length is
    // complete. The deadline holds for the whole, not for each piece: a sender of single bytes
    // does not extend it.
    while (got < length) {
        if (!ReadableBy(sock, deadline)) {
            errno = ETIMEDOUT;
            return -2;
        }
        ssize_t n = recv(sock, buffer + got, length - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // The peer has closed. The count so far is returned, and callers recognise the end by a
        // result below the length, 0 when nothing had come.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

// Reads and throws away `length` bytes in pieces, without holding them; returns the bytes
// thrown away, -1 on a receive error, or -2 when no byte came for the receive time-out.
long long Discard(int sock, std::uint64_t length)
{
    // Large pieces keep the number of receive calls small; the kernel copies nothing into
    // them while it can drop the bytes itself.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    // A failed allocation gives a null pointer, not an exception, and is reported like a receive
    // error.
    const std::unique_ptr<std::uint8_t[]> sink(new (std::nothrow) std::uint8_t[kPiece]);
    if (!sink)
        return -1;
    std::uint64_t done = 0;
    bool truncate = true; // let the kernel drop the bytes without copying them
    while (done < length) {
        // The deadline starts again with every piece, so a long payload may take as long as it
        // needs while bytes keep coming; only silence ends it.
        if (!ReadableBy(sock, Clock::now() + std::chrono::milliseconds(g_receive_timeout_ms.load()))) {
            errno = ETIMEDOUT;
            return -2;
        }
        // Never more than the buffer holds, whether or not the kernel copies.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kPiece));
        ssize_t n = recv(sock, sink.get(), want, truncate ? MSG_TRUNC : 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A system that refuses the flag gets an ordinary receive into the buffer from here
            // on, and the same bytes are asked for again.
            if (truncate && (errno == EINVAL || errno == EOPNOTSUPP)) {
                truncate = false;
                continue;
            }
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    return static_cast<long long>(done);
}

// Frees the lock only when this connection acquired it, so the end of one client leaves another
// client's lock alone. Without it a client that dies while holding the lock would keep the driver
// locked.
void ReleaseLockOf(int sock)
{
    std::lock_guard<std::mutex> lock(g_lock.mutex);
    if (g_lock.owner == sock && g_lock.id.load() != 0) {
        primary_log(LOG_MOD_PS, LOG_DEBUG, "Lock id %d released\n", g_lock.id.load());
        g_lock.id.store(0);
        g_lock.owner = -1;
    }
}

// Serves one client until its countdown reaches 0. Requests run in this thread one after the
// other, so a client's answers come in the order of its requests, while other clients have threads
// of their own.
void ClientThread(int slot)
{
    int sock;
    {
        std::lock_guard<std::mutex> lock(g_slot_mutex);
        sock = g_slots[slot].sock;
    }
    primary_log(LOG_MOD_PS, LOG_DEBUG, "ps%d: Created client thread.\n", sock);
    // Counts how many more reads without data are allowed. Each one costs 1, a complete header
    // restores 32, an incomplete one sets 16, and an error, a time-out or an exception on the
    // socket sets 0, which ends the loop.
    int countdown = 32;
    while (countdown != 0) {
        struct pollfd pfd = {sock, POLLIN | POLLPRI, 0};
        // No time limit here: a client may stay idle between messages. The receive time-out starts
        // once something has arrived.
        int pr = poll(&pfd, 1, -1);
        if (pr < 0) {
            if (errno == EINTR)
                continue;
            primary_syserr("ps: poll");
            break;
        }
        bool read_nothing = false;
        if (pfd.revents & POLLPRI) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "Exception!\n");
            countdown = 0;
        } else if (pfd.revents & (POLLIN | POLLHUP | POLLERR)) {
            // A message that has begun to arrive must be whole within the receive time-out (a
            // payload being thrown away: while its bytes keep coming), else the connection ends,
            // so that clients that send part of a message cannot hold the slots.
            const auto deadline = Clock::now() + std::chrono::milliseconds(g_receive_timeout_ms.load());
            std::uint8_t head[ClientMessageHeader::SIZE];
            long got = ReceiveFull(sock, head, sizeof head, deadline);
            if (got == -2) {
                primary_log(LOG_MOD_PS, LOG_ERROR, "ps%d: Message not complete within %d ms, closing the connection\n",
                            sock, g_receive_timeout_ms.load());
                countdown = 0;
            } else if (got < 0) {
                primary_syserr("ps: header recv()");
                countdown = 0;
            } else if (got == 0) {
                --countdown;
                // A closed connection remains readable and gives 0 bytes each time, so the loop
                // comes here again without waiting in poll.
                read_nothing = true;
            } else if (got < static_cast<long>(sizeof head)) {
                primary_log(LOG_MOD_PS, LOG_ERROR, "ps: Can't read full header (got %d octets)\n", static_cast<int>(got));
                // ReceiveFull returns a part only when the peer closed in the middle, so few
                // further reads are granted.
                countdown = 16;
            } else {
                countdown = 32;
                ClientMessageHeader header = ClientMessageHeader::Decode(head);
                if (header.magic != HEADER_MAGIC)
                    primary_log(LOG_MOD_PS, LOG_ERROR, "Bad magic: 0x%04x, cmd=0x%04x, len=%u\n", header.magic,
                                header.command, header.length);
                std::uint64_t received = 0;
                std::vector<std::uint8_t> payload;
                bool receive_failed = false;
                bool timed_out = false;
                // A payload too large to keep is still read off the socket, as its bytes would
                // otherwise be taken for the next header. No memory of the announced size is
                // requested.
                if (header.length > PS_MAX_REQUEST) {
                    long long n = Discard(sock, header.length);
                    timed_out = n == -2;
                    if (n == -1) {
                        primary_syserr("ps: payload recv()");
                        receive_failed = true;
                    } else if (n >= 0) {
                        received = static_cast<std::uint64_t>(n);
                    }
                } else if (header.length > 0) {
                    payload.resize(header.length);
                    // Uses the header's deadline, so header and payload together have one receive
                    // time-out.
                    long n = ReceiveFull(sock, payload.data(), payload.size(), deadline);
                    timed_out = n == -2;
                    if (n == -1) {
                        primary_syserr("ps: payload recv()");
                        receive_failed = true;
                    } else if (n >= 0) {
                        received = static_cast<std::uint64_t>(n);
                    }
                }
                if (timed_out) {
                    primary_log(LOG_MOD_PS, LOG_ERROR,
                                "ps%d: Message not complete within %d ms, closing the connection\n", sock,
                                g_receive_timeout_ms.load());
                    countdown = 0;
                } else if (!receive_failed && received == header.length) {
                    // After a discarded payload the pointer is null while the length is the
                    // announced one, so code behind this call must test the pointer and not the
                    // length. The client still gets its answer.
                    ps_dispatch(sock, header.command, payload.empty() ? nullptr : payload.data(), header.length);
                } else {
                    primary_log(LOG_MOD_PS, LOG_ERROR, "Read length (%llu) doesn't match expected (%u)\n",
                                static_cast<unsigned long long>(received), header.length);
                }
            }
        }
        // Sleeps only in the last stretch, from 15 down to 1: after a close, 17 reads follow each
        // other directly and the other 15 are spaced by about a millisecond.
        if (read_nothing && countdown <= 15 && countdown > 0) {
            primary_log(LOG_MOD_PS, LOG_DEBUG, "w\n");
            usleep(1000);
        }
    }
    primary_log(LOG_MOD_PS, LOG_DEBUG, "ps: Exiting client %d thread.\n", sock);
    // The lock goes before the socket number can be handed to a new connection.
    ReleaseLockOf(sock);
    shutdown(sock, SHUT_RDWR);
    close(sock);
    // The slot is freed last, since AcceptThread may give it to a new client from that moment on
    // and this thread must not touch it any more.
    std::lock_guard<std::mutex> lock(g_slot_mutex);
    g_slots[slot].sock = -1;
}

// Runs as long as the process: gives each connection a free slot and a thread, and closes it when
// either cannot be had.
void AcceptThread(int listener)
{
    for (;;) {
        primary_log(LOG_MOD_PS, LOG_TRACE, "ps: Wait for connection.\n");
        int sock = accept(listener, nullptr, nullptr);
        if (sock < 0) {
            if (errno != EINTR)
                primary_syserr("ps");
            // A shortage of descriptors or memory does not pass at once, and accept would fail
            // again immediately; the pause of 100 ms keeps the loop from using a whole processor.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                usleep(100000);
            continue;
        }
        primary_log(LOG_MOD_PS, LOG_INFO | LOG_TRACE, "Connection attempt: %d\n", sock);
        int on = 1; // answers written as header and payload go out at once
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        int slot = -1;
        {
            std::lock_guard<std::mutex> lock(g_slot_mutex);
            for (int i = 0; i < PS_MAX_CLIENTS; ++i) {
                if (g_slots[i].sock < 0) {
                    // The socket goes in before the thread starts, because ClientThread reads it
                    // from the slot. Taking the first free slot under the mutex keeps it from
                    // being given away twice.
                    g_slots[i].sock = sock;
                    slot = i;
                    break;
                }
            }
        }
        if (slot < 0) {
            close(sock); // all 32 slots busy
            continue;
        }
        try {
            std::thread(ClientThread, slot).detach();
        } catch (const std::system_error&) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "ps: can't start a client thread\n");
            // No thread exists to clean up in this case, so the slot and the socket are given back
            // here.
            std::lock_guard<std::mutex> lock(g_slot_mutex);
            g_slots[slot].sock = -1;
            close(sock);
        }
    }
}

} // namespace

// 0 for an index outside the table, so a caller needs no check of its own.
std::uint32_t ps_interval_us(int index)
{
    return index >= 0 && index < static_cast<int>(SAMPLE_INTERVAL_US.size()) ? SAMPLE_INTERVAL_US[index] : 0;
}

const char* ps_command_name(std::uint16_t code) { return ClientCommandName(code); }

void ps_set_gps_available(bool available) { g_gps_available.store(available); }

void ps_stop() {}
void ps_notify_trig(int, int) {}

// 0 or a negative value brings back the default. Waits that start later use the new value; a
// deadline already set is not moved.
void ps_set_receive_timeout(int ms) { g_receive_timeout_ms.store(ms > 0 ? ms : PS_RECEIVE_TIMEOUT_MS); }
// A send in progress keeps the value it read at its start.
void ps_set_send_stall_timeout(int ms) { g_send_stall_ms.store(ms > 0 ? ms : PS_SEND_STALL_MS); }

// Sends everything or returns false. sent_out, when given, holds the number of bytes sent also
// after a failure. errno is ETIMEDOUT when the client took nothing for the stall time, which
// callers use to give up the connection.
bool ps_send_all(int sock, const void* data, std::size_t length, const char* what, std::size_t* sent_out)
{
    std::size_t sent_here = 0;
    // One name for either target, so the loop updates the caller's counter directly when there is
    // one.
    std::size_t& sent = sent_out ? *sent_out : sent_here;
    sent = 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    const int stall_ms = g_send_stall_ms.load();
    auto last_progress = Clock::now();
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would end the process by default. MSG_DONTWAIT returns when the send buffer is
        // full, so that the stall can be timed here.
        ssize_t n = send(sock, p + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The client does not take the bytes: wait, but not for ever.
            const long long left =
                stall_ms - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress).count();
            if (left <= 0) {
                primary_log(LOG_MOD_PS, LOG_ERROR, "%s: the client took nothing for %d ms, giving up\n", what,
                            stall_ms);
                // Set after the log call, which could change errno.
                errno = ETIMEDOUT;
                return false;
            }
            struct pollfd pfd = {sock, POLLOUT, 0};
            // The result is not needed: the next send shows whether there is room, and the time
            // left is checked again if there is none.
            poll(&pfd, 1, static_cast<int>(left));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            primary_syserr(what);
            return false;
        }
        if (n == 0) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "%s, lost connection?\n", what);
            return false;
        }
        sent += static_cast<std::size_t>(n);
        // The stall time counts from the last bytes taken, not from the start. With a limit of
        // 5000 ms a slow client that takes a little every second can receive for minutes.
        last_progress = Clock::now();
    }
    return true;
}

bool ps_send_header(int sock, std::uint16_t command, std::uint32_t length)
{
    ClientMessageHeader header;
    header.command = command;
    header.length = length;
    std::uint8_t head[ClientMessageHeader::SIZE];
    header.Encode(head);
    std::size_t sent = 0;
    if (ps_send_all(sock, head, sizeof head, "ps: Write header", &sent))
        return true;
    // The log call may change errno, and SendAnswer tests it for ETIMEDOUT after this function
    // returns.
    const int error = errno;
    primary_log(LOG_MOD_PS, LOG_DEBUG | LOG_ERROR, "ps: %d bytes written\n", static_cast<int>(sent));
    errno = error;
    return false;
}

// Runs one request and sends its answer, on the client's own thread. The length rule comes first:
// it either gives a fixed answer or lets the handler run without applying anything. Then the lock
// gate decides whether a set command takes effect.
void ps_dispatch(int sock, std::uint16_t command, const std::uint8_t* payload, std::uint32_t length)
{
    int board_count = dml_get_board_count();
    primary_log(LOG_MOD_PS, LOG_TRACE, "FD%02d <- cmd 0x%04x (%s) - %u octets\n", sock, command,
                ps_command_name(command), length);
    // Handled before the tables, because ps_sample_stream writes to the socket itself and no
    // second answer may follow.
    if (command == GET_SAMPLE_DATA) {
        ps_sample_stream(sock);
        return;
    }
    Answer answer;
    const ClientCommandInfo* info = FindClientCommand(command);
    const Handler* handler = FindHandler(command);
    // A code that is in neither table, or in one of them only, falls through to SendAnswer: the
    // client gets its code back with an empty payload and does not wait in vain.
    if (info && handler) {
        Request rq{sock, command, payload, length, board_count, true, answer};
        bool accepted = LengthAccepted(*info, payload, length);
        // Tested before the command's general rule for other lengths, so a text that is too long
        // gets a 0 whatever that rule says.
        if (!accepted && info->request == RequestRule::BoardAndText && length > 4) {
            answer.U32(0); // a text longer than a board configuration can be
        } else if (!accepted && info->onOtherLength == OtherLengthRule::Empty) {
            // empty answer
        } else if (!accepted && info->onOtherLength == OtherLengthRule::AnswerZero) {
            answer.U32(0);
        } else if (!accepted && info->onOtherLength == OtherLengthRule::MinusOne) {
            answer.I32(-1);
        } else {
            // A wrong length of a set command changes nothing; so does the lock gate.
            rq.apply = accepted && !(info->lockGated && primary_settings().enable_locking && g_lock.id.load() != 0);
            if (!accepted)
                rq.payload = nullptr;
            handler->run(rq);
        }
    }
    SendAnswer(sock, command, answer);
}

int ps_open_listen_socket(int port)
{
    // SOCK_CLOEXEC keeps the listening socket out of programs the server may start, which would
    // otherwise hold the port.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        primary_syserr("socket: failed to create socket: %d\n"); // the report's own text, as it stands
        return -1;
    }
    int on = 1;
    // Lets a restarted server bind while connections of the previous run are still in TIME_WAIT. A
    // failure is only logged, as bind may succeed all the same.
    if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        primary_syserr("socket: set reuse flag failed");
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // the driver connects to the local machine only
    if (bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        primary_syserr("socket: failed to bind");
        close(sock);
        return -1;
    }
    // Up to about 10 connections may wait in the kernel until AcceptThread gets to them.
    if (listen(sock, 10) != 0) {
        primary_syserr("ps: listen");
        close(sock);
        return -1;
    }
    return sock;
}

// Puts lock and slots into their empty state before the accept thread exists, as a connection may
// come in as soon as it runs. Returns 0, or -1 when the port or the thread cannot be had. Calling
// it while clients are connected would free slots that are in use.
int ps_start()
{
    {
        std::lock_guard<std::mutex> lock(g_lock.mutex);
        g_lock.id.store(0);
        g_lock.owner = -1;
        g_lock.counter = 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_slot_mutex);
        for (ClientSlot& s : g_slots)
            s.sock = -1;
    }
    g_listen_socket = ps_open_listen_socket(PS_PORT);
    if (g_listen_socket < 0)
        return -1;
    try {
        // The thread gets its own copy of the descriptor and is detached, so nobody waits for it
        // to end.
        std::thread(AcceptThread, g_listen_socket).detach();
    } catch (const std::system_error&) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: can't start the accept thread\n");
        // Without a thread to accept, the port is given up again, so a later start can bind it.
        close(g_listen_socket);
        g_listen_socket = -1;
        return -1;
    }
    return 0;
}
