// TextViewerText: a file's bytes as the viewer's lines.
#include "display/TextViewerText.h"

#include "display/ViewBaseRules.h"
#include "records/TextCodec.h"

wxString TextViewerText(std::string_view bytes, std::uint64_t fileSize) {
  wxString text = TextCodec::Decode(bytes);
  // CR LF is folded first, so that removing the final "\n" leaves no stray CR behind. A CR without
  // LF stays in the text.
  text.Replace("\r\n", "\n");
  // Just one final break goes: "a\n\n" becomes "a\n", which still shows its empty second line.
  if (text.EndsWith("\n")) text.RemoveLast();
  text.Replace(wxString(wxUniChar(0)), wxString(wxUniChar(0xFFFD)));
  // Bounded in lines and in line length; short files pass as they are.
  if (text.length() > kTextViewerMaxLineLength) {
    wxString shown;
    std::size_t lines = 0;
    std::size_t start = 0;
    bool cut = false;
    // With <= an empty last line is visited too; after the last line, start is length + 1 and the
    // loop ends.
    while (start <= text.length()) {
      std::size_t end = text.find('\n', start);
      if (end == wxString::npos) end = text.length();
      if (lines == kTextViewerMaxLines) {
        cut = true;
        break;
      }
      if (lines > 0) shown += "\n";
      const std::size_t length = end - start;
      if (length > kTextViewerMaxLineLength) {
        shown += text.Mid(start, kTextViewerMaxLineLength) + " [...]";
      } else {
        shown += text.Mid(start, length);
      }
      ++lines;
      start = end + 1;
    }
    if (cut) {
      shown += "\n";
      shown += FillTranslated("[The file was cut here: its first %s lines are shown.]",
                              {TextCodec::CFormat("%zu", kTextViewerMaxLines)});
    }
    text = shown;
  }
  // This note can follow the line note, as the two limits are independent.
  if (fileSize > bytes.size()) {
    if (!text.empty()) text += "\n";
    text += FillTranslated("[The file was cut here: %s of its %s bytes are shown.]",
                           {TextCodec::CFormat("%zu", bytes.size()),
                            TextCodec::CFormat("%llu", static_cast<unsigned long long>(fileSize))});
  }
  return text;
}
