// The layout of a printed record: scale, page box, context, pages, header and axis ticks.
#include "display/PrintLayout.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/DisplayMath.h"
#include "display/TimeTicks.h"
#include "display/TranslatedFormat.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"

namespace {

// The font size, page box, page table and tick positions below take their integers through this
// one conversion, so they agree on what happens to a fraction of a pixel.
int Truncated(double value) { return display::ClipToInt(value); }

}  // namespace

// The casts keep the fraction of each ratio, and the smaller ratio fits both directions: a 600 x
// 300 ppi printer and a 96 ppi screen give min(6.25, 3.125) = 3.125. A screen resolution of 0 or
// less would make the division meaningless and counts as scale 1.
double PrintLayout::Scale(int printerPpiX, int printerPpiY, int screenPpiX, int screenPpiY) {
  if (screenPpiX <= 0 || screenPpiY <= 0) return 1.0;
  return std::min(static_cast<double>(printerPpiX) / screenPpiX,
                  static_cast<double>(printerPpiY) / screenPpiY);
}

// At scale 6 the printout font has 6 * 6 = 36 points.
int PrintLayout::FontPoints(double scale) { return Truncated(kFontPoints * scale); }

PageBox PrintLayout::Box(int printerPpiX, int printerPpiY, int pageWidth, int pageHeight,
                         const PrintMargins& margins) {
  // An inch has 25.4 mm, so these are printer pixels per millimetre, for instance 10 at 254 ppi.
  const double px = printerPpiX / 25.4;
  const double py = printerPpiY / 25.4;
  const int left = std::max(margins.left, kMinimumMarginMm);
  const int right = std::max(margins.right, kMinimumMarginMm);
  const int top = std::max(margins.top, kMinimumMarginMm);
  const int bottom = std::max(margins.bottom, kMinimumMarginMm);
  PageBox box;
  box.x = Truncated(left * px);
  box.y = Truncated(top * py);
  // Both margins are added before the conversion, so the width loses at most one fraction of a
  // pixel. At 10 pixels per mm, margins of 15 and 10 mm leave 2540 - 250 = 2290 pixels of a page
  // 2540 wide.
  box.width = pageWidth - Truncated((left + right) * px);
  box.height = pageHeight - Truncated((top + bottom) * py);
  return box;
}

int PrintLayout::HeaderPitch(int lineHeight) {
  // The quarter is an integer division: a line of 16 gives 16 + 4 = 20. For lines lower than 4
  // pixels it would be 0, hence the minimum of 1.
  return lineHeight + std::max(lineHeight / 4, 1);
}

// A record without traces still gets the full block, with zeros for the figures of the first
// trace. HeaderX pairs items and widths by index, so the texts must be measured in the order
// returned here.
std::vector<HeaderItem> PrintLayout::Header(const SeismicRecord& record) {
  const HeaderInfo& header = record.Header;
  const Trace* first =
      record.Traces && !record.Traces->IsEmpty() ? record.Traces->Item(0) : nullptr;
  const double interval = first ? first->SampleInterval : 0.0;
  const int samples = first ? static_cast<int>(first->GetSampleCount()) : 0;
  const double delay = first ? first->Delay : 0.0;
  const wxDateTime& time = header.AcquisitionTime;
  // An unset acquisition time leaves the two values empty while their labels stay.
  const wxString date = time.IsValid() ? time.Format("%Y-%m-%d") : wxString();
  const wxString clock = time.IsValid() ? time.Format("%X") : wxString();
  // The filters the traces were recorded through (those of the first trace).
  const AcquisitionFilter filter = first ? first->Filter : AcquisitionFilter();
  // Slope and frequency must both be set; a slope with frequency 0 reads "Off".
  const wxString lowcut =
      filter.LowCutSlope > 0 && filter.LowCutFrequency > 0
          ? TranslatedFormat("%d Hz, %d dB/octave", {filter.LowCutFrequency, filter.LowCutSlope})
          : _("Off");
  const wxString notch = filter.NotchFrequency > 0
                             ? TranslatedFormat("%d Hz", {filter.NotchFrequency})
                             : _("Off");
  // The interval and the delay are multiplied by 1000 for their millisecond labels: 0.00025 is
  // shown as "0.250". Row numbers must stay below kHeaderRows, because Prepare reserves only that
  // many rows and one more pitch above the traces.
  return {
      {1, 0, _("Instrument ID:")},
      {25, 0, header.Instrument},
      {1, 2, _("Record:")},
      {25, 2, record.RecordName},
      {60, 2, _("Date:")},
      {70, 2, date},
      {1, 3, _("Sample interval [ms]:")},
      {25, 3, FormatArg(interval * 1000.0).Written("%.3f")},
      {60, 3, _("Time:")},
      {70, 3, clock},
      {1, 4, _("No of samples:")},
      {25, 4, FormatArg(samples).Written("%d")},
      {1, 5, _("Delay [ms]:")},
      {25, 5, FormatArg(delay * 1000.0).Written("%.3f")},
      {1, 6, _("Lowcut filter:")},
      {25, 6, lowcut},
      {1, 7, _("Notch filter:")},
      {25, 7, notch},
      {110, 2, _("Job ID:")},
      {125, 2, header.JobID},
      {110, 3, _("Client:")},
      {125, 3, header.Client},
      {110, 4, _("Company:")},
      {125, 4, header.Company},
      {110, 5, _("Observer:")},
      {125, 5, header.Observer},
  };
}

