// numpy's golden amplitude spectra under tests/data/fft: one row per sample with the input, the
// plain spectrum and the Hanning-windowed spectrum; '#' lines are comments. Read with C-locale
// numbers.
#pragma once

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace quarlo_test {

struct GoldenRow {
  double input, plain, hanning;
};

// The rows of tests/data/fft/<name>; empty when the file is missing.
inline std::vector<GoldenRow> ReadGoldenSpectrum(const std::string& name) {
  std::ifstream in(std::string(QUARLO_TEST_DATA) + "/fft/" + name);
  std::vector<GoldenRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    GoldenRow row{};
    fields >> row.input >> row.plain >> row.hanning;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quarlo_test
