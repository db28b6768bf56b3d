// The layout of a printed record without a printer: scale, font and page box, the pages' rows
// (always down to the last row, the same whichever page is asked first), the context in printer
// pixels, the axis ticks of a page and the header block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayTestKit.h"
#include "display/PrintLayout.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/GermanLocale.h"

namespace {

std::unique_ptr<TraceArray> Record(int traces, int samples, double delay = 0.0) {
  std::vector<display_test::TraceShape> shapes(static_cast<size_t>(traces));
  for (auto& shape : shapes) {
    shape.samples.assign(static_cast<size_t>(samples), 0.0);
    shape.delay = delay;
  }
  return display_test::MakeArray(shapes);
}

// A4 at 600 pixels per inch, default margins; the font of 37 points at 20 x 40 pixels.
constexpr int kPageWidth = 4960;
constexpr int kPageHeight = 7016;
constexpr int kCharWidth = 20;
constexpr int kCharHeight = 40;

PrintLayout Prepared(const TraceArray* traces, int decimation = 1, double stretch = 3) {
  PrintLayout layout;
  layout.Prepare(traces, decimation, stretch, 6.25,
                 PrintLayout::Box(600, 600, kPageWidth, kPageHeight, PrintMargins()), kCharWidth,
                 kCharHeight);
  return layout;
}

}  // namespace

TEST(PrintLayout, ScaleFontAndPageBox) {
  EXPECT_DOUBLE_EQ(PrintLayout::Scale(600, 600, 96, 96), 6.25);
  EXPECT_EQ(PrintLayout::FontPoints(6.25), 37);
  EXPECT_DOUBLE_EQ(PrintLayout::Scale(600, 300, 96, 96), 3.125) << "the smaller direction";
  EXPECT_DOUBLE_EQ(PrintLayout::Scale(600, 600, 0, 96), 1.0) << "no screen resolution";

  // 15 x 600 / 25.4 = 354.33 from the left, 5 x 600 / 25.4 = 118.11 from the top.
  EXPECT_EQ(PrintLayout::Box(600, 600, kPageWidth, kPageHeight, PrintMargins()),
            (PageBox{354, 118, kPageWidth - 590, kPageHeight - 354}));
  EXPECT_EQ(PrintLayout::Box(300, 600, 2480, 7016, PrintMargins{10, 10, 20, 20}),
            (PageBox{118, 472, 2480 - 236, 7016 - 944}));
  // The main window's page set-up has no right margin, and the page set-up dialog allows none
  // anywhere: the box still keeps 5 mm (118 pixels at 600 per inch) from every edge.
  EXPECT_EQ(PrintLayout::Box(600, 600, kPageWidth, kPageHeight, PrintMargins{15, 0, 10, 10}),
            (PageBox{354, 236, kPageWidth - 354 - 118, kPageHeight - 472}));
  EXPECT_EQ(PrintLayout::Box(600, 600, kPageWidth, kPageHeight, PrintMargins{0, -3, 0, 0}),
            (PageBox{118, 118, kPageWidth - 236, kPageHeight - 236}));
}

