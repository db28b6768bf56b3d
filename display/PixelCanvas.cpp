// PixelCanvas: filling, points and clipped lines on a packed RGB picture.
#include "display/PixelCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Draws into a packed picture of three bytes per pixel, where the drawing calls end in Put, which
// either replaces a pixel or XORs the colour into it. Coordinates are cut to a half-open clip
// rectangle that stays inside the picture, and this keeps writes within the buffer. Sums of
// coordinates are formed in long long, so that large offsets cannot overflow before they are
// clipped. Draw splits a list into points and lines and shifts both by the same offset.
void PixelCanvas::Put(unsigned char* p, const RgbColour& c) const {
  if (xor_) {
    p[0] ^= c.red;
    p[1] ^= c.green;
    p[2] ^= c.blue;
    return;
  }
  p[0] = c.red;
  p[1] = c.green;
  p[2] = c.blue;
}

// Negative sizes count as 0, which leaves an empty clip. The clip edges are set from width_ and
// height_, so those members must be declared before them.
PixelCanvas::PixelCanvas(unsigned char* rgb, int width, int height)
    : rgb_(rgb),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      clipRight_(width_),
      clipBottom_(height_) {}

// The right edge is computed from the unclamped x, so a part outside the picture is cut off and
// not shifted in: on a picture 100 wide, x = -5 and width 20 give columns 0 to 14.
void PixelCanvas::SetClip(int x, int y, int width, int height) {
  clipLeft_ = static_cast<int>(std::clamp<long long>(x, 0, width_));
  clipTop_ = static_cast<int>(std::clamp<long long>(y, 0, height_));
  clipRight_ = static_cast<int>(
      std::clamp<long long>(static_cast<long long>(x) + std::max(width, 0), clipLeft_, width_));
  clipBottom_ = static_cast<int>(
      std::clamp<long long>(static_cast<long long>(y) + std::max(height, 0), clipTop_, height_));
}

void PixelCanvas::ResetClip() {
  clipLeft_ = clipTop_ = 0;
  clipRight_ = width_;
  clipBottom_ = height_;
}

void PixelCanvas::Fill(const RgbColour& colour) { FillRect(0, 0, width_, height_, colour); }

void PixelCanvas::FillRect(int x, int y, int width, int height, const RgbColour& colour) {
  const long long left = std::max<long long>(x, clipLeft_);
  const long long top = std::max<long long>(y, clipTop_);
  const long long right = std::min<long long>(static_cast<long long>(x) + width, clipRight_);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + height, clipBottom_);
  // Zero or negative sizes end here too, since right is then not beyond left.
  if (left >= right || top >= bottom) return;
  unsigned char* first = Row(static_cast<int>(top)) + left * 3;
  // With XOR the result depends on what each pixel held, so every row is worked out by itself; the
  // row copy below holds only for plain replacing.
  if (xor_) {
    for (long long row = top; row < bottom; ++row) {
      unsigned char* run = Row(static_cast<int>(row)) + left * 3;
      for (long long i = 0; i < right - left; ++i) Put(run + i * 3, colour);
    }
    return;
  }
  for (long long i = 0; i < right - left; ++i) Put(first + i * 3, colour);
  const long long bytes = (right - left) * 3;
  for (long long row = top + 1; row < bottom; ++row) {
    std::copy(first, first + bytes, Row(static_cast<int>(row)) + left * 3);
  }
}

void PixelCanvas::SetPixel(int x, int y, const RgbColour& colour) {
  if (x < clipLeft_ || y < clipTop_ || x >= clipRight_ || y >= clipBottom_) return;
  Put(Row(y) + static_cast<long long>(x) * 3, colour);
}

// Reading is bounded by the picture, not by the clip; outside it the result is a default
// RgbColour.
RgbColour PixelCanvas::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const unsigned char* p = Row(y) + static_cast<long long>(x) * 3;
  return {p[0], p[1], p[2]};
}

