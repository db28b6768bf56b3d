// What the crew types into the built program is kept or refused with a box, and the record then
// says truly where and when each sample was taken (boardsim's truth of the shot as the referee),
// driven only with keys typed into whatever has the focus:
//   - a stored delay between two samples (2.5 ms at 1 ms) is rounded to whole samples at start,
//     and the box says so; the record's DELAY is where the boards took its first sample;
//   - a Job ID the record file cannot hold ("Łódź") is refused at OK naming the field and the
//     characters; the one typed then is the record's;
//   - " 7 " typed on trace 4's channel puts trace 5 on channel 7, which trace 7 records already:
//     OK asks, naming both traces; No keeps the dialog, Yes keeps both on channel 7, and each
//     trace holds the signal of the channel it names;
//   - a geophone test after the shot scales its traces as the acquisition record does
//     (DESCALING_FACTOR of every channel as in the record).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "RealProgramSteps.h"
#include "records/Trace.h"
#include "support/Seg2Strings.h"

using namespace real_program;
namespace fs = std::filesystem;

namespace {

// Stacks of 1024 samples at 1 ms saved by the operator, the delay stored as an older program
// took it: 2.5 ms, between two samples.
constexpr const char* kSettings =
    "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nDelay=2.5\nNoOfStacks=4\nStackingMode=3\n"
    "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n";

// The DESCALING_FACTOR of every channel of the SEG-2 file at `path`.
std::map<std::string, std::string> ScalesByChannel(const std::string& path) {
  std::map<std::string, std::string> scales;
  for (const auto& strings : quarlo_test::Seg2TraceStrings(path)) {
    scales[strings.at("CHANNEL_NUMBER")] = strings.at("DESCALING_FACTOR");
  }
  return scales;
}

// The geophone-test record in `dir` ("TEST_<record>-<n>.sg2"), "" while there is none.
std::string TestRecordIn(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TEST_", 0) == 0 && entry.path().extension() == ".sg2") return entry.path().string();
  }
  return "";
}

}  // namespace

