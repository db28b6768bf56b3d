// Status-code table, captions and the message box with its replaceable presenter.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/ErrorMessage.h"
#include "records/StatusCodes.h"
#include "SettingsTestFiles.h"

namespace {

// Checks the status-code table, its name lookup, and the caption, icon, text and log line that
// ShowErrorMessage makes from a code. A PresenterSpy takes the place of the message box and copies
// what it is given into its box, while a LogCatcher collects the log lines of the same call. Both
// must exist before ShowErrorMessage is called and be read before they go out of scope. The
// presenter is one setting shared by the process, so whoever replaces it puts the previous one
// back.
struct ShownBox {
  int calls = 0;
  wxString text, caption;
  MessageIcon icon = MessageIcon::Information;
};

// Installs a presenter that records the call; restores the previous one afterwards.
class PresenterSpy {
 public:
  PresenterSpy() {
    // The lambda holds this, so the spy must not be copied or moved while installed; its
    // destructor ends the use of the pointer.
    previous_ = SetErrorMessagePresenter(
        [this](const wxString& text, const wxString& caption, MessageIcon icon) {
          ++box.calls;
          box.text = text;
          box.caption = caption;
          box.icon = icon;
        });
  }
  ~PresenterSpy() { SetErrorMessagePresenter(previous_); }
  ShownBox box;

 private:
  ErrorMessagePresenter previous_;
};

}  // namespace

TEST(StatusCodes, TableIsOrderedUniqueAndClassifiedByHighBits) {
  std::size_t count = 0;
  const StatusCodeInfo* table = StatusCodeTable(&count);
  ASSERT_GT(count, 25u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      // Strictly rising codes also rule out two entries with one code; the set does the same for
      // names.
      EXPECT_LT(table[i - 1].code, table[i].code) << table[i].name;
    }
    EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
    const std::string name = table[i].name;
    // Searching from position 0 backwards can match at the front alone, so this is a prefix test.
    // Names with neither prefix are not classified.
    if (name.rfind("ERR_", 0) == 0) {
      EXPECT_TRUE(IsErrorStatus(table[i].code)) << name;
    } else if (name.rfind("WARN_", 0) == 0) {
      EXPECT_FALSE(IsErrorStatus(table[i].code)) << name;
    }
  }
  EXPECT_STREQ(StatusCodeName(0x20011), "ERR_FILE_OPEN");
  EXPECT_STREQ(StatusCodeName(0x80000400), "ERR_GEOPHONE_TEST");
  EXPECT_STREQ(StatusCodeName(0x12345), "UNKNOWN_STATUS");
}

TEST(StatusCodes, CaptionAndIconAtTheWarningErrorBoundary) {
  struct Case {
    StatusCode code;
    const char* caption;
    MessageIcon icon;
  } cases[] = {
      {0x0, "Warning [0000h]", MessageIcon::Information},
      {0x2001, "Warning [2001h]", MessageIcon::Information},
      {0xFFFF, "Warning [FFFFh]", MessageIcon::Information},
      {0x10000, "Error [00010000h]", MessageIcon::Error},
      {0x20011, "Error [00020011h]", MessageIcon::Error},
      {0x80000100, "Error [80000100h]", MessageIcon::Error},
      {0xFFFFFFFF, "Error [FFFFFFFFh]", MessageIcon::Error},
  };
  for (const Case& c : cases) {
    // A new spy and log for each case let the counts below be exactly one.
    PresenterSpy spy;
    settings_test::LogCatcher log;
    ShowErrorMessage(c.code, "text");
    EXPECT_EQ(spy.box.calls, 1);
    EXPECT_EQ(spy.box.caption, c.caption);
    EXPECT_EQ(spy.box.icon, c.icon) << c.caption;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], wxString(c.caption) + ": text");
  }
}

TEST(StatusCodes, TextWithPercentStandsUnchangedInBoxAndLog) {
  const wxString texts[] = {"100% done %s %d %n %%", "No Kestrane driver detected."};
  for (const wxString& text : texts) {
    PresenterSpy spy;
    settings_test::LogCatcher log;
    ShowErrorMessage(ERR_NO_DRIVER, text);
    EXPECT_EQ(spy.box.text, text);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error [80000001h]: " + text);
  }
}

TEST(StatusCodes, WithoutPresenterTheMessageIsStillLogged) {
  // A null presenter is a valid setting: the log line is then the one trace of the message.
  const ErrorMessagePresenter previous = SetErrorMessagePresenter(nullptr);
  settings_test::LogCatcher log;
  ShowErrorMessage(WARN_SAVE_CANCELLED, "Saving data aborted.");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Warning [2001h]: Saving data aborted.");
  SetErrorMessagePresenter(previous);
}
