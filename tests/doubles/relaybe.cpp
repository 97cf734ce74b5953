// Relaying back end: hands the kernel's call to a routine of the test program, which runs the back end itself.
#include "tests/doubles/doubles.h"

static CdaBackEndEntry routine = nullptr;

DOUBLE_API void RELAYBE_F_SetRoutine(CdaBackEndEntry r) { routine = r; }

extern "C" DOUBLE_API CdaStatus RELAYBE(const uint32_t* one, const ItemListEntry* items, void* unused,
                                        const uint32_t* kernelContext, void* unused2) {
  return routine ? routine(one, items, unused, kernelContext, unused2) : ConvLibraryNotLoaded;
}

extern "C" DOUBLE_API int WEP(int) { return 1; }
