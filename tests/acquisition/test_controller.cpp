// The driver facade's wrappers: neutral values without a driver, the one opening of the driver,
// simulated data without a driver, and the GPS quality hand-out.
#include <wx/string.h>

#include <functional>
#include <string>

#include "ControllerTest.h"

using acq_test::ControllerTest;

namespace {

// The Text overloads turn results of several types into one string, so that a single table can
// compare them all. A const char* passed here would pick this bool overload and read "true", since
// a pointer converts to bool before it converts to wxString; wrap such a value in a wxString
// first.
std::string Text(bool b) { return b ? "true" : "false"; }
std::string Text(int i) { return std::to_string(i); }
// One decimal is enough for the voltages: the float nearest to 99.9 is not exactly 99.9, but
// prints as "99.9".
std::string Text(float f) { return wxString::Format("%.1f", f).utf8_string(); }
// The quotes make an empty string visible in the expected text: '' rather than nothing at all.
std::string Text(const wxString& s) { return "'" + s.utf8_string() + "'"; }

// One row of the table: the call to make, its result and outputs joined into one text, and the
// text expected. The operation is only printed when the row fails.
struct NeutralCase {
  const char* operation;
  std::function<std::string(AcquisitionController&)> call;
  const char* expected;
};

}  // namespace

// Runs every row on a controller whose driver failed to open, then checks the complete list of
// library calls. A wrapper that forwards its call without a driver fails on that list even when
// its result happens to be right.
TEST_F(ControllerTest, WithoutADriverEveryOperationGivesItsNeutralValueAndCallsNothing) {
  // This has to come before the first GetInstance, which is the call that tries to open the
  // driver.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = false; });
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_FALSE(c->DriverOpen);
  ASSERT_FALSE(c->IsAvailable());

  const NeutralCase cases[] = {
      {"GetApiVersion", [](auto& a) { return Text(a.GetApiVersion()); }, "'Not available'"},
      {"GetDriverVersion", [](auto& a) { return Text(a.GetDriverVersion()); }, "'Not installed'"},
      {"GetBoardCount", [](auto& a) { return Text(a.GetBoardCount()); }, "0"},
      {"GetBoardStatus",
       [](auto& a) {
         // The outputs start at 7, so "0000" proves that the flags are 0 and that all three
         // outputs were written; outputs left alone would give "0777".
         int ch = 7, err = 7, trig = 7;
         const int flags = a.GetBoardStatus(1, &ch, &err, &trig);
         return Text(flags) + Text(ch) + Text(err) + Text(trig);
       },
       "0000"},
      {"GetBoardStatus with null outputs", [](auto& a) { return Text(a.GetBoardStatus(0, nullptr, nullptr, nullptr)); }, "0"},
      {"GetBoardSerial", [](auto& a) { return Text(a.GetBoardSerial(0)); }, "''"},
      {"GetBoardSWVersion", [](auto& a) { return Text(a.GetBoardSWVersion(0)); }, "''"},
      {"GetBoardFPGAVersion", [](auto& a) { return Text(a.GetBoardFPGAVersion(0)); }, "''"},
      {"GetBatteryVoltage", [](auto& a) { return Text(a.GetBatteryVoltage()); }, "99.9"},
      {"GetAuxiliaryBatteryVoltage", [](auto& a) { return Text(a.GetAuxiliaryBatteryVoltage()); }, "99.9"},
      {"IsAuxPower", [](auto& a) { return Text(a.IsAuxPower()); }, "false"},
      {"IsCharging", [](auto& a) { return Text(a.IsCharging()); }, "false"},
      {"IsGPSAvailable", [](auto& a) { return Text(a.IsGPSAvailable()); }, "false"},
      {"GetGPSLocation",
       [](auto& a) {
         // Here the outputs must keep what the caller put in: three different start values show
         // that none is overwritten or swapped.
         double lat = 1.5, lon = 2.5, alt = 3.5;
         const bool ok = a.GetGPSLocation(&lat, &lon, &alt);
         return Text(ok) + wxString::Format(" %g %g %g", lat, lon, alt).utf8_string();
       },
       "false 1.5 2.5 3.5"},
      {"GetGPSQuality",
       [](auto& a) {
         // Unlike the location above, a failed quality query writes zeros: untouched outputs would
         // read "false555" instead of "false000".
         int fix = 5, used = 5, seen = 5;
         const bool ok = a.GetGPSQuality(&fix, &used, &seen);
         return Text(ok) + Text(fix) + Text(used) + Text(seen);
       },
       "false000"},
      {"GetGPSSNR", [](auto& a) { double snr[4]; return Text(a.GetGPSSNR(snr, nullptr, 4)); }, "false"},
      {"GetLcdBacklight", [](auto& a) { return Text(a.GetLcdBacklight()); }, "false"},
      {"GetPowerSave", [](auto& a) { return Text(a.GetPowerSave()); }, "true"},
      {"IsOnline", [](auto& a) { return Text(a.IsOnline()); }, "false"},
      {"IsNoisyTrig", [](auto& a) { return Text(a.IsNoisyTrig()); }, "false"},
      {"IsEarlyTrig", [](auto& a) { return Text(a.IsEarlyTrig()); }, "false"},
      {"GetTrigStatus", [](auto& a) { return Text(a.GetTrigStatus()); }, "false"},
      {"GetSamplingState", [](auto& a) { return Text(a.GetSamplingState()); }, "false"},
      {"WaitForTrig", [](auto& a) { return Text(a.WaitForTrig()); }, "false"},
      {"CancelDataTransfer", [](auto& a) { return Text(a.CancelDataTransfer()); }, "false"},
      {"GetChannelDCRemovalState", [](auto& a) { return Text(a.GetChannelDCRemovalState()); }, "false"},
      {"SetChannelDCRemovalState", [](auto& a) { return Text(a.SetChannelDCRemovalState(true)); }, "false"},
      {"GetMeasuredDCRemovalState", [](auto& a) { return Text(a.GetMeasuredDCRemovalState()); }, "false"},
      {"SetMeasuredDCRemovalState", [](auto& a) { return Text(a.SetMeasuredDCRemovalState(true)); }, "false"},
      {"GetChannelSample",
       [](auto& a) {
         // The sample keeps the caller's 42 when the call fails, so a caller must look at the
         // result before using the value.
         int value = 42;
         const bool ok = a.GetChannelSample(3, &value);
         return Text(ok) + Text(value);
       },
       "false42"},
      {"StartSampling", [](auto& a) { return Text(a.StartSampling()); }, "false"},
      {"StopSampling", [](auto& a) { return Text(a.StopSampling()); }, "false"},
      {"GetSampleIntervalInfo",
       [](auto& a) {
         // The expected "99" is two nines side by side, the start values of cutoff and slope left
         // as they were. The two null outputs must be accepted as well.
         int cutoff = 9, slope = 9;
         a.GetSampleIntervalInfo(1000, &cutoff, &slope, nullptr, nullptr);
         return Text(cutoff) + Text(slope);
       },
       "99"},
      {"SetAnalogTrigLevel", [](auto& a) { return Text(a.SetAnalogTrigLevel(20)); }, "false"},
      {"SetChannelTrigLevel", [](auto& a) { return Text(a.SetChannelTrigLevel(20)); }, "false"},
      {"Arm", [](auto& a) { return Text(a.Arm()); }, "false"},
      {"Trig", [](auto& a) { return Text(a.Trig()); }, "false"},
      {"TransferData", [](auto& a) { return Text(a.TransferData()); }, "false"},
      {"StackData", [](auto& a) { TraceArray t; t.Resize(2, 4); return Text(a.StackData(t)); }, "false"},
      {"Setup", [](auto& a) { return Text(a.Setup(AcquisitionSetup())); }, "false"},
      {"SetInputProperties", [](auto& a) { return Text(a.SetInputProperties(1, 0, 0, 0.0)); }, "false"},
      {"SetupSampleAcquisition", [](auto& a) { return Text(a.SetupSampleAcquisition(20, 512, 0, 0, 0, 1)); }, "false"},
      {"UpdateTrigSetup", [](auto& a) { return Text(a.UpdateTrigSetup(AcquisitionSetup(), nullptr)); }, "false"},
      {"setters without a result",
       [](auto& a) {
         // These return nothing, so "done" only shows that each call comes back. That none of them
         // reached the library is shown by the call list after the loop.
         a.SetLcdBacklight(true);
         a.SetPowerSave(true);
         a.SetArmState(true);
         a.SetGeophoneTestRelayState(true, true);
         a.Disarm();
         a.SetFilters(AcquisitionSetup());
         a.SetTrigOutputMode(AcquisitionSetup());
         a.SetArmOutputMode(AcquisitionSetup());
         AcquisitionController::SetArmInputMode(1, nullptr);
         return std::string("done");
       },
       "done"},
  };
  // Each row fetches the instance again instead of using c, so the loop also shows that asking for
  // it repeatedly makes no new attempt to open the driver.
  for (const NeutralCase& tc : cases) {
    EXPECT_EQ(tc.call(*AcquisitionController::GetInstance()), tc.expected) << tc.operation;
  }
  EXPECT_EQ(AcquisitionController::GetInstance(), c);
  // The driver was asked to open exactly once and nothing else reached it: no power save.
  EXPECT_EQ(fake_kestrane::Calls(), std::vector<std::string>{"openDeviceDriver()"});
}

