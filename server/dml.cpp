// The instrument state model: parameters, board records, calibration tables and the logical
// channel numbering (standard boards first in index order, then the trigger board).
#include "server/dml.h"

#include "server/primary_log.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Holds one process-wide model of the instrument: settings as atomics, plus a record and a
// calibration entry for each board slot. Setting getters read the atomics without a lock, while
// setters store under g_state_mutex, which also guards the board records. The offset and scale
// tables have a mutex of their own. Logical channels are not stored but worked out from the
// records on each call, so filling or clearing a record renumbers them. dml_init puts in the
// defaults and therefore comes before other use.
struct InstrumentState {
    std::atomic<int> trig_board;
    std::atomic<int> board_count;
    std::atomic<int> sample_interval;
    std::atomic<int> lead_in;
    std::atomic<int> sample_delay;
    std::atomic<int> buffer_size;
    std::atomic<int> max_buffer_size;
    std::atomic<int> arm_state;
    std::atomic<int> arm_lost;
    std::atomic<int> trig_input_mode;
    std::atomic<int> trig_level;
    std::atomic<int> trig_aux_output_mode;
    std::atomic<int> aux_arm_input_mode;
    std::atomic<int> aux_arm_output_mode;
    std::atomic<int> trig_status;
    std::atomic<int> noisy_trig_status;
    std::atomic<int> early_trig_status;
    std::atomic<int> aux_arm_in_status;
    std::atomic<int> trig_source_board;
    std::atomic<int> trig_source_channel;
    std::atomic<int> relay_auto_off;
    std::atomic<int> relay_state;
    std::atomic<int> reference_channel;
    std::atomic<int> sampling_state;
    std::atomic<int> noisy_trig_time1;
    std::atomic<int> noisy_trig_time2;
    std::atomic<int> noisy_trig_level;
    std::atomic<int> power_save;
    std::atomic<int> dc_correction;
    std::atomic<int> dc_removal;
    std::atomic<int> input_range;
    std::atomic<int> input_gain;
    std::atomic<int> input_mode;
};

// All zero until dml_init runs, so the trigger board would read as slot 0 instead of -1.
InstrumentState g_state;
BoardRecord g_boards[DML_BOARD_SLOTS];
BoardCalibration g_calibration[DML_BOARD_SLOTS];
// Not recursive: code that holds it must use the _locked helpers, since the public functions that
// lock it again would block on their own thread.
std::mutex g_state_mutex;       // InstrumentState, board records, serial texts
std::mutex g_calibration_mutex; // offset and scale tables

bool valid_board(int board) { return board >= 0 && board < DML_BOARD_SLOTS; }

// Stores a value unless it is unchanged; logs the change first.
void set_value(std::atomic<int>& field, int value, const char* line)
{
    if (field.load(std::memory_order_relaxed) == value)
        return;
    if (line)
        primary_log(LOG_MOD_DML, LOG_INFO, line, value);
    // Taken for the store alone, so the log call above runs with the mutex free. A caller that
    // already holds it, for example through dml_lock_board, must not come here with a changed
    // value.
    std::lock_guard<std::mutex> lock(g_state_mutex);
    field.store(value, std::memory_order_relaxed);
}

// Relaxed order gives a whole value but promises nothing about the order in which changes to other
// fields or to the board records are seen.
int get_value(const std::atomic<int>& field) { return field.load(std::memory_order_relaxed); }

// Channel count of a record as the numbering uses it; the caller holds the state-model mutex.
int known_channels_locked(int board)
{
    const BoardRecord& r = g_boards[board];
    // Only the low byte of variant is the board type; the bits above it play no part in the
    // numbering.
    std::uint32_t type = r.variant & 0xFF;
    if (type != BOARD_TYPE_STANDARD && type != BOARD_TYPE_TRIGGER)
        return 0;
    // The count comes from the board record, so it is capped here to keep board channels inside
    // the calibration tables. A cleared record has a count of 0 and contributes nothing.
    return r.channel_count > DML_BOARD_CHANNELS ? DML_BOARD_CHANNELS
                                                : static_cast<int>(r.channel_count);
}

