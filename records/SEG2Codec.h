// Byte-level helpers of the SEG-2 record files: little-endian block building, checked writes, a
// reader that knows the file's size and never goes past it, and the header date and time texts.
#pragma once

#include <wx/datetime.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/wfstream.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "records/ReplacementFile.h"

namespace SEG2Codec {

void PutU8(std::string& out, uint8_t value);
void PutU16(std::string& out, uint16_t value);
void PutU32(std::string& out, uint32_t value);
uint16_t GetU16(const unsigned char* bytes, bool bigEndian = false);
uint32_t GetU32(const unsigned char* bytes, bool bigEndian = false);

// Writes every byte; false when the stream takes fewer or reports an error.
bool WriteAll(wxOutputStream& out, const void* data, size_t size);
// Writes n zero bytes (padding); false on a failed write.
bool WriteZeros(wxOutputStream& out, size_t n);
// A temporary file in path's folder that is renamed over path by Close() and removed by
// Discard(), opened without wx's own error message: the caller checks IsOk() and reports.
std::unique_ptr<ReplacementFile> OpenReplacement(const wxString& path);

// Reads a seekable input stream of known length. No read or seek goes past the end, so every
// count and offset taken from the file can be checked against Length() before it is used.
class BoundedInput {
 public:
  explicit BoundedInput(wxInputStream& in);
  bool IsUsable() const { return usable_; }
  uint64_t Length() const { return length_; }
  uint64_t Position() const { return position_; }
  uint64_t Remaining() const { return position_ < limit_ ? limit_ - position_ : 0; }
  bool Seek(uint64_t position);            // false past the end (or the limit)
  // Narrows reading to the bytes before `end` (a block of the file); ClearLimit widens it again.
  void SetLimit(uint64_t end) { limit_ = end < length_ ? end : length_; }
  void ClearLimit() { limit_ = length_; }
  bool Read(void* buffer, size_t size);    // false when fewer bytes are left or delivered
  wxInputStream& Stream() { return in_; }

 private:
  wxInputStream& in_;
  wxFFile* file_ = nullptr;  // the file of a wxFFileInputStream, read without the stream
  bool usable_ = false;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  uint64_t limit_ = 0;
};

// "%d/%b/%Y" and "%H:%M:%S" of a local time, with English month names whatever the locale.
std::string FormatDate(const wxDateTime& time);
std::string FormatTime(const wxDateTime& time);
// A date "day/month/year" (month as English name or abbreviation in any case, or as a number;
// '/', '-', '.', ',' or blanks between the parts), also year first when the year has four digits
// ("2024-03-05") and month name first ("Mar 5, 2024"), after an optional weekday name; numbers
// alone are read day first. Local midnight of that date.
bool ParseDate(const wxString& text, wxDateTime* midnight);
// A time of day "H:M", "H:M:S" or "H:M:S.fff", optionally followed by AM or PM: milliseconds
// since midnight.
bool ParseTimeOfDay(const wxString& text, long* milliseconds);
// The local time on the date of `day` at `milliseconds` after midnight (by the clock, also on the
// days the clock changes).
wxDateTime AtTimeOfDay(const wxDateTime& day, long milliseconds);

}  // namespace SEG2Codec