std::vector<int> PrintLayout::HeaderX(const std::vector<HeaderItem>& items,
                                      const std::vector<int>& widths, int charWidth, int boxWidth) {
  // Items without a measured width are left out instead of being read past the end.
  const size_t n = std::min(items.size(), widths.size());
  std::vector<int> x(n);
  int right = 0;
  for (size_t i = 0; i < n; ++i) {
    // Column 0 starts half a character inside the box. With characters 10 wide, column 25 starts
    // at 5 + 250 = 255.
    x[i] = charWidth / 2 + charWidth * items[i].column;
    right = std::max(right, x[i] + widths[i]);
  }
  // The same half character is kept free at the right edge.
  if (right <= boxWidth - charWidth / 2) return x;
  // Too wide as laid out in character widths: each column starts two characters after the
  // widest text left of it in the rows they share, and never further right than laid out.
  std::vector<int> columns;
  for (size_t i = 0; i < n; ++i) columns.push_back(items[i].column);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  // The first column goes right to the half-character margin; column 1, laid out at 15 for
  // characters 10 wide, moves to 5.
  std::vector<int> columnX(columns.size(), charWidth / 2);
  // The search hits exactly, since every column looked up was put into the sorted list above.
  const auto indexOf = [&](int column) {
    return static_cast<size_t>(std::lower_bound(columns.begin(), columns.end(), column) -
                               columns.begin());
  };
  // Columns are placed from left to right, because each start is computed from the final positions
  // of the columns before it.
  for (size_t c = 1; c < columns.size(); ++c) {
    int start = columnX[c - 1] + charWidth;
    for (size_t j = 0; j < n; ++j) {
      if (items[j].column != columns[c]) continue;
      for (size_t i = 0; i < n; ++i) {
        if (items[i].row == items[j].row && items[i].column < columns[c]) {
          // Only texts in a shared row push a column. With characters 10 wide, a label at 5 that
          // is 180 wide puts the next column at 5 + 180 + 20 = 205 instead of 255.
          start = std::max(start, columnX[indexOf(items[i].column)] + widths[i] + 2 * charWidth);
        }
      }
    }
    columnX[c] = std::min(start, charWidth / 2 + charWidth * columns[c]);
    columnX[c] = std::max(columnX[c], columnX[c - 1] + charWidth);
  }
  // Items of one column share one start, so the values stay aligned below each other even in rows
  // with short labels.
  for (size_t i = 0; i < n; ++i) x[i] = columnX[indexOf(items[i].column)];
  return x;
}

// Gives 0 when there are no texts.
int PrintLayout::HeaderRight(const std::vector<int>& x, const std::vector<int>& widths) {
  int right = 0;
  for (size_t i = 0; i < std::min(x.size(), widths.size()); ++i) {
    right = std::max(right, x[i] + widths[i]);
  }
  return right;
}

wxString PrintLayout::PageLabel(int page, int pageCount) {
  return TranslatedFormat("Page %d of %d", {page, pageCount});
}

// With lastRow 1000, stretch 2, a margin of 200 and a box 1000 high, page 1 holds rows 0 to 400,
// page 2 rows 400 to 900 and page 3 rows 900 to 1000. There is at least one page, even for lastRow
// 0.
std::vector<PageRows> PrintLayout::PageTable(int lastRow, double stretch, int timeMargin,
                                             int boxHeight) {
  const double s = std::max(stretch, 1.0);
  const int end = std::max(lastRow, 0);
  // A box lower than one row still moves on by a row a page.
  const int rowsPerPage = std::max(Truncated(boxHeight / s), 1);
  std::vector<PageRows> pages;
  // Page 1 loses the header's room. If the header fills the whole box, the clamp leaves row 0
  // alone on this page and the traces continue on the next.
  PageRows page{0, std::clamp(Truncated((boxHeight - timeMargin) / s), 0, end)};
  pages.push_back(page);
  while (page.last < end) {
    page.first = page.last;
    // The sum is taken in 64 bits because it can pass the int range near the end of a very long
    // record. As rowsPerPage is at least 1, the loop always ends.
    page.last = static_cast<int>(std::min<std::int64_t>(std::int64_t{page.first} + rowsPerPage, end));
    pages.push_back(page);
  }
  return pages;
}

