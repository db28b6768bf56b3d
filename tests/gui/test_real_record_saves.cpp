// Records saved again and record numbers with the built Quarlo program on the kit's instrument
// (boardsim with two 12-channel boards and a 4-channel trigger board, its default signals; primary;
// libkestrane.so), driven only with keys from outside, in each survey type that numbers its records.
//
// Each row of the table is one record in the order of keys a crew may press: the operator's save
// (Ctrl+S) followed by F3, by more shots and F3, by the stack's own save; Ctrl+S while armed; Save
// As closed with Escape; a working folder holding the next number's file, at start, after the
// record number is set back in Preferences and after Change working directory. After each row no
// box stands open, the record's file holds what its record held (each trace's stack count, and its
// samples against the simulator's truth of those shots), and no other file was written or changed.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "support/FileBytes.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"
#include "RealShotTruth.h"
#include "RealSurveyKit.h"

namespace fs = std::filesystem;
using quarlo_test::Eventually;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;

namespace {

constexpr int kSamples = 1024;
constexpr double kInterval = 1e-3;
constexpr int kTraces = 4;      // standard and roll-along records
constexpr int kGeophones = 24;  // an optimum-offset record holds every geophone channel
constexpr int kRollStep = 2;    // channels a roll-along record rolls on
const char* const kAnotherDay = "a record of another day";

// One record: the keys, then the file it is saved as and what each trace stacked.
//   shot        F2 arms, the simulator fires, the window takes the shot
//   arm         F2 arms (no shot)
//   ctrl+s, F3  the key (Ctrl+S with the data in memory: until its file holds the record)
//   cancel      Shift+Ctrl+S, Escape in the file dialog
//   number=N    Preferences (Ctrl+9): the next record number set to N
//   folder=P    File > Change working directory: the folder P below the test's root
struct Row {
  const char* name;
  std::string keys;
  const char* folder;  // where the record's file is, below the test's root
  int file;            // its number
  // For each trace the row's shots (0 = its first) stacked on it; empty: all of them on every
  // trace.
  std::vector<std::vector<int>> traces;
  int firstChannel = 1;  // the channel of the first trace
};

struct Survey {
  const char* name;
  int mode;
  int stacks;  // shots a record stacks before it saves itself
  int number;  // the next record number at start
  std::vector<const char*> before;  // record files of another day in the working folder at start
  std::vector<Row> rows;
};

// The records' folders as the test left them: every file's bytes by its path.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"work", "field"}) {
    const fs::path dir = fs::path(root) / folder;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string path = entry.path().string();
      if (entry.is_regular_file()) files[path] = quarlo_test::ReadBytes(path);
    }
  }
  return files;
}

std::string RecordName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "DAT_%04d.sg2", number);
  return name;
}

class RealRecordSaves : public testing::TestWithParam<Survey> {
 protected:
  void Start() {
    const Survey& survey = GetParam();
    truth_ = real_survey::TruthDir(quarlo_);
    AcquisitionSetup setup = real_survey::OperatorArmedRecords(kSamples);
    setup.NoOfStacks = survey.stacks;
    setup.StackingMode = STACK_SINGLE;
    CableLayout layout = survey.mode == MEASURE_ROLL_ALONG ? real_survey::RollAlong(kTraces, kRollStep, 2, 2)
                                                           : CableLayout(real_survey::kKitChannels);
    layout.MeasureMode = survey.mode;
    layout.NrOfActiveTraces = survey.mode == MEASURE_OPTIMUM_OFFSET ? kGeophones : kTraces;
    real_survey::WriteSettings(quarlo_, setup, layout, [&](wxFileConfig& settings) {
      settings.Write("/System/RecordNumber", static_cast<long>(survey.number));
    });
    for (const char* name : survey.before) quarlo_test::WriteBytes(quarlo_.work + "/" + name, kAnotherDay);
    fs::create_directories(quarlo_.root + "/field");
    quarlo_test::WriteBytes(quarlo_.root + "/field/DAT_0008.sg2", kAnotherDay);
    quarlo_test::WriteBytes(quarlo_.root + "/field/DAT_0009.SG2", kAnotherDay);
    ASSERT_TRUE(real_survey::StartKit(quarlo_, truth_)) << quarlo_.Error();
    ASSERT_TRUE(quarlo_.Start()) << quarlo_.Error();
    main_ = quarlo_.MainWindow();
    // F2: the survey of the layout, without the dialog.
    ASSERT_TRUE(quarlo_.Keys(main_, "F2"));
    ASSERT_TRUE(real_survey::Shows(quarlo_, StateShown::NoData)) << real_survey::Seen(quarlo_);
  }

  std::string Seen() { return real_survey::Seen(quarlo_); }

  // Only the main window shows: no question, no box.
  void NoBox() {
    for (unsigned long window : quarlo_.Windows()) {
      if (window != main_) ADD_FAILURE() << "a window is open: \"" << quarlo_.Title(window) << "\"";
    }
  }

