// Arena of a root: aggregates, item arrays and values cut from chunks of 64 KB, released with the root.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/cda/cda_int.h"

#if defined(CDA_POISONS)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

// A chunk is a slab of the small-block pool, so that what the pool no longer uses (a tree freed while
// the document is handed out) serves the store before fresh memory does; its first bytes stay the
// pool's head. A chunk starts at a multiple of its size, so a piece finds its chunk from its own
// address; a piece too large to share a chunk gets a block of its own, laid out the same way.
enum : size_t {
  ChunkBytes = CdaChunkBytes,
  ChunkAt = CdaChunkAt,  // where the chunk's head starts in its block
  PieceAlign = CdaPieceAlign,
  LargePiece = ChunkBytes / 4,
};

static constexpr size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
static constexpr size_t HeadBytes = roundUp(sizeof(CdaChunk), PieceAlign);
static_assert(ChunkAt + HeadBytes + LargePiece <= ChunkBytes);

static size_t heldBytes;  // in the chunks of every arena

static char* start(CdaChunk* c) { return reinterpret_cast<char*>(c); }
static char* blockOf(CdaChunk* c) { return start(c) - ChunkAt; }

// Under the address sanitizer a piece given up is poisoned while its chunk lives, so that reading a
// value of a released aggregate is a fault; the pool is off there, and a freed chunk is the sanitizer's.
static void unpoisonPieces(CdaChunk* c) { ASAN_UNPOISON_MEMORY_REGION(start(c) + HeadBytes, c->size - HeadBytes); }

// A chunk of blockBytes: a slab of the pool, or a block of the system allocator when the pool is off,
// has no slab, or the piece is larger than a slab.
static CdaChunk* takeChunk(size_t blockBytes) {
  char* block = nullptr;
  bool lent = false;
  if (blockBytes == ChunkBytes) {
    block = static_cast<char*>(CDA_F_PoolLendSlab());
    lent = block != nullptr;
  }
  if (!block) block = static_cast<char*>(std::aligned_alloc(ChunkBytes, blockBytes));
  if (!block) return nullptr;
  auto* c = reinterpret_cast<CdaChunk*>(block + ChunkAt);
  c->lent = lent;
  c->size = static_cast<uint32_t>(blockBytes - ChunkAt);
  return c;
}

static void giveChunk(CdaChunk* c) {
  heldBytes -= c->size + ChunkAt;
  unpoisonPieces(c);  // whoever takes the block back gets it as it was given
  if (c->lent)
    CDA_F_PoolReturnSlab(blockOf(c));
  else
    std::free(blockOf(c));
}

static CdaChunk* newChunk(CdaArena& arena, size_t blockBytes) {
  if (blockBytes > UINT32_MAX) return nullptr;
  CdaChunk* c = takeChunk(blockBytes);
  if (!c) return nullptr;
  c->newer = nullptr;
  c->older = arena.chunks;
  c->used = static_cast<uint32_t>(HeadBytes);
  c->pieces = 0;
  if (arena.chunks) arena.chunks->newer = c;
  arena.chunks = c;
  heldBytes += blockBytes;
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
    if (n > SIZE_MAX - ChunkAt - HeadBytes - ChunkBytes) return nullptr;
    CdaChunk* c = newChunk(arena, roundUp(ChunkAt + HeadBytes + n, ChunkBytes));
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

void CDA_F_ArenaEmptied(CdaArena& arena, CdaChunk* c) {
  if (c == arena.current) {
    c->used = static_cast<uint32_t>(HeadBytes);  // cut again from the start
    unpoisonPieces(c);
  } else {
    freeChunk(arena, c);
  }
}

#if defined(CDA_POISONS)
void CDA_F_ArenaGiveUp(CdaArena& arena, const void* piece, size_t bytes) {
  if (!piece) return;
  ASAN_POISON_MEMORY_REGION(piece, roundUp(bytes ? bytes : 1, PieceAlign));
  CDA_F_ArenaDrop(arena, piece);
}
#endif

void CDA_F_ArenaRelease(CdaArena& arena) {
  for (CdaChunk* c = arena.chunks; c;) {
    CdaChunk* older = c->older;
    giveChunk(c);
    c = older;
  }
  arena = {};
}

CDA_API unsigned long CDA_F_StoreBytes() { return static_cast<unsigned long>(heldBytes); }
