// The standard survey: every shot of a record on the same spread; a new record after each save,
// with the geometry moved up and the next record number. The base of the other survey types.
#pragma once

#include "acquisition/AcquisitionRules.h"

class StandardRules : public AcquisitionRules {
 public:
  using AcquisitionRules::AcquisitionRules;

  // Clears the record, names it after the current record number and prepares its traces.
  bool Pre_Init() override;
  bool Post_Init() override;
  // Hands the record to the controller and sends the hardware set-up; false when it failed.
  bool Pre_Arm() override;
  bool Post_Arm() override;
  bool Post_Trig() override;
  // Preview stacking: the coming shot is shown alone, the accepted stack kept for the answer.
  bool Pre_Stack() override;
  // Preview stacking: the accepted stack back (with the shot when accepted); a save request
  // once NoOfStacks shots are in.
  bool Post_Stack() override;
  bool Pre_Save() override;
  // Moves the geometry up and advances the record number.
  bool Post_Save() override;
  // The next new record takes the first number after this record's whose file is not there.
  void RecordWritten() override;

  int MeasureMode() const override;
};
