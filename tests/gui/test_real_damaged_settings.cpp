// The built Quarlo program started on damaged settings, as an operator meets it: numbers out of
// range in Quarlo.txt (acquisition and layout keys), in the registry, in a project named on the
// command line and in an acquisition settings file loaded in the setup dialog. The program starts,
// one box names every setting it replaced (and the log names file, key and value), and F2 arms
// and F3 saves a whole shot that holds every channel's own signal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RealProgramSteps.h"
#include "RealShotTruth.h"
#include "support/FileBytes.h"

using namespace real_program;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = kChannelCount;  // two channel boards and the 4-channel trigger board
constexpr int kSamples = 1024;  // the settings' record length at 1 ms

// The damaged settings: every number outside what the dialogs offer, next to the sampling the
// shot is made with.
const char* const kDamagedSettings =
    "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nVoltageRange=-1\nStackingMode=42\n"
    "NoOfStacks=999\nTrigInputLevel=500\nNoiseMonitorEnabled=0\n"
    "[Layout]\nMeasureMode=9\nReferenceChannel=5\nRollAlong=0 99 0 0\n"
    "[Layout/TraceMap]\nTraceMapItem-2=99,1,1,1\nNrOfActiveTraces=28\n";

// What the box names for them (after the settings file's path).
const std::vector<std::string> kDamagedNotes = {
    ": /Acquisition/VoltageRange=-1, 1 is used",
    ": /Acquisition/StackingMode=42, 1 is used",
    ": /Acquisition/NoOfStacks=999, 0 is used",
    ": /Acquisition/TrigInputLevel=500, 40 is used",
    ": /Layout/MeasureMode=9, 0 is used",
    ": /Layout/ReferenceChannel=5, 0 is used",
    ": /Layout/RollAlong=0 99 0 0, 1 6 1 0 is used",
    ": /Layout/TraceMap/TraceMapItem-2=99,1,1,1, 2,1,1,1 is used",
};

// The files below `dir`, for failure messages.
std::string Listing(const std::string& dir) {
  std::string names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names += "\n" + entry.path().string();
  return names;
}