void PixelCanvas::Draw(const DrawList& list, int dx, int dy, const RgbColour& colour) {
  for (const DrawPoint& p : list.points) {
    const long long x = static_cast<long long>(p.x) + dx;
    const long long y = static_cast<long long>(p.y) + dy;
    // Tested in long long before the narrowing to int, which could otherwise wrap a far point back
    // into view.
    if (x >= clipLeft_ && y >= clipTop_ && x < clipRight_ && y < clipBottom_)
      SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
  }
  for (const DrawLine& l : list.lines) {
    Line(static_cast<long long>(l.x1) + dx, static_cast<long long>(l.y1) + dy,
             static_cast<long long>(l.x2) + dx, static_cast<long long>(l.y2) + dy,
             l.style == LineStyle::Dotted, colour);
  }
}

// The end point is not drawn, so joined segments do not paint their shared point twice, which
// under XOR would erase it.
void PixelCanvas::Line(long long x1, long long y1, long long x2, long long y2, bool dotted,
                           const RgbColour& colour) {
  if (clipLeft_ >= clipRight_ || clipTop_ >= clipBottom_) return;
  if (y1 == y2 && !dotted) {
    // The common case of the traces and the axis: one run of a row.
    if (y1 < clipTop_ || y1 >= clipBottom_ || x1 == x2) return;
    // The run leaves out x2 in either direction: 3 to 7 paints 3 to 6, and 7 to 3 paints 4 to 7.
    const long long from = x1 < x2 ? x1 : x2 + 1;
    const long long to = x1 < x2 ? x2 - 1 : x1;
    const long long left = std::max<long long>(from, clipLeft_);
    const long long right = std::min<long long>(to, clipRight_ - 1);
    unsigned char* row = Row(static_cast<int>(y1));
    for (long long x = left; x <= right; ++x) Put(row + x * 3, colour);
    return;
  }
  // Clip the segment to the clip rectangle (Liang-Barsky), then step it (Bresenham) from the clipped
  // start; the end point is left out only where it is the line's own end.
  const double fx = static_cast<double>(x1), fy = static_cast<double>(y1);
  const double ddx = static_cast<double>(x2 - x1), ddy = static_cast<double>(y2 - y1);
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-ddx, ddx, -ddy, ddy};
  // Distances from the start to the four clip edges; the -1 makes the right and bottom limits the
  // last pixel inside.
  const double q[4] = {fx - clipLeft_, clipRight_ - 1 - fx, fy - clipTop_, clipBottom_ - 1 - fy};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge, so it is either wholly outside it or not limited by it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the line enters across this edge and may raise t0; a positive one means
    // it leaves and may lower t1. Once the two cross, nothing is visible.
    if (p[i] < 0.0) {
      if (r > t1) return;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return;
      t1 = std::min(t1, r);
    }
  }
  // For a line from (0,0) to (20,5) in a 10 by 10 clip, t1 is 9/20, so stepping ends at (9,2).
  // That pixel is painted, because it is a cut and not the line's own end.
  const bool endInside = t1 >= 1.0;
  long long ax = t0 > 0.0 ? std::llround(fx + t0 * ddx) : x1;
  long long ay = t0 > 0.0 ? std::llround(fy + t0 * ddy) : y1;
  const long long bx = endInside ? x2 : std::llround(fx + t1 * ddx);
  const long long by = endInside ? y2 : std::llround(fy + t1 * ddy);
  // The dot pattern counts from the line's own start, also when its start was clipped away.
  long long step = dotted ? std::max(std::llabs(ax - x1), std::llabs(ay - y1)) : 0;
  const long long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  const long long ex = std::llabs(bx - ax), ey = -std::llabs(by - ay);
  long long error = ex + ey;
  while (true) {
    const bool atEnd = ax == bx && ay == by;
    if (atEnd && endInside) break;
    if (!dotted || step % 2 == 0) SetPixel(static_cast<int>(ax), static_cast<int>(ay), colour);
    if (atEnd) break;
    ++step;
    const long long e2 = 2 * error;
    // Both tests use the same e2, so one pass can step diagonally. From (0,0) to (4,2) the pixels
    // are (0,0), (1,1), (2,1) and (3,2).
    if (e2 >= ey) {
      error += ey;
      ax += sx;
    }
    if (e2 <= ex) {
      error += ex;
      ay += sy;
    }
  }
}
