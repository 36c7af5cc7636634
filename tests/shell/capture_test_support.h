#pragma once
// What the capture tests share: the requests and answers of test_support, and the nested presentations of
// a virtual disk.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/requests.h"

namespace tolvix {

namespace capture_test {

using namespace ::test_support;

/// The presentations of a virtual disk, nested as the server reports them.
inline std::string presentations(const std::vector<std::pair<std::string, std::string>>& luns) {
  std::string text = "<presentations>";
  for (const auto& [lun, host] : luns)
    text +=
        "<presentation><lunnumber>" + lun + "</lunnumber><hostname>" + host + "</hostname></presentation>";
  return text + "</presentations>";
}

}  // namespace capture_test

}  // namespace tolvix
