// Memory of the document tree and the node records: small pieces cut from large chunks of the context's memory.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "allg/cbo.h"
#include "platform/cda/cda.h"

// A tree is millions of pieces of a few dozen bytes. Each is cut from a slab of pieces of its size,
// with no head. Slabs lie in regions taken through CBO_F_Malloc, each a request that can fail like any
// other. A freed piece waits on its slab for reuse, an empty slab serves any size, and a region whose
// slabs are all empty goes back at once: the memory a freed tree left (the front end's, during the
// content pass) is the system's again before the other conversion asks for more.
enum : uint32_t {
  Grain = 8,
  LargestPiece = 256,  // larger requests are plain blocks of CBO_F_Malloc
  Classes = LargestPiece / Grain,
  SlabShift = 16,
  SlabBytes = uint32_t(1) << SlabShift,
  SlabHead = 64,  // a slab's record; its pieces follow, 16-byte aligned
  SlabsPerRegion = 16,
  PageBytes = 4096,
  // A block is aligned to 16 bytes only: one slab more than the region holds, and room for its record,
  // so that its slabs start at multiples of their size and a piece finds its slab from its address.
  RegionBytes = (SlabsPerRegion + 1) * SlabBytes + 64,
  FirstKeyCapacity = 128,
};

#if defined(__SANITIZE_ADDRESS__)
#define CBO_CHUNKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CBO_CHUNKS_OFF 1
#endif
#endif

struct CboRegion;

struct CboSlab {
  CboSlab* prev;  // neighbours in its class's list of slabs with freed pieces, or in the empty slabs
  CboSlab* next;
  CboRegion* region;
  void* freed;     // pieces given back, linked through their first word
  char* bump;      // the first piece never handed out
  uint32_t live;   // pieces handed out and not given back
  uint16_t size;   // bytes of its pieces; 0 while it is empty
  uint16_t listed; // in its class's list of slabs with freed pieces
};
static_assert(sizeof(CboSlab) <= SlabHead);

struct CboRegion {
  CboRegion* prev;
  CboRegion* next;
  char* slabs;  // the first slab, at a multiple of SlabBytes
  uint32_t slabsInUse;
};
static_assert(sizeof(CboRegion) <= 64);

struct CboClass {
  CboSlab* withFreed;  // slabs with pieces given back
  CboSlab* bumping;    // the slab new pieces are cut from
};

struct CboChunks {
  CboClass classes[Classes];
  CboSlab* emptySlabs;
  CboRegion* regions;
  uintptr_t* keys;  // numbers (address >> SlabShift) of every slab, open addressing; 0 is empty
  uint32_t keyCapacity;  // a power of two
  uint32_t keyShift;     // 64 - log2(keyCapacity)
  uint32_t keyCount;
  uint32_t regionCount;
  uint64_t livePieces;
};

static const char sourceFile[] = "allg/cbo_chunk";

// ---- The set of slabs, by number ----

static uintptr_t keyOf(const void* p) { return reinterpret_cast<uintptr_t>(p) >> SlabShift; }

// Fibonacci hashing: the top bits of the product spread consecutive slab numbers over the whole set.
static uint32_t slot(const CboChunks* c, uintptr_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> c->keyShift);
}

// The slab a pointer lies in, or null for memory of no slab of these chunks.
static CboSlab* slabOf(const CboChunks* c, const void* p) {
  if (!c->keys) return nullptr;
  uintptr_t key = keyOf(p);
  for (uint32_t i = slot(c, key);; i = (i + 1) & (c->keyCapacity - 1)) {
    if (c->keys[i] == key) return reinterpret_cast<CboSlab*>(key << SlabShift);
    if (c->keys[i] == 0) return nullptr;
  }
}

static void insertKey(CboChunks* c, uintptr_t key) {
  uint32_t i = slot(c, key);
  while (c->keys[i] != 0) i = (i + 1) & (c->keyCapacity - 1);
  c->keys[i] = key;
  c->keyCount++;
}

// Linear probing without tombstones: the keys after the removed one move back where their probe allows.
static void removeKey(CboChunks* c, uintptr_t key) {
  uint32_t mask = c->keyCapacity - 1;
  uint32_t i = slot(c, key);
  while (c->keys[i] != key) {
    if (c->keys[i] == 0) return;
    i = (i + 1) & mask;
  }
  c->keys[i] = 0;
  c->keyCount--;
  for (uint32_t j = (i + 1) & mask; c->keys[j] != 0; j = (j + 1) & mask) {
    uint32_t home = slot(c, c->keys[j]);
    // The key at j may fill the hole at i when its home does not lie cyclically in (i, j].
    bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    c->keys[i] = c->keys[j];
    c->keys[j] = 0;
    i = j;
  }
}

