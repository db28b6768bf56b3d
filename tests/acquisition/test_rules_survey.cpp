// The survey types other than the standard one, run through the acquisition cycle without a
// display (harness window, fake driver, keys through the key handler): the common-offset project
// whose shots become trace files in a temporary project folder, the optimum-offset record that
// collects one trace per stack, and the roll-along step after a save. Each shot of the fake
// carries its number in its samples, so a stored trace tells which shots were stacked into it.
#include <wx/defs.h>

#include <wx/config.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionEvtHandler.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/RecordNumbers.h"
#include "acquisition/RollAlongRules.h"
#include "acquisition/support/CycleHarness.h"
#include "records/SystemConfig.h"
#include "records/Uuid.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using namespace acq_test;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Strings = std::vector<std::string>;

namespace {

// Sample j of channel c (from 0) in shot `shot` (from 1).
double ShotSample(int shot, int c, int j) { return shot * 100000.0 + (c + 1) * 100.0 + j % 50; }

enum Mods { kNone = 0, kCtrl = 1, kShift = 2 };

class SurveyCycle : public CycleHarness {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    NotifyThread::SetPollInterval(2);
    CycleHarness::SetUp();
    channels_ = SystemConfig::GetInstance()->NumberOfChannels;
    Configure([this](Script& s) {
      s.trigAfterPolls = 0;
      s.samplingPolls = 0;
      s.sample = [this](int c, int j) {
        if (c == 0 && j == 0) ++transfers;
        return static_cast<int>(ShotSample(transfers, c, j));
      };
    });
  }
  void TearDown() override {
    keys.reset();
    CycleHarness::TearDown();
    NotifyThread::SetPollInterval(20);
    SystemConfig::GetInstance()->NumberOfChannels = channels_;
    SystemConfig::GetInstance()->SetGeophoneChannels(0);
  }

  void Open() {
    keys.reset();
    OpenWindow();
    keys = std::make_unique<AcquisitionEvtHandler>(machine.get());
  }
  void Press(int key, int mods = kNone) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetControlDown((mods & kCtrl) != 0);
    event.SetShiftDown((mods & kShift) != 0);
    keys->ProcessEvent(event);
  }
  // The machine in `state` with `shots` transfers done, and nothing queued left.
  bool Reach(int state, int shots, int timeoutMs = 5000) {
    const bool reached =
        RunUntil([&] { return transfers.load() == shots && machine->GetStateId() == state; }, timeoutMs);
    Pump(20);
    return reached && machine->GetStateId() == state;
  }
  // F2 and one shot stacked (single stacking): the machine waits in NOT_ARMED.
  void Shoot() {
    const int before = transfers.load();
    Press(WXK_F2);
    ASSERT_TRUE(Reach(NOT_ARMED, before + 1)) << machine->GetStateName();
  }
  // F3 (or another save key) from NOT_ARMED, until the machine rests in `state`.
  void Save(int key = WXK_F3, int mods = kNone, int state = IDLE) {
    Press(key, mods);
    ASSERT_TRUE(RunUntil([&] { return machine->GetStateId() == state; })) << machine->GetStateName();
    Pump(20);
  }
  size_t Count(const std::vector<int>& ids, int id) const {
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
  }
  Strings Boxes() const {
    Strings boxes;
    for (const HarnessPrompt::Box& box : prompt.boxes) boxes.push_back(box.caption + "|" + box.text);
    return boxes;
  }

  std::atomic<int> transfers{0};
  std::unique_ptr<AcquisitionEvtHandler> keys;

 private:
  int channels_ = 0;
};

// A common-offset project of `active` traces per shot in a fresh trace-files folder: receivers
// 2 m apart, the source 1 m before the first, everything moving 2 x `active` m per shot.
class CommonOffset : public SurveyCycle {
 protected:
  static constexpr unsigned kActive = 10;

  void SetUp() override {
    SurveyCycle::SetUp();
    setup.StackingMode = STACK_SINGLE;
    dir = quarlo_test::MakeTempDir("common-offset");
    uuid = Uuid::Generate();
    layout.MeasureMode = MEASURE_COMMON_OFFSET;
    layout.NrOfActiveTraces = kActive;
    for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(2.0 * k, 0, 0);
    layout.SourceLocation = Location(-1, 0, 0);
    layout.SourceMoveup = Location(2.0 * kActive, 0, 0);
    layout.ReceiverMoveup = Location(2.0 * kActive, 0, 0);
    TraceArray& traces = *record->Traces;
    traces.TraceFilesDirectory = wxString::FromUTF8(dir);
    traces.TraceFileCount = 0;
    traces.ProjectUuid = &uuid;
  }

