// What a view draws, as plain lists of points, lines, rectangles, circles and texts in the
// coordinates the view's drawing code uses; the window turns them into device-context calls in
// one place, and the tests read them directly.
#pragma once

#include <wx/string.h>

#include <vector>

enum class LineStyle { Solid, Dotted };

struct DrawPoint {
  int x = 0;
  int y = 0;
  bool operator==(const DrawPoint&) const = default;
};

// A line from (x1, y1) to (x2, y2); as the toolkit draws lines, the end point is left out.
struct DrawLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  LineStyle style = LineStyle::Solid;
  bool operator==(const DrawLine&) const = default;
};

// A rectangle outlined in the pen's colour; `filled` fills it with the foreground colour,
// otherwise with the background colour.
struct DrawRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool filled = true;
  bool operator==(const DrawRect&) const = default;
};

// A circle outline (no fill) of the given diameter, centred on (x, y).
struct DrawCircle {
  int x = 0;
  int y = 0;
  int diameter = 0;
  bool operator==(const DrawCircle&) const = default;
};

// A text with its top left corner at (x, y); `angle` in degrees counter-clockwise (90: reading
// upward).
struct DrawText {
  int x = 0;
  int y = 0;
  wxString text;
  int angle = 0;
  bool operator==(const DrawText&) const = default;
};

struct DrawList {
  std::vector<DrawPoint> points;
  std::vector<DrawLine> lines;
  std::vector<DrawRect> rects;
  std::vector<DrawCircle> circles;
  std::vector<DrawText> texts;

  bool empty() const {
    return points.empty() && lines.empty() && rects.empty() && circles.empty() && texts.empty();
  }
  void Line(int x1, int y1, int x2, int y2, LineStyle style = LineStyle::Solid) {
    lines.push_back({x1, y1, x2, y2, style});
  }
  void Point(int x, int y) { points.push_back({x, y}); }
  void Text(int x, int y, const wxString& text, int angle = 0) {
    texts.push_back({x, y, text, angle});
  }
};
