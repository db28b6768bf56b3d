// The kept pictures of the views: a raster drawn with PixelCanvas, turned into a bitmap with the
// picture's texts written over it in the view's font.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/image.h>

#include <vector>

#include "display/DrawList.h"
#include "records/RgbColour.h"

// The bitmap of `image` with each text drawn at its position moved by (dx, dy), rotated by its
// angle, in `font` and `colour` on a transparent background.
wxBitmap PictureWithTexts(const wxImage& image, const std::vector<DrawText>& texts, int dx, int dy,
                          const wxFont& font, const RgbColour& colour);
