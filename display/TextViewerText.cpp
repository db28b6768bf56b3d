// TextViewerText: a file's bytes as the viewer's lines.
#include "display/TextViewerText.h"

#include "display/ViewBaseRules.h"
#include "records/TextCodec.h"

wxString TextViewerText(std::string_view bytes, std::uint64_t fileSize) {
  wxString text = TextCodec::Decode(bytes);
  text.Replace("\r\n", "\n");
  if (text.EndsWith("\n")) text.RemoveLast();
  text.Replace(wxString(wxUniChar(0)), wxString(wxUniChar(0xFFFD)));
  if (fileSize > bytes.size()) {
    if (!text.empty()) text += "\n";
    text += FillTranslated("[The file was cut here: %s of its %s bytes are shown.]",
                           {TextCodec::CFormat("%zu", bytes.size()),
                            TextCodec::CFormat("%llu", static_cast<unsigned long long>(fileSize))});
  }
  return text;
}
