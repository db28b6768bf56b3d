// What the layout geometry dialog edits of a cable layout, as a working copy: the source
// location and move-up fields, the receiver grid, reference channel, unit, source and receiver
// types and the roll-along step and direction. Built from the layout (the fill) and stored back
// into it on OK (the read-back); Cancel drops it.
#pragma once

#include <wx/string.h>

#include <array>

#include "display/LayoutReceiverTable.h"
#include "display/ShownNumber.h"

class CableLayout;
class SeismicRecord;

class LayoutGeometryForm {
 public:
  // The twelve number fields, in the order of their window ids (6091-6099, 6101-6103).
  enum NumberField {
    SOURCE_X, SOURCE_Y, SOURCE_Z,
    SOURCE_MOVEUP_X, SOURCE_MOVEUP_Y, SOURCE_MOVEUP_Z,
    RECEIVER_MOVEUP_X, RECEIVER_MOVEUP_Y, RECEIVER_MOVEUP_Z,
    REF_MOVEUP_X, REF_MOVEUP_Y, REF_MOVEUP_Z,
    NUMBER_FIELD_COUNT
  };

  // The fixed choice lists (untranslated); a list index is the stored value where one is stored.
  static constexpr std::array<const char*, 5> kUnitNames = {"None", "Meters", "Centimeters",
                                                            "Feet", "Inches"};
  static constexpr std::array<const char*, 6> kSourceTypes = {
      "Untitled", "Hammer", "Weight_Drop", "Seismic_Gun", "Explosive", "Vibrator"};
  static constexpr std::array<const char*, 5> kReceiverTypes = {
      "Untitled", "Vertical_Geophone", "SH_Horizontal_Geophone", "SV_Horizontal_Geophone",
      "Accelerometer"};
  static constexpr std::array<const char*, 3> kReferenceChannels = {"Off", "Ch. A", "Ch. B"};

  // The fill. `channelCount` rows in the grid, by trace or by channel as the layout's survey
  // has them (LayoutReceiverTable::RowsOf), numbered from LayoutReceiverTable's FirstTraceNumber
  // of the record (may be null) and the highest stored trace number.
  LayoutGeometryForm(const CableLayout& layout, const SeismicRecord* record, int channelCount,
                     int highestStoredTrace);

  // "%.2f" of the value; an unchanged text stores the full value.
  const wxString& GetNumberText(int field) const;
  void SetNumberText(int field, const wxString& text);

  // The three reference-channel move-up fields are enabled only for "Ch. A" and "Ch. B"; their
  // values are stored either way.
  bool IsRefMoveupEnabled() const { return ReferenceChannel > 0; }

  LayoutReceiverTable& Receivers() { return receivers_; }
  const LayoutReceiverTable& Receivers() const { return receivers_; }

  // The read-back. A reference channel or unit outside its list (a choice without selection)
  // keeps the layout's value. NrOfActiveTraces is shown only and never stored.
  void Store(CableLayout& layout) const;

  int ReferenceChannel;   // index into kReferenceChannels
  int UnitCode;           // index into kUnitNames
  wxString SourceType;    // an empty type shows as "Untitled"; stored as the box holds it
  wxString ReceiverType;
  bool RollAlongReverse;
  int RollAlongStep;
  int ActiveTraces;       // NrOfActiveTraces, for the disabled spin control

 private:
  std::array<ShownNumber, NUMBER_FIELD_COUNT> numbers_;
  LayoutReceiverTable receivers_;
};