// Boards in logical order with their channel counts; the caller holds the state-model mutex.
// Returns how many boards contribute channels.
int logical_order_locked(int order[DML_BOARD_SLOTS], int channels[DML_BOARD_SLOTS])
{
    int n = 0;
    // One pass for each type puts the standard boards first whatever their slots. With a trigger
    // board of 2 channels in slot 0 and a standard board of 4 in slot 1, order becomes 1, 0 and
    // channels 4, 2.
    for (std::uint32_t type : {BOARD_TYPE_STANDARD, BOARD_TYPE_TRIGGER}) {
        for (int b = 0; b < DML_BOARD_SLOTS; ++b) {
            if ((g_boards[b].variant & 0xFF) != type)
                continue;
            int ch = known_channels_locked(b);
            // A board without channels is left out, so dml_get_board_first_channel answers -1 for
            // it and not the first channel of the board after it.
            if (ch == 0)
                continue;
            order[n] = b;
            channels[n] = ch;
            ++n;
        }
    }
    return n;
}

// Walks the boards in logical order, with first as the logical number of the current board's
// channel 0. With counts 4 and 2, channel 5 passes the first board, first becomes 4, and the
// result is channel 1 of the second board. Any output may be null, and the caller holds
// g_state_mutex.
bool locate_locked(unsigned channel, int* board, int* board_channel, int* trig_flag)
{
    int order[DML_BOARD_SLOTS];
    int channels[DML_BOARD_SLOTS];
    int n = logical_order_locked(order, channels);
    unsigned first = 0;
    for (int i = 0; i < n; ++i) {
        unsigned count = static_cast<unsigned>(channels[i]);
        if (channel < first + count) {
            if (board)
                *board = order[i];
            if (board_channel)
                *board_channel = static_cast<int>(channel - first);
            if (trig_flag)
                *trig_flag = (g_boards[order[i]].variant & 0xFF) == BOARD_TYPE_TRIGGER ? 1 : 0;
            return true;
        }
        first += count;
    }
    // A channel past the last board sets each requested output to -1, which must not be used as an
    // index.
    if (board)
        *board = -1;
    if (board_channel)
        *board_channel = -1;
    if (trig_flag)
        *trig_flag = -1;
    return false;
}

// Board and channel of a logical channel for the calibration tables (channel below 60, range
// 0..3, gain 0..4); takes and releases the state-model mutex.
bool calibration_cell(unsigned channel, int range, int gain, int* board, int* board_channel)
{
    // The channel is unsigned, so a negative argument arrives as a huge number and fails here.
    // This return and the next leave the outputs unset, so callers must test the result before
    // using them.
    if (channel >= static_cast<unsigned>(DML_BOARD_SLOTS * DML_BOARD_CHANNELS))
        return false;
    if (range < 0 || range >= DML_RANGES || gain < 0 || gain >= DML_GAINS)
        return false;
    // The state-model mutex is free again when this returns, so the callers take the calibration
    // mutex without ever holding both.
    return dml_channel_location(channel, board, board_channel, nullptr);
}

} // namespace

void dml_init()
{
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        std::memset(g_boards, 0, sizeof g_boards);
        // The serial texts lie in the calibration entries but belong to g_state_mutex, so they are
        // cleared in this block and not with the tables below.
        for (BoardCalibration& c : g_calibration)
            std::memset(c.serial, 0, sizeof c.serial);
        InstrumentState& s = g_state;
        // The list is written out by hand: a field added to InstrumentState needs an entry here or
        // a store of its own below, or a second dml_init would leave its old value standing.
        for (std::atomic<int>* f :
             {&s.board_count, &s.sample_interval, &s.sample_delay, &s.arm_state, &s.arm_lost,
              &s.trig_input_mode, &s.trig_level, &s.trig_aux_output_mode, &s.aux_arm_input_mode,
              &s.aux_arm_output_mode, &s.trig_status, &s.noisy_trig_status, &s.early_trig_status,
              &s.aux_arm_in_status, &s.trig_source_board, &s.trig_source_channel,
              &s.relay_auto_off, &s.relay_state, &s.reference_channel, &s.sampling_state,
              &s.dc_correction, &s.dc_removal, &s.input_range, &s.input_gain, &s.input_mode})
            f->store(0);
        // 0 is a valid slot number, so the start value has to lie outside the slots.
        s.trig_board.store(-1);
        s.lead_in.store(DML_LEAD_IN);
        s.buffer_size.store(5000);
        s.max_buffer_size.store(DML_MAX_BUFFER_SIZE);
        s.noisy_trig_time1.store(100);
        s.noisy_trig_time2.store(20);
        s.noisy_trig_level.store(5);
        s.power_save.store(1);
    }
    std::lock_guard<std::mutex> lock(g_calibration_mutex);
    for (BoardCalibration& c : g_calibration) {
        for (int ch = 0; ch < DML_BOARD_CHANNELS; ++ch)
            for (int r = 0; r < DML_RANGES; ++r)
                for (int g = 0; g < DML_GAINS; ++g) {
                    // Neutral values, the same ones the calibration getters return for a channel
                    // that no board has. Zeroing the whole entry would not do, since the scale
                    // must start at 1.0.
                    c.offset[ch][r][g] = 0;
                    c.scale[ch][r][g] = 1.0;
                }
    }
}

