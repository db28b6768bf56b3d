// The layout of a record on paper without a printer: the scale from screen to printer pixels,
// the font size, the printable box of a page, the drawing context of the traces in printer
// pixels, the rows of every page, the header block and the time axis ticks of a page. Time runs
// down the paper, the traces stand side by side; a page repeats the last row of the page before
// it, so the curves join across pages.
#pragma once

#include <wx/string.h>

#include <vector>

#include "display/ViewContext.h"

class SeismicRecord;
class TraceArray;

// Millimetres from the paper's edges.
struct PrintMargins {
  int left = 15;
  int right = 10;
  int top = 5;
  int bottom = 10;
};

// A rectangle in printer pixels.
struct PageBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PageBox&) const = default;
};

// The first and the last row a page shows (rows from 0 at the context's firstSample).
struct PageRows {
  int first = 0;
  int last = 0;
  bool operator==(const PageRows&) const = default;
};

// One text of the header block; column and row in character widths and heights.
struct HeaderItem {
  int column = 0;
  int row = 0;
  wxString text;
};

// One tick of a page's time axis.
struct PrintTick {
  enum class Grid { None, Solid, Dotted };

  int row = 0;     // the row it marks
  int y = 0;       // printer pixels below the first row of the page
  int length = 0;  // printer pixels left of the axis
  Grid grid = Grid::None;
  wxString label;  // milliseconds from the trigger on every 100th row, else empty
};

class PrintLayout {
 public:
  static constexpr int kFontPoints = 6;
  static constexpr int kHeaderRows = 8;
  // No printer prints up to the paper's edge: the box keeps at least this much paper on every
  // side, whatever the page set-up says (its default right margin is 0).
  static constexpr int kMinimumMarginMm = 5;

  // Printer pixels per screen pixel: the smaller of the two directions' ratios.
  static double Scale(int printerPpiX, int printerPpiY, int screenPpiX, int screenPpiY);
  // The printout font's size at that scale.
  static int FontPoints(double scale);
  // The printable box of a page of `pageWidth` x `pageHeight` printer pixels; a margin below
  // kMinimumMarginMm counts as kMinimumMarginMm.
  static PageBox Box(int printerPpiX, int printerPpiY, int pageWidth, int pageHeight,
                     const PrintMargins& margins);
  // The distance of two header rows for lines of text `lineHeight` pixels high: a quarter of a
  // line more than the line, so that descenders and the next row's capitals, brackets and
  // accents never touch.
  static int HeaderPitch(int lineHeight);
  // The header block of page 1: labels (translated) and the record's values.
  static std::vector<HeaderItem> Header(const SeismicRecord& record);
  // Where each header item starts, in printer pixels from the page box's left edge, for texts
  // `widths` pixels wide: at its column of character widths where the whole block fits into a
  // box `boxWidth` wide; else each column moves left to two characters after the widest text
  // before it in the rows they share.
  static std::vector<int> HeaderX(const std::vector<HeaderItem>& items,
                                  const std::vector<int>& widths, int charWidth, int boxWidth);
  // The right edge of the header texts placed at `x`.
  static int HeaderRight(const std::vector<int>& x, const std::vector<int>& widths);
  // "Page %d of %d" (translated).
  static wxString PageLabel(int page, int pageCount);
  // The pages' rows up to `lastRow`: page 1 from row 0 below the header margin, each further
  // page from the last row of the page before; every page moves on by at least one row.
  static std::vector<PageRows> PageTable(int lastRow, double stretch, int timeMargin,
                                         int boxHeight);

  // Lays the record out: the context in printer pixels for a font `charWidth` wide whose
  // lines of text are `lineHeight` high, then the pages. `stretch` (printer pixels per row)
  // below 1 counts as 1.
  void Prepare(const TraceArray* traces, int decimation, double stretch, double scale,
               const PageBox& box, int charWidth, int lineHeight);

  int PageCount() const { return static_cast<int>(pages.size()); }
  bool HasPage(int page) const { return page >= 1 && page <= PageCount(); }
  // The rows of a page (1 to PageCount); the same whatever was printed before.
  PageRows Rows(int page) const;
  // The header's room above the first row (header rows + 1 pitches): on page 1 only.
  int TimeMargin(int page) const { return page == 1 ? headerMargin : 0; }
  // Printer pixels from the first row of the page down to `row`.
  int RowY(int page, int row) const;
  // The ticks of a page's axis: rows from the page's second row to one past its last, at
  // every 10th row counted from the trigger, longer and with a grid line at every 50th and
  // 100th, labelled at every 100th.
  std::vector<PrintTick> Ticks(int page) const;

  ViewContext context;
  double scale = 1.0;
  double stretch = 1.0;
  PageBox box;
  int decimation = 1;
  double sampleInterval = 0.0;  // of the first trace
  int lastRow = 0;              // R: lastSample - firstSample
  int headerPitch = 0;          // printer pixels from one header row to the next
  int headerMargin = 0;         // timeMargin of page 1
  std::vector<PageRows> pages;
};