  // Waits until the window says `state`, or a box has come up (a failure).
  void AwaitState(StateShown state) {
    const bool shown = Eventually(
        [&] { return quarlo_test::ShownState(main_) == state || quarlo_.Windows().size() > 1; }, 30000, 50);
    NoBox();
    ASSERT_TRUE(shown && quarlo_test::ShownState(main_) == state)
        << "expected " << quarlo_test::StateShownName(state) << "; " << Seen();
  }

  // A save by the key `key` in NOT_ARMED that leaves the record in memory (Ctrl+S): done when the
  // file holds the record's traces.
  void SaveKeepingTheData(const std::string& key, const std::string& path, unsigned traces) {
    ASSERT_TRUE(quarlo_.Keys(main_, key)) << Seen();
    ASSERT_TRUE(real_survey::ReadWhenWritten(path, traces, 30000)) << Seen() << quarlo_.Output();
    ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo_)) << Seen();
    ASSERT_NO_FATAL_FAILURE(AwaitState(StateShown::DataInMemory));
  }

  void Step(const std::string& step, const std::string& path, unsigned traces, std::vector<int>* shots) {
    SCOPED_TRACE(step);
    if (step == "shot") {
      ASSERT_TRUE(quarlo_.Keys(main_, "F2")) << Seen();
      const int shot = real_survey::FireWhenArmed(quarlo_);
      ASSERT_GT(shot, 0) << quarlo_.Output();
      shots->push_back(shot);
      // Stacked: the data in memory, or a new record once the stack saved itself.
      ASSERT_TRUE(Eventually(
          [&] {
            const StateShown shown = quarlo_test::ShownState(main_);
            return shown == StateShown::DataInMemory || shown == StateShown::NoData;
          },
          30000, 50))
          << Seen();
    } else if (step == "arm") {
      ASSERT_TRUE(quarlo_.Keys(main_, "F2")) << Seen();
      ASSERT_NO_FATAL_FAILURE(AwaitState(StateShown::Armed));
    } else if (step == "ctrl+s" && quarlo_test::ShownState(main_) == StateShown::DataInMemory) {
      ASSERT_NO_FATAL_FAILURE(SaveKeepingTheData("ctrl+s", path, traces));
    } else if (step == "ctrl+s" || step == "F3") {
      // What follows waits for what the key does.
      ASSERT_TRUE(quarlo_.Keys(main_, step)) << Seen();
    } else if (step == "cancel") {
      ASSERT_TRUE(quarlo_.Keys(main_, "shift+ctrl+s")) << Seen();
      const unsigned long dialog = quarlo_.WaitForWindow("Save As", 30000);
      ASSERT_NE(dialog, 0u) << Seen();
      ASSERT_TRUE(quarlo_.Keys(dialog, "Escape")) << Seen();
      ASSERT_TRUE(quarlo_.WaitForWindowGone(dialog)) << Seen();
      ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo_)) << Seen();
      // The data stay in memory, with no word of a failure.
      ASSERT_NO_FATAL_FAILURE(AwaitState(StateShown::DataInMemory));
    } else if (step.rfind("number=", 0) == 0) {
      ASSERT_TRUE(quarlo_.Keys(main_, "ctrl+9")) << Seen();
      const unsigned long dialog = quarlo_.WaitForWindow("Preferences", 30000);
      ASSERT_NE(dialog, 0u) << Seen();
      // The next record number, the General page's first entry, has the focus.
      ASSERT_TRUE(quarlo_.Keys(dialog, "ctrl+a")) << Seen();
      ASSERT_TRUE(quarlo_.Type(step.substr(7)));
      ASSERT_TRUE(quarlo_.Press("Return"));
      ASSERT_TRUE(quarlo_.WaitForWindowGone(dialog)) << Seen();
      ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo_)) << Seen();
    } else if (step.rfind("folder=", 0) == 0) {
      ASSERT_TRUE(quarlo_.Keys(main_, "alt+f")) << Seen();
      ASSERT_TRUE(quarlo_.Press("w"));
      const unsigned long dialog = quarlo_.WaitForWindow("Change working directory", 30000);
      ASSERT_NE(dialog, 0u) << Seen();
      ASSERT_TRUE(quarlo_.Keys(dialog, "ctrl+l")) << Seen();
      ASSERT_TRUE(quarlo_.Type(quarlo_.root + "/" + step.substr(7)));
      ASSERT_TRUE(quarlo_.Press("Return"));
      ASSERT_TRUE(quarlo_.WaitForWindowGone(dialog)) << Seen();
      ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo_)) << Seen();
    } else {
      FAIL() << "no such step";
    }
  }

  // Every trace of `saved` holds the stack of the shots `row` names for it, on its own channel.
  void ExpectShots(const SeismicRecord& saved, const Row& row, const std::vector<int>& shots) {
    for (unsigned k = 0; k < saved.Traces->GetCount(); ++k) {
      SCOPED_TRACE("trace " + std::to_string(k + 1));
      const Trace& t = *saved.Traces->Item(k);
      const int channel = row.firstChannel + static_cast<int>(k);
      EXPECT_EQ(t.MapItem.channel, channel);
      std::vector<int> stacked = shots;
      if (!row.traces.empty()) {
        stacked.clear();
        if (k < row.traces.size()) {
          for (int index : row.traces[k]) stacked.push_back(shots.at(static_cast<size_t>(index)));
        }
      }
      EXPECT_EQ(t.StackCount, stacked.size());
      if (stacked.empty()) continue;
      ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples));
      std::vector<real_truth::ShotTruth> truth(stacked.size());
      for (size_t s = 0; s < stacked.size(); ++s) {
        ASSERT_TRUE(real_truth::ReadShotTruth(truth_, stacked[s], &truth[s])) << stacked[s];
      }
      double own = 0;
      EXPECT_EQ(real_truth::BestChannel(t, truth, kInterval, channel, &own), channel);
      // Within the noise of the stacked shots (100 to 300 counts each).
      EXPECT_LT(own, 450.0 * std::sqrt(static_cast<double>(stacked.size())));
    }
  }

  void Run(const Row& row) {
    const std::string path = quarlo_.root + "/" + row.folder + "/" + RecordName(row.file);
    const unsigned traces = GetParam().mode == MEASURE_OPTIMUM_OFFSET ? kGeophones : kTraces;
    const auto before = Files(quarlo_.root);
    std::vector<int> shots;
    std::istringstream keys(row.keys);
    for (std::string step; keys >> step;) {
      ASSERT_NO_FATAL_FAILURE(Step(step, path, traces, &shots));
    }
    // The record's last save has been taken: a new record waits.
    ASSERT_NO_FATAL_FAILURE(AwaitState(StateShown::NoData));
    const auto saved = real_survey::ReadWhenWritten(path, traces, 30000);
    ASSERT_TRUE(saved) << path << " is not a record of " << traces << " traces; " << Seen();
    ExpectShots(*saved, row, shots);
    // No other file was written or changed.
    auto after = Files(quarlo_.root);
    after.erase(path);
    auto untouched = before;
    untouched.erase(path);
    EXPECT_EQ(after, untouched);
  }

  RealQuarlo quarlo_{"real_record_saves"};
  fs::path truth_;
  unsigned long main_ = 0;
};

