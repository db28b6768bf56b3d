// The built Quarlo program asked to open what is no file: a FIFO named like a record, on the
// command line and through File > Open with its path typed into the file dialog. Either way the
// program says what it is and stays usable; nothing ever opened the FIFO (a reader would block
// until a writer came).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "RealProgramSteps.h"

using namespace real_program;

namespace {

// Whether some process holds `fifo` open for reading: a writer that must not wait finds a reader,
// or ENXIO when there is none.
bool HasReader(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return errno != ENXIO;
  ::close(fd);
  return true;
}

// The error box about `fifo`: its text, then closed with Return.
void ExpectFifoRefused(RealQuarlo& quarlo, const std::string& fifo) {
  const unsigned long box = quarlo.WaitForWindow("Error", 15000);
  ASSERT_NE(box, 0u) << Windows(quarlo) << "\n" << quarlo.Output();
  quarlo_test::SaveWindowScreenshot(box, "real_open_fifo_refused");
  ASSERT_TRUE(quarlo.WaitForFocus(box)) << quarlo.Focused();
  EXPECT_EQ(quarlo.FocusedDialogText(),
            "Could not open file " + fifo + " for reading.\nIt is a FIFO (named pipe), not a file.");
  EXPECT_FALSE(HasReader(fifo));
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(box)) << Windows(quarlo);
}

}  // namespace

TEST(RealOpenFiles, AFifoIsRefusedWithWhatItIsOnTheCommandLineAndThroughFileOpen) {
  RealQuarlo quarlo("open_fifo");
  const std::string fifo = quarlo.work + "/DAT_0001.sg2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);

  ASSERT_TRUE(quarlo.Start({"DAT_0001.sg2"})) << quarlo.Error();
  ASSERT_NO_FATAL_FAILURE(ExpectFifoRefused(quarlo, fifo));

  // File > Open, the FIFO's path typed into the dialog's location field.
  ASSERT_TRUE(quarlo.WaitForFocus(quarlo.MainWindow())) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+o"));
  const unsigned long open = quarlo.WaitForWindow("Open");
  ASSERT_NE(open, 0u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.WaitForFocus(open)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+l"));
  ASSERT_TRUE(quarlo.Type(fifo));
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(open)) << Windows(quarlo);
  ASSERT_NO_FATAL_FAILURE(ExpectFifoRefused(quarlo, fifo));

  // The program answers as before: it closes when asked, with no tab opened.
  struct stat status {};
  ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(quarlo.Windows().size(), 1u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
