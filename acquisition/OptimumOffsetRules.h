// The optimum-offset survey: one trace is active per shot; each save request moves the active
// trace on to the next trace, and only the request on the last trace saves the record.
#pragma once

#include "acquisition/StandardRules.h"

class OptimumOffsetRules : public StandardRules {
 public:
  using StandardRules::StandardRules;

  bool Pre_Init() override;
  bool Post_Init() override;
  bool Pre_Arm() override;
  bool Post_Arm() override;
  bool Post_Trig() override;
  bool Pre_Stack() override;
  bool Post_Stack() override;
  // Moves the active trace on and refuses the save (the next trace collects its own stack), or
  // allows it on the last trace; refused when no trace is active.
  bool Pre_Save() override;
  bool Post_Save() override;

  int MeasureMode() const override;
};
