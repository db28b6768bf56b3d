// Sample filter: the coefficient tables and outputs against golden data made with scipy.signal
// (tests/data/filter/make_filter_golden.py), the tables against their design rules, the table
// selection and the block filtering with its switches and rounding.
#include "server/filter.h"

#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the filter at three levels: the coefficients alone, one pass over a block, and the passes
// that the process-wide settings select. golden() supplies the stored input and results;
// table_entry() and run_entry() reach the same golden entry by table index and by rate and
// cut-off, so a wrong selection shows up as well as a wrong coefficient. The design tests
// recompute or measure the tables through response() and expect_section(). The FilterApply tests
// set the shared settings with configure(), filter in place and compare with single passes or with
// kit_pass(). The position of a rate in kRates is the fs_ix of its tables, so the order must match
// them.
constexpr int kRates[9] = {50000, 25000, 10000, 5000, 2500, 1000, 500, 250, 100};

// One golden case. fs_ix and co_ix address the coefficient table directly, while rate and cutoff
// are what the filter functions receive. head keeps the first outputs so that a mismatch can be
// read, and hash covers the whole output.
struct GoldenEntry {
    std::string table;
    int fs_ix = 0, co_ix = 0, rate = 0, cutoff = 0;
    std::vector<dsp::BiquadSection> sections;
    std::uint64_t hash = 0;
    std::vector<std::int32_t> head;
};

struct Golden {
    std::vector<std::int32_t> input;
    std::vector<GoldenEntry> entries;
};

// Parses the text file once, on the first call, and hands the same object to every later caller. A
// file that cannot be opened gives empty vectors, which the size checks of the bit-for-bit test
// report.
const Golden& golden()
{
    static const Golden g = [] {
        Golden g;
        std::ifstream in(QUARLO_TEST_DATA "/filter/filter_golden.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "input") {
                std::size_t count = 0;
                words >> count;
                g.input.reserve(count);
                // The values may be spread over several lines. The size is tested before getline,
                // so once the count is reached the line after the input is left for the outer
                // loop.
                while (g.input.size() < count && std::getline(in, line)) {
                    std::istringstream values(line);
                    long long v;
                    while (values >> v)
                        g.input.push_back(static_cast<std::int32_t>(v));
                }
            } else if (word == "entry") {
                GoldenEntry e;
                int count = 0;
                words >> e.table >> e.fs_ix >> e.co_ix >> e.rate >> e.cutoff >> count;
                // The section lines directly follow their entry line, one per section in the order
                // b0 b1 b2 a1 a2, and are consumed here so that the outer loop does not see them
                // as keywords.
                for (int s = 0; s < count && std::getline(in, line); ++s) {
                    std::istringstream values(line);
                    dsp::BiquadSection c{};
                    values >> c.b0 >> c.b1 >> c.b2 >> c.a1 >> c.a2;
                    e.sections.push_back(c);
                }
                // The entry is stored before its output line is read; that line then fills in the
                // hash and head of the last entry, so it has to come after its own entry and
                // before the next.
                g.entries.push_back(e);
            } else if (word == "output" && !g.entries.empty()) {
                std::string hash;
                words >> hash;
                g.entries.back().hash = std::stoull(hash, nullptr, 16);
                long long v;
                while (words >> v)
                    g.entries.back().head.push_back(static_cast<std::int32_t>(v));
            }
        }
        return g;
    }();
    return g;
}

