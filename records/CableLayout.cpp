// The spread geometry and its settings group "/Layout".
#include "records/CableLayout.h"

#include <wx/config.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>

#include "records/NumberList.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

// The labels, their order and the single spaces match the pattern ReadLocation scans. Change both
// together, or stored positions stop parsing and the ones already in memory are kept instead.
wxString FormatLocation(const Location& p) {
  // Every digit kept, so that a position reads back as it was.
  return "X=" + TextCodec::FormatDouble(p.x) + " Y=" + TextCodec::FormatDouble(p.y) +
         " Z=" + TextCodec::FormatDouble(p.z);
}

// Replaces the position only when all three numbers parse and are finite; other text leaves it
// as it was, named for the operator.
void ReadLocation(const wxConfigBase& config, const wxString& key, Location* p) {
  // The numbers are scanned into locals and assigned in one step at the end, so a text that breaks
  // off after Y can't leave a position half old and half new.
  wxString text;
  if (!SettingsValues::ReadText(config, key, &text)) return;
  double x = 0, y = 0, z = 0;
  // The count alone isn't enough, because the scan of a floating-point number also accepts "nan"
  // and "inf", and one such coordinate would spread through each later move-up.
  if (TextCodec::CScan(text, "X=%lg Y=%lg Z=%lg", &x, &y, &z) != 3 || !std::isfinite(x) ||
      !std::isfinite(y) || !std::isfinite(z)) {
    SettingsValues::NoteReplaced(SettingsValues::SourceOf(config), config.GetPath() + "/" + key,
                                 text, FormatLocation(*p));
    return;
  }
  *p = Location(x, y, z);
}

// The receivers that Load and Save cover: NumberOfChannels, never beyond the list.
size_t PersistedReceivers(const std::vector<Location>& receivers) {
  // The sign is tested before the cast: a count of -1 turned into size_t would be huge, and the
  // minimum would then select the whole list instead of nothing.
  const int channels = SystemConfig::GetInstance()->NumberOfChannels;
  if (channels <= 0) return 0;
  return std::min(receivers.size(), static_cast<size_t>(channels));
}

}  // namespace

CableLayout::CableLayout(unsigned receiverCount)
    : ReceiverCount(receiverCount), Receivers(receiverCount, Location(0, 0, 0)) {
  // Channels count from 1 while the vector counts from 0, so entry 0 is on channel 1.
  // NrOfActiveTraces keeps its initial value of 1, whatever the receiver count.
  TraceMap.reserve(receiverCount);
  for (unsigned i = 1; i <= receiverCount; ++i)
    TraceMap.emplace_back(static_cast<int>(i), 1, true, true);
}

// Starts from an empty layout and leaves the copying to the assignment operator, which lists the
// fields by hand. A new field has to be added there, or copies silently keep its initial value.
CableLayout::CableLayout(const CableLayout& other) : CableLayout(0) { *this = other; }

CableLayout& CableLayout::operator=(const CableLayout& other) {
  // Without this test, self-assignment would clear TraceMap before its entries are copied, and
  // would hand the receiver vector a range of its own elements.
  if (this == &other) return *this;
  ReceiverCount = other.ReceiverCount;
  // ReceiverCount and Receivers are public and can disagree, so the smaller one bounds the copy.
  // With a count of 24 and 12 receivers, 12 are copied while ReceiverCount is still taken over as
  // 24.
  const size_t receivers = std::min<size_t>(other.ReceiverCount, other.Receivers.size());
  Receivers.assign(other.Receivers.begin(), other.Receivers.begin() + receivers);
  SourceType = other.SourceType;
  ReceiverType = other.ReceiverType;
  SourceLocation = other.SourceLocation;
  SourceMoveup = other.SourceMoveup;
  ReceiverMoveup = other.ReceiverMoveup;
  RefMoveup = other.RefMoveup;
  ReferenceChannel = other.ReferenceChannel;
  MeasureMode = other.MeasureMode;
  RollAlongReverse = other.RollAlongReverse;
  RollAlongFirst = other.RollAlongFirst;
  RollAlongLast = other.RollAlongLast;
  RollAlongStep = other.RollAlongStep;
  Unit = other.Unit;
  TraceMap.clear();
  TraceMap.reserve(other.TraceMap.size());
  for (const TraceMapItem& item : other.TraceMap) TraceMap.push_back(item);
  NrOfActiveTraces = other.NrOfActiveTraces;
  return *this;
}

