// Writes a gettext message catalog (.mo, UTF-8) from msgid -> msgstr pairs, so that tests can
// give the program a translation without the gettext tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quarlo_test {

inline void WriteMoCatalog(const std::filesystem::path& path,
                           std::map<std::string, std::string> messages) {
  messages[""] = "Content-Type: text/plain; charset=UTF-8\n";  // the header entry
  const uint32_t count = static_cast<uint32_t>(messages.size());
  const uint32_t originals = 28;
  const uint32_t translations = originals + 8 * count;
  uint32_t offset = translations + 8 * count;
  std::string strings;
  auto put = [](std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string originalTable, translationTable;
  for (const auto& [id, text] : messages) {  // sorted by msgid, as the format wants
    put(originalTable, static_cast<uint32_t>(id.size()));
    put(originalTable, offset);
    strings += id;
    strings.push_back('\0');
    offset += static_cast<uint32_t>(id.size()) + 1;
  }
  for (const auto& [id, text] : messages) {
    put(translationTable, static_cast<uint32_t>(text.size()));
    put(translationTable, offset);
    strings += text;
    strings.push_back('\0');
    offset += static_cast<uint32_t>(text.size()) + 1;
  }
  std::string header;
  put(header, 0x950412de);
  put(header, 0);
  put(header, count);
  put(header, originals);
  put(header, translations);
  put(header, 0);  // no hash table
  put(header, translations + 8 * count);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << header << originalTable << translationTable << strings;
}

}  // namespace quarlo_test