// Room for one more region's slabs, the set at most a quarter full, so that a pointer of no slab (most
// blocks CBO_F_Free meets) is told in a probe or two; false when the memory is refused.
static bool roomForRegion(CnvContext* context, CboChunks* c) {
  if ((c->keyCount + SlabsPerRegion) * 4 <= c->keyCapacity) return true;
  uint32_t capacity = c->keyCapacity ? c->keyCapacity : FirstKeyCapacity;
  while ((c->keyCount + SlabsPerRegion) * 4 > capacity) capacity *= 2;
  auto* keys = static_cast<uintptr_t*>(CBO_F_Malloc(context, CBO_POS(FacCBO), capacity * sizeof(uintptr_t)));
  if (!keys) return false;
  std::memset(keys, 0, capacity * sizeof(uintptr_t));
  uintptr_t* old = c->keys;
  uint32_t oldCapacity = c->keyCapacity;
  c->keys = keys;
  c->keyCapacity = capacity;
  c->keyShift = 64;
  for (uint32_t n = capacity; n > 1; n /= 2) c->keyShift--;
  c->keyCount = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i)
    if (old[i]) insertKey(c, old[i]);
  if (old) CBO_F_Free(context, old, sourceFile, __LINE__);
  return true;
}

// ---- Slabs and regions ----

static void link(CboSlab*& list, CboSlab* s) {
  s->prev = nullptr;
  s->next = list;
  if (list) list->prev = s;
  list = s;
}

static void unlink(CboSlab*& list, CboSlab* s) {
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (list == s) list = s->next;
}

static CboSlab* slabAt(char* slabs, uint32_t i) { return reinterpret_cast<CboSlab*>(slabs + size_t(i) * SlabBytes); }

static bool newRegion(CnvContext* context, CboChunks* c) {
  if (!roomForRegion(context, c)) return false;
  auto* block = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCBO), RegionBytes));
  if (!block) return false;
  auto* region = reinterpret_cast<CboRegion*>(block);
  uintptr_t after = reinterpret_cast<uintptr_t>(block) + sizeof(CboRegion);
  region->slabs = reinterpret_cast<char*>((after + SlabBytes - 1) & ~uintptr_t(SlabBytes - 1));
  region->slabsInUse = 0;
  region->prev = nullptr;
  region->next = c->regions;
  if (c->regions) c->regions->prev = region;
  c->regions = region;
  c->regionCount++;
  for (uint32_t i = SlabsPerRegion; i-- > 0;) {
    CboSlab* s = slabAt(region->slabs, i);
    s->region = region;
    s->size = 0;
    s->listed = 0;
    link(c->emptySlabs, s);
    insertKey(c, keyOf(s));
  }
  return true;
}

static void freeRegion(CnvContext* context, CboChunks* c, CboRegion* region) {
  for (uint32_t i = 0; i < SlabsPerRegion; ++i) {
    CboSlab* s = slabAt(region->slabs, i);
    unlink(c->emptySlabs, s);
    removeKey(c, keyOf(s));
  }
  if (region->prev) region->prev->next = region->next;
  if (region->next) region->next->prev = region->prev;
  if (c->regions == region) c->regions = region->next;
  c->regionCount--;
  CBO_F_Free(context, region, sourceFile, __LINE__);
}

static CboSlab* newSlab(CnvContext* context, CboChunks* c, uint16_t size) {
  if (!c->emptySlabs && !newRegion(context, c)) return nullptr;
  CboSlab* s = c->emptySlabs;
  unlink(c->emptySlabs, s);
  s->region->slabsInUse++;
  s->freed = nullptr;
  s->bump = reinterpret_cast<char*>(s) + SlabHead;
  s->live = 0;
  s->size = size;
  s->listed = 0;
  return s;
}

// Releases every region, the set and the record: the context holds no chunk memory any more.
static void releaseAll(CnvContext* context) {
  CboChunks* c = context->chunks;
  context->chunks = nullptr;
  for (CboRegion* r = c->regions; r;) {
    CboRegion* next = r->next;
    CBO_F_Free(context, r, sourceFile, __LINE__);
    r = next;
  }
  if (c->keys) CBO_F_Free(context, c->keys, sourceFile, __LINE__);
  CBO_F_Free(context, c, sourceFile, __LINE__);
}

