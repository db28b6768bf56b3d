// A record printed to a PostScript file and rendered by ghostscript: as many pages as its rows
// need, the header block and the page labels in the file, traces on every page, and the same
// pages in whatever order the printer asks for them (copies ask 1, 1, 2, 2; a range may start
// at page 2).
#include <gtest/gtest.h>

#include <wx/cmndata.h>
#include <wx/generic/printps.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/ViewOptions.h"
#include "PrintedPages.h"
#include "gui/record/RecordPrint.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ReadBytes;

namespace {

namespace fs = std::filesystem;

// 24 traces of 4096 samples at 1 ms: a wavelet arriving 170 ms later on every trace.
int Arrival(unsigned trace) { return 100 + 170 * static_cast<int>(trace); }

struct PrintedRecord {
  PrintedRecord() : layout(24), record(&layout, 24, false), options(true) {
    record.RecordName = "DAT_0042";
    record.Header.Instrument = "IVAK Kestrane SIM-0001";
    // Texts that reach below the line and above the capitals.
    record.Header.Client = "Jeppesen Quarrying [Ridge]";
    record.Header.Observer = "Jay Quigley (QC)";
    for (unsigned t = 0; t < record.Traces->GetCount(); ++t) {
      Trace* trace = record.Traces->Item(t);
      trace->SampleInterval = 0.001;
      trace->Delay = 0.0;
      trace->StackCount = 1;
      trace->Samples.assign(4096, 0.0);
      for (int i = 0; i < 4096; ++i) {
        const double s = (i - Arrival(t)) / 25.0;
        trace->Samples[static_cast<size_t>(i)] = std::exp(-s * s) * std::sin(s * 4.0) * 1000.0;
      }
    }
    options.Mode = 1;  // normalized per trace
    options.TraceStyle = 0;
    options.DecimationFactor = 1;
  }
  CableLayout layout;
  SeismicRecord record;
  ViewOptions options;
};

// Prints pages `from` to `to` of `printout` into `file`.
bool Print(RecordPrint& printout, const std::string& file, int from = 1, int to = 9999) {
  wxPrintData data;
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(file);
  data.SetPaperId(wxPAPER_A4);
  wxPrintDialogData dialog(data);
  dialog.SetFromPage(from);
  dialog.SetToPage(to);
  wxPostScriptPrinter printer(&dialog);
  return printer.Print(nullptr, &printout, false);
}

// Renders a PostScript file into PNG pages; their paths in order.
std::vector<std::string> Render(const std::string& file, const std::string& dir) {
  fs::create_directories(dir);
  quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -sOutputFile=" +
                             dir + "/page%d.png " + file + " 2>&1");
  std::vector<std::string> pages;
  for (int n = 1; fs::exists(dir + "/page" + std::to_string(n) + ".png"); ++n) {
    pages.push_back(dir + "/page" + std::to_string(n) + ".png");
  }
  return pages;
}

// Renders a window of page 1 of a PostScript file at `dpi`: `width` x `height` points whose
// top left corner lies `left` points right of the page's left edge and `top` points below its
// top edge (the page `pageHeight` points high). The PNG's path.
std::string RenderWindow(const std::string& file, const std::string& dir, double left, double top,
                         double width, double height, double pageHeight, int dpi) {
  fs::create_directories(dir);
  const int w = static_cast<int>(width * dpi / 72), h = static_cast<int>(height * dpi / 72);
  char install[160];
  std::snprintf(install, sizeof install, "<</Install {%.3f %.3f translate}>> setpagedevice", -left,
                -(pageHeight - top - height));
  quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -dFIXEDMEDIA -sDEVICE=png16m -r" +
                             std::to_string(dpi) + " -g" + std::to_string(w) + "x" +
                             std::to_string(h) + " -sOutputFile=" + dir + "/window%d.png -c \"" +
                             install + "\" -f " + file + " 2>&1");
  return dir + "/window1.png";
}

// Dark pixels in the rectangle, as a share of its pixels.
double Ink(const wxImage& page, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (page.GetRed(x, y) + page.GetGreen(x, y) + page.GetBlue(x, y) < 300) ++dark;
    }
  }
  return static_cast<double>(dark) / ((x1 - x0) * (y1 - y0));
}

}  // namespace

