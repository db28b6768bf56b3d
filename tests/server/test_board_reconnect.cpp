// Board control against a board that accepts its control connection and closes it at once: the
// server keeps trying, but with a back-off (a few connects a second at most) and a few log lines,
// not a connect loop that keeps a core busy.
#include "server/dml.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy_control.h"
#include "server/primary_trx.h"

#include "SimulatedBoards.h"

#include "support/SocketIo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

TEST(BoardReconnect, BoardClosingAtOnceIsRetriedWithBackOff)
{
    std::atexit(quarlo_test::EndWithoutDestructors);  // the control thread lives on
    int port = 0;
    const int listener = quarlo_test::ListenLoopback(16, &port);
    ASSERT_GE(listener, 0);
    std::atomic<int> connects{0};
    std::thread([listener, &connects] {
        for (;;) {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0) {
                ++connects;
                close(fd);
            }
        }
    }).detach();

    quarlo_test::PrimaryLogCapture log(LOG_ERROR, 0xFFFFFFFF);
    dml_init();
    BoardAddress table[LINK_SLOTS] = {};
    for (BoardAddress& a : table) {
        std::snprintf(a.address, sizeof a.address, "127.0.0.1");
        a.control_port = a.data_port = port;
    }
    dml_set_board_count(1);
    primary_link_init(table, 1);
    primary_trx_init();
    ASSERT_EQ(primary_phy_init(), 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(primary_phy_first_wait_ms(0)));
    const int before = connects.load();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const int during = connects.load() - before;
    EXPECT_GE(during, 2) << "the board is still tried";
    EXPECT_LE(during, 10) << "connects in 3 s";
    std::istringstream lines(log.text());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        ++count;
    EXPECT_LE(count, 40) << log.text();
}

}  // namespace
