// Arena of a root: aggregates, item arrays and values cut from chunks of a few tens of KB, released with the root.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/cda/cda_int.h"

#if defined(__SANITIZE_ADDRESS__)
#define CDA_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CDA_ARENA_POISON 1
#endif
#endif
#if defined(CDA_ARENA_POISON)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

// A chunk starts at a multiple of its size, so a piece finds its chunk from its own address; a
// piece too large to share a chunk gets a block of its own, laid out the same way.
enum : size_t { ChunkBytes = 32 * 1024, PieceAlign = CdaPieceAlign, LargePiece = ChunkBytes / 4 };
// Chunks come from the system allocator a slab at a time: each large request makes it sort out
// every small block freed since, which costs as much as the request when the tree is being freed.
enum : size_t { ChunksPerSlab = 64, SlabBytes = ChunksPerSlab * ChunkBytes };

struct CdaSlab {
  char* block;
  uint32_t inUse;  // chunks of the slab that an arena holds
};

static constexpr size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
static constexpr size_t HeadBytes = roundUp(sizeof(CdaChunk), PieceAlign);
static_assert(HeadBytes + LargePiece <= ChunkBytes);

static size_t heldBytes;      // in the chunks of every arena
static CdaChunk* freeChunks;  // chunks of slabs that no arena holds, most recently freed first
static CdaSlab* emptySlab;    // one slab kept whole when its last chunk comes back, against churn

static CdaChunk* chunkOf(const void* piece) {
  return reinterpret_cast<CdaChunk*>(reinterpret_cast<uintptr_t>(piece) & ~static_cast<uintptr_t>(ChunkBytes - 1));
}

static char* start(CdaChunk* c) { return reinterpret_cast<char*>(c); }

// Under the address sanitizer what no arena holds is poisoned, so that reading a value of a released
// aggregate is a fault; the head stays readable, as the lists of chunks run through it.
static void poisonPieces(CdaChunk* c) { ASAN_POISON_MEMORY_REGION(start(c) + HeadBytes, c->size - HeadBytes); }
static void unpoisonPieces(CdaChunk* c) { ASAN_UNPOISON_MEMORY_REGION(start(c) + HeadBytes, c->size - HeadBytes); }

static void pushFree(CdaChunk* c) {
  c->newer = nullptr;
  c->older = freeChunks;
  if (freeChunks) freeChunks->newer = c;
  freeChunks = c;
}

static void unlinkFree(CdaChunk* c) {
  if (c->newer) c->newer->older = c->older;
  if (c->older) c->older->newer = c->newer;
  if (freeChunks == c) freeChunks = c->older;
}

static bool newSlab() {
  auto* slab = new (std::nothrow) CdaSlab{nullptr, 0};
  if (!slab) return false;
  // Aligned as a huge page, so that the kernel can back a slab with one.
  slab->block = static_cast<char*>(std::aligned_alloc(SlabBytes, SlabBytes));
  if (!slab->block) {
    delete slab;
    return false;
  }
#if defined(MADV_HUGEPAGE)
  madvise(slab->block, SlabBytes, MADV_HUGEPAGE);
#endif
  for (size_t i = ChunksPerSlab; i-- > 0;) {
    auto* c = reinterpret_cast<CdaChunk*>(slab->block + i * ChunkBytes);
    c->slab = slab;
    pushFree(c);
  }
  return true;
}

static void freeSlab(CdaSlab* slab) {
  for (size_t i = 0; i < ChunksPerSlab; ++i) unlinkFree(reinterpret_cast<CdaChunk*>(slab->block + i * ChunkBytes));
  ASAN_UNPOISON_MEMORY_REGION(slab->block, SlabBytes);
  std::free(slab->block);
  delete slab;
}

static CdaChunk* takeChunk(size_t size) {
  if (size != ChunkBytes) {
    auto* c = static_cast<CdaChunk*>(std::aligned_alloc(ChunkBytes, size));
    if (c) c->slab = nullptr;
    return c;
  }
  if (!freeChunks && !newSlab()) return nullptr;
  CdaChunk* c = freeChunks;
  unlinkFree(c);
  if (c->slab == emptySlab) emptySlab = nullptr;
  ++c->slab->inUse;
  return c;
}

static void giveChunk(CdaChunk* c) {
  heldBytes -= c->size;
  CdaSlab* slab = c->slab;
  if (!slab) {
    unpoisonPieces(c);  // the system allocator takes it back as it gave it
    std::free(c);
    return;
  }
  poisonPieces(c);
  pushFree(c);
  if (--slab->inUse != 0) return;
  if (emptySlab) freeSlab(emptySlab);
  emptySlab = slab;
}

static CdaChunk* newChunk(CdaArena& arena, size_t size) {
  if (size > UINT32_MAX) return nullptr;
  CdaChunk* c = takeChunk(size);
  if (!c) return nullptr;
  c->newer = nullptr;
  c->older = arena.chunks;
  c->used = static_cast<uint32_t>(HeadBytes);
  c->size = static_cast<uint32_t>(size);
  c->pieces = 0;
  unpoisonPieces(c);
  if (arena.chunks) arena.chunks->newer = c;
  arena.chunks = c;
  heldBytes += size;
  return c;
}

static void freeChunk(CdaArena& arena, CdaChunk* c) {
  if (c->newer) c->newer->older = c->older;
  if (c->older) c->older->newer = c->newer;
  if (arena.chunks == c) arena.chunks = c->older;
  if (arena.current == c) arena.current = nullptr;
  giveChunk(c);
}

void* CDA_F_ArenaTakeSlow(CdaArena& arena, size_t bytes) {
  size_t n = roundUp(bytes ? bytes : 1, PieceAlign);
  if (n < bytes) return nullptr;  // wrapped
  if (n > LargePiece) {
    if (n > SIZE_MAX - HeadBytes - ChunkBytes) return nullptr;
    CdaChunk* c = newChunk(arena, roundUp(HeadBytes + n, ChunkBytes));
    if (!c) return nullptr;
    c->used = c->size;
    c->pieces = 1;
    return start(c) + HeadBytes;
  }
  CdaChunk* c = arena.current;
  if (!c || c->used + n > c->size) {
    CdaChunk* full = c;
    c = newChunk(arena, ChunkBytes);
    if (!c) return nullptr;
    // A chunk whose pieces were all given up while it was being filled goes at once.
    if (full && full->pieces == 0) freeChunk(arena, full);
    arena.current = c;
  }
  char* piece = start(c) + c->used;
  c->used += static_cast<uint32_t>(n);
  ++c->pieces;
  return piece;
}

void CDA_F_ArenaDrop(CdaArena& arena, const void* piece) {
  if (!piece) return;
  CdaChunk* c = chunkOf(piece);
  if (--c->pieces != 0) return;
  if (c == arena.current) {
    c->used = static_cast<uint32_t>(HeadBytes);  // cut again from the start
    unpoisonPieces(c);
  } else {
    freeChunk(arena, c);
  }
}

void CDA_F_ArenaGiveUp(CdaArena& arena, const void* piece, size_t bytes) {
  if (!piece) return;
  ASAN_POISON_MEMORY_REGION(piece, roundUp(bytes ? bytes : 1, PieceAlign));
  CDA_F_ArenaDrop(arena, piece);
}

void CDA_F_ArenaRelease(CdaArena& arena) {
  for (CdaChunk* c = arena.chunks; c;) {
    CdaChunk* older = c->older;
    giveChunk(c);
    c = older;
  }
  arena = {};
}

CDA_API unsigned long CDA_F_StoreBytes() { return static_cast<unsigned long>(heldBytes); }