  TraceArray& Window() const { return *record->Traces; }
  std::string PathOf(unsigned number) const {
    char name[32];
    std::snprintf(name, sizeof name, "/TRACE_%05u.trc", number);
    return dir + name;
  }
  // The trace files of the folder, by number.
  std::vector<unsigned> Stored() const {
    std::vector<unsigned> numbers;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.size() == 15 && name.rfind("TRACE_", 0) == 0 &&
          name.substr(11) == ".trc") {
        numbers.push_back(static_cast<unsigned>(std::stoul(name.substr(6, 5))));
      }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  // The rows of trace_info.txt after its three heading lines, by their trace number.
  std::vector<unsigned> InfoRows() const {
    std::ifstream in(dir + "/trace_info.txt");
    std::vector<unsigned> rows;
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
      if (i >= 3) rows.push_back(static_cast<unsigned>(std::stoul(line.substr(0, 8))));
    }
    return rows;
  }
  std::unique_ptr<Trace> ReadStored(unsigned number) {
    auto trace = std::make_unique<Trace>(&Window(), -1, 0);
    EXPECT_FALSE(IsErrorStatus(trace->ReadTraceFile(Window().TraceFilesDirectory, number, record.get()))) << number;
    return trace;
  }
  static std::vector<unsigned> Range(unsigned first, unsigned last) {
    std::vector<unsigned> numbers;
    for (unsigned n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
  }
  // Indices of the window's active traces.
  std::vector<unsigned> Active() const {
    std::vector<unsigned> active;
    for (unsigned i = 0; i < Window().GetCount(); ++i) {
      if (Window().Item(i)->MapItem.stack) active.push_back(i);
    }
    return active;
  }
  // The window's trace numbers.
  std::vector<unsigned> Numbers() const {
    std::vector<unsigned> numbers;
    for (unsigned i = 0; i < Window().GetCount(); ++i) numbers.push_back(Window().Item(i)->Number);
    return numbers;
  }
  // The traces at `first` onwards are the next position: numbered from `number`, active, with
  // trace-map item k's channel and receiver k of the layout as it stands, and empty.
  void ExpectPrepared(unsigned first, unsigned number) {
    for (unsigned k = 0; k < kActive; ++k) {
      const Trace& t = *Window().Item(first + k);
      EXPECT_EQ(t.Number, number + k) << k;
      EXPECT_TRUE(t.MapItem.stack) << k;
      EXPECT_EQ(t.MapItem.channel, layout.TraceMap[k].channel) << k;
      EXPECT_EQ(t.ReceiverLocation, layout.Receivers[k]) << k;
      EXPECT_EQ(t.SourceLocation, layout.SourceLocation) << k;
      EXPECT_EQ(t.StackCount, 0u) << k;
    }
  }
  // Stored trace `number` holds shot `shot` of the channel at position k, written with `source`.
  void ExpectStored(unsigned number, int shot, unsigned k, const Location& source) {
    const auto t = ReadStored(number);
    ASSERT_EQ(t->Samples.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(t->Samples[7], ShotSample(shot, static_cast<int>(layout.TraceMap[k].channel) - 1, 7)) << number;
    EXPECT_EQ(t->StackCount, 1u) << number;
    EXPECT_EQ(t->SourceLocation, source) << number;
  }

  std::string dir;
  Uuid uuid;
};

}  // namespace

TEST_F(CommonOffset, TheFirstArmOfANewProjectGivesTheActiveTracesTheLayoutAndReadsNothing) {
  Open();
  EXPECT_TRUE(log.Contains("Creating CommonOffsetRules"));
  EXPECT_TRUE(log.Contains("CommonOffsetRules::Pre_Init(), initializing"));
  // The receivers of the layout move before the arm: the arm gives the active traces the layout
  // as it is then.
  for (Location& r : layout.Receivers) r = r + Location(0, 5, 0);
  window.refreshViews = 0;
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  EXPECT_EQ(window.refreshViews, 1) << "the views are refreshed at once, not queued";
  EXPECT_EQ(Numbers(), Range(1, kTraces));
  EXPECT_EQ(Active(), Range(0, kActive - 1));
  for (unsigned k = 0; k < kActive; ++k) {
    const Trace& t = *Window().Item(k);
    EXPECT_EQ(t.ReceiverLocation, layout.Receivers[k]) << k;
    EXPECT_EQ(t.MapItem.channel, static_cast<int>(k) + 1) << k;
    EXPECT_EQ(t.StackCount, 1u) << k;
    EXPECT_EQ(t.Samples[7], ShotSample(1, static_cast<int>(k), 7)) << k;
  }
  for (unsigned i = kActive; i < kTraces; ++i) EXPECT_EQ(Window().Item(i)->StackCount, 0u) << i;
  EXPECT_TRUE(Stored().empty());
  EXPECT_FALSE(fs::exists(dir + "/trace_info.txt"));
}

TEST_F(CommonOffset, ASaveStoresTheActiveTracesMovesTheLayoutAndPreparesTheNextPosition) {
  Open();
  Shoot();
  const Location source = layout.SourceLocation;
  const std::vector<Location> receivers = layout.Receivers;
  window.events.clear();
  window.commands.clear();
  Save();

  EXPECT_EQ(Stored(), Range(1, kActive));
  EXPECT_EQ(InfoRows(), Range(1, kActive));
  EXPECT_EQ(Window().TraceFileCount, static_cast<int32_t>(kActive));
  for (unsigned k = 0; k < kActive; ++k) {
    EXPECT_FALSE(Window().Item(k)->MapItem.stack) << k;
    EXPECT_TRUE(Window().Item(k)->FromFile) << k;
    ExpectStored(k + 1, 1, k, source);
  }
  EXPECT_EQ(layout.SourceLocation, source + layout.SourceMoveup);
  EXPECT_EQ(layout.Receivers[0], receivers[0] + layout.ReceiverMoveup);
  ExpectPrepared(kActive, kActive + 1);
  EXPECT_EQ(Active(), Range(kActive, 2 * kActive - 1));

  const std::vector<int> events = window.EventIds();
  EXPECT_EQ(Count(events, EVENT_TRACES_STORED), 1u);
  EXPECT_EQ(Count(events, EVENT_SAVED), 1u);
  EXPECT_EQ(Count(window.CommandIds(), wxID_SAVE), 0u) << "the project file is never written over";
  EXPECT_TRUE(window.savedFiles.empty());
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_FALSE(record->Modified);
  EXPECT_TRUE(log.Contains("CommonOffsetRules::Pre_Init(), already initalized"));
  EXPECT_TRUE(log.Contains("Trace 10 stored to file and stack is turned off"));

  // The next shot lands in the prepared traces and is stored after the first.
  Shoot();
  Save();
  EXPECT_EQ(Stored(), Range(1, 2 * kActive));
  for (unsigned k = 0; k < kActive; ++k) ExpectStored(kActive + 1 + k, 2, k, source + layout.SourceMoveup);
}

