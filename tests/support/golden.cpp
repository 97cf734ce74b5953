// Golden files: reads the expected text of a test, or rewrites it from the actual one when asked.
#include "tests/support/golden.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/message_recorder.h"

std::string TEST_F_Golden(const std::string& path, const std::string& actual) {
  std::string full = std::string(VANDRX_SOURCE_DIR) + "/" + path;
  const char* update = std::getenv("VANDRX_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << actual;
  }
  return TEST_F_ReadFile(full);
}