// Any number is stored as given. The numbering and dml_is_trig_board go by the type in the board
// records and not by this value.
void dml_set_trig_board(int board) { set_value(g_state.trig_board, board, "dml: trig board number = %d\n"); }
int dml_get_trig_board() { return get_value(g_state.trig_board); }

void dml_set_board_count(int count)
{
    if (count < 0)
        return;
    // Too large a count is cut to the number of slots, while a negative one is dropped. The
    // channel numbering does not use this count; it looks at every slot.
    if (count > DML_BOARD_SLOTS)
        count = DML_BOARD_SLOTS;
    set_value(g_state.board_count, count, "dml: board count = %d\n");
}
int dml_get_board_count() { return get_value(g_state.board_count); }

void dml_set_sample_interval(int index)
{
    // The value is an index and not a time. One out of range is dropped without a log line and the
    // previous index stays.
    if (index < 0 || index >= DML_SAMPLE_INTERVALS)
        return;
    set_value(g_state.sample_interval, index, "dml: sample_interval = %d\n");
}
int dml_get_sample_interval() { return get_value(g_state.sample_interval); }

// There is no setter: dml_init stores DML_LEAD_IN and nothing else changes it.
int dml_get_lead_in() { return get_value(g_state.lead_in); }

void dml_set_sample_delay(int delay) { set_value(g_state.sample_delay, delay, "dml: sample_delay = %d\n"); }
int dml_get_sample_delay() { return get_value(g_state.sample_delay); }

void dml_set_buffer_size(int size)
{
    // Only the sign is checked. The size is not compared with max_buffer_size, so keeping the two
    // in step is up to the caller.
    if (size < 0)
        return;
    set_value(g_state.buffer_size, size, "dml: circular_buffer_size = %d\n");
}
int dml_get_buffer_size() { return get_value(g_state.buffer_size); }

void dml_set_max_buffer_size(int size)
{
    if (size < 0)
        return;
    set_value(g_state.max_buffer_size, size, "dml: max circular_buffer_size = %d\n");
}
int dml_get_max_buffer_size() { return get_value(g_state.max_buffer_size); }

void dml_set_sampling_state(int state) { set_value(g_state.sampling_state, state, "dml: sampling state = %d\n"); }
int dml_get_sampling_state() { return get_value(g_state.sampling_state); }

void dml_set_arm_state(int state)
{
    {
        // Tested and stored together with the lost arm, which a board's control thread may
        // mark at the same time.
        std::lock_guard<std::mutex> lock(g_state_mutex);
        // A lost arm wins over a request to arm: while arm_lost is 1, state 1 is turned into 0.
        // Arming works again only after dml_set_arm_lost(0).
        if (state != 0 && g_state.arm_lost.load(std::memory_order_relaxed) != 0)
            state = 0;
        if (g_state.arm_state.load(std::memory_order_relaxed) == state)
            return;
        g_state.arm_state.store(state, std::memory_order_relaxed);
    }
    // Logged after the mutex is released, with the state really stored, which may be the 0 forced
    // above.
    primary_log(LOG_MOD_DML, LOG_INFO, "dml: arm state = %d\n", state);
}
int dml_get_arm_state() { return get_value(g_state.arm_state); }

