// The instrument of the chain benchmarks: a fresh folder of their own under /tmp, removed with all
// it holds at the end, and the real chain - boardsim, primary - started there and waited for
// until its boards run.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/acquisition/support/InstrumentChain.h"

#if !defined(QUARLO_PRIMARY_BIN) || !defined(QUARLO_BOARDSIM_BIN)
#error "the benchmark needs the primary and boardsim programs"
#endif

namespace bench {

// /tmp/<name>-XXXXXX, made by mkdtemp; Made() is false when it could not be.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    std::string path = "/tmp/" + name + "-XXXXXX";
    if (mkdtemp(path.data())) path_ = path;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Starts the chain's boardsim and primary and waits until its first `boards` boards run; says
// why on standard error when they do not.
inline bool StartChain(acq_test::InstrumentChain& chain, int boards) {
  std::string error;
  if (!chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error) || !chain.WaitForBoardsRunning(boards)) {
    std::fprintf(stderr, "bench: the chain did not start (run under tests/netns-run): %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace bench
