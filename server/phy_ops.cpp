// Data transfer while no board takes part: a transfer set up for boards 0..count-1 completes at
// once with no data. The board transfer itself replaces this file; the header primary_phy.h
// stays. (Board control and the board operations are in primary_phy.cpp.)
#include "server/primary_phy.h"

#include "server/dml.h"
#include "server/primary_log.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_transfer_mutex;
int g_transfer_state = TRANSFER_IDLE;
int g_transfer_count = 0;

} // namespace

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
