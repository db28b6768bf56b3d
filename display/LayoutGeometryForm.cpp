// Fill and read-back of the layout geometry dialog.
#include "display/LayoutGeometryForm.h"

#include <cstdint>

#include "records/CableLayout.h"
#include "records/SettingRanges.h"
#include "records/TextCodec.h"

// The choices offer exactly the values the layout's settings may hold.
static_assert(SettingRanges::kReferenceChannel.min == 0 &&
              SettingRanges::kReferenceChannel.max + 1 ==
                  static_cast<int>(LayoutGeometryForm::kReferenceChannels.size()));
// The list index is stored as the unit code, so the build stops when list and range drift apart.
// With five names the range has to be 0 to 4.
static_assert(SettingRanges::kUnitCode.min == 0 &&
              SettingRanges::kUnitCode.max + 1 ==
                  static_cast<int>(LayoutGeometryForm::kUnitNames.size()));

namespace {

// Three fields in a row make one location: field 7 gives 7 / 3 = 2, the receiver move-up, and 7 %
// 3 = 1, its y. The order must agree with NumberField and with the targets in Store. The caller
// keeps the field in range, as the default case takes every higher number.
const Location* FieldLocation(const CableLayout& layout, int field) {
  switch (field / 3) {
    case 0: return &layout.SourceLocation;
    case 1: return &layout.SourceMoveup;
    case 2: return &layout.ReceiverMoveup;
    default: return &layout.RefMoveup;
  }
}

double Component(const Location& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

}  // namespace

// An empty source or receiver type is replaced by the first name of its list already here, so
// Store writes that name back unless the member has been changed in between.
LayoutGeometryForm::LayoutGeometryForm(const CableLayout& layout, const SeismicRecord* record,
                                       int channelCount, int highestStoredTrace)
    : ReferenceChannel(layout.ReferenceChannel),
      UnitCode(layout.Unit.code),
      SourceType(layout.SourceType.empty() ? wxString(kSourceTypes[0]) : layout.SourceType),
      ReceiverType(layout.ReceiverType.empty() ? wxString(kReceiverTypes[0])
                                               : layout.ReceiverType),
      RollAlongReverse(layout.RollAlongReverse),
      RollAlongStep(layout.RollAlongStep),
      ActiveTraces(layout.NrOfActiveTraces),
      receivers_(layout, LayoutReceiverTable::FirstTraceNumber(record, highestStoredTrace),
                 channelCount, LayoutReceiverTable::RowsOf(layout)) {
  for (int f = 0; f < NUMBER_FIELD_COUNT; ++f) {
    const double value = Component(*FieldLocation(layout, f), f % 3);
    // The full value is kept beside its rounded text: 1.234 shows as 1.23, and Store still writes
    // 1.234 as long as the text is left alone.
    numbers_[f] = ShownNumber(value, TextCodec::CFormat("%.2f", value));
  }
}

const wxString& LayoutGeometryForm::GetNumberText(int field) const {
  // The method returns a reference, so a field outside the list needs an empty string that
  // outlives the call.
  static const wxString kNone;
  return field >= 0 && field < NUMBER_FIELD_COUNT ? numbers_[field].Text() : kNone;
}

void LayoutGeometryForm::SetNumberText(int field, const wxString& text) {
  if (field >= 0 && field < NUMBER_FIELD_COUNT) numbers_[field].SetText(text);
}

void LayoutGeometryForm::Store(CableLayout& layout) const {
  // The order must match the groups of three in NumberField, since the loop pairs them by
  // position: group 2 takes fields 6, 7 and 8 into ReceiverMoveup.
  Location* targets[4] = {&layout.SourceLocation, &layout.SourceMoveup, &layout.ReceiverMoveup,
                          &layout.RefMoveup};
  for (int group = 0; group < 4; ++group) {
    *targets[group] = Location(numbers_[group * 3].Value(), numbers_[group * 3 + 1].Value(),
                               numbers_[group * 3 + 2].Value());
  }
  // Only the grid's editable rows are written; the layout's other receivers keep their locations.
  receivers_.Store(layout);
  if (ReferenceChannel >= 0 && ReferenceChannel < static_cast<int>(kReferenceChannels.size()))
    layout.ReferenceChannel = ReferenceChannel;
  if (UnitCode >= 0 && UnitCode < static_cast<int>(kUnitNames.size())) layout.Unit.code = UnitCode;
  layout.SourceType = SourceType;
  layout.ReceiverType = ReceiverType;
  layout.RollAlongReverse = RollAlongReverse;
  layout.RollAlongStep = static_cast<uint16_t>(RollAlongStep);
}
