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
#include "server/primary_buffer.h"
#include "server/primary_log.h"
#include "server/primary_phy_transfer.h"
#include "server/ps.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

// The channels of the boards are processed in groups of up to four channel blocks, filtered side
// by side, by a few worker threads into a small ring of slots while the requesting client's
// thread sends the groups in stream order, each as soon as it is ready. The slots and the workers
// are kept from one stream to the next.
constexpr int kGroupChannels = 4;
constexpr int kMaxWorkers = 4;  // with one slot more than workers

// Workers for the processors there are, leaving one for the sending thread and one for the
// rest of the server.
int worker_count()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, kMaxWorkers);
}

// A group of channels of one board, or the place where the stream must fail (a board whose data
// cannot be had).
struct Group {
    bool broken = false;
    const std::uint8_t* frames = nullptr;  // the board's frames
    int first_slot = 0;                    // board channel of the first block
    int lanes = 0;                         // blocks in the group
    int first_channel = 0;                 // logical channel of the first block
    std::uint32_t good_mask = 0xFFFFFFFFu; // of the board
};

struct StreamWork {
    std::mutex run;  // one stream at a time uses the slots and the workers
    std::mutex mutex;
    std::condition_variable cond;
    bool started = false;
    int slots = 0;  // workers + 1, once the workers run
    // Slot memory: slots x kGroupChannels blocks of `capacity` values each, touched.
    KeptBuffer memory;
    std::size_t capacity = 0;
    // The stream under way (guarded by mutex).
    const std::vector<Group>* groups = nullptr;
    std::size_t block = 0;       // lead-in plus sample count
    std::size_t next = 0;        // the next group a worker takes
    std::size_t released = 0;    // groups sent; their slots are free
    long ready[kMaxWorkers + 1] = {};  // the group each slot holds, ready to send (-1 none)
    int inside = 0;              // workers that took a group and have not finished with it
    bool active = false;
    bool abort = false;

    std::int32_t* lane(int slot, int l) const
    {
        return reinterpret_cast<std::int32_t*>(memory.data()) +
               (std::size_t(slot) * kGroupChannels + std::size_t(l)) * capacity;
    }
};

StreamWork& g_work = *new StreamWork;  // the workers wait on it for the life of the process

// The blocks of one group: samples taken from the frames, offset and mean corrected, filtered and
// silenced when bad, exactly as each channel alone.
void process_group(const Group& g, std::int32_t* const* blocks, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* slot = g.frames + k * TRANSFER_FRAME_BYTES + 4 * std::size_t(g.first_slot);
        for (int l = 0; l < g.lanes; ++l)
            blocks[l][k] = le::GetI32(slot + 4 * l);
    }
    const bool forward_bad = primary_settings().forward_bad_data != 0;
    const bool correct = dml_get_dc_correction() != 0;
    const bool remove_mean = dml_get_dc_removal() != 0;
    const int range = dml_get_input_range();
    const int gain = dml_get_input_gain();
    std::int32_t* filtered[kGroupChannels];
    int count = 0;
    for (int l = 0; l < g.lanes; ++l) {
        if (!forward_bad && !(g.good_mask & (1u << (g.first_slot + l)))) {
            std::memset(blocks[l], 0, n * sizeof(std::int32_t));
            continue;
        }
        const std::int32_t offset =
            correct ? dml_get_calibration_offset(static_cast<unsigned>(g.first_channel + l), range, gain) : 0;
        ps_correct_block(blocks[l], n, correct, offset, remove_mean);
        filtered[count++] = blocks[l];
    }
    filter_apply_blocks(filter_plan(), filtered, count, static_cast<std::uint32_t>(n));
}

void worker()
{
    StreamWork& w = g_work;
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.cond.wait(lock, [&w] { return w.active && !w.abort && w.next < w.groups->size(); });
        const std::size_t g = w.next++;
        ++w.inside;
        w.cond.wait(lock, [&w, g] { return w.abort || g < w.released + std::size_t(w.slots); });
        if (!w.abort) {
            const int slot = int(g % std::size_t(w.slots));
            const Group group = (*w.groups)[g];
            const std::size_t n = w.block;
            std::int32_t* blocks[kGroupChannels];
            for (int l = 0; l < kGroupChannels; ++l)
                blocks[l] = w.lane(slot, l);
            lock.unlock();
            if (!group.broken)
                process_group(group, blocks, n);
            lock.lock();
            w.ready[slot] = long(g);
        }
        --w.inside;
        w.cond.notify_all();
    }
}

// Slots for blocks of n values, every page touched, and the workers; the caller holds `run`.
bool reserve_work(std::size_t n)
{
    StreamWork& w = g_work;
    if (!w.started) {
        try {
            const int workers = worker_count();
            {
                std::lock_guard<std::mutex> lock(w.mutex);
                w.slots = workers + 1;
            }
            for (int i = 0; i < workers; ++i)
                std::thread(worker).detach();
            w.started = true;
        } catch (const std::system_error&) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "ps: can't start the stream's worker threads\n");
            return false;
        }
    }
    if (w.capacity >= n && w.memory.data())
        return true;
    const std::size_t values = std::size_t(w.slots) * kGroupChannels * std::max<std::size_t>(n, 1);
    std::lock_guard<std::mutex> lock(w.mutex);
    w.capacity = 0;
    if (!w.memory.reserve(values * sizeof(std::int32_t))) {
        primary_log(LOG_MOD_PS, LOG_ERROR, "ps: No memory for channel blocks of %zu samples\n", n);
        return false;
    }
    w.capacity = std::max<std::size_t>(n, 1);
    return true;
}

