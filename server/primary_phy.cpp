// Board control and board operations of primary_phy: a control thread per board (connect,
// initialise, poll ten times a second), the status words folded into the instrument states,
// and the operations that carry one setting or command to the boards.
#include "server/primary_phy_control.h"

#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy_transfer.h"
#include "server/primary_proto.h"
#include "server/primary_trx.h"
#include "server/primary_xml.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Never released: the control threads run until the process ends.
BoardControl* const g_control = new BoardControl[DML_BOARD_SLOTS];
std::atomic<uint32_t> g_status_words[DML_BOARD_SLOTS];
std::atomic<int> g_count{0};

// The watch over the arm the instrument was given, board by board. A board that was sent PROC_ARM
// (the trigger board, or every board when there is none) must show the arm (ARM, SAMPLING, TRIG or
// LATCHED) once the arm sequence has armed, and keep showing it. A channel board behind a trigger
// board need not show it at all: once it has shown the arm during this arm it must keep showing
// it, and until then it is watched by its control connection alone. Every board that was online
// when the arm was given must keep its control connection (a board that reconnects has been
// initialised again and holds no arm). A board that fails has lost the arm for the whole
// instrument: its recording would be missing from the shot. After a disarm that follows a
// trigger, the connections stay watched until the shot's transfer ends: a board that restarts
// before its data were sent has forgotten its shot.
enum ArmWatch { ARM_UNWATCHED, ARM_ARMING, ARM_HELD, ARM_SHOT };
std::atomic<int> g_arm_watch{ARM_UNWATCHED};
std::atomic<bool> g_arm_sent[DML_BOARD_SLOTS];       // sent PROC_ARM for this arm
std::atomic<bool> g_arm_shown[DML_BOARD_SLOTS];      // showed the arm since this arm began
std::atomic<bool> g_online_at_arm[DML_BOARD_SLOTS];  // connected when this arm began
std::atomic<bool> g_arm_failed[DML_BOARD_SLOTS];     // lost or refused the arm given last
std::atomic<bool> g_arm_triggered{false};            // this arm has seen its trigger
// Boards known to show the instrument's arm line without a PROC_ARM of their own: they showed ARM
// in an earlier arm since they were connected. Such a board that does not show the arm when it is
// given has refused it. A board connected anew may be another board: it is learnt anew.
std::atomic<bool> g_shows_line[DML_BOARD_SLOTS];

constexpr uint32_t kArmBits = SECONDARY_ARM | SECONDARY_SAMPLING | SECONDARY_TRIG | SECONDARY_LATCHED_TRIG;

void arm_lost(int board, const char* why)
{
    g_arm_failed[board].store(true);
    if (dml_get_arm_lost())
        return;
    primary_log(LOG_MOD_CONTROL, LOG_WARNING, "phy(%d): %s while armed: the arm is lost\n", board, why);
    dml_set_arm_lost(1);
}

// A board's control connection was lost or made anew: while armed, the board has been (or is
// about to be) initialised again and no longer holds the arm.
void watch_connection(int board, const char* what)
{
    if (g_arm_watch.load() != ARM_UNWATCHED && g_online_at_arm[board].load())
        arm_lost(board, what);
}

// A board answered a status poll with `word`.
void watch_status(int board, uint32_t word)
{
    const int watch = g_arm_watch.load();
    if (watch != ARM_ARMING && watch != ARM_HELD)
        return;
    if (primary_phy_board_holds_arm(word)) {
        g_arm_shown[board].store(true);
        if ((word & SECONDARY_ARM) != 0 && !g_arm_sent[board].load())
            g_shows_line[board].store(true);
        if ((word & (SECONDARY_TRIG | SECONDARY_LATCHED_TRIG)) != 0)
            g_arm_triggered.store(true);
        return;
    }
    if (watch != ARM_HELD || (!g_arm_sent[board].load() && !g_arm_shown[board].load()))
        return;
    char why[48];
    std::snprintf(why, sizeof why, "status %08x shows no arm", word);
    arm_lost(board, why);
}

bool valid_slot(int board) { return board >= 0 && board < DML_BOARD_SLOTS; }
bool configured(int board) { return board >= 0 && board < g_count.load(); }

// Builds a request for a board, runs it and returns the transaction result (-1 without memory).
int transact(int board, const std::function<bool(BoardMessage*)>& build, int timeout_ms = BOARD_ANSWER_TIMEOUT_MS)
{
    BoardRequest* r = primary_trx_new_request(board);
    if (!r)
        return -1;
    build(&r->message);
    return primary_trx(r, timeout_ms);
}

// As transact, but the answer comes back to the caller (its own, even when other requests of
// the same procedure to the same board are outstanding). Null answer on any failure.
int transact_answer(int board, const std::function<bool(BoardMessage*)>& build, std::unique_ptr<BoardRequest>& answer,
                    int timeout_ms = BOARD_ANSWER_TIMEOUT_MS)
{
    answer.reset();
    BoardRequest* r = primary_trx_new_request(board);
    if (!r)
        return -1;
    build(&r->message);
    int rc = primary_trx_keep(r, timeout_ms);
    if (rc == 0)
        answer.reset(r);
    else
        delete r;
    return rc;
}