// A slab whose pieces are all back serves any size; a region whose slabs are all empty goes back. A
// region that a few long-lived pieces hold (the entries of a document's top block, say) keeps its
// empty slabs, but not their pages: all but the record's page go back to the system until reused.
static void retireSlab(CnvContext* context, CboChunks* c, CboSlab* s) {
  CboClass& k = c->classes[s->size / Grain - 1];
  if (s->listed) unlink(k.withFreed, s);
  if (k.bumping == s) k.bumping = nullptr;
  s->size = 0;
  s->listed = 0;
  link(c->emptySlabs, s);
  if (--s->region->slabsInUse == 0) {
    freeRegion(context, c, s->region);
    return;
  }
#if defined(MADV_DONTNEED)
  madvise(reinterpret_cast<char*>(s) + PageBytes, SlabBytes - PageBytes, MADV_DONTNEED);
#endif
}

// ---- Pieces ----

void* CBO_F_ChunkMalloc(CnvContext* context, int32_t positionCode, uint32_t size) {
#if defined(CBO_CHUNKS_OFF)
  // Under the address sanitizer every piece is a block of its own, so that each is checked.
  return CBO_F_Malloc(context, positionCode, size);
#else
  if (!context || size > LargestPiece) return CBO_F_Malloc(context, positionCode, size);
  // A piece is a request like a block, for the failures a test injects.
  if (CDA_F_RefuseRequest()) {
    CBO_F_OutOfMemory(context, size);
    return nullptr;
  }
  if (!context->chunks) {
    auto* c = static_cast<CboChunks*>(CBO_F_Malloc(context, positionCode, sizeof(CboChunks)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof(CboChunks));
    context->chunks = c;
  }
  CboChunks* c = context->chunks;
  uint32_t index = size ? (size + Grain - 1) / Grain - 1 : 0;
  auto bytes = static_cast<uint16_t>((index + 1) * Grain);
  CboClass& k = c->classes[index];
  void* piece;
  if (CboSlab* s = k.withFreed) {
    piece = s->freed;
    s->freed = *static_cast<void**>(piece);
    if (!s->freed) {
      unlink(k.withFreed, s);
      s->listed = 0;
    }
    s->live++;
  } else {
    CboSlab* b = k.bumping;
    if (!b || b->bump + bytes > reinterpret_cast<char*>(b) + SlabBytes) {
      // When the very first slab is refused (returning or unwinding), the context keeps no chunks.
      struct FirstSlab {
        CnvContext* context;
        bool taken;
        ~FirstSlab() {
          CboChunks* held = context->chunks;
          if (!taken && held && held->livePieces == 0) releaseAll(context);
        }
      } first{context, false};
      b = newSlab(context, c, bytes);
      if (!b) return nullptr;
      first.taken = true;
      k.bumping = b;
    }
    piece = b->bump;
    b->bump += bytes;
    b->live++;
  }
  c->livePieces++;
  return piece;
#endif
}

bool CBO_F_IsChunkPiece(const CnvContext* context, const void* pointer) {
  const CboChunks* c = context ? context->chunks : nullptr;
  return c && pointer && slabOf(c, pointer);
}

uint32_t CBO_F_ChunkPieceSize(const CnvContext* context, const void* piece) {
  const CboSlab* s = context && context->chunks ? slabOf(context->chunks, piece) : nullptr;
  return s ? s->size : 0;
}

bool CBO_F_ChunkFree(CnvContext* context, void* piece) {
  CboChunks* c = context ? context->chunks : nullptr;
  CboSlab* s = c && piece ? slabOf(c, piece) : nullptr;
  if (!s) return false;
  *static_cast<void**>(piece) = s->freed;
  s->freed = piece;
  if (!s->listed) {
    link(c->classes[s->size / Grain - 1].withFreed, s);
    s->listed = 1;
  }
  if (--s->live == 0) retireSlab(context, c, s);
  // The last piece takes the chunks with it, so that a context whose tree is gone holds nothing.
  if (--c->livePieces == 0) releaseAll(context);
  return true;
}

void CBO_F_ReleaseChunks(CnvContext* context) {
  if (context && context->chunks) releaseAll(context);
}

uint64_t CBO_F_LivePieces(const CnvContext* context) {
  return context && context->chunks ? context->chunks->livePieces : 0;
}

unsigned long CBO_F_ChunkBlocks(const CnvContext* context) {
  const CboChunks* c = context ? context->chunks : nullptr;
  return c ? c->regionCount + (c->keys ? 1 : 0) + 1 : 0;
}
