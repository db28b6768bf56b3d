// A record printed with the built Quarlo program (no window manager, no instrument needed) through
// its print dialog, worked with keys alone: Ctrl+P, the printer chosen ("Print to File", the one
// printer there is), PostScript as its format, Return. The file holds every page of the record,
// each labelled "Page n of N" and together holding every row once; the header's rows stand apart
// when rendered at 300 dpi; every page's ink keeps a margin a printer can print, though the page
// set-up has no right margin. A second Ctrl+P starts from the choices of the first, and GTK's
// question before it replaces the file takes the keys as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PrintedPages.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;

namespace {

constexpr int kTraces = 24;
constexpr int kSamples = 4096;  // 1 ms apart: four A4 pages at 3 printer pixels a row
constexpr double kPoint = 25.4 / 72;  // mm
constexpr double kMarginMm = 5;       // the least margin the printout keeps on every side

// A record of 4.096 s with a wavelet moving down the traces; its header texts reach below the
// line (g, j, p, q, y) and above the capitals (brackets).
void WriteRecord(const std::string& path) {
  CableLayout layout(kTraces);
  SeismicRecord record(&layout, kTraces, false);
  record.RecordName = "DAT_0007";
  record.Header.Instrument = "IVAK Kestrane SIM-0001";
  record.Header.JobID = "Pipeline [Ridge] 7";
  record.Header.Client = "Jeppesen Quarrying";
  record.Header.Company = wxString::FromUTF8("Gjøvik Geophysics");
  record.Header.Observer = wxString::FromUTF8("Åsa Quigley");
  record.Header.AcquisitionTime = wxDateTime(17, wxDateTime::Jun, 2026, 9, 41, 7);
  for (unsigned t = 0; t < record.Traces->GetCount(); ++t) {
    Trace* trace = record.Traces->Item(t);
    trace->SampleInterval = 0.001;
    trace->Delay = 0.0;
    trace->StackCount = 1;
    trace->Samples.assign(kSamples, 0.0);
    for (int i = 0; i < kSamples; ++i) {
      const double s = (i - 100.0 - 160.0 * t) / 25.0;
      trace->Samples[static_cast<size_t>(i)] = std::exp(-s * s) * std::sin(s * 4.0) * 1000.0;
    }
  }
  ASSERT_EQ(SEG2_File::SaveRecordFile(wxString::FromUTF8(path), &record, false, false), STATUS_OK);
}

// The file once the printer has written it whole (PostScript ends with "%%EOF").
bool WaitForPrinted(const std::string& path, int ms) {
  return quarlo_test::Eventually(
      [&] {
        const std::string text = RealQuarlo::Read(path);
        return text.size() > 6 && text.compare(text.size() - 6, 6, "%%EOF\n") == 0;
      },
      ms, 100);
}

std::string Listing(const std::string& dir) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(dir)) names += entry.path().filename().string() + " ";
  return names;
}

}  // namespace

