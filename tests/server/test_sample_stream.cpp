// The channels of one board as the sample stream sends them: slots taken from the frames, the
// calibrated offset and the mean removed in 64 bits and saturated, the filters run over lead-in
// and window together, bad channels silenced unless forwarded, the lead-in dropped, partial
// writes continued and nothing read beyond the frames a board delivered.
#include "server/dml.h"
#include "server/filter.h"
#include "server/primary.h"
#include "server/primary_log.h"
#include "server/ps_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    std::vector<int32_t> in;
    bool add_offset;
    int32_t offset;
    bool remove_mean;
    std::vector<int32_t> out;
};

TEST(CorrectBlock, OffsetAndMeanIn64BitsSaturated)
{
    const Case cases[] = {
        // Mean 10.5 subtracts 11, mean -10.5 subtracts -10, mean -2.7 subtracts -2.
        {{10, 11}, false, 0, true, {-1, 0}},
        {{-10, -11}, false, 0, true, {0, -1}},
        {{-2, -3, -3}, false, 0, true, {0, -1, -1}},
        // The offset alone; saturated at both ends instead of wrapping.
        {{1, INT_MAX - 5, INT_MIN + 5}, true, 10, false, {11, INT_MAX, INT_MIN + 15}},
        {{INT_MIN + 5, 0}, true, -10, false, {INT_MIN, -10}},
        // Offset and mean: the added offset goes again with the mean, up to its rounding (the
        // mean -2050 + 0.5 truncates to -2049).
        {{100, 200, 300}, true, -2250, true, {-101, -1, 99}},
        // A mean far from a value: that difference saturates instead of wrapping.
        {{INT_MAX, INT_MAX, INT_MIN}, false, 0, true, {1431655765, 1431655765, INT_MIN}},
        {{INT_MIN, INT_MIN, INT_MAX}, false, 0, true, {-1431655766, -1431655766, INT_MAX}},
        // Switched off: untouched.
        {{7, -7}, false, 1000, false, {7, -7}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> v = c.in;
        ps_correct_block(v.data(), v.size(), c.add_offset, c.offset, c.remove_mean);
        EXPECT_EQ(v, c.out) << "first value " << c.in[0] << ", offset " << c.offset;
    }
}

constexpr int kLeadIn = 50;
constexpr int kSamples = 200;
constexpr int kFrames = kLeadIn + kSamples;

// A value that tells board channel, frame and slot apart.
int32_t sample(int channel, int frame) { return int32_t(1000 * channel + frame - 30) * (channel % 2 ? -1 : 1); }

std::vector<uint8_t> make_frames(int frames)
{
    std::vector<uint8_t> bytes(size_t(frames) * 48);
    for (int k = 0; k < frames; ++k)
        for (int ch = 0; ch < 12; ++ch) {
            uint32_t v = uint32_t(sample(ch, k));
            for (int i = 0; i < 4; ++i)
                bytes[size_t(k) * 48 + size_t(ch) * 4 + size_t(i)] = uint8_t(v >> (8 * i));
        }
    return bytes;
}

// Reads everything the other end sends until it closes.
std::vector<int32_t> read_all(int fd, size_t chunk = 65536)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buf(chunk);
    for (;;) {
        ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buf.begin(), buf.begin() + n);
    }
    std::vector<int32_t> values(bytes.size() / 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                            uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
    return values;
}

class BoardChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        primary_log_set_masks(LOG_ERROR, 0xFFFFFFFF);
        dml_init();
        // Board 0 a standard board of 12 channels, so that logical channels 0..11 are its own.
        if (BoardRecord* r = dml_lock_board(0)) {
            r->variant = BOARD_TYPE_STANDARD;
            r->channel_count = 12;
            dml_unlock_board();
        }
        dml_set_sample_interval(5);  // 1000 us
        dml_set_dc_correction(0);
        dml_set_dc_removal(0);
        filter_set_hp_enable(0);
        filter_set_notch_enable(0);
        primary_settings().forward_bad_data = 0;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    }
    void TearDown() override
    {
        for (int fd : fds_)
            if (fd >= 0)
                close(fd);
    }

    // Sends the channels from frames and returns what arrived, and the result.
    std::vector<int32_t> send(int channels, int first, const std::vector<uint8_t>& frames, uint32_t good_mask,
                              bool* result, size_t frame_count = kFrames)
    {
        std::vector<int32_t> got;
        std::thread reader([&] { got = read_all(fds_[1]); });
        *result = ps_send_board_channels(fds_[0], channels, first, frames.data(), frame_count, kLeadIn, kSamples,
                                         good_mask);
        shutdown(fds_[0], SHUT_WR);
        reader.join();
        return got;
    }

    int fds_[2] = {-1, -1};
};

