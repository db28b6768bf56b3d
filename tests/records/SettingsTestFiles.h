// Small helpers of the settings tests: whole-file bytes, golden files and a log catcher.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/log.h>

namespace settings_test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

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
