// Reader of trace_info.txt rows.
#include "display/TraceInfoRows.h"

#include <wx/log.h>

#include <cstdint>
#include <set>
#include <string>

#include "display/NumberText.h"
#include "records/TextCodec.h"

namespace {

constexpr size_t kHeadingLines = 3;
constexpr long long kHighestTraceNumber = 99999;
// Trace number, date, time, at least one GPS word, channel and six locations.
constexpr size_t kFewestWords = 11;

// Splits at runs of blanks and tabs, so no word is empty. The words are views into the line and
// stay usable only while its characters do.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// One line without its end; false at the end of the input. A line longer than the limit is cut
// there (the rest is skipped) and reported through `tooLong`.
bool ReadLine(std::istream& in, std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  std::streambuf* buffer = in.rdbuf();
  if (!buffer) return false;
  // Tells an empty line from the end of the input: "\n" alone returns true with an empty line, and
  // a last line without a line end is still delivered.
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    // Characters past the limit are read but not stored, so memory stays bounded and the next call
    // starts at the next line.
    if (line->size() < TraceInfoTable::kMaxLineLength) {
      line->push_back(static_cast<char>(c));
    } else {
      *tooLong = true;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

bool IsBlankLine(std::string_view line) { return Words(line).empty(); }

}  // namespace

TraceInfoRow ReadTraceInfoRow(std::string_view line) {
  TraceInfoRow row;
  const std::vector<std::string_view> words = Words(line);
  long long number = 0;
  // The sign test refuses "+5" as a trace number even if it reads as a whole number.
  if (!words.empty() && ReadWholeInt(words[0], &number) && number >= 1 &&
      number <= kHighestTraceNumber && words[0][0] != '+' && words[0][0] != '-') {
    row.traceNumber = static_cast<int>(number);
  }
  // A row that fails from here on keeps its trace number but stays invalid.
  if (row.traceNumber == 0 || words.size() < kFewestWords) return row;

  // Counted from the end because the GPS text varies in length. With 11 words the channel is word
  // 4, the locations are words 5 to 10 and the GPS text is word 3. The word count check above
  // keeps the subtraction from wrapping.
  const size_t last = words.size() - 7;  // the channel's word
  long long channel = 0;
  double values[6];
  if (!ReadWholeInt(words[last], &channel) || channel < INT32_MIN || channel > INT32_MAX) {
    return row;
  }
  for (int k = 0; k < 6; ++k) {
    if (!ReadWholeDouble(words[last + 1 + k], &values[k])) return row;
  }
  std::string gps;
  for (size_t w = 3; w < last; ++w) {
    if (!gps.empty()) gps += ' ';
    gps += words[w];
  }
  // Filled in only after every number was read, so a failed row never holds half of its locations.
  row.channel = static_cast<int>(channel);
  row.shot = Location(values[0], values[1], values[2]);
  row.receiver = Location(values[3], values[4], values[5]);
  row.gps = TextCodec::Decode(gps);
  row.valid = true;
  return row;
}

TraceInfoTable ReadTraceInfoTable(std::istream& in) {
  TraceInfoTable table;
  std::set<int> seen;
  std::string line;
  bool tooLong = false;
  size_t lineNumber = 0;
  while (ReadLine(in, &line, &tooLong)) {
    // Headings and blank lines are counted as well, so the number logged is the line's place in
    // the file.
    if (++lineNumber <= kHeadingLines || IsBlankLine(line)) continue;
    if (table.rows.size() >= TraceInfoTable::kMaxRows) {
      ++table.linesLeftOut;
      continue;
    }
    TraceInfoRow row = ReadTraceInfoRow(line);
    // Cleared before the duplicate test, so a cut line does not claim its trace number.
    if (tooLong) row.valid = false;
    // Only valid rows enter the set: an unreadable row for trace 7 leaves a later good row 7
    // valid, while a second good one is refused.
    if (row.valid && !seen.insert(row.traceNumber).second) {
      wxLogMessage("trace_info.txt line %zu: trace %d listed before, not written", lineNumber,
                   row.traceNumber);
      row.valid = false;
    }
    table.rows.push_back(std::move(row));
  }
  if (table.linesLeftOut > 0) {
    wxLogMessage("trace_info.txt: %zu lines beyond %zu rows left out", table.linesLeftOut,
                 TraceInfoTable::kMaxRows);
  }
  return table;
}
