// Numbers typed by the simulator's operator (commands and fault rules).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace boardsim {

// Integer with automatic base (0x.. hex, 0.. octal); false unless the whole text is a number
// that fits.
inline bool parseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

// Decimal number with the C locale's point; false unless the whole text is a number.
inline bool parseDouble(const std::string& s, double& v) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    in >> v;
    return !s.empty() && !in.fail() && in.eof();
}

}  // namespace boardsim