void dml_set_arm_lost(int lost)
{
    // Reduced to 0 or 1 so that the comparison below sees 1 and 5 as the same mark.
    lost = lost ? 1 : 0;
    bool disarmed = false;
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        if (g_state.arm_lost.load(std::memory_order_relaxed) == lost)
            return;
        g_state.arm_lost.store(lost, std::memory_order_relaxed);
        // Marking the arm as lost also disarms, under the same lock, so dml_set_arm_state cannot
        // arm between the two stores. Clearing the mark does not arm again; that takes a new
        // dml_set_arm_state.
        if (lost && g_state.arm_state.load(std::memory_order_relaxed) != 0) {
            g_state.arm_state.store(0, std::memory_order_relaxed);
            disarmed = true;
        }
    }
    primary_log(LOG_MOD_DML, LOG_INFO, "dml: arm lost = %d\n", lost);
    if (disarmed)
        primary_log(LOG_MOD_DML, LOG_INFO, "dml: arm state = %d\n", 0);
}
int dml_get_arm_lost() { return get_value(g_state.arm_lost); }

void dml_set_trig_input(int mode, int level)
{
    // A level outside 0 to 100 rejects the whole call, so the mode does not change either.
    if (level < 0 || level > 100)
        return;
    // Both values must match for the call to be skipped; a change in one of them logs and stores
    // the pair.
    if (get_value(g_state.trig_input_mode) == mode && get_value(g_state.trig_level) == level)
        return;
    primary_log(LOG_MOD_DML, LOG_INFO, "dml: trig input: mode=%d, level=%d\n", mode, level);
    std::lock_guard<std::mutex> lock(g_state_mutex);
    g_state.trig_input_mode.store(mode, std::memory_order_relaxed);
    g_state.trig_level.store(level, std::memory_order_relaxed);
}
int dml_get_trig_input_mode() { return get_value(g_state.trig_input_mode); }
int dml_get_trig_level() { return get_value(g_state.trig_level); }

void dml_set_trig_aux_output_mode(int mode)
{
    set_value(g_state.trig_aux_output_mode, mode, "dml: trig aux output mode = %d\n");
}
int dml_get_trig_aux_output_mode() { return get_value(g_state.trig_aux_output_mode); }

void dml_set_trig_status(int status) { set_value(g_state.trig_status, status, "dml: trig status = %d\n"); }
int dml_get_trig_status() { return get_value(g_state.trig_status); }

void dml_set_trig_source(int channel, int board)
{
    int stored_board = get_value(g_state.trig_source_board);
    // A negative board means "keep the stored one". With channel 3 on board 1 stored, (3, -1)
    // changes nothing, while (7, -1) stores channel 7 and leaves board 1.
    if (get_value(g_state.trig_source_channel) == channel && (board < 0 || board == stored_board))
        return;
    int new_board = board < 0 ? stored_board : board;
    primary_log(LOG_MOD_DML, LOG_INFO, "dml: trig source channel = %d, board = %d\n", channel,
                new_board);
    std::lock_guard<std::mutex> lock(g_state_mutex);
    g_state.trig_source_channel.store(channel, std::memory_order_relaxed);
    if (board >= 0)
        g_state.trig_source_board.store(board, std::memory_order_relaxed);
}
// Returns the channel and, when board is not null, hands out the board as well.
int dml_get_trig_source(int* board)
{
    if (board)
        *board = get_value(g_state.trig_source_board);
    return get_value(g_state.trig_source_channel);
}

void dml_set_noisy_trig_status(int status)
{
    set_value(g_state.noisy_trig_status, status, "dml: noisy trig status = %d\n");
}
int dml_get_noisy_trig_status() { return get_value(g_state.noisy_trig_status); }

void dml_set_early_trig_status(int status)
{
    set_value(g_state.early_trig_status, status, "dml: early trig status = %d\n");
}
int dml_get_early_trig_status() { return get_value(g_state.early_trig_status); }

