// Runs a block under the German locale "de_DE.UTF-8" (decimal comma), restoring the previous
// locale afterwards:  { GermanLocale german; ASSERT_TRUE(german.Active()); ... }
// scripts/setup generates the locale.
#pragma once

#include <clocale>
#include <string>

namespace quarlo_test {

class GermanLocale {
 public:
  GermanLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    previous_ = current ? current : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ||
              std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
  }
  ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // False when the locale is not installed (run scripts/setup).
  bool Active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace quarlo_test