class RealDamagedSettings : public RealProgram {
 protected:
  // The box that names the replaced settings: each of `notes` ("<file>: <key>=<text>, <value> is
  // used") in its text; closed with Return.
  void ExpectReplacedBox(RealQuarlo& quarlo, const std::vector<std::string>& notes,
                         const std::string& screen) {
    const unsigned long box = quarlo.WaitForWindow("Settings replaced", 20000);
    ASSERT_NE(box, 0u) << Windows(quarlo) << "\n" << quarlo.Output();
    quarlo_test::SaveWindowScreenshot(box, screen);
    // The box lists the settings file by file: the file's line, then its keys.
    const std::string text = quarlo.DialogText(box);
    for (const std::string& note : notes) {
      const size_t split = note.find(": /");
      ASSERT_NE(split, std::string::npos) << note;
      const size_t file = text.find(note.substr(0, split) + ":\n");
      EXPECT_NE(file, std::string::npos) << note << "\nin\n" << text;
      EXPECT_NE(text.find("\n" + note.substr(split + 2), file), std::string::npos) << note << "\nin\n" << text;
    }
    ASSERT_TRUE(quarlo.Keys(box, "Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(box));
  }

  // F2 arms the acquisition in front (opening it first unless `open`), a shot, F3 saves it: 28
  // traces of 1024 samples, trace j on channel j + 1, one stack each, and every measurement
  // channel holding its own signal.
  void ShootAndSave(RealQuarlo& quarlo, const fs::path& truth, bool open = false) {
    if (!open) {
      ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
    }
    std::unique_ptr<SeismicRecord> record;
    ASSERT_NO_FATAL_FAILURE(ShootSaveAndCheckSignals(quarlo, truth, kSamples, &record));
  }

  // The instrument with the truth of every shot dumped into `truth`, and the program with
  // `settings` and `args`.
  void StartDamaged(RealQuarlo& quarlo, const std::string& settings, const fs::path& truth,
                    const std::vector<std::string>& args = {}) {
    fs::create_directories(truth);
    quarlo.WriteSettings(settings + std::string("[Main]\nWorkingDir=") + quarlo.work + "\n");
    ASSERT_TRUE(quarlo.StartInstrument(BoardsDumpingTruth(truth), kBoardCount)) << quarlo.Error();
    ASSERT_TRUE(quarlo.Start(args)) << quarlo.Error();
  }
};

}  // namespace

TEST_F(RealDamagedSettings, SettingsFileAndRegistryOutOfRangeAreNamedAndAShotIsSaved) {
  RealQuarlo quarlo("real_damaged_settings");
  // The registry's project number is outside 0..99999999 too.
  quarlo.WriteMachineRegistry(kChannels);
  {
    std::FILE* user = std::fopen((quarlo.root + "/registry-user.ini").c_str(), "w");
    ASSERT_NE(user, nullptr);
    std::fputs("[Config]\nProjectNumber=-7\n", user);
    std::fclose(user);
  }
  const fs::path truth = fs::path(quarlo.root) / "truth";
  ASSERT_NO_FATAL_FAILURE(StartDamaged(quarlo, kDamagedSettings, truth));

  const std::string settingsFile = quarlo.inst + "/Quarlo.txt";
  std::vector<std::string> notes;
  for (const std::string& note : kDamagedNotes) notes.push_back(settingsFile + note);
  notes.push_back(quarlo.root + "/registry-user.ini: /Config/ProjectNumber=-7, 1 is used");
  ASSERT_NO_FATAL_FAILURE(ExpectReplacedBox(quarlo, notes, "real_settings_replaced"));
  // The start-up log names each of them too.
  const std::string log = RealQuarlo::Read(quarlo.inst + "/Quarlo.log");
  for (const std::string& note : notes) EXPECT_NE(log.find("Settings replaced: " + note), std::string::npos) << note;

  ASSERT_NO_FATAL_FAILURE(ShootAndSave(quarlo, truth));
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  // What the program saved holds the numbers it used.
  const std::string saved = RealQuarlo::Read(settingsFile);
  for (const char* line : {"VoltageRange=1\n", "StackingMode=1\n", "NoOfStacks=0\n", "TrigInputLevel=40\n",
                           "MeasureMode=0\n", "ReferenceChannel=0\n", "TraceMapItem-2=2,1,1,1\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\nin\n" << saved;
  }
}

TEST_F(RealDamagedSettings, AProjectOutOfRangeOnTheCommandLineIsNamedAndItsShotIsStored) {
  RealQuarlo quarlo("real_damaged_project");
  // A common-offset project of four traces a shot, its numbers outside their ranges (the file
  // as the settings format keeps it: a backslash doubled).
  const std::string project = quarlo.work + "/co0001.prj";
  fs::create_directories(quarlo.work + "/traceFiles_0001");
  quarlo_test::WriteBytes(project,
                          "[Settings]\nRelativeTraceFilesDirectory=\\\\traceFiles_0001\n"
                          "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=-3\n"
                          "ArmInputMode=9\nNoiseMonitorEnabled=0\n"
                          "[Layout]\nMeasureMode=3\nUnitCode=12\n"
                          "[Layout/TraceMap]\nTraceMapItem-1=0,1,1,1\nNrOfActiveTraces=4\n");
  const fs::path truth = fs::path(quarlo.root) / "truth";
  ASSERT_NO_FATAL_FAILURE(StartDamaged(quarlo, "", truth, {project}));

  ASSERT_NO_FATAL_FAILURE(ExpectReplacedBox(quarlo,
                                            {project + ": /Acquisition/NoOfStacks=-3, 0 is used",
                                             project + ": /Acquisition/ArmInputMode=9, 0 is used",
                                             project + ": /Layout/UnitCode=12, 0 is used",
                                             project + ": /Layout/TraceMap/TraceMapItem-1=0,1,1,1, 1,1,1,1 is used"},
                                            "real_project_settings_replaced"));
  // The project's window opens right after the box, waiting in "No data": F2 arms, a shot, F3
  // stores its four traces.
  ASSERT_TRUE(Shows(quarlo, StateShown::NoData)) << Seen(quarlo);
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  const int shot = Shots(quarlo);
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F3"));
  std::vector<std::unique_ptr<SeismicRecord>> stored;
  std::vector<const Trace*> traces;
  for (int k = 1; k <= 4; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "/traceFiles_0001/TRACE_%05d.trc", k);
    ASSERT_TRUE(quarlo.WaitForFile(quarlo.work + name, 20000)) << name << "\n" << Seen(quarlo) << Listing(quarlo.work);
  }
  // Each trace file is written whole under its name at once.
  for (int k = 1; k <= 4; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "/traceFiles_0001/TRACE_%05d.trc", k);
    stored.push_back(ReadRecord(quarlo.work + name));
    ASSERT_NE(stored.back(), nullptr) << name;
    ASSERT_EQ(stored.back()->Traces->GetCount(), 1u) << name;
    const Trace* trace = stored.back()->Traces->Item(0);
    EXPECT_EQ(trace->MapItem.channel, k) << name;
    EXPECT_EQ(trace->Samples.size(), static_cast<size_t>(kSamples)) << name;
    traces.push_back(trace);
  }
  real_truth::ExpectOwnSignals(traces, truth, shot);
  // The layout geometry of the next shot follows a stored shot in the project's window: closed,
  // then the program.
  const unsigned long layout = quarlo.WaitForWindow("Layout geometry", 20000);
  ASSERT_NE(layout, 0u) << Seen(quarlo);
  ASSERT_TRUE(quarlo.Keys(layout, "Escape")) << Seen(quarlo);
  ASSERT_TRUE(quarlo.WaitForWindowGone(layout)) << Seen(quarlo);
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}

