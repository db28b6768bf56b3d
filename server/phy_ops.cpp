// Board operations while no board can be reached: every request to a board fails as "not
// connected" (-7), and the operations keep the state model in step exactly as they do when the
// boards answer. Board control (connect, initialise, poll) and the data transfer replace this
// file; the header primary_phy.h stays.
#include "server/primary_phy.h"

#include "server/dml.h"
#include "server/primary_log.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr int NOT_CONNECTED = -7;

// Sending one request to a board: no board is connected.
int send_to_board(int /*board*/) { return NOT_CONNECTED; }

bool valid_slot(int board) { return board >= 0 && board < DML_BOARD_SLOTS; }
bool configured(int board) { return board >= 0 && board < dml_get_board_count(); }

// A cached push: the board must be connected and initialised.
int cached_push(int board)
{
    if (!valid_slot(board))
        return -2;
    return NOT_CONNECTED;
}

std::mutex g_transfer_mutex;
int g_transfer_state = TRANSFER_IDLE;
int g_transfer_count = 0;

} // namespace

int primary_phy_init()
{
    int count = dml_get_board_count();
    return count > DML_BOARD_SLOTS ? DML_BOARD_SLOTS : count;
}

void primary_phy_link_down(int /*board*/) {}

int primary_phy_set_sample_interval(int board, int /*index*/) { return cached_push(board); }
int primary_phy_set_pre_trig(int board, int /*delay*/, int /*lead_in*/) { return cached_push(board); }

int primary_phy_set_sample_count(int board, int buffer_size, int lead_in)
{
    if (!valid_slot(board))
        return -2;
    std::printf("phy(%d): Set buffer size %d+%d, S=%d\n", board, buffer_size, lead_in, 0);
    std::fflush(stdout);
    return NOT_CONNECTED;
}

int primary_phy_set_input_properties(int board, int /*range*/, int /*gain*/, int /*mode*/)
{
    return cached_push(board);
}

int primary_phy_set_relay(int board, int /*relay*/, int /*auto_off*/)
{
    int r = cached_push(board);
    if (r != -2)
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy(%d): Relays set %s\n", board, "failed");
    return r;
}

int primary_phy_set_trig_input_mode(int board, int /*mode*/, int /*level*/)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set input trig mode - no trig board\n");
        return 0;
    }
    return send_to_board(board);
}

int primary_phy_set_trig_output_mode(int board, int /*on*/)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set output trig mode - no trig board\n");
        return 0;
    }
    return send_to_board(board);
}

int primary_phy_set_aux_arm_mode(int board, int /*input_mode*/, int /*output_mode*/)
{
    if (board < 0) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Can't set aux arm mode - no trig board\n");
        return 0;
    }
    return send_to_board(board);
}

int primary_phy_set_noisy_trig(int board, int time1_ms, int time2_ms, int level)
{
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy(%d): Setting noisy trig, t1=%dms, t2=%dms, level=%d\n",
                board, time1_ms, time2_ms, level);
    return send_to_board(board);
}

int primary_phy_set_arm_state(int state)
{
    int trig_board = dml_get_trig_board();
    int count = dml_get_board_count();
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: set_arm_state(%d) to %s\n", state,
                trig_board >= 0 ? "trigger board" : "all");
    int first = trig_board >= 0 ? trig_board : 0;
    int last = trig_board >= 0 ? trig_board + 1 : count;
    bool failed = false;
    for (int b = first; b < last && !failed; ++b) {
        if (send_to_board(b) != 0)
            failed = true;
        else
            primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Arm %d sent to to %d\n", state, b);
    }
    int result = state;
    if (failed) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "phy: couldn't set arm for all boards\n");
        for (int b = first; b < last; ++b)
            send_to_board(b);
        result = 0;
    }
    // With no board addressed there is nothing to poll: the requested state stands.
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG, "phy: Arm set to %d\n", result);
    dml_set_arm_state(result);
    return 0;
}

int primary_phy_set_sampling_state(int state)
{
    int count = dml_get_board_count();
    for (int b = 0; b < count; ++b) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: *** SEND SAMPLE %d:%s ***\n", b,
                    state ? "ON" : "OFF");
        send_to_board(b);
    }
    dml_set_sampling_state(state);
    return count;
}