// The bytes after a passed status byte of an answer, or -1 when its status or length fail.
int answer_data(const BoardRequest& a, int min, int max)
{
    int status = 0;
    if (!primary_proto_check_answer(&a.message, min, max, &status))
        return -1;
    return int(a.message.length) - 1;
}

void reset_cache(BoardControl& c)
{
    c.sample_interval = c.pre_trig = c.sample_count = c.relay = -1;
    c.input_range = c.input_gain = c.input_mode = -1;
}

// Reads one status field of a board record.
uint32_t record_field(int board, uint32_t BoardRecord::*field)
{
    uint32_t v = 0;
    if (BoardRecord* r = dml_lock_board(board)) {
        v = r->*field;
        dml_unlock_board();
    }
    return v;
}

// A cached setting: the checks before the request. Returns 1 when the request is to be sent,
// else the result to give.
int cached_precheck(int board, bool unchanged)
{
    if (!valid_slot(board))
        return -2;
    if (g_control[board].state.load() < PHY_TO_INITIALISE)
        return -7;
    return unchanged ? 0 : 1;
}

bool calibration_value_ok(int32_t offset, double scale)
{
    return offset >= -(1 << 24) && offset <= (1 << 24) && std::isfinite(scale) && scale > 0.0;
}

// Step 5 of the initialisation: the calibration from the board's configuration text.
void load_calibration(int board)
{
    // The text is copied and terminated before it is parsed; it is handled by its length.
    std::vector<char> text;
    bool answered = false;
    if (BoardRecord* r = dml_lock_board(board)) {
        if (r->config_status == 0) {
            uint32_t len = std::min<uint32_t>(r->config_length, DML_CONFIG_TEXT);
            text.assign(r->config, r->config + len);
            answered = true;
        }
        dml_unlock_board();
    }
    text.push_back('\0');
    auto set = std::make_unique<CalibrationSet>();
    std::memset(set.get(), 0, sizeof(CalibrationSet));
    bool parsed = answered && primary_xml_parse(text.data(), set.get());
    const int channels = std::min(dml_get_board_channels(board), DML_BOARD_CHANNELS);
    if (parsed) {
        std::printf("XML data parsed for %d\n", board);
        std::fflush(stdout);
        // A set whose values cannot be calibration (no calibration section, scale 0, absurd
        // offsets) is no better than none.
        for (int ch = 0; ch < channels && parsed; ++ch)
            for (int rg = 0; rg < 3 && parsed; ++rg)
                for (int g = 0; g < 5 && parsed; ++g)
                    parsed = calibration_value_ok(set->channel[ch][rg][g].offset, set->channel[ch][rg][g].scale);
    }
    if (parsed) {
        char serial[sizeof set->serial + 1];
        std::memcpy(serial, set->serial, sizeof set->serial);
        serial[sizeof set->serial] = '\0';
        dml_set_board_serial(board, serial);
        if (set->physical_channels == 0)
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "phy(%d): Physical number of channels is zero\n", board);
        if (set->logical_channels < set->physical_channels)
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "phy(%d): Physical number of channels > logical\n", board);
        if (set->physical_channels != dml_get_board_channels(board))
            primary_log(LOG_MOD_CONTROL, LOG_ERROR, "phy(%d): Calibrated channels != number of channels\n", board);
    } else {
        primary_log(LOG_MOD_CONTROL, LOG_WARNING, "phy(%d): Bad calibration data, using default\n", board);
    }
    BoardCalibrationTables t = dml_lock_calibration(board);
    if (!t.offset)
        return;
    // A parsed set fills the board's channels; without one every channel gets the default.
    const int filled = parsed ? channels : DML_BOARD_CHANNELS;
    for (int ch = 0; ch < filled; ++ch) {
        for (int rg = 0; rg < 3; ++rg) {
            for (int g = 0; g < DML_GAINS; ++g) {
                t.offset[ch][rg][g] = parsed ? set->channel[ch][rg][g].offset : 0;
                t.scale[ch][rg][g] = parsed ? set->channel[ch][rg][g].scale : 1.0;
            }
        }
    }
    dml_unlock_calibration();
}

