// One keyword string of a SEG-2 file.
#include "records/SEG2StringEntry.h"

#include "records/TextCodec.h"

#include <vector>

// Converts one keyword and its value to the bytes of a file string and back. Encode makes the
// bytes that Write sends out, and Size has to count exactly what Encode appends. Read is the
// reverse and takes the terminator's length from the file descriptor, while ReadList repeats it
// until an entry fails.
SEG2StringEntry::SEG2StringEntry() : terminator{0, 0}, terminatorLength(0) {}

SEG2StringEntry::SEG2StringEntry(const wxString& keyword_, const wxString& value_,
                                 unsigned terminatorLength_, const unsigned char* terminatorBytes)
    : keyword(keyword_), value(value_), terminator{0, 0}, terminatorLength(1) {
  if (terminatorBytes && (terminatorLength_ == 1 || terminatorLength_ == 2)) {
    terminatorLength = static_cast<uint8_t>(terminatorLength_);
    terminator[0] = terminatorBytes[0];
    terminator[1] = terminatorLength_ == 2 ? terminatorBytes[1] : 0;
  }
}

size_t SEG2StringEntry::Size() const {
  // The 3 stands for the two size bytes and the blank after the keyword.
  return 3 + TextCodec::Encode(keyword).size() + TextCodec::Encode(value).size() +
         terminatorLength;
}

bool SEG2StringEntry::Encode(std::string& out) const {
  const std::string key = TextCodec::Encode(keyword);
  const std::string text = TextCodec::Encode(value);
  const size_t size = 3 + key.size() + text.size() + terminatorLength;
  // Checked before anything is appended, so a refused entry leaves out unchanged.
  if (size > 0xFFFF) return false;
  SEG2Codec::PutU16(out, static_cast<uint16_t>(size));
  out += key;
  out.push_back(' ');
  out += text;
  out.append(reinterpret_cast<const char*>(terminator), terminatorLength);
  return true;
}

bool SEG2StringEntry::Write(wxOutputStream& out) const {
  if (!out.IsOk()) return false;
  std::string bytes;
  if (!Encode(bytes)) return false;
  return SEG2Codec::WriteAll(out, bytes.data(), bytes.size());
}

namespace {

bool IsDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool SEG2StringEntry::Read(SEG2Codec::BoundedInput& in, unsigned fileTerminatorLength,
                           bool* pastEnd) {
  unsigned char sizeBytes[2];
  if (!in.Read(sizeBytes, 2)) return false;
  const unsigned size = SEG2Codec::GetU16(sizeBytes);
  const unsigned t = fileTerminatorLength;
  // Leaves room for at least one byte of text: with a terminator of one byte the smallest size is
  // 4, which is 2 + 1 + 1.
  if (size <= 2 || t == 0 || t > 2 || size < t + 3) return false;
  // The text and its terminator; the size counts both (and any padding another writer added).
  if (size - 2 > in.Remaining()) {
    if (pastEnd) *pastEnd = true;
    return false;
  }
  std::vector<char> bytes(size - 2);
  if (!in.Read(bytes.data(), bytes.size())) return false;
  size_t textLength = size - 2 - t;
  // The text ends at its first terminator byte (a NUL always ends it too).
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      // The NUL is often the terminator itself, which lies behind the text; the smaller value
      // keeps the length from growing.
      textLength = std::min(textLength, i);
      break;
    }
  }
  const char* text = bytes.data();
  size_t begin = 0;
  while (begin < textLength && IsDelimiter(text[begin])) ++begin;
  size_t end = begin;
  while (end < textLength && !IsDelimiter(text[end])) ++end;
  if (end == begin) return false;
  // Steps over the one delimiter that ended the keyword; a keyword without a value leaves the
  // value empty.
  size_t valueBegin = end < textLength ? end + 1 : end;
  while (valueBegin < textLength && IsDelimiter(text[valueBegin])) ++valueBegin;
  size_t valueEnd = textLength;
  while (valueEnd > valueBegin && IsDelimiter(text[valueEnd - 1])) --valueEnd;
  keyword = TextCodec::Decode(text + begin, end - begin);
  value = TextCodec::Decode(text + valueBegin, valueEnd - valueBegin);
  terminatorLength = static_cast<uint8_t>(t);
  // Taken from the end given by the size, even if a NUL ended the text earlier: size 20 with two
  // bytes reads bytes[16] and bytes[17].
  terminator[0] = static_cast<unsigned char>(bytes[size - 2 - t]);
  terminator[1] = t == 2 ? static_cast<unsigned char>(bytes[size - 3]) : 0;
  return true;
}

bool SEG2StringEntry::ReadList(SEG2Codec::BoundedInput& in, unsigned fileTerminatorLength,
                               std::vector<SEG2StringEntry>* entries) {
  SEG2StringEntry entry;
  bool pastEnd = false;
  while (entry.Read(in, fileTerminatorLength, &pastEnd)) {
    entries->push_back(entry);
    entry = SEG2StringEntry();
  }
  // An ordinary end, such as the closing 0, counts as success; only a size that runs too far makes
  // it false.
  return !pastEnd;
}
