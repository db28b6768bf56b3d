// The FIR filter the operator applies to the traces of a record: low pass, high pass, band pass
// or band reject, designed by the windowed-sinc method, with its settings group "/FIRFilter".
#pragma once

#include <wx/string.h>

#include <span>
#include <vector>

#include "records/StatusCodes.h"

class wxConfigBase;

class FirFilter {
 public:
  enum Type { LOW_PASS = 0, HIGH_PASS = 1, BAND_PASS = 2, BAND_REJECT = 3 };
  // Window codes of the design.
  enum Window { WINDOW_HANNING = 0, WINDOW_BLACKMAN = 2 };
  // Longest filter accepted from the settings.
  static constexpr int MaxLength = 65535;

  // An even length is made odd by adding 1; window selector 3 gives Blackman, anything else
  // Hanning. The FIR filter command uses (0, 2, 100, 100, 10, 100, 31).
  FirFilter(int filterType, int windowSelector, int lpFreq, int hpFreq, int bpLowFreq,
            int bpHighFreq, int length);
  virtual ~FirFilter() = default;

  // "/FIRFilter": FilterType, WindowFunc, LP_Freq, HP_Freq, BP_LowFreq, BP_HighFreq, Length.
  // Missing keys take their defaults (0, 0, 100, 100, 10, 100, 31); Length is taken as stored.
  // The caller's path is restored. A null configuration does nothing.
  void Load(wxConfigBase* config);
  // Writes the seven keys, restores the caller's path and flushes.
  void Save(wxConfigBase* config);

  // The shortest odd length whose transition band reaches each edge of the filter (cut-off or
  // band edges) from 0 Hz, from the Nyquist frequency and from the other edge: half the main
  // lobe of the window with its first side lobes (3 sample-rate / length for Hanning, 4 for
  // Blackman) fits into each gap.
  // 0 when the rate is not finite and above 0 or an edge is not inside 0 .. rate / 2.
  int LeastLength(double sampleRate) const;
  // Why the filter cannot be designed for the sample rate: an edge at or above half the rate
  // (or not above 0 Hz), or a length too short to reach the edges (the text gives the least
  // length). Empty when it can.
  wxString Refusal(double sampleRate) const;

  // Designs the taps for the sample rate in Hz at unity gain in the pass band (a low pass passes
  // DC at 1; the high pass and the band reject are made from low passes of unity DC gain; a
  // band pass passes its centre at 1): coefficients and state get Length values, the state is
  // zeroed and the index set to 0. ERR_FIR_FILTER_TYPE for a type outside 0 to 3;
  // ERR_FIR_FILTER_DESIGN when Refusal gives a reason; ERR_OBJECT_MISSING when Length is
  // outside 1 .. MaxLength, the rate is not finite and above 0, or the arrays cannot be made.
  StatusCode Design(std::vector<double>& coefficients, std::vector<double>& state,
                    int& stateIndex, double sampleRate);

  // Filters one trace in place at its sample rate in Hz, without delay: the output is taken
  // Length/2 samples later. The samples stay unchanged when the rate is not finite and above
  // 0 or the design fails (also a filter the rate cannot carry).
  void Apply(std::span<double> samples, double sampleRate);

  int FilterType;
  int WindowFunc;
  int LP_Freq;      // Hz
  int HP_Freq;      // Hz
  int BP_LowFreq;   // Hz, lower edge of the band pass and band reject
  int BP_HighFreq;  // Hz, upper edge
  int Length;       // taps, odd
};
