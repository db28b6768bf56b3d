// The printout of a record: the layout from display/PrintLayout, the traces scaled as the record
// view scales them, drawn page by page.
#include "gui/record/RecordPrint.h"

#include <wx/dc.h>
#include <wx/intl.h>

#include <algorithm>

#include "display/CheckedViewOptions.h"
#include "display/NamedColours.h"
#include "display/TraceScaler.h"
#include "display/ViewOptions.h"
#include "gui/app/WindowColours.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

RecordPrint::RecordPrint(SeismicRecord* record, ViewOptions* options,
                         const wxPageSetupDialogData* pageSetup)
    : wxPrintout(record->RecordName),
      record(record),
      options(options),
      scaler(std::make_unique<TraceScaler>(options, &layout.context)),
      font(PrintLayout::kFontPoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT) {
  if (pageSetup) {
    margins.left = pageSetup->GetMarginTopLeft().x;
    margins.top = pageSetup->GetMarginTopLeft().y;
    margins.right = pageSetup->GetMarginBottomRight().x;
    margins.bottom = pageSetup->GetMarginBottomRight().y;
  }
  stretch = std::max(SystemConfig::GetInstance()->PrintoutStretching, 1);
}

RecordPrint::~RecordPrint() = default;

int RecordPrint::LineHeight(wxDC& dc) {
  // Some printer contexts give the font's size as its character height (PostScript), others
  // the height of a whole line (GTK): the taller of that and a text with brackets, capitals and
  // descenders.
  wxCoord width = 0, height = 0;
  dc.GetTextExtent("Hgjpqy[]|", &width, &height);
  return std::max(dc.GetCharHeight(), static_cast<int>(height));
}

void RecordPrint::OnPreparePrinting() {
  wxDC* dc = GetDC();
  int printerX = 0, printerY = 0, screenX = 0, screenY = 0;
  GetPPIPrinter(&printerX, &printerY);
  GetPPIScreen(&screenX, &screenY);
  scale = PrintLayout::Scale(printerX, printerY, screenX, screenY);
  font.SetPointSize(std::max(PrintLayout::FontPoints(scale), 1));
  dc->SetFont(font);

  int pageWidth = 0, pageHeight = 0;
  GetPageSizePixels(&pageWidth, &pageHeight);
  // The margins count from the paper's edges; where the printer cannot print up to an edge,
  // the box stays inside what it can print (a PostScript file prints the whole sheet).
  const wxRect paper = GetPaperRectPixels();
  PageBox box = PrintLayout::Box(printerX, printerY, pageWidth, pageHeight, margins);
  if (paper.width > 0 && paper.height > 0) {
    const PageBox onPaper =
        PrintLayout::Box(printerX, printerY, paper.width, paper.height, margins);
    const int left = std::max(paper.x + onPaper.x, 0);
    const int top = std::max(paper.y + onPaper.y, 0);
    const int right = std::min(paper.x + onPaper.x + onPaper.width, pageWidth);
    const int bottom = std::min(paper.y + onPaper.y + onPaper.height, pageHeight);
    if (right > left && bottom > top) box = PageBox{left, top, right - left, bottom - top};
  }
  BuildHeader(*dc);
  const CheckedViewOptions checked = CheckedViewOptions::Of(*options);
  layout.Prepare(record->Traces.get(), checked.DecimationFactor, stretch, scale, box,
                 dc->GetCharWidth(), LineHeight(*dc));
  scaler->ScaleAll(record->Traces.get(), &traces);
  pageCount = layout.PageCount();
}

void RecordPrint::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) {
  *minPage = 1;
  if (pageCount < 0) {
    // Asked before the printer is chosen (the print dialog is shown first): the pages are not
    // laid out yet, so no count and no range is offered; the dialog then prints every page.
    *maxPage = 0;
    *selPageFrom = 0;
    *selPageTo = 0;
    return;
  }
  *maxPage = pageCount;
  *selPageFrom = 1;
  *selPageTo = pageCount;
}

bool RecordPrint::HasPage(int page) { return page >= 1 && page <= pageCount; }

bool RecordPrint::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || !HasPage(page)) return false;
  dc->SetFont(font);
  dc->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  dc->SetBrush(wxBrush(*wxWHITE, wxBRUSHSTYLE_SOLID));
  dc->DestroyClippingRegion();
  DrawPageFrame(*dc, page);

  const PageBox& box = layout.box;
  dc->SetClippingRegion(box.x, box.y, box.width, box.height);
  dc->SetDeviceOrigin(box.x, box.y);
  if (page == 1) DrawHeader(*dc);
  const PageRows rows = layout.Rows(page);
  DrawTimeAxis(*dc, page, rows.first, rows.last + 1);
  for (size_t t = 0; t < traces.size(); ++t) {
    DrawTrace(*dc, page, static_cast<int>(t), rows.first, rows.last + 1);
  }
  dc->SetDeviceOrigin(0, 0);
  dc->DestroyClippingRegion();
  return true;
}

void RecordPrint::BuildHeader(wxDC&) {
  header = PrintLayout::Header(*record);
  headerRows = PrintLayout::kHeaderRows;
}

