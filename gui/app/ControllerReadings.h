// The system monitor's readings from the driver facade. The library gives volts as float
// (millivolts / 1000); they are taken back to the millivolt they came from, so that 9.7 V is
// compared as 9.7 and not as the float just below it.
#pragma once

#include "display/SystemMonitor.h"

class AcquisitionController;

class ControllerReadings : public MonitorReadings {
 public:
  explicit ControllerReadings(AcquisitionController* controller) : controller_(controller) {}

  bool IsGPSAvailable() override;
  bool GetGPSQuality(int* fix, int* inUse) override;
  bool GetGPSSNR(double* snr, int count) override;
  int GetBoardCount() override;
  int GetBoardStatus(int board, int* badChannels) override;
  double GetAuxiliaryBatteryVoltage() override;
  bool IsCharging() override;
  double GetBatteryVoltage() override;
  bool IsAuxPower() override;
  bool AreBoardsOnline() override;
  bool HoldsArm() override;

  // A voltage of the library to the millivolt; not finite stays as it is.
  static double Millivolts(float volts);

 private:
  AcquisitionController* controller_;
};
