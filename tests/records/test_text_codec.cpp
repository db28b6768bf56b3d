// The text module: Windows-1252 round trips, C-locale numbers under a German locale, months.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "records/SettingsValues.h"
#include "records/TextCodec.h"
#include "support/GermanLocale.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

using namespace TextCodec;

TEST(TextCodec, EveryByteDecodesToOneCharacterAndBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const wxString text = Decode(all);
  ASSERT_EQ(text.length(), all.size());
  EXPECT_EQ(Encode(text), all);
  // Through the converter as wx uses it, too.
  const wxString viaConv(all.data(), Windows1252(), all.size());
  EXPECT_EQ(viaConv, text);
  const wxCharBuffer back = viaConv.mb_str(Windows1252());
  EXPECT_EQ(std::string(back.data(), back.length()), all);
}

TEST(TextCodec, HighBytesAreWindows1252Characters) {
  struct Case {
    unsigned char byte;
    wchar_t ch;
  } cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x9F, 0x0178},
               {0xA0, 0x00A0}, {0xE4, 0x00E4}, {0xB5, 0x00B5}, {0xFF, 0x00FF}};
  for (const Case& c : cases) {
    const char byte = static_cast<char>(c.byte);
    const wxString text = Decode(&byte, 1);
    ASSERT_EQ(text.length(), 1u) << int(c.byte);
    EXPECT_EQ(static_cast<wchar_t>(text[0].GetValue()), c.ch) << int(c.byte);
    // A lone high byte never makes an empty string through the converter either.
    EXPECT_FALSE(wxString(&byte, Windows1252(), 1).empty()) << int(c.byte);
  }
}

// A settings number is written in the fewest significant digits that read back as the same
// double (found here by trying every precision of "%.*g" in turn), a whole number written out
// with all its digits where that is no longer.
TEST(TextCodec, DoublesAreWrittenInTheShortestTextThatReadsBackExactly) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {28.8123456, "28.8123456"}, {123.4567, "123.4567"},   {999999999.0, "999999999"},
      {1e9, "1000000000"},        {290.0, "290"},           {-3.5, "-3.5"},
      {0.1 + 0.2, "0.30000000000000004"},                   {1e-7, "1e-07"},
      {0.0, "0"},                 {1e16, "10000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;

  // Any double: the digits of the shortest exact "%.*g", and read back exactly.
  std::mt19937_64 random(51);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 2000; ++i) {
    double value = 0;
    const std::uint64_t b = bits(random);
    std::memcpy(&value, &b, sizeof value);
    if (!std::isfinite(value)) continue;
    const wxString text = FormatDouble(value);
    double back = 0;
    ASSERT_TRUE(ParseDouble(text, &back)) << text;
    EXPECT_EQ(back, value) << text;
    if (text.Find('.') == wxNOT_FOUND && text.Find('e') == wxNOT_FOUND) {
      // A whole number: every digit of its exact value.
      EXPECT_EQ(text, CFormat("%.0f", value));
      continue;
    }
    int shortest = 1;
    while (std::strtod(CFormat("%.*g", shortest, value).mb_str(), nullptr) != value) ++shortest;
    // Significant digits of the written text: its digits without the exponent and leading zeros.
    std::string mantissa = text.BeforeFirst('e').ToStdString();
    mantissa.erase(std::remove_if(mantissa.begin(), mantissa.end(),
                                  [](char ch) { return ch < '0' || ch > '9'; }),
                   mantissa.end());
    mantissa.erase(0, mantissa.find_first_not_of('0'));
    EXPECT_EQ(static_cast<int>(mantissa.size()), shortest) << text;
  }
}

// The record files' numbers: "%g" with as few digits as read back exactly, so the times the
// instrument applied read as the decimals they are.
TEST(TextCodec, RecordNumbersAreTheShortestExactGText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.0001, "0.0001"}, {2e-05, "2e-05"},     {0.00025, "0.00025"}, {0.002, "0.002"},
               {19.19996, "19.19996"}, {-0.0122, "-0.0122"}, {72.0, "72"},         {0.0, "0"},
               {0.1 + 0.2, "0.30000000000000004"}, {1.00000001e-3, "0.00100000001"}};
  for (const Case& c : cases) EXPECT_EQ(FormatExactG(c.value), c.text) << c.text;
}

TEST(TextCodec, CharacterOutsideTheSetEncodesAsQuestionMark) {
  EXPECT_EQ(Encode(wxString(L"a\u4E2Db\u20AC")), std::string("a?b\x80"));
}