TEST_F(CommonOffset, ATraceThatCannotBeWrittenStaysActiveAndIsStoredWithItsShotOnTheNextSave) {
  Open();
  Shoot();
  const Location source = layout.SourceLocation;
  // A folder where trace 3's file belongs: the file cannot be put there.
  fs::create_directory(PathOf(3));
  Save(WXK_F3, kNone, NOT_ARMED);
  // The operator is told which file failed, in one box.
  EXPECT_EQ(Boxes(), (Strings{"Storing traces failed|Trace file\n" + PathOf(3) +
                              "\ncould not be written.\n\nThe shot stays in memory."}));
  EXPECT_TRUE(log.Contains("Writing trace 3 to file failed"));
  std::vector<unsigned> others = Range(1, kActive);
  others.erase(others.begin() + 2);
  EXPECT_EQ(Stored(), others);
  EXPECT_EQ(Active(), (std::vector<unsigned>{2}));
  EXPECT_EQ(Window().Item(2)->StackCount, 1u);
  EXPECT_EQ(layout.SourceLocation, source) << "the layout stays at the shot until every trace is stored";
  EXPECT_EQ(Count(window.CommandIds(), wxID_SAVE), 0u);

  fs::remove(PathOf(3));
  Save();
  EXPECT_EQ(Stored(), Range(1, kActive));
  ExpectStored(3, 1, 2, source);
  EXPECT_EQ(layout.SourceLocation, source + layout.SourceMoveup) << "moved once";
  ExpectPrepared(kActive, kActive + 1);
}

TEST_F(CommonOffset, TheWindowPagesForwardWhenFewerThanTheActiveTracesFollowTheNewestStored) {
  Open();
  for (int shot = 1; shot <= 2; ++shot) {
    Shoot();
    Save();
  }
  // 20 stored; only 4 traces follow the newest, and they are the next position's first four.
  EXPECT_EQ(Numbers(), Range(1, kTraces));
  EXPECT_EQ(Active(), Range(20, 23));
  Shoot();
  // Paged by six: traces 7 to 30, the active ones 21 to 30 in the last ten slots.
  EXPECT_EQ(Numbers(), Range(7, 30));
  EXPECT_EQ(Active(), Range(kTraces - kActive, kTraces - 1));
  for (unsigned k = 0; k < kActive; ++k) {
    const Trace& t = *Window().Item(kTraces - kActive + k);
    EXPECT_EQ(t.MapItem.channel, static_cast<int>(k) + 1) << k;
    EXPECT_EQ(t.Samples[7], ShotSample(3, static_cast<int>(k), 7)) << k;
  }
  // The stored traces moved with the window.
  EXPECT_EQ(Window().Item(0)->Samples[7], ShotSample(1, 6, 7));
  Save();
  EXPECT_EQ(Stored(), Range(1, 30));
  ExpectStored(30, 3, kActive - 1, layout.SourceLocation - layout.SourceMoveup);
}

TEST_F(CommonOffset, AnEarlierPositionIsShotAgainAndTheLayoutReturnsToTheNewest) {
  Open();
  const Location first = layout.SourceLocation;
  const std::vector<Location> firstReceivers = layout.Receivers;
  Shoot();
  Save();
  const Location next = layout.SourceLocation;
  const std::vector<Location> nextReceivers = layout.Receivers;

  window.refreshViews = 0;
  machine->PostEvent(EVT_ACQ_COMMAND, EVENT_SELECT_POSITION, 1);  // the main window's Replace trace command
  Pump(20);
  EXPECT_EQ(window.refreshViews, 1);
  EXPECT_EQ(record->SelectedPosition, 1);
  EXPECT_EQ(Active(), Range(0, kActive - 1));
  EXPECT_EQ(Window().Item(0)->StackCount, 0u) << "cleared for the new shot";
  EXPECT_EQ(layout.SourceLocation, first);
  EXPECT_EQ(layout.Receivers[3], firstReceivers[3]);

  Shoot();
  EXPECT_EQ(Window().Item(0)->Samples[7], ShotSample(2, 0, 7));
  Save();
  EXPECT_EQ(Stored(), Range(1, kActive));
  EXPECT_EQ(InfoRows(), Range(1, kActive)) << "the rows were updated, not added";
  EXPECT_TRUE(fs::exists(PathOf(1) + ".bak"));
  ExpectStored(1, 2, 0, first);
  // Reloaded from the newest stored traces and moved up once: where the second shot belongs.
  EXPECT_EQ(record->SelectedPosition, 0);
  EXPECT_EQ(layout.SourceLocation, next);
  EXPECT_EQ(layout.Receivers[3], nextReceivers[3]);
  ExpectPrepared(kActive, kActive + 1);

  // The last trace's number, or a number outside the window: nothing changes but the position.
  for (const int b : {kTraces, 500}) {
    const std::vector<unsigned> active = Active();
    machine->PostEvent(EVT_ACQ_COMMAND, EVENT_SELECT_POSITION, b);
    Pump(20);
    EXPECT_EQ(record->SelectedPosition, b);
    EXPECT_EQ(Active(), active) << b;
  }
}

TEST_F(CommonOffset, EverySaveKeyAndStopAndSaveStoreTheTracesAndNeverWriteTheProjectFile) {
  struct Case {
    const char* name;
    std::function<void()> save;
    size_t exports;  // project exports asked of the main window (wxID_SAVEAS)
  };
  const Case cases[] = {
      {"Ctrl+F3", [&] { Save(WXK_F3, kCtrl); }, 0},
      {"stop and save", [&] {
         machine->PostEvent(EVENT_STOP_AND_SAVE);
         ASSERT_TRUE(RunUntil([&] { return !Stored().empty() && machine->GetStateId() == IDLE; }));
       }, 0},
      {"Shift+F3", [&] { Save(WXK_F3, kShift); }, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    for (const unsigned n : Stored()) fs::remove(PathOf(n));
    fs::remove(dir + "/trace_info.txt");
    FreshRecord();
    record->Traces->TraceFilesDirectory = wxString::FromUTF8(dir);
    record->Traces->ProjectUuid = &uuid;
    window.commands.clear();
    window.savedFiles.clear();
    transfers = 0;
    Open();
    Shoot();
    tc.save();
    EXPECT_EQ(Stored(), Range(1, kActive));
    EXPECT_EQ(Count(window.CommandIds(), wxID_SAVE), 0u);
    EXPECT_EQ(Count(window.CommandIds(), wxID_SAVEAS), tc.exports);
    EXPECT_EQ(window.savedFiles.size(), tc.exports);
    EXPECT_EQ(machine->GetStateId(), IDLE);
  }
}

TEST_F(CommonOffset, ATraceFolderThatHasGoneIsMadeAgainAndTheShotStored) {
  Open();
  Shoot();
  Save();
  ASSERT_EQ(Stored(), Range(1, kActive));
  // The folder is deleted (or the card was out): the next shot goes into a new one, numbered on.
  fs::remove_all(dir);
  Shoot();
  Save();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Stored(), Range(kActive + 1, 2 * kActive));
  EXPECT_EQ(InfoRows(), Range(kActive + 1, 2 * kActive));
  ExpectStored(kActive + 1, 2, 0, layout.SourceLocation - layout.SourceMoveup);
  EXPECT_TRUE(log.Contains("Trace folder " + dir + " was missing: made again"));
}

