// Fixture of the kestrane tests: a fake server on an ephemeral port and the driver opened to it;
// and capture of the library's log lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeServer.h"
#include "driver/kestrane.h"
#include "support/OutputCapture.h"

// Log lines written while it lives (standard output, where the library logs).
using LogCapture = quarlo_test::StdoutCapture;

// System error reports (standard error).
using ErrorCapture = quarlo_test::StderrCapture;

inline int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_level_mask = LOG_LEVEL_DEFAULT;
        log_module_mask = -1;
        server = std::make_unique<FakeServer>();
        ASSERT_NE(server->Port(), 0);
        s_server_port = server->Port();
        ASSERT_TRUE(openDeviceDriver());
    }

    void TearDown() override
    {
        closeDeviceDriver();
        server.reset();
        log_level_mask = LOG_LEVEL_DEFAULT;
    }

    std::unique_ptr<FakeServer> server;
};