TEST(PrintLayout, PagesOfRows) {
  struct Case {
    const char* name;
    int lastRow;
    double stretch;
    int timeMargin, boxHeight;
    std::vector<PageRows> pages;
  };
  const Case cases[] = {
      {"two pages, the second repeating the row before", 999, 3, 180, 3000, {{0, 940}, {940, 999}}},
      {"all on page 1", 500, 3, 180, 3000, {{0, 500}}},
      {"one row", 0, 3, 180, 3000, {{0, 0}}},
      {"stretch below 1 counts as 1", 999, 0.25, 0, 600, {{0, 600}, {600, 999}}},
      {"header taller than the box", 10, 1, 500, 400, {{0, 0}, {0, 10}}},
      {"a row taller than the box", 3, 50, 0, 20, {{0, 0}, {0, 1}, {1, 2}, {2, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintLayout::PageTable(c.lastRow, c.stretch, c.timeMargin, c.boxHeight), c.pages)
        << c.name;
  }
}

TEST(PrintLayout, PagesAlwaysReachTheLastRow) {
  for (int boxHeight : {1, 7, 181, 599, 3000, 6662}) {
    for (double stretch : {1.0, 2.0, 3.0, 7.0, 1000.0}) {
      for (int lastRow : {0, 1, 99, 940, 999, 4095, 65535}) {
        for (int timeMargin : {0, 180, 360}) {
          const auto pages = PrintLayout::PageTable(lastRow, stretch, timeMargin, boxHeight);
          const std::string where = std::to_string(boxHeight) + " " + std::to_string(stretch) +
                                    " " + std::to_string(lastRow) + " " + std::to_string(timeMargin);
          ASSERT_FALSE(pages.empty()) << where;
          EXPECT_EQ(pages.front().first, 0) << where;
          EXPECT_EQ(pages.back().last, lastRow) << where;
          const int rowsPerPage = std::max(static_cast<int>(boxHeight / stretch), 1);
          for (size_t p = 1; p < pages.size(); ++p) {
            ASSERT_EQ(pages[p].first, pages[p - 1].last) << where << " page " << p + 1;
            ASSERT_GT(pages[p].last, pages[p].first) << where << " page " << p + 1;
            ASSERT_LE(pages[p].last - pages[p].first, rowsPerPage) << where;
          }
        }
      }
    }
  }
}

TEST(PrintLayout, RecordLaidOutInPrinterPixels) {
  auto traces = Record(24, 4096);
  const PrintLayout layout = Prepared(traces.get());
  EXPECT_EQ(layout.lastRow, 4095);
  EXPECT_EQ(layout.context.firstSample, 0);
  // Header rows a quarter line apart: 50 pixels a row, nine rows' room.
  EXPECT_EQ(PrintLayout::HeaderPitch(kCharHeight), 50);
  EXPECT_EQ(layout.headerPitch, 50);
  EXPECT_EQ(layout.context.timeMargin, 450);
  EXPECT_EQ(layout.context.axisMargin, 8 * kCharWidth + 31);
  EXPECT_EQ(layout.context.traceSpacing, (kPageWidth - 590 - 191) / 24);
  EXPECT_EQ(layout.context.amplitude, layout.context.traceSpacing / 2);
  // Box 6662 high: page 1 (6662 - 450) / 3 = 2070 rows, page 2 the rest.
  ASSERT_EQ(layout.PageCount(), 2);
  EXPECT_EQ(layout.TimeMargin(1), 450);
  EXPECT_EQ(layout.TimeMargin(2), 0);
  // Whatever order the pages are asked in (copies ask 1, 1, 2, 2; a range may start at 2).
  for (int page : {2, 1, 1, 2, 2}) {
    EXPECT_EQ(layout.Rows(page), page == 1 ? (PageRows{0, 2070}) : (PageRows{2070, 4095}));
  }
  EXPECT_FALSE(layout.HasPage(0));
  EXPECT_FALSE(layout.HasPage(3));
  EXPECT_EQ(layout.RowY(2, 2080), 30);

  // Decimation 2 halves the rows.
  EXPECT_EQ(Prepared(traces.get(), 2).lastRow, 2047);
  EXPECT_EQ(Prepared(traces.get(), 2).PageCount(), 1);
}

// A record shorter than a page runs down the whole height of page 1.
TEST(PrintLayout, AShortRecordUsesTheWholePage) {
  for (const int samples : {256, 1024, 2048}) {
    auto traces = Record(24, samples);
    const PrintLayout layout = Prepared(traces.get());
    ASSERT_EQ(layout.PageCount(), 1) << samples;
    const int room = layout.box.height - layout.TimeMargin(1);
    EXPECT_EQ(layout.Rows(1), (PageRows{0, samples - 1})) << samples;
    EXPECT_LE(layout.RowY(1, layout.lastRow), room) << samples;
    EXPECT_GE(layout.RowY(1, layout.lastRow), room - 4) << samples;
  }
}

// The header's columns where its texts are wider than their places in character widths: every
// text inside the box, none over the one before it in its row, the columns still aligned.
TEST(PrintLayout, AWideHeaderIsPackedIntoTheBox) {
  const std::vector<HeaderItem> items = {{1, 0, "a"}, {25, 0, "b"}, {1, 2, "c"}, {25, 2, "d"},
                                         {60, 2, "e"}, {70, 2, "f"}, {110, 2, "g"}, {125, 2, "h"},
                                         {110, 3, "i"}, {125, 3, "j"}};
  const int cw = 40;
  // Laid out by columns: "h" at 20 + 5000 = 5020, 900 wide: past a 5600 box.
  const std::vector<int> widths = {300, 2000, 500, 400, 200, 500, 350, 900, 400, 700};
  const std::vector<int> x = PrintLayout::HeaderX(items, widths, cw, 5600);
  ASSERT_EQ(x.size(), items.size());
  EXPECT_LE(PrintLayout::HeaderRight(x, widths), 5600 - cw / 2);
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t j = 0; j < items.size(); ++j) {
      if (items[i].row == items[j].row && items[i].column < items[j].column) {
        EXPECT_GE(x[j], x[i] + widths[i] + cw) << items[i].text << " " << items[j].text;
      }
      if (items[i].column == items[j].column) {
        EXPECT_EQ(x[i], x[j]);
      }
    }
  }
  // Where the block fits, every text stays at its column.
  const std::vector<int> narrow(items.size(), 100);
  const std::vector<int> placed = PrintLayout::HeaderX(items, narrow, cw, 5600);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(placed[i], cw / 2 + cw * items[i].column);
}