// 64-bit FNV-1a over the samples, each fed lowest byte first by shifting, so the hash does not
// depend on the byte order of the machine. The exclusive-or comes before the multiplication; the
// other order is a different hash.
std::uint64_t fnv1a64(const std::vector<std::int32_t>& values)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::int32_t v : values) {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) {
            h ^= (u >> (8 * b)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

// Looks an entry up by its indices, bypassing the rate and cut-off selection. The notch tables
// have no cut-off, so co_ix is unused for them, and any name other than the first three is taken
// as the 60 Hz notch.
const dsp::BiquadSection* table_entry(const GoldenEntry& e, int* n)
{
    if (e.table == "hp24")
        return filter_hp24_coefficients(e.fs_ix, e.co_ix, n);
    if (e.table == "hp12")
        return filter_hp12_coefficients(e.fs_ix, e.co_ix, n);
    if (e.table == "notch50")
        return filter_notch50_coefficients(e.fs_ix, n);
    return filter_notch60_coefficients(e.fs_ix, n);
}

// Filters through the public pass functions with the rate in Hz and the cut-off in Hz. The flag
// passed to filter_hp means 12 dB, and the one passed to filter_notch means 50 Hz; false selects
// 24 dB or 60 Hz.
std::vector<std::int32_t> run_entry(const GoldenEntry& e, const std::vector<std::int32_t>& in)
{
    std::vector<std::int32_t> out(in.size());
    const auto n = static_cast<std::uint32_t>(in.size());
    if (e.table == "hp24" || e.table == "hp12")
        filter_hp(in.data(), out.data(), n, e.rate, e.table == "hp12", e.cutoff);
    else
        filter_notch(in.data(), out.data(), n, e.rate, e.table == "notch50");
    return out;
}

// Compares representations, not values: 0.0 and -0.0 differ here although == calls them equal, and
// a NaN matches an identical NaN.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(Filter, TablesAndOutputsMatchTheGoldenDataBitForBit)
{
    const Golden& g = golden();
    ASSERT_EQ(g.input.size(), 4096u);
    // That is 9 * 34 = 306 entries. Without the exact count, a truncated data file would pass by
    // simply checking fewer cases.
    ASSERT_EQ(g.entries.size(), 9u * (16 + 16 + 2)); // every rate, both slopes, both notches
    for (const GoldenEntry& e : g.entries) {
        SCOPED_TRACE(e.table + " fs_ix " + std::to_string(e.fs_ix) + " co_ix " + std::to_string(e.co_ix));
        int n = 0;
        const dsp::BiquadSection* s = table_entry(e, &n);
        ASSERT_EQ(static_cast<std::size_t>(n), e.sections.size());
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(same_bits(s[i].b0, e.sections[i].b0) && same_bits(s[i].b1, e.sections[i].b1) &&
                        same_bits(s[i].b2, e.sections[i].b2) && same_bits(s[i].a1, e.sections[i].a1) &&
                        same_bits(s[i].a2, e.sections[i].a2))
                << "section " << i;
        }
        const std::vector<std::int32_t> out = run_entry(e, g.input);
        // Must hold before the next line, which compares exactly 16 outputs with head.
        ASSERT_EQ(e.head.size(), 16u);
        EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + 16), e.head);
        EXPECT_EQ(fnv1a64(out), e.hash);
    }
}

using Complex = std::complex<double>;

// Frequency response of n cascaded sections at f Hz, found by evaluating each transfer function on
// the unit circle and multiplying. The feedback terms are added in the denominator, so a1 and a2
// are the coefficients that the recursion subtracts.
Complex response(const dsp::BiquadSection* s, int n, double f, double fs)
{
    const Complex z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs); // z^-1
    Complex h = 1.0;
    for (int i = 0; i < n; ++i)
        h *= (s[i].b0 + s[i].b1 * z1 + s[i].b2 * z1 * z1) / (1.0 + s[i].a1 * z1 + s[i].a2 * z1 * z1);
    return h;
}

double db(Complex h) { return 20.0 * std::log10(std::abs(h)); }

// Allows 1e-12 per coefficient, because the design formulas evaluated here need not round in the
// same last bit as the stored tables.
void expect_section(const dsp::BiquadSection& got, const dsp::BiquadSection& want)
{
    EXPECT_NEAR(got.b0, want.b0, 1e-12);
    EXPECT_NEAR(got.b1, want.b1, 1e-12);
    EXPECT_NEAR(got.b2, want.b2, 1e-12);
    EXPECT_NEAR(got.a1, want.a1, 1e-12);
    EXPECT_NEAR(got.a2, want.a2, 1e-12);
}

