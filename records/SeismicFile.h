// The abstract record file: the caller's input or output stream, the status of the last
// operation and an optional progress monitor.
#pragma once

#include "records/StatusCodes.h"

#include <wx/stream.h>
#include <wx/string.h>

class SeismicFileMonitor;
class SeismicRecord;

class SeismicFile {
 public:
  explicit SeismicFile(SeismicFileMonitor* monitor = nullptr);
  SeismicFile(wxInputStream* in, SeismicFileMonitor* monitor);
  SeismicFile(wxOutputStream* out, SeismicFileMonitor* monitor);
  // Forgets the streams (never closes or deletes them) and the status.
  virtual ~SeismicFile();

  virtual StatusCode Read(SeismicRecord* record) = 0;
  virtual StatusCode Write(SeismicRecord* record) = 0;
  virtual StatusCode WriteTrace(SeismicRecord* record, unsigned traceIndex) = 0;
  // Copies the status and both stream pointers, not the monitor.
  virtual SeismicFile& operator=(const SeismicFile& other);
  // The monitor's answer; true without a monitor.
  virtual bool Progress(int percent, const wxString& message, bool* skip = nullptr);
  // Writes zero bytes up to the next multiple of n of the output position; false when a write
  // fails or the position is unknown. Nothing happens without an output stream.
  virtual bool PadOutput(unsigned n);

  StatusCode GetStatus() const { return status; }

 protected:
  SeismicFile(const SeismicFile& other);

  wxInputStream* input;
  wxOutputStream* output;
  StatusCode status;
  SeismicFileMonitor* monitor;
};