void dml_set_aux_arm_in_status(int status)
{
    set_value(g_state.aux_arm_in_status, status, "dml: aux arm in status = %d\n");
}
int dml_get_aux_arm_in_status() { return get_value(g_state.aux_arm_in_status); }

void dml_set_aux_arm_input_mode(int mode)
{
    set_value(g_state.aux_arm_input_mode, mode, "dml: aux arm input mode = %d\n");
}
int dml_get_aux_arm_input_mode() { return get_value(g_state.aux_arm_input_mode); }

void dml_set_aux_arm_output_mode(int mode)
{
    set_value(g_state.aux_arm_output_mode, mode, "dml: aux arm output mode = %d\n");
}
int dml_get_aux_arm_output_mode() { return get_value(g_state.aux_arm_output_mode); }

void dml_set_relay_auto_off(int on)
{
    set_value(g_state.relay_auto_off, on, "dml: geophone test relay auto off = %d\n");
}
int dml_get_relay_auto_off() { return get_value(g_state.relay_auto_off); }

void dml_set_relay_state(int on) { set_value(g_state.relay_state, on, "dml: geophone test relay state = %d\n"); }
int dml_get_relay_state() { return get_value(g_state.relay_state); }

void dml_set_reference_channel(int channel)
{
    // Checked against the boards recorded at this moment, so their records must be filled first:
    // with no channels known, even channel 0 is dropped. The stored channel is not checked again
    // when a board is cleared later.
    if (channel < 0 || channel >= dml_get_channel_count())
        return;
    set_value(g_state.reference_channel, channel, "dml: reference channel = %d\n");
}
int dml_get_reference_channel() { return get_value(g_state.reference_channel); }

void dml_set_input_range(int range) { set_value(g_state.input_range, range, "dml: input range = %d\n"); }
int dml_get_input_range() { return get_value(g_state.input_range); }

void dml_set_input_gain(int gain) { set_value(g_state.input_gain, gain, "dml: input gain = %d\n"); }
int dml_get_input_gain() { return get_value(g_state.input_gain); }

void dml_set_input_mode(int mode) { set_value(g_state.input_mode, mode, "dml: input mode = %d\n"); }
int dml_get_input_mode() { return get_value(g_state.input_mode); }

// The three noisy trigger settings pass no log text, so their changes are stored without a log
// line.
void dml_set_noisy_trig_time1(int ms) { set_value(g_state.noisy_trig_time1, ms, nullptr); }
int dml_get_noisy_trig_time1() { return get_value(g_state.noisy_trig_time1); }
void dml_set_noisy_trig_time2(int ms) { set_value(g_state.noisy_trig_time2, ms, nullptr); }
int dml_get_noisy_trig_time2() { return get_value(g_state.noisy_trig_time2); }
void dml_set_noisy_trig_level(int level) { set_value(g_state.noisy_trig_level, level, nullptr); }
int dml_get_noisy_trig_level() { return get_value(g_state.noisy_trig_level); }

// Stored as 0 or 1, unlike the dc settings below, which keep the number they are given.
void dml_set_power_save(int on) { set_value(g_state.power_save, on ? 1 : 0, "dml: power save = %d\n"); }
int dml_get_power_save() { return get_value(g_state.power_save); }

void dml_set_dc_correction(int on) { set_value(g_state.dc_correction, on, "dml: dc correction enabled = %d\n"); }
int dml_get_dc_correction() { return get_value(g_state.dc_correction); }

void dml_set_dc_removal(int on) { set_value(g_state.dc_removal, on, "dml: dc removal enabled = %d\n"); }
int dml_get_dc_removal() { return get_value(g_state.dc_removal); }

// Hands out the record with the state-model mutex held, and that one mutex covers all boards.
// After a non-null result the same thread must call dml_unlock_board once; after null nothing is
// locked and it must not be called.
BoardRecord* dml_lock_board(int board)
{
    if (!valid_board(board))
        return nullptr;
    // Until the unlock, this thread must work through the pointer alone: functions such as
    // dml_get_channel_count lock the same mutex.
    g_state_mutex.lock();
    return &g_boards[board];
}

void dml_unlock_board() { g_state_mutex.unlock(); }