TEST_F(ControllerTest, AnOpenedDriverGetsPowerSaveOnceAndIsNeverOpenedAgain) {
  AcquisitionController* c = AcquisitionController::GetInstance();
  EXPECT_TRUE(c->DriverOpen);
  // The failed opening is covered by the test above; this is the same rule after a successful one.
  // A second opening or power save would lengthen the list compared next.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AcquisitionController::GetInstance(), c);
  EXPECT_EQ(fake_kestrane::Calls(), (std::vector<std::string>{"openDeviceDriver()", "setPowerSave(1)"}));
  EXPECT_TRUE(c->GetPowerSave());
  EXPECT_EQ(c->GetApiVersion(), "2.7.0.0");
  EXPECT_EQ(c->GetDriverVersion(), "2.7.2.0");
  EXPECT_EQ(c->GetBoardSerial(2), "SIM-0001");
}

// Simulated stands in for an open driver: IsOnline, IsNoisyTrig and IsEarlyTrig, all false in the
// table of neutral values, become true although the opening failed.
TEST_F(ControllerTest, SimulatedDataMakeTheControllerUsableWithoutADriver) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.openSucceeds = false;
    s.statusFlags = 0;
  });
  AcquisitionController* c = AcquisitionController::GetInstance();
  c->Simulated = true;
  fake_kestrane::ClearCalls();
  EXPECT_TRUE(c->IsAvailable());
  EXPECT_TRUE(c->IsOnline());
  EXPECT_TRUE(c->IsNoisyTrig());
  EXPECT_TRUE(c->IsEarlyTrig());
  // What the library answers is handed on: here it has seen no trigger.
  EXPECT_FALSE(c->GetTrigStatus());
  // False is also the neutral value of GetTrigStatus, so the result alone proves nothing. The one
  // recorded call shows that the answer came from the library.
  EXPECT_EQ(fake_kestrane::CallsNamed("getTrigStatus").size(), 1u);
  // Arming in simulation sends and logs nothing.
  fake_kestrane::ClearCalls();
  // Drops the lines logged so far, so that the empty log below speaks for Arm alone.
  log.Clear();
  EXPECT_TRUE(c->Arm());
  EXPECT_TRUE(fake_kestrane::Calls().empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ControllerTest, BoardCountComesFromTheStatusAnswerWhateverItsFlags) {
  // Flags of 0 beside a count of 5 keep the two parts of the answer apart: a count that depended
  // on a flag would not come out as 5.
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.statusFlags = 0;
    s.boardCount = 5;
  });
  EXPECT_EQ(OpenController()->GetBoardCount(), 5);
}