TEST(RecordPrint, PagesHeaderAndTracesInThePostScript) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  const std::string dir = quarlo_test::MakeTempDir("record_print");
  PrintedRecord printed;
  const std::string file = dir + "/record.ps";
  RecordPrint printout(&printed.record, &printed.options);
  ASSERT_TRUE(Print(printout, file));
  const int pageCount = printout.PageCount();
  const PrintLayout& layout = printout.Layout();

  // The count the rows need: 4095 rows, 3 pixels each, below the header margin.
  EXPECT_EQ(layout.lastRow, 4095);
  EXPECT_EQ(pageCount, static_cast<int>(std::ceil(
                           (layout.lastRow * layout.stretch + layout.TimeMargin(1)) /
                           layout.box.height)));
  EXPECT_GE(pageCount, 2) << "the test wants a record over several pages";

  const std::string postscript = ReadBytes(file);
  for (const char* text : {"Instrument ID:", "Lowcut filter:", "Notch filter:", "Page 1 of",
                           "DAT_0042", "IVAK Kestrane SIM-0001", "[ms]"}) {
    EXPECT_NE(postscript.find(text), std::string::npos) << text;
  }
  EXPECT_NE(postscript.find("Page " + std::to_string(pageCount) + " of " +
                            std::to_string(pageCount)),
            std::string::npos);

  const std::vector<std::string> pages = Render(file, dir + "/pages");
  ASSERT_EQ(static_cast<int>(pages.size()), pageCount);
  fs::copy_file(pages[0], quarlo_test::ScreensDir() + "/print_page_1.png",
                fs::copy_options::overwrite_existing);
  fs::copy_file(pages[1], quarlo_test::ScreensDir() + "/print_page_2.png",
                fs::copy_options::overwrite_existing);

  // The header's rows stand apart at 300 dpi, a quarter of a row's height at least: the
  // instrument row above the line, six rows below it. (The PostScript context gives the
  // font's size as its character height, less than its lines of text.)
  const printed_pages::HeaderBands header =
      printed_pages::FindHeaderBands(printed_pages::RenderPage(file, 1, 300, dir + "/header"));
  EXPECT_EQ(header.above.size(), 1u);
  ASSERT_EQ(header.below.size(), 6u);
  EXPECT_GE(header.smallestGap, *std::max_element(header.below.begin(), header.below.end()) / 4);
  // Every page's ink inside the default margins (15, 10, 5 and 10 mm), the page label under
  // the box included.
  const double mm = 72 / 25.4;
  for (const printed_pages::InkBox& ink : printed_pages::PageInk(file)) {
    EXPECT_GE(ink.left, 15 * mm - 1);
    EXPECT_LE(ink.right, 595.3 - 10 * mm + 1);
    EXPECT_LE(ink.top, 841.9 - 5 * mm + 1);
    EXPECT_GE(ink.bottom, 5 * mm);
  }

  // Every wavelet is on the page that holds its rows, at its trace, right of the zero line
  // (variable area): more ink there than 300 rows later, where the trace is quiet.
  int pageWidth = 0, pageHeight = 0;
  printout.GetPageSizePixels(&pageWidth, &pageHeight);
  std::vector<wxImage> images;
  for (const std::string& page : pages) images.emplace_back(page);
  const double f = static_cast<double>(images[0].GetWidth()) / pageWidth;
  const ViewContext& c = layout.context;
  for (unsigned t = 0; t < 24; ++t) {
    const int row = Arrival(t);
    int page = 1;
    while (layout.Rows(page).last < row + 30) ++page;
    const int x0 = static_cast<int>((layout.box.x + c.axisMargin + c.amplitude + t * c.traceSpacing) * f) + 1;
    const int x1 = x0 + std::max(static_cast<int>(c.amplitude * f / 2), 2);
    auto ink = [&](int r) {
      const int y = static_cast<int>((layout.box.y + layout.TimeMargin(page) + layout.RowY(page, r)) * f);
      const int h = static_cast<int>(40 * layout.stretch * f);
      return Ink(images[static_cast<size_t>(page - 1)], x0, y - h, x1, y + h);
    };
    const int quiet = layout.Rows(page).first + 300 < row ? row - 300 : row + 300;
    EXPECT_GT(ink(row), ink(quiet) + 0.15) << "trace " << t << " on page " << page;
  }
}

// A printout asked for its pages in a given order: the printer prints sheets 1, 2, ... and sheet
// n shows page order[n - 1], as copies (1, 1, 2, 2) or a range from page 2 ask for them.
class PagesInOrder : public RecordPrint {
 public:
  PagesInOrder(PrintedRecord& printed, std::vector<int> order)
      : RecordPrint(&printed.record, &printed.options), order_(std::move(order)) {}
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    RecordPrint::GetPageInfo(minPage, maxPage, from, to);
    *maxPage = *to = static_cast<int>(order_.size());
  }
  bool HasPage(int sheet) override {
    return sheet >= 1 && sheet <= static_cast<int>(order_.size());
  }
  bool OnPrintPage(int sheet) override {
    return RecordPrint::OnPrintPage(order_[static_cast<size_t>(sheet - 1)]);
  }

 private:
  std::vector<int> order_;
};