wxString CableLayout::GetMeasureModeName() const {
  switch (MeasureMode) {
    case MEASURE_STANDARD:
      return "Standard";
    case MEASURE_ROLL_ALONG:
      return "Roll-along";
    case MEASURE_OPTIMUM_OFFSET:
      return "Optimum offset";
    case MEASURE_COMMON_OFFSET:
      return "Common offset";
    default:
      return "n/a";
  }
}

void CableLayout::ResetTraceMap() {
  // With one active trace only the first entry is rewritten; any further entries keep what they
  // had.
  if (NrOfActiveTraces == 1) {
    if (TraceMap.empty()) return;
    const SystemConfig* system = SystemConfig::GetInstance();
    const int channels = system->NumberOfChannels;
    // The size steps pick the candidate: 30 channels give 25, which exists. 24 channels also give
    // 25, which is beyond the instrument, so the first aux channel is used instead.
    int channel = 49;
    if (channels <= 23)
      channel = 13;
    else if (channels <= 35)
      channel = 25;
    else if (channels <= 47)
      channel = 37;
    // Only a channel the instrument has: else its first aux channel, else channel 1.
    if (channel > channels) channel = system->GetFirstAuxChannel();
    if (channel < 1) channel = 1;
    TraceMap[0] = TraceMapItem(channel, 1, true, true);
    return;
  }
  // For other trace counts the whole map goes back to entry i on channel i + 1. Its length stays
  // as it is.
  for (size_t i = 0; i < TraceMap.size(); ++i)
    TraceMap[i] = TraceMapItem(static_cast<int>(i + 1), 1, true, true);
}

void CableLayout::StartTraceMap() {
  const int channels = SystemConfig::GetInstance()->NumberOfChannels;
  size_t active = NrOfActiveTraces;
  int first = 1;
  size_t entries = std::max<size_t>(static_cast<size_t>(std::max(channels, 0)), active);
  if (MeasureMode == MEASURE_ROLL_ALONG) {
    // The window rolls over the geophone channels only: never more traces than they are.
    const int geophones = SystemConfig::GetInstance()->GetGeophoneChannels();
    if (active > static_cast<size_t>(geophones)) {
      wxLogMessage("Roll-along of %u traces on %d geophone channels: %d traces",
                   static_cast<unsigned>(active), geophones, geophones);
      active = static_cast<size_t>(geophones);
      NrOfActiveTraces = static_cast<uint16_t>(active);
    }
    entries = active;
    // With 24 geophone channels and 6 traces, a reverse roll starts at 24 - 6 + 1 = 19 and its
    // window is 19 to 24; a forward roll starts with 1 to 6.
    if (RollAlongReverse) first = std::max(1, geophones - static_cast<int>(active) + 1);
    RollAlongFirst = first;
    RollAlongLast = first + static_cast<int>(active) - 1;
  }
  // Resizing rather than clearing keeps the surviving entries, whose polarity the loop below still
  // has to read.
  TraceMap.resize(entries, TraceMapItem());
  for (size_t j = 0; j < TraceMap.size(); ++j) {
    TraceMapItem& item = TraceMap[j];
    item = TraceMapItem(first + static_cast<int>(j), item.polarity < 0 ? -1 : 1, true, true);
  }
}

// The number follows from the receiver count, not from the instrument: 12 receivers give 13 for A
// and 14 for B, and 24 receivers give 25 and 26. A setting outside the two gives 0, which MoveUp
// takes as no reference.
int CableLayout::GetReferenceChannelNumber() const {
  const size_t n = Receivers.size();
  int r = 0;
  if (n < 13)
    r = 13;
  else if (n <= 24)
    r = 25;
  else if (n <= 36)
    r = 37;
  else
    r = 49;
  switch (ReferenceChannel) {
    case REF_CHANNEL_A:
      return r;
    case REF_CHANNEL_B:
      return r + 1;
    default:
      return 0;
  }
}

