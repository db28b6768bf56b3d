// Printing from the built program to a PostScript file, as an operator does it with keys alone:
// Ctrl+P, the printer chosen in the print dialog ("Print to File", the one printer there is),
// PostScript as its format, Return; GTK writes the file "output.ps" into the program's folder.
// And the ink on each page of such a file, as ghostscript measures it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"

namespace real_printing {

// The file once the printer has written it whole (PostScript ends with "%%EOF").
inline bool WaitForPrinted(const std::string& path, int ms) {
  return quarlo_test::Eventually(
      [&] {
        const std::string text = quarlo_test::RealQuarlo::Read(path);
        return text.size() > 6 && text.compare(text.size() - 6, 6, "%%EOF\n") == 0;
      },
      ms, 100);
}

// Ctrl+P into `main`, then the dialog worked by keys: the first time the printer is chosen and
// PostScript taken as its format; later the dialog starts from those choices. Ends once the
// file `quarlo.work`/output.ps is written whole and the main window has the keys again.
inline void PrintToFile(quarlo_test::RealQuarlo& quarlo, unsigned long main, bool first) {
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+p"));
  const unsigned long dialog = quarlo.WaitForWindow("Print", 15000);
  ASSERT_NE(dialog, 0u) << quarlo.Output();
  ASSERT_TRUE(quarlo.WaitForFocus(dialog, 10000)) << quarlo.Focused();
  // The chosen printer's row shows selected: the theme's selection blue fills it.
  const auto chosen = [&] { return quarlo_test::RealQuarlo::CountColour(dialog, 53, 132, 228) > 5000; };
  if (first) {
    ASSERT_TRUE(quarlo_test::Eventually(
        [&] {
          if (chosen()) return true;
          quarlo.Press("Down");
          return quarlo_test::Eventually(chosen, 1000, 50);
        },
        15000, 0))
        << "no printer chosen";
    ASSERT_TRUE(quarlo.Press("Tab Tab Right"));
  } else {
    ASSERT_TRUE(quarlo_test::Eventually(chosen, 10000, 50)) << "the printer chosen last time";
  }
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(dialog, 30000)) << quarlo.Focused();
  ASSERT_TRUE(WaitForPrinted(quarlo.work + "/output.ps", 60000)) << quarlo.Output();
  EXPECT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
}

// The ink of every page of `file`, each the sum of its cyan, magenta, yellow and black cover
// (ghostscript's ink-coverage device).
inline std::vector<double> PageInkCover(const std::string& file) {
  std::istringstream lines(
      quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=inkcov -o - " + file + " 2>&1"));
  std::vector<double> pages;
  std::string line;
  while (std::getline(lines, line)) {
    double c = 0, m = 0, y = 0, k = 0;
    if (std::sscanf(line.c_str(), " %lf %lf %lf %lf CMYK", &c, &m, &y, &k) == 4) pages.push_back(c + m + y + k);
  }
  return pages;
}

}  // namespace real_printing