TEST(RecordPrint, EveryPageTheSameWhateverTheOrder) {
  const std::string dir = quarlo_test::MakeTempDir("record_print_order");
  PrintedRecord printed;
  RecordPrint whole(&printed.record, &printed.options);
  ASSERT_TRUE(Print(whole, dir + "/all.ps"));
  ASSERT_EQ(whole.PageCount(), 2) << "the cases below are for two pages";
  const std::vector<std::string> all = Render(dir + "/all.ps", dir + "/all");
  ASSERT_EQ(all.size(), 2u);

  for (const std::vector<int>& order : {std::vector<int>{1, 1, 2, 2}, std::vector<int>{2, 1}}) {
    const std::string name = "order" + std::to_string(order.size());
    PagesInOrder printout(printed, order);
    ASSERT_TRUE(Print(printout, dir + "/" + name + ".ps"));
    const std::vector<std::string> sheets = Render(dir + "/" + name + ".ps", dir + "/" + name);
    ASSERT_EQ(sheets.size(), order.size());
    for (size_t n = 0; n < order.size(); ++n) {
      EXPECT_EQ(ReadBytes(sheets[n]), ReadBytes(all[static_cast<size_t>(order[n] - 1)]))
          << name << ": sheet " << n + 1 << " should be page " << order[n];
    }
  }
  // The printer's own range from page 2.
  RecordPrint fromTwo(&printed.record, &printed.options);
  ASSERT_TRUE(Print(fromTwo, dir + "/from2.ps", 2));
  const std::vector<std::string> sheets = Render(dir + "/from2.ps", dir + "/from2");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(ReadBytes(sheets[0]), ReadBytes(all[1]));
}

TEST(RecordPrint, VariableAreaLobesAreFilledOverEveryRowsBand) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  const std::string dir = quarlo_test::MakeTempDir("record_print_lobes");
  for (int style : {0, 1}) {
    SCOPED_TRACE(style == 0 ? "positive lobes" : "negative lobes");
    PrintedRecord printed;
    printed.options.TraceStyle = style;
    const std::string file = dir + "/lobes" + std::to_string(style) + ".ps";
    RecordPrint printout(&printed.record, &printed.options);
    ASSERT_TRUE(Print(printout, file, 1, 1));
    const PrintLayout& layout = printout.Layout();
    const ViewContext& c = layout.context;
    // Points per printer pixel, and the page's height in points, from a plain rendering.
    const std::vector<std::string> pages = Render(file, dir + "/pages" + std::to_string(style));
    ASSERT_FALSE(pages.empty());
    const wxImage page(pages[0]);
    int pageWidth = 0, pageHeight = 0;
    printout.GetPageSizePixels(&pageWidth, &pageHeight);
    const double f = static_cast<double>(page.GetWidth()) / pageWidth;

    // Trace 0's wavelet, 1000 sin(4 s) e^(-s^2) at s = (row - 100) / 25: its main positive
    // lobe holds over half its peak from row 104 to 114, its negative one from row 87 to 97.
    // Normalized, the peak reaches the clip limit of two amplitudes; the band from the zero
    // line out to 0.4 amplitudes is inside the lobe on every row there.
    const int first = style == 0 ? 104 : 87, last = style == 0 ? 114 : 97;
    const double zero = layout.box.x + c.axisMargin + c.amplitude;
    const double x0 = style == 0 ? zero + 2 : zero - 0.4 * c.amplitude;
    const double x1 = style == 0 ? zero + 0.4 * c.amplitude : zero - 2;
    const double y0 = layout.box.y + layout.TimeMargin(1) + layout.RowY(1, first);
    const double y1 = layout.box.y + layout.TimeMargin(1) + layout.RowY(1, last);
    ASSERT_GT(y1 - y0, 20) << "rows several printer pixels apart, as on paper";
    // At the printer's own resolution, so that every printer pixel row shows.
    const int dpi = static_cast<int>(std::lround(72 / f));
    const std::string window =
        RenderWindow(file, dir + "/window" + std::to_string(style), x0 * f, y0 * f, (x1 - x0) * f,
                     (y1 - y0) * f, page.GetHeight(), dpi);
    const wxImage lobe(window);
    ASSERT_TRUE(lobe.IsOk()) << window;
    if (style == 0) {
      fs::copy_file(window, quarlo_test::ScreensDir() + "/print_variable_area_lobe.png",
                    fs::copy_options::overwrite_existing);
    }
    // Every pixel row of the band is inked, not one in three.
    int emptyRows = 0;
    for (int y = 0; y < lobe.GetHeight(); ++y) {
      emptyRows += Ink(lobe, 0, y, lobe.GetWidth(), y + 1) < 0.9;
    }
    EXPECT_EQ(emptyRows, 0) << "of " << lobe.GetHeight() << " rows";
    EXPECT_GT(Ink(lobe, 0, 0, lobe.GetWidth(), lobe.GetHeight()), 0.97);
  }
}
