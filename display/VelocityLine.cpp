// The velocity line: its limits, moves and velocity, the units of its readout and the step of a
// held key.
#include "display/VelocityLine.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "display/NumberText.h"
#include "display/TranslatedFormat.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/TraceArray.h"

namespace {

constexpr const char* kGroup = "/VelocityAnalyzer";
// The size of both sides of the factor table and the number of entries in VelocityUnitChoices; all
// of them must keep the same order of units.
constexpr int kUnits = 5;

// Layout unit (row) to velocity unit (column).
constexpr double kUnitFactors[kUnits][kUnits] = {
    {1.0, 1.0, 1.0, 1.0, 1.0},
    {1.0, 1.0, 100.0, 3.28, 39.37},
    {1.0, 0.01, 1.0, 0.0328, 0.03937},
    {1.0, 0.3048, 30.48, 1.0, 12.0},
    {1.0, 0.0254, 2.54, 0.0833, 1.0},
};

// A value at or above `upper` becomes `upper`, one below `lower` becomes `lower`.
int Clamp(long long value, int lower, int upper) {
  // The upper limit is tested first, so it wins when the limits are crossed.
  if (value >= upper) return upper;
  if (value < lower) return lower;
  return static_cast<int>(value);
}

}  // namespace

VelocityLine::VelocityLine(VelocityLineView* view, const TraceArray* traces, int trace, int row,
                           const LinearUnit& unit)
    : firstTrace(trace),
      secondTrace(static_cast<int>(std::min<long long>(static_cast<long long>(trace) + 10, INT_MAX))),
      firstRow(row),
      secondRow(static_cast<int>(std::min<long long>(static_cast<long long>(row) + 100, INT_MAX))),
      unit(unit),
      view_(view) {
  // Load replaces the second end set above with the stored distances from the first end, so it
  // must come before the clamping, which brings the result into the view. Without a configuration
  // the distances of 10 traces and 100 rows stay.
  Load(wxConfigBase::Get(true));
  separation = GetDefaultSeparation(traces);
  if (traces && !traces->IsEmpty()) sampleInterval = traces->Item(0)->SampleInterval;
  firstTrace = ClampTrace(firstTrace);
  secondTrace = ClampTrace(secondTrace);
  // Clamping can put both ends on one trace: in a record of 48 traces, a line begun at 47 has its
  // second end brought back to 47, and this moves it to 46.
  SeparateEnds();
  ShiftTime(0);
  secondRow = ClampRow(secondRow);
}

// The distances are stored as they stand when the line goes away, after any clamping and moves.
VelocityLine::~VelocityLine() { Save(wxConfigBase::Get(true)); }

int VelocityLine::ClampTrace(long long trace) const {
  return Clamp(trace, 0, view_->TraceCount() - 1);
}

int VelocityLine::ClampRow(long long row) const {
  return Clamp(row, view_->FirstRow(), view_->LastRow());
}

void VelocityLine::SeparateEnds() {
  if (secondTrace != firstTrace) return;
  secondTrace = firstTrace == view_->TraceCount() - 1 ? firstTrace - 1 : firstTrace + 1;
  // A record of one trace has no other trace: both ends stay on it.
  secondTrace = ClampTrace(secondTrace);
}

// Each end is clamped by itself, so a line pushed against the edge gets shorter instead of
// stopping: with 24 traces, ends 10 and 20 moved by 5 become 15 and 23.
void VelocityLine::ShiftTraces(int delta) {
  const long long second = static_cast<long long>(secondTrace) + delta;
  firstTrace = ClampTrace(static_cast<long long>(firstTrace) + delta);
  secondTrace = ClampTrace(second);
  SeparateEnds();
}

// A shift of 0 only brings both rows into the view, as the constructor uses it. Rows may meet at
// an edge, and GetVelocity then gives no value.
void VelocityLine::ShiftTime(int delta) {
  firstRow = ClampRow(static_cast<long long>(firstRow) + delta);
  secondRow = ClampRow(static_cast<long long>(secondRow) + delta);
}

void VelocityLine::MoveEndTime(int delta) {
  secondRow = ClampRow(static_cast<long long>(secondRow) + delta);
}

// Unlike ShiftTraces, this lets the ends meet on one trace; the velocity is then 0 as long as the
// rows differ.
void VelocityLine::MoveEndTrace(int delta) {
  secondTrace = ClampTrace(static_cast<long long>(secondTrace) + delta);
}