TEST_F(CommonOffset, ATraceFolderThatCannotBeMadeIsNamedWithItsCauseAndTheShotKept) {
  Open();
  Shoot();
  const Location source = layout.SourceLocation;
  // A file where the folder belongs: the folder cannot be made.
  fs::remove_all(dir);
  quarlo_test::WriteBytes(dir, "not a folder");
  Save(WXK_F3, kNone, NOT_ARMED);
  EXPECT_EQ(Boxes(), (Strings{"Storing traces failed|The trace folder\n" + dir +
                              "\nis missing and cannot be made:\n" + std::strerror(EEXIST) +
                              "\n\nThe shot stays in memory."}));
  EXPECT_EQ(Active(), Range(0, kActive - 1));
  for (unsigned k = 0; k < kActive; ++k) EXPECT_EQ(Window().Item(k)->StackCount, 1u) << k;
  EXPECT_EQ(layout.SourceLocation, source);
  // The folder's place is free again: the same shot is stored.
  fs::remove(dir);
  fs::create_directory(dir);
  Save();
  EXPECT_EQ(Stored(), Range(1, kActive));
  ExpectStored(1, 1, 0, source);

  // A project folder that has gone is not made up again: only the trace folder itself is made.
  Shoot();
  const std::string parent = quarlo_test::MakeTempDir("common-offset-parent");
  const std::string nested = parent + "/project/traces";
  Window().TraceFilesDirectory = wxString::FromUTF8(nested);
  prompt.boxes.clear();
  Save(WXK_F3, kNone, NOT_ARMED);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find(nested + "\nis missing and cannot be made:\n" + std::strerror(ENOENT)),
            std::string::npos);
  EXPECT_FALSE(fs::exists(parent + "/project"));
}

TEST_F(CommonOffset, NoTraceFileIsArmedForOrStoredPastTheProjectsLimit) {
  const unsigned limit = 0x3FFF;
  Open();
  Window().TraceFileCount = static_cast<int32_t>(limit - kActive);
  // The last position that fits is shot and stored.
  Shoot();
  ASSERT_EQ(Numbers()[Active().back()], limit);
  // A trace numbered past the limit (however it got there) is never written: nothing is.
  Window().Item(Active().back())->Number = limit + 1;
  Save(WXK_F3, kNone, NOT_ARMED);
  const std::string full = "Project Max Number of Traces Reached|The project holds 16373 trace "
                           "files; one project can hold no more than 16383.\nPlease start a new "
                           "project.";
  EXPECT_EQ(Boxes(), (Strings{full}));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Active().size(), kActive);
  Window().Item(Active().back())->Number = limit;
  Save();
  EXPECT_EQ(Stored(), Range(limit - kActive + 1, limit));
  EXPECT_EQ(Window().TraceFileCount, static_cast<int32_t>(limit));

  // The project is full: F2 is refused with the message, no shot is taken.
  prompt.boxes.clear();
  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }));
  Pump(30);
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_EQ(transfers.load(), 1);
  EXPECT_EQ(Boxes(), Strings{"Project Max Number of Traces Reached|The project holds 16383 trace "
                             "files; one project can hold no more than 16383.\nPlease start a "
                             "new project."});
  EXPECT_EQ(Stored(), Range(limit - kActive + 1, limit));
}

TEST_F(CommonOffset, ARefusedSetUpRefusesTheArmAndTheNextArmTakesTheRecordsOwn) {
  Open();
  // The noise monitor's short set-up still on the boards, and the record's own refused.
  Configure([](Script& s) {
    s.sampleCount = 512;
    s.setupAccepted = false;
  });
  fake_kestrane::ClearCalls();
  Press(WXK_F2);
  Pump(300);
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_EQ(transfers.load(), 0);
  EXPECT_TRUE(fake_kestrane::CallsNamed("setArmState").empty() ||
              fake_kestrane::CallsNamed("setArmState") == Strings{"setArmState(0)"});
  EXPECT_TRUE(log.Contains("Calling Setup() to set up hardware properties failed"));
  EXPECT_TRUE(log.Contains("ARM: failed!"));
  EXPECT_EQ(Numbers(), Range(1, kTraces));
  for (unsigned i = 0; i < kTraces; ++i) EXPECT_EQ(Window().Item(i)->StackCount, 0u) << i;

  Configure([](Script& s) { s.setupAccepted = true; });
  Shoot();
  for (unsigned k = 0; k < kActive; ++k) {
    const Trace& t = *Window().Item(k);
    ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(t.Samples[7], ShotSample(1, static_cast<int>(k), 7)) << k;
    EXPECT_EQ(t.Samples[kSamples - 1], ShotSample(1, static_cast<int>(k), kSamples - 1)) << k;
  }
}

