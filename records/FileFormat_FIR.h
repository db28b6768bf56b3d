// The system's own first-break pick file ".fir": a 16-line header and one row per trace with the
// pick time in milliseconds and the source and receiver positions.
#pragma once

#include "records/FirstArrivalFile.h"

class FileFormat_FIR : public FirstArrivalFile {
 public:
  explicit FileFormat_FIR(wxInputStream* in);
  explicit FileFormat_FIR(wxOutputStream* out);
  ~FileFormat_FIR() override;

  StatusCode Read(SeismicRecord* record) override;
  StatusCode Write(SeismicRecord* record) override;
};