void control_thread(BoardControl* c)
{
    const int board = c->index;
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "Starting secondary thread for board %d\n", board);
    auto step_at = Clock::now() + std::chrono::milliseconds(primary_phy_first_wait_ms(board));
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        reset_cache(*c);
        c->flags = 0;
        c->state.store(PHY_NOT_CONNECTED);
    }
    // A board that drops its control connection soon after it was made is retried after a
    // back-off that doubles up to PHY_MAX_BACKOFF_MS, instead of at once.
    auto connected_at = Clock::now();
    int backoff_ms = 0;
    // After a loss: the time of the next connect, later and later while connections keep
    // ending within PHY_SHORT_CONNECTION_MS. False when the connection had held.
    auto back_off = [&](Clock::time_point now) {
        const auto lived_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - connected_at).count();
        if (lived_ms >= PHY_SHORT_CONNECTION_MS) {
            if (backoff_ms != 0)
                primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy(%d): connection held, back-off ended\n", board);
            backoff_ms = 0;
            return false;
        }
        const bool first = backoff_ms == 0;
        backoff_ms = first ? primary_phy_next_wait_ms(PHY_NOT_CONNECTED, board, false)
                           : std::min(2 * backoff_ms, PHY_MAX_BACKOFF_MS);
        if (first)
            primary_log(LOG_MOD_CONTROL, LOG_WARNING,
                        "phy(%d): connection lost %lld ms after it was made; retrying with a back-off of up to "
                        "%d ms\n",
                        board, static_cast<long long>(lived_ms), PHY_MAX_BACKOFF_MS);
        step_at = now + std::chrono::milliseconds(backoff_ms);
        return true;
    };
    for (;;) {
        bool timed_out;
        bool up;
        {
            std::unique_lock<std::mutex> lock(c->mutex);
            timed_out = !c->cond.wait_until(lock, step_at, [c] { return c->link_down.load(); });
            up = primary_link_is_up(board);
            if (c->link_down.exchange(false))
                up = false;
            if (c->flags & PHY_FLAG_POLL_DUE) {
                c->flags &= ~PHY_FLAG_POLL_DUE;
                if (up && c->state.load() == PHY_RUNNING)
                    primary_phy_poll_status(c);
            }
        }
        if (c->reconnect.exchange(false)) {
            primary_log(LOG_MOD_CONTROL, LOG_WARNING, "phy(%d): status polls keep failing, reconnecting\n", board);
            primary_link_disconnect(board);
            // The loss reported by this disconnect is the one being handled here: left pending,
            // it would drop the connection that the next step opens.
            c->link_down.store(false);
            up = false;
        }
        if (!up && c->state.load() != PHY_NOT_CONNECTED) {
            watch_connection(board, "connection lost");
            {
                std::lock_guard<std::mutex> lock(c->mutex);
                c->state.store(PHY_NOT_CONNECTED);
                c->flags &= ~PHY_FLAG_POLL_DUE;
                c->cond.notify_all();
            }
            primary_phy_combine_status(board, 0);
            if (back_off(Clock::now()))
                continue;
            timed_out = true;  // a lost connection is taken up at once
        }
        if (!timed_out)
            continue;  // woken early with nothing to do: the step stays due when it was
        const int state = c->state.load();
        bool ok = true;
        int next = state;
        switch (state) {
        case PHY_NOT_CONNECTED:
            ok = primary_link_connect(board) == 0;
            next = ok ? PHY_CONNECTED : PHY_NOT_CONNECTED;
            if (ok) {
                connected_at = Clock::now();
                g_shows_line[board].store(false);
                watch_connection(board, "connection made anew");
            }
            break;
        case PHY_CONNECTED:
            next = PHY_TO_INITIALISE;
            break;
        case PHY_TO_INITIALISE:
            ok = primary_phy_init_board(c) == 1;
            next = ok ? PHY_INITIALISED : PHY_NOT_CONNECTED;
            break;
        case PHY_INITIALISED:
            // The data connection is opened afresh (the one from before the board's restart may
            // be dead), except while a transfer is set up or runs: a connection that its set-up
            // opened is kept, as reopening it would end the transfer that runs on it.
            ok = primary_phy_transfer_active() ? primary_link_data_open(board) : primary_link_data_connect(board, true);
            next = ok ? PHY_RUNNING : PHY_NOT_CONNECTED;
            break;
        default:
            break;
        }
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            if (state == PHY_CONNECTED) {
                reset_cache(*c);
                c->failed_polls = 0;
            }
            if (state == PHY_RUNNING)
                c->flags |= PHY_FLAG_POLL_DUE;
            c->state.store(next);
            c->cond.notify_all();
        }
        step_at = Clock::now() + std::chrono::milliseconds(primary_phy_next_wait_ms(state, board, ok));
        // An initialisation that failed because the board dropped the connection it had just
        // accepted backs off as well.
        if (!ok && state != PHY_NOT_CONNECTED && !primary_link_is_up(board))
            back_off(Clock::now());
    }
}

// The acquisition settings that the initialisation pushes, as the state model holds them.
struct PushedSettings {
    int interval, buffer, delay, lead_in, relay, auto_off, range, gain, mode;
};

PushedSettings pushed_settings()
{
    return {dml_get_sample_interval(), dml_get_buffer_size(), dml_get_sample_delay(), dml_get_lead_in(),
            dml_get_relay_state(),     dml_get_relay_auto_off(), dml_get_input_range(), dml_get_input_gain(),
            dml_get_input_mode()};
}

// The arm request to one board; true when it was answered.
bool send_arm(int board, int state)
{
    return transact(board, [state](BoardMessage* m) { return primary_proto_build_arm(m, state != 0); }) == 0;
}

} // namespace

BoardControl* primary_phy_control(int board) { return valid_slot(board) ? &g_control[board] : nullptr; }

