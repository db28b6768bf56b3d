// A file written beside the one it replaces and renamed over it only when every byte is on the
// medium, so that a failed or interrupted write keeps the old file. Its temporary name is
// "<file name>.XXXXXX.tmp" in the same folder; a program killed in the middle of a write leaves
// such a file behind, and RemoveLeftovers clears them at the next start.
#pragma once

#include <wx/string.h>
#include <wx/wfstream.h>

class ReplacementFile : public wxFileOutputStream {
 public:
  // Opens the temporary file beside `path`; IsOk() is false when it cannot be made, and
  // ErrorNumber() then tells why.
  explicit ReplacementFile(const wxString& path);
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Flushes, closes and renames the temporary file over the target; false (the target as it
  // was, the temporary file removed) when any of it failed.
  bool Close() override;
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();

  // The system's error number of the first failure (0 when nothing failed).
  int ErrorNumber() const { return errorNumber_; }
  const wxString& TemporaryPath() const { return temporary_; }

  // Whether `name` (a bare file name) has the form of a temporary file left by a write.
  static bool IsLeftoverName(const wxString& name);
  // Removes the temporary files left in `folder` by writes that never ended; how many went.
  static int RemoveLeftovers(const wxString& folder);

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override;

 private:
  void Fail(int error);

  wxString target_;
  wxString temporary_;
  int errorNumber_ = 0;
  bool finished_ = false;
};
