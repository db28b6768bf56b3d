// GET_SAMPLE_DATA: sets up the transfer of one shot from every configured board, waits for it
// and answers. While no board can deliver data, every answer is empty (the transfer could not
// be set up, or it brought no data); the processing and streaming of the channels comes with
// the data transfer from the boards.
#include "server/ps.h"

#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/primary_log.h"
#include "server/primary_phy.h"

namespace {

void SendEmptyAnswer(int sock)
{
    ClientMessageHeader header;
    header.command = GET_SAMPLE_DATA;
    header.length = 0;
    std::uint8_t head[ClientMessageHeader::SIZE];
    header.Encode(head);
    primary_log(LOG_MOD_PS, LOG_TRACE, "FD%02d -> cmd 0x%04x (%s) - %d octets\n", sock, GET_SAMPLE_DATA,
                ps_command_name(GET_SAMPLE_DATA), 0);
    ps_send_all(sock, head, sizeof head, "ps: Write header");
}

} // namespace

void ps_sample_stream(int sock)
{
    primary_log(LOG_MOD_PS, LOG_DEBUG, "* GET SAMPLE DATA *\n");
    int count = dml_get_board_count();
    int r = primary_phy_transfer_setup(count);
    if (r != 0) {
        if (r != -3) // another client's transfer is left to run
            primary_phy_transfer_stop();
        primary_log(LOG_MOD_PS, LOG_ERROR, "* DATA TRANSFER FAILED *\n");
        SendEmptyAnswer(sock);
        return;
    }
    primary_phy_transfer_start();
    primary_phy_transfer_wait();
    primary_log(LOG_MOD_PS, LOG_DEBUG, "* DATA TRANSFER DONE *\n");

    bool any_data = false;
    for (int b = 0; b < count; ++b) {
        const std::uint8_t* buffer = nullptr;
        std::uint32_t bytes = 0;
        if (primary_phy_transfer_result(b, &buffer, &bytes) == 0 && buffer && bytes > 0)
            any_data = true;
    }
    if (any_data)
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: board data cannot be processed yet, answer empty\n");
    primary_phy_transfer_stop();
    SendEmptyAnswer(sock);
}