// Empties the record but keeps the slot's serial text and calibration. The logical channels behind
// it move down: with standard boards of 4 channels in slots 0 and 1, clearing slot 0 moves the
// first channel of slot 1 from 4 to 0.
void dml_clear_board(int board)
{
    if (!valid_board(board))
        return;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    std::memset(&g_boards[board], 0, sizeof g_boards[board]);
}

// Works like dml_lock_board, but with the calibration mutex: two null pointers mean that nothing
// was locked, and any other result needs one dml_unlock_calibration from the same thread.
BoardCalibrationTables dml_lock_calibration(int board)
{
    if (!valid_board(board))
        return {nullptr, nullptr};
    g_calibration_mutex.lock();
    return {g_calibration[board].offset, g_calibration[board].scale};
}

void dml_unlock_calibration() { g_calibration_mutex.unlock(); }

std::uint32_t dml_get_board_type(int board)
{
    // A slot out of range gives 0, as a cleared record does.
    if (!valid_board(board))
        return 0;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    return g_boards[board].variant & 0xFF;
}

bool dml_is_trig_board(int board) { return dml_get_board_type(board) == BOARD_TYPE_TRIGGER; }

int dml_get_board_channels(int board)
{
    if (!valid_board(board))
        return 0;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    return known_channels_locked(board);
}

int dml_get_channel_count()
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    int total = 0;
    // The sum does not depend on the order of the boards, so the slots are added up directly.
    for (int b = 0; b < DML_BOARD_SLOTS; ++b)
        total += known_channels_locked(b);
    return total;
}

// Adds up the channels of the boards that come earlier in logical order. With a trigger board in
// slot 0 and one standard board of 4 channels in slot 1, slot 1 starts at 0 and slot 0 at 4. A
// slot that contributes no channels gives -1, as an invalid one does.
int dml_get_board_first_channel(int board)
{
    if (!valid_board(board))
        return -1;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    int order[DML_BOARD_SLOTS];
    int channels[DML_BOARD_SLOTS];
    int n = logical_order_locked(order, channels);
    int first = 0;
    for (int i = 0; i < n; ++i) {
        if (order[i] == board)
            return first;
        first += channels[i];
    }
    return -1;
}

// The locking form of locate_locked, for callers that do not hold the state-model mutex. The
// answer holds for the records as they are during the call.
bool dml_channel_location(unsigned channel, int* board, int* board_channel, int* trig_flag)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    return locate_locked(channel, board, board_channel, trig_flag);
}

// Takes no lock. The tables behind the pointer belong to g_calibration_mutex and the serial text
// to g_state_mutex, so the caller has to hold the one that fits.
BoardCalibration* dml_get_board_calibration(int board)
{
    return valid_board(board) ? &g_calibration[board] : nullptr;
}

void dml_set_board_serial(int board, const char* serial)
{
    if (!valid_board(board))
        return;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    char* dst = g_calibration[board].serial;
    // strncpy adds no terminator when the text fills its limit. Zeroing the field and copying at
    // most DML_SERIAL_TEXT - 1 characters keeps the last byte zero; a null serial leaves the text
    // empty.
    std::memset(dst, 0, DML_SERIAL_TEXT);
    if (serial)
        std::strncpy(dst, serial, DML_SERIAL_TEXT - 1);
    // Logged with the mutex still held because dst points into the shared entry.
    primary_log(LOG_MOD_DML, LOG_INFO, "dml: Board %d serial=%s\n", board, dst);
}

