// cdaconv: the command line that drives the converter kernel.
#include "tools/cdaconv.h"

int main(int argc, char** argv) { return CDACONV_F_Main(argc, argv, stdout, stderr); }