TEST_F(ControllerTest, GpsQualityHandsOutOnlyValidFixesAndZerosForAFailedAnswer) {
  // The first two fields script the library's answer; ok and the three Out fields are what
  // GetGPSQuality must return and write.
  struct Case {
    bool answers;
    int fix;
    bool ok;
    int fixOut, inUseOut, inViewOut;
  };
  // Fixes 1 and 3 pass unchanged, while 4, 0 and -1 come out as 0 with the call still succeeding
  // and the satellite counts 7 and 9 kept. In the last row the library gives no answer, so the
  // scripted 3, 7 and 9 must not show through.
  const Case cases[] = {
      {true, 1, true, 1, 7, 9},   {true, 3, true, 3, 7, 9},  {true, 4, true, 0, 7, 9},
      {true, 0, true, 0, 7, 9},   {true, -1, true, 0, 7, 9}, {false, 3, false, 0, 0, 0},
  };
  AcquisitionController* c = OpenController();
  for (const Case& tc : cases) {
    fake_kestrane::Configure([&](fake_kestrane::Script& s) {
      s.gpsAnswers = tc.answers;
      s.gpsFix = tc.fix;
      s.gpsInUse = 7;
      s.gpsInView = 9;
    });
    // No row expects -9, so an output that was not written fails the comparison, also where zeros
    // are expected.
    int fix = -9, used = -9, seen = -9;
    EXPECT_EQ(c->GetGPSQuality(&fix, &used, &seen), tc.ok) << tc.fix;
    EXPECT_EQ(fix, tc.fixOut) << tc.fix;
    EXPECT_EQ(used, tc.inUseOut) << tc.fix;
    EXPECT_EQ(seen, tc.inViewOut) << tc.fix;
    // Every output may be null, and leaving them out does not change the result.
    EXPECT_EQ(c->GetGPSQuality(nullptr, nullptr, nullptr), tc.ok);
  }
}

