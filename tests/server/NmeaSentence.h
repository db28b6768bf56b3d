// NMEA 0183 sentences built by hand for the GPS tests.
#pragma once

#include <cstdio>
#include <string>

namespace quarlo_test {

// "$<body>*hh\r\n" with the body's checksum (the exclusive or of its bytes, two upper-case hex
// digits).
inline std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

}  // namespace quarlo_test
