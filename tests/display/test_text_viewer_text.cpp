// What the text file viewer shows of a file's bytes: the same lines whatever the line ends,
// no empty line from a final line break, 8-bit bytes through the program's one converter, no
// NUL that would end the text early, and a last line saying where a long file was cut.
#include <gtest/gtest.h>

#include <string>

#include <wx/arrstr.h>

#include "display/TextViewerText.h"

using namespace std::string_literals;

TEST(TextViewerText, LinesWhateverTheirEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    wxString text;
  };
  const Case cases[] = {
      {"LF", "a b\n\tc\n", "a b\n\tc"},
      {"CR LF", "a b\r\n\tc\r\n", "a b\n\tc"},
      {"no final break", "a b\r\n\tc", "a b\n\tc"},
      {"an empty last line kept", "a\n\n", "a\n"},
      {"empty", "", ""},
      {"only a break", "\r\n", ""},
      {"8-bit", "5 \xb5m\n", wxString::FromUTF8("5 \xc2\xb5m")},
      {"NUL", "a\0b\n"s, wxString::FromUTF8("a\xef\xbf\xbd" "b")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextViewerText(c.bytes, c.bytes.size()), c.text) << c.name;
  }
}

TEST(TextViewerText, ALongerFileEndsWithALineSayingWhereItWasCut) {
  const std::string bytes = "line 1\nline 2\nli";
  const wxString text = TextViewerText(bytes, 10485760);
  EXPECT_TRUE(text.StartsWith("line 1\nline 2\nli\n")) << text;
  EXPECT_EQ(text.AfterLast('\n'), "[The file was cut here: 16 of its 10485760 bytes are shown.]");
}

TEST(TextViewerText, LongLinesAndManyLinesAreBounded) {
  // One line of 4 MiB (a stray binary or a log without line breaks): its start and a mark.
  const std::string single(4u << 20, 'x');
  const wxString one = TextViewerText(single, single.size());
  EXPECT_EQ(one, wxString('x', kTextViewerMaxLineLength) + " [...]");

  // 30000 numbered lines, one of them long: the first lines as they are, then a last line.
  std::string many;
  for (int i = 1; i <= 30000; ++i) {
    many += i == 7 ? std::string(5000, 'y') : "line " + std::to_string(i);
    many += "\n";
  }
  const wxString text = TextViewerText(many, many.size());
  wxArrayString lines = wxSplit(text, '\n', '\0');
  ASSERT_EQ(lines.size(), kTextViewerMaxLines + 1);
  EXPECT_EQ(lines[0], "line 1");
  EXPECT_EQ(lines[6], wxString('y', kTextViewerMaxLineLength) + " [...]");
  EXPECT_EQ(lines[kTextViewerMaxLines - 1], "line 20000");
  EXPECT_EQ(lines.back(), "[The file was cut here: its first 20000 lines are shown.]");

  // Exactly the limit: nothing cut.
  std::string limit;
  for (size_t i = 1; i <= kTextViewerMaxLines; ++i) limit += "l\n";
  EXPECT_EQ(wxSplit(TextViewerText(limit, limit.size()), '\n', '\0').size(), kTextViewerMaxLines);
}
