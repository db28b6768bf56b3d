// Start-up settings: primary.ini lines, the command-line overrides and the report lines.
#include "server/primary.h"

#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// What one parse leaves behind: the settings as changed from their defaults, and the text the
// parser wrote to its report stream.
struct Parsed {
    StartupSettings settings;
    std::string report;
};

// Feeds the text to the parser through an in-memory stream and collects its report. Empty text is
// passed as a null stream and so stands for a missing file; to test a file that exists but sets
// nothing, pass comments or blank lines instead.
Parsed Parse(const std::string& text)
{
    Parsed p;
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char* out_data = nullptr;
    size_t out_size = 0;
    std::FILE* out = open_memstream(&out_data, &out_size);
    primary_parse_ini(text.empty() ? nullptr : in, p.settings, out);
    // open_memstream brings the pointer and size up to date only on a flush or close, so the
    // stream is closed before they are read. The buffer then belongs to the caller and is freed
    // after the copy.
    std::fclose(out);
    p.report.assign(out_data, out_size);
    std::free(out_data);
    // fmemopen may return null for a size of zero, which is the case for empty text.
    if (in)
        std::fclose(in);
    return p;
}

std::string Report(const StartupSettings& s)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    primary_report_settings(s, out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

TEST(PrimaryIni, MissingFileKeepsTheDefaults)
{
    Parsed p = Parse("");
    EXPECT_EQ(p.settings.board_count, 5);
    EXPECT_EQ(p.settings.level_mask, 0xA02u);
    EXPECT_EQ(p.settings.module_mask, 0xFFFFFFFFu);
    EXPECT_EQ(p.settings.enable_locking, 0);
    EXPECT_EQ(p.settings.forward_bad_data, 0);
    EXPECT_EQ(p.settings.disable_extra_noise_filtering, 0);
    EXPECT_TRUE(p.settings.log_file.empty());
    for (const BoardAddress& b : p.settings.boards) {
        EXPECT_GT(std::string(b.address).size(), 6u);
        EXPECT_EQ(b.control_port, 47110);
        EXPECT_EQ(b.data_port, 47210);
    }
    EXPECT_EQ(p.report, "");
}

TEST(PrimaryIni, OnlyCommentsConfigureNoBoard)
{
    Parsed p = Parse("# instrument\n\n   # Board 10.0.0.1\n\t#\n");
    // A file that is present starts from no boards, unlike the missing file above, which leaves
    // five.
    EXPECT_EQ(p.settings.board_count, 0);
    EXPECT_EQ(p.report, "");
}

TEST(PrimaryIni, BoardLinesInEveryForm)
{
    // Covers leading blanks, no separator at all, a doubled equals sign, tabs, trailing blanks,
    // CRLF line ends and a last line without a newline. None of it may end up in the address.
    Parsed p = Parse("  Board = 10.0.0.1\n"
                     "Board10.0.0.2\n"
                     "Board\t==\t10.0.0.3 \t \n"
                     "Board 10.0.0.4\r\n"
                     "Board=10.0.0.5\r");
    ASSERT_EQ(p.settings.board_count, 5);
    const char* expected[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(p.settings.boards[i].address, expected[i]);
    EXPECT_EQ(p.report, "");
}

TEST(PrimaryIni, NumbersTakeTheirBaseFromTheirPrefix)
{
    // A prefix of 0x means hexadecimal and a leading 0 octal, so 010 gives 8. Text that is no
    // number gives 0 and not the default 0xA02. The last case needs the full unsigned 32-bit
    // range.
    struct Case {
        const char* line;
        unsigned level;
    } cases[] = {
        {"LogLevel 0x803\n", 0x803}, {"LogLevel 010\n", 8},       {"LogLevel = 2562\n", 2562},
        {"LogLevel=0x803\r\n", 0x803}, {"LogLevelX=3\n", 0 /* the key, value "X=3" */},      {"LogLevel junk\n", 0},
        {"LogLevel 0xFFFFFFFF\n", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Parse(c.line).settings.level_mask, c.level);
    }
    Parsed p = Parse("LogMask 0x18\nEnableLocking 1\nForwardBadData=1\nDisableExtraNoiseFiltering 1\n"
                     "LogFile = /tmp/primary.log  \n");
    EXPECT_EQ(p.settings.module_mask, 0x18u);
    EXPECT_EQ(p.settings.enable_locking, 1);
    EXPECT_EQ(p.settings.forward_bad_data, 1);
    EXPECT_EQ(p.settings.disable_extra_noise_filtering, 1);
    EXPECT_EQ(p.settings.log_file, "/tmp/primary.log");
    EXPECT_EQ(p.settings.board_count, 0);
}

TEST(PrimaryIni, ErrorsNameTheLineAndAreIgnored)
{
    // The sixth board is reported and dropped; slot 4 keeps the fifth address.
    Parsed six = Parse("Board 1.1.1.1\nBoard 1.1.1.2\nBoard 1.1.1.3\nBoard 1.1.1.4\nBoard 1.1.1.5\nBoard 1.1.1.6\n");
    EXPECT_EQ(six.settings.board_count, 5);
    EXPECT_STREQ(six.settings.boards[4].address, "1.1.1.5");
    EXPECT_EQ(six.report, "Error: maximum number of boards is 5\n");

    Parsed unknown = Parse("# first\n\n   Speed = 9600\nBoard 1.1.1.1\n");
    EXPECT_EQ(unknown.report, "Error: unknown option 'Speed = 9600' in primary.ini line 3\n");
    EXPECT_EQ(unknown.settings.board_count, 1);

    // A line longer than the 127 characters read at a time: the rest is a line of its own.
    std::string comment = "#" + std::string(126, 'x') + "Tail\nBoard 1.1.1.1\n";
    Parsed longer = Parse(comment);
    EXPECT_EQ(longer.report, "Error: unknown option 'Tail' in primary.ini line 2\n");
    EXPECT_EQ(longer.settings.board_count, 1);
}

TEST(PrimaryIni, AddressIsCutTo63Characters)
{
    Parsed p = Parse("Board " + std::string(80, '7') + "\n");
    // The conversion to std::string stops at the terminating zero, so equality also shows that the
    // shortened address is terminated.
    EXPECT_EQ(std::string(p.settings.boards[0].address), std::string(63, '7'));
}

TEST(PrimaryCommandLine, ArgumentsOverrideTheFile)
{
    // The arguments are count, level mask and module mask, in that order. The count becomes 2
    // although the file names only one board.
    Parsed p = Parse("Board 10.0.0.1\nLogLevel 0x1\nLogMask 0x2\n");
    char prog[] = "primary", a1[] = "2", a2[] = "0xA03", a3[] = "0x18";
    char* argv[] = {prog, a1, a2, a3};
    primary_apply_arguments(4, argv, p.settings);
    EXPECT_EQ(p.settings.board_count, 2);
    EXPECT_EQ(p.settings.level_mask, 0xA03u);
    EXPECT_EQ(p.settings.module_mask, 0x18u);

    // With only a count given, both masks keep their earlier values. The count follows the same
    // prefix rule as the file, so 010 is 8.
    char b1[] = "010";
    char* one[] = {prog, b1};
    primary_apply_arguments(2, one, p.settings);
    EXPECT_EQ(p.settings.board_count, 8);
    EXPECT_EQ(p.settings.level_mask, 0xA03u);

    // A count is kept as given, for the report; the boards run are at most five.
    char big[] = "1001", minus[] = "-1";
    char* large[] = {prog, big};
    primary_apply_arguments(2, large, p.settings);
    EXPECT_EQ(p.settings.board_count, 1001);
    // rfind with position 0 can match only at the start, so a result of 0 means the report begins
    // with this text.
    EXPECT_EQ(Report(p.settings).rfind("Secondary count=1001\n", 0), 0u);
    char* negative[] = {prog, minus};
    primary_apply_arguments(2, negative, p.settings);
    EXPECT_EQ(p.settings.board_count, -1);

    // A count outside 0 to 5, negative ones included, runs five boards; 0 stays 0.
    for (int count : {7, -1, 99, 1001})
        EXPECT_EQ(primary_effective_board_count(count), 5);
    for (int count : {0, 3, 5})
        EXPECT_EQ(primary_effective_board_count(count), count);
}

TEST(PrimaryReport, SettingsLines)
{
    Parsed p = Parse("Board 127.0.0.2\nBoard 127.0.0.3\n");
    // The file sets no ports, so the default ports appear. Masks are padded to eight hexadecimal
    // digits.
    EXPECT_EQ(Report(p.settings), "Secondary count=2\n"
                                  "Board 00: IP address 127.0.0.2, ports 47110 and 47210\n"
                                  "Board 01: IP address 127.0.0.3, ports 47110 and 47210\n"
                                  "Log level mask=0x00000a02\n"
                                  "Log module mask=0xffffffff\n");
    p.settings.board_count = 7; // more than five runs five
    std::string seven = Report(p.settings);
    // The first line shows the count as given, while the board lines stop at the fifth slot, 04.
    EXPECT_EQ(seven.rfind("Secondary count=7\n", 0), 0u);
    EXPECT_NE(seven.find("Board 04: "), std::string::npos);
    EXPECT_EQ(seven.find("Board 05: "), std::string::npos);
}

TEST(PrimaryReport, StepLine)
{
    // Flushed first so that text still buffered from earlier output cannot end up in the captured
    // line.
    std::fflush(stdout);
    quarlo_test::StdoutCapture out;
    primary_step("Started");
    std::string line = out.Text();
    // The part after the dot is 0 to 999 without padding: a value of 7 is printed as .7, not .007.
    // The part before it must not be zero.
    EXPECT_TRUE(std::regex_match(line, std::regex("[1-9][0-9]*\\.(0|[1-9][0-9]{0,2}): Started\n"))) << line;
}

} // namespace