// The high-pass tables against the bilinear-transform formulas of the instrument's design.
TEST(Filter, HighPassTablesFollowTheirDesignRules)
{
    const double pi = std::numbers::pi;
    for (int fs_ix = 0; fs_ix < 9; ++fs_ix) {
        const double fs = kRates[fs_ix];
        for (int co_ix = 0; co_ix < 16; ++co_ix) {
            SCOPED_TRACE("fs " + std::to_string(kRates[fs_ix]) + " co_ix " + std::to_string(co_ix));
            int n = 0;
            const dsp::BiquadSection* s12 = filter_hp12_coefficients(fs_ix, co_ix, &n);
            ASSERT_EQ(n, 1);
            // The 12 dB table steps by 12 Hz, from 12 Hz at index 0 to 192 Hz at index 15; the 24
            // dB table below steps by 15 Hz, from 15 to 240 Hz.
            const double fc12 = 12.0 * (co_ix + 1);
            // A cut-off above half the rate cannot be realised, and the table then holds all-zero
            // sections that silence the output. At 250 Hz, index 9 (120 Hz) is still a real filter
            // and index 10 (132 Hz) is zero.
            if (fc12 > fs / 2) {
                expect_section(s12[0], {0, 0, 0, 0, 0});
            } else {
                // The tangent prewarps the cut-off so that the bilinear transform puts it at
                // exactly fc12. Dividing by m makes the leading denominator coefficient 1, and the
                // numerator 1, -2, 1 puts a double zero at 0 Hz.
                const double k = std::tan(pi * fc12 / fs);
                const double m = 1 + std::sqrt(2.0) * k + k * k;
                expect_section(s12[0], {1 / m, -2 / m, 1 / m, 2 * (k * k - 1) / m,
                                        (1 - std::sqrt(2.0) * k + k * k) / m});
            }

            const dsp::BiquadSection* s24 = filter_hp24_coefficients(fs_ix, co_ix, &n);
            ASSERT_EQ(n, 2);
            const double fc24 = 15.0 * (co_ix + 1);
            if (fc24 > fs / 2) {
                expect_section(s24[0], {0, 0, 0, 0, 0});
                expect_section(s24[1], {0, 0, 0, 0, 0});
                // Skips the formulas and the gain checks, which a filter of zeros cannot meet: its
                // response is 0 and its level in dB minus infinity.
                continue;
            }
            const double k = std::tan(pi * fc24 / fs);
            dsp::BiquadSection want[2];
            double gain = 1.0;
            for (int i = 0; i < 2; ++i) {
                // The damping term of each pole pair of a fourth-order Butterworth filter: about
                // 1.848 for i = 0 and 0.765 for i = 1.
                const double d = 2 * std::cos((2 * i + 1) * pi / 8);
                const double m = 1 + d * k + k * k;
                want[i] = {0, 0, 0, 2 * (k * k - 1) / m, (1 - d * k + k * k) / m};
                // Collects the normalisation of both sections. The total is shared out afterwards
                // as a square root to each numerator, so neither section has the 1/m of its own
                // poles.
                gain /= m;
            }
            // The table keeps the section with the larger a1 first. Below a quarter of the rate
            // that is already i = 0; above it k exceeds 1, a1 turns positive and the order
            // reverses. At 100 Hz with a 30 Hz cut-off, k is about 1.376 and the pair is swapped.
            if (want[1].a1 > want[0].a1)
                std::swap(want[0], want[1]);
            for (dsp::BiquadSection& w : want) {
                w.b0 = std::sqrt(gain);
                w.b1 = -2 * std::sqrt(gain);
                w.b2 = std::sqrt(gain);
            }
            expect_section(s24[0], want[0]);
            expect_section(s24[1], want[1]);
            EXPECT_NEAR(std::abs(response(s24, 2, fs / 2, fs)), 1.0, 1e-9);
            // A Butterworth filter passes half the power at its cut-off, and 10 * log10(0.5) is
            // -3.0103 dB.
            EXPECT_NEAR(db(response(s24, 2, fc24, fs)), -3.0103, 1e-3);
        }
    }
}

