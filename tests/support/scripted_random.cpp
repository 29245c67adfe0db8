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
  ++draws_;
  if (recorder_ != nullptr) recorder_->NoteRandomDraw(number);
  return number;
}

double SeededRandom::NextUniform() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

int SeededRandom::Below(int bound) { return static_cast<int>(NextUniform() * bound); }

}  // namespace tumbrix::testing
