// Byte-level helpers of the SEG-2 record files.
#include "records/SEG2Codec.h"

#include "records/TextCodec.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace SEG2Codec {

// Turns numbers, dates and times into the bytes and texts of the file and back, and guards the
// streams that carry them. The Put helpers append to a string, so a block is built in memory and
// then goes out through WriteAll in one checked step. BoundedInput keeps its own position and
// limit, which Seek and Read test before they touch the stream; a stream of unknown length leaves
// it unusable with a limit of 0. ParseDate and ParseTimeOfDay each give half of a moment, and
// AtTimeOfDay joins the two.
void PutU8(std::string& out, uint8_t value) { out.push_back(static_cast<char>(value)); }

// Shifts the value instead of copying its memory, so the low byte comes first on every machine:
// 0x3A55 goes out as 55 3A.
void PutU16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Needs two readable bytes at b. The bytes 55 3A give 0x3A55 in the default order and 0x553A with
// bigEndian.
uint16_t GetU16(const unsigned char* b, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>((b[0] << 8) | b[1])
                   : static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t GetU32(const unsigned char* b, bool bigEndian) {
  if (bigEndian) {
    // Each byte but the last is widened to 32 unsigned bits before its shift; as a plain int, a
    // top byte of 0x80 or more would be shifted into the sign bit.
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  }
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

bool WriteAll(wxOutputStream& out, const void* data, size_t size) {
  if (!out.IsOk()) return false;
  if (size == 0) return true;
  out.Write(data, size);
  return out.LastWrite() == size && out.IsOk();
}

std::unique_ptr<ReplacementFile> OpenReplacement(const wxString& path) {
  // Lives until the function returns, so it silences wx's log for the opening only and not for
  // later errors of the file.
  wxLogNull quiet;
  return std::make_unique<ReplacementFile>(path);
}

// Goes out in pieces of at most 64 bytes, so no buffer of n bytes is needed: 150 bytes become 64,
// 64 and 22.
bool WriteZeros(wxOutputStream& out, size_t n) {
  static const char zeros[64] = {};
  while (n > 0) {
    const size_t chunk = std::min(n, sizeof zeros);
    if (!WriteAll(out, zeros, chunk)) return false;
    n -= chunk;
  }
  return true;
}

BoundedInput::BoundedInput(wxInputStream& in) : in_(in) {
  if (auto* stream = dynamic_cast<wxFFileInputStream*>(&in)) {
    if (stream->GetFile() && stream->GetFile()->IsOpened()) file_ = stream->GetFile();
  }
  const wxFileOffset length = in.GetLength();
  // A stream that only stands at its end is still accepted; with any other error the limit stays 0
  // and usable_ false.
  if (!in.IsOk() && !in.Eof()) return;
  if (length == wxInvalidOffset || length < 0 || !in.IsSeekable()) return;
  length_ = static_cast<uint64_t>(length);
  limit_ = length_;
  usable_ = Seek(0);
}

bool BoundedInput::Seek(uint64_t position) {
  // A position equal to the limit is valid: nothing remains to be read there.
  if (position > limit_) return false;
  if (in_.SeekI(static_cast<wxFileOffset>(position)) == wxInvalidOffset) return false;
  position_ = position;
  return true;
}

// A request for more than Remaining() is refused before a byte is read, and the position stays.
// When the file delivers less than expected the result is false too, but position_ advances by
// what did arrive.
bool BoundedInput::Read(void* buffer, size_t size) {
  if (size > Remaining()) return false;
  if (size == 0) return true;
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  if (file_) {
    // Straight from the file: the stream's own Read zero-fills the destination before it reads
    // into it, a second pass over every sample. Nothing is ever put back into these streams, so
    // the file's position is the stream's.
    while (done < size) {
      const size_t got = file_->Read(p + done, size - done);
      if (got == 0) break;
      done += got;
    }
  } else {
    while (done < size) {
      in_.Read(p + done, size - done);
      const size_t got = in_.LastRead();
      if (got == 0) break;
      done += got;
    }
  }
  position_ += done;
  return done == size;
}

std::string FormatDate(const wxDateTime& time) {
  const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
  return TextCodec::CFormatBytes("%02d/%s/%04d", tm.mday, TextCodec::MonthAbbreviation(tm.mon),
                                 tm.year);
}

std::string FormatTime(const wxDateTime& time) {
  const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
  return TextCodec::CFormatBytes("%02d:%02d:%02d", tm.hour, tm.min, tm.sec);
}

namespace {

// Separators in a row make no empty part: "Mar 5, 2024" gives Mar, 5 and 2024.
std::vector<wxString> SplitDateParts(const wxString& text) {
  std::vector<wxString> parts;
  wxString current;
  for (wxUniChar c : text) {
    if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Takes the full name or exactly its first three letters: "tue" matches, "Tues" does not, and
// ParseDate then refuses the four parts.
bool IsWeekday(const wxString& text) {
  static const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
  const wxString word = text.Lower();
  for (const char* day : kDays) {
    const wxString name = wxString(day).Lower();
    if (word == name || word == name.Left(3)) return true;
  }
  return false;
}

// Four digits: a year, which can only stand first in the year-month-day order.
bool IsFourDigitYear(const wxString& text) {
  int year = 0;
  return text.length() == 4 && text.find_first_not_of("0123456789") == wxString::npos &&
         TextCodec::ParseInt(text, &year);
}

}  // namespace

bool ParseDate(const wxString& text, wxDateTime* midnight) {
  std::vector<wxString> parts = SplitDateParts(text);
  // Must come before the pointers into parts are taken, since erasing moves the elements.
  if (parts.size() == 4 && IsWeekday(parts[0])) parts.erase(parts.begin());
  if (parts.size() != 3) return false;
  // Day first unless the order is plain from the parts themselves: a four-digit year first
  // (2024-03-05, 2024/Mar/05) or a month name first (Mar 5, 2024). Numbers alone are never read
  // month first.
  const wxString* dayText = &parts[0];
  const wxString* monthText = &parts[1];
  const wxString* yearText = &parts[2];
  if (IsFourDigitYear(parts[0])) {
    yearText = &parts[0];
    dayText = &parts[2];
  } else if (TextCodec::ParseMonth(parts[0]) >= 0) {
    monthText = &parts[0];
    dayText = &parts[1];
  }
  int day = 0, year = 0, month = TextCodec::ParseMonth(*monthText);
  // No month name, so it has to be a number; 1 to 12 becomes 0 to 11 because wxDateTime counts
  // January as 0.
  if (month < 0) {
    int number = 0;
    if (!TextCodec::ParseInt(*monthText, &number) || number < 1 || number > 12) return false;
    month = number - 1;
  }
  if (!TextCodec::ParseInt(*dayText, &day) || !TextCodec::ParseInt(*yearText, &year)) return false;
  // Two-digit years fall between 1970 and 2069: 69 becomes 2069 and 70 becomes 1970.
  if (year < 100) year += year < 70 ? 2000 : 1900;
  if (year < 1900 || year > 9999) return false;
  const auto m = static_cast<wxDateTime::Month>(month);
  // The length of the month depends on the year, so 29 February passes for 2024 and fails for
  // 2023.
  if (day < 1 || day > wxDateTime::GetNumberOfDays(m, year)) return false;
  wxDateTime date(static_cast<wxDateTime::wxDateTime_t>(day), m, year, 0, 0, 0, 0);
  if (!date.IsValid()) return false;
  *midnight = date;
  return true;
}

// "1:05:30 PM" gives hour 13 and (13 * 60 + 5) * 60000 + 30000 = 47130000. *milliseconds is set
// only on success.
bool ParseTimeOfDay(const wxString& text, long* milliseconds) {
  wxString t = text;
  t.Trim(true).Trim(false);
  int pm = -1;  // -1: 24-hour form
  const wxString upper = t.Upper();
  if (upper.EndsWith("AM") || upper.EndsWith("PM")) {
    pm = upper.EndsWith("PM") ? 1 : 0;
    t = t.Left(t.length() - 2).Trim(true);
  }
  const wxArrayString parts = wxSplit(t, ':', '\0');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int hour = 0, minute = 0;
  double second = 0;
  if (!TextCodec::ParseInt(parts[0], &hour) || !TextCodec::ParseInt(parts[1], &minute)) return false;
  if (parts.size() == 3 && !TextCodec::ParseDouble(parts[2], &second)) return false;
  if (pm >= 0) {
    if (hour < 1 || hour > 12) return false;
    // The remainder makes 12 AM hour 0 and 12 PM hour 12.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  // The test of the seconds is written as a negated range so that a NaN fails it as well.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0 && second < 60)) {
    return false;
  }
  *milliseconds = (hour * 60L + minute) * 60000L + static_cast<long>(second * 1000.0);
  return true;
}

wxDateTime AtTimeOfDay(const wxDateTime& day, long milliseconds) {
  // Sets clock fields instead of adding a span to midnight, which would be an hour off after a
  // clock change. 47130500 becomes 13:05:30 and 500 ms.
  const wxDateTime::Tm tm = day.GetTm(wxDateTime::Local);
  const long seconds = milliseconds / 1000;
  return wxDateTime(tm.mday, tm.mon, tm.year, static_cast<wxDateTime::wxDateTime_t>(seconds / 3600),
                    static_cast<wxDateTime::wxDateTime_t>(seconds / 60 % 60),
                    static_cast<wxDateTime::wxDateTime_t>(seconds % 60),
                    static_cast<wxDateTime::wxDateTime_t>(milliseconds % 1000));
}

}  // namespace SEG2Codec