int primary_phy_set_power_save(int on)
{
    int count = dml_get_board_count();
    for (int b = 0; b < count; ++b) {
        primary_log(LOG_MOD_CONTROL, LOG_INFO, "primary_phy: *** SEND POWER SAVE %d:%s ***\n", b,
                    on ? "ON" : "OFF");
        send_to_board(b);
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
    int trig_board = dml_get_trig_board();
    int first = trig_board >= 0 ? trig_board : 0;
    int last = trig_board >= 0 ? trig_board + 1 : dml_get_board_count();
    bool all_answered = true;
    for (int b = first; b < last; ++b) {
        if (send_to_board(b) != 0) {
            primary_log(LOG_MOD_CONTROL, LOG_DEBUG | LOG_WARNING, "PHY: Failed sending to %d\n", b);
            all_answered = false;
        }
    }
    dml_set_trig_status(all_answered ? 1 : 0);
    return 0;
}

int primary_phy_test_get_dip_switch(int board, std::uint32_t* /*value*/)
{
    return configured(board) ? send_to_board(board) : -3;
}

int primary_phy_test_get_register(int board, std::uint32_t /*reg*/, std::uint32_t* /*value*/)
{
    return configured(board) ? send_to_board(board) : -3;
}

int primary_phy_test_set_register(int board, std::uint32_t /*reg*/, std::uint32_t /*value*/)
{
    return configured(board) ? send_to_board(board) : -3;
}

int primary_phy_set_config(int board, const char* /*text*/, int length)
{
    if (length < 0 || length > 60000)
        return -4;
    return configured(board) ? send_to_board(board) : -3;
}

int primary_phy_get_config(int board, char* buffer, int* capacity_length)
{
    if (!buffer || !capacity_length || *capacity_length <= 0 || *capacity_length > 60000)
        return -4;
    return configured(board) ? send_to_board(board) : -3;
}

// No board has a data connection: a transfer set up for boards 0..count-1 has nobody taking
// part, so it completes at once with no data.
int primary_phy_transfer_setup(int count)
{
    if (count < 0 || count > DML_BOARD_SLOTS) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Invalid secondary count.\n");
        return -2;
    }
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    if (g_transfer_state != TRANSFER_IDLE) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Transfer already in progress.\n");
        return -3;
    }
    for (int b = 0; b < count; ++b)
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Couldn't connect to secondary %d\n", b);
    g_transfer_count = count;
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: Transfer setup OK\n");
    g_transfer_state = TRANSFER_SET_UP;
    return 0;
}

int primary_phy_transfer_start()
{
    primary_log(LOG_MOD_CONTROL, LOG_INFO, "phy: About to start a data transfer\n");
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    if (g_transfer_state != TRANSFER_SET_UP) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Transfer not setup properly.\n");
        return -1;
    }
    g_transfer_state = TRANSFER_COMPLETED; // nothing to receive
    return 0;
}

int primary_phy_transfer_wait()
{
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    if (g_transfer_state < TRANSFER_RUNNING) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Data transfer not started.\n");
        return -1;
    }
    return 0;
}

int primary_phy_transfer_result(int board, const std::uint8_t** buffer, std::uint32_t* bytes)
{
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    if (g_transfer_state != TRANSFER_COMPLETED && g_transfer_state != TRANSFER_FAILED) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Data transfer has not completed.\n");
        return -3;
    }
    if (board < 0 || board >= g_transfer_count) {
        primary_log(LOG_MOD_CONTROL, LOG_ERROR, "primary_phy: Invalid secondary.\n");
        return -2;
    }
    if (buffer)
        *buffer = nullptr;
    if (bytes)
        *bytes = 0;
    return 0;
}

int primary_phy_transfer_stop()
{
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    g_transfer_state = TRANSFER_IDLE;
    primary_log(LOG_MOD_CONTROL, LOG_DEBUG | LOG_WARNING, "primary_phy: Transfer stopped.\n");
    return 0;
}

int primary_phy_transfer_state()
{
    std::lock_guard<std::mutex> lock(g_transfer_mutex);
    return g_transfer_state;
}