TEST_F(CommonOffset, AnExportThatFailsAfterTheTracesWereStoredLeavesNothingForF3ToStoreAgain) {
  struct Case {
    const char* name;
    StatusCode answer;
    const char* box;
  };
  // The operator's own cancel is no failure: no box.
  const Case cases[] = {{"export cancelled", WARN_SAVE_CANCELLED, nullptr},
                        {"export failed", ERR_FILE_OPEN, "Saving data failed."}};
  Open();
  const Location source = layout.SourceLocation;
  for (unsigned n = 0; n < 2; ++n) {
    const Case& tc = cases[n];
    SCOPED_TRACE(tc.name);
    Shoot();
    window.saveAnswers = {tc.answer};
    prompt.boxes.clear();
    Save(WXK_F3, kShift);
    if (tc.box) {
      ASSERT_EQ(prompt.boxes.size(), 1u);
      EXPECT_EQ(prompt.boxes.back().text, tc.box);
    } else {
      EXPECT_TRUE(prompt.boxes.empty());
    }
    EXPECT_FALSE(record->Modified);
    const unsigned stored = (n + 1) * kActive;
    EXPECT_EQ(Stored(), Range(1, stored));
    // F3 now finds nothing in memory: no file, no row, no second move of the layout.
    Press(WXK_F3);
    Pump(50);
    EXPECT_EQ(machine->GetStateId(), IDLE);
    EXPECT_EQ(Stored(), Range(1, stored));
    EXPECT_EQ(InfoRows(), Range(1, stored));
    EXPECT_EQ(layout.SourceLocation, source + static_cast<double>(n + 1) * layout.SourceMoveup);
    for (unsigned k = 0; k < kActive; ++k) {
      ExpectStored(n * kActive + 1 + k, static_cast<int>(n) + 1, k,
                   source + static_cast<double>(n) * layout.SourceMoveup);
    }
  }
  // A trace with no shot is never stored, whoever asks; the refusal says why.
  prompt.boxes.clear();
  EXPECT_FALSE(rules->Pre_Save());
  EXPECT_EQ(Boxes(), (Strings{"Save refused|No active trace holds a shot yet: nothing is stored."
                              "\n\nThe next shot is recorded on the active traces."}));
  EXPECT_EQ(Stored(), Range(1, 2 * kActive));
  EXPECT_EQ(layout.SourceLocation, source + 2.0 * layout.SourceMoveup);
}

TEST_F(CommonOffset, F3WithNothingInMemoryStoresNothing) {
  Open();
  const Location source = layout.SourceLocation;
  Press(WXK_F3);
  Pump(30);
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(layout.SourceLocation, source);
  EXPECT_FALSE(log.Contains("CommonOffsetRules::Pre_Save()"));
}

TEST_F(SurveyCycle, OptimumOffsetStacksEveryTraceInTurnAndSavesAfterTheLast) {
  SystemConfig::GetInstance()->NumberOfChannels = 3;
  SystemConfig::GetInstance()->SetGeophoneChannels(3);  // three geophones, no trigger board
  layout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  setup.NoOfStacks = 2;
  setup.StackingMode = STACK_AUTO;
  Open();
  EXPECT_TRUE(log.Contains("Creating OptimumOffsetRules"));
  ASSERT_EQ(record->Traces->GetCount(), 3u);
  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 10000));
  Pump(50);
  EXPECT_EQ(transfers.load(), 6);
  EXPECT_EQ(log.Count("OptimumOffsetRules::Pre_Save()"), 3u);
  EXPECT_EQ(Count(window.CommandIds(), wxID_SAVE), 1u) << "only the request on the last trace saves";
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Traces->GetCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    const Trace& t = *saved->Traces->Item(i);
    EXPECT_EQ(t.StackCount, 2u) << i;
    const int c = t.MapItem.channel - 1;
    const int shot = 2 * static_cast<int>(i) + 1;
    EXPECT_EQ(t.Samples[7], ShotSample(shot, c, 7) + ShotSample(shot + 1, c, 7)) << i;
  }
}

TEST_F(SurveyCycle, OptimumOffsetKeepsTheLastTraceActiveUntilItsRecordIsWritten) {
  SystemConfig::GetInstance()->NumberOfChannels = 3;
  SystemConfig::GetInstance()->SetGeophoneChannels(3);  // three geophones, no trigger board
  layout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  setup.StackingMode = STACK_SINGLE;
  Open();
  const auto activeTrace = [&] {
    std::vector<unsigned> active;
    for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
      if (record->Traces->Item(i)->MapItem.stack) active.push_back(i);
    }
    return active;
  };
  Shoot();
  Save(WXK_F3, kNone, NOT_ARMED);
  EXPECT_EQ(activeTrace(), (std::vector<unsigned>{1}));
  EXPECT_TRUE(Boxes().empty()) << "moving on to the next trace is no refusal";
  // Trace 2 holds no shot yet: F3 again does not move past it, and one box says why.
  Save(WXK_F3, kNone, NOT_ARMED);
  EXPECT_EQ(activeTrace(), (std::vector<unsigned>{1}));
  EXPECT_EQ(Boxes(), (Strings{"Save refused|Trace 2 holds no shot yet.\n\nIt stays the active trace: "
                              "the next shot is recorded on it."}));
  ASSERT_FALSE(prompt.boxes.empty());
  EXPECT_EQ(prompt.boxes[0].icon, PromptIcon::Warning);
  prompt.boxes.clear();
  Shoot();
  Save(WXK_F3, kNone, NOT_ARMED);
  Shoot();
  // The last trace's save is cancelled: the trace stays active and F3 saves it.
  window.saveAnswers = {WARN_SAVE_CANCELLED};
  Save(WXK_F3, kNone, NOT_ARMED);
  EXPECT_TRUE(window.savedFiles.empty());
  EXPECT_EQ(activeTrace(), (std::vector<unsigned>{2}));
  Save();
  ASSERT_EQ(window.savedFiles.size(), 1u);
  EXPECT_EQ(transfers.load(), 3);
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Traces->GetCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    const Trace& t = *saved->Traces->Item(i);
    EXPECT_EQ(t.StackCount, 1u) << i;
    EXPECT_EQ(t.Samples[7], ShotSample(static_cast<int>(i) + 1, t.MapItem.channel - 1, 7)) << i;
  }
}