TEST(Filter, NotchTablesStopTheirBandWithUnitGainAtZero)
{
    // Stop-band attenuation in dB for fs_ix 0 to 7. The 100 Hz rate has no element here and is
    // handled apart below, so these arrays must not be indexed with 8.
    const int as50[8] = {30, 60, 30, 30, 30, 25, 25, 30};
    const int as60[8] = {48, 30, 30, 30, 18, 30, 30, 30};
    for (int fs_ix = 0; fs_ix < 9; ++fs_ix) {
        const double fs = kRates[fs_ix];
        for (int mains : {50, 60}) {
            SCOPED_TRACE("fs " + std::to_string(kRates[fs_ix]) + " notch " + std::to_string(mains));
            int n = 0;
            const dsp::BiquadSection* s =
                mains == 50 ? filter_notch50_coefficients(fs_ix, &n) : filter_notch60_coefficients(fs_ix, &n);
            ASSERT_EQ(n, 4);
            // Each section is measured alone: a product of 1 could also come from sections whose
            // gains at 0 Hz merely cancel.
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(std::abs(response(s + i, 1, 0.0, fs)), 1.0, 1e-9) << "section " << i;
            // At a rate of 100 Hz the spectrum ends at 50 Hz, so there is no 60 Hz band to stop
            // and the table holds pass-through sections.
            if (fs_ix == 8 && mains == 60) {
                for (int i = 0; i < n; ++i)
                    expect_section(s[i], dsp::kPassThroughSection);
                continue;
            }
            const double f1 = fs_ix == 8 ? 46 : (mains == 50 ? 46 : 56);
            const double f2 = fs_ix == 8 ? 50 : (mains == 50 ? 55 : 65);
            const double as = fs_ix == 8 ? 30 : (mains == 50 ? as50[fs_ix] : as60[fs_ix]);
            EXPECT_NEAR(db(response(s, n, f1, fs)), -as, 1e-6);
            // At 100 Hz the band runs up to half the rate, so 50 Hz is the end of the spectrum and
            // not a second edge where the level must equal -as.
            if (fs_ix != 8) {
                EXPECT_NEAR(db(response(s, n, f2, fs)), -as, 1e-6);
            }
            // The step of 0.25 is exact in binary, so the loop does reach f2. The 50 Hz band from
            // 46 to 55 Hz is sampled at 37 points.
            for (double f = f1; f <= f2; f += 0.25)
                EXPECT_LE(db(response(s, n, f, fs)), -as + 1e-6) << f << " Hz";
        }
    }
}

