// The built Quarlo program on a registry that holds no channel count (NumberOfChannels missing),
// or one other than the instrument's (24 on the 28-channel instrument), with the layout a
// 28-channel instrument left: 28 receivers, 28 trace-map entries and 28 active traces. Whether
// the boards answer before the program starts or only later, the operator is told once that the
// boards' count is used, and nothing of the layout is replaced: the shot records all 28 traces at
// their stored positions, each measurement channel holding its own signal (against boardsim's
// truth), and the settings file keeps NrOfActiveTraces=28.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RealProgramSteps.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"
#include "support/FileBytes.h"

using namespace real_program;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = kChannelCount;  // two channel boards and the 4-channel trigger board
constexpr int kSamples = 1024;  // 1024 samples at 1 ms

// Receiver k (1-based) stands at x = 2 (k - 1) m.
Location Station(int k) { return Location(2.0 * (k - 1), 0, 0); }

class RealChannelCount : public RealProgram {
 protected:
  // The registry without NumberOfChannels (or with `registryLine`), and a settings file with
  // records of 1024 samples at 1 ms and the 28-trace layout.
  void WriteInstrumentFiles(RealQuarlo& quarlo, const std::string& registryLine = "") {
    quarlo_test::WriteBytes(quarlo.root + "/registry-machine.ini",
                            "[Config]\nInstrumentType=Kestrane Pro\nSerialNumber=SIM-0001\n"
                            "FullScreenModeEnable=0\n" + registryLine);
    SystemConfig* system = SystemConfig::GetInstance();
    const int channels = system->NumberOfChannels;
    system->NumberOfChannels = kChannels;
    {
      wxFileConfig settings("Quarlo", "", quarlo.inst + "/Quarlo.txt", "", wxCONFIG_USE_LOCAL_FILE);
      settings.Write("/Settings/WorkingDir", wxString::FromUTF8(quarlo.work));
      settings.Write("/Acquisition/SampleInterval", 1000L);
      settings.Write("/Acquisition/NoOfSamples", static_cast<long>(kSamples));
      settings.Write("/Acquisition/NoOfStacks", 4L);
      settings.Write("/Acquisition/StackingMode", 3L);
      settings.Write("/Acquisition/NoiseMonitorEnabled", 0L);
      CableLayout layout(kChannels);
      layout.NrOfActiveTraces = kChannels;
      for (int k = 1; k <= kChannels; ++k) layout.Receivers[static_cast<size_t>(k - 1)] = Station(k);
      layout.Save(&settings);
      settings.Flush();
    }
    system->NumberOfChannels = channels;
  }

  // The box that tells the boards' channel count is used in place of the registry's: closed.
  void CloseChannelCountBox(RealQuarlo& quarlo, const std::string& said) {
    ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() != quarlo.MainWindow() &&
                                        quarlo.FocusWindow() > 1; }, 20000))
        << Windows(quarlo);
    EXPECT_EQ(quarlo.FocusedDialogText(), said);
    const unsigned long box = quarlo.FocusWindow();
    ASSERT_TRUE(quarlo.Press("Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(box));
  }

  // A shot and F3 in the acquisition in front (armed with F2): DAT_0001.sg2 holds 28 traces,
  // trace j on channel j + 1 at its stored station, each measurement channel its own signal.
  void ShootSaveAndCheck(RealQuarlo& quarlo, const fs::path& truth) {
    std::unique_ptr<SeismicRecord> record;
    ASSERT_NO_FATAL_FAILURE(ShootSaveAndCheckSignals(quarlo, truth, kSamples, &record));
    for (unsigned j = 0; j < record->Traces->GetCount(); ++j) {
      EXPECT_EQ(record->Traces->Item(j)->ReceiverLocation, Station(static_cast<int>(j) + 1)) << j;
    }
  }

  // The program closed: the settings file it wrote keeps the 28 active traces and the layout's
  // last receiver, and the log names no replaced setting.
  void CloseAndCheckSettings(RealQuarlo& quarlo) {
    ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
    EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
    const std::string saved = RealQuarlo::Read(quarlo.inst + "/Quarlo.txt");
    EXPECT_NE(saved.find("\nNrOfActiveTraces=28\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nReceiver-28=X=54 Y=0 Z=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nTraceMapItem-28=28,1,1,1\n"), std::string::npos) << saved;
    const std::string log = RealQuarlo::Read(quarlo.inst + "/Quarlo.log");
    EXPECT_EQ(log.find("Settings replaced"), std::string::npos) << log;
  }
};

}  // namespace

// How the program meets the instrument: the registry's line (none, or another count than the
// boards'), whether the boards run before the program starts, and what the operator is told.
struct Meeting {
  const char* name;
  const char* registryLine;
  bool boardsFirst;
  const char* said;
};

class RealChannelCountMeeting : public RealChannelCount, public testing::WithParamInterface<Meeting> {};

// Before the boards answer, nothing that depends on the channel count is judged, whatever the
// registry holds: the registry's number alone forces no replacement that would be written back.
// The program finds the instrument on its own (at the start, or later), takes the boards' count,
// tells the operator once, and F2 records all 28 traces.
TEST_P(RealChannelCountMeeting, TheBoardsCountIsTakenAndTheWholeLayoutRecorded) {
  const Meeting& m = GetParam();
  RealQuarlo quarlo(std::string("real_channel_count_") + m.name);
  ASSERT_NO_FATAL_FAILURE(WriteInstrumentFiles(quarlo, m.registryLine));
  const fs::path truth = fs::path(quarlo.root) / "truth";
  fs::create_directories(truth);
  if (m.boardsFirst) {
    ASSERT_TRUE(quarlo.StartInstrument(BoardsDumpingTruth(truth), kBoardCount)) << quarlo.Error();
  }
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  if (!m.boardsFirst) {
    ASSERT_TRUE(quarlo.StartInstrument(BoardsDumpingTruth(truth), kBoardCount)) << quarlo.Error();
  }
  ASSERT_NO_FATAL_FAILURE(CloseChannelCountBox(quarlo, m.said));
  ASSERT_TRUE(quarlo.WaitForFocus(quarlo.MainWindow())) << quarlo.Focused();
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(ShootSaveAndCheck(quarlo, truth));
  ASSERT_NO_FATAL_FAILURE(CloseAndCheckSettings(quarlo));
}

constexpr const char* kNoCount =
    "The registry holds no usable channel count (NumberOfChannels).\n"
    "The 28 channels the boards report are used.";

INSTANTIATE_TEST_SUITE_P(
    Meetings, RealChannelCountMeeting,
    testing::Values(Meeting{"BoardsAtStart", "", true, kNoCount},
                    Meeting{"BoardsLate", "", false, kNoCount},
                    Meeting{"RegistryTwentyFour", "NumberOfChannels=24\n", false,
                            "The registry's channel count (NumberOfChannels=24) is not the "
                            "instrument's.\nThe 28 channels the boards report are used."}),
    [](const testing::TestParamInfo<Meeting>& info) { return std::string(info.param.name); });