TEST_F(SurveyCycle, OptimumOffsetWithNoActiveTraceRefusesEverySaveAndNeitherCountsNorRearmsAShot) {
  SystemConfig::GetInstance()->NumberOfChannels = 3;
  SystemConfig::GetInstance()->SetGeophoneChannels(3);  // three geophones, no trigger board
  layout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  setup.StackingMode = STACK_SINGLE;
  Open();
  Shoot();
  // No trace left active (the Stack column of the receiver spread can leave it so).
  for (unsigned i = 0; i < 3; ++i) record->Traces->Item(i)->MapItem.stack = false;
  prompt.boxes.clear();
  EXPECT_FALSE(rules->Pre_Save());
  EXPECT_FALSE(rules->Pre_Save());
  // Each refusal says why.
  const std::string why = "Save refused|No trace is active: nothing is saved.\n\nMake a trace "
                          "active in the receiver spread (its Stack column).";
  EXPECT_EQ(Boxes(), (Strings{why, why}));
  prompt.boxes.clear();
  setup.StackingMode = STACK_AUTO;
  setup.NoOfStacks = 1;
  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return transfers.load() >= 2; }));
  Pump(300);
  EXPECT_EQ(transfers.load(), 2) << "no arm after a shot that went into no trace";
  EXPECT_EQ(AcquisitionController::GetInstance()->ShotCount, 1u);
  EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
  EXPECT_TRUE(log.Contains("No active trace: the shot was not stacked"));
  EXPECT_TRUE(window.savedFiles.empty());
}

TEST_F(SurveyCycle, RollAlongMovesOnlyTheSourceUntilTheChannelsCanRollNoFurther) {
  struct Case {
    const char* name;
    int firstChannel;  // of the six active traces
    bool rolls;
  };
  const Case cases[] = {{"rolls along", 1, true}, {"end of the roll-along", 17, false}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    layout = CableLayout(kTraces);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = 6;
    layout.RollAlongStep = 1;
    for (int k = 0; k < 6; ++k) layout.TraceMap[static_cast<size_t>(k)].channel = tc.firstChannel + k;
    for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(k, 0, 0);
    layout.SourceLocation = Location(1, 0, 0);
    layout.SourceMoveup = Location(2, 0, 0);
    layout.ReceiverMoveup = Location(3, 0, 0);
    prompt.boxes.clear();
    MakeCycle();
    const int number = SystemConfig::GetInstance()->RecordNumber;
    record->Modified = true;
    EXPECT_TRUE(rules->Post_Save());
    EXPECT_EQ(layout.SourceLocation, Location(3, 0, 0));
    EXPECT_EQ(layout.Receivers[0], tc.rolls ? Location(0, 0, 0) : Location(3, 0, 0));
    // Rolled: one channel on. At the end: back to the cable's first six channels.
    ASSERT_EQ(layout.TraceMap.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(layout.TraceMap[static_cast<size_t>(k)].channel, tc.rolls ? 2 + k : 1 + k) << k;
    EXPECT_EQ(layout.RollAlongFirst, tc.rolls ? 2 : 1);
    EXPECT_EQ(layout.RollAlongLast, tc.rolls ? 7 : 6);
    if (tc.rolls) {
      // The rolled traces stand at their channels' stations.
      for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(record->Traces->Item(k)->ReceiverLocation, Location(k + 1.0, 0, 0)) << k;
    }
    EXPECT_EQ(Boxes(), tc.rolls ? Strings{} : Strings{"Info message|End of roll-along. Move receiver array to new position"});
    if (!tc.rolls) {
      EXPECT_EQ(prompt.boxes[0].icon, PromptIcon::Information);
    }
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, number + 1);
    EXPECT_FALSE(record->Modified);
  }
}

// A roll-along of six traces on the 24 channels, rolling eight channels a record: the windows
// 1-6, 9-14 and 17-22, then the end of the cable (25 > 22). The stations are 2 m apart and the
// source moves on with the window; at the end the receiver array moves 100 m.
class RollAlong : public SurveyCycle {
 protected:
  static constexpr unsigned kActive = 6;
  static constexpr int kStep = 8;

  void SetUp() override {
    SurveyCycle::SetUp();
    SystemConfig::GetInstance()->NumberOfChannels = 24;
    setup.StackingMode = STACK_SINGLE;
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = kActive;
    layout.RollAlongStep = kStep;
    for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(2.0 * k, 0, 0);
    layout.SourceLocation = Location(-1, 0, 0);
    layout.SourceMoveup = Location(2.0 * kStep, 0, 0);
    layout.ReceiverMoveup = Location(100, 0, 0);
    // The acquisition record has one trace per active trace, as the main window makes it.
    record->Traces->Resize(kActive, setup.NoOfSamples);
  }

  // F2, one shot, F3: the saved record read back.
  std::unique_ptr<SeismicRecord> ShootAndSave() {
    const size_t before = window.savedFiles.size();
    Shoot();
    Save();
    EXPECT_EQ(window.savedFiles.size(), before + 1);
    if (window.savedFiles.size() != before + 1) return nullptr;
    return ReadBack(window.savedFiles.back());
  }

  // Every trace of `saved` holds shot `shot` of channel first + j, stands at that channel's
  // station (moved `moves` times by the receiver move-up) and has the source at `source`.
  void ExpectRecord(const SeismicRecord& saved, int shot, int first, int moves, const Location& source) {
    ASSERT_EQ(saved.Traces->GetCount(), kActive);
    for (unsigned j = 0; j < kActive; ++j) {
      const Trace& t = *saved.Traces->Item(j);
      const int channel = first + static_cast<int>(j);
      EXPECT_EQ(t.MapItem.channel, channel) << j;
      EXPECT_EQ(t.StackCount, 1u) << j;
      ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples)) << j;
      for (const int i : {0, 7, kSamples - 1}) EXPECT_EQ(t.Samples[i], ShotSample(shot, channel - 1, i)) << j;
      EXPECT_EQ(t.ReceiverLocation, Location(2.0 * (channel - 1) + 100.0 * moves, 0, 0)) << j;
      EXPECT_EQ(t.SourceLocation, source) << j;
    }
  }
};

TEST_F(RollAlong, EveryRecordHoldsItsChannelsAtTheirStationsAndTheRollResumesAtTheCablesStart) {
  Open();
  const std::string end = "Info message|End of roll-along. Move receiver array to new position";
  // Two passes along the cable: the second starts again at channel 1 after the array moved.
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    const auto saved = ShootAndSave();
    ASSERT_TRUE(saved);
    const int window = r % 3;
    const Location source(-1.0 + 2.0 * kStep * r, 0, 0);
    ExpectRecord(*saved, r + 1, 1 + kStep * window, r / 3, source);
    if (r < 3) {
      // On the first pass every record has the same source-receiver offsets: 1, 3, 5, ... m.
      for (unsigned j = 0; j < kActive; ++j) {
        const Trace& t = *saved->Traces->Item(j);
        EXPECT_DOUBLE_EQ(t.ReceiverLocation.x - t.SourceLocation.x, 2.0 * j + 1) << j;
      }
    }
    const Strings boxes(r < 2 ? 0 : r < 5 ? 1 : 2, end);
    EXPECT_EQ(Boxes(), boxes);
  }
}