TEST_F(RealDamagedSettings, AnAcquisitionSettingsFileOutOfRangeIsNamedWhenLoadedAndAShotIsSaved) {
  RealQuarlo quarlo("real_damaged_acq");
  const std::string acq = quarlo.work + "/field.acq";
  quarlo_test::WriteBytes(acq,
                          "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nVoltageRange=7\n"
                          "InputGain=9\nNotchFilter=3\nNoOfStacks=-4\nStackingMode=3\n"
                          "LowcutFilterFreq=16\nNoiseMonitorEnabled=0\n");
  const fs::path truth = fs::path(quarlo.root) / "truth";
  ASSERT_NO_FATAL_FAILURE(StartDamaged(quarlo, kStackingSettings, truth));
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));

  // Setup > Sampling, Load, the file typed into the chooser.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "1"));
  const unsigned long setup = quarlo.WaitForWindow("Acquisition setup");
  ASSERT_NE(setup, 0u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.Keys(setup, "alt+l"));
  const unsigned long chooser = quarlo.WaitForWindow("Load acquisition settings");
  ASSERT_NE(chooser, 0u) << Windows(quarlo);
  ASSERT_TRUE(quarlo.Keys(chooser, "ctrl+l"));
  ASSERT_TRUE(quarlo.Type(acq));
  ASSERT_TRUE(quarlo.Keys(chooser, "Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(chooser)) << Windows(quarlo);
  ASSERT_NO_FATAL_FAILURE(ExpectReplacedBox(quarlo,
                                            {acq + ": /Acquisition/VoltageRange=7, 1 is used",
                                             acq + ": /Acquisition/InputGain=9, 0 is used",
                                             acq + ": /Acquisition/NotchFilter=3, 0 is used",
                                             acq + ": /Acquisition/NoOfStacks=-4, 0 is used",
                                             acq + ": /Acquisition/LowcutFilterFreq=16, 0 is used"},
                                            "real_acq_settings_replaced"));
  // OK keeps what was loaded.
  ASSERT_TRUE(quarlo.Keys(setup, "Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(setup)) << Windows(quarlo);
  ASSERT_NO_FATAL_FAILURE(ShootAndSave(quarlo, truth, true));
  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
