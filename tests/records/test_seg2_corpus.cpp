// Replays the SEG-2 fuzz corpus (tests/data/seg2_corpus): every file reads to a status of the
// reader's own set, and what it holds afterwards is bounded by the file's size.
#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "tests/records/Seg2FuzzTarget.h"

namespace {

bool KnownStatus(StatusCode s) {
  return s == STATUS_OK || s == ERR_SEG2_FILE_ID || s == ERR_SEG2_TRACE_DESCRIPTOR ||
         s == ERR_SEG2_DATA_FORMAT || s == ERR_SEG2_FORMAT_UNSUPPORTED;
}

}  // namespace

TEST(Seg2Corpus, EveryFileReplaysWithinBounds) {
  wxLogNull quiet;
  const std::filesystem::path dir = std::filesystem::path(QUARLO_TEST_DATA) / "seg2_corpus";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 20u);
  size_t readable = 0;
  for (const auto& path : files) {
    const std::string bytes = quarlo_test::ReadBytes(path.string());
    const seg2test::FuzzResult r = seg2test::Seg2FuzzOne(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_TRUE(KnownStatus(r.recordStatus)) << path.filename() << " " << std::hex << r.recordStatus;
    EXPECT_TRUE(KnownStatus(r.traceStatus)) << path.filename() << " " << std::hex << r.traceStatus;
    // A sample takes at least 2 bytes of the file; the record and the trace together hold at
    // most twice what the file can give.
    EXPECT_LE(r.samplesHeld, bytes.size()) << path.filename();
    if (r.recordStatus == STATUS_OK) ++readable;
  }
  EXPECT_GE(readable, 6u);  // the intact files of the corpus
}
