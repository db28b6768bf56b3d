// The monitor's readings through the driver facade.
#include "gui/app/ControllerReadings.h"

#include <cmath>

#include "acquisition/AcquisitionController.h"

// Answers the monitor by passing each question to the controller, with null for the outputs the
// monitor does not use. Both battery voltages go through Millivolts on the way back.
bool ControllerReadings::IsGPSAvailable() { return controller_->IsGPSAvailable(); }

bool ControllerReadings::GetGPSQuality(int* fix, int* inUse) {
  return controller_->GetGPSQuality(fix, inUse, nullptr);
}

bool ControllerReadings::GetGPSSNR(double* snr, int count) {
  return controller_->GetGPSSNR(snr, nullptr, count);
}

// Without a usable driver or with simulated data the boards count as online; IsOnline is asked
// only when neither holds.
bool ControllerReadings::AreBoardsOnline() {
  return !controller_->IsAvailable() || controller_->Simulated || controller_->IsOnline();
}

bool ControllerReadings::HoldsArm() { return controller_->HoldsArm(); }

int ControllerReadings::GetBoardCount() { return controller_->GetBoardCount(); }

int ControllerReadings::GetBoardStatus(int board, int* badChannels) {
  return controller_->GetBoardStatus(board, nullptr, badChannels, nullptr);
}

double ControllerReadings::GetAuxiliaryBatteryVoltage() {
  return Millivolts(controller_->GetAuxiliaryBatteryVoltage());
}

bool ControllerReadings::IsCharging() { return controller_->IsCharging(); }

double ControllerReadings::GetBatteryVoltage() {
  return Millivolts(controller_->GetBatteryVoltage());
}

bool ControllerReadings::IsAuxPower() { return controller_->IsAuxPower(); }

// Rounds to whole millivolts to drop the float's tail: 12.3f widens to about 12.30000019, becomes
// 12300 and returns 12.3. NaN and infinities pass through unchanged.
double ControllerReadings::Millivolts(float volts) {
  return std::isfinite(volts) ? std::round(double(volts) * 1000.0) / 1000.0 : double(volts);
}
