// The trace strings of a SEG-2 file read straight from its bytes, without the records library:
// an independent reader for checking what the program wrote. Little-endian files only.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace quarlo_test {

// One map of keyword to value per trace, in file order; empty when the file cannot be read or
// is not a little-endian SEG-2 file, or when a pointer or size leads outside it.
inline std::vector<std::map<std::string, std::string>> Seg2TraceStrings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  std::vector<std::map<std::string, std::string>> traces;
  if (bytes.size() < 32 || u16(0) != 0x3A55) return {};
  const unsigned count = u16(6);
  if (32 + 4 * size_t{count} > bytes.size()) return {};
  for (unsigned k = 0; k < count; ++k) {
    const size_t block = u32(32 + 4 * k);
    if (block + 32 > bytes.size() || u16(block) != 0x4422) return {};
    const size_t end = block + u16(block + 2);
    if (end > bytes.size()) return {};
    std::map<std::string, std::string> strings;
    // Each entry: its 16-bit size (the size field included), "KEYWORD value", a zero byte.
    for (size_t at = block + 32; at + 2 <= end;) {
      const size_t size = u16(at);
      if (size <= 2 || at + size > end) break;
      std::string text = bytes.substr(at + 2, size - 2);
      text = text.substr(0, text.find('\0'));
      const size_t blank = text.find(' ');
      strings[text.substr(0, blank)] = blank == std::string::npos ? "" : text.substr(blank + 1);
      at += size;
    }
    traces.push_back(std::move(strings));
  }
  return traces;
}

}  // namespace quarlo_test
