// Test helper: runs the built cdaconv on files, as a user would, with the converters beside it.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/message_recorder.h"

// The cdaconv program of this build, or "" when it is not built.
inline std::string TEST_F_Cdaconv() {
  std::string program = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";
  struct stat st;
  return stat(program.c_str(), &st) == 0 ? program : std::string();
}

// Runs cdaconv with the arguments (each quoted), no standard input, its output and errors to *output.
// Returns its exit status, or -1 when it did not exit.
inline int TEST_F_RunCdaconv(const std::vector<std::string>& args, const std::string& dir, std::string* output) {
  std::string command = "CDA_LIBRARY_PATH='" + std::string(VANDRX_LIBRARY_DIR) + "' '" + TEST_F_Cdaconv() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  std::string log = dir + "/cdaconv.log";
  command += " </dev/null >'" + log + "' 2>&1";
  int status = std::system(command.c_str());
  *output = TEST_F_ReadFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