// What cannot be stored is found before it is stored: each character outside the set once, in
// the order met; a text of the set (its question mark included) holds none.
TEST(TextCodec, CharactersOutsideTheSetAreNamed) {
  struct Case {
    const wchar_t* text;
    const wchar_t* outside;
  } cases[] = {{L"\u0141\u00F3d\u017A", L"\u0141\u017A"},  // Łódź: only ó is in the set
               {L"\u017A\u0141\u00F3d\u017A \u0141", L"\u017A\u0141"},
               {L"\u2713", L"\u2713"},                          // a check mark
               {L"ok \U0001F600 \u4E2D", L"\U0001F600\u4E2D"},  // beyond 16 bits too
               {L"Wei\u00DF? \u20AC\u201C\u0178\u0081", L""},  // every byte's character
               {L"", L""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Unencodable(wxString(c.text)), wxString(c.outside)) << wxString(c.text).utf8_str();
  }
  // Every character the set decodes to is storable.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    EXPECT_TRUE(Unencodable(Decode(&byte, 1)).empty()) << b;
  }
}

TEST(TextCodec, NumbersIgnoreTheUserLocale) {
  quarlo_test::GermanLocale german;
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
  EXPECT_EQ(CFormat("X=%f Y=%f Z=%f", 1.5, -2.25, 0.0), "X=1.500000 Y=-2.250000 Z=0.000000");
  EXPECT_EQ(FormatDouble(28.8), "28.8");
  EXPECT_EQ(FormatDouble(290.0), "290");
  double d = 0;
  ASSERT_TRUE(ParseDouble("28.8", &d));
  EXPECT_EQ(d, 28.8);
  EXPECT_FALSE(ParseDouble("28,8", &d));
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(CScan("X=1.25 Y=2.5 Z=-3.75", "X=%lf Y=%lf Z=%lf", &x, &y, &z), 3);
  EXPECT_EQ(z, -3.75);
  // The locale is restored for the rest of the program.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(TextCodec, WholeTextParsers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"42", true, 42},          {" -7 ", true, -7},     {"+3", true, 3},
               {"", false, 0},            {"  ", false, 0},       {"12abc", false, 0},
               {"1.5", false, 0},         {"0x10", false, 0},     {"2147483647", true, 2147483647},
               {"2147483648", false, 0},  {"-2147483649", false, 0}};
  for (const Case& c : cases) {
    int v = 99;
    EXPECT_EQ(ParseInt(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;  // untouched on failure
  }
  double d = 5;
  EXPECT_FALSE(ParseDouble("nan", &d));
  EXPECT_FALSE(ParseDouble("1e999", &d));
  EXPECT_FALSE(ParseDouble("1.5x", &d));
  EXPECT_EQ(d, 5);
  EXPECT_TRUE(ParseDouble(" 1e-3 ", &d));
  EXPECT_EQ(d, 1e-3);
}

TEST(TextCodec, EnglishMonths) {
  EXPECT_STREQ(MonthAbbreviation(0), "Jan");
  EXPECT_STREQ(MonthAbbreviation(2), "Mar");
  EXPECT_STREQ(MonthAbbreviation(11), "Dec");
  EXPECT_STREQ(MonthAbbreviation(12), "");
  EXPECT_STREQ(MonthName(4), "May");
  EXPECT_EQ(ParseMonth("mar"), 2);
  EXPECT_EQ(ParseMonth("MAR"), 2);
  EXPECT_EQ(ParseMonth("September"), 8);
  EXPECT_EQ(ParseMonth("Mrz"), -1);
  EXPECT_EQ(ParseMonth(""), -1);
  quarlo_test::GermanLocale german;
  EXPECT_EQ(CFormat("%02d/%s/%04d", 5, MonthAbbreviation(2), 2024), "05/Mar/2024");
}

// A settings file keeps every character of the set and never expands "$VAR".
TEST(SettingsFile, TextValuesSurviveUnchanged) {
  const std::string dir = quarlo_test::MakeTempDir("settings_text");
  const wxString path = dir + "/values.ini";
  std::string special;
  for (int b = 0x20; b < 256; ++b) special.push_back(static_cast<char>(b));
  const wxString texts[] = {Decode(special), "$HOME and ${HOME} and %s %d %%",
                            "  leading and trailing  ", "line1\r\nline2\ttab\\back\"q\"",
                            "a=b;c#d[e]"};
  {
    auto config = OpenSettingsFile(path);
    for (size_t i = 0; i < std::size(texts); ++i) {
      SettingsValues::WriteText(*config, wxString::Format("/G/K%zu", i), texts[i]);
    }
    ASSERT_TRUE(config->Flush());
  }
  // The file holds Windows-1252 bytes (the a-umlaut as one byte 0xE4).
  EXPECT_NE(settings_test::ReadBytes(path.ToStdString()).find('\xE4'), std::string::npos);
  auto config = OpenSettingsFile(path);
  config->SetExpandEnvVars(true);  // even a configuration that expands is read verbatim
  for (size_t i = 0; i < std::size(texts); ++i) {
    wxString value;
    ASSERT_TRUE(SettingsValues::ReadText(*config, wxString::Format("/G/K%zu", i), &value));
    EXPECT_EQ(value, texts[i]) << i;
  }
  EXPECT_TRUE(config->IsExpandingEnvVars());
}