// Takes one controller through a server that is absent, comes up, stops answering and returns. The
// steps build on each other: each begins with the connection the step before left behind, so they
// cannot be reordered.
TEST_F(ControllerTest, ALostOrNeverMadeConnectionIsOpenedAgainWhenChecked) {
  using Connection = AcquisitionController::Connection;
  // The server is not there yet at start: no driver, and each check tries once more.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = false; });
  AcquisitionController* c = AcquisitionController::GetInstance();
  EXPECT_FALSE(c->DriverOpen);
  // Removes the attempt made by GetInstance, so the list below holds only the one made by the
  // check.
  fake_kestrane::ClearCalls();
  EXPECT_EQ(c->CheckConnection(), Connection::Closed);
  EXPECT_EQ(fake_kestrane::Calls(), std::vector<std::string>{"openDeviceDriver()"});
  EXPECT_FALSE(c->IsAvailable());

  // It is up: connected, power save on as at the first opening.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = true; });
  fake_kestrane::ClearCalls();
  EXPECT_EQ(c->CheckConnection(), Connection::Reopened);
  EXPECT_TRUE(c->DriverOpen);
  // A reopened connection counts only once the server has answered the version question; power
  // save follows that answer. The first opening in GetInstance asks no such question.
  EXPECT_EQ(fake_kestrane::Calls(), (std::vector<std::string>{"openDeviceDriver()", "getDriverVersionArray()",
                                                              "setPowerSave(1)"}));
  fake_kestrane::ClearCalls();
  EXPECT_EQ(c->CheckConnection(), Connection::Open);
  // On a standing connection the version question is the whole check: nothing is reopened and
  // power save is not sent again.
  EXPECT_EQ(fake_kestrane::Calls(), std::vector<std::string>{"getDriverVersionArray()"});

  // The server restarted: the old connection answers nothing; it is closed and made anew, and
  // while the new one gets no answer either the controller is not usable.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.serverAnswers = false; });
  fake_kestrane::ClearCalls();
  EXPECT_EQ(c->CheckConnection(), Connection::Closed);
  EXPECT_FALSE(c->DriverOpen);
  // The old connection is asked and closed, then a new one is opened, asked and closed too. The
  // opening itself succeeds here, so only the unanswered question tells that the server is not
  // usable, and power save is not sent.
  EXPECT_EQ(fake_kestrane::Calls(),
            (std::vector<std::string>{"getDriverVersionArray()", "closeDeviceDriver()",
                                      "openDeviceDriver()", "getDriverVersionArray()",
                                      "closeDeviceDriver()"}));
  // After the failed check the getters fall back to the same neutral values as when the driver
  // never opened.
  EXPECT_EQ(c->GetBatteryVoltage(), 99.9f);
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.serverAnswers = true; });
  EXPECT_EQ(c->CheckConnection(), Connection::Reopened);
  EXPECT_TRUE(c->IsAvailable());
  EXPECT_EQ(c->GetDriverVersion(), "2.7.2.0");
}

