// A project's trace window without a window: which files a window shows, where a wanted trace
// lands, how the window moves before the next shot, the project's limit and what paging keeps.
#include <gtest/gtest.h>

#include <ostream>

#include "display/TraceWindow.h"

namespace TraceWindow {

void PrintTo(const Move& move, std::ostream* out) {
  *out << (move.page ? "page to " : "select ") << move.traceNumber << " at " << move.position;
}

}  // namespace TraceWindow

namespace {

using TraceWindow::Move;
using TraceWindow::Range;

// A window of `n` positions showing files first..first+n-1.
struct Window {
  int first;
  int n;
  int count;
};

struct ShowCase {
  const char* name;
  Window window;
  int trace;
  bool project;
  Move move;
  int firstAfter;  // the window's first trace after a page (the current first when none)
};

TEST(TraceWindowTest, ShowTraceSelectsOrPages) {
  const ShowCase cases[] = {
      {"inside the window", {77, 24, 100}, 90, true, {false, 90, 14}, 77},
      {"first of the window", {77, 24, 100}, 77, true, {false, 77, 1}, 77},
      {"last of the window", {77, 24, 100}, 100, true, {false, 100, 24}, 77},
      {"before the window: it starts at the trace", {77, 24, 100}, 50, true, {true, 50, 1}, 50},
      {"among the last files: the window ends at the last", {1, 24, 100}, 90, true,
       {true, 90, 14}, 77},
      {"just below the last window", {1, 24, 100}, 76, true, {true, 76, 1}, 76},
      {"beyond the files: the last file", {1, 24, 100}, 130, true, {true, 100, 24}, 77},
      {"below 1: the first file", {77, 24, 100}, -5, true, {true, 1, 1}, 1},
      {"replace inside 101-124", {101, 24, 124}, 120, true, {false, 120, 20}, 101},
      {"fewer files than positions: the last file", {1, 24, 10}, 30, true, {true, 10, 10}, 1},
      {"a plain record never pages: above", {1, 24, 0}, 57, false, {false, 57, 24}, 1},
      {"a plain record never pages: below", {3, 24, 0}, 1, false, {false, 1, 1}, 3},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Move move =
        TraceWindow::ShowTrace(c.trace, c.window.first, c.window.n, c.window.count, c.project);
    EXPECT_EQ(move, c.move);
    const int first = move.page
                          ? TraceWindow::FirstTrace(move.traceNumber, move.position, c.window.count)
                          : c.window.first;
    EXPECT_EQ(first, c.firstAfter);
    if (move.page) {
      // The paged window holds the wanted trace at the selected position.
      EXPECT_EQ(first + move.position - 1, move.traceNumber);
    }
  }
}

TEST(TraceWindowTest, OpeningReadsTheNewestFiles) {
  struct Case {
    int latest;
    int n;
    Range range;
  } const cases[] = {
      {100, 24, {77, 100}},  // positions 1-24 get files 77-100
      {10, 24, {1, 10}},     // positions 1-10 get files 1-10, the rest stay as made
      {24, 24, {1, 24}},
      {0, 24, {1, 0}},       // no trace file: nothing is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latest);
    EXPECT_EQ(TraceWindow::OpeningRange(c.latest, c.n), c.range);
  }
}

TEST(TraceWindowTest, NextShotPagesOnlyWhenTheNewTracesDoNotFit) {
  struct Case {
    int count;
    int active;
    int n;
    int position;  // -1: no paging
    int first;     // the paged window's first file
  } const cases[] = {
      {100, 4, 24, 20, 81},  // files 81-100 at 1-20, 101-104 for the shot
      {10, 4, 24, -1, 0},    // 14 traces fit in 24 positions
      {20, 4, 24, 20, 1},    // exactly full: files 1-20, 21-24 for the shot
      {100, 24, 24, 0, 101}, // a shot as wide as the window: no stored trace kept in it
      {0, 24, 24, 0, 1},
      {65532, 4, 24, -1, 0}, // the sum taken as 16 bits wraps to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const int position = TraceWindow::NextShotPosition(c.count, c.active, c.n);
    EXPECT_EQ(position, c.position);
    if (position >= 0) {
      EXPECT_EQ(TraceWindow::FirstTrace(c.count, position, c.count), c.first);
    }
  }
}

TEST(TraceWindowTest, ProjectLimitAndStoredShotIndex) {
  EXPECT_TRUE(TraceWindow::ExceedsProjectLimit(16380, 4));   // 16384 > 0x3FFF
  EXPECT_FALSE(TraceWindow::ExceedsProjectLimit(16379, 4));  // 16383 fits
  EXPECT_TRUE(TraceWindow::ExceedsProjectLimit(0x3FFF, 1));

  EXPECT_EQ(TraceWindow::StoredShotIndex(24, 100), 23);
  EXPECT_EQ(TraceWindow::StoredShotIndex(24, 4), 3);
  EXPECT_EQ(TraceWindow::StoredShotIndex(24, 0), -1);

  EXPECT_EQ(TraceWindow::ClampPosition(0, 24), 1);
  EXPECT_EQ(TraceWindow::ClampPosition(30, 24), 24);
  EXPECT_EQ(TraceWindow::ClampPosition(7, 24), 7);
  EXPECT_EQ(TraceWindow::ClampPosition(7, 0), 1);
}

TEST(TraceWindowTest, PagingKeepsEveryTraceItCouldRead) {
  struct Case {
    StatusCode status;
    bool keeps;
  } const cases[] = {
      {STATUS_OK, true},
      {WARN_TRACE_UUID_UNREADABLE, true},
      {ERR_TRACE_FILE_MISSING, true},
      {ERR_TRACE_FOREIGN_PROJECT, true},
      {ERR_FILE_NOT_EXISTING, false},  // beyond the last file: a position for the next shot
      {ERR_SEG2_FILE_ID, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TraceWindow::KeepsTraceAsRead(c.status), c.keeps) << std::hex << c.status;
  }
}

}  // namespace
