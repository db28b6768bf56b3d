// The built Quarlo program as the operator meets it, on boardsim (two channel boards and a
// 4-channel trigger board), primary and the real driver library, driven only with keys and clicks
// from outside: the keys right after start-up, the acquisition's messages and questions, saves
// and the boards going away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "RealProgramSteps.h"
#include "RealSurveyKit.h"

using namespace real_program;

TEST_F(RealProgram, AboutNamesTheBoardsAndTheWindowClosesCleanly) {
  RealQuarlo quarlo("real_about");
  StartAll(quarlo);

  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "shift+F1")) << Seen(quarlo);
  const unsigned long about = quarlo.WaitForWindow("About");
  ASSERT_NE(about, 0u) << quarlo.Output();
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == about; }, 5000));
  const std::string text = quarlo.FocusedDialogText();
  EXPECT_NE(text.find("3 boards, 24 measurement channels + 4 reference channels"), std::string::npos)
      << text;
  ASSERT_TRUE(quarlo.Press("Return"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(about));

  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  EXPECT_EQ(quarlo.PowerLog(), "");
}

TEST_F(RealProgram, F2FromStartUpArmsAndBackspaceDeletesTheLastShot) {
  RealQuarlo quarlo("real_shots");
  // One channel board of each kind: board 1 never shows the arm, which goes to the trigger board.
  StartAll(quarlo, kStackingSettings, real_program::kMixedBoards);

  // Right after start-up, no tab open: F2 opens the acquisition, F2 again arms it.
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));

  // Backspace: the question, and Yes takes the second shot out of the stack.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "BackSpace")) << Seen(quarlo);
  const unsigned long question = quarlo.WaitForWindow("Confirm?");
  ASSERT_NE(question, 0u) << "no question: " << Windows(quarlo);
  quarlo_test::SaveWindowScreenshot(question, "real_delete_last_shot");
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == question; }, 5000));
  EXPECT_EQ(quarlo.FocusedDialogText(), "Delete last shot?");
  ASSERT_TRUE(quarlo.Press("alt+y"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(question));

  // F3 saves what is left: the first shot only.
  const std::string saved = quarlo.work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, saved));
  auto record = ReadRecord(saved);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Traces->GetCount(), 28u);
  for (unsigned t = 0; t < record->Traces->GetCount(); ++t) {
    EXPECT_EQ(record->Traces->Item(t)->StackCount, 1u) << t;
  }
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}

TEST_F(RealProgram, BoardsOfflineAtArmAndLostWhileArmed) {
  RealQuarlo quarlo("real_boards");
  // Board 1, the one that goes away, shows only an arm of its own; board 0 the arm line.
  StartAll(quarlo, kStackingSettings, real_program::kMixedBoards);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));

  // A board switched off: F2 says so and arms nothing.
  const std::string accepted = "board 1: data connection accepted";
  size_t connections = quarlo.Chain().Count("boardsim.out", accepted);
  ASSERT_NO_FATAL_FAILURE(BoardDown(quarlo, 1));
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F2")) << Seen(quarlo);
  ASSERT_NO_FATAL_FAILURE(ExpectBoardsOfflineBox(quarlo, "real_boards_offline_at_arm", 10000));
  EXPECT_FALSE(Armed(quarlo));

  // Back: the first shot.
  ASSERT_EQ(quarlo.Chain().Say("up 1").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(WaitForBoardBack(quarlo, 1, connections));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));

  // Armed for the second, the board goes away: the window says so within seconds and no longer
  // says armed.
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  connections = quarlo.Chain().Count("boardsim.out", accepted);
  ASSERT_EQ(quarlo.Chain().Say("down 1").rfind("ok", 0), 0u);
  const auto lost = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(ExpectBoardsOfflineBox(quarlo, "real_boards_lost_while_armed", 8000, "Board 1"));
  EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::seconds(8));

  // Back again: the operator arms, and the shot is taken onto the kept stack.
  ASSERT_EQ(quarlo.Chain().Say("up 1").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(WaitForBoardBack(quarlo, 1, connections));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  const std::string saved = quarlo.work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, saved));
  auto record = ReadRecord(saved);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Traces->GetCount(), 28u);
  EXPECT_EQ(record->Traces->Item(0)->StackCount, 2u) << "the shot before the loss and the one after";
}

