// GET_SAMPLE_DATA: the samples of one shot from every configured board, fetched through the data
// transfer, each channel offset-corrected, freed of its mean, filtered and silenced when bad,
// and streamed without the lead-in in logical channel order (the trigger board last).
#include "server/ps_stream.h"

#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/filter.h"
#include "server/primary.h"
#include "server/primary_log.h"
#include "server/primary_phy_transfer.h"
#include "server/ps.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/socket.h>

namespace {

std::int32_t saturate(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<std::int32_t>(v);
}

bool send_header(int sock, std::uint32_t length)
{
    primary_log(LOG_MOD_PS, LOG_TRACE, "FD%02d -> cmd 0x%04x (%s) - %u octets\n", sock, GET_SAMPLE_DATA,
                ps_command_name(GET_SAMPLE_DATA), length);
    return ps_send_header(sock, GET_SAMPLE_DATA, length);
}

// Bit i clear for each channel the board flagged bad.
std::uint32_t good_channel_mask(int board)
{
    std::uint32_t mask = 0xFFFFFFFFu;
    if (BoardRecord* r = dml_lock_board(board)) {
        std::uint32_t n = r->channel_flag_count < std::uint32_t(DML_BOARD_CHANNELS) ? r->channel_flag_count
                                                                                   : std::uint32_t(DML_BOARD_CHANNELS);
        for (std::uint32_t i = 0; i < n; ++i)
            if (r->channel_flags[i] & 1u)
                mask &= ~(1u << i);
        dml_unlock_board();
    }
    return mask;
}

} // namespace

void ps_correct_block(std::int32_t* block, std::size_t count, bool add_offset, std::int32_t offset, bool remove_mean)
{
    if (add_offset && offset != 0)
        for (std::size_t k = 0; k < count; ++k)
            block[k] = saturate(static_cast<long long>(block[k]) + offset);
    if (remove_mean && count > 0) {
        long long sum = 0;  // at most 2^31 x 485000 in size: exact, also as a double
        for (std::size_t k = 0; k < count; ++k)
            sum += block[k];
        const long long mean = static_cast<long long>(static_cast<double>(sum) / static_cast<double>(count) + 0.5);
        if (mean != 0)
            for (std::size_t k = 0; k < count; ++k)
                block[k] = saturate(static_cast<long long>(block[k]) - mean);
    }
}

bool ps_send_board_channels(int sock, int channels, int first_channel, const std::uint8_t* frames,
                            std::size_t frame_count, int lead_in, int sample_count, std::uint32_t good_mask)
{
    const int index = dml_get_sample_interval();
    const int interval = static_cast<int>(ps_interval_us(index));
    const float rate = interval > 0 ? 1000000.0f / static_cast<float>(interval) : 1.0f;
    std::printf("*** ix=%d, interval%d, rate=%f\n", index, interval, static_cast<double>(rate));
    std::fflush(stdout);
    filter_set_sample_rate(rate);

    if (lead_in < 0 || sample_count < 0 || channels < 0 || channels > TRANSFER_FRAME_SLOTS)
        return false;
    const std::size_t n = static_cast<std::size_t>(lead_in) + static_cast<std::size_t>(sample_count);
    if (!frames && n > 0)
        return false;
    if (frame_count < n) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: The board delivered %zu of %zu frames\n", frame_count, n);
        return false;
    }
    std::unique_ptr<std::int32_t[]> block(new (std::nothrow) std::int32_t[n > 0 ? n : 1]);
    if (!block) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: No memory for a channel block of %zu samples\n", n);
        return false;
    }
    const bool forward_bad = primary_settings().forward_bad_data != 0;
    const bool correct = dml_get_dc_correction() != 0;
    const bool remove_mean = dml_get_dc_removal() != 0;
    const int range = dml_get_input_range();
    const int gain = dml_get_input_gain();
    const std::size_t window_bytes = static_cast<std::size_t>(sample_count) * 4;
    for (int i = 0; i < channels; ++i) {
        std::int32_t* v = block.get();
        const std::uint8_t* slot = frames + 4 * i;
        for (std::size_t k = 0; k < n; ++k, slot += TRANSFER_FRAME_BYTES)
            v[k] = le::GetI32(slot);
        const std::int32_t offset =
            correct ? dml_get_calibration_offset(static_cast<unsigned>(first_channel + i), range, gain) : 0;
        ps_correct_block(v, n, correct, offset, remove_mean);
        filter_apply(v, static_cast<std::uint32_t>(n));
        if (!forward_bad && !(good_mask & (1u << i)))
            std::memset(v, 0, n * sizeof *v);
        std::int32_t* window = v + lead_in;
        if constexpr (std::endian::native == std::endian::big)
            for (int k = 0; k < sample_count; ++k)
                window[k] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(window[k])));
        primary_log(LOG_MOD_PS, LOG_DEBUG, "ps: flushing %d bytes\n", static_cast<int>(window_bytes));
        if (!ps_send_all(sock, window, window_bytes, "ps: Write payload"))
            return false;
    }
    return true;
}

