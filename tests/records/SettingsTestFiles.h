// Small helpers of the settings tests: whole-file bytes, golden files and a log catcher.
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

#include "support/FileBytes.h"

namespace settings_test {

using quarlo_test::ReadBytes;
using quarlo_test::WriteBytes;

inline std::string Golden(const std::string& name) {
  return ReadBytes(std::string(QUARLO_TEST_DATA) + "/records/" + name);
}

// Collects every log line while it exists.
class LogCatcher : public wxLog {
 public:
  LogCatcher() : previous_(wxLog::SetActiveTarget(this)) {}
  ~LogCatcher() override { wxLog::SetActiveTarget(previous_); }

  std::vector<wxString> lines;
  bool Contains(const wxString& part) const {
    for (const wxString& line : lines) {
      if (line.Contains(part)) return true;
    }
    return false;
  }

 protected:
  void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
    lines.push_back(msg);
  }

 private:
  wxLog* previous_;
};

}  // namespace settings_test
