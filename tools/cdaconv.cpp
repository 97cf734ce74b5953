// cdaconv: the command line that drives the converter kernel.
#include <cstdio>
#include <cstring>

static const char versionText[] = "cdaconv 1.0";

static const char usageText[] =
    "usage: cdaconv [-f FORMAT] [-t FORMAT] [-O \"OPTION TEXT\"]... INPUT OUTPUT\n"
    "       cdaconv --ddif INPUT\n"
    "       cdaconv --version | --help\n"
    "FORMAT is WORDP, RTF or WORD5 (any case).\n";

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", versionText);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usageText, stdout);
    return 0;
  }
  std::fprintf(stderr, "cdaconv: no converter is available in this build\n");
  return 2;
}
