// The spread geometry: where the source and every receiver stand, how they move between shots,
// which trace-map entry belongs to each trace, the survey type and the length unit. Kept as the
// group "/Layout" (with the subgroup "TraceMap") of the settings or project file.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "records/LinearUnit.h"
#include "records/Location.h"
#include "records/TraceMapItem.h"

class wxConfigBase;

enum {
  MEASURE_STANDARD = 0,
  MEASURE_ROLL_ALONG = 1,
  MEASURE_OPTIMUM_OFFSET = 2,
  MEASURE_COMMON_OFFSET = 3,
};

enum {
  REF_CHANNEL_OFF = 0,  // every receiver moves by ReceiverMoveup
  REF_CHANNEL_A = 1,    // reference channel A moves by RefMoveup
  REF_CHANNEL_B = 2,    // reference channel B moves by RefMoveup
};

class CableLayout {
 public:
  // `receiverCount` receivers at (0, 0, 0) and as many trace-map entries, entry i on channel i.
  explicit CableLayout(unsigned receiverCount);
  CableLayout(const CableLayout& other);
  virtual ~CableLayout() = default;
  // Copies the source's first ReceiverCount receivers and every other field.
  virtual CableLayout& operator=(const CableLayout& other);
  void Assign(const CableLayout& other) { *this = other; }

  // "Standard", "Roll-along", "Optimum offset", "Common offset"; "n/a" for other modes.
  wxString GetMeasureModeName() const;
  // Default trace map for a new common-offset project. The single trace of a one-trace map
  // goes on the channel of the instrument's size (13, 25, 37 or 49) where the instrument has
  // it, else on its first aux channel, else on channel 1.
  void ResetTraceMap();
  // The trace map a new acquisition of MeasureMode starts from, whatever an earlier survey left
  // in it: entry j on the cable's channel j + 1, its polarity kept (as +1 or -1), stack and on
  // set; as many entries as the instrument has channels (never fewer than NrOfActiveTraces).
  // A roll-along's map is its first window instead: NrOfActiveTraces entries (never more than
  // the geophone channels: NrOfActiveTraces is lowered to them) from the first channel, or
  // ending at the last geophone channel when it rolls in reverse, with RollAlongFirst and
  // RollAlongLast on that window.
  void StartTraceMap();
  // One move-up: source by SourceMoveup, receivers by ReceiverMoveup (the reference channel's
  // receiver by RefMoveup).
  void MoveUp();
  // The reference channel number for the current receiver count; 0 when there is none.
  int GetReferenceChannelNumber() const;

  // The group "/Layout"; a null configuration does nothing. Save flushes, Load does not. Save
  // writes every coordinate so that it reads back exactly. Load takes the reference channel,
  // measure mode and unit within their lists (SettingRanges), the roll-along numbers and each
  // trace-map entry's channel from 1 to the instrument's channel count and NrOfActiveTraces
  // from 1 to the receivers (while the channel count is not known, SystemConfig::ChannelLimit,
  // up to the most channels an instrument has); a number outside gives way to the default (a
  // trace-map entry: its whole default entry; NrOfActiveTraces: all receivers). So does a value
  // that is damaged: a position that is not three finite numbers (it stays as it was), a
  // roll-along of fewer than three numbers (the numbers there are taken), a trace-map entry that
  // is not four numbers. Each is logged and noted for the operator (SettingsValues::TakeReplaced).
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config) const;

  uint32_t ReceiverCount;
  wxString SourceType;
  wxString ReceiverType;
  Location SourceLocation{0, 0, 0};
  std::vector<Location> Receivers;  // receiver 1 at index 0
  Location SourceMoveup{0, 0, 0};
  Location ReceiverMoveup{0, 0, 0};
  Location RefMoveup{0, 0, 0};
  int32_t ReferenceChannel = REF_CHANNEL_OFF;
  int32_t MeasureMode = MEASURE_STANDARD;
  bool RollAlongReverse = false;
  int32_t RollAlongFirst = 1;
  int32_t RollAlongLast = 6;
  int32_t RollAlongStep = 1;
  LinearUnit Unit{UNIT_NONE};
  std::vector<TraceMapItem> TraceMap;  // entry j belongs to the j-th acquired trace
  uint16_t NrOfActiveTraces = 1;
};