TEST_F(RollAlong, AStandardRecordAfterARollAlongRecordsTheCablesFirstChannels) {
  Open();
  for (int r = 0; r < 2; ++r) ASSERT_TRUE(ShootAndSave());
  ASSERT_EQ(layout.TraceMap.front().channel, 1 + 2 * kStep);

  // The roll-along window closes; New starts a standard acquisition of six traces.
  CloseCycle();
  layout.MeasureMode = MEASURE_STANDARD;
  layout.StartTraceMap();
  FreshRecord();
  record->Traces->Resize(kActive, setup.NoOfSamples);
  const Location source = layout.SourceLocation;
  Open();
  const auto saved = ShootAndSave();
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Traces->GetCount(), kActive);
  for (unsigned j = 0; j < kActive; ++j) {
    const Trace& t = *saved->Traces->Item(j);
    EXPECT_EQ(t.MapItem.channel, static_cast<int>(j) + 1) << j;
    EXPECT_EQ(t.Samples[7], ShotSample(3, static_cast<int>(j), 7)) << j;
    EXPECT_EQ(t.ReceiverLocation, layout.Receivers[j] - layout.ReceiverMoveup) << j;
    EXPECT_EQ(t.SourceLocation, source) << j;
  }
}

TEST_F(RollAlong, TheRollEndsBeforeTheTriggerBoardsChannels) {
  // The instrument's trigger board begins after channel 20, and an earlier roll left the window
  // on channels 17 to 22 (two of them the trigger board's). The window, asking the instrument
  // where the geophones end, starts again at channel 1; 9-14 is the last window before the
  // trigger board (17-22 would reach it).
  Configure([](Script& s) { s.referenceChannel = 20; });
  for (unsigned k = 0; k < kActive; ++k) layout.TraceMap[k] = TraceMapItem(17 + static_cast<int>(k), 1, true, true);
  Open();
  const std::string end = "Info message|End of roll-along. Move receiver array to new position";
  struct Expected {
    int first, moves;
    double source;
    size_t boxes;
  };
  const Expected records[] = {{1, 0, -1.0, 0}, {9, 0, -1.0 + 2.0 * kStep, 1}, {1, 1, -1.0 + 4.0 * kStep, 1}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const auto saved = ShootAndSave();
    ASSERT_TRUE(saved);
    ExpectRecord(*saved, r + 1, records[r].first, records[r].moves, Location(records[r].source, 0, 0));
    EXPECT_EQ(Boxes(), Strings(records[r].boxes, end));
  }
  EXPECT_EQ(SystemConfig::GetInstance()->GetGeophoneChannels(), 20);
}

// The record numbers of the survey types that number their records, each on three geophone
// channels with one shot per arm: the operator's own save (File > Save) of a record part-way
// gives the next new record (File > New) the next number, passing over a number whose file is
// there already; the new record's save meets no other record's file and leaves the first one as
// it was saved. A record saved by the operator and stacked on is saved again under its own name.
class RecordNumbering : public SurveyCycle {
 protected:
  static constexpr int kFirst = 11;

  void SetUp() override {
    SurveyCycle::SetUp();
    SystemConfig::GetInstance()->NumberOfChannels = 3;
    SystemConfig::GetInstance()->SetGeophoneChannels(3);  // three geophones, no trigger board
    setup.StackingMode = STACK_SINGLE;
  }

  // A new acquisition window of survey type `mode` on a fresh record, as File > New makes it.
  void New(int mode) {
    CloseCycle();
    layout = CableLayout(3);
    layout.MeasureMode = mode;
    layout.NrOfActiveTraces = mode == MEASURE_ROLL_ALONG ? 2 : 3;
    layout.RollAlongStep = 1;
    layout.StartTraceMap();
    FreshRecord();
    record->Traces->Resize(layout.NrOfActiveTraces, setup.NoOfSamples);
    Open();
  }
  // The record's last shot and its save request: in optimum offset every trace after the
  // active one gets its shot first, each save request moving the active trace on.
  void FinishAndSave(int mode) {
    if (mode == MEASURE_OPTIMUM_OFFSET) {
      while (!record->Traces->Item(record->Traces->GetCount() - 1)->MapItem.stack) {
        Save(WXK_F3, kNone, NOT_ARMED);
        Shoot();
      }
    }
    Save();
  }
  std::string File(int number) const {
    return window.saveDir + "/" + RecordNumbers::RecordFilePath(wxString(), number).utf8_string();
  }
  // Sample 7 of the first trace of a record file, or NaN when it cannot be read.
  double FirstSample(const std::string& path) {
    const auto saved = ReadBack(path);
    if (!saved || saved->Traces->GetCount() == 0 || saved->Traces->Item(0)->Samples.size() < 8) return NAN;
    return saved->Traces->Item(0)->Samples[7];
  }
};

