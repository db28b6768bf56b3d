// A progress monitor that keeps every report (percent and message) and gives one fixed answer to
// every Update: true to go on, or false to show that a reader or writer does not act on it.
#pragma once

#include <vector>

#include <wx/string.h>

#include "records/SeismicFileMonitor.h"

class RecordingMonitor : public SeismicFileMonitor {
 public:
  explicit RecordingMonitor(bool answer = true) : answer_(answer) {}

  bool Update(int percent, const wxString& message, bool*) override {
    percents.push_back(percent);
    messages.push_back(message);
    return answer_;
  }
  void Resume() override {}

  std::vector<int> percents;
  std::vector<wxString> messages;

 private:
  bool answer_;
};
