// One keyword string of a SEG-2 file (file strings and trace descriptor strings): its size, the
// keyword, one blank, the value and the string terminator.
#pragma once

#include "records/SEG2Codec.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class SEG2StringEntry {
 public:
  SEG2StringEntry();
  // The terminator bytes are taken when given with a length of 1 or 2; otherwise the entry ends
  // with the one byte 0.
  SEG2StringEntry(const wxString& keyword, const wxString& value, unsigned terminatorLength = 0,
                  const unsigned char* terminatorBytes = nullptr);
  SEG2StringEntry(const SEG2StringEntry& other) = default;
  SEG2StringEntry& operator=(const SEG2StringEntry& other) = default;

  // The entry's bytes, its 16-bit size L first. False when L would not fit in 16 bits.
  bool Encode(std::string& out) const;
  // Size L as written, which may exceed 0xFFFF (then the entry cannot be written).
  size_t Size() const;
  // Writes the entry; false when it does not fit its size field or the stream fails.
  bool Write(wxOutputStream& out) const;
  // Reads one entry with the file's terminator length. False, with nothing more read, when the
  // list ends here: no size, a size that leaves no room for text, a text beyond the readable
  // bytes (then *pastEnd, when given, becomes true), or a text without keyword.
  bool Read(SEG2Codec::BoundedInput& in, unsigned fileTerminatorLength, bool* pastEnd = nullptr);
  // Reads entries from the current position until the list ends (an entry without keyword or
  // the end of the readable bytes) and appends every entry with a keyword. False when the list
  // ended on an entry whose size runs past the readable bytes.
  static bool ReadList(SEG2Codec::BoundedInput& in, unsigned fileTerminatorLength,
                       std::vector<SEG2StringEntry>* entries);

  wxString keyword;
  wxString value;
  unsigned char terminator[2];
  uint8_t terminatorLength;
};
