// libFuzzer entry point for the SEG-2 reader (clang only, not part of the normal build). From
// the source root, with the record sources instrumented too:
//   F="-std=c++20 -g -O1 -I. -Itests $(wx-config --cxxflags base)"
//   for f in records/*.cpp; do
//     clang++ $F -fsanitize=fuzzer-no-link,address,undefined -c $f -o /tmp/$(basename $f .cpp).o
//   done
//   clang++ $F -fsanitize=fuzzer,address,undefined tests/records/fuzz/seg2_fuzz.cpp /tmp/*.o \
//     <build>/dsp/libdsp.a $(wx-config --libs base) -o seg2_fuzz
//   ./seg2_fuzz -max_total_time=120 -rss_limit_mb=1024 -max_len=4096 <copy of tests/data/seg2_corpus>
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