void ps_sample_stream(int sock)
{
    primary_log(LOG_MOD_PS, LOG_DEBUG, "* GET SAMPLE DATA *\n");
    const int count = dml_get_board_count();
    int r = primary_phy_transfer_setup(count);
    if (r == 0 && !primary_phy_transfer_all_ready()) {
        // A board without data would leave the shot incomplete: nothing is received.
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: A board has no data for this shot\n");
        r = -1;
    }
    if (r != 0) {
        if (r != -3)  // another client's transfer is left to run
            primary_phy_transfer_stop();
        primary_log(LOG_MOD_PS, LOG_ERROR, "* DATA TRANSFER FAILED *\n");
        send_header(sock, 0);
        return;
    }
    primary_phy_transfer_start();
    primary_phy_transfer_wait();
    primary_log(LOG_MOD_PS, LOG_DEBUG, "* DATA TRANSFER DONE *\n");

    // The shape of the transfer that was set up, and each board's channel count read once, so
    // that the stream is exactly as long as its header says.
    int sample_count = 0, lead_in = 0;
    primary_phy_transfer_shape(&sample_count, &lead_in);
    int channels[DML_BOARD_SLOTS] = {0};
    unsigned long long total = 0;
    for (int b = 0; b < count; ++b) {
        channels[b] = dml_get_board_channels(b);
        const unsigned long long part = 4ull * static_cast<unsigned long long>(channels[b]) *
                                        static_cast<unsigned long long>(sample_count);
        total += part;
        primary_log(LOG_MOD_PS, LOG_DEBUG, "ps: Board %d length %llu, total %llu bytes\n", b, part, total);
    }
    if (total > 0xFFFFFFFFull) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: A shot of %llu bytes cannot be sent\n", total);
        primary_phy_transfer_stop();
        primary_log(LOG_MOD_PS, LOG_ERROR, "* DATA TRANSFER FAILED *\n");
        send_header(sock, 0);
        return;
    }
    if (!send_header(sock, static_cast<std::uint32_t>(total))) {
        primary_phy_transfer_stop();
        return;
    }

    int order[DML_BOARD_SLOTS];
    int n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int b = 0; b < count; ++b)
            if (dml_is_trig_board(b) == (pass == 1))
                order[n++] = b;
    bool failed = false;
    int first_channel = 0;
    for (int k = 0; k < n && !failed; ++k) {
        const int b = order[k];
        const std::uint8_t* frames = nullptr;
        std::uint32_t announced = 0;
        if (primary_phy_transfer_result(b, &frames, &announced) != 0) {
            failed = true;
            break;
        }
        // A board that sent more than it announced delivered nothing that can be trusted.
        std::size_t delivered = primary_phy_transfer_received(b) / TRANSFER_FRAME_BYTES;
        if (delivered > 0 && !primary_phy_transfer_board_whole(b)) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "ps: Board %d did not deliver its data whole\n", b);
            delivered = 0;
        }
        if (!ps_send_board_channels(sock, channels[b], first_channel, frames, delivered, lead_in, sample_count,
                                    good_channel_mask(b)))
            failed = true;
        first_channel += channels[b];
    }
    primary_phy_transfer_stop();
    if (failed) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: Sample stream aborted\n");
        const std::uint8_t mark = DATA_ABORT_MARK;
        if (send(sock, &mark, 1, MSG_OOB | MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
            // A client that takes nothing cannot be given the mark: the connection ends instead.
            primary_syserr("ps: Write abort mark");
            shutdown(sock, SHUT_RDWR);
        }
    }
}
