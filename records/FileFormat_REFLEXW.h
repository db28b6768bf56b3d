// The ".pck" first-break pick file of the processing program REFLEXW: one line per trace with the
// pick time in seconds and the source and receiver positions.
#pragma once

#include "records/FirstArrivalFile.h"

class FileFormat_REFLEXW : public FirstArrivalFile {
 public:
  explicit FileFormat_REFLEXW(wxInputStream* in);
  explicit FileFormat_REFLEXW(wxOutputStream* out);
  ~FileFormat_REFLEXW() override;

  StatusCode Read(SeismicRecord* record) override;
  StatusCode Write(SeismicRecord* record) override;
};