TEST_F(RealProgram, TypedTextsAreKeptOrRefusedAndTheRecordSaysWhereAndWhenItsSamplesWereTaken) {
  RealQuarlo quarlo("real_record_truths");
  const fs::path truth = fs::path(quarlo.root) / "truth";
  fs::create_directories(truth);
  quarlo.WriteSettings(std::string(kSettings) + "[Main]\nWorkingDir=" + quarlo.work + "\n");
  ASSERT_TRUE(quarlo.StartInstrument(BoardsDumpingTruth(truth), kBoardCount)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // The stored delay, rounded to whole samples, named at start.
  const std::string replaced = ReadAndCloseBox(quarlo, "Settings replaced");
  EXPECT_NE(replaced.find("/Acquisition/Delay=2.5, 3 is used"), std::string::npos) << replaced;
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));

  // Setup > Header info: the Job ID "Łódź" is refused by name; "Lodz" typed over it is taken.
  // Shift+Tab from the Job ID entry, the first, reaches OK, the last.
  const unsigned long header = OpenFromMain(quarlo, "7", "Header info");
  ASSERT_NE(header, 0u);
  ASSERT_TRUE(quarlo.Type("Łódź"));
  ASSERT_TRUE(quarlo.Press("shift+Tab Return"));
  EXPECT_EQ(ReadAndCloseBox(quarlo, "Header info: entry refused", "real_header_refused"),
            "Job ID: \"Ł\", \"ź\" cannot be stored in the record and settings files.\n"
            "Type the text with other characters.");
  ASSERT_TRUE(quarlo.WaitForFocus(header)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Type("Lodz"));
  ASSERT_TRUE(quarlo.Press("shift+Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(header)) << Windows(quarlo);

  // Setup > Receiver spread: Down to trace 4's channel, " 7 ", Return; Tab to OK, Return. The
  // question names both traces on channel 7: No, and the dialog stays; OK again, Yes.
  const unsigned long spread = OpenFromMain(quarlo, "5", "Receiver spread");
  ASSERT_NE(spread, 0u);
  ASSERT_TRUE(quarlo.Press("Down Down Down"));
  ASSERT_TRUE(quarlo.Type(" 7 "));
  ASSERT_TRUE(quarlo.Press("Return"));
  for (const std::string answer : {"alt+n", "alt+y"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(quarlo.Keys(spread, "Tab Return"));
    const unsigned long question = quarlo.WaitForWindow("Two traces on one channel");
    ASSERT_NE(question, 0u) << Windows(quarlo);
    ASSERT_TRUE(quarlo.WaitForFocus(question)) << quarlo.Focused();
    EXPECT_EQ(quarlo.FocusedDialogText(), "Traces 5 and 7 both record channel 7.\nKeep two traces on one channel?");
    ASSERT_TRUE(quarlo.Press(answer));
    ASSERT_TRUE(quarlo.WaitForWindowGone(question));
  }
  ASSERT_TRUE(quarlo.WaitForWindowGone(spread)) << Windows(quarlo);

  // A shot, F3: the record as typed, its first sample where the boards took it.
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  const int shot = Shots(quarlo);
  const std::string saved = quarlo.work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, saved));
  const auto record = ReadRecord(saved);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Header.JobID, "Lodz");
  ASSERT_EQ(record->Traces->GetCount(), static_cast<unsigned>(kChannelCount));
  real_truth::ShotTruth shotTruth;
  ASSERT_TRUE(real_truth::ReadShotTruth(truth, shot, &shotTruth));
  // The boards' first window frame lies (pretrig + lead-in) intervals of 1 ms after the trigger.
  const double first = (shotTruth.pretrig + real_truth::kLeadIn) / 1000.0;
  const auto strings = quarlo_test::Seg2TraceStrings(saved);
  ASSERT_EQ(strings.size(), static_cast<size_t>(kChannelCount));
  std::vector<const Trace*> measured;
  for (unsigned j = 0; j < record->Traces->GetCount(); ++j) {
    const Trace& trace = *record->Traces->Item(j);
    const int channel = j == 4 ? 7 : static_cast<int>(j) + 1;
    EXPECT_EQ(trace.MapItem.channel, channel) << "trace " << j + 1;
    EXPECT_EQ(strings[j].at("DELAY"), "0.003") << "trace " << j + 1;
    EXPECT_EQ(std::strtod(strings[j].at("DELAY").c_str(), nullptr), first) << "trace " << j + 1;
    EXPECT_EQ(strings[j].at("SAMPLE_INTERVAL"), "0.001") << "trace " << j + 1;
    if (channel <= real_truth::kGeophones) measured.push_back(&trace);
  }
  real_truth::ExpectOwnSignals(measured, truth, shot);

  // Shift+F2, the geophone test; Return closes its report. Its record scales every channel as
  // the acquisition record does, at the same input range and gain.
  ASSERT_TRUE(quarlo.Keys(main, "shift+F2"));
  const unsigned long viewer = quarlo.WaitForWindow("Textfile viewer", 120000);
  ASSERT_NE(viewer, 0u) << Windows(quarlo) << "\n" << quarlo.Output();
  ASSERT_TRUE(quarlo.Keys(viewer, "Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(viewer));
  std::string test;
  ASSERT_TRUE(Eventually([&] { return !(test = TestRecordIn(quarlo.work)).empty(); }, 20000));
  const auto recorded = ScalesByChannel(saved);
  auto tested = ScalesByChannel(test);
  ASSERT_TRUE(Eventually([&] { return (tested = ScalesByChannel(test)).size() == recorded.size() + 1; }, 20000))
      << test;
  for (int c = 1; c <= kChannelCount; ++c) {
    const std::string channel = std::to_string(c);
    if (c == 5) continue;  // recorded by no trace: trace 5 records channel 7
    ASSERT_TRUE(recorded.count(channel)) << c;
    EXPECT_EQ(tested[channel], recorded.at(channel)) << "channel " << c;
    EXPECT_GT(std::strtod(tested[channel].c_str(), nullptr), 0.0) << "channel " << c;
  }

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  const std::string settings = RealQuarlo::Read(quarlo.inst + "/Quarlo.txt");
  EXPECT_NE(settings.find("\nDelay=3\n"), std::string::npos) << settings;
}
