// The built Quarlo program as the operator meets it, on boardsim (two channel boards and a
// 4-channel trigger board), primary and the real driver library, driven only with keys and clicks
// from outside: the keys right after start-up, the acquisition's messages and questions, saves,
// the boards going away while armed and the automatic power-off.
#include <gtest/gtest.h>

#include <wx/wfstream.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"

using quarlo_test::RealQuarlo;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kBoards{"--boards", "std,std,trig:4"};

// Up to four stacks of 1024 samples at 1 ms, one shot per arm; the record waits for the
// operator's save.
const char* const kStackingSettings =
    "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=4\nStackingMode=3\n"
    "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n";

template <typename Pred>
bool Eventually(Pred done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// boardsim's status words: board 0 armed (its ARM bit).
bool Armed(RealQuarlo& quarlo) {
  const std::string reply = quarlo.Chain().Say("status");
  const size_t at = reply.find(" 0:0x");
  return at != std::string::npos && (std::stoi(reply.substr(at + 5, 2), nullptr, 16) & 0x01) != 0;
}

// The shot number boardsim has reached.
int Shots(RealQuarlo& quarlo) {
  const std::string reply = quarlo.Chain().Say("status");
  return reply.rfind("ok shot ", 0) == 0 ? std::stoi(reply.substr(8)) : -1;
}

// The program's windows, for failure messages.
std::string Windows(RealQuarlo& quarlo) {
  std::string titles;
  for (unsigned long window : quarlo.Windows()) titles += "\"" + quarlo.Title(window) + "\" ";
  return titles;
}

// A record file read back, or null.
std::unique_ptr<SeismicRecord> ReadRecord(const std::string& path) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  wxFFileInputStream in(path, "rb");
  if (!in.IsOk()) return nullptr;
  SEG2_File reader(&in, nullptr, false);
  if (reader.Read(record.get()) != STATUS_OK) return nullptr;
  return record;
}

class RealProgram : public ::testing::Test {
 protected:
  // The instrument and the program on it, with the given settings file.
  void StartAll(RealQuarlo& quarlo, const std::string& settings = kStackingSettings) {
    quarlo.WriteSettings(settings + std::string("[Main]\nWorkingDir=") + quarlo.work + "\n");
    ASSERT_TRUE(quarlo.StartInstrument(kBoards, 3)) << quarlo.Error();
    ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  }

  // F2 arms the acquisition in front; the boards say so.
  void Arm(RealQuarlo& quarlo) {
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F2"));
    ASSERT_TRUE(Eventually([&] { return Armed(quarlo); }, 20000)) << quarlo.Chain().Say("status");
  }

  // A shot fired into the armed instrument, taken when the boards are idle again.
  void Shot(RealQuarlo& quarlo) {
    const int before = Shots(quarlo);
    ASSERT_EQ(quarlo.Chain().Say("fire").rfind("ok", 0), 0u);
    ASSERT_TRUE(Eventually([&] { return Shots(quarlo) > before && !Armed(quarlo); }, 20000))
        << quarlo.Chain().Say("status") << "\n" << Windows(quarlo);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
};

}  // namespace

TEST_F(RealProgram, AboutNamesTheBoardsAndTheWindowClosesCleanly) {
  RealQuarlo quarlo("real_about");
  StartAll(quarlo);

  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "shift+F1"));
  const unsigned long about = quarlo.WaitForWindow("About");
  ASSERT_NE(about, 0u) << quarlo.Output();
  const std::string text = quarlo.DialogText(about);
  EXPECT_NE(text.find("3 boards, 24 measurement channels + 4 reference channels"), std::string::npos)
      << text;
  ASSERT_TRUE(quarlo.Keys(about, "Return"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(about));

  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  EXPECT_EQ(quarlo.PowerLog(), "");
}

TEST_F(RealProgram, F2FromStartUpArmsAndBackspaceDeletesTheLastShot) {
  RealQuarlo quarlo("real_shots");
  StartAll(quarlo);

  // Right after start-up, no tab open: F2 opens the acquisition, F2 again arms it.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));

  // Backspace: the question, and Yes takes the second shot out of the stack.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "BackSpace"));
  const unsigned long question = quarlo.WaitForWindow("Confirm?");
  ASSERT_NE(question, 0u) << "no question: " << Windows(quarlo);
  quarlo_test::SaveWindowScreenshot(question, "real_delete_last_shot");
  EXPECT_EQ(quarlo.DialogText(question), "Delete last shot?");
  ASSERT_TRUE(quarlo.Keys(question, "alt+y"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(question));

  // F3 saves what is left: the first shot only.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F3"));
  const std::string saved = quarlo.work + "/DAT_0001.sg2";
  ASSERT_TRUE(quarlo.WaitForFile(saved, 10000)) << quarlo.Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto record = ReadRecord(saved);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Traces->GetCount(), 28u);
  for (unsigned t = 0; t < record->Traces->GetCount(); ++t) {
    EXPECT_EQ(record->Traces->Item(t)->StackCount, 1u) << t;
  }
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
