// A picture as rows of packed 8-bit red, green and blue bytes, drawn into directly. The record
// view rasterises its traces and axis here instead of sending tens of thousands of lines through
// the toolkit's device context; the window adds the texts and shows the result.
#pragma once

#include "display/DrawList.h"
#include "records/RgbColour.h"

class PixelCanvas {
 public:
  // The canvas draws into `rgb` (width x height x 3 bytes, rows top to bottom); the memory stays
  // the caller's. A negative size counts as 0.
  PixelCanvas(unsigned char* rgb, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Limits every drawing call (fills, pixels, lines) to a rectangle of the canvas, as a device
  // context's clipping region does; ResetClip draws on the whole canvas again.
  void SetClip(int x, int y, int width, int height);
  void ResetClip();

  // While on, every drawing call (fills, pixels, lines) combines its colour with what the canvas
  // holds by exclusive-or, as a device context's XOR function does: drawing twice restores.
  void SetXor(bool on) { xor_ = on; }

  void Fill(const RgbColour& colour);
  // The rectangle's pixels that lie on the canvas.
  void FillRect(int x, int y, int width, int height, const RgbColour& colour);
  void SetPixel(int x, int y, const RgbColour& colour);
  // (0,0,0) outside the canvas; the clip plays no part.
  RgbColour PixelAt(int x, int y) const;

  // The points and lines of `list` moved by (dx, dy), in one colour, clipped to the canvas (and
  // the clip rectangle).
  // A line leaves out its end point, as the toolkit draws lines; a dotted line sets every other
  // pixel from its start. Rectangles, circles and texts are left to the caller.
  void Draw(const DrawList& list, int dx, int dy, const RgbColour& colour);
  void Line(long long x1, long long y1, long long x2, long long y2, bool dotted,
                const RgbColour& colour);

 private:
  unsigned char* Row(int y) const { return rgb_ + static_cast<long long>(y) * width_ * 3; }
  void Put(unsigned char* p, const RgbColour& c) const;

  unsigned char* rgb_;
  int width_;
  int height_;
  // The drawable rectangle: columns clipLeft_ .. clipRight_ - 1, rows clipTop_ .. clipBottom_ - 1.
  int clipLeft_ = 0;
  int clipTop_ = 0;
  int clipRight_;
  int clipBottom_;
  bool xor_ = false;
};