void RecordPrint::DrawPageFrame(wxDC& dc, int page) {
  const PageBox& box = layout.box;
  const int ch = dc.GetCharHeight();
  const int cw = dc.GetCharWidth();
  const int pitch = layout.headerPitch;
  dc.DrawRectangle(box.x, box.y, box.width, box.height);
  const wxString label = PrintLayout::PageLabel(page, pageCount);
  dc.DrawText(label, box.x + box.width - cw * static_cast<int>(label.length()) - 10,
              box.y + box.height + ch / 3);
  if (page != 1) return;
  const int margin = layout.TimeMargin(1);
  dc.DrawRectangle(box.x, box.y, box.width, margin);
  dc.DrawRectangle(box.x + 3, box.y + 3, box.width - 6, margin - 6);
  dc.DrawLine(box.x + 3, box.y + 2 * pitch, box.x + box.width - 6, box.y + 2 * pitch);
}

void RecordPrint::DrawHeader(wxDC& dc) {
  // Rows a pitch apart, each text in the middle of its row.
  const int pitch = layout.headerPitch;
  const int top = (pitch - LineHeight(dc)) / 2;
  const int boxWidth = layout.box.width;
  // The whole header on the page: its columns move closer where the texts are too wide for
  // their places, and where even that is too wide its font becomes smaller.
  wxFont headerFont = font;
  std::vector<int> x;
  for (int attempt = 0; attempt < 8; ++attempt) {
    dc.SetFont(headerFont);
    std::vector<int> widths;
    for (const HeaderItem& item : header) widths.push_back(dc.GetTextExtent(item.text).GetWidth());
    const int charWidth = dc.GetCharWidth();
    x = PrintLayout::HeaderX(header, widths, charWidth, boxWidth);
    const int right = PrintLayout::HeaderRight(x, widths);
    const int room = boxWidth - charWidth / 2;
    if (right <= room || headerFont.GetPointSize() <= 1) break;
    const int points = headerFont.GetPointSize();
    headerFont.SetPointSize(std::max(1, std::min(points - 1, points * room / std::max(right, 1))));
  }
  for (size_t i = 0; i < header.size(); ++i) {
    dc.DrawText(header[i].text, x[i], pitch / 2 + top + pitch * header[i].row);
  }
  dc.SetFont(font);
}

void RecordPrint::DrawTimeAxis(wxDC& dc, int page, int firstRow, int endRow) {
  const wxPen black(*wxBLACK, 1, wxPENSTYLE_SOLID);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.SetPen(black);
  const int top = layout.TimeMargin(page);
  const int ch = dc.GetCharHeight();
  if (page == 1) dc.DrawText(_("[ms]"), 3, top + 3);
  int pageWidth = 0, pageHeight = 0;
  GetPageSizePixels(&pageWidth, &pageHeight);
  const int x0 = layout.context.axisMargin - 1;
  for (const PrintTick& tick : layout.Ticks(page)) {
    if (tick.row <= std::max(firstRow, 0) || tick.row > endRow) continue;
    const int y = top + tick.y;
    dc.DrawLine(x0 - tick.length, y, x0, y);
    if (!tick.label.empty()) dc.DrawText(tick.label, 1, y - ch / 2);
    if (tick.grid == PrintTick::Grid::None) continue;
    dc.SetPen(wxPen(ToWx(NamedColours::kMediumGrey), 1,
                    tick.grid == PrintTick::Grid::Solid ? wxPENSTYLE_SOLID : wxPENSTYLE_DOT));
    dc.DrawLine(x0, y, pageWidth, y);
    dc.SetPen(black);
  }
}

void RecordPrint::DrawTrace(wxDC& dc, int page, int trace, int firstRow, int endRow) {
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  const ScaledTrace* pixels = traces.Item(static_cast<size_t>(trace));
  if (!pixels) return;
  const int end = std::min(endRow, static_cast<int>(pixels->size()));
  const int b = std::max(firstRow, 0);
  if (b >= end) return;  // an empty vector (a scaling mode outside the four) prints nothing
  const ViewContext& c = layout.context;
  const int zero = c.axisMargin + c.amplitude + trace * c.traceSpacing;
  const int top = layout.TimeMargin(page);
  auto x = [&](int p) { return zero + p; };
  auto y = [&](int row) { return top + layout.RowY(page, row); };
  auto p = [&](int row) { return (*pixels)[static_cast<size_t>(row)]; };

  dc.DrawPoint(x(p(b)), y(b));
  switch (options->TraceStyle) {
    case 0:    // variable area, positive
    case 1: {  // variable area, negative
      // Each lobe is filled over the whole band between two rows, from the zero line to the
      // curve clipped at it, and the curve is drawn over it.
      const bool positive = options->TraceStyle == 0;
      auto lobe = [&](int row) { return positive ? std::max(p(row), 0) : std::min(p(row), 0); };
      for (int i = b + 1; i < end; ++i) {
        if (lobe(i - 1) == 0 && lobe(i) == 0) continue;
        const wxPoint band[] = {{x(0), y(i - 1)}, {x(lobe(i - 1)), y(i - 1)},
                                {x(lobe(i)), y(i)}, {x(0), y(i)}};
        dc.DrawPolygon(4, band);
      }
      for (int i = b + 1; i < end; ++i) dc.DrawLine(x(p(i - 1)), y(i - 1), x(p(i)), y(i));
      break;
    }
    case 2:  // wiggle
      for (int i = b + 1; i < end; ++i) dc.DrawLine(x(p(i - 1)), y(i - 1), x(p(i)), y(i));
      break;
    case 3:  // dotted
      dc.DrawPoint(x(p(b)), y(b));
      for (int i = b + 1; i < end; ++i) dc.DrawPoint(x(p(i)), y(i));
      break;
    default:
      break;
  }
}
