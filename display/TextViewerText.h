// What the text file viewer shows of a file's bytes: its lines decoded with the program's 8-bit
// converter, whatever their line ends, and at most the first 4 MiB of the file, so that a stray
// binary or a huge log cannot freeze the program.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The most bytes of a file the viewer shows.
inline constexpr std::size_t kTextViewerLimit = 4u << 20;
// The most lines, and the most characters of one line, the viewer shows: a text control lays
// out every line whole, so one long line costs far more memory than the same text in short ones.
inline constexpr std::size_t kTextViewerMaxLines = 20000;
inline constexpr std::size_t kTextViewerMaxLineLength = 2000;

// The text of the first bytes of a file of `fileSize` bytes: its lines (ended by LF, CR LF or
// the end) joined with "\n", no empty line after a final line break, NUL shown as U+FFFD (a text
// control ends its text at a NUL). When the file is longer than `bytes`, a last line says it was
// cut and how long it is. A line longer than kTextViewerMaxLineLength ends after that many
// characters with " [...]"; after kTextViewerMaxLines lines a last line says how many were shown.
wxString TextViewerText(std::string_view bytes, std::uint64_t fileSize);
