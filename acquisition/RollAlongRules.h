// The roll-along survey: after each saved record the receivers' channels roll along by the
// roll-along step while the spread stays; at the end of the roll-along the operator moves the
// receiver array and the whole layout moves up.
#pragma once

#include "acquisition/StandardRules.h"

class RollAlongRules : public StandardRules {
 public:
  using StandardRules::StandardRules;

  bool Pre_Init() override;
  bool Post_Init() override;
  bool Pre_Arm() override;
  bool Post_Arm() override;
  bool Post_Trig() override;
  bool Pre_Stack() override;
  bool Post_Stack() override;
  bool Pre_Save() override;
  // Rolls the trace map along and moves the source; when the channels can roll no further, the
  // "Info message" box and a move-up of the whole layout. Then the next record number.
  bool Post_Save() override;

  int MeasureMode() const override;
};
