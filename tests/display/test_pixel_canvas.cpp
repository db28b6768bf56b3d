// PixelCanvas: the record view's picture drawn into packed RGB rows. Lines leave out their end
// point and are clipped to the canvas whatever their coordinates; dotted lines set every other
// pixel from their own start; fills stay on the canvas.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "display/PixelCanvas.h"

namespace {

constexpr RgbColour kInk{0, 0, 100};
constexpr RgbColour kPaper{192, 192, 192};

using Pixels = std::set<std::pair<int, int>>;

// The pixels in ink of a canvas that started as paper.
Pixels Inked(const PixelCanvas& canvas) {
  Pixels inked;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      if (canvas.PixelAt(x, y) == kInk) inked.insert({x, y});
  return inked;
}

struct Canvas {
  Canvas(int w, int h) : rgb(static_cast<size_t>(w * h * 3)), canvas(rgb.data(), w, h) { canvas.Fill(kPaper); }
  std::vector<unsigned char> rgb;
  PixelCanvas canvas;
};

}  // namespace

TEST(PixelCanvas, LinesLeaveOutTheirEndAndStayOnTheCanvas) {
  struct Case {
    const char* name;
    DrawLine line;
    Pixels expected;
  };
  const Case cases[] = {
      {"right", {1, 2, 4, 2}, {{1, 2}, {2, 2}, {3, 2}}},
      {"left", {4, 2, 1, 2}, {{4, 2}, {3, 2}, {2, 2}}},
      {"zero length", {3, 3, 3, 3}, {}},
      {"one row down", {2, 1, 2, 2}, {{2, 1}}},
      {"diagonal", {0, 0, 3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {"a step of the traces", {1, 4, 5, 5}, {{1, 4}, {2, 4}, {3, 5}, {4, 5}}},
      {"from off the left", {-3, 1, 2, 1}, {{0, 1}, {1, 1}}},
      {"past the right", {5, 0, 100, 0}, {{5, 0}, {6, 0}, {7, 0}}},
      {"above the canvas", {0, -1, 5, -1}, {}},
      {"through the corner", {-2, -2, 10, 10}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {"dotted", {0, 3, 7, 3, LineStyle::Dotted}, {{0, 3}, {2, 3}, {4, 3}, {6, 3}}},
      {"dotted from off the left", {-3, 3, 4, 3, LineStyle::Dotted}, {{1, 3}, {3, 3}}},
      {"dotted down", {7, 0, 7, 5, LineStyle::Dotted}, {{7, 0}, {7, 2}, {7, 4}}},
  };
  for (const Case& c : cases) {
    Canvas pad(8, 6);
    DrawList list;
    list.lines.push_back(c.line);
    pad.canvas.Draw(list, 0, 0, kInk);
    EXPECT_EQ(Inked(pad.canvas), c.expected) << c.name;
  }
}

TEST(PixelCanvas, HugeCoordinatesAreClippedNotWalked) {
  Canvas pad(8, 6);
  DrawList list;
  list.Line(INT_MIN, 2, INT_MAX, 2);
  list.Line(3, INT_MIN, 3, INT_MAX, LineStyle::Dotted);
  list.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  list.Point(INT_MAX, 0);
  pad.canvas.Draw(list, INT_MAX, INT_MIN, kInk);  // the shift too is taken in 64 bits
  pad.canvas.Draw(list, 0, 0, kInk);
  const Pixels inked = Inked(pad.canvas);
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(inked.count({x, 2})) << x;
  EXPECT_TRUE(inked.count({3, 0}) || inked.count({3, 1}));
  EXPECT_TRUE(inked.count({5, 5}));
}

TEST(PixelCanvas, DrawShiftsPointsAndLinesAndFillsStayInside) {
  Canvas pad(8, 6);
  DrawList list;
  list.Point(0, 0);
  list.Line(-1, 1, 2, 1);  // a VAR+ fill row: from one left of the zero line
  pad.canvas.Draw(list, 4, 2, kInk);
  EXPECT_EQ(Inked(pad.canvas), (Pixels{{4, 2}, {3, 3}, {4, 3}, {5, 3}}));

  Canvas fill(8, 6);
  fill.canvas.FillRect(-3, 4, 5, 10, kInk);
  fill.canvas.FillRect(6, -2, 100, 3, kInk);
  fill.canvas.FillRect(2, 2, 0, 3, kInk);
  EXPECT_EQ(Inked(fill.canvas), (Pixels{{0, 4}, {1, 4}, {0, 5}, {1, 5}, {6, 0}, {7, 0}}));
  EXPECT_EQ(fill.canvas.PixelAt(-1, 0), RgbColour{});
}

TEST(PixelCanvas, TheClipRectangleLimitsEveryDrawingCall) {
  Canvas pad(10, 8);
  pad.canvas.SetClip(2, 1, 5, 4);  // columns 2 .. 6, rows 1 .. 4
  DrawList list;
  list.Line(0, 2, 10, 2);                      // a row run
  list.Line(0, 9, 9, 0);                       // a diagonal
  list.Line(4, -5, 4, 20, LineStyle::Dotted);  // dotted, counted from its own start
  list.Point(1, 1);
  list.Point(6, 4);
  pad.canvas.Draw(list, 0, 0, kInk);
  pad.canvas.FillRect(5, 3, 10, 10, kInk);
  pad.canvas.SetPixel(7, 4, kInk);
  const Pixels inked = Inked(pad.canvas);
  for (const auto& [x, y] : inked) {
    EXPECT_TRUE(x >= 2 && x <= 6 && y >= 1 && y <= 4) << x << "," << y;
  }
  for (const auto& p : Pixels{{2, 2}, {6, 2}, {5, 4}, {4, 1}, {4, 3}, {6, 4}, {5, 3}}) {
    EXPECT_TRUE(inked.count(p)) << p.first << "," << p.second;
  }
  EXPECT_FALSE(inked.count({4, 4}));  // an odd step of the dotted line from y = -5

  // A clip outside the canvas draws nothing; ResetClip draws everywhere again.
  Canvas other(6, 6);
  other.canvas.SetClip(10, 10, 4, 4);
  other.canvas.Draw(list, 0, 0, kInk);
  EXPECT_TRUE(Inked(other.canvas).empty());
  other.canvas.ResetClip();
  other.canvas.SetPixel(5, 5, kInk);
  EXPECT_EQ(Inked(other.canvas), (Pixels{{5, 5}}));
}