bool primary_phy_wait_initialised(int board, int timeout_ms)
{
    if (!configured(board))
        return false;
    BoardControl& c = g_control[board];
    auto settled = [&c] {
        const int s = c.state.load();
        return s == PHY_RUNNING || s == PHY_NOT_CONNECTED;
    };
    std::unique_lock<std::mutex> lock(c.mutex);
    if (!settled())
        primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy(%d): waiting for the initialisation to finish\n", board);
    c.cond.wait_for(lock, std::chrono::milliseconds(timeout_ms), settled);
    return c.state.load() == PHY_RUNNING;
}

int primary_phy_first_wait_ms(int board) { return board * 200 + 500; }

int primary_phy_next_wait_ms(int state, int board, bool success)
{
    switch (state) {
    case PHY_NOT_CONNECTED: return success ? 200 : board * 49 + 133;
    case PHY_CONNECTED: return board * 100 + 200;
    case PHY_TO_INITIALISE: return success ? board * 100 + 70 : 100;
    case PHY_INITIALISED: return success ? (board * 20) % 1000 + 50 : 100;
    default: return 100;
    }
}

int primary_phy_init()
{
    int count = std::clamp(dml_get_board_count(), 0, DML_BOARD_SLOTS);
    g_count.store(count);
    for (int b = 0; b < DML_BOARD_SLOTS; ++b)
        g_status_words[b].store(0);
    primary_link_set_down_handler(primary_phy_link_down);
    // No control thread runs before every thread exists.
    std::vector<std::unique_lock<std::mutex>> held;
    for (int b = 0; b < count; ++b) {
        BoardControl& c = g_control[b];
        held.emplace_back(c.mutex);
        c.index = b;
        c.flags = 0;
        c.state.store(PHY_NOT_CONNECTED);
        reset_cache(c);
        if (!c.started) {
            c.started = true;
            std::thread(control_thread, &c).detach();
        }
    }
    primary_phy_transfer_init();
    held.clear();
    return count;
}

void primary_phy_link_down(int board)
{
    if (!valid_slot(board))
        return;
    // Called on the receiver thread, which must not wait for a board mutex that a status poll
    // may hold for seconds: the flag is atomic and the wake-up does not need the mutex.
    BoardControl& c = g_control[board];
    c.link_down.store(true);
    if (c.mutex.try_lock()) {
        c.cond.notify_all();
        c.mutex.unlock();
    } else {
        c.cond.notify_all();
    }
}

bool primary_phy_poll_status(BoardControl* c)
{
    if (!c)
        return false;
    const int board = c->index;
    std::unique_ptr<BoardRequest> answer;
    const int rc = transact_answer(board, primary_proto_build_get_status, answer);
    bool answered = rc == 0 && answer_data(*answer, 4, -1) >= 4;
    uint32_t word = answered ? board_get_u32(answer->message.payload + 1) : 0;
    // Only silence counts against a board: an error answer shows it alive, a poll that could
    // not be sent says nothing new (its link is down), and a board busy sending a transfer may
    // answer late.
    if (rc == 0)
        c->failed_polls = 0;
    else if (rc == -5 && !primary_phy_transfer_active())
        ++c->failed_polls;
    if (c->failed_polls >= PHY_MAX_FAILED_POLLS) {
        c->failed_polls = 0;
        c->reconnect.store(true);
    }
    if (answered)
        watch_status(board, word);
    primary_phy_combine_status(board, word);
    return answered;
}

bool primary_phy_board_holds_arm(uint32_t word) { return (word & kArmBits) != 0; }

bool primary_phy_board_arm_failed(int board) { return valid_slot(board) && g_arm_failed[board].load(); }

void primary_phy_transfer_ended()
{
    int shot = ARM_SHOT;
    g_arm_watch.compare_exchange_strong(shot, ARM_UNWATCHED);
}

uint32_t primary_phy_status_word(int board) { return valid_slot(board) ? g_status_words[board].load() : 0; }

void primary_phy_combine_status(int board, uint32_t word)
{
    if (!valid_slot(board))
        return;
    g_status_words[board].store(word);
    uint32_t flags = 0;
    const int count = g_count.load();
    for (int b = 0; b < count; ++b)
        flags |= g_status_words[b].load();
    const int trig = dml_get_trig_board();
    constexpr uint32_t from_trigger_board =
        SECONDARY_ARM | SECONDARY_TRIG | SECONDARY_SAMPLING | SECONDARY_LATCHED_TRIG | SECONDARY_AUX_ARM_IN;
    if (valid_slot(trig))
        flags = (flags & ~from_trigger_board) | (g_status_words[trig].load() & from_trigger_board);
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "flags=%08x => trig=%d, arm=%d, sample=%d, relay=%d ", flags,
                int(flags & SECONDARY_TRIG), int(flags & SECONDARY_ARM), int(flags & SECONDARY_SAMPLING),
                int(flags & SECONDARY_RELAY));
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "latched trig=%d, noisy trig=%d, early trig=%d\n",
                int(flags & SECONDARY_LATCHED_TRIG), int(flags & SECONDARY_NOISY_TRIG),
                int(flags & SECONDARY_EARLY_TRIG));
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "aux_arm_in=%d\n", int(flags & SECONDARY_AUX_ARM_IN));
    dml_set_trig_status((flags & (SECONDARY_TRIG | SECONDARY_LATCHED_TRIG)) ? 1 : 0);
    dml_set_sampling_state((flags & SECONDARY_SAMPLING) ? 1 : 0);
    dml_set_arm_state((flags & SECONDARY_ARM) ? 1 : 0);
    dml_set_relay_state((flags & SECONDARY_RELAY) ? 1 : 0);
    dml_set_noisy_trig_status((flags & SECONDARY_NOISY_TRIG) ? 1 : 0);
    dml_set_early_trig_status((flags & SECONDARY_EARLY_TRIG) ? 1 : 0);
    dml_set_aux_arm_in_status((flags & SECONDARY_AUX_ARM_IN) ? 1 : 0);
}

