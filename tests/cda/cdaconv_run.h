// What the kernel tests share: the text a stream received, read back from its start and closed.
#pragma once
#include <cstdio>
#include <string>

inline std::string TEST_F_ReadBack(FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}
