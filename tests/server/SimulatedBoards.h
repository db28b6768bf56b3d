// The start-up shared by the programs that run the server's board side against the board
// simulator in one process (own network namespace, the boards' fixed addresses and ports):
// two standard boards and a trigger board of four channels, the link and transaction layers
// for them, the quiet log those programs run with, and their end without destructors.
#pragma once

#include "PrimaryLogCapture.h"
#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy_control.h"
#include "server/primary_trx.h"
#include "sim/BoardSimulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarlo_test {

constexpr int kSimulatedBoards = 3;  // two standard boards, the trigger board last
constexpr unsigned kQuietLevelMask = LOG_ERROR | LOG_WARNING;

// The server's log lines while it lives; afterwards errors and warnings only again.
struct QuietLogCapture : PrimaryLogCapture {
    QuietLogCapture()
        : PrimaryLogCapture(kQuietLevelMask, 0xFFFFFFFF)
    {
    }
};

// The server's threads run for the life of the process and are never joined: the test program
// ends, after GoogleTest has reported, without running the destructors of what they still use.
// Registered with std::atexit.
inline void EndWithoutDestructors()
{
    std::fflush(nullptr);
    std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
}

// Starts the simulator (records of at most 0.2 s) and connects the link and transaction layers
// to its boards; the state model must be initialised first. *sim receives the simulator, which
// stays up for the life of the process. Use under ASSERT_NO_FATAL_FAILURE.
inline void StartSimulatorAndLink(boardsim::BoardSimulator** sim)
{
    boardsim::SimOptions options;
    std::string error;
    ASSERT_TRUE(boardsim::parseBoardList("std,std,trig:4", options.boards, &error)) << error;
    options.maxRecordSeconds = 0.2;
    *sim = new boardsim::BoardSimulator(options);
    ASSERT_TRUE((*sim)->start(&error)) << error;
    BoardAddress table[LINK_SLOTS] = {};
    for (int b = 0; b < LINK_SLOTS; ++b) {
        std::snprintf(table[b].address, sizeof table[b].address, "127.0.0.%d", b + 2);
        table[b].control_port = BOARD_CONTROL_PORT;
        table[b].data_port = BOARD_DATA_PORT;
    }
    dml_set_board_count(kSimulatedBoards);
    primary_link_init(table, kSimulatedBoards);
    primary_trx_init();
}

// Every board running under board control with its link up.
inline bool AllBoardsOnline()
{
    for (int b = 0; b < kSimulatedBoards; ++b)
        if (primary_phy_control(b)->state.load() != PHY_RUNNING || !primary_link_is_up(b))
            return false;
    return true;
}

}  // namespace quarlo_test
