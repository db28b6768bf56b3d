// The layout helper's values, their computation and their configuration group.
#include "display/LayoutHelperModel.h"

#include <wx/config.h>
#include <wx/log.h>

#include <cmath>

#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/TextCodec.h"

namespace {

// The leading slash makes the path absolute, so the same group is reached whatever path the caller
// has set. It also prefixes the key in the notes for replaced values.
const char* const kGroup = "/LayoutGeometryHelper";

// The row formats: read, and written with two decimals.
const char* const kPointRead = "X=%lg, Y=%lg, Z=%lg";
// What this writes must stay readable by kPointRead, so the letters and separators have to change
// together. Two decimals are kept: 1.234 comes back as 1.23 after Save and Load.
const char* const kPointWrite = "X=%.2f, Y=%.2f, Z=%.2f";
const char* const kStepRead = "dx=%lg, dy=%lg, dz=%lg";
const char* const kStepWrite = "dx=%.2f, dy=%.2f, dz=%.2f";

wxString FormatLocation(const char* format, const Location& p) {
  return TextCodec::CFormat(format, p.x, p.y, p.z);
}

// A location key: taken only when its text gives three finite numbers; other text leaves the
// location as it was, named for the operator.
void ReadLocation(const wxConfigBase& config, const wxString& key, const char* read,
                  const char* write, Location* p) {
  wxString text;
  // When no text is read, the location stays as it was and nothing is noted.
  if (!SettingsValues::ReadText(config, key, &text)) return;
  double x = 0, y = 0, z = 0;
  // The scan must fill all three numbers: "X=1, Y=2" gives 2 and is refused. The finite test is
  // needed as well, because %lg also accepts "inf" and "nan".
  if (TextCodec::CScan(text, read, &x, &y, &z) != 3 || !std::isfinite(x) ||
      !std::isfinite(y) || !std::isfinite(z)) {
    // The note carries the refused text and the value that stays in force. The location is
    // assigned only after every check, so it is never half taken.
    SettingsValues::NoteReplaced(SettingsValues::SourceOf(config), wxString(kGroup) + "/" + key,
                                 text, FormatLocation(write, *p));
    return;
  }
  *p = Location(x, y, z);
}

}  // namespace

LayoutHelperModel::LayoutHelperModel(int rowCount) : rowCount_(rowCount) {}

void LayoutHelperModel::Load(wxConfigBase* config) {
  if (!config) return;
  // The scope lasts to the end of the method, so the plain key names below are looked up inside
  // the group.
  const ConfigPathScope scope(*config, kGroup);
  using SettingRanges::kAutoRow;
  // The number read is used directly as a row by Compute and IsFieldEnabled, so the setting's
  // range and fallback must agree with the AUTO_ROW values.
  static_assert(kAutoRow.min == AUTO_ROW_START && kAutoRow.max == AUTO_ROW_SEPARATION &&
                kAutoRow.fallback == AUTO_ROW_END);
  int row = kAutoRow.fallback;
  SettingsValues::ReadIntOr(*config, kAutoRow.key, kAutoRow.min, kAutoRow.max, kAutoRow.fallback,
                            &row);
  autoRow_ = row;
  ReadLocation(*config, "Start", kPointRead, kPointWrite, &start_);
  ReadLocation(*config, "End", kPointRead, kPointWrite, &end_);
  ReadLocation(*config, "Separation", kStepRead, kStepWrite, &separation_);
}

void LayoutHelperModel::Save(wxConfigBase* config) const {
  if (!config) return;
  const ConfigPathScope scope(*config, kGroup);
  SettingsValues::WriteInt(*config, "AutoRow", autoRow_);
  SettingsValues::WriteText(*config, "Start", FormatLocation(kPointWrite, start_));
  SettingsValues::WriteText(*config, "End", FormatLocation(kPointWrite, end_));
  SettingsValues::WriteText(*config, "Separation", FormatLocation(kStepWrite, separation_));
}

// A reference is returned so that ReadBack can assign through it. Field 5 is row 1, column 2,
// which is the end's z; the field must be within 0 to 8.
double& LayoutHelperModel::Component(int field) {
  Location& p = FieldRow(field) == 0 ? start_ : FieldRow(field) == 1 ? end_ : separation_;
  const int column = FieldColumn(field);
  return column == 0 ? p.x : column == 1 ? p.y : p.z;
}

std::array<wxString, LayoutHelperModel::kFieldCount> LayoutHelperModel::Fill() {
  std::array<wxString, kFieldCount> texts;
  for (int f = 0; f < kFieldCount; ++f) {
    const double value = Component(f);
    texts[f] = TextCodec::CFormat("%.2f", value);
    shown_[f] = ShownNumber(value, texts[f]);
  }
  return texts;
}

// Fill has to run first, because it gives each shown_ entry the full value that an unchanged text
// stands for. The computed row is read back too; a following Compute replaces it.
void LayoutHelperModel::ReadBack(const std::array<wxString, kFieldCount>& texts) {
  for (int f = 0; f < kFieldCount; ++f) {
    shown_[f].SetText(texts[f]);
    Component(f) = shown_[f].Value();
  }
}

void LayoutHelperModel::Compute() {
  // Rows are the points and steps the gaps between them: 24 rows make 23 steps, so a start of 0
  // and a separation of 5 put the end at 115.
  const double steps = static_cast<double>(rowCount_) - 1.0;
  switch (autoRow_) {
    case AUTO_ROW_START:
      start_ = end_ - steps * separation_;
      break;
    case AUTO_ROW_END:
      end_ = start_ + steps * separation_;
      break;
    case AUTO_ROW_SEPARATION:
      if (steps != 0.0) separation_ = (end_ - start_) / steps;
      break;
    default:
      break;
  }
}

LayoutHelperModel::RowChange LayoutHelperModel::MakeComputedRow(int field) {
  RowChange change;
  if (field < 0 || field >= kFieldCount || FieldRow(field) == autoRow_) return change;
  change.changed = true;
  change.enabledRow = autoRow_;
  change.disabledRow = FieldRow(field);
  // The focus moves to the same column of the row being enabled, so this must be worked out before
  // autoRow_ changes. With row 1 computed, field 7 enables row 1, disables row 2 and focuses field
  // 1 * 3 + 1 = 4.
  change.focusField = autoRow_ * 3 + FieldColumn(field);
  autoRow_ = FieldRow(field);
  return change;
}

// Nothing is recomputed here and the shown texts are not renewed; call Fill afterwards to show the
// new values.
void LayoutHelperModel::SetLocations(const Location& start, const Location& end,
                                     const Location& separation) {
  start_ = start;
  end_ = end;
  separation_ = separation;
}
