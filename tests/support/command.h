// Outside programs the tests compare against: whether one is installed, and what a command prints.
#pragma once
#include <string>

// Whether the program is found on the PATH.
bool TEST_F_Installed(const char* program);

// What a shell command prints on standard output, run with no standard input; standard error goes
// wherever the command itself sends it.
std::string TEST_F_Output(const std::string& command);

// The same, with the command's exit status (-1 when it did not exit).
struct TestRun {
  int exitStatus = -1;
  std::string out;
};
TestRun TEST_F_Run(const std::string& command);
