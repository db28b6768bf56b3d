// What the text file viewer shows of a file's bytes: the same lines whatever the line ends,
// no empty line from a final line break, 8-bit bytes through the program's one converter, no
// NUL that would end the text early, and a last line saying where a long file was cut.
#include <gtest/gtest.h>

#include <string>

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
