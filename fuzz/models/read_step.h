// One operation, ReadInt or SkipLine, on the console and on the reference
// model side by side, and what the two say after it: what the read_choice
// fuzz target and the console's tests compare after every operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "models/read_model.h"
#include "runtime/console.h"

namespace odls::model {

struct TReadStep {
  bool Skip = false;      // SkipLine, else ReadInt
  std::int32_t Got = 0;   // the console's value (ReadInt)
  std::int32_t Want = 0;  // the model's
  int Status = 0;
  int ModelStatus = 0;
  std::size_t Consumed = 0;
  std::size_t ModelConsumed = 0;

  // What differs, the status first; nullptr when the console agrees with the
  // model (the value counts only while the status is 0).
  const char* Disagreement() const {
    if (Status != ModelStatus) return "status";
    if (!Skip && ModelStatus == 0 && Got != Want) return "value";
    if (Consumed != ModelConsumed) return "bytes consumed";
    return nullptr;
  }
};

inline TReadStep StepBoth(TModelInput& model, bool skip) {
  TReadStep step;
  step.Skip = skip;
  if (skip) {
    odls::SkipLine();
    ModelSkipLine(model);
  } else {
    step.Got = odls::ReadInt();
    step.Want = ModelReadInt(model);
  }
  step.Status = odls::IoStatus();
  step.ModelStatus = model.status;
  step.Consumed = odls::InputBytesConsumed();
  step.ModelConsumed = model.pos;
  return step;
}

}  // namespace odls::model