TEST(RealPrint, EveryPageOfARecordIsPrintedThroughTheDialogWorkedByKeysAlone) {
  RealQuarlo quarlo("real_print");
  ASSERT_NO_FATAL_FAILURE(WriteRecord(quarlo.work + "/DAT_0007.sg2"));
  ASSERT_TRUE(quarlo.Start({"DAT_0007.sg2"})) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // Ctrl+P: the print dialog shows and has the keys; it offers every page.
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+p"));
  const unsigned long dialog = quarlo.WaitForWindow("Print", 15000);
  ASSERT_NE(dialog, 0u) << quarlo.Output();
  ASSERT_TRUE(quarlo.WaitForFocus(dialog, 10000)) << quarlo.Focused();
  quarlo_test::SaveWindowScreenshot(dialog, "real_print_dialog");

  // Down chooses the printer: its row shows selected (the theme's selection blue fills it).
  const auto chosenIn = [](unsigned long window) {
    return RealQuarlo::CountColour(window, 53, 132, 228) > 5000;
  };
  const auto chosen = [&] { return chosenIn(dialog); };
  ASSERT_TRUE(quarlo_test::Eventually(
      [&] {
        if (chosen()) return true;
        quarlo.Press("Down");
        return quarlo_test::Eventually(chosen, 1000, 50);
      },
      15000, 0))
      << "no printer chosen";
  // Its options follow it: Tab to the file's format, Right from PDF to PostScript, Return prints.
  ASSERT_TRUE(quarlo.Press("Tab Tab Right"));
  quarlo_test::SaveWindowScreenshot(dialog, "real_print_dialog_to_file");
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(dialog, 30000)) << quarlo.Focused();
  const std::string file = quarlo.work + "/output.ps";
  ASSERT_TRUE(WaitForPrinted(file, 60000)) << Listing(quarlo.work) << "\n" << quarlo.Output();
  // The keys are the main window's again.
  EXPECT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();

  // Every page, each labelled, together every row once: the axis labels 100.0 to 4000.0 ms
  // (every 100th row from the trigger; the first row of page 1 has none) each on one page.
  const std::vector<std::string> pages = printed_pages::PageTexts(file, quarlo.root + "/text");
  ASSERT_EQ(pages.size(), 4u) << "the record's 4096 rows take four A4 pages";
  std::multiset<int> labels;
  const std::regex label(R"((-?\d+)\.0(?!\d))");
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string page = "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size());
    EXPECT_NE(pages[p].find(page), std::string::npos) << pages[p];
    const std::string axis = p == 0 ? pages[p].substr(pages[p].find("[ms]")) : pages[p];
    for (std::sregex_iterator it(axis.begin(), axis.end(), label), end; it != end; ++it) {
      labels.insert(std::stoi((*it)[1]));
    }
  }
  std::multiset<int> expected;
  for (int ms = 100; ms <= 4000; ms += 100) expected.insert(ms);
  EXPECT_EQ(labels, expected);
  for (const char* text : {"Instrument ID:", "IVAK Kestrane SIM-0001", "DAT_0007", "Pipeline [Ridge] 7",
                           "Jeppesen Quarrying", "Gjøvik Geophysics", "Åsa Quigley", "2026-06-17"}) {
    EXPECT_NE(pages[0].find(text), std::string::npos) << text << "\n" << pages[0];
  }

  // The header's rows stand apart at 300 dpi: the instrument row above the line, the six rows
  // from the record's name to the notch filter below it, blank pixel rows between them all.
  const wxImage first = printed_pages::RenderPage(file, 1, 300, quarlo.root + "/render");
  ASSERT_TRUE(first.IsOk());
  first.GetSubImage(wxRect(0, 0, first.GetWidth(), first.GetHeight() / 6))
      .SaveFile(quarlo_test::ScreensDir() + "/real_print_header.png", wxBITMAP_TYPE_PNG);
  const printed_pages::HeaderBands header = printed_pages::FindHeaderBands(first);
  EXPECT_EQ(header.above.size(), 1u);
  EXPECT_EQ(header.below.size(), 6u);
  ASSERT_FALSE(header.below.empty());
  EXPECT_GE(header.smallestGap, *std::max_element(header.below.begin(), header.below.end()) / 4)
      << "a quarter of a row's height between two rows";

  // Inside the margins on every page: 15 mm left, 10 mm top and bottom as the page set-up
  // says, and at least 5 mm right, where the page set-up says 0.
  const double paperWidth = first.GetWidth() * 72.0 / 300, paperHeight = first.GetHeight() * 72.0 / 300;
  const std::vector<printed_pages::InkBox> ink = printed_pages::PageInk(file);
  ASSERT_EQ(ink.size(), pages.size());
  for (size_t p = 0; p < ink.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_GE(ink[p].left * kPoint, 15 - 0.5);
    EXPECT_GE((paperWidth - ink[p].right) * kPoint, kMarginMm - 0.2);
    EXPECT_LE((paperWidth - ink[p].right) * kPoint, kMarginMm + 1) << "the box reaches its margin";
    EXPECT_GE((paperHeight - ink[p].top) * kPoint, 10 - 0.5);
    EXPECT_GE(ink[p].bottom * kPoint, kMarginMm - 0.2) << "the page label under the box";
  }

  // Ctrl+P again starts from the last choices: the printer, PostScript, the same file; Return
  // prints. GTK asks before it replaces the file, and its box has the keys too: Alt+R replaces.
  const auto printed = fs::last_write_time(file);
  ASSERT_TRUE(quarlo.Press("ctrl+p"));
  const unsigned long again = quarlo.WaitForWindow("Print", 15000);
  ASSERT_NE(again, 0u) << quarlo.Output();
  ASSERT_TRUE(quarlo.WaitForFocus(again, 10000)) << quarlo.Focused();
  ASSERT_TRUE(quarlo_test::Eventually([&] { return chosenIn(again); }, 10000, 50))
      << "the printer chosen last time";
  ASSERT_TRUE(quarlo.Press("Return"));
  unsigned long replace = 0;
  ASSERT_TRUE(quarlo_test::Eventually(
      [&] {
        replace = quarlo.FocusWindow();
        return replace > 1 && replace != again && replace != main;
      },
      15000, 50))
      << quarlo.Focused();
  quarlo_test::SaveWindowScreenshot(replace, "real_print_replace_file");
  ASSERT_TRUE(quarlo.Press("alt+r"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(again, 30000)) << quarlo.Focused();
  ASSERT_TRUE(quarlo_test::Eventually([&] { return fs::last_write_time(file) != printed; }, 30000, 100));
  ASSERT_TRUE(WaitForPrinted(file, 60000));
  EXPECT_EQ(printed_pages::PageInk(file).size(), 4u);
  EXPECT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