// Whether the instrument still holds the arm it was given, asked of the boards; and an arm the
// boards kept without the program given up before the next one.
TEST_F(ControllerTest, TheArmHeldIsTheBoardsOwnAndAKeptArmIsGivenUp) {
  // The fields driver, simulated and given set up the controller, armed and triggered are what the
  // boards then report, and holds and released are the results expected of HoldsArm and
  // ReleaseKeptArm.
  struct Case {
    const char* name;
    bool driver, simulated, given, armed, triggered;
    bool holds, released;
  };
  // HoldsArm is false in one row only: an arm was given, there is a real driver to ask, and the
  // boards report neither armed nor triggered. With nothing given or nobody to ask it is true.
  // ReleaseKeptArm follows the boards' armed state, whether or not the program gave that arm.
  const Case cases[] = {
      {"armed", true, false, true, true, false, true, true},
      {"armed and triggered", true, false, true, true, true, true, true},
      {"a trigger took the arm", true, false, true, false, true, true, false},
      {"reset boards: neither", true, false, true, false, false, false, false},
      {"no arm given: nothing to hold", true, false, false, false, false, true, false},
      {"an arm the boards kept", true, false, false, true, false, true, true},
      {"simulated data: nothing to ask", true, true, true, false, false, true, false},
      {"no driver: nothing to ask", false, false, true, false, false, true, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new instance for each row, so that an arm given or Simulated set in the row before does
    // not carry over. The result of the opening must be scripted before OpenController.
    AcquisitionController::DestroyInstanceForTests();
    fake_kestrane::Reset();
    fake_kestrane::Configure([&](fake_kestrane::Script& s) { s.openSucceeds = tc.driver; });
    AcquisitionController* c = OpenController();
    c->Simulated = tc.simulated;
    // Arm comes before the boards' state is scripted, so that the row's armed and triggered values
    // stand whatever arming left in the fake.
    if (tc.given) c->Arm();
    fake_kestrane::Configure([&](fake_kestrane::Script& s) {
      s.armed = tc.armed;
      s.triggered = tc.triggered;
    });
    // Forgets the calls made by Arm, since the checks below count every setArmState.
    fake_kestrane::ClearCalls();
    // HoldsArm must be asked before ReleaseKeptArm, because the release disarms the boards and
    // would change the answer.
    EXPECT_EQ(c->HoldsArm(), tc.holds);
    EXPECT_TRUE(fake_kestrane::CallsNamed("setArmState").empty()) << "asking changes nothing";
    EXPECT_EQ(c->ReleaseKeptArm(), tc.released);
    EXPECT_EQ(fake_kestrane::CallsNamed("setArmState"),
              tc.released ? std::vector<std::string>{"setArmState(0)"} : std::vector<std::string>{});
    // Where an arm is released, setArmState(0) has cleared the armed state in the fake; in the
    // other rows it was never set. So the boards end disarmed in every row.
    EXPECT_EQ(fake_kestrane::Current().armed, tc.armed && !tc.released);
    EXPECT_EQ(log.Contains("The boards kept an arm of their own: disarmed first"), tc.released);
  }

  // A Disarm ends the arm given: nothing to hold any more.
  AcquisitionController::DestroyInstanceForTests();
  fake_kestrane::Reset();
  AcquisitionController* c = OpenController();
  ASSERT_TRUE(c->Arm());
  // The boards lose the arm without a trigger, as in the row of the reset boards, so HoldsArm
  // turns false.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.armed = false; });
  EXPECT_FALSE(c->HoldsArm());
  c->Disarm();
  // The boards still report no arm; only the controller's own note of having given one has
  // changed. The answer is true again, as in the row where no arm was given.
  EXPECT_TRUE(c->HoldsArm());
}