int primary_phy_init_board(BoardControl* c)
{
    if (!c)
        return 0;
    const int b = c->index;
    int result = 1;
    auto required = [&](bool ok) {
        if (!ok)
            result = 0;
    };
    g_status_words[b].store(0);
    dml_clear_board(b);

    // Identity: a required query counts only when its answer passed its checks.
    required(transact(b, [](BoardMessage* m) {
                 return primary_proto_build_get_protocol_version(m, 1, BOARD_MAX_PAYLOAD);
             }) == 0 &&
             record_field(b, &BoardRecord::protocol_status) == 0);
    bool info = transact(b, primary_proto_build_get_info) == 0 && record_field(b, &BoardRecord::info_status) == 0;
    required(info);
    if (info && dml_get_board_type(b) == BOARD_TYPE_TRIGGER)
        dml_set_trig_board(b);
    required(transact(b, primary_proto_build_get_channel_info) == 0 &&
             record_field(b, &BoardRecord::channel_info_status) == 0);

    // Calibration: not required.
    if (transact(b, primary_proto_build_get_config, BOARD_ANSWER_TIMEOUT_MS) != 0) {
        if (BoardRecord* r = dml_lock_board(b)) {
            r->config_length = 0;
            r->config_status = 3;
            dml_unlock_board();
        }
    }
    load_calibration(b);

    int props = transact(b, primary_proto_build_get_input_properties);
    required(props == 0);
    if (props == 0) {
        uint32_t range = 0, gain = 0, mode = 0, status = 1;
        if (BoardRecord* r = dml_lock_board(b)) {
            range = r->input_range, gain = r->input_gain, mode = r->input_mode, status = r->input_status;
            dml_unlock_board();
        }
        if (status == 0) {
            std::lock_guard<std::mutex> lock(c->mutex);
            c->input_range = int(range);
            c->input_gain = int(gain);
            c->input_mode = int(mode);
        }
    }

    const PushedSettings pushed = pushed_settings();
    const int t1 = dml_get_noisy_trig_time1();
    const int t2 = dml_get_noisy_trig_time2();
    const int level = dml_get_noisy_trig_level();

    required(primary_phy_set_sample_interval(b, pushed.interval) == 0);
    required(primary_phy_set_sample_count(b, pushed.buffer, pushed.lead_in) == 0);
    required(primary_phy_set_pre_trig(b, pushed.delay, pushed.lead_in) == 0);
    required(primary_phy_set_relay(b, pushed.relay, pushed.auto_off) == 0);
    required(primary_phy_set_input_properties(b, pushed.range, pushed.gain, pushed.mode) == 0);
    // A client that changed a setting meanwhile pushed its new value to this board too, and
    // that push may have crossed this one: the board then holds (or the cache records) the value
    // read above instead of the new one. What changed is pushed again.
    const PushedSettings now = pushed_settings();
    if (now.interval != pushed.interval)
        required(primary_phy_set_sample_interval(b, now.interval) == 0);
    if (now.buffer != pushed.buffer || now.lead_in != pushed.lead_in)
        required(primary_phy_set_sample_count(b, now.buffer, now.lead_in) == 0);
    if (now.delay != pushed.delay || now.lead_in != pushed.lead_in)
        required(primary_phy_set_pre_trig(b, now.delay, now.lead_in) == 0);
    if (now.relay != pushed.relay || now.auto_off != pushed.auto_off)
        required(primary_phy_set_relay(b, now.relay, now.auto_off) == 0);
    if (now.range != pushed.range || now.gain != pushed.gain || now.mode != pushed.mode)
        required(primary_phy_set_input_properties(b, now.range, now.gain, now.mode) == 0);

    primary_phy_set_noisy_trig(b, t1, t2, level);

    if (dml_get_trig_board() == b) {
        primary_phy_set_trig_input_mode(b, dml_get_trig_input_mode(), dml_get_trig_level());
        primary_phy_set_trig_output_mode(b, dml_get_trig_aux_output_mode());
        primary_phy_set_aux_arm_mode(b, dml_get_aux_arm_input_mode(), dml_get_aux_arm_output_mode());
    } else {
        primary_phy_set_trig_input_mode(b, dml_get_trig_input_mode(), dml_get_trig_level());
    }
    return result;
}