std::optional<double> VelocityLine::GetVelocity() const {
  const double traces = std::abs(static_cast<double>(secondTrace) - firstTrace);
  const double rows = std::abs(static_cast<double>(secondRow) - firstRow);
  // Rows are decimated samples, so the factor turns them back into recorded ones before the
  // interval makes them a time.
  const double time = view_->DecimationFactor() * rows * sampleInterval;
  // A time that is zero, nearly zero or not finite has no usable quotient, and the caller gets no
  // value.
  if (!std::isfinite(time) || std::abs(time) <= 0x1p-52) return std::nullopt;
  // Ten traces 2 apart over 100 rows of 0.00025 s at decimation 1 give 20 / 0.025 = 800.
  return std::round(traces * separation / time);
}

// The mean distance between neighbouring receivers: positions 0, 2 and 5 on a line give (2 + 3) /
// 2 = 2.5. Fewer than two traces have no distance, and the result is 0.
double VelocityLine::GetDefaultSeparation(const TraceArray* traces) {
  if (!traces || traces->GetCount() < 2) return 0.0;
  double sum = 0.0;
  for (unsigned i = 1; i < traces->GetCount(); ++i) {
    sum += traces->Item(i - 1)->ReceiverLocation.Distance(traces->Item(i)->ReceiverLocation);
  }
  return sum / (traces->GetCount() - 1);
}

void VelocityLine::Load(wxConfigBase* config) {
  if (!config) return;
  using SettingRanges::kSampleDiff;
  using SettingRanges::kTraceDiff;
  // The build stops if the settings' fallbacks and the line's own defaults differ.
  static_assert(kTraceDiff.fallback == kDefaultTraceDiff && kSampleDiff.fallback == kDefaultSampleDiff);
  int traceDiff = kTraceDiff.fallback;
  int sampleDiff = kSampleDiff.fallback;
  {
    const ConfigPathScope scope(*config, kGroup);
    SettingsValues::ReadIntOr(*config, kTraceDiff.key, kTraceDiff.min, kTraceDiff.max,
                              kTraceDiff.fallback, &traceDiff);
    SettingsValues::ReadIntOr(*config, kSampleDiff.key, kSampleDiff.min, kSampleDiff.max,
                              kSampleDiff.fallback, &sampleDiff);
  }
  // The sum is only held within int here, since the view's limits are applied by the constructor.
  secondTrace = Clamp(static_cast<long long>(firstTrace) + traceDiff, INT_MIN, INT_MAX);
  secondRow = Clamp(static_cast<long long>(firstRow) + sampleDiff, INT_MIN, INT_MAX);
}

void VelocityLine::Save(wxConfigBase* config) {
  if (!config) return;
  {
    const ConfigPathScope scope(*config, kGroup);
    // Differences are stored, not positions, so the next line gets the same shape wherever it
    // starts.
    SettingsValues::WriteInt(*config, "TraceDiff", static_cast<long>(secondTrace) - firstTrace);
    SettingsValues::WriteInt(*config, "SampleDiff", static_cast<long>(secondRow) - firstRow);
  }
  config->Flush();
}

std::vector<wxString> VelocityUnitChoices() {
  return {_("none"), _("m/s"), _("cm/s"), _("ft/s"), _("in/s")};
}

int VelocityUnitIndex(int layoutUnit) {
  // An index outside the table becomes 0, whose row and column hold only 1.0, so an unknown unit
  // leaves the velocity unchanged.
  return layoutUnit >= 0 && layoutUnit < kUnits ? layoutUnit : 0;
}

double VelocityUnitFactor(int layoutUnit, int choice) {
  return kUnitFactors[VelocityUnitIndex(layoutUnit)][VelocityUnitIndex(choice)];
}

wxString VelocityReadout(std::optional<double> velocity, int layoutUnit, int choice) {
  if (!velocity) return _("<infinite>");
  const int shown = VelocityUnitIndex(choice);
  const wxString unitText = shown > 0 ? VelocityUnitChoices()[shown] : wxString();
  // The factor is applied to the already rounded velocity: 800 with layout unit 1 and choice 3 is
  // 800 * 3.28, shown as 2624.
  return FormatArg(VelocityUnitFactor(layoutUnit, shown) * *velocity).Written("%.0f") + " " +
         unitText;
}

wxString SeparationText(double separation) { return FormatArg(separation).Written("%.2f"); }

double ReadSeparation(const wxString& text) { return ReadLeadingDouble(text); }

// The step grows only on every kMovesPerDoubling-th move. It doubles up to the limit, so 8 with a
// limit of 10 becomes 10; a step already at or above the limit is left as it is.
void VelocityRepeat::Moved(int largestStep) {
  ++moves_;
  if (moves_ % kMovesPerDoubling != 0) return;
  const int largest = std::max(largestStep, 1);
  if (step_ < largest) step_ = static_cast<int>(std::min<long long>(2LL * step_, largest));
}