TEST(PrintLayout, TicksOfAPage) {
  struct Expected {
    int row, y, length;
    PrintTick::Grid grid;
    const char* label;
  };
  using G = PrintTick::Grid;
  struct Case {
    const char* name;
    double delay;
    int decimation, page;
    std::vector<Expected> first;  // the page's first ticks
    int samples = 4096;           // over two pages at 3 pixels a row
  };
  const Case cases[] = {
      {"page 1 has no tick on its first row", 0.0, 1, 1,
       {{10, 30, 12, G::None, ""}, {20, 60, 12, G::None, ""}, {30, 90, 12, G::None, ""},
        {40, 120, 12, G::None, ""}, {50, 150, 25, G::Dotted, ""},
        {60, 180, 12, G::None, ""}}},
      {"page 2 from the row after the repeated one", 0.0, 1, 2,
       {{2080, 30, 12, G::None, ""}, {2090, 60, 12, G::None, ""},
        {2100, 90, 37, G::Solid, "  2100.0"}, {2110, 120, 12, G::None, ""},
        {2120, 150, 12, G::None, ""}, {2130, 180, 12, G::None, ""}}},
      {"milliseconds at decimation 2", 0.0, 2, 1,
       {{10, 30, 12, G::None, ""}, {20, 60, 12, G::None, ""}, {30, 90, 12, G::None, ""},
        {40, 120, 12, G::None, ""}, {50, 150, 25, G::Dotted, ""}, {60, 180, 12, G::None, ""}},
       8192},
      {"traces from 150 ms before the trigger", -0.15, 1, 1,
       {{10, 30, 12, G::None, ""}, {20, 60, 12, G::None, ""}, {30, 90, 12, G::None, ""},
        {40, 120, 12, G::None, ""}, {50, 150, 37, G::Solid, "  -100.0"},
        {60, 180, 12, G::None, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto traces = Record(24, c.samples, c.delay);
    const PrintLayout layout = Prepared(traces.get(), c.decimation);
    const std::vector<PrintTick> ticks = layout.Ticks(c.page);
    ASSERT_GE(ticks.size(), c.first.size());
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(ticks[i].row, c.first[i].row) << i;
      EXPECT_EQ(ticks[i].y, c.first[i].y) << i;
      EXPECT_EQ(ticks[i].length, c.first[i].length) << i;
      EXPECT_EQ(ticks[i].grid, c.first[i].grid) << i;
      EXPECT_EQ(ticks[i].label, c.first[i].label) << i;
    }
    // The last tick lies one row past the page's last row at most.
    EXPECT_LE(ticks.back().row, layout.Rows(c.page).last + 1);
  }

  // The labels give milliseconds from the trigger.
  auto traces = Record(24, 4096);
  auto label = [](const std::vector<PrintTick>& ticks, int row) -> std::string {
    for (const PrintTick& tick : ticks) {
      if (tick.row == row) return tick.label.utf8_string();
    }
    return "<no tick>";
  };
  const std::vector<PrintTick> decimated = Prepared(traces.get(), 2).Ticks(1);
  EXPECT_EQ(label(decimated, 100), "   200.0");
  EXPECT_EQ(label(decimated, 2000), "  4000.0");
  const std::vector<PrintTick> second = Prepared(traces.get()).Ticks(2);
  EXPECT_EQ(label(second, 2200), "  2200.0");
  EXPECT_EQ(label(second, 4096), "<no tick>") << "one row past the last, on no tenth row";
  EXPECT_EQ(label(second, 4090), "");
}

TEST(PrintLayout, HeaderBlockAndPageLabel) {
  quarlo_test::GermanLocale german;
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
  CableLayout layout(2);
  SeismicRecord record(&layout, 2, false);
  for (unsigned i = 0; i < record.Traces->GetCount(); ++i) {
    Trace* trace = record.Traces->Item(i);
    trace->Samples.assign(4096, 0.0);
    trace->SampleInterval = 0.001;
    trace->Delay = -0.0125;
  }
  record.RecordName = "DAT_0007";
  record.Header.Instrument = "IVAK Kestrane SIM-0001";
  record.Header.JobID = "Job 4";
  record.Header.AcquisitionTime = wxDateTime(16, wxDateTime::Dec, 2026, 13, 5, 9);
  const std::vector<HeaderItem> items = PrintLayout::Header(record);

  auto at = [&](int column, int row) -> std::string {
    for (const HeaderItem& item : items) {
      if (item.column == column && item.row == row) return item.text.utf8_string();
    }
    return "<none>";
  };
  EXPECT_EQ(at(1, 0), "Instrument ID:");
  EXPECT_EQ(at(25, 0), "IVAK Kestrane SIM-0001");
  EXPECT_EQ(at(25, 2), "DAT_0007");
  EXPECT_EQ(at(70, 2), "2026-12-16");
  EXPECT_EQ(at(25, 3), "1.000") << "the sample interval in ms with a decimal point";
  EXPECT_EQ(at(25, 4), "4096");
  EXPECT_EQ(at(25, 5), "-12.500");
  EXPECT_EQ(at(1, 6), "Lowcut filter:");
  EXPECT_EQ(at(25, 6), "Off") << "recorded without a low cut";
  EXPECT_EQ(at(1, 7), "Notch filter:");
  EXPECT_EQ(at(25, 7), "Off");
  EXPECT_EQ(at(125, 2), "Job 4");
  EXPECT_EQ(items.size(), 26u);
  // The filters the record went through.
  for (unsigned i = 0; i < record.Traces->GetCount(); ++i) {
    AcquisitionFilter& filter = record.Traces->Item(i)->Filter;
    filter.LowCutFrequency = 32;
    filter.LowCutSlope = 12;
    filter.NotchFrequency = 50;
  }
  const std::vector<HeaderItem> filtered = PrintLayout::Header(record);
  auto filteredAt = [&](int row) -> std::string {
    for (const HeaderItem& item : filtered) {
      if (item.column == 25 && item.row == row) return item.text.utf8_string();
    }
    return "<none>";
  };
  EXPECT_EQ(filteredAt(6), "32 Hz, 12 dB/octave");
  EXPECT_EQ(filteredAt(7), "50 Hz");
  EXPECT_NE(at(70, 3).find("05:09"), std::string::npos) << at(70, 3);

  EXPECT_EQ(PrintLayout::PageLabel(1, 2), "Page 1 of 2");
}
