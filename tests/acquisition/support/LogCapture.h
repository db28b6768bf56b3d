// The program's log lines while the object lives: installed as wx's active log target, each
// message kept as it was formatted (no time stamp). Lines logged on other threads reach it when
// the GUI thread flushes the log, which Lines() does first.
#pragma once

#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace acq_test {

class LogCapture : public wxLog {
 public:
  LogCapture() { previous_ = wxLog::SetActiveTarget(this); }
  ~LogCapture() override {
    if (wxThread::IsMain()) wxLog::FlushActive();
    wxLog::SetActiveTarget(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line so far, oldest first.
  std::vector<std::string> Lines() {
    if (wxThread::IsMain()) wxLog::FlushActive();
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    Lines();
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  bool Contains(const std::string& line) {
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  size_t Count(const std::string& line) {
    const std::vector<std::string> lines = Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }

 protected:
  void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(msg.utf8_string());
  }

 private:
  wxLog* previous_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace acq_test
