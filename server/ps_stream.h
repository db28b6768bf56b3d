// The sample stream of GET_SAMPLE_DATA: each board's channels corrected, filtered and sent.
#pragma once

#include <cstddef>
#include <cstdint>

// Processes and sends the channels of one board: for each channel the lead-in and the window
// are taken from the board's frames (12 little-endian i32 slots each), offset-corrected,
// freed of their mean, filtered, silenced when the channel is bad (bit clear in good_mask and
// ForwardBadData off), and the window's sample_count values go out. frame_count is the number
// of whole frames the board delivered; nothing beyond them is read. False when the stream must
// stop (no data, too few frames, no memory, a failed write).
bool ps_send_board_channels(int sock, int channels, int first_channel, const std::uint8_t* frames,
                            std::size_t frame_count, int lead_in, int sample_count, std::uint32_t good_mask);

// One channel block in place: the calibration offset added and the mean (rounded half up,
// truncated toward zero) removed when asked, both in 64 bits and saturated to int32.
void ps_correct_block(std::int32_t* block, std::size_t count, bool add_offset, std::int32_t offset,
                      bool remove_mean);

// Sizes and touches the stream's work space for channel blocks of `block` values (lead-in plus
// sample count) and starts its worker threads, so that the stream of the shot that follows
// finds them ready (after a stream that runs).
void ps_stream_prepare(std::size_t block);

// The memory of the next shot's fetch for boards 0..board_count-1 (the transfer's receive
// buffers and the stream's work space), sized and touched on a thread of its own; returns at
// once. A fetch that begins meanwhile waits for it.
void ps_prepare_shot(int board_count, std::size_t block);
