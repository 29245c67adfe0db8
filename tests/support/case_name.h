// Names each case of a parameterised test after the `name` member of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tumbrix::testing {

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    return case_info.param.name;
  }
};

}  // namespace tumbrix::testing