TEST_F(RecordNumbering, AfterTheOperatorsSaveANewRecordTakesTheNextFreeNumberInEverySurveyType) {
  struct Case {
    const char* name;
    int mode;
  } const cases[] = {{"standard", MEASURE_STANDARD},
                     {"roll-along", MEASURE_ROLL_ALONG},
                     {"optimum offset", MEASURE_OPTIMUM_OFFSET}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    window.saveDir = quarlo_test::MakeTempDir("numbers");
    window.savedFiles.clear();
    window.filesMet.clear();
    SystemConfig::GetInstance()->RecordNumber = kFirst;
    // Number 12 is taken by a record from an earlier day.
    quarlo_test::WriteBytes(File(kFirst + 1), "another record");
    New(tc.mode);
    ASSERT_EQ(record->RecordName, "DAT_0011");
    const int shot = transfers.load() + 1;
    Shoot();
    window.OperatorSave();
    Pump(20);
    ASSERT_EQ(window.savedFiles, Strings{File(kFirst)});
    EXPECT_EQ(status.Current().text, "Saved DAT_0011.sg2");
    EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
    EXPECT_EQ(record->RecordName, "DAT_0011") << "the record in memory keeps its name";
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, kFirst + 2) << "the next free number";

    // File > New: the new record takes that number, and its save meets no other file.
    New(tc.mode);
    EXPECT_EQ(record->RecordName, "DAT_0013");
    const int next = transfers.load() + 1;
    Shoot();
    FinishAndSave(tc.mode);
    EXPECT_EQ(window.savedFiles, (Strings{File(kFirst), File(kFirst + 2)}));
    EXPECT_EQ(window.filesMet, Strings{});
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, kFirst + 3);
    EXPECT_EQ(record->RecordName, "DAT_0014");
    // Each file holds its own record's shots.
    EXPECT_EQ(quarlo_test::ReadBytes(File(kFirst + 1)), "another record");
    EXPECT_EQ(FirstSample(File(kFirst)), ShotSample(shot, 0, 7));
    EXPECT_EQ(FirstSample(File(kFirst + 2)), ShotSample(next, 0, 7));
  }
}

TEST_F(RecordNumbering, ARecordSavedByTheOperatorAndStackedOnIsSavedAgainUnderItsOwnName) {
  for (const int mode : {MEASURE_STANDARD, MEASURE_ROLL_ALONG, MEASURE_OPTIMUM_OFFSET}) {
    SCOPED_TRACE(mode);
    window.saveDir = quarlo_test::MakeTempDir("numbers");
    window.savedFiles.clear();
    window.filesMet.clear();
    SystemConfig::GetInstance()->RecordNumber = kFirst;
    New(mode);
    const int first = transfers.load() + 1;
    Shoot();
    window.OperatorSave();
    Pump(20);
    // Stacked on, then saved by the cycle: the same file, and the number given once.
    Shoot();
    FinishAndSave(mode);
    EXPECT_EQ(window.savedFiles, (Strings{File(kFirst), File(kFirst)}));
    EXPECT_EQ(window.filesMet, Strings{});
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, kFirst + 1);
    EXPECT_EQ(record->RecordName, "DAT_0012");
    EXPECT_EQ(FirstSample(File(kFirst)), ShotSample(first, 0, 7) + ShotSample(first + 1, 0, 7))
        << "both shots stacked on the first trace";
  }
}

TEST_F(CommonOffset, NoSaveOfAProjectTakesARecordNumberOrMeetsAStoredTrace) {
  const int number = SystemConfig::GetInstance()->RecordNumber;
  Open();
  for (int shot = 0; shot < 3; ++shot) {
    Shoot();
    Save();
  }
  // The operator's own save (an export of the project) neither.
  Shoot();
  window.OperatorSave();
  Pump(20);
  Save();
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, number);
  EXPECT_EQ(Stored(), Range(1, 4 * kActive));
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().extension(), ".bak") << entry.path() << ": a stored trace was written over";
  }
}

TEST(RecordNumbers, TheNextNumberIsTheFirstAfterTheWrittenRecordWhoseFileIsNotThere) {
  SystemConfig* config = SystemConfig::GetInstance();
  const int kept = config->RecordNumber;
  const std::string folder = quarlo_test::MakeTempDir("record-numbers");
  const wxString where = wxString::FromUTF8(folder);
  quarlo_test::WriteBytes(folder + "/DAT_0005.sg2", "5");
  quarlo_test::WriteBytes(folder + "/DAT_0006.SG2", "6");  // copied from another instrument
  struct Case {
    const char* name;
    int set;      // RecordNumber before
    int written;  // the record written
    int next;
  } const cases[] = {
      {"the next number", 4, 4, 7},
      {"written again: the number stays", 7, 4, 7},
      {"a number set lower than the record's", 2, 4, 7},
      {"a number set past the record's stands", 20, 4, 20},
      {"the record numbered past the number set", 4, 8, 9},
      {"after the largest the count starts at 1", 3, SystemConfig::kMaxNumber, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    config->RecordNumber = tc.set;
    EXPECT_EQ(RecordNumbers::AdvancePast(tc.written, where), tc.next);
    EXPECT_EQ(config->RecordNumber, tc.next);
  }
  // The number is stored in the settings, as every next record number is.
  config->RecordNumber = 4;
  RecordNumbers::AdvancePast(4, where);
  config->RecordNumber = 0;
  config->Load(wxConfigBase::Get());
  EXPECT_EQ(config->RecordNumber, 7);
  config->RecordNumber = kept;
}

TEST(RecordNumbers, ANewRecordTakesTheFirstNumberFromTheOneSetWhoseFileIsNotThere) {
  SystemConfig* config = SystemConfig::GetInstance();
  const int kept = config->RecordNumber;
  const std::string folder = quarlo_test::MakeTempDir("record-numbers");
  const wxString where = wxString::FromUTF8(folder);
  quarlo_test::WriteBytes(folder + "/DAT_0002.sg2", "2");
  quarlo_test::WriteBytes(folder + "/DAT_0003.SG2", "3");  // copied from another instrument
  quarlo_test::WriteBytes(folder + "/DAT_0099.sg2", "99");
  struct Case {
    const char* name;
    int set;
    int next;
  } const cases[] = {
      {"a number whose file is not there stands", 1, 1},
      {"the files of the number and the next passed over", 2, 4},
      {"past the last file there", 5, 5},
      {"the largest, whose file is not there", SystemConfig::kMaxNumber, SystemConfig::kMaxNumber},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    config->RecordNumber = tc.set;
    EXPECT_EQ(RecordNumbers::TakeFree(where), tc.next);
    EXPECT_EQ(config->RecordNumber, tc.next);
  }
  // A number moved on is stored.
  config->RecordNumber = 99;
  EXPECT_EQ(RecordNumbers::TakeFree(where), 100);
  config->RecordNumber = 0;
  config->Load(wxConfigBase::Get());
  EXPECT_EQ(config->RecordNumber, 100);
  config->RecordNumber = kept;
}
