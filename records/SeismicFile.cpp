// The abstract record file.
#include "records/SeismicFile.h"

#include "records/SEG2Codec.h"
#include "records/SeismicFileMonitor.h"

// Holds the streams, status and monitor of a record file, and gives progress reports and output
// padding that work without a monitor or an output stream.
SeismicFile::SeismicFile(SeismicFileMonitor* monitor_)
    : input(nullptr), output(nullptr), status(STATUS_OK), monitor(monitor_) {}

SeismicFile::SeismicFile(wxInputStream* in, SeismicFileMonitor* monitor_)
    : input(in), output(nullptr), status(STATUS_OK), monitor(monitor_) {}

SeismicFile::SeismicFile(wxOutputStream* out, SeismicFileMonitor* monitor_)
    : input(nullptr), output(out), status(STATUS_OK), monitor(monitor_) {}

// The copy shares the streams and their positions but starts without a monitor, so its Progress
// just returns true.
SeismicFile::SeismicFile(const SeismicFile& other)
    : input(other.input), output(other.output), status(other.status), monitor(nullptr) {}

SeismicFile::~SeismicFile() = default;

// Unlike the copy constructor, this leaves the target's own monitor in place.
SeismicFile& SeismicFile::operator=(const SeismicFile& other) {
  if (this != &other) {
    status = other.status;
    input = other.input;
    output = other.output;
  }
  return *this;
}

bool SeismicFile::Progress(int percent, const wxString& message, bool* skip) {
  return monitor ? monitor->Update(percent, message, skip) : true;
}

bool SeismicFile::PadOutput(unsigned n) {
  if (!output || n == 0) return true;
  const wxFileOffset position = output->TellO();
  if (position == wxInvalidOffset) return false;
  // The outer remainder turns a full n into 0 at a multiple: with n 32, position 70 pads 26 and
  // position 64 none.
  const size_t pad = (n - static_cast<uint64_t>(position) % n) % n;
  return SEG2Codec::WriteZeros(*output, pad);
}