// Returns the length copied without the terminator, or -1 with out untouched when an argument is
// invalid.
int dml_copy_board_serial(int board, char* out, int capacity)
{
    if (!valid_board(board) || !out || capacity <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(g_state_mutex);
    const char* src = g_calibration[board].serial;
    int n = static_cast<int>(strnlen(src, DML_SERIAL_TEXT - 1));
    // Leaves room for the terminator: with capacity 4, "12345" is cut to "123" and 3 is returned.
    if (n > capacity - 1)
        n = capacity - 1;
    std::memcpy(out, src, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

std::int32_t dml_get_channel_noise(unsigned channel)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    int board, ch;
    // A channel that no board has reads as 0, which cannot be told from a stored noise value of 0.
    if (!locate_locked(channel, &board, &ch, nullptr))
        return 0;
    return g_boards[board].noise[ch];
}

void dml_set_channel_noise(unsigned channel, std::int32_t value)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    int board, ch;
    // Without a board for the channel there is no place for the value, so it is dropped.
    if (!locate_locked(channel, &board, &ch, nullptr))
        return;
    g_boards[board].noise[ch] = value;
}

int dml_get_interval_count()
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    // Board 0's table stands for the whole instrument, so the count is 0 while that record is
    // cleared.
    std::uint32_t n = g_boards[0].interval_count;
    return n > DML_MAX_INTERVALS ? DML_MAX_INTERVALS : static_cast<int>(n);
}

namespace {
// Entry n of board 0's interval table, or null when n is outside the stored entries; the
// caller holds the state-model mutex.
const BoardInterval* interval_entry_locked(int n)
{
    std::uint32_t count = g_boards[0].interval_count;
    if (count > DML_MAX_INTERVALS)
        count = DML_MAX_INTERVALS;
    // With 3 stored entries, n from 0 to 2 gives an entry, while -1 and 3 give null.
    if (n < 0 || static_cast<std::uint32_t>(n) >= count)
        return nullptr;
    return &g_boards[0].intervals[n];
}
} // namespace

std::uint32_t dml_get_interval_us(int n)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    // The entry points into the shared record, so it is looked up and read under the same lock.
    const BoardInterval* e = interval_entry_locked(n);
    // The fallback is 1, where the other interval getters use 0, so the result can still serve as
    // a divisor.
    return e ? e->interval_us : 1;
}

float dml_get_interval_gain(int n)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    const BoardInterval* e = interval_entry_locked(n);
    return e ? e->gain : 0.0f;
}

std::uint32_t dml_get_interval_cutoff(int n)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    const BoardInterval* e = interval_entry_locked(n);
    return e ? e->cutoff_hz : 0;
}

std::uint32_t dml_get_interval_slope(int n)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    const BoardInterval* e = interval_entry_locked(n);
    return e ? e->slope_db : 0;
}

std::uint32_t dml_get_interval_delay(int n)
{
    std::lock_guard<std::mutex> lock(g_state_mutex);
    const BoardInterval* e = interval_entry_locked(n);
    return e ? e->delay_samples : 0;
}

std::int32_t dml_get_calibration_offset(unsigned channel, int range, int gain)
{
    int board, ch;
    // On failure board and ch may be unset, so the neutral offset is returned before they are
    // used.
    if (!calibration_cell(channel, range, gain, &board, &ch))
        return 0;
    std::lock_guard<std::mutex> lock(g_calibration_mutex);
    return g_calibration[board].offset[ch][range][gain];
}

double dml_get_calibration_scale(unsigned channel, int range, int gain)
{
    int board, ch;
    // A scale of 1.0 leaves a multiplied sample unchanged, which makes it the neutral answer for
    // an unknown cell.
    if (!calibration_cell(channel, range, gain, &board, &ch))
        return 1.0;
    std::lock_guard<std::mutex> lock(g_calibration_mutex);
    return g_calibration[board].scale[ch][range][gain];
}

void dml_set_calibration_offset(unsigned channel, int range, int gain, std::int32_t offset)
{
    int board, ch;
    // The cell is found through the logical numbering, so the board's record must already hold its
    // type and channel count or the offset is dropped. dml_lock_calibration goes by slot and does
    // not need them.
    if (!calibration_cell(channel, range, gain, &board, &ch))
        return;
    std::lock_guard<std::mutex> lock(g_calibration_mutex);
    g_calibration[board].offset[ch][range][gain] = offset;
}

void dml_set_calibration_scale(unsigned channel, int range, int gain, double scale)
{
    int board, ch;
    // The scale follows the same rule as the offset: it is dropped when the channel, range or gain
    // has no cell.
    if (!calibration_cell(channel, range, gain, &board, &ch))
        return;
    std::lock_guard<std::mutex> lock(g_calibration_mutex);
    g_calibration[board].scale[ch][range][gain] = scale;
}
