// The built Quarlo program on an instrument whose parts come and go, driven from outside as an
// operator would: the program started before the server, the server killed and restarted while
// idle and while armed, the boards killed while armed and restarted; each time the next F2 arms,
// the shot comes in whole and F3 saves it, without restarting the program. And a save killed in
// the middle leaves no temporary file once the program has started again.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <wx/wfstream.h>

#include "records/ReplacementFile.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "support/Eventually.h"
#include "support/FileBytes.h"
#include "support/RealQuarlo.h"

using quarlo_test::Eventually;
using quarlo_test::RealQuarlo;

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kBoardsim{"--boards", "std,std,trig:4"};
constexpr int kBoards = 3;
constexpr unsigned kTraces = 28;    // the registry's channels: two boards of twelve and four
constexpr unsigned kMeasured = 24;  // those with a geophone signal

// primary as RealQuarlo starts it: on the battery double, with its readings file.
class PrimaryEnvironment {
 public:
  explicit PrimaryEnvironment(const RealQuarlo& quarlo) {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    if (path) saved_ = path, hadPath_ = true;
    setenv("LD_LIBRARY_PATH",
           (std::string(QUARLO_SUSI_DIR) + (path && *path ? ":" + saved_ : "")).c_str(), 1);
    setenv("SUSI_FAKE_STATE", (quarlo.root + "/susi.state").c_str(), 1);
  }
  ~PrimaryEnvironment() {
    if (hadPath_) {
      setenv("LD_LIBRARY_PATH", saved_.c_str(), 1);
    } else {
      unsetenv("LD_LIBRARY_PATH");
    }
  }

 private:
  std::string saved_;
  bool hadPath_ = false;
};

class RealFieldFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    quarlo = std::make_unique<RealQuarlo>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Short shots of every channel, without the noise monitor.
    quarlo->WriteSettings(
        "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=1\n"
        "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n");
  }

  // Every window the program shows besides the main window (a message box or a question) is
  // read into `messages` and answered with its default button.
  void CloseMessageBoxes() {
    for (int round = 0; round < 5; ++round) {
      unsigned long box = 0;
      for (unsigned long window : quarlo->Windows()) {
        if (window != quarlo->MainWindow()) box = window;
      }
      if (box == 0) return;
      messages += quarlo->Title(box) + ": " + quarlo->DialogText(box) + "\n";
      quarlo->Keys(box, "Return");
      quarlo->WaitForWindowGone(box, 5000);
    }
  }

  // boardsim's status: board 0 armed (its ARM bit).
  bool Armed() {
    const std::string reply = quarlo->Chain().Say("status");
    const size_t at = reply.find(" 0:0x");
    return at != std::string::npos && (std::stoi(reply.substr(at + 5, 2), nullptr, 16) & 0x01) != 0;
  }

  // F2 until the instrument is armed (the first F2 of a program without an acquisition opens
  // one), then a shot; true once it triggered and had time to come in.
  bool ArmAndFire(int attempts = 8) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      CloseMessageBoxes();
      if (!quarlo->Keys(quarlo->MainWindow(), "F2")) return false;
      if (!Eventually([&] { return Armed(); }, 10000, 200)) continue;
      if (quarlo->Chain().Say("fire").rfind("ok shot", 0) != 0) continue;
      // Transferred and stacked once the boards are no longer armed and a moment has passed.
      Eventually([&] { return !Armed(); }, 5000, 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      return true;
    }
    return false;
  }

  // The window leaves its arm when the instrument loses it, and the operator is told.
  bool ToldBoardsOffline() {
    return Eventually(
        [&] {
          CloseMessageBoxes();
          return messages.find("Measurement boards are not online") != std::string::npos;
        },
        20000, 500);
  }

  // F3 until `name` is in the working folder.
  bool Save(const std::string& name) {
    const std::string path = quarlo->work + "/" + name;
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (RealQuarlo::WaitForFile(path, 3000)) return true;
      CloseMessageBoxes();
      quarlo->Keys(quarlo->MainWindow(), "F3");
    }
    if (RealQuarlo::WaitForFile(path, 3000)) return true;
    for (unsigned long window : quarlo->Windows()) messages += "shown: " + quarlo->Title(window) + "\n";
    messages += quarlo->Output();
    return false;
  }

  // The shot in `name` is whole: every measurement trace there, each with all its samples, and
  // none of them silent.
  void ExpectWholeShot(const std::string& name) {
    SCOPED_TRACE(name);
    wxFFileInputStream in(wxString::FromUTF8(quarlo->work + "/" + name), "rb");
    ASSERT_TRUE(in.IsOk());
    SeismicRecord record(nullptr, 0, false);
    SEG2_File reader(&in, nullptr, false);
    ASSERT_EQ(reader.Read(&record), STATUS_OK);
    ASSERT_EQ(record.Traces->GetCount(), kTraces);
    const size_t samples = record.Traces->Item(0)->Samples.size();
    EXPECT_GT(samples, 0u);
    for (unsigned i = 0; i < record.Traces->GetCount(); ++i) {
      const Trace* trace = record.Traces->Item(i);
      EXPECT_EQ(trace->Samples.size(), samples) << "trace " << i + 1;
      EXPECT_EQ(trace->StackCount, 1) << "trace " << i + 1;
      bool moves = false;
      for (double v : trace->Samples) moves = moves || v != trace->Samples[0];
      if (i < kMeasured) {
        EXPECT_TRUE(moves) << "trace " << i + 1 << " holds one value only";
      }
    }
  }

  bool RestartPrimary() {
    PrimaryEnvironment environment(*quarlo);
    std::string error;
    const size_t accepted = quarlo->Chain().Count("boardsim.out", "data connection accepted");
    if (!quarlo->Chain().StartPrimary(QUARLO_PRIMARY_BIN, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    // primary has set every board up again once it opened their data connections anew.
    return Eventually(
        [&] {
          return quarlo->Chain().Count("boardsim.out", "data connection accepted") >=
                 accepted + kBoards;
        },
        30000, 100);
  }

  std::unique_ptr<RealQuarlo> quarlo;
  std::string messages;  // the texts of the message boxes closed
};

TEST_F(RealFieldFaults, TheServerLateThenRestartedWhileIdleAndWhileArmed) {
  // The program first; the server comes ten seconds later.
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ASSERT_TRUE(quarlo->StartInstrument(kBoardsim, kBoards)) << quarlo->Error();

  // New works: the shot is armed, taken and saved.
  ASSERT_TRUE(ArmAndFire()) << messages << quarlo->Output();
  EXPECT_EQ(messages.find("No Kestrane driver detected."), std::string::npos) << messages;
  messages.clear();
  ASSERT_TRUE(Save("DAT_0001.sg2")) << messages;
  ExpectWholeShot("DAT_0001.sg2");

  // The server killed while idle and started again.
  quarlo->Chain().StopPrimary();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(RestartPrimary()) << quarlo->Chain().Output("primary.out");
  ASSERT_TRUE(ArmAndFire()) << messages;
  ASSERT_TRUE(Save("DAT_0002.sg2")) << messages;
  ExpectWholeShot("DAT_0002.sg2");

  // The server killed while armed and started again: the operator arms again.
  ASSERT_TRUE(quarlo->Keys(quarlo->MainWindow(), "F2"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  quarlo->Chain().StopPrimary();
  ASSERT_TRUE(ToldBoardsOffline()) << messages << quarlo->Output();
  ASSERT_TRUE(RestartPrimary()) << quarlo->Chain().Output("primary.out");
  // The window left its arm with the server. The boards kept theirs while no server was there:
  // the first F2 is refused ("ERROR: Arm failed!") and gives it up, the next one arms.
  ASSERT_TRUE(ArmAndFire(2)) << messages << quarlo->Output();
  ASSERT_TRUE(Save("DAT_0003.sg2")) << messages;
  ExpectWholeShot("DAT_0003.sg2");

  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

TEST_F(RealFieldFaults, TheBoardsKilledWhileArmedAndRestarted) {
  ASSERT_TRUE(quarlo->StartInstrument(kBoardsim, kBoards)) << quarlo->Error();
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  ASSERT_TRUE(ArmAndFire()) << messages;
  ASSERT_TRUE(Save("DAT_0001.sg2")) << messages;

  ASSERT_TRUE(quarlo->Keys(quarlo->MainWindow(), "F2"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  quarlo->Chain().StopBoardsim();
  ASSERT_TRUE(ToldBoardsOffline()) << messages << quarlo->Output();
  std::string error;
  ASSERT_TRUE(quarlo->Chain().StartBoardsim(QUARLO_BOARDSIM_BIN, &error)) << error;
  ASSERT_TRUE(quarlo->Chain().WaitForBoardsRunning(kBoards, 60000))
      << quarlo->Chain().Output("primary.out");
  CloseMessageBoxes();
  // The window left its arm with the boards: one F2 arms anew.
  ASSERT_TRUE(ArmAndFire(1)) << messages << quarlo->Output();
  ASSERT_TRUE(Save("DAT_0002.sg2")) << messages;
  ExpectWholeShot("DAT_0002.sg2");
  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

TEST_F(RealFieldFaults, ASaveKilledInTheMiddleLeavesNoTemporaryFileAfterTheNextStart) {
  // A save killed half-way, as a power cut would: its temporary file stays in the working folder.
  const std::string record = quarlo->work + "/DAT_0004.sg2";
  quarlo_test::WriteBytes(record, "the record before");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile out(wxString::FromUTF8(record));
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 3; ++i) out.Write(block.data(), block.size());
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(quarlo->work)) {
    files += ReplacementFile::IsLeftoverName(entry.path().filename().string()) ? 1 : 0;
  }
  ASSERT_EQ(files, 1u);

  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(quarlo->work)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"DAT_0004.sg2"});
  EXPECT_EQ(RealQuarlo::Read(record), "the record before");
  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

}  // namespace

namespace {

TEST(RealCommandLine, AFileNamedOnTheCommandLineOpensOrTheProgramSaysWhyNot) {
  {
    RealQuarlo quarlo("command_line_text");
    quarlo_test::WriteBytes(quarlo.work + "/notes.txt", "first line of the notes\nsecond\n");
    ASSERT_TRUE(quarlo.Start({"notes.txt"})) << quarlo.Error();
    const unsigned long viewer = quarlo.WaitForWindow("Textfile viewer", 15000);
    ASSERT_NE(viewer, 0u) << quarlo.Output();
    ASSERT_TRUE(quarlo.Keys(viewer, "Return"));
    EXPECT_TRUE(quarlo.WaitForWindowGone(viewer));
    ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
    EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  }
  {
    RealQuarlo quarlo("command_line_missing");
    ASSERT_TRUE(quarlo.Start({"gone.sg2"})) << quarlo.Error();
    const unsigned long box = quarlo.WaitForWindow("Error", 15000);
    ASSERT_NE(box, 0u) << quarlo.Output();
    EXPECT_EQ(quarlo.DialogText(box), "Could not open file " + quarlo.work +
                                          "/gone.sg2 for reading.\nNo such file or directory");
    ASSERT_TRUE(quarlo.Keys(box, "Return"));
    EXPECT_TRUE(quarlo.WaitForWindowGone(box));
    ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
    EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  }
}

}  // namespace
