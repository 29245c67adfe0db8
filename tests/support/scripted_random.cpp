/*
 * Serves each draw from the script first, then from the fallback, and otherwise reports a test
 * failure and returns 0.0.
 */
#include "support/scripted_random.h"

#include <gtest/gtest.h>

namespace tumbrix::testing {

void ScriptedRandom::Append(std::initializer_list<double> numbers) {
  script_.insert(script_.end(), numbers);
}

double ScriptedRandom::NextUniform() {
  double number = 0.0;
  if (next_ < script_.size()) {
    number = script_[next_++];
  } else if (fallback_) {
    number = *fallback_;
  } else {
    ADD_FAILURE() << "random number " << draws_ + 1 << " drawn, but the script holds only "
                  << script_.size();
  }
  // Counts fallback and failed draws too, so it can run ahead of next_.
  ++draws_;
  if (recorder_ != nullptr) recorder_->NoteRandomDraw(number);
  return number;
}

}  // namespace tumbrix::testing
