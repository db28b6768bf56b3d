// First-break pick files: the shared stream handling.
#include "records/FirstArrivalFile.h"

#include "records/SEG2Codec.h"
#include "records/Trace.h"

#include <wx/log.h>

#include <climits>
#include <cmath>

// Holds the shared half of the pick-file formats: turning a stream into lines and back, recording
// why a file was refused, and converting between pick times and sample indices. An object has
// either an input or an output stream, the other pointer being null, and deletes neither. A Read
// has to start with BeginRead, or the refusal and skipped lines of the previous one remain.
FirstArrivalFile::FirstArrivalFile(wxInputStream* in) : input(in), output(nullptr) {}

FirstArrivalFile::FirstArrivalFile(wxOutputStream* out) : input(nullptr), output(out) {}

FirstArrivalFile::~FirstArrivalFile() = default;

StatusCode FirstArrivalFile::ReadLines(const SeismicRecord* record,
                                       std::vector<std::string>* lines) {
  if (!input) return ERR_PICK_STREAM;
  if (!record) return ERR_OBJECT_MISSING;
  std::string text;
  char buffer[4096];
  while (!input->Eof()) {
    input->Read(buffer, sizeof buffer);
    const size_t got = input->LastRead();
    if (got == 0) break;
    text.append(buffer, got);
    // Checked after each block, so the text passes the limit by at most one buffer before the read
    // is given up.
    if (text.size() > MaxFileSize) {
      wxLogError("Pick file larger than %zu bytes", MaxFileSize);
      return ERR_PICK_STREAM;
    }
  }
  if (input->GetLastError() != wxSTREAM_NO_ERROR && input->GetLastError() != wxSTREAM_EOF) {
    return ERR_PICK_STREAM;
  }
  size_t start = 0;
  // A trailing newline adds no empty line, but blank lines inside are kept, so positions match
  // line numbers: "a\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
    start = end + 1;
  }
  return STATUS_OK;
}

bool FirstArrivalFile::WriteLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return SEG2Codec::WriteAll(*output, text.data(), text.size());
}

void FirstArrivalFile::BeginRead() {
  badLine = 0;
  reason.clear();
  skippedLines.clear();
}

StatusCode FirstArrivalFile::Refuse(int line, const wxString& why) {
  badLine = line;
  reason = why;
  if (line > 0) {
    wxLogWarning("Pick file line %d: %s", line, why);
  } else {
    wxLogWarning("Pick file: %s", why);
  }
  return ERR_PICK_FORMAT;
}

bool FirstArrivalFile::TimeToPick(double time, double delay, double interval, size_t samples,
                                  int32_t* pick) {
  // With delay -0.01 and interval 0.001, time 0.0126 gives 22.6 and so sample 23; a zero interval
  // gives infinity or NaN, which the finite test rejects.
  const double index = std::round((time - delay) / interval);
  // -1 is what a trace without a pick is written as; anything earlier, or after the trace's last
  // sample, is no sample at all.
  if (!std::isfinite(index) || index < -1 || index >= static_cast<double>(samples) ||
      index > INT32_MAX) {
    return false;
  }
  *pick = static_cast<int32_t>(index);
  return true;
}

double FirstArrivalFile::PickTime(const Trace& trace) {
  // A pick of -1 gives delay minus one interval, which TimeToPick turns back into -1.
  return trace.Pick * trace.SampleInterval + trace.Delay;
}
