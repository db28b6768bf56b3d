// Test helpers for the SEG-2 files: a builder that makes files byte by byte the way other
// instruments write them, hex fixtures, memory streams and small records.
#pragma once

#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "support/FileBytes.h"
#include "support/ScopedTempDir.h"

namespace seg2test {

inline void U16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void U32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One string entry "KEYWORD value" with `pad` extra zero bytes after the terminator (counted in
// the entry's size, as some writers pad their strings).
inline std::string Entry(const std::string& keyword, const std::string& value, unsigned pad = 0) {
  std::string text = keyword + " " + value;
  std::string e;
  U16(e, static_cast<unsigned>(2 + text.size() + 1 + pad));
  e += text;
  e.append(1 + pad, '\0');
  return e;
}

struct TraceBlock {
  uint8_t format = 2;
  std::vector<std::pair<std::string, std::string>> strings;
  std::string samples;   // raw sample bytes
  uint32_t sampleCount = 0;
  unsigned stringPad = 0;
  unsigned blockPad = 0;  // extra zero bytes at the end of the descriptor block
};

// A whole file: descriptor, pointers, file strings, traces in order. Offsets are computed the
// way a writer lays them out; tests may alter the result afterwards.
inline std::string BuildFile(const std::vector<std::pair<std::string, std::string>>& fileStrings,
                             const std::vector<TraceBlock>& traces, unsigned stringPad = 0) {
  const unsigned n = static_cast<unsigned>(traces.size());
  std::string strings;
  for (const auto& [k, v] : fileStrings) strings += Entry(k, v, stringPad);
  U16(strings, 0);
  std::string head;
  U16(head, 0x3A55);
  U16(head, 1);
  U16(head, 4 * n);
  U16(head, n);
  head += std::string("\x01\x00\x00\x02\x0D\x0A", 6);
  head.append(18, '\0');
  std::string body = strings;
  while ((32 + 4 * n + body.size()) % 4) body.push_back('\0');
  std::vector<uint32_t> pointers;
  for (const TraceBlock& t : traces) {
    pointers.push_back(static_cast<uint32_t>(32 + 4 * n + body.size()));
    std::string ts;
    for (const auto& [k, v] : t.strings) ts += Entry(k, v, t.stringPad);
    U16(ts, 0);
    size_t block = 32 + ts.size() + t.blockPad;
    block = (block + 3) & ~size_t{3};
    std::string d;
    U16(d, 0x4422);
    U16(d, static_cast<unsigned>(block));
    U32(d, static_cast<uint32_t>(t.samples.size()));
    U32(d, t.sampleCount);
    d.push_back(static_cast<char>(t.format));
    d.append(19, '\0');
    d += ts;
    d.append(block - d.size(), '\0');
    body += d + t.samples;
  }
  std::string file = head;
  for (uint32_t p : pointers) U32(file, p);
  return file + body;
}

template <typename T>
std::string Samples(const std::vector<T>& values) {
  std::string s(values.size() * sizeof(T), '\0');
  std::memcpy(s.data(), values.data(), s.size());  // the test host is little-endian
  return s;
}

// "55 3a 01 00 ..." with '#' comments, as the fixtures under tests/data/ hold them.
inline std::string ReadHexFile(const std::string& path) {
  std::ifstream in(path);
  std::string bytes, line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

inline std::string ToHex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    out += buf;
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

using quarlo_test::ReadBytes;

// Reads file bytes into a record through a memory stream.
inline StatusCode ReadRecord(const std::string& bytes, SeismicRecord& record) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  SEG2_File file(&in, nullptr, false);
  return file.Read(&record);
}

// Reads file bytes into a record from a file on disk, through the file stream the program opens
// records with (the reader takes its bytes straight from such a file).
inline StatusCode ReadRecordFromFile(const std::string& bytes, SeismicRecord& record) {
  const quarlo_test::ScopedTempDir dir("seg2-read");
  const std::string path = (dir.path / "record.sg2").string();
  quarlo_test::WriteBytes(path, bytes);
  wxFFileInputStream in(wxString::FromUTF8(path), "rb");
  SEG2_File file(&in, nullptr, false);
  return file.Read(&record);
}

// Both ways a record is read: from memory and from a file.
inline constexpr StatusCode (*kRecordReaders[])(const std::string&, SeismicRecord&) = {
    ReadRecord, ReadRecordFromFile};

// Writes a record into memory.
inline StatusCode WriteRecord(SeismicRecord& record, bool doubles, std::string* bytes,
                              SeismicFileMonitor* monitor = nullptr) {
  wxMemoryOutputStream out;
  SEG2_File file(&out, monitor, false, doubles);
  const StatusCode status = file.WriteRecord(&record, false);
  bytes->resize(out.GetLength());
  out.CopyTo(bytes->data(), bytes->size());
  return status;
}

// A record of `traces` traces of `samples` samples each (no layout).
// (Made without traces first: traces of the instrument's full length would be filled only to be
// cut back, megabytes for every record a test makes.)
inline std::unique_ptr<SeismicRecord> MakeRecord(unsigned traces, unsigned samples) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  record->Traces->Resize(traces, 0);
  for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
    record->Traces->Item(i)->Samples.assign(samples, 0.0);
  }
  return record;
}

// An output stream that accepts `limit` bytes and then fails.
class FailingOutputStream : public wxOutputStream {
 public:
  explicit FailingOutputStream(size_t limit) : limit_(limit) {}
  size_t written() const { return data_.size(); }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    if (data_.size() + size > limit_) {
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    data_.append(static_cast<const char*>(buffer), size);
    position_ += size;
    return size;
  }
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override {
    if (mode == wxFromStart) position_ = pos;
    else if (mode == wxFromEnd) position_ = data_.size() + pos;
    else position_ += pos;
    return position_;
  }
  wxFileOffset OnSysTell() const override { return position_; }

 private:
  size_t limit_;
  std::string data_;
  wxFileOffset position_ = 0;
};

}  // namespace seg2test
