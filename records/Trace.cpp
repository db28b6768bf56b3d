// One trace of a record.
#include "records/Trace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"
#include "records/Uuid.h"

Trace::Trace(TraceArray* owner, int number, int sampleCount)
    : Owner(owner),
      Number(static_cast<uint32_t>(number)),
      MapItem(number, 1, true, true),
      Samples(sampleCount > 0 ? static_cast<size_t>(sampleCount) : 0, 0.0) {}

Trace::~Trace() = default;

void Trace::ClearData() {
  // Only the samples and the three fields below change: Pick, Note, AcquisitionTime, Delay and the
  // map item stay, so a cleared trace still carries them.
  std::fill(Samples.begin(), Samples.end(), 0.0);
  StackCount = 0;
  FromFile = false;
  OwnProject = true;
}

void Trace::SetSampleCount(size_t count) {
  // A trace that still has samples is resized even during a loan. The noted count belongs to the
  // array, not to one trace, so after several calls the last one counts.
  if (Samples.empty() && Owner && Owner->SamplesLent()) {
    Owner->NoteLentSampleCount(count);
    return;
  }
  Samples.resize(count, 0.0);
}

void Trace::GetMinMax(double& min, double& max) const {
  // The limits start crossed so that the first ordinary sample sets both; a NaN fails both
  // comparisons and is passed over.
  min = DBL_MAX;
  max = -DBL_MAX;
  for (double x : Samples) {
    if (x < min) min = x;
    if (x > max) max = x;
  }
}

double Trace::GetMaxAbs() const {
  double result = 0;
  for (double x : Samples) result = std::max(result, std::fabs(x));
  return result;
}

double Trace::GetValue(unsigned index, int unit) const {
  if (index >= Samples.size()) return 0;
  const double x = Samples[index];
  const double d = DescalingFactor;
  const SystemConfig* config = SystemConfig::GetInstance();
  const double sensitivity = config->ReceiverSensitivity;
  const double receiverOhms = config->ReceiverImpedance;
  const double inputOhms = config->InputImpedance;
  switch (unit) {
    case 1:
      return d * x;
    case 2:
      return d * 0.001 * x;
    case 3:
    case 4: {
      // The noise monitor sets the input impedance to 0 until the next input set-up; a
      // velocity cannot be had then, and the read-out shows 0 rather than infinity.
      if (inputOhms == 0 || sensitivity == 0) return 0;
      // The factor (receiver + input) / input undoes the voltage divider of the two impedances:
      // with 500 and 2000 ohms it is 1.25, so 1000 uV counts as 1250, and a sensitivity of 250
      // gives 5 cm/s, or 50 mm/s for unit 3.
      const double velocity = x * d * (receiverOhms + inputOhms) / inputOhms / sensitivity;
      return unit == 3 ? 10 * velocity : velocity;
    }
    default:
      return x;
  }
}

const wxString& Trace::GetNote() {
  if (FromFile) {
    NoteToWrite = Note;
    return NoteToWrite;
  }
  const wxString uuid = (Owner && Owner->ProjectUuid) ? Owner->ProjectUuid->ToString() : wxString();
  if (AcquisitionTime.IsValid()) {
    const wxDateTime::Tm tm = AcquisitionTime.GetTm();
    NoteToWrite = TextCodec::CFormat("%02d/%s/%04d %02d:%02d:%02d UUID=<", tm.mday,
                                     TextCodec::MonthAbbreviation(tm.mon), tm.year, tm.hour,
                                     tm.min, tm.sec);
  } else {
    // A trace that was never stored has no acquisition time: its note carries no date.
    NoteToWrite = "UUID=<";
  }
  // Note itself is left alone, so repeated calls do not pile up prefixes. Without a project the
  // note follows an empty UUID=<>.
  NoteToWrite << uuid << "> " << Note;
  return NoteToWrite;
}
