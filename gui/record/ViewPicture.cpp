// PictureWithTexts: a view's raster with its labels.
#include "gui/record/ViewPicture.h"

#include <wx/dcmemory.h>

#include "gui/app/WindowColours.h"

// Turns the image into a bitmap and writes the texts on it through a memory DC; without texts, or
// when the conversion fails, the bitmap is returned as it is.
wxBitmap PictureWithTexts(const wxImage& image, const std::vector<DrawText>& texts, int dx, int dy,
                          const wxFont& font, const RgbColour& colour) {
  wxBitmap picture(image);
  if (texts.empty() || !picture.IsOk()) return picture;
  wxMemoryDC dc(picture);
  if (font.IsOk()) dc.SetFont(font);
  dc.SetTextForeground(ToWx(colour));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const DrawText& text : texts) {
    if (text.angle == 0) {
      dc.DrawText(text.text, text.x + dx, text.y + dy);
    } else {
      dc.DrawRotatedText(text.text, text.x + dx, text.y + dy, text.angle);
    }
  }
  // The bitmap is released from the DC before it is returned.
  dc.SelectObject(wxNullBitmap);
  return picture;
}
