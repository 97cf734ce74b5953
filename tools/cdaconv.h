// The cdaconv command line as a function, so that tests can run it in-process.
#pragma once
#include <cstdio>

// Runs cdaconv with the arguments (argv[0] is the program name); returns the exit status:
// 0 on ConvNormal, 1 on any other status or a library that cannot be loaded, 2 on a usage error.
int CDACONV_F_Main(int argc, const char* const* argv, FILE* out, FILE* err);