// ---- Cached settings push -------------------------------------------------------------------

namespace {

// Sends a cached setting and stores the new value on success.
int cached_send(int board, const std::function<bool(BoardMessage*)>& build, const std::function<void(BoardControl&)>& store)
{
    int rc = transact(board, build);
    if (rc == -1)
        return -1;
    if (rc != 0)
        return -4;
    std::lock_guard<std::mutex> lock(g_control[board].mutex);
    store(g_control[board]);
    return 0;
}

int cached_value(int board, int BoardControl::*field)
{
    std::lock_guard<std::mutex> lock(g_control[board].mutex);
    return g_control[board].*field;
}

} // namespace

int primary_phy_set_sample_interval(int board, int index)
{
    int pre = cached_precheck(board, valid_slot(board) && cached_value(board, &BoardControl::sample_interval) == index);
    if (pre != 1)
        return pre;
    return cached_send(
        board, [index](BoardMessage* m) { return primary_proto_build_set_sample_interval(m, uint8_t(index)); },
        [index](BoardControl& c) { c.sample_interval = index; });
}

int primary_phy_set_pre_trig(int board, int delay, int lead_in)
{
    const int samples = delay - lead_in;
    int pre = cached_precheck(board, valid_slot(board) && cached_value(board, &BoardControl::pre_trig) == samples);
    if (pre != 1)
        return pre;
    return cached_send(
        board, [samples](BoardMessage* m) { return primary_proto_build_set_pre_trig(m, samples, true); },
        [samples](BoardControl& c) { c.pre_trig = samples; });
}

int primary_phy_set_sample_count(int board, int buffer_size, int lead_in)
{
    const int samples = buffer_size + lead_in;
    std::printf("phy(%d): Set buffer size %d+%d, S=%d\n", board, buffer_size, lead_in,
                valid_slot(board) ? g_control[board].state.load() : -1);
    std::fflush(stdout);
    int pre = cached_precheck(board, valid_slot(board) && cached_value(board, &BoardControl::sample_count) == samples);
    if (pre != 1)
        return pre;
    return cached_send(
        board, [samples](BoardMessage* m) { return primary_proto_build_set_sample_count(m, uint32_t(samples)); },
        [samples](BoardControl& c) { c.sample_count = samples; });
}

int primary_phy_set_input_properties(int board, int range, int gain, int mode)
{
    bool unchanged = false;
    if (valid_slot(board)) {
        std::lock_guard<std::mutex> lock(g_control[board].mutex);
        const BoardControl& c = g_control[board];
        unchanged = c.input_range == range && c.input_gain == gain && c.input_mode == mode;
    }
    int pre = cached_precheck(board, unchanged);
    if (pre != 1)
        return pre;
    return cached_send(
        board,
        [=](BoardMessage* m) {
            return primary_proto_build_set_input_properties(m, uint8_t(range), uint8_t(gain), uint8_t(mode));
        },
        [=](BoardControl& c) {
            c.input_range = range;
            c.input_gain = gain;
            c.input_mode = mode;
        });
}

int primary_phy_set_relay(int board, int relay, int auto_off)
{
    int pre = cached_precheck(board, false);
    if (pre != 1)
        return pre;
    const bool on = relay != 0;
    int rc = cached_send(
        board, [=](BoardMessage* m) { return primary_proto_build_set_geophone_test_relay(m, on, auto_off != 0); },
        [on](BoardControl& c) { c.relay = on ? 1 : 0; });
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy(%d): Relays set %s\n", board, rc == 0 ? "ok" : "failed");
    return rc;
}

// ---- Uncached set-up ------------------------------------------------------------------------

namespace {

// Runs an uncached request; 0 also when it cannot be allocated.
int uncached(int board, const std::function<bool(BoardMessage*)>& build)
{
    int rc = transact(board, build);
    return rc == -1 ? 0 : rc;
}

} // namespace

int primary_phy_set_trig_input_mode(int board, int mode, int level)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set input trig mode - no trig board\n");
        return 0;
    }
    return uncached(board, [=](BoardMessage* m) {
        return primary_proto_build_set_trig_input_mode(m, uint8_t(mode), uint32_t(level));
    });
}

int primary_phy_set_trig_output_mode(int board, int on)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set output trig mode - no trig board\n");
        return 0;
    }
    return uncached(board, [=](BoardMessage* m) { return primary_proto_build_set_trig_output_mode(m, on ? 1 : 2); });
}

int primary_phy_set_aux_arm_mode(int board, int input_mode, int output_mode)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set aux arm mode - no trig board\n");
        return 0;
    }
    return uncached(board, [=](BoardMessage* m) {
        return primary_proto_build_set_aux_arm_mode(m, uint8_t(input_mode), uint8_t(output_mode));
    });
}

int primary_phy_set_noisy_trig(int board, int time1_ms, int time2_ms, int level)
{
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy(%d): Setting noisy trig, t1=%dms, t2=%dms, level=%d\n", board,
                time1_ms, time2_ms, level);
    return uncached(board, [=](BoardMessage* m) {
        return primary_proto_build_set_noisy_trig_level(m, uint32_t(time1_ms), uint32_t(time2_ms), uint32_t(level));
    });
}