// Must run before pages, rows or ticks are asked for. The steps depend on each other: the time
// range gives lastRow, lastRow and the header margin decide the final stretch, and the page table
// needs that stretch.
void PrintLayout::Prepare(const TraceArray* traces, int decimationFactor, double stretchFactor,
                          double printScale, const PageBox& pageBox, int charWidth,
                          int lineHeight) {
  scale = printScale;
  stretch = std::max(stretchFactor, 1.0);
  box = pageBox;
  decimation = std::max(decimationFactor, 1);
  sampleInterval = traces && !traces->IsEmpty() ? traces->Item(0)->SampleInterval : 0.0;
  const int traceCount = traces ? static_cast<int>(traces->GetCount()) : 0;

  context.SetTimeRange(traces, decimation);
  // The difference is formed in 64 bits before it is limited; a last sample before the first one
  // counts as 0 rows.
  lastRow = static_cast<int>(
      std::clamp<std::int64_t>(std::int64_t{context.lastSample} - context.firstSample, 0, INT32_MAX));
  headerPitch = HeaderPitch(lineHeight);
  // The extra pitch separates the header from the first row: a pitch of 20 reserves 9 * 20 = 180
  // pixels.
  headerMargin = headerPitch * (kHeaderRows + 1);
  // A record that fits on the first page is drawn down its whole height.
  const int room = box.height - headerMargin;
  // The stretch is only ever enlarged here. 400 rows at stretch 2 need 800 pixels; with room for
  // 820 the stretch becomes just under 2.05.
  if (lastRow > 0 && room > 0 && lastRow * stretch < room) {
    // PageTable divides the room by this stretch again to count rows. The tiny reduction keeps
    // that quotient from landing just below lastRow, which would push the last row onto a second
    // page.
    stretch = room / static_cast<double>(lastRow) * (1.0 - 1e-9);
  }
  context.timeMargin = headerMargin;
  // Eight characters hold the "%8.1f" labels made in Ticks. Characters 10 wide at scale 6 give 80
  // + 30 = 110 pixels.
  context.axisMargin = 8 * charWidth + Truncated(5 * scale);
  // The integer division leaves spare pixels unused: 24 traces in 2180 pixels get 90 each, with 20
  // left over. Without traces the spacing is 0, which also avoids dividing by zero.
  context.traceSpacing = traceCount > 0 ? (box.width - context.axisMargin) / traceCount : 0;
  context.amplitude = context.traceSpacing / 2;
  pages = PageTable(lastRow, stretch, headerMargin, box.height);
}

// Pages count from 1, the vector from 0. A page that does not exist yields rows 0 to 0 rather than
// an error.
PageRows PrintLayout::Rows(int page) const {
  if (!HasPage(page)) return {};
  return pages[static_cast<size_t>(page - 1)];
}

// With stretch 2 and a page starting at row 400, row 450 lies at 100. The header's room is not
// included; TimeMargin gives it separately. The subtraction is done in double, so it cannot
// overflow.
int PrintLayout::RowY(int page, int row) const {
  return Truncated((static_cast<double>(row) - Rows(page).first) * stretch);
}

std::vector<PrintTick> PrintLayout::Ticks(int page) const {
  const PageRows rows = Rows(page);
  std::vector<PrintTick> ticks;
  // Starts one row after the page's first, which on further pages repeats the last row of the page
  // before.
  for (const TimeTick& tick : TimeTicks(std::max(rows.first, 0) + 1, rows.last + 1,
                                        context.firstSample)) {
    PrintTick printed;
    printed.row = tick.index;
    printed.y = RowY(page, tick.index);
    switch (tick.kind) {
      case TimeTick::Long:
        printed.length = Truncated(6 * scale);
        printed.grid = PrintTick::Grid::Solid;
        // The label is padded to eight characters with one decimal, so the numbers line up at the
        // decimal point.
        printed.label = FormatArg(TickMilliseconds(tick.sample, decimation, sampleInterval))
                            .Written("%8.1f");
        break;
      case TimeTick::Middle:
        printed.length = Truncated(4 * scale);
        printed.grid = PrintTick::Grid::Dotted;
        break;
      // Short ticks keep the defaults of PrintTick: no grid line and no label.
      case TimeTick::Short:
        printed.length = Truncated(2 * scale);
        break;
    }
    ticks.push_back(printed);
  }
  return ticks;
}
