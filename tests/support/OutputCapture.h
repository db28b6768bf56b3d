// Capture of what the process writes to standard output or standard error while the object
// lives (GoogleTest's capture). Text() ends the capture and returns it; an untaken capture is
// ended and dropped when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quarlo_test {

template <void (*Start)(), std::string (*Take)()>
class OutputCapture {
public:
    OutputCapture() { Start(); }
    ~OutputCapture()
    {
        if (!taken_)
            Take();
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string Text()
    {
        taken_ = true;
        return Take();
    }

private:
    bool taken_ = false;
};

using StdoutCapture = OutputCapture<testing::internal::CaptureStdout, testing::internal::GetCapturedStdout>;
using StderrCapture = OutputCapture<testing::internal::CaptureStderr, testing::internal::GetCapturedStderr>;

}  // namespace quarlo_test
