// What a printed file (PostScript) holds, as ghostscript reads and renders it: the text of each
// page, where each page's ink lies on the paper, and how the header block's rows of text stand
// apart on a rendered page 1. For the printout tests, in-process and on the built program.
#pragma once

#include <wx/image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/GuiTest.h"

namespace printed_pages {

// The text of every page of `file`, in order (ghostscript's text extraction, one file a page
// into `dir`).
inline std::vector<std::string> PageTexts(const std::string& file, const std::string& dir) {
  std::filesystem::create_directories(dir);
  quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=" + dir +
                             "/text%d.txt " + file + " 2>&1");
  std::vector<std::string> pages;
  for (int n = 1;; ++n) {
    std::ifstream in(dir + "/text" + std::to_string(n) + ".txt");
    if (!in) break;
    std::stringstream text;
    text << in.rdbuf();
    pages.push_back(text.str());
  }
  return pages;
}

// Where a page's ink lies, in points from the paper's left and bottom edges.
struct InkBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// The ink of every page of `file` (ghostscript's bounding-box device).
inline std::vector<InkBox> PageInk(const std::string& file) {
  std::istringstream lines(
      quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + file + " 2>&1"));
  std::vector<InkBox> pages;
  std::string line;
  while (std::getline(lines, line)) {
    InkBox box;
    if (std::sscanf(line.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box.left, &box.bottom,
                    &box.right, &box.top) == 4) {
      pages.push_back(box);
    }
  }
  return pages;
}

// Page `page` of `file` rendered at `dpi` (an empty image when it could not be).
inline wxImage RenderPage(const std::string& file, int page, int dpi, const std::string& dir) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  std::filesystem::create_directories(dir);
  const std::string png = dir + "/page" + std::to_string(page) + "_" + std::to_string(dpi) + ".png";
  quarlo_test::CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r" + std::to_string(dpi) +
                             " -dFirstPage=" + std::to_string(page) + " -dLastPage=" +
                             std::to_string(page) + " -sOutputFile=" + png + " " + file + " 2>&1");
  wxImage image;
  if (std::filesystem::exists(png)) image.LoadFile(png, wxBITMAP_TYPE_PNG);
  return image;
}

// The header block as rendered on page 1: the rows of text between the block's top and the
// line under the instrument row, and between that line and the block's bottom, each a band of
// pixel rows with ink; bands closer than `bridge` pixel rows count as one (an underscore's own
// band under its text). Empty when no block is found.
struct HeaderBands {
  std::vector<int> above;  // the instrument row
  std::vector<int> below;  // the rows from the record's name to the filters
  int smallestGap = 0;     // the fewest blank pixel rows between two bands below the line
};

inline HeaderBands FindHeaderBands(const wxImage& page, int bridge = 2) {
  HeaderBands result;
  if (!page.IsOk()) return result;
  const int w = page.GetWidth(), h = page.GetHeight();
  const auto ink = [&](int x, int y, int limit) {
    return page.GetRed(x, y) + page.GetGreen(x, y) + page.GetBlue(x, y) < limit;
  };
  // The block's horizontal lines: pixel rows dark across more than a third of the page.
  std::vector<int> lines;  // the last pixel row of each
  for (int y = 0; y < h / 2; ++y) {
    int dark = 0;
    for (int x = 0; x < w; ++x) dark += ink(x, y, 384) ? 1 : 0;
    if (dark <= w / 3) continue;
    if (!lines.empty() && y == lines.back() + 1) {
      lines.back() = y;
    } else {
      lines.push_back(y);
    }
  }
  // The box's top (with the block's frame 3 printer pixels inside it), the line under the
  // instrument row, the frame's bottom.
  if (lines.size() < 3) return result;
  size_t s = 1;
  while (s < lines.size() && lines[s] - lines[0] < 10) ++s;
  if (s + 1 >= lines.size()) return result;
  const int top = lines[s - 1], line = lines[s], bottom = lines[s + 1];
  // Inside the frame's sides: the first and last dark pixels of the frame's middle row.
  const int middle = (line + bottom) / 2;
  int left = 0, right = w - 1;
  while (left < w && !ink(left, middle, 384)) ++left;
  while (right > 0 && !ink(right, middle, 384)) --right;
  left += 10;
  right -= 10;
  if (right <= left) return result;
  const auto bands = [&](int from, int to, int* smallestGap) {
    std::vector<int> found;
    int gap = 0;
    for (int y = from; y < to; ++y) {
      bool any = false;
      for (int x = left; x < right && !any; ++x) any = ink(x, y, 600);
      if (!any) {
        ++gap;
        continue;
      }
      if (found.empty() || gap > bridge) {
        if (!found.empty() && smallestGap && (*smallestGap == 0 || gap < *smallestGap)) {
          *smallestGap = gap;
        }
        found.push_back(1);
      } else {
        found.back() += gap + 1;
      }
      gap = 0;
    }
    return found;
  };
  result.above = bands(top + 3, line - 2, nullptr);
  result.below = bands(line + 3, bottom - 2, &result.smallestGap);
  return result;
}

}  // namespace printed_pages