// Sends the window of every channel of the groups in order; false when the stream must stop (a
// broken board, a failed write, or, asked before the last bytes, a board that sent more than it
// announced).
bool send_groups(int sock, const std::vector<Group>& groups, int lead_in, int sample_count, bool check_before_last)
{
    StreamWork& w = g_work;
    std::lock_guard<std::mutex> run(w.run);
    const std::size_t n = std::size_t(lead_in) + std::size_t(sample_count);
    if (!reserve_work(n))
        return false;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.groups = &groups;
        w.block = n;
        w.next = w.released = 0;
        for (long& r : w.ready)
            r = -1;
        w.abort = false;
        w.active = true;
    }
    w.cond.notify_all();
    const std::size_t window_bytes = std::size_t(sample_count) * 4;
    bool ok = true;
    for (std::size_t g = 0; g < groups.size() && ok; ++g) {
        const int slot = int(g % std::size_t(w.slots));
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.cond.wait(lock, [&w, slot, g] { return w.ready[slot] == long(g); });
        }
        if (groups[g].broken) {
            ok = false;
            break;
        }
        for (int l = 0; l < groups[g].lanes && ok; ++l) {
            std::int32_t* window = w.lane(slot, l) + lead_in;
            if constexpr (std::endian::native == std::endian::big)
                for (int k = 0; k < sample_count; ++k)
                    window[k] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(window[k])));
            if (check_before_last && g + 1 == groups.size() && l + 1 == groups[g].lanes &&
                !primary_phy_transfer_still_clean()) {
                ok = false;
                break;
            }
            primary_log(LOG_MOD_PS, LOG_DEBUG, "ps: flushing %d bytes\n", static_cast<int>(window_bytes));
            ok = ps_send_all(sock, window, window_bytes, "ps: Write payload");
        }
        std::lock_guard<std::mutex> lock(w.mutex);
        w.ready[slot] = -1;
        w.released = g + 1;
        w.cond.notify_all();
    }
    // The workers are out of the frames and the slots before the transfer may be stopped.
    std::unique_lock<std::mutex> lock(w.mutex);
    w.abort = true;
    w.cond.notify_all();
    w.cond.wait(lock, [&w] { return w.inside == 0; });
    w.active = false;
    w.groups = nullptr;
    return ok;
}

// The groups of one board's channels; false when the board's data cannot be used at all.
bool board_groups(std::vector<Group>& groups, int channels, int first_channel, const std::uint8_t* frames,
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
    for (int first = 0; first < channels; first += kGroupChannels) {
        Group g;
        g.frames = frames;
        g.first_slot = first;
        g.lanes = std::min(kGroupChannels, channels - first);
        g.first_channel = first_channel + first;
        g.good_mask = good_mask;
        groups.push_back(g);
    }
    return true;
}

} // namespace

void ps_stream_prepare(std::size_t block)
{
    std::lock_guard<std::mutex> run(g_work.run);  // after a stream that runs
    reserve_work(block);
}

namespace {

// The preparation of a shot's memory runs on a thread of its own: the set-up is answered at
// once, and a fetch that comes before the preparation has ended waits for it.
struct ShotPreparation {
    std::mutex mutex;
    std::condition_variable cond;
    bool started = false;
    bool pending = false;
    int board_count = 0;
    std::size_t block = 0;
};

ShotPreparation& g_preparation = *new ShotPreparation;  // its thread lives for the process

void prepare_shots()
{
    ShotPreparation& p = g_preparation;
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.cond.wait(lock, [&p] { return p.pending; });
        p.pending = false;
        const int count = p.board_count;
        const std::size_t block = p.block;
        lock.unlock();
        primary_phy_transfer_prepare(count);
        ps_stream_prepare(block);
        lock.lock();
    }
}

} // namespace

void ps_prepare_shot(int board_count, std::size_t block)
{
    if (board_count <= 0)
        return;  // no board, no samples to fetch
    ShotPreparation& p = g_preparation;
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.started) {
        try {
            std::thread(prepare_shots).detach();
            p.started = true;
        } catch (const std::system_error&) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "ps: can't start the preparation thread\n");
            return;  // each fetch then sizes its own memory
        }
    }
    p.pending = true;
    p.board_count = board_count;
    p.block = block;
    p.cond.notify_all();
}

bool ps_send_board_channels(int sock, int channels, int first_channel, const std::uint8_t* frames,
                            std::size_t frame_count, int lead_in, int sample_count, std::uint32_t good_mask)
{
    std::vector<Group> groups;
    if (!board_groups(groups, channels, first_channel, frames, frame_count, lead_in, sample_count, good_mask))
        return false;
    return send_groups(sock, groups, lead_in, sample_count, false);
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
    // Every board's groups in stream order, up to a board whose data cannot be had.
    std::vector<Group> groups;
    int first_channel = 0;
    for (int k = 0; k < n; ++k) {
        const int b = order[k];
        const std::uint8_t* frames = nullptr;
        std::uint32_t announced = 0;
        bool usable = primary_phy_transfer_result(b, &frames, &announced) == 0;
        std::size_t delivered = usable ? primary_phy_transfer_received(b) / TRANSFER_FRAME_BYTES : 0;
        // A board that sent more than it announced delivered nothing that can be trusted.
        if (usable && delivered > 0 && !primary_phy_transfer_board_whole(b)) {
            primary_log(LOG_MOD_PS, LOG_ERROR, "ps: Board %d did not deliver its data whole\n", b);
            delivered = 0;
        }
        if (usable)
            usable = board_groups(groups, channels[b], first_channel, frames, delivered, lead_in, sample_count,
                                  good_channel_mask(b));
        if (!usable) {
            Group broken;
            broken.broken = true;
            groups.push_back(broken);
            break;
        }
        first_channel += channels[b];
    }
    const bool failed = !send_groups(sock, groups, lead_in, sample_count, true);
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