TEST_F(RealProgram, KeysReachTheMainWindowFromStartUpAfterAClickAndAfterTheLastTab) {
  RealQuarlo quarlo("real_keys");
  StartAll(quarlo);

  // Right after start-up: Ctrl+Space is the File popup, F11 is Help.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+space")) << Seen(quarlo);
  const unsigned long popup = quarlo.WaitForWindow("");
  ASSERT_NE(popup, 0u) << "the File popup";
  ASSERT_TRUE(quarlo.Press("Escape"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(popup));
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F11")) << Seen(quarlo);
  const unsigned long manual = quarlo.WaitForWindow("Quarlo Manual");
  ASSERT_NE(manual, 0u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.Keys(manual, "Escape")) << Seen(quarlo);
  ASSERT_TRUE(quarlo.WaitForWindowGone(manual)) << Seen(quarlo);

  // After a click in the empty main window: F2 opens the acquisition; in its view Ctrl+F1 is
  // Keyboard help, not the toolkit's tooltips.
  ASSERT_TRUE(quarlo.Click(quarlo.MainWindow(), 400, 300));
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+F1")) << Seen(quarlo);
  const unsigned long keyboard = quarlo.WaitForWindow("Keyboard help");
  ASSERT_NE(keyboard, 0u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.Keys(keyboard, "Escape")) << Seen(quarlo);
  ASSERT_TRUE(quarlo.WaitForWindowGone(keyboard)) << Seen(quarlo);

  // The last tab closed (Ctrl+F4): no question for an empty acquisition, the view goes; F2
  // opens a new acquisition and F2 arms it.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+F4")) << Seen(quarlo);
  ASSERT_TRUE(Eventually([&] { return !ShowsAcquisition(quarlo); }, 10000)) << Windows(quarlo);
  EXPECT_EQ(quarlo.Windows().size(), 1u) << "no question closing an empty acquisition: " << Windows(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "Escape")) << Seen(quarlo);
  EXPECT_TRUE(Shows(quarlo, StateShown::NoData)) << Seen(quarlo);
  EXPECT_FALSE(Armed(quarlo)) << Seen(quarlo);
}

TEST_F(RealProgram, F3InAnOpenedRecordsTabSavesThatRecordAndNoAcquisitionRecord) {
  RealQuarlo quarlo("real_save_target");
  StartAll(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  const std::string first = quarlo.work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, first));
  const std::string firstBytes = RealQuarlo::Read(first);
  auto before = ReadRecord(first);
  ASSERT_NE(before, nullptr);
  EXPECT_NE(before->Header.JobID, "LINE-7");

  // The saved shot opened in a tab of its own (File > Open, its path typed).
  ASSERT_EQ(real_survey::TabInFront(quarlo), real_survey::Tab::First) << "the acquisition's tab in front";
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+o")) << Seen(quarlo);
  const unsigned long open = quarlo.WaitForWindow("Open");
  ASSERT_NE(open, 0u) << Windows(quarlo);
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == open; }, 5000));
  ASSERT_TRUE(quarlo.Press("ctrl+l"));
  ASSERT_TRUE(quarlo.Type(first));
  quarlo_test::SaveWindowScreenshot(open, "real_open_saved_shot");
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(open)) << Windows(quarlo);
  // The program reads the file, then brings its new tab in front of the acquisition's; keys
  // typed before then reach the acquisition's tab.
  ASSERT_TRUE(Eventually([&] { return real_survey::TabInFront(quarlo) == real_survey::Tab::Later; }, 20000)) << Seen(quarlo);

  // Its record changed there: a job id typed into its header (Edit > Header info; the Job ID
  // entry has the focus; seven Tabs on, past the other entries (the read-only Line ID takes no
  // focus), Clear and Cancel, lies OK).
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "alt+e")) << Seen(quarlo);
  ASSERT_TRUE(quarlo.Press("h"));
  const unsigned long header = quarlo.WaitForWindow("Header info");
  ASSERT_NE(header, 0u) << Windows(quarlo);
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == header; }, 5000));
  ASSERT_TRUE(quarlo.Press("ctrl+a"));
  ASSERT_TRUE(quarlo.Type("LINE-7"));
  quarlo_test::SaveWindowScreenshot(header, "real_header_job_id");
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(quarlo.Press("Tab"));
  ASSERT_TRUE(quarlo.Press("space"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(header)) << Windows(quarlo);

  // F3 there saves that tab's record over its file once the operator agrees, never the
  // acquisition's (DAT_0002, empty).
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == quarlo.MainWindow(); }, 5000));
  ASSERT_TRUE(quarlo.Press("F3"));
  const unsigned long overwrite = quarlo.WaitForWindow("");
  ASSERT_NE(overwrite, 0u) << Windows(quarlo);
  ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == overwrite; }, 5000));
  const std::string question = quarlo.FocusedDialogText();
  EXPECT_NE(question.find("File " + first + " already exists. Overwrite?"), std::string::npos)
      << question;
  ASSERT_TRUE(quarlo.Press("alt+y"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(overwrite)) << Windows(quarlo);
  ASSERT_TRUE(Eventually([&] { return RealQuarlo::Read(first) != firstBytes; }, 10000));
  std::unique_ptr<SeismicRecord> after;
  ASSERT_TRUE(Eventually([&] { return (after = ReadRecord(first)) != nullptr; }, 5000));
  EXPECT_EQ(after->Header.JobID, "LINE-7");
  ASSERT_EQ(after->Traces->GetCount(), before->Traces->GetCount());
  for (unsigned t = 0; t < after->Traces->GetCount(); ++t) {
    EXPECT_EQ(after->Traces->Item(t)->Samples, before->Traces->Item(t)->Samples) << t;
  }
  EXPECT_FALSE(std::filesystem::exists(quarlo.work + "/DAT_0002.sg2"));
  EXPECT_EQ(quarlo.Windows().size(), 1u) << Windows(quarlo);
}
