/*
 * Runs shell commands for the tests, either probing for a program or collecting everything a
 * command prints together with its exit status.
 */
#include "tests/support/command.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

bool TEST_F_Installed(const char* program) {
  std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

TestRun TEST_F_Run(const std::string& command) {
  TestRun r;
  // The parentheses make the empty input apply to a whole compound command, not just its last
  // part.
  FILE* p = popen(("( " + command + " ) </dev/null").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  int status = pclose(p);
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string TEST_F_Output(const std::string& command) { return TEST_F_Run(command).out; }
