// Toolkit memory over the pool and malloc, with live counters and injected failures, and the recording CDACONVERT.
#include "platform/cda/cda_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

static unsigned long liveBlocks;
static unsigned long liveBytes;
static unsigned long failCountdown;
static unsigned long allocations;

// Every request that may fail is counted, so a test knows how many failures a run can meet.
static bool failNow() {
  ++allocations;
  if (failCountdown == 0) return false;
  return --failCountdown == 0;
}

#if defined(__GLIBC__)
// The system allocator tells a block's size, so blocks are its own, without a head of ours.
static void* systemTake(uint32_t size) { return std::malloc(size ? size : 1); }
static void* systemResize(void* block, uint32_t size) { return std::realloc(block, size ? size : 1); }
static void systemFree(void* block) { std::free(block); }
static uint64_t sizeOf(void* block) { return malloc_usable_size(block); }
#else
// Each block carries its size in front, so live bytes can be counted at release.
struct BlockHead {
  uint64_t size;
  uint64_t pad;  // keeps the user block 16-byte aligned
};
static void* systemTake(uint32_t size) {
  auto* head = static_cast<BlockHead*>(std::malloc(sizeof(BlockHead) + (size ? size : 1)));
  if (!head) return nullptr;
  head->size = size;
  return head + 1;
}
static void* systemResize(void* block, uint32_t size) {
  auto* moved = static_cast<BlockHead*>(std::realloc(static_cast<BlockHead*>(block) - 1, sizeof(BlockHead) + (size ? size : 1)));
  if (!moved) return nullptr;
  moved->size = size;
  return moved + 1;
}
static void systemFree(void* block) { std::free(static_cast<BlockHead*>(block) - 1); }
static uint64_t sizeOf(void* block) { return (static_cast<BlockHead*>(block) - 1)->size; }
#endif

// Small blocks come from the pool, the others from the system allocator.
static uint64_t blockSize(void* block, bool pooled) { return pooled ? CDA_F_PoolSize(block) : sizeOf(block); }

extern "C" CDA_API void* CDAMALLOC(uint32_t size) {
  if (failNow()) return nullptr;
  void* block = CDA_F_PoolTake(size);
  bool pooled = block != nullptr;
  if (!block) block = systemTake(size);
  if (!block) return nullptr;
  ++liveBlocks;
  liveBytes += blockSize(block, pooled);
  return block;
}

extern "C" CDA_API void* CDAREALLOC(void* block, uint32_t size) {
  if (!block) return CDAMALLOC(size);
  if (failNow()) return nullptr;
  bool pooled = CDA_F_PoolHolds(block);
  uint64_t oldSize = blockSize(block, pooled);
  void* moved;
  bool movedPooled;
  if (pooled) {
    // A pool block keeps its place while the size stays in its class.
    if (size <= oldSize && (size ? size : 1) + CdaPoolGrain > oldSize) return block;
    moved = CDA_F_PoolTake(size);
    movedPooled = moved != nullptr;
    if (!moved) moved = systemTake(size);
    if (!moved) return nullptr;  // the old block stays valid
    std::memcpy(moved, block, size < oldSize ? size : oldSize);
    CDA_F_PoolGive(block);
  } else {
    moved = systemResize(block, size);
    movedPooled = false;
    if (!moved) return nullptr;  // the old block stays valid
  }
  liveBytes = liveBytes - oldSize + blockSize(moved, movedPooled);
  return moved;
}

extern "C" CDA_API void CDAFREE(void* block) {
  if (!block) return;
  bool pooled = CDA_F_PoolHolds(block);
  --liveBlocks;
  liveBytes -= blockSize(block, pooled);
  if (pooled)
    CDA_F_PoolGive(block);
  else
    systemFree(block);
}

CDA_API unsigned long CDA_F_LiveBlocks() { return liveBlocks; }
CDA_API unsigned long CDA_F_LiveBytes() { return liveBytes; }
CDA_API void CDA_F_FailAllocation(unsigned long nth) { failCountdown = nth; }
CDA_API bool CDA_F_RefuseRequest() { return failNow(); }
CDA_API unsigned long CDA_F_Allocations() { return allocations; }

static std::vector<CdaConvertCall> convertCalls;
static CdaStatus convertStatus = ConvParseFailed;

CDA_API const std::vector<CdaConvertCall>& CDA_F_ConvertCalls() { return convertCalls; }
CDA_API void CDA_F_ResetConvertCalls() { convertCalls.clear(); }
CDA_API void CDA_F_SetConvertStatus(CdaStatus status) { convertStatus = status; }

// Item codes of a conversion request that name the files.
enum : uint16_t { ConvertSourceFile = 4, ConvertTargetFile = 12 };

static std::string itemText(const ItemListEntry& e) {
  if (!e.address) return std::string();
  return std::string(static_cast<const char*>(e.address), e.length);
}

// The target is the file its caller made for the conversion: a regular file is written, a symbolic link
// of that name is never followed, and no FIFO is waited on.
static FILE* openTarget(const std::string& to) {
  int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  FILE* out = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "wb") : nullptr;
  if (!out) close(fd);
  return out;
}

static bool copyFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = openTarget(to);
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buf[8192];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

// Records the request. Formats are the upper-case converter names of codes 2 and 10; when they
// agree the file is copied, otherwise the configured status answers.
static CdaStatus convertFile(const ItemListEntry* items) {
  CdaConvertCall call;
  std::string sourceFormat, targetFormat, sourceFile, targetFile;
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) {
    std::string text = itemText(*e);
    call.items.emplace_back(e->code, text);
    if (e->code == 2) sourceFormat = text;
    if (e->code == 10) targetFormat = text;
    if (e->code == ConvertSourceFile) sourceFile = text;
    if (e->code == ConvertTargetFile) targetFile = text;
  }
  convertCalls.push_back(call);
  if (!sourceFormat.empty() && sourceFormat == targetFormat)
    return copyFile(sourceFile, targetFile) ? ConvNormal : ConvFileError;
  return convertStatus;
}

extern "C" CDA_API CdaStatus CDACONVERT(const uint32_t*, const ItemListEntry* items, void*, void*) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpConvert, &status)) status = convertFile(items);
  int count = 0;
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) ++count;
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpConvert, status, "items=%d", count);
  return status;
}

CDA_API const char* CDA_F_StatusName(CdaStatus status) {
  switch (status) {
    case ConvNormal: return "ConvNormal";
    case ConvItemDefaulted: return "ConvItemDefaulted";
    case ConvConvertNote1: return "ConvConvertNote1";
    case ConvConvertNote2: return "ConvConvertNote2";
    case ConvEndOfDocument: return "ConvEndOfDocument";
    case ConvEndOfList: return "ConvEndOfList";
    case ConvItemMissing: return "ConvItemMissing";
    case ConvNoMemory: return "ConvNoMemory";
    case ConvBadRootArgument: return "ConvBadRootArgument";
    case ConvParseFailed: return "ConvParseFailed";
    case ConvDefinitionNotFound: return "ConvDefinitionNotFound";
    case ConvNoSpace: return "ConvNoSpace";
    case ConvFileError: return "ConvFileError";
    case ConvWriteFailed: return "ConvWriteFailed";
    case ConvAborted: return "ConvAborted";
    case ConvInvalidAggregate: return "ConvInvalidAggregate";
    case ConvInvalidItem: return "ConvInvalidItem";
    case ConvInvalidArgument: return "ConvInvalidArgument";
    case ConvLibraryNotLoaded: return "ConvLibraryNotLoaded";
  }
  return nullptr;
}