// ---- Fan-out operations ---------------------------------------------------------------------

int primary_phy_set_arm_state(int state)
{
    state = state ? 1 : 0;
    const int count = g_count.load();
    const int trig = dml_get_trig_board();
    const bool one = valid_slot(trig) && trig < count;
    const int first = one ? trig : 0;
    const int last = one ? trig + 1 : count;
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: set_arm_state(%d) to %s\n", state, one ? "trigger board" : "all");
    if (state) {
        // A new arm is watched from here on; what the last one lost is forgotten.
        for (int b = 0; b < DML_BOARD_SLOTS; ++b) {
            g_arm_sent[b].store(b >= first && b < last);
            g_arm_shown[b].store(false);
            g_arm_failed[b].store(false);
            g_online_at_arm[b].store(b < count && primary_link_is_up(b));
        }
        g_arm_triggered.store(false);
        dml_set_arm_lost(0);
        g_arm_watch.store(ARM_ARMING);
    } else {
        // A disarm after a trigger keeps the connections watched until the shot's transfer ends,
        // and keeps what the arm lost for the shot; any other disarm ends the watch.
        const int was = g_arm_watch.load();
        const bool shot = (was == ARM_HELD || was == ARM_SHOT) &&
                          (g_arm_triggered.load() || dml_get_trig_status() != 0 || primary_phy_transfer_active());
        g_arm_watch.store(shot ? ARM_SHOT : ARM_UNWATCHED);
        if (!shot) {
            for (int b = 0; b < DML_BOARD_SLOTS; ++b)
                g_arm_failed[b].store(false);
            dml_set_arm_lost(0);
        }
    }

    bool all_answered = true;
    for (int b = first; b < last; ++b) {
        if (!send_arm(b, state)) {
            all_answered = false;
            if (state)
                g_arm_failed[b].store(true);
            break;
        }
        primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Arm %d sent to to %d\n", state, b);
    }

    int result = state;
    if (all_answered && count > 0) {
        // What the boards show. Armed: every board that was sent PROC_ARM, and every board known
        // to show the arm line, shows the arm. Disarmed: the trigger board's own bits (as the
        // status polls combine them), else the bits of every board that reported. A board whose
        // link is down has nothing to say and is not polled.
        bool confirmed = false;
        int reported_state = -1;  // what the last pass with a report showed
        std::vector<bool> must_show(size_t(count), false);
        if (state)
            for (int b = 0; b < count; ++b)
                must_show[size_t(b)] = g_arm_sent[b].load() || (primary_link_is_up(b) && g_shows_line[b].load());
        for (int pass = 0; pass < 32 && !confirmed; ++pass) {
            if (pass > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            uint32_t flags = 0;
            bool reported = false;
            bool all_shown = true;
            for (int b = 0; b < count; ++b) {
                if (!primary_link_is_up(b)) {
                    if (must_show[size_t(b)])
                        all_shown = false;
                    continue;
                }
                BoardControl& c = g_control[b];
                bool answered;
                {
                    std::lock_guard<std::mutex> lock(c.mutex);
                    answered = primary_phy_poll_status(&c);
                }
                const uint32_t word = answered ? primary_phy_status_word(b) : 0;
                if (must_show[size_t(b)] && (word & kArmBits) == 0)
                    all_shown = false;
                if (!answered)
                    continue;
                primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: %d reported back %08x\n", b, word);
                if (one && b != trig)
                    continue;
                flags |= word;
                reported = true;
            }
            if (state) {
                confirmed = all_shown;
                reported_state = reported ? ((flags & SECONDARY_ARM) ? 1 : 0) : reported_state;
            } else if (reported) {
                reported_state = (flags & SECONDARY_ARM) ? 1 : 0;
                confirmed = reported_state == state;
            }
        }
        if (!confirmed && state) {
            // A board that was to show the arm did not take it: the arm failed, and the boards
            // that took it are disarmed again.
            for (int b = 0; b < count; ++b) {
                if (!must_show[size_t(b)] || (primary_phy_status_word(b) & kArmBits) != 0)
                    continue;
                g_arm_failed[b].store(true);
                primary_log(LOG_MOD_CONTROL, LOG_WARNING, "phy(%d): the board did not take the arm\n", b);
            }
            for (int b = first; b < last; ++b)
                send_arm(b, 0);
            result = 0;
            primary_log(LOG_MOD_CONTROL, LOG_WARNING, "phy: arm state 1 not confirmed by the boards, taking 0\n");
        } else if (!confirmed) {
            // The boards did not show the requested state: report what they showed.
            result = reported_state < 0 ? 0 : reported_state;
            primary_log(LOG_MOD_CONTROL, LOG_WARNING,
                        "phy: arm state %d not confirmed by the boards, taking %d\n", state, result);
        }
    } else if (!all_answered) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "phy: couldn't set arm for all boards\n");
        for (int b = first; b < last; ++b)
            send_arm(b, 0);
        result = 0;
    }
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Arm set to %d\n", result);
    if (state && result) {
        // Every watched board holds the arm from now on (a board lost during the sequence has
        // already lost it).
        g_arm_watch.store(ARM_HELD);
    } else if (state) {
        // The arm failed: it is not watched, and what failed stays told until the next arm.
        g_arm_watch.store(ARM_UNWATCHED);
        dml_set_arm_lost(1);
    }
    dml_set_arm_state(result);
    return 0;
}