TEST_P(RealRecordSaves, EveryRecordIsSavedUnderItsOwnNumberWithoutAQuestion) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Row& row : GetParam().rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Run(row));
  }
  ASSERT_TRUE(quarlo_.Close(main_));
  EXPECT_EQ(quarlo_.Wait(20000), 0) << quarlo_.Output();
}

// An optimum-offset record: a shot on the first trace saved with Ctrl+S, F3 moving on from each
// trace after its shot, and two shots on the last, whose stack saves the record.
std::string OptimumKeys() {
  std::string keys = "shot ctrl+s F3";
  for (int k = 1; k < kGeophones - 1; ++k) keys += " shot F3";
  return keys + " shot shot";
}

std::vector<std::vector<int>> OptimumTraces() {
  std::vector<std::vector<int>> traces;
  for (int k = 0; k < kGeophones - 1; ++k) traces.push_back({k});
  traces.push_back({kGeophones - 1, kGeophones});
  return traces;
}

// clang-format off
const Survey kSurveys[] = {
    {"standard", MEASURE_STANDARD, 3, 1, {"DAT_0001.sg2"}, {
        {"a folder holding the next number's file at start", "shot F3", "work", 2, {}},
        {"Ctrl+S, then F3 at once", "shot ctrl+s F3", "work", 3, {}},
        {"Ctrl+S, a shot more, F3", "shot ctrl+s shot F3", "work", 4, {}},
        {"Ctrl+S, then the stack's own save", "shot ctrl+s shot shot", "work", 5, {}},
        {"Ctrl+S while armed does what F3 does", "shot arm ctrl+s", "work", 6, {}},
        {"Save As closed with Escape, then F3", "shot cancel F3", "work", 7, {}},
        {"Change working directory to a folder holding the next numbers", "folder=field shot F3", "field", 10,
         {}},
    }},
    {"rollalong", MEASURE_ROLL_ALONG, 3, 5, {"DAT_0001.sg2", "DAT_0002.SG2"}, {
        {"Preferences' number set back onto the files of another day", "number=1 shot F3", "work", 3, {}},
        {"Ctrl+S, a shot more, F3", "shot ctrl+s shot F3", "work", 4, {}, 1 + kRollStep},
        {"Ctrl+S, then the stack's own save", "shot ctrl+s shot shot", "work", 5, {}, 1 + 2 * kRollStep},
    }},
    {"optimum", MEASURE_OPTIMUM_OFFSET, 2, 1, {}, {
        {"Ctrl+S, F3 on to the last trace, then its stack's own save", OptimumKeys(), "work", 1,
         OptimumTraces()},
    }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Surveys, RealRecordSaves, testing::ValuesIn(kSurveys),
                         [](const testing::TestParamInfo<Survey>& info) { return std::string(info.param.name); });

}  // namespace
