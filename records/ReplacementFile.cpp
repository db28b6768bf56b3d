// The replace-through-a-temporary-file writer of record, trace and project files.
#include "records/ReplacementFile.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kTemporarySuffix = ".tmp";
constexpr int kRandomLength = 6;

// The extensions of the files this program writes through a temporary file.
bool IsWrittenExtension(const wxString& extension) {
  const wxString lower = extension.Lower();
  return lower == "sg2" || lower == "dat" || lower == "trc" || lower == "prj" || lower == "txt" ||
         lower == "log";
}

// mkstemps wants a writable template; -1 with errno set when no file could be made.
int MakeTemporary(const wxString& path, wxString* made) {
  std::string pattern(path.fn_str());
  pattern += '.';
  pattern.append(kRandomLength, 'X');
  pattern += kTemporarySuffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int suffix = static_cast<int>(std::char_traits<char>::length(kTemporarySuffix));
  const int fd = mkstemps(buffer.data(), suffix);
  if (fd >= 0) *made = wxString(buffer.data(), wxConvFile);
  return fd;
}

// The mode a new file of this process gets (mkstemps makes 0600): 0666 less the umask, or the
// mode of the file being replaced.
mode_t TargetMode(const wxString& path) {
  struct stat existing {};
  if (stat(path.fn_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacementFile::ReplacementFile(const wxString& path) : wxFileOutputStream(-1), target_(path) {
  // The base stream was made without a file; it gets the temporary one here.
  wxString made;
  const int fd = MakeTemporary(path, &made);
  if (fd < 0) {
    Fail(errno);
    finished_ = true;
    return;
  }
  temporary_ = made;
  fchmod(fd, TargetMode(path));
  m_file->Attach(fd);
  m_lasterror = wxSTREAM_NO_ERROR;
}

ReplacementFile::~ReplacementFile() {
  if (!finished_) Discard();
}

void ReplacementFile::Fail(int error) {
  if (errorNumber_ == 0) errorNumber_ = error != 0 ? error : EIO;
  m_lasterror = wxSTREAM_WRITE_ERROR;
}

size_t ReplacementFile::OnSysWrite(const void* buffer, size_t size) {
  if (!m_file->IsOpened()) {
    Fail(EBADF);
    return 0;
  }
  // Written here rather than through wxFile, so that a short write (a card filling up) is
  // followed to the failure that tells why.
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(m_file->fd(), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

bool ReplacementFile::Close() {
  if (finished_) return false;
  finished_ = true;
  bool ok = IsOk() && m_file->IsOpened();
  if (ok && fsync(m_file->fd()) != 0) {
    Fail(errno);
    ok = false;
  }
  if (m_file->IsOpened()) {
    const int fd = m_file->Detach();
    if (::close(fd) != 0 && ok) {
      Fail(errno);
      ok = false;
    }
  }
  if (ok && std::rename(temporary_.fn_str(), target_.fn_str()) != 0) {
    Fail(errno);
    ok = false;
  }
  if (!ok) {
    std::remove(temporary_.fn_str());
    wxLogMessage("Could not write %s: %s", target_, wxSysErrorMsgStr(errorNumber_));
  }
  return ok;
}

void ReplacementFile::Discard() {
  if (finished_ && !m_file->IsOpened()) {
    return;
  }
  finished_ = true;
  if (m_file->IsOpened()) ::close(m_file->Detach());
  if (!temporary_.empty()) std::remove(temporary_.fn_str());
}

bool ReplacementFile::IsLeftoverName(const wxString& name) {
  if (!name.EndsWith(kTemporarySuffix)) return false;
  const wxString stem = name.Left(name.length() - std::char_traits<char>::length(kTemporarySuffix));
  if (stem.length() < static_cast<size_t>(kRandomLength) + 2) return false;
  const wxString random = stem.Right(kRandomLength);
  for (wxUniChar c : random) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  const wxString written = stem.Left(stem.length() - kRandomLength);
  if (!written.EndsWith(".")) return false;
  const wxString file = written.Left(written.length() - 1);
  const int dot = file.Find('.', true);
  if (dot <= 0) return false;
  return IsWrittenExtension(file.Mid(static_cast<size_t>(dot) + 1));
}

int ReplacementFile::RemoveLeftovers(const wxString& folder) {
  wxLogNull quiet;
  wxDir dir(folder);
  if (!dir.IsOpened()) return 0;
  std::vector<wxString> leftovers;
  wxString name;
  for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
       more = dir.GetNext(&name)) {
    if (IsLeftoverName(name)) leftovers.push_back(name);
  }
  int removed = 0;
  for (const wxString& leftover : leftovers) {
    const wxString path = wxFileName(folder, leftover).GetFullPath();
    if (std::remove(path.fn_str()) == 0) {
      wxLogMessage("Removed %s, left by a write that did not end", path);
      ++removed;
    }
  }
  return removed;
}
