// The eight-field status bar: fields, colours, the unchanged-text rule, field 2's hiding, the
// placement after a resize and the field numbers it ignores.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "gui/app/QuarloStatusBar.h"
#include "support/GuiTest.h"

using quarlo_test::CaptureWindow;
using quarlo_test::PixelAt;
using quarlo_test::PumpEvents;

namespace {

const wxColour kLightGrey(192, 192, 192);
const wxColour kBlack(0, 0, 0);
const wxColour kRed(255, 0, 0);

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Status bar", wxPoint(0, 0), wxSize(900, 200));
    bar = new QuarloStatusBar(frame);
    frame->SetStatusBar(bar);
    frame->Show();
    PumpEvents(100);
  }
  void TearDown() override {
    frame->Destroy();
    PumpEvents(30);
  }

  wxRect Inner(int field) const {
    wxRect rect;
    bar->GetFieldRect(field, rect);
    return rect.Deflate(2);
  }

  // The colour in the middle of a field as the screen shows it.
  wxColour FieldColour(int field) {
    const wxRect rect = Inner(field);
    return PixelAt(CaptureWindow(bar), rect.x + 2, rect.y + rect.height / 2);
  }

  wxFrame* frame = nullptr;
  QuarloStatusBar* bar = nullptr;
};

}  // namespace

TEST_F(StatusBarTest, EightGreyFieldsWithTheirWidthsAndAlignment) {
  ASSERT_EQ(bar->GetFieldsCount(), 8);
  EXPECT_EQ(bar->GetName(), "statusBar");
  const int widths[] = {-1, 90, 220, 70, 70, 70, 40, 100};
  for (int field = 0; field < 8; ++field) {
    EXPECT_EQ(bar->GetStatusWidth(field), widths[field]) << field;
    wxStaticText* text = bar->fieldTexts[field];
    EXPECT_EQ(text->GetId(), field);
    EXPECT_EQ(text->GetBackgroundColour(), kLightGrey) << field;
    EXPECT_EQ(text->GetForegroundColour(), kBlack) << field;
    EXPECT_EQ(text->GetRect(), Inner(field)) << field;
    const bool centred = field == 2 || field == 6 || field == 7;
    EXPECT_EQ((text->GetWindowStyle() & wxALIGN_CENTRE_HORIZONTAL) != 0, centred) << field;
  }
  EXPECT_EQ(FieldColour(1), kLightGrey);

  // The texts the system monitor writes fit their fields.
  const std::pair<int, const char*> longest[] = {
      {1, "Optimum offset"}, {2, "Shutdown in 15 s"}, {3, "Aux: 12.34V"}, {4, "Int: 12.34V"},
      {4, "Charging..."},    {5, "Ref: Ch.A"},        {6, "N-E-B"},       {7, "No GPS signal"}};
  for (const auto& [field, text] : longest) {
    EXPECT_LE(bar->fieldTexts[field]->GetTextExtent(text).x, Inner(field).width)
        << "\"" << text << "\" in field " << field;
  }
}

TEST_F(StatusBarTest, SameTextTwiceChangesNothing) {
  bar->SetStatusText("Rec: #0007", 0);
  EXPECT_EQ(bar->GetFieldText(0), "Rec: #0007");
  EXPECT_EQ(bar->fieldTexts[0]->GetRect(), Inner(0));
  // Moved aside by hand: a repeated text must not place the control again...
  bar->fieldTexts[0]->SetSize(0, 0, 5, 5);
  bar->SetFieldColours(kRed, kBlack, 0);
  bar->SetStatusText("Rec: #0007", 0);
  EXPECT_EQ(bar->fieldTexts[0]->GetRect(), wxRect(0, 0, 5, 5));
  // ...while a new text does, and the colours set in between show.
  bar->SetStatusText("Rec: #0008", 0);
  EXPECT_EQ(bar->fieldTexts[0]->GetRect(), Inner(0));
  EXPECT_EQ(FieldColour(0), kRed);
  // The toolkit's own fields stay empty.
  EXPECT_EQ(bar->GetStatusText(0), "");
}

TEST_F(StatusBarTest, EmptyTextHidesOnlyTheStateField) {
  bar->SetFieldColours(kRed, kBlack, 2);
  bar->SetStatusText("Shutdown in 9 s", 2);
  EXPECT_EQ(bar->fieldTexts[2]->GetRect(), Inner(2));
  EXPECT_EQ(FieldColour(2), kRed);
  bar->SetStatusText("", 2);
  EXPECT_EQ(bar->fieldTexts[2]->GetSize(), wxSize(0, 0));
  EXPECT_FALSE(bar->fieldTexts[2]->IsShown());
  EXPECT_NE(FieldColour(2), kRed);
  bar->SetStatusText("ARMED", 2);
  EXPECT_EQ(bar->fieldTexts[2]->GetRect(), Inner(2));

  bar->SetStatusText("Aux: 12.10V", 3);
  bar->SetStatusText("", 3);
  EXPECT_EQ(bar->fieldTexts[3]->GetRect(), Inner(3));
  EXPECT_EQ(FieldColour(3), kLightGrey);

  // After a resize every control sits in its field again, field 2's even with no text.
  bar->SetStatusText("", 2);
  frame->SetSize(700, 180);
  PumpEvents(100);
  for (int field = 0; field < 8; ++field) {
    EXPECT_EQ(bar->fieldTexts[field]->GetRect(), Inner(field)) << field;
  }
}

TEST_F(StatusBarTest, FieldNumbersOutsideTheBarAreIgnored) {
  for (int field : {-1, 8, 100}) {
    bar->SetStatusText("stray", field);
    bar->SetFieldColours(kRed, kRed, field);
  }
  for (int field = 0; field < 8; ++field) {
    EXPECT_EQ(bar->GetFieldText(field), "") << field;
    EXPECT_EQ(bar->fieldTexts[field]->GetBackgroundColour(), kLightGrey) << field;
  }

  // A bar as the system monitor fills it.
  const char* texts[] = {"Next: #0012", "Standard", "ARMED", "Aux: 12.61V",
                         "Int: 11.98V", "Ref: Ch.A", "N---B", "GPS 41.5dB"};
  for (int field = 0; field < 8; ++field) bar->SetStatusText(texts[field], field);
  bar->SetFieldColours(wxColour(0, 255, 0), kBlack, 2);
  bar->SetFieldColours(wxColour(0, 255, 0), kBlack, 7);
  bar->SetStatusText("GPS 41.6dB", 7);
  quarlo_test::SaveScreenshot(frame, "status_bar");
}
