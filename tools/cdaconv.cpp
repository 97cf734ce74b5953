// cdaconv: the command line that drives the converter kernel.
#include "tools/cdaconv.h"

// A DDIF dump runs to hundreds of MB: write it in large blocks (the C library sizes a buffer it
// allocates itself by the device, a few KB).
static char outputBuffer[1 << 16];

int main(int argc, char** argv) {
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  return CDACONV_F_Main(argc, argv, stdout, stderr);
}