TEST_F(BoardChannels, WindowOfEachChannelInOrderWithoutTheLeadIn)
{
    std::vector<uint8_t> frames = make_frames(kFrames);
    bool ok = false;
    std::vector<int32_t> got = send(4, 0, frames, 0xFFFFFFFFu, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(got.size(), size_t(4 * kSamples));
    for (int ch = 0; ch < 4; ++ch)
        for (int k = 0; k < kSamples; ++k)
            ASSERT_EQ(got[size_t(ch * kSamples + k)], sample(ch, kLeadIn + k)) << "channel " << ch << " sample " << k;
}

TEST_F(BoardChannels, BadChannelSilencedUnlessForwarded)
{
    std::vector<uint8_t> frames = make_frames(kFrames);
    const uint32_t mask = ~(1u << 2);
    for (int forward : {0, 1}) {
        primary_settings().forward_bad_data = forward;
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        std::swap(fds, fds_);
        close(fds[0]);
        close(fds[1]);
        bool ok = false;
        std::vector<int32_t> got = send(3, 0, frames, mask, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(got.size(), size_t(3 * kSamples));
        for (int k = 0; k < kSamples; ++k) {
            EXPECT_EQ(got[size_t(2 * kSamples + k)], forward ? sample(2, kLeadIn + k) : 0);
            EXPECT_EQ(got[size_t(1 * kSamples + k)], sample(1, kLeadIn + k));
        }
    }
}

// Offset correction takes the calibration of the board's logical channels (first channel + i)
// for the input range and gain in force; mean removal runs over lead-in and window.
TEST_F(BoardChannels, OffsetOfTheLogicalChannelAndMeanOverTheWholeBlock)
{
    dml_set_input_range(1);
    dml_set_input_gain(2);
    dml_set_calibration_offset(5, 1, 2, 70000);
    dml_set_calibration_offset(5, 0, 0, 1);  // another range and gain: not used
    dml_set_dc_correction(1);
    std::vector<uint8_t> frames = make_frames(kFrames);
    bool ok = false;
    std::vector<int32_t> got = send(2, 4, frames, 0xFFFFFFFFu, &ok);  // logical channels 4 and 5
    ASSERT_TRUE(ok);
    ASSERT_EQ(got.size(), size_t(2 * kSamples));
    for (int k = 0; k < kSamples; ++k) {
        EXPECT_EQ(got[size_t(k)], sample(0, kLeadIn + k));
        EXPECT_EQ(got[size_t(kSamples + k)], sample(1, kLeadIn + k) + 70000);
    }

    dml_set_dc_removal(1);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::swap(fds, fds_);
    close(fds[0]);
    close(fds[1]);
    got = send(2, 4, frames, 0xFFFFFFFFu, &ok);
    ASSERT_TRUE(ok);
    // Channel 1 holds -(1000 + k - 30) for k = 0..249: mean over all 250 frames -1094.5, so
    // -1094 is subtracted (the offset went with the mean).
    for (int k = 0; k < kSamples; ++k)
        EXPECT_EQ(got[size_t(kSamples + k)], sample(1, kLeadIn + k) + 1094);
}

// The filters run over the lead-in and the window together, from rest for every channel.
TEST_F(BoardChannels, FiltersRunOverLeadInAndWindow)
{
    filter_set_hp_slope(24);
    filter_set_hp_cutoff(30);
    filter_set_hp_enable(1);
    filter_set_notch_frequency(50);
    filter_set_notch_enable(1);
    std::vector<uint8_t> frames = make_frames(kFrames);
    bool ok = false;
    std::vector<int32_t> got = send(2, 0, frames, 0xFFFFFFFFu, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(got.size(), size_t(2 * kSamples));
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<int32_t> block(kFrames);
        for (int k = 0; k < kFrames; ++k)
            block[size_t(k)] = sample(ch, k);
        std::vector<int32_t> hp(kFrames), both(kFrames);
        filter_hp(block.data(), hp.data(), kFrames, 1000, 0, 30);
        filter_notch(hp.data(), both.data(), kFrames, 1000, 1);
        std::vector<int32_t> expected(both.begin() + kLeadIn, both.end());
        std::vector<int32_t> sent(got.begin() + ch * kSamples, got.begin() + (ch + 1) * kSamples);
        EXPECT_EQ(sent, expected) << "channel " << ch;
        EXPECT_NE(sent[0], sample(ch, kLeadIn));  // the filter did act
    }
}

// A board that delivered fewer frames than lead-in plus window: nothing is sent and nothing
// beyond its frames is read (the buffer here ends where its frames end).
TEST_F(BoardChannels, TooFewFramesStopTheStream)
{
    std::vector<uint8_t> frames = make_frames(kFrames - 1);
    bool ok = true;
    std::vector<int32_t> got = send(12, 0, frames, 0xFFFFFFFFu, &ok, kFrames - 1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(got.empty());
    got = send(12, 0, {}, 0xFFFFFFFFu, &ok, 0);
    EXPECT_FALSE(ok);
}

// A receiver that takes the bytes in small pieces: every write goes on after the bytes already
// sent, and the whole window of every channel arrives in order.
TEST_F(BoardChannels, PartialWritesContinue)
{
    int size = 4096;
    setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::vector<uint8_t> frames = make_frames(kFrames);
    std::vector<int32_t> got;
    std::thread reader([&] { got = read_all(fds_[1], 7); });
    bool ok = ps_send_board_channels(fds_[0], 12, 0, frames.data(), kFrames, kLeadIn, kSamples, 0xFFFFFFFFu);
    shutdown(fds_[0], SHUT_WR);
    reader.join();
    EXPECT_TRUE(ok);
    ASSERT_EQ(got.size(), size_t(12 * kSamples));
    for (int ch = 0; ch < 12; ++ch)
        EXPECT_EQ(got[size_t(ch * kSamples + kSamples - 1)], sample(ch, kFrames - 1));
}

TEST_F(BoardChannels, ClientGoneEndsTheStream)
{
    close(fds_[1]);
    fds_[1] = -1;
    std::vector<uint8_t> frames = make_frames(kFrames);
    EXPECT_FALSE(ps_send_board_channels(fds_[0], 12, 0, frames.data(), kFrames, kLeadIn, kSamples, 0xFFFFFFFFu));
}

}  // namespace
