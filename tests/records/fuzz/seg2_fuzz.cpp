// libFuzzer entry point for the SEG-2 reader (clang only, not part of the normal build):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -I. -Itests \
//     tests/records/fuzz/seg2_fuzz.cpp <build>/records/librecords.a \
//     $(wx-config --cxxflags --libs base) -o seg2_fuzz
//   ./seg2_fuzz tests/data/seg2_corpus
#include <wx/init.h>
#include <wx/log.h>

#include "tests/records/Seg2FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static wxInitializer init;
  static bool quiet = [] {
    wxLog::EnableLogging(false);
    return true;
  }();
  (void)quiet;
  seg2test::Seg2FuzzOne(data, size);
  return 0;
}