void CableLayout::MoveUp() {
  SourceLocation = SourceLocation + SourceMoveup;
  const int reference = GetReferenceChannelNumber();
  for (size_t i = 0; i < Receivers.size(); ++i) {
    // Channel numbers start at 1, hence i + 1. The test for a positive number comes first, so with
    // the reference off each receiver takes ReceiverMoveup.
    const bool isReference = reference > 0 && i + 1 == static_cast<size_t>(reference);
    Receivers[i] = Receivers[i] + (isReference ? RefMoveup : ReceiverMoveup);
  }
}

void CableLayout::Save(wxConfigBase* config) const {
  if (!config) return;
  {
    // The path scope ends with the inner block, so it is gone before the flush.
    ConfigPathScope group(*config, "/Layout");
    config->Write("SourceLocation", FormatLocation(SourceLocation));
    const size_t receivers = PersistedReceivers(Receivers);
    for (size_t i = 0; i < receivers; ++i)
      config->Write(TextCodec::CFormat("Receiver-%zu", i + 1), FormatLocation(Receivers[i]));
    config->Write("SourceMoveup", FormatLocation(SourceMoveup));
    config->Write("ReceiverMoveup", FormatLocation(ReceiverMoveup));
    config->Write("RefMoveup", FormatLocation(RefMoveup));
    SettingsValues::WriteInt(*config, "ReferenceChannel", ReferenceChannel);
    SettingsValues::WriteInt(*config, "MeasureMode", MeasureMode);
    config->Write("RollAlong", TextCodec::CFormat("%d %d %d %d", RollAlongFirst, RollAlongLast,
                                                  RollAlongStep, RollAlongReverse ? 1 : 0));
    config->Write("SourceType", SourceType);
    config->Write("ReceiverType", ReceiverType);
    SettingsValues::WriteInt(*config, "UnitCode", Unit.code);
    // The path stays in the subgroup from here on, so NrOfActiveTraces is stored under
    // "/Layout/TraceMap". Load reads it from there too; moving either one alone would lose the
    // count.
    config->SetPath("TraceMap");
    for (size_t k = 0; k < TraceMap.size(); ++k) {
      const TraceMapItem& item = TraceMap[k];
      config->Write(TextCodec::CFormat("TraceMapItem-%zu", k + 1),
                    TextCodec::CFormat("%d,%d,%d,%d", item.channel, item.polarity,
                                       item.stack ? 1 : 0, item.on ? 1 : 0));
    }
    SettingsValues::WriteInt(*config, "NrOfActiveTraces", NrOfActiveTraces);
  }
  config->Flush();
}

