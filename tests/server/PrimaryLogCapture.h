// Capture of the server's log lines while the object lives: every level and module is logged
// into a temporary file, and on destruction the log goes back to its own stream and to the
// masks given (the ones the test program otherwise runs with).
#pragma once

#include "server/primary_log.h"

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace quarlo_test {

class PrimaryLogCapture {
public:
    explicit PrimaryLogCapture(unsigned restore_level_mask = LOG_DEFAULT_LEVEL_MASK,
                               unsigned restore_module_mask = LOG_DEFAULT_MODULE_MASK)
        : file_(std::tmpfile())
        , restore_level_mask_(restore_level_mask)
        , restore_module_mask_(restore_module_mask)
    {
        if (!file_)
            throw std::runtime_error("no temporary file for the log capture");
        primary_log_set_masks(0xFFFFFFFF, 0xFFFFFFFF);
        primary_log_set_stream(file_);
    }
    ~PrimaryLogCapture()
    {
        primary_log_set_stream(nullptr);
        primary_log_set_masks(restore_level_mask_, restore_module_mask_);
        std::fclose(file_);
    }
    PrimaryLogCapture(const PrimaryLogCapture&) = delete;
    PrimaryLogCapture& operator=(const PrimaryLogCapture&) = delete;

    // Everything logged so far. Read from the file without moving the stream's position: the
    // server's threads may be writing to it meanwhile.
    std::string text()
    {
        std::fflush(file_);
        std::string out;
        char buf[8192];
        off_t at = 0;
        for (ssize_t n; (n = pread(fileno(file_), buf, sizeof buf, at)) > 0; at += n)
            out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
    bool contains(const std::string& s) { return text().find(s) != std::string::npos; }
    // How often s stands in the log (overlapping places counted).
    std::size_t count(const std::string& s)
    {
        const std::string t = text();
        std::size_t n = 0;
        for (std::size_t p = t.find(s); p != std::string::npos; p = t.find(s, p + 1))
            ++n;
        return n;
    }

private:
    std::FILE* file_;
    unsigned restore_level_mask_;
    unsigned restore_module_mask_;
};

}  // namespace quarlo_test