TEST(Filter, RateAndCutOffSelectTheirTableEntries)
{
    // A rate between two tables takes the next higher one: 101 Hz uses the 250 Hz table, index 7.
    // Rates at or below 100 Hz, zero and negative ones included, stay at 8, and rates above 50000
    // Hz stay at 0.
    const struct {
        int rate, fs_ix;
    } rates[] = {{-5, 8}, {0, 8}, {1, 8},      {100, 8},    {101, 7},    {250, 7},     {500, 6},
                 {1000, 5}, {2500, 4}, {5000, 3}, {10000, 2}, {25000, 1}, {25001, 0}, {1000000, 0}};
    for (const auto& r : rates)
        EXPECT_EQ(filter_fs_index(r.rate), r.fs_ix) << r.rate;

    // Mostly cutoff / step - 1 in integer arithmetic, with a step of 12 Hz for slope 12 and 15 Hz
    // for any other slope, limited to 15 at the top: 239 / 15 - 1 = 14. Exceptions pinned here are
    // small positive cut-offs, where 1 Hz gives 0, and 224 Hz, which gives 14 where the division
    // gives 13. Zero and negative cut-offs keep their negative index, which marks them as having
    // no table entry.
    const struct {
        int cutoff, slope;
        int co_ix;
    } cuts[] = {
        {30, 24, 1},   {20, 12, 0},   {24, 12, 1},   {1, 12, 0},    {11, 12, 0},   {192, 12, 15},
        {500, 12, 15}, {239, 24, 14}, {240, 24, 15}, {400, 24, 15}, {223, 24, 13}, {224, 24, 14},
        {225, 24, 14}, {210, 24, 13}, {29, 18, 0},   {30, 18, 1},   {0, 24, -1},   {-30, 24, -3},
        {INT_MIN, 12, INT_MIN / 12 - 1},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(filter_co_index(c.cutoff, c.slope == 12), c.co_ix) << c.cutoff << " Hz, " << c.slope << " dB";

    // Outside the tables: pass-through sections.
    int n = 0;
    // The valid rate indices are 0 to 8. Outside them the section count is still set as usual, so
    // a caller can run the returned cascade without a special case.
    const dsp::BiquadSection* s = filter_hp24_coefficients(9, 0, &n);
    EXPECT_EQ(n, 2);
    expect_section(s[1], dsp::kPassThroughSection);
    s = filter_notch50_coefficients(-1, &n);
    EXPECT_EQ(n, 4);
    expect_section(s[3], dsp::kPassThroughSection);
}

TEST(Filter, OutputRounding)
{
    // The expected values are those of adding 0.5 and truncating toward zero, then clamping; NaN
    // gives 0. Negative values are therefore not rounded to nearest: -3.2 becomes -2.7 and then
    // -2, and -2147483648.4 ends at INT32_MIN + 1.
    const struct {
        double y;
        std::int32_t out;
    } cases[] = {{2.5, 3},   {-2.5, -2}, {-3.2, -2},      {3.5, 4},          {-0.4, 0},
                 {-0.6, 0},  {-1.6, -1}, {3e9, INT32_MAX}, {-3e9, INT32_MIN}, {NAN, 0},
                 {2147483646.6, INT32_MAX}, {-2147483648.4, INT32_MIN + 1}, {-2147483649.0, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(filter_round(c.y), c.out) << c.y;
}

// filter_apply with the process-wide settings; each case sets what it needs.
class FilterApply : public ::testing::Test {
protected:
    // The settings outlive a test, so everything configure() can change is put back to 0;
    // otherwise the result of a later test would depend on the order of execution.
    void TearDown() override
    {
        filter_set_hp_enable(0);
        filter_set_notch_enable(0);
        filter_set_hp_cutoff(0);
        filter_set_hp_slope(0);
        filter_set_notch_frequency(0);
        filter_set_sample_rate(0);
        filter_cleanup();
    }
    static void configure(int rate, int hp, int slope, int cutoff, int notch, int mains)
    {
        filter_set_sample_rate(static_cast<float>(rate));
        filter_set_hp_enable(hp);
        filter_set_hp_slope(static_cast<float>(slope));
        filter_set_hp_cutoff(static_cast<float>(cutoff));
        filter_set_notch_enable(notch);
        filter_set_notch_frequency(static_cast<float>(mains));
    }
};

TEST_F(FilterApply, SwitchesChooseThePasses)
{
    const std::vector<std::int32_t>& input = golden().input;
    const auto n = static_cast<std::uint32_t>(input.size());
    std::vector<std::int32_t> hp(n), both(n), notch60(n);
    // Reference results from single passes. The notch takes the high-pass output, already rounded
    // to int32, which fixes the order of the two passes that filter_apply has to reproduce.
    filter_hp(input.data(), hp.data(), n, 1000, 0, 30);
    filter_notch(hp.data(), both.data(), n, 1000, 1);
    filter_notch(input.data(), notch60.data(), n, 1000, 0);

    std::vector<std::int32_t> block = input;
    configure(1000, 0, 24, 30, 0, 50); // nothing on: untouched
    filter_apply(block.data(), n);
    EXPECT_EQ(block, input);

    // The block is not refilled because the previous call must have left it equal to the input.
    configure(1000, 1, 24, 30, 0, 50);
    filter_apply(block.data(), n);
    EXPECT_EQ(block, hp);

    block = input;
    configure(1000, 1, 24, 30, 1, 50);
    filter_apply(block.data(), n);
    EXPECT_EQ(block, both);

    // Only 50 selects the 50 Hz notch; any other frequency tried here, even 0, gets the 60 Hz one.
    for (int mains : {0, 55, 60}) {
        block = input;
        configure(1000, 0, 24, 30, 1, mains);
        filter_apply(block.data(), n);
        EXPECT_EQ(block, notch60) << mains << " Hz";
    }

    // A cut-off of 0 Hz: the warning, the high-pass leaves the block alone, the notch still runs.
    block = input;
    // The cut-off index is 0 / 15 - 1 = -1, the value the warning prints; the rate of 1000 Hz
    // gives fs_ix 5.
    configure(1000, 1, 24, 0, 1, 60);
    quarlo_test::StdoutCapture out;
    filter_apply(block.data(), n);
    EXPECT_EQ(out.Text(), "*** Warning: filter_iir: hp fs_ix=5, co_ix=-1\n");
    EXPECT_EQ(block, notch60);

    // A shorter block after a longer one reuses the work buffer.
    block.assign(input.begin(), input.begin() + 100);
    configure(1000, 1, 24, 30, 1, 50);
    filter_apply(block.data(), 100);
    std::vector<std::int32_t> hp100(100), both100(100);
    filter_hp(input.data(), hp100.data(), 100, 1000, 0, 30);
    filter_notch(hp100.data(), both100.data(), 100, 1000, 1);
    EXPECT_EQ(block, both100);
}

TEST_F(FilterApply, EdgeBlocks)
{
    // 10 ms interval, 60 Hz notch: pass-through sections, negatives come out one larger.
    std::vector<std::int32_t> block = {0, 5, 8388607, -3, -1, -8388608, INT32_MAX, INT32_MIN};
    // The pass-through coefficients change nothing; the difference comes from the rounding at the
    // end of the pass: -3 + 0.5 = -2.5 truncates to -2. It happens once for the whole pass, not
    // once for each of the four sections.
    configure(100, 0, 12, 0, 1, 60);
    filter_apply(block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_EQ(block, (std::vector<std::int32_t>{0, 5, 8388607, -2, 0, -8388607, INT32_MAX, INT32_MIN + 1}));

    // 4 ms interval, 12 dB high-pass at 132 Hz (above half the rate): all zeros.
    block.assign(500, 7000);
    block[10] = -9000000;
    configure(250, 1, 12, 132, 0, 50);
    filter_apply(block.data(), 500);
    EXPECT_EQ(block, std::vector<std::int32_t>(500, 0));

    // A constant block: the high-pass decays toward 0, the notch settles at the value.
    std::vector<std::int32_t> hp(5000, 100000), notch(5000, 100000);
    configure(1000, 1, 12, 12, 0, 50);
    filter_apply(hp.data(), 5000);
    // The first output is the input times b0, about 0.948 for 12 Hz at 1000 Hz, so roughly 94800.
    // The double zero at 0 Hz then takes the constant away completely.
    EXPECT_GT(hp[0], 90000);
    EXPECT_EQ(hp[4999], 0);
    configure(1000, 0, 12, 12, 1, 50);
    filter_apply(notch.data(), 5000);
    EXPECT_EQ(notch[4999], 100000);

    // Full-scale steps: the overshoot is clamped, never wrapped.
    block.assign(2000, INT32_MAX);
    std::fill(block.begin() + 1000, block.end(), INT32_MIN);
    configure(1000, 1, 24, 60, 0, 50);
    filter_apply(block.data(), 2000);
    // By sample 1000 the response to the first level has died away. The step of about -4.29e9
    // times the filter's leading gain of about 0.609 gives about -2.6e9, which is below the int32
    // range and has to come out as INT32_MIN.
    EXPECT_EQ(block[1000], INT32_MIN);
    EXPECT_LT(block[1001], 0);
}

// One pass as the biquad cascade of dsp/ runs it over a whole block, section after section,
// rounded as the pass ends: the computation the filter has always made.
std::vector<std::int32_t> kit_pass(const std::vector<std::int32_t>& in, const dsp::BiquadSection* s, int n)
{
    std::vector<double> x(in.begin(), in.end()), y(in.size());
    // Two values for each of up to four sections, the length of the notch; a longer cascade would
    // need a larger array.
    double state[8];
    dsp::ClearBiquadState(state, static_cast<std::size_t>(n));
    dsp::RunBiquadCascade(x.data(), y.data(), x.size(), s, static_cast<std::size_t>(n), state);
    std::vector<std::int32_t> out(in.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        out[i] = filter_round(y[i]);
    return out;
}

// Channel blocks filtered side by side, any number of them, give exactly what each block gives
// through the cascade alone, for every kind of pass (full-scale steps included, where the output
// is clamped).
TEST_F(FilterApply, BlocksSideBySideGiveEachBlocksOwnResult)
{
    const struct Settings {
        int rate, hp, slope, cutoff, notch, mains;
    } settings[] = {
        {1000, 1, 24, 30, 1, 50}, {1000, 1, 12, 60, 0, 60}, {250, 0, 12, 0, 1, 50},
        {100, 1, 24, 15, 1, 50},  {1000, 1, 24, 0, 1, 60},  {50000, 1, 24, 240, 1, 60},
    };
    constexpr std::uint32_t kCount = 2500;
    std::uint64_t lcg = 12345;
    // A fixed seed makes the data repeatable. The top 31 bits less 2^30 give values from -2^30 to
    // 2^30 - 1.
    auto next = [&lcg] {
        lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int32_t>(lcg >> 33) - (1 << 30);
    };
    for (const Settings& c : settings) {
        configure(c.rate, c.hp, c.slope, c.cutoff, c.notch, c.mains);
        // filter_plan() takes no arguments, so configure() has to come first for the plan to
        // describe this case.
        const FilterPlan plan = filter_plan();
        for (int lanes = 1; lanes <= 7; ++lanes) {
            SCOPED_TRACE(std::to_string(c.rate) + " Hz, hp " + std::to_string(c.hp) + "/" + std::to_string(c.cutoff) +
                         ", notch " + std::to_string(c.notch) + ", " + std::to_string(lanes) + " blocks");
            std::vector<std::vector<std::int32_t>> blocks(static_cast<std::size_t>(lanes));
            for (auto& b : blocks) {
                b.resize(kCount);
                for (std::int32_t& v : b)
                    v = next() / (1 + (next() & 0xFFFF));
                std::fill(b.begin() + 1000, b.begin() + 1100, INT32_MAX);
                std::fill(b.begin() + 1100, b.begin() + 1200, INT32_MIN);
            }
            // Copied before the filtering, because filter_apply_blocks overwrites the blocks in
            // place.
            std::vector<std::vector<std::int32_t>> expected = blocks;
            const int fs_ix = filter_fs_index(c.rate);
            const int co_ix = filter_co_index(c.cutoff, c.slope == 12);
            int n_hp = 0, n_notch = 0;
            const dsp::BiquadSection* hp = c.slope == 12 ? filter_hp12_coefficients(fs_ix, co_ix, &n_hp)
                                                         : filter_hp24_coefficients(fs_ix, co_ix, &n_hp);
            const dsp::BiquadSection* notch = c.mains == 50 ? filter_notch50_coefficients(fs_ix, &n_notch)
                                                            : filter_notch60_coefficients(fs_ix, &n_notch);
            for (auto& e : expected) {
                // With a cut-off of 0 Hz the index is -1 and the pass must be left out altogether.
                // Running pass-through sections instead would not be the same, since the rounding
                // raises negative whole numbers by one.
                if (c.hp && co_ix >= 0)
                    e = kit_pass(e, hp, n_hp);
                if (c.notch)
                    e = kit_pass(e, notch, n_notch);
            }
            std::vector<std::int32_t*> pointers;
            for (auto& b : blocks)
                pointers.push_back(b.data());
            {
                quarlo_test::StdoutCapture out;  // the warning of the 0 Hz cut-off
                filter_apply_blocks(plan, pointers.data(), lanes, kCount);
            }
            for (int l = 0; l < lanes; ++l)
                EXPECT_EQ(blocks[static_cast<std::size_t>(l)], expected[static_cast<std::size_t>(l)]) << "block " << l;
        }
    }
}

} // namespace
