// The real primary in a network namespace of its own: the start-up report, the listening
// address, the refusal to run without its port, and every exported function of the real
// libkestrane.so once against a primary with no boards.
#include "driver/kestrane.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef QUARLO_PRIMARY_BIN
#error "the tests need the primary program (QUARLO_PRIMARY_BIN)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// primary as a child process in a folder of its own, its standard output and error on one pipe.
class Primary {
public:
    // interrupt_ignored: started as a non-interactive shell starts a command in the background.
    Primary(const std::string& dir, const std::string& ini, std::vector<std::string> args = {},
            bool interrupt_ignored = false)
    {
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the child starts. An empty ini leaves the folder without a primary.ini.
        if (!ini.empty())
            std::ofstream(dir + "/primary.ini") << ini;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // Both streams share one pipe, so error lines and normal lines arrive in the order
            // primary wrote them. The spare descriptors are closed so that only 1 and 2 keep the
            // write end open.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            // _exit, unlike exit, skips the test program's exit handlers and does not flush its
            // copied stdio buffers a second time. ExitStatus() would report 126 for a missing
            // folder and 127 for a failed exec.
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            setenv("PRIMARY_SERIAL_DIR", dir.c_str(), 1); // no serial ports: no GPS receiver
            // An ignored signal stays ignored across execv, so SIG_IGN reaches primary. SIG_DFL is
            // set explicitly because the test runner may itself have been started with SIGINT
            // ignored.
            signal(SIGINT, interrupt_ignored ? SIG_IGN : SIG_DFL);
            // The pointers refer into prog and args, which must stay alive and unchanged until
            // execv. The list has to end with a null pointer.
            std::vector<char*> argv;
            std::string prog = QUARLO_PRIMARY_BIN;
            argv.push_back(prog.data());
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(prog.c_str(), argv.data());
            _exit(127);
        }
        // The parent must drop its copy of the write end, or read() would never report end of file
        // after the child is gone.
        close(fds[1]);
        out_ = fds[0];
    }
    ~Primary()
    {
        // Once ExitStatus() has reaped the child its pid may belong to another process, so it must
        // not be signalled again. Otherwise SIGKILL and a blocking wait make sure primary has
        // released its port before the next test starts one.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }

    // Reads lines until one matches, or the time is up; true when it matched.
    bool WaitFor(const std::regex& line, int ms = 10000)
    {
        // One deadline covers the whole call, so a child that keeps printing lines that do not
        // match cannot extend the wait.
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (; seen_ < lines_.size(); ++seen_)
                if (std::regex_match(lines_[seen_], line))
                    return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // ReadMore() also fails at end of file, so a child that died early ends the wait at
            // once instead of using up the time.
            if (left <= 0 || !ReadMore(static_cast<int>(left)))
                return false;
        }
    }

    void Signal(int sig) { kill(pid_, sig); }

    // Waits for the process to end; its exit status, or -1 when it still runs.
    int ExitStatus(int ms)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns 0 while the child runs, which lets the loop go on emptying the pipe.
            // A child blocked on a full pipe would never get to its exit.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // Output written just before the end may still sit in the pipe. This collects it
                // until end of file or 100 ms of silence, so lines() and Output() include the last
                // messages.
                while (ReadMore(100)) {
                }
                // A death by signal becomes 128 plus the signal number, as in a shell: SIGTERM
                // (15) gives 143 and cannot be taken for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ReadMore(20);
        }
        // exited_ stays false here, so the destructor still kills and reaps the child.
        return -1;
    }

    // This refers to the live vector: a later WaitFor() or ExitStatus() may add lines and
    // invalidate iterators taken from it.
    const std::vector<std::string>& lines() const { return lines_; }
    // Joins only what earlier calls have read; it does not read the pipe itself and leaves out an
    // unfinished last line.
    std::string Output() const
    {
        std::string all;
        for (const std::string& l : lines_)
            all += l + "\n";
        return all;
    }

