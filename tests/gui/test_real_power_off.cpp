// The built Quarlo program's automatic power-off on the whole instrument: the battery double
// drops to 9.0 V without external power while the operator has a dialog open; the stack in
// memory is saved by the stop-and-save three seconds before the end, every dialog ends as
// cancelled, and the program exits 0 with one power-off request, also when that save fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RealProgramSteps.h"

using namespace real_program;
namespace fs = std::filesystem;

namespace {

class RealPowerOff : public RealProgram {
 protected:
  // One shot in the stack of DAT_0001, not saved, and the acquisition setup dialog open.
  void ShotAndSetupOpen(RealQuarlo& quarlo) {
    StartAll(quarlo);
    ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
    ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
    ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "1")) << Seen(quarlo);  // Setup > Sampling
    setup = quarlo.WaitForWindow("Acquisition setup");
    ASSERT_NE(setup, 0u) << Windows(quarlo);
  }

  // The battery drops; the countdown runs out and the program ends by itself.
  void BatteryRunsOut(RealQuarlo& quarlo) {
    quarlo.SetBattery(RealQuarlo::kLowBattery);
    // The shown voltage falls by 0.5 V a second to 9.5 V, then 15 s of countdown.
    EXPECT_EQ(quarlo.Wait(60000), 0) << Windows(quarlo) << "\n" << quarlo.Output();
    EXPECT_EQ(quarlo.PowerLog(), "poweroff\n");
  }

  unsigned long setup = 0;
};

}  // namespace

TEST_F(RealPowerOff, ALowBatteryWithTheSetupDialogOpenSavesTheStackAndPowersOff) {
  RealQuarlo quarlo("real_power_off");
  ASSERT_NO_FATAL_FAILURE(ShotAndSetupOpen(quarlo));
  ASSERT_NO_FATAL_FAILURE(BatteryRunsOut(quarlo));

  auto record = ReadRecord(quarlo.work + "/DAT_0001.sg2");
  ASSERT_NE(record, nullptr) << "the stack was saved";
  ASSERT_EQ(record->Traces->GetCount(), 28u);
  EXPECT_EQ(record->Traces->Item(0)->StackCount, 1u);
}

TEST_F(RealPowerOff, ALowBatteryWhoseSaveFailsStillPowersOff) {
  RealQuarlo quarlo("real_power_off_failed_save");
  // The record's name is taken by a folder: the stop-and-save cannot write it.
  fs::create_directories(quarlo.work + "/DAT_0001.sg2");
  ASSERT_NO_FATAL_FAILURE(ShotAndSetupOpen(quarlo));
  ASSERT_NO_FATAL_FAILURE(BatteryRunsOut(quarlo));
  EXPECT_TRUE(fs::is_directory(quarlo.work + "/DAT_0001.sg2")) << "nothing written over it";
}