void CableLayout::Load(wxConfigBase* config) {
  if (!config) return;
  ConfigPathScope group(*config, "/Layout");
  ReadLocation(*config, "SourceLocation", &SourceLocation);
  // Load never resizes Receivers or TraceMap: it fills the elements already there. The layout must
  // therefore have its final size before the call, and stored entries beyond it are ignored.
  const size_t receivers = PersistedReceivers(Receivers);
  for (size_t i = 0; i < receivers; ++i)
    ReadLocation(*config, TextCodec::CFormat("Receiver-%zu", i + 1), &Receivers[i]);
  ReadLocation(*config, "SourceMoveup", &SourceMoveup);
  ReadLocation(*config, "ReceiverMoveup", &ReceiverMoveup);
  ReadLocation(*config, "RefMoveup", &RefMoveup);

  using namespace SettingRanges;
  // An absent key gives the default, as one outside its range does.
  const auto ranged = [config](const IntRange& range, int32_t* field) {
    int value = range.fallback;
    SettingsValues::ReadIntOr(*config, range.key, range.min, range.max, range.fallback, &value);
    *field = value;
  };
  ranged(kReferenceChannel, &ReferenceChannel);
  ranged(kMeasureMode, &MeasureMode);

  // Channel numbers run from 1 to the instrument's channel count (any an instrument may have
  // until the boards have answered theirs).
  const int channels = SystemConfig::GetInstance()->SettingsChannelLimit();
  // A fresh layout supplies the roll-along defaults (1, 6 and 1), so they are stated only in the
  // member initialisers.
  const CableLayout defaults(0);
  const wxString source = SettingsValues::SourceOf(*config);
  wxString text;
  if (SettingsValues::ReadText(*config, "RollAlong", &text)) {
    // First, last and step, each a channel number; the direction flag may be left out.
    int numbers[4];
    // The three numbers are judged one by one. With a limit of 24, "3 99 2 0" gives first 3, last
    // 6 by default and step 2, and the replacement is noted once for the whole text.
    const int parsed = ScanIntList(text, ' ', numbers, 4);
    int32_t* const fields[3] = {&RollAlongFirst, &RollAlongLast, &RollAlongStep};
    const int32_t fallbacks[3] = {defaults.RollAlongFirst, defaults.RollAlongLast,
                                  defaults.RollAlongStep};
    bool replaced = parsed < 3;
    for (int k = 0; k < 3; ++k) {
      if (k < parsed && numbers[k] >= kFirstChannel && numbers[k] <= channels) {
        *fields[k] = numbers[k];
      } else {
        *fields[k] = fallbacks[k];
        replaced = true;
      }
    }
    // When the flag is left out, the direction the layout already had stays. It is set before the
    // note is made, so the note shows the values really in use.
    if (parsed > 3) RollAlongReverse = numbers[3] != 0;
    if (replaced) {
      SettingsValues::NoteReplaced(source, "/Layout/RollAlong", text,
                                   TextCodec::CFormat("%d %d %d %d", RollAlongFirst, RollAlongLast,
                                                      RollAlongStep, RollAlongReverse ? 1 : 0));
    }
  }
  if (SettingsValues::ReadText(*config, "SourceType", &text)) SourceType = text;
  if (SettingsValues::ReadText(*config, "ReceiverType", &text)) ReceiverType = text;
  int32_t unit = UNIT_NONE;
  ranged(kUnitCode, &unit);
  Unit.code = unit;

  config->SetPath("TraceMap");
  for (size_t k = 0; k < TraceMap.size(); ++k) {
    const int number = static_cast<int>(k + 1);
    const TraceMapItem fallback(number, 1, true, true);
    const wxString key = TextCodec::CFormat("TraceMapItem-%d", number);
    // A missing entry takes its default without a note, while a damaged one below is reported.
    // Either way, nothing of the entry's earlier content survives.
    if (!SettingsValues::ReadText(*config, key, &text)) {
      TraceMap[k] = fallback;
      continue;
    }
    // Four numbers, the first a channel the instrument has; else the entry's default.
    int item[4];
    // The count is tested first, so item[0] is read only after a full scan. With a limit of 24,
    // "30,-1,1,1" in entry 5 becomes channel 5 with polarity 1: the stored polarity goes too.
    if (ScanIntList(text, ',', item, 4) != 4 || item[0] < kFirstChannel || item[0] > channels) {
      SettingsValues::NoteReplaced(source, "/Layout/TraceMap/" + key, text,
                                   TextCodec::CFormat("%d,1,1,1", number));
      TraceMap[k] = fallback;
      continue;
    }
    TraceMap[k] = TraceMapItem(item[0], item[1], item[2] != 0, item[3] != 0);
  }
  // Never more active traces than receivers (once the boards have answered the instrument's
  // channel count); a count replaced records all receivers.
  const int receiverCount = static_cast<int>(std::min<size_t>(Receivers.size(), UINT16_MAX));
  // With 24 receivers and the boards answered, a stored 30 is outside the range and becomes 24.
  // Before they answer, the limit is at least kMaxChannels, so a count isn't cut down too early.
  const int most = SystemConfig::GetInstance()->BoardsAnswered()
                       ? receiverCount
                       : std::max(receiverCount, SystemConfig::kMaxChannels);
  // The lower bound of 1 on the limit, and on the fallback below, keeps the range usable for a
  // layout without receivers.
  const SettingRanges::IntRange range = kNrOfActiveTraces.For(std::max(most, 1));
  // Unlike the fields read through the lambda above, this one starts from the layout's current
  // count, not from the default.
  int active = NrOfActiveTraces;
  SettingsValues::ReadIntOr(*config, range.key, range.min, range.max, std::max(receiverCount, 1),
                            &active);
  NrOfActiveTraces = static_cast<uint16_t>(active);
}