private:
    // Does one poll and one read. True means that bytes arrived, not that a line was completed, so
    // callers check lines_ again and loop. A timeout, an error and end of file all give false.
    bool ReadMore(int ms)
    {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            return false;
        // A read can stop in the middle of a line, so the rest waits in partial_: "Star" followed
        // by "ted\n" yields the single line "Started".
        partial_.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    // Set only after waitpid() has reaped the child; from then on pid_ must not be used for
    // signals.
    bool exited_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
    // Index of the first line that WaitFor() has not yet ruled out.
    std::size_t seen_ = 0;
};

const std::regex kStarted("[0-9]+\\.[0-9]+: Started");

// Returns what the command writes to its standard output; errors are included only if the command
// redirects them. If popen fails the result is empty.
std::string RunCommand(const char* command)
{
    std::string out;
    if (std::FILE* p = popen(command, "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

TEST(PrimaryStartup, ReportSettingsErrorsAndSteps)
{
    std::string dir = quarlo_test::MakeTempDir("report");
    Primary primary(dir,
                    "# boards of the test\n"
                    "Board = 127.0.0.2\n"
                    "Speed = 9600\n"
                    "Board 127.0.0.3\n"
                    "Board 127.0.0.4\nBoard 127.0.0.5\nBoard 127.0.0.6\nBoard 127.0.0.7\n"
                    "LogLevel 0x1\n",
                    {"2", "0xA03", "0x18"});
    ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();

    const std::vector<std::string>& lines = primary.lines();
    std::vector<std::string> expected = {
        "Error: unknown option 'Speed = 9600' in primary.ini line 3",
        "Error: maximum number of boards is 5",
        "Secondary count=2",
        "Board 00: IP address 127.0.0.2, ports 47110 and 47210",
        "Board 01: IP address 127.0.0.3, ports 47110 and 47210",
        "Log level mask=0x00000a03",
        "Log module mask=0x00000018",
    };
    // Other output may come before the report, so the comparison starts at its first line. The
    // size check keeps the range built below from running past the end of lines.
    auto first = std::find(lines.begin(), lines.end(), expected[0]);
    ASSERT_NE(first, lines.end()) << primary.Output();
    ASSERT_GE(static_cast<std::size_t>(lines.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())), expected);

    // The five step lines, in order.
    std::size_t at = 0;
    for (const char* step : {"Filter init", "TRX init", "Server init", "PHY init", "Started"}) {
        // The number before the dot must not start with 0, and the one after it has one to three
        // digits without a leading zero: "12.5" and "12.0" match, "12.05" and "0.5" do not.
        std::regex line(std::string("[1-9][0-9]*\\.(0|[1-9][0-9]{0,2}): ") + step);
        // at is never set back, so each step must come after the one before it. A missing step
        // moves at to the end, and the steps after it fail too.
        while (at < lines.size() && !std::regex_match(lines[at], line))
            ++at;
        EXPECT_LT(at, lines.size()) << step << "\n" << primary.Output();
    }
}

TEST(PrimaryStartup, LogLinesGoToTheLogFile)
{
    std::string dir = quarlo_test::MakeTempDir("logfile");
    // The blank and tab after the file name are deliberate: the name must come out as plain
    // "primary.log". The relative path ends up in dir because the child changes into it before the
    // exec.
    Primary primary(dir, "LogFile = primary.log \t\nLogLevel 0xA03\n");
    ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();
    std::string out = primary.Output();
    EXPECT_NE(out.find("Logging to primary.log\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("filter: Initialising"), std::string::npos) << out; // a log line
    // The file is read while primary is still running, so the line must have reached it by the
    // time "Started" is printed.
    std::ifstream log(dir + "/primary.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("filter: Initialising\n"), std::string::npos) << text;
}

TEST(PrimaryStartup, ListensOnTheLoopbackAddressOnly)
{
    std::string dir = quarlo_test::MakeTempDir("listen");
    Primary primary(dir, "# no boards\n");
    ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();
    // Listening TCP sockets, with numeric addresses and no header line. The redirect puts an error
    // from ss into the failure message.
    std::string sockets = RunCommand("ss -ltnH 2>&1");
    EXPECT_NE(sockets.find("127.0.0.1:47100"), std::string::npos) << sockets;
    EXPECT_EQ(sockets.find("0.0.0.0:47100"), std::string::npos) << sockets;
    EXPECT_EQ(sockets.find("*:47100"), std::string::npos) << sockets;
    EXPECT_EQ(sockets.find("[::]:47100"), std::string::npos) << sockets;
}

TEST(PrimaryStartup, ExitsWhenItsPortIsTaken)
{
    // The test itself listens on the port before primary starts, so primary's own attempt to take
    // it has to fail.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(47100);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(holder, 1), 0);

    std::string dir = quarlo_test::MakeTempDir("taken");
    Primary primary(dir, "Board 127.0.0.2\n");
    int status = primary.ExitStatus(15000);
    close(holder);
    // A failed exec or a death by signal would also be above 0. The output checks below narrow it
    // down: primary got as far as "Server init", did not reach "PHY init", and named the port.
    EXPECT_GT(status, 0) << primary.Output();
    std::string out = primary.Output();
    EXPECT_NE(out.find("Server init"), std::string::npos) << out;
    EXPECT_EQ(out.find("PHY init"), std::string::npos) << out;
    EXPECT_NE(out.find("47100"), std::string::npos) << out;
}

// Ctrl+C and kill end primary with a line and status 0, also when it was started with SIGINT
// ignored (as a non-interactive shell starts a background command).
TEST(PrimaryStartup, EndsOnInterruptAndTerminateAlsoWithInterruptIgnored)
{
    const struct {
        int sig;
        const char* line;
    } cases[] = {{SIGINT, "primary: stopped by SIGINT"}, {SIGTERM, "primary: stopped by SIGTERM"}};
    for (const auto& c : cases) {
        std::string dir = quarlo_test::MakeTempDir("signal");
        // SIGINT reaches primary as ignored, so the SIGINT case passes only if primary sets its
        // own handling for it.
        Primary primary(dir, "# no boards\n", {}, true);
        ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();
        primary.Signal(c.sig);
        // Without a handler the status would be 130 for SIGINT or 143 for SIGTERM.
        EXPECT_EQ(primary.ExitStatus(5000), 0) << c.line;
        const std::vector<std::string>& lines = primary.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << primary.Output();
    }
}

// Every exported function once, against a primary without boards, battery library or GPS.
TEST(PrimaryWithDriver, EveryDriverFunctionAgainstAnInstrumentWithoutBoards)
{
    std::string dir = quarlo_test::MakeTempDir("driver");
    Primary primary(dir, "# no boards\n");
    ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();

    log_level_mask = 0x800;
    EXPECT_STREQ(s_server_name, "127.0.0.1");
    EXPECT_EQ(s_server_port, 47100);
    EXPECT_EQ(log_module_mask & 1, 1);

    // The TCP functions on a connection of their own.
    int sock = net_connect("127.0.0.1", 47100);
    ASSERT_GE(sock, 0);
    // An 8-byte header whose last four bytes, the payload length, are zero. The answer is a header
    // of the same size plus 16 bytes of payload, hence 24 bytes; answer[4] is the low byte of that
    // length and answer[8] the first payload byte.
    std::uint8_t request[8] = {0x50, 0x09, 0x23, 0x4F, 0, 0, 0, 0}; // GET_DRIVER_VERSION_INFO
    EXPECT_EQ(net_send(sock, request, 8, 0), 8);
    EXPECT_EQ(net_wait(sock, 1), 1);
    std::uint8_t answer[24] = {};
    int got = 0;
    // TCP may deliver the answer in pieces, so the parts are added up. The assertion ends the loop
    // on an error or a closed connection.
    while (got < 24) {
        int n = net_recv(sock, answer + got, 24 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(answer[4], 16);
    EXPECT_EQ(answer[8], 2);
    net_shutdown(sock);
    close(sock);

    ASSERT_TRUE(openDeviceDriver());
    EXPECT_EQ(getHardwareId(), 1);

    // Results start at values the calls should not return, so a function that leaves its outputs
    // untouched is noticed.
    int a = -1, b = -1, c = -1, d = -1;
    getApiVersion(&a, &b, &c, &d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 7, 0, 0}));
    int v[4] = {};
    getApiVersionArray(v);
    EXPECT_EQ(v[1], 7);
    getDriverVersion(&a, &b, &c, &d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 7, 2, 0}));
    getDriverVersionArray(v);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{2, 7, 2, 0}));

    int boards = -1;
    // With no boards configured none can be missing, so the online bit is set although the count
    // is 0. Two silent boards give 0 in the next test.
    EXPECT_EQ(getStatus(&boards), static_cast<int>(STATUS_BOARDS_ONLINE));
    EXPECT_EQ(boards, 0);
    int ch = -1, err = -1, trg = -1;
    EXPECT_EQ(getBoardStatus(0, &ch, &err, &trg), 0);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(err, 0);
    char text[100];
    // The fill leaves no terminator in the buffer, so an empty string proves that the call wrote
    // one.
    std::memset(text, 'x', sizeof text);
    getBoardSWVersion(0, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    getBoardFPGAVersion(0, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    getBoardSerial(0, text, sizeof text);
    EXPECT_STREQ(text, "");

    // No battery library: the voltages are not available.
    EXPECT_NEAR(getBatteryVoltage(), 99.9f, 1e-4);
    EXPECT_NEAR(getAuxiliaryBatteryVoltage(), 99.9f, 1e-4);
    EXPECT_TRUE(isAuxPower());
    EXPECT_FALSE(isCharging());
    EXPECT_TRUE(getPowerSave());
    setPowerSave(false);
    EXPECT_FALSE(getPowerSave());
    setLcdBacklight(5);
    // The getter does not echo the 5 that was set.
    EXPECT_EQ(getLcdBacklight(), 1);

    // No GPS receiver.
    EXPECT_FALSE(isGPSAvailable());
    double lat = 1, lon = 1, alt = 1;
    EXPECT_FALSE(getGPSLocation(&lat, &lon, &alt));
    // The call reports failure but still overwrites the caller's value with zero.
    EXPECT_EQ(lat, 0.0);
    int fix = -1, in_use = -1, in_view = -1;
    EXPECT_FALSE(getGPSQuality(&fix, &in_use, &in_view));
    EXPECT_EQ(fix, 0);
    double snr[4] = {1, 1, 1, 1};
    int ids[4] = {1, 1, 1, 1};
    EXPECT_FALSE(getGPSSNR(snr, ids, 4));

    // Sampling.
    EXPECT_EQ(getMaximumSampleCount(), 480000);
    EXPECT_EQ(getSampleInterval(), 0);
    EXPECT_EQ(getSampleCount(), 5000);
    EXPECT_EQ(getSampleTrigDelay(), 0);
    int interval = 250, count = 500000, delay = -100;
    // The refusal still writes usable values back: interval 250 becomes 400 and count 500000
    // becomes the maximum of 480000, while the delay stays as it was.
    EXPECT_FALSE(setupSampleAcquisition(&interval, &count, &delay));
    EXPECT_EQ(interval, 400);
    EXPECT_EQ(count, 480000);
    EXPECT_EQ(delay, -100);
    interval = 1000, count = 4096, delay = 0;
    EXPECT_TRUE(setupSampleAcquisition(&interval, &count, &delay));
    // The getter does not return the 1000 that was passed in; that request reads back as 5.
    EXPECT_EQ(getSampleInterval(), 5);
    int cutoff = -1, slope = -1, filter_delay = -1;
    float gain = -1;
    getSampleIntervalInfo(1000, &cutoff, &slope, &gain, &filter_delay);
    EXPECT_EQ(cutoff, 0);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_FALSE(getSamplingState());
    EXPECT_TRUE(setSamplingState(true));
    EXPECT_TRUE(getSamplingState());
    // The result follows the requested state, so false here does not mean failure.
    EXPECT_FALSE(setSamplingState(false));
    EXPECT_EQ(getNumberOfChannels(), 0);
    EXPECT_EQ(getMinimumDataBufferSizeForAllChannels(), 0);
    int samples[16] = {};
    EXPECT_EQ(getDataForAllChannels(samples, sizeof samples), 0);
    EXPECT_TRUE(cancelDataTransfer());
    EXPECT_TRUE(beginDataAcquisitionSequence());
    endDataAcquisitionSequence();
    int noise = -1;
    EXPECT_TRUE(getChannelSample(0, &noise));
    EXPECT_EQ(noise, 0);

    // Trigger and arm: with no board the arm sequence has nothing to wait for.
    EXPECT_FALSE(getArmState());
    EXPECT_FALSE(getTrigStatus());
    setArmState(true);
    EXPECT_TRUE(getArmState());
    // Triggering first means the trigger is already present when waitForTrig() is called.
    trig();
    EXPECT_TRUE(getTrigStatus());
    EXPECT_TRUE(waitForTrig());
    setArmState(false);
    EXPECT_FALSE(getArmState());
    int mode = -1, level = -1;
    getTrigInputMode(&mode, &level);
    EXPECT_EQ(mode, static_cast<int>(TRIG_INPUT_MANUAL));
    EXPECT_EQ(level, 0);
    level = 40;
    EXPECT_TRUE(setTrigInputMode(TRIG_INPUT_ANALOG, &level));
    getTrigInputMode(&mode, &level);
    EXPECT_EQ(mode, static_cast<int>(TRIG_INPUT_ANALOG));
    EXPECT_EQ(level, 40);
    EXPECT_FALSE(getTrigAuxOutputMode());
    setTrigAuxOutputMode(true);
    EXPECT_TRUE(getTrigAuxOutputMode());
    int t1 = -1, t2 = -1, threshold = -1;
    getNoisyTrigConfig(&t1, &t2, &threshold);
    EXPECT_EQ((std::vector<int>{t1, t2, threshold}), (std::vector<int>{100, 20, 5}));
    // All three values differ from the defaults read above, so the second read cannot pass on
    // unchanged settings.
    setNoisyTrigConfig(200, 30, 7);
    getNoisyTrigConfig(&t1, &t2, &threshold);
    EXPECT_EQ((std::vector<int>{t1, t2, threshold}), (std::vector<int>{200, 30, 7}));
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
    EXPECT_EQ(getArmAuxInputMode(), ARM_INPUT_OFF);
    EXPECT_FALSE(getArmAuxOutputMode());
    setArmAuxOutputMode(true);
    EXPECT_TRUE(getArmAuxOutputMode());
    EXPECT_EQ(getReferenceChannel(0), -1);

    // Inputs, filters, calibration, tests and configuration.
    int range = -1, input_gain = -1, input_mode = -1;
    getInputProperties(&range, &input_gain, &input_mode);
    EXPECT_EQ((std::vector<int>{range, input_gain, input_mode}), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(setInputProperties(1, 3, 2));
    getInputProperties(&range, &input_gain, &input_mode);
    EXPECT_EQ((std::vector<int>{range, input_gain, input_mode}), (std::vector<int>{1, 3, 2}));
    int offset = -1;
    double scale = -1;
    EXPECT_TRUE(getChannelCalibration(0, 0, 0, &offset, &scale));
    // Offset 0 with scale 1.0 is the neutral pair.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(scale, 1.0);
    EXPECT_FALSE(getChannelDCRemovalState());
    EXPECT_TRUE(setChannelDCRemovalState(true));
    EXPECT_TRUE(getChannelDCRemovalState());
    EXPECT_FALSE(getMeasuredDCRemovalState());
    EXPECT_TRUE(setMeasuredDCRemovalState(true));
    EXPECT_TRUE(getMeasuredDCRemovalState());
    EXPECT_FALSE(getFilterLowCutEnabled());
    EXPECT_EQ(getFilterLowCutSlope(), 0);
    EXPECT_EQ(getFilterLowCutCutOff(), 0);
    int hp_slope = 24, hp_cutoff = 30;
    EXPECT_TRUE(setFilterLowCut(true, &hp_slope, &hp_cutoff));
    EXPECT_TRUE(getFilterLowCutEnabled());
    EXPECT_EQ(getFilterLowCutSlope(), 24);
    EXPECT_EQ(getFilterLowCutCutOff(), 30);
    EXPECT_FALSE(getFilterNotch());
    EXPECT_TRUE(setFilterNotch(true));
    EXPECT_TRUE(getFilterNotch());
    EXPECT_EQ(getFilterNotchFrequency(), 0);
    setFilterNotchFrequency(50);
    EXPECT_EQ(getFilterNotchFrequency(), 50);
    EXPECT_FALSE(getGeophoneTestRelayState());
    setGeophoneTestRelayState(1, 0);
    EXPECT_TRUE(getGeophoneTestRelayState());
    char config[256];
    int config_size = sizeof config;
    EXPECT_FALSE(getBoardConfiguration(0, config, &config_size));
    // The exchange succeeds; that no board stored the text does not reach the caller.
    EXPECT_TRUE(setBoardConfiguration(0, "<KestraneConfiguration/>", 24));
    EXPECT_EQ(testGetDIPSwitch(0), -1);
    EXPECT_FALSE(testSetRegister(0, 1, 2));
    int reg = -1;
    EXPECT_FALSE(testGetRegister(0, 1, &reg));
    // The failed read sets the output to 0 rather than leaving the -1.
    EXPECT_EQ(reg, 0);

    EXPECT_TRUE(closeDeviceDriver());
    EXPECT_EQ(getStatus(nullptr), 0); // closed: neutral value
}

// Two configured boards that never answer: the board operations fail, the settings are kept.
TEST(PrimaryWithDriver, BoardsThatDoNotAnswer)
{
    std::string dir = quarlo_test::MakeTempDir("silent");
    Primary primary(dir, "Board 127.0.0.2\nBoard 127.0.0.3\n");
    ASSERT_TRUE(primary.WaitFor(kStarted)) << primary.Output();
    log_level_mask = 0x800;
    ASSERT_TRUE(openDeviceDriver());

    int boards = -1;
    EXPECT_EQ(getStatus(&boards), 0); // not online
    // The count covers configured boards, whether or not they answer.
    EXPECT_EQ(boards, 2);
    int ch = -1, err = -1, trg = -1;
    EXPECT_EQ(getBoardStatus(1, &ch, &err, &trg), 0);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(getNumberOfChannels(), 0);

    // Unlike the case without boards, arming does not take effect while configured boards stay
    // silent, and the trigger that follows is not registered either.
    setArmState(true);
    EXPECT_FALSE(getArmState());
    trig();
    EXPECT_FALSE(getTrigStatus());
    int interval = 2000, count = 1000, delay = -50;
    EXPECT_TRUE(setupSampleAcquisition(&interval, &count, &delay)); // kept for the boards
    EXPECT_EQ(getSampleCount(), 1000);
    int samples[16] = {};
    EXPECT_EQ(getDataForAllChannels(samples, sizeof samples), 0);
    EXPECT_EQ(testGetDIPSwitch(0), -1);
    EXPECT_FALSE(testSetRegister(1, 3, 4));
    int reg = -1;
    EXPECT_FALSE(testGetRegister(1, 3, &reg));
    char config[64];
    int size = sizeof config;
    EXPECT_FALSE(getBoardConfiguration(0, config, &size));
    // An answer left unread by one of the failed calls above would be taken for this one. Getting
    // the -50 set earlier shows that requests and answers still pair up.
    EXPECT_EQ(getSampleTrigDelay(), -50); // the connection is still in step
    EXPECT_TRUE(closeDeviceDriver());
}

} // namespace
