// primary, the acquisition server: reads primary.ini and the command line, starts every part
// of the server in a fixed order and then runs until SIGINT or SIGTERM ends it (or it is killed).
#include "server/dml.h"
#include "server/filter.h"
#include "server/gps.h"
#include "server/mainboard.h"
#include "server/primary.h"
#include "server/primary_link.h"
#include "server/primary_log.h"
#include "server/primary_phy.h"
#include "server/primary_trx.h"
#include "server/ps.h"

#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Ctrl+C and kill end the server, also when it was started with SIGINT ignored (as a
    // non-interactive shell starts a background command): both are taken by the main thread
    // alone, blocked in every other thread from here on.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    // The start-up report must reach a pipe at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    primary_log_set_stream(stdout);

    dml_init();
    StartupSettings& settings = primary_settings();
    primary_read_ini();
    primary_apply_arguments(argc, argv, settings);
    primary_log_set_masks(settings.level_mask, settings.module_mask);
    primary_report_settings(settings, stdout);

    if (!settings.log_file.empty()) {
        std::printf("Logging to %s\n", settings.log_file.c_str());
        if (std::FILE* log = std::fopen(settings.log_file.c_str(), "w")) {
            std::setvbuf(log, nullptr, _IOLBF, 0);
            primary_log_set_stream(log);
        }
        settings.log_file.clear();
    }

    ps_set_gps_available(gps_connect() != 0);
    mainboard_init();

    dml_set_board_count(settings.board_count);
    primary_link_set_down_handler(primary_phy_link_down);
    primary_link_init(settings.boards, settings.board_count);

    primary_step("Filter init");
    filter_init();
    primary_step("TRX init");
    primary_trx_init();
    primary_step("Server init");
    if (ps_start() != 0) {
        std::printf("Error: can't serve clients on 127.0.0.1:%d, exiting\n", PS_PORT);
        return EXIT_FAILURE;
    }
    primary_step("PHY init");
    primary_phy_init();
    primary_step("Started");

    int sig = 0;
    while (sigwait(&stop, &sig) != 0) {
    }
    std::printf("primary: stopped by %s\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    // The threads are still at work: the process ends without running destructors under them.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
