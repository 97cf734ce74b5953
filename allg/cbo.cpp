// Conversion context, memory taken from the toolkit, and the statistics line.
#include "allg/cbo.h"

#include <cstring>

#include "allg/cms.h"
#include "allg/csi.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

CMS_MESSAGE(CBO__OutOfMem, SevFatal, CmsScreenLog, 0, "unable to allocate %lu bytes of virtual memory");
CMS_MESSAGE(CBO__Stat, SevInfo, CmsScreenLog, 0, "%20s: WS=%5lu, VP=%5lu, Hp=%5lu, %3ld:%02ld' %lu%%");

static constexpr const char* facilityCodes[30] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "CBO", nullptr, "CEI", "CFL",
    "CMS",   "CSI",   "CTM",   "CVS",   "DDA",   "DDB",   nullptr, "DDD", "DDI", "DDP",
    "DDU",   nullptr, "RTB",   "RTP",   "VEI",   "W5B",   "W5P",   "W5U", "WPB", "WPP"};

const char* CBO_F_FacilityCode(int32_t facility) {
  if (facility < 1 || facility > 29) return nullptr;
  return facilityCodes[facility];
}

CnvContext* CBO_F_NewContext() {
  auto* context = static_cast<CnvContext*>(CDAMALLOC(sizeof(CnvContext)));
  if (context) *context = CnvContext{};
  return context;
}

void CBO_F_FreeContext(CnvContext* context) {
  CBO_F_ReleaseChunks(context);
  CDAFREE(context);
}

void CBO_F_OutOfMemory(CnvContext* context, uint32_t size) {
  if (context) context->memoryFailed = 1;
  CMS_F_Signal(context, &CBO__OutOfMem, static_cast<unsigned long>(size));
}

void* CBO_F_Malloc(CnvContext* context, int32_t, uint32_t size) {
  void* block = CDAMALLOC(size);
  if (!block) CBO_F_OutOfMemory(context, size);
  Yield();
  return block;
}

void* CBO_F_Free(CnvContext* context, void* pointer, const char*, int32_t) {
  if (CBO_F_ChunkFree(context, pointer)) return nullptr;
  Yield();
  CDAFREE(pointer);
  return nullptr;
}

void* CBO_F_Realloc(CnvContext* context, void* pointer, uint32_t size, const char*, int32_t) {
  if (size == 0) return CBO_F_Free(context, pointer, "allg/cbo", 685);
  if (uint32_t held = CBO_F_ChunkPieceSize(context, pointer)) {
    if (size <= held) return pointer;
    // A piece that outgrows its slab becomes a block of its own; a refusal leaves the piece as it was.
    void* block = CBO_F_Malloc(context, CBO_POS(FacCBO), size);
    if (!block) return nullptr;
    std::memcpy(block, pointer, held);
    CBO_F_ChunkFree(context, pointer);
    return block;
  }
  // The toolkit keeps the old block when it cannot grow it, so the caller still owns it.
  void* block = CDAREALLOC(pointer, size);
  if (!block) CBO_F_OutOfMemory(context, size);
  Yield();
  return block;
}

void CBO_F_Statistics(CnvContext* context, const char* label, int32_t startClock, uint32_t percent) {
  uint32_t workingSet = 0, inUse = 0, heapTotal = 0;
  CSI_F_MemoryFigures(&workingSet, &inUse, &heapTotal);
  // The clock wraps: the difference is taken modulo 2^32, which also keeps it free of overflow.
  int32_t elapsed = startClock != 0
                        ? static_cast<int32_t>(static_cast<uint32_t>(WIN_F_ProcessClock()) - static_cast<uint32_t>(startClock))
                        : 0;
  long seconds = elapsed / 1000;
  CMS_F_Signal(context, &CBO__Stat, label, static_cast<unsigned long>(workingSet),
               static_cast<unsigned long>(inUse), static_cast<unsigned long>(heapTotal), seconds / 60,
               seconds % 60, static_cast<unsigned long>(percent));
}
