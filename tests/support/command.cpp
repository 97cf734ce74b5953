#include "tests/support/command.h"

#include <cstdio>
#include <cstdlib>

bool TEST_F_Installed(const char* program) {
  std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

std::string TEST_F_Output(const std::string& command) {
  std::string out;
  FILE* p = popen(("( " + command + " ) </dev/null").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}
