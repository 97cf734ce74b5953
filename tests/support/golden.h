// Golden files: whole expected outputs kept beside the tests, compared or rewritten by a switch.
#pragma once
#include <string>

// The expected text in the golden file at path (relative to the source tree). When the environment
// variable VANDRX_UPDATE_GOLDEN is set to 1, the file is first rewritten with actual, so that the test
// passes and the change shows in the diff for review.
std::string TEST_F_Golden(const std::string& path, const std::string& actual);
