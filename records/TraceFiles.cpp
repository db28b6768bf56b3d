// Project trace files ("TRACE_%05d.trc", one-trace SEG-2 files) and their table trace_info.txt:
// the Trace operations that write, read and list them.
#include "records/Trace.h"

#include "records/SEG2Codec.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"
#include "records/Uuid.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

const char* const kLineEnd = "\r\n";

wxString TraceFilePath(const wxString& directory, unsigned number) {
  return directory + wxString::Format("/TRACE_%05u.trc", number);
}

wxString TraceInfoPath(const wxString& directory) { return directory + "/trace_info.txt"; }

bool ReadWholeFile(const wxString& path, std::string* bytes) {
  wxLogNull quiet;
  wxFFile file;
  if (!file.Open(path, "rb")) return false;
  const wxFileOffset length = file.Length();
  if (length < 0) return false;
  bytes->resize(static_cast<size_t>(length));
  return file.Read(bytes->data(), bytes->size()) == bytes->size();
}

// Copies the file at `path` (its bytes as just read, when given) to "<path>.bak" with its mode.
// A backup already there is written over in place rather than removed and made anew: on a
// project of many trace files, a new file for every backup costs the file system more than the
// rest of the rewrite.
// The whole file at `path` into *bytes (and its mode into *mode); false when it could not be
// read whole.
bool ReadFileBytes(const std::string& path, std::string* bytes, mode_t* mode) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat source {};
  bool ok = ::fstat(in, &source) == 0 && S_ISREG(source.st_mode);
  if (ok) {
    *mode = source.st_mode & 07777;
    bytes->resize(static_cast<std::size_t>(source.st_size));
    std::size_t done = 0;
    while (ok && done < bytes->size()) {
      const ssize_t n = ::read(in, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  ::close(in);
  return ok;
}

bool BackUp(const wxString& path, const std::string* bytesRead) {
  const std::string from(path.fn_str());
  std::string copied;
  mode_t mode = 0644;
  const std::string* bytes = bytesRead;
  if (bytes) {
    struct stat source {};
    if (::stat(from.c_str(), &source) == 0) mode = source.st_mode & 07777;
  } else {
    if (!ReadFileBytes(from, &copied, &mode)) return false;
    bytes = &copied;
  }
  // Only a plain file of its own is written over: a link (symbolic, or a second name of another
  // file) is removed and the backup made anew, so that no other file is ever written.
  const std::string to = from + ".bak";
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat existing {};
  if (out >= 0 && (::fstat(out, &existing) != 0 || !S_ISREG(existing.st_mode) ||
                   existing.st_nlink != 1)) {
    ::close(out);
    out = -1;
    errno = ELOOP;
  }
  if (out < 0 && errno == ELOOP) {
    ::unlink(to.c_str());
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (out < 0) return false;
  bool ok = ::ftruncate(out, 0) == 0;
  std::size_t done = 0;
  while (ok && done < bytes->size()) {
    const ssize_t n = ::write(out, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fchmod(out, mode) == 0 && ok;
  return ::close(out) == 0 && ok;
}

// Replaces a file through a temporary file in the same folder, renamed only after every write.
bool ReplaceFile(const wxString& path, const std::string& bytes) {
  const std::unique_ptr<ReplacementFile> out = SEG2Codec::OpenReplacement(path);
  if (!out->IsOk() || !SEG2Codec::WriteAll(*out, bytes.data(), bytes.size())) {
    out->Discard();
    wxLogError("Could not write file %s", path);
    return false;
  }
  if (!out->Close()) {
    wxLogError("Could not write file %s", path);
    return false;
  }
  return true;
}

wxString HeaderGps(SeismicRecord* record) {
  return record && !record->Header.GpsText.empty() ? record->Header.GpsText : wxString("- - -");
}

wxString LocationText(const Location& p) {
  return TextCodec::CFormat("%.10g %.10g %.10g", p.x, p.y, p.z);
}

}  // namespace

StatusCode Trace::WriteTraceFile(const wxString& directory, bool overwrite,
                                 SeismicRecord* record) {
  const StatusCode status = WriteTraceFileOnly(directory, overwrite, record);
  if (status != STATUS_OK) return status;
  const uint32_t count = Owner ? static_cast<uint32_t>(Owner->TraceFileCount) : 0;
  return Number > count ? AppendTraceInfoFile(directory, record)
                        : UpdateTraceInfoFile(directory, record);
}

StatusCode Trace::WriteTraceFileOnly(const wxString& directory, bool overwrite,
                                     SeismicRecord* record, const std::string* previousBytes) {
  const wxString path = TraceFilePath(directory, Number);
  if (!FromFile) {
    // A trace not stored before was shot when its record was: its NOTE and its row of
    // trace_info.txt carry the time of the shot, as the file's header does, not the time of the
    // save. A record without a time (none was shot) takes the time of the write.
    wxDateTime shot = record && record->Header.AcquisitionTime.IsValid()
                          ? record->Header.AcquisitionTime
                          : wxDateTime::Now();
    shot.SetMillisecond(0);
    AcquisitionTime = shot;
  }
  StatusCode status = STATUS_OK;
  if (wxFileExists(path)) {
    if (!overwrite) {
      FromFile = false;
      return ERR_FILE_EXISTS;
    }
    // The previous file stays as a backup; a failed copy does not stop the write.
    if (!BackUp(path, previousBytes)) wxLogWarning("Could not back up %s", path);
  }
  // The file is made in memory and written in one piece (a trace file is one trace).
  wxMemoryOutputStream made;
  {
    SEG2_File file(&made, nullptr, false, false);
    status = file.WriteSingleTrace(this, record);
  }
  if (status != STATUS_OK) {
    if (IsErrorStatus(status) && status != ERR_OBJECT_MISSING) status = ERR_OUTPUT_STREAM;
    wxLogError("Error saving file: %s", path);
  } else {
    const std::unique_ptr<ReplacementFile> out = SEG2Codec::OpenReplacement(path);
    const wxStreamBuffer* buffer = made.GetOutputStreamBuffer();
    if (!out->IsOk()) {
      wxLogError("Could not open file %s for writing.", path);
      status = ERR_FILE_OPEN;
    } else if (!SEG2Codec::WriteAll(*out, buffer->GetBufferStart(),
                                    static_cast<size_t>(made.GetLength()))) {
      out->Discard();
      status = ERR_OUTPUT_STREAM;
    } else if (!out->Close()) {
      status = ERR_OUTPUT_STREAM;
    }
    if (status != STATUS_OK) wxLogError("Error saving file: %s", path);
  }
  // The trace now holds what its file holds, as after a read: the note with its date, time and
  // project UUID, so that writing the trace again gives the same file.
  if (status == STATUS_OK && !FromFile) Note = NoteToWrite;
  FromFile = status == STATUS_OK;
  return status;
}

StatusCode Trace::ReadTraceFile(wxString directory, unsigned number, SeismicRecord* record,
                                std::string* fileBytes) {
  const wxString path = TraceFilePath(directory, number);
  Number = number;
  if (!wxFileExists(path)) {
    if (Owner && static_cast<uint32_t>(Owner->TraceFileCount) >= number) {
      FromFile = true;
      return ERR_TRACE_FILE_MISSING;
    }
    return ERR_FILE_NOT_EXISTING;
  }
  // A trace file is one trace: read whole, then taken apart in memory.
  std::string read;
  std::string& bytes = fileBytes ? *fileBytes : read;
  mode_t mode = 0;
  if (!ReadFileBytes(std::string(path.fn_str()), &bytes, &mode)) return ERR_INPUT_STREAM;
  wxMemoryInputStream in(bytes.data(), bytes.size());
  SEG2_File file(&in, nullptr, false);
  StatusCode status = file.ReadTrace(this, record);
  if (status != STATUS_OK) return status;
  FromFile = true;

  // The note starts with the acquisition date and time: "05/Mar/2024 14:03:59 UUID=<...> ...".
  const wxString date = Note.BeforeFirst(' ');
  const wxString time = Note.AfterFirst(' ').BeforeFirst(' ');
  wxDateTime day;
  long ms = 0;
  if (SEG2Codec::ParseDate(date, &day) && SEG2Codec::ParseTimeOfDay(time, &ms)) {
    AcquisitionTime = SEG2Codec::AtTimeOfDay(day, ms);
  } else {
    wxLogMessage("Failed parsing datetime in file %s", path);
  }

  const int open = Note.Find('<');
  const int close = Note.Find('>');
  Uuid uuid;
  if (open == wxNOT_FOUND || close == wxNOT_FOUND || close < open ||
      !Uuid::Parse(Note.Mid(open + 1, close - open - 1), &uuid)) {
    status = WARN_TRACE_UUID_UNREADABLE;
  } else if (Owner && Owner->ProjectUuid && Owner->ProjectUuid->IsSet() &&
             !(*Owner->ProjectUuid == uuid)) {
    OwnProject = false;
    status = ERR_TRACE_FOREIGN_PROJECT;
  }
  MapItem.stack = false;  // a stored trace is never stacked onto again
  return status;
}

bool Trace::FormatInfoColumn(wxString& out, const wxString& text, bool wide) {
  // Right-aligned in the column, as "%20s" or "%40s" would set it (a longer text whole).
  const size_t width = wide ? 40 : 20;
  out = text.length() < width ? wxString(' ', width - text.length()) + text : text;
  return text.length() < width;
}

bool Trace::getTraceInfoFileLine(wxString& line, SeismicRecord* record) {
  line = wxString::Format("%8u", Number);
  const wxString columns[6] = {
      AcquisitionTime.IsValid() ? TextCodec::Decode(SEG2Codec::FormatDate(AcquisitionTime)) : "-",
      AcquisitionTime.IsValid() ? TextCodec::Decode(SEG2Codec::FormatTime(AcquisitionTime)) : "-",
      HeaderGps(record),
      wxString::Format("%d", MapItem.channel),
      LocationText(SourceLocation),
      LocationText(ReceiverLocation)};
  bool fitted = true;
  for (int i = 0; i < 6; ++i) {
    wxString column;
    if (!FormatInfoColumn(column, columns[i], i >= 4)) {
      // A text wider than its column is kept whole, one blank apart from the column before.
      fitted = false;
      column = " " + columns[i];
    }
    line += column;
  }
  if (!fitted) wxLogMessage("getTraceInfoFileLine FAILES");
  return fitted;
}

StatusCode Trace::AppendTraceInfoFile(const wxString& directory, SeismicRecord* record) {
  const wxString path = TraceInfoPath(directory);
  std::string bytes;
  if (!wxFileExists(path)) {
    wxLogMessage("Write Headings in file %s", path);
    const wxString uuid = Owner && Owner->ProjectUuid && Owner->ProjectUuid->IsSet()
                              ? Owner->ProjectUuid->ToString()
                              : wxString();
    wxString heading = "Trace ID";
    const char* const names[6] = {"Acquisition Date ", "Acquisition Time ", "Gps Coordinates ",
                                  "Channel ", "Source Location ", "Receiver Location "};
    for (int i = 0; i < 6; ++i) {
      wxString column;
      FormatInfoColumn(column, names[i], i >= 4);
      heading += column;
    }
    bytes = TextCodec::Encode("GUID: " + uuid) + kLineEnd + TextCodec::Encode(heading) +
            kLineEnd + std::string(171, '=') + kLineEnd;
  } else if (!ReadWholeFile(path, &bytes)) {
    wxLogError("Could not read file %s", path);
    return STATUS_OK;
  } else if (!bytes.empty() && bytes.back() != '\n') {
    bytes += kLineEnd;
  }
  wxString line;
  getTraceInfoFileLine(line, record);
  bytes += TextCodec::Encode(line) + kLineEnd;
  ReplaceFile(path, bytes);
  return STATUS_OK;
}

StatusCode Trace::UpdateTraceInfoFile(const wxString& directory, SeismicRecord* record) {
  wxString line;
  getTraceInfoFileLine(line, record);
  return ReplaceTraceInfoLines(directory, {{Number, line}});
}

StatusCode Trace::ReplaceTraceInfoLines(const wxString& directory,
                                        const std::vector<std::pair<unsigned, wxString>>& lines) {
  if (lines.empty()) return STATUS_OK;
  const wxString path = TraceInfoPath(directory);
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return STATUS_OK;
  // The lines to replace by their first 8 characters, the trace number as the table writes it.
  std::unordered_map<std::string, const wxString*> pending;
  for (const auto& [number, line] : lines) pending[TextCodec::CFormatBytes("%8u", number)] = &line;
  std::string out;
  out.reserve(bytes.size());
  bool replaced = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    size_t content = end;
    while (content > start && (bytes[content - 1] == '\n' || bytes[content - 1] == '\r')) {
      --content;
    }
    const wxString* line = nullptr;
    constexpr size_t kNumberWidth = 8;
    if (content - start >= kNumberWidth &&
        (content == start + kNumberWidth || bytes[start + kNumberWidth] == ' ')) {
      // Only the first line of a trace number is its line.
      const auto found = pending.find(bytes.substr(start, kNumberWidth));
      if (found != pending.end() && found->second) {
        line = found->second;
        found->second = nullptr;
      }
    }
    if (line) {
      // The row keeps its own line end.
      out += TextCodec::Encode(*line);
      out.append(bytes, content, end - content);
      replaced = true;
    } else {
      out.append(bytes, start, end - start);
    }
    start = end;
  }
  if (replaced) ReplaceFile(path, out);
  return STATUS_OK;
}