int primary_phy_set_sampling_state(int state)
{
    const int count = g_count.load();
    for (int b = 0; b < count; ++b) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: *** SEND SAMPLE %d:%s ***\n", b, state ? "ON" : "OFF");
        uncached(b, [state](BoardMessage* m) { return primary_proto_build_set_sampling_state(m, state != 0); });
    }
    dml_set_sampling_state(state ? 1 : 0);
    return count;
}

int primary_phy_set_power_save(int on)
{
    const int count = g_count.load();
    for (int b = 0; b < count; ++b) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: *** SEND POWER SAVE %d:%s ***\n", b, on ? "ON" : "OFF");
        uncached(b, [on](BoardMessage* m) { return primary_proto_build_set_power_save(m, on != 0); });
    }
    dml_set_power_save(on);
    return count;
}

int primary_phy_trig()
{
    if (dml_get_arm_state() == 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO | LOG_WARNING, "*** Trig not possible - not armed ***\n");
        return 0;
    }
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: *** SEND TRIG ***\n");
    const int count = g_count.load();
    const int trig = dml_get_trig_board();
    const bool one = valid_slot(trig) && trig < count;
    const int first = one ? trig : 0;
    const int last = one ? trig + 1 : count;
    bool all_answered = true;
    for (int b = first; b < last; ++b) {
        if (transact(b, primary_proto_build_trig) != 0) {
            primary_log(LOG_MOD_CONTROL, LOG_DEBUG | LOG_WARNING, "PHY: Failed sending to %d\n", b);
            all_answered = false;
        }
    }
    if (all_answered)
        g_arm_triggered.store(true);
    dml_set_trig_status(all_answered ? 1 : 0);
    return 0;
}

// ---- Tests and configuration ----------------------------------------------------------------

namespace {

// A test request whose answer is one u32.
int test_read_word(int board, const uint32_t* words, size_t n, uint32_t* value)
{
    if (!configured(board))
        return -3;
    std::unique_ptr<BoardRequest> answer;
    int rc = transact_answer(board, [=](BoardMessage* m) { return primary_proto_build_test(m, words, n); }, answer);
    if (rc != 0)
        return rc;
    if (answer_data(*answer, 4, 4) != 4)
        return -4;
    if (value)
        *value = board_get_u32(answer->message.payload + 1);
    return 0;
}

} // namespace

int primary_phy_test_get_dip_switch(int board, std::uint32_t* value)
{
    const uint32_t words[] = {BOARD_TEST_GET_DIP_SWITCH};
    return test_read_word(board, words, 1, value);
}

int primary_phy_test_get_register(int board, std::uint32_t reg, std::uint32_t* value)
{
    const uint32_t words[] = {BOARD_TEST_GET_REGISTER, reg};
    return test_read_word(board, words, 2, value);
}

int primary_phy_test_set_register(int board, std::uint32_t reg, std::uint32_t value)
{
    if (!configured(board))
        return -3;
    const uint32_t words[] = {BOARD_TEST_SET_REGISTER, reg, value};
    return transact(board, [&](BoardMessage* m) { return primary_proto_build_test(m, words, 3); });
}

int primary_phy_set_config(int board, const char* text, int length)
{
    if (!configured(board))
        return -3;
    if (length < 0 || length > BOARD_MAX_PAYLOAD || (length > 0 && !text))
        return -4;
    std::unique_ptr<BoardRequest> answer;
    int rc = transact_answer(
        board, [=](BoardMessage* m) { return primary_proto_build_set_config(m, text, size_t(length)); }, answer,
        BOARD_CONFIG_TIMEOUT_MS);
    if (rc != 0)
        return rc;
    // A board that refused the text has not stored it.
    return answer_data(*answer, 0, 0) == 0 ? 0 : -4;
}

int primary_phy_get_config(int board, char* buffer, int* capacity_length)
{
    if (!configured(board))
        return -3;
    if (!buffer || !capacity_length || *capacity_length <= 0 || *capacity_length > BOARD_MAX_PAYLOAD)
        return -4;
    std::unique_ptr<BoardRequest> answer;
    int rc = transact_answer(board, primary_proto_build_get_config, answer, BOARD_CONFIG_TIMEOUT_MS);
    if (rc != 0)
        return rc;
    // The text comes from the answer itself, whole up to the capacity.
    int len = answer_data(*answer, -1, -1);
    if (len < 0)
        return -4;
    int n = std::min(len, *capacity_length);
    std::memcpy(buffer, answer->message.payload + 1, size_t(n));
    *capacity_length = n;
    return 0;
}
