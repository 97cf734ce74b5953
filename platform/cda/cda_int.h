// Internal interface between the parts of the toolkit stand-in: arena, store, call log, dump and kernel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Under the address sanitizer the stand-in poisons what it gives up.
#if defined(__SANITIZE_ADDRESS__)
#define CDA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CDA_POISONS 1
#endif
#endif

#include "platform/cda/cda.h"

// ---- Arena of a root ----

// A block that pieces are cut from, its head near the start.
struct CdaChunk {
  CdaChunk* newer;  // neighbours in the root's list
  CdaChunk* older;
  uint32_t used;    // bytes cut so far from the head on, the head included
  uint32_t size;    // bytes from the head to the end of the block
  uint32_t pieces;  // pieces not yet given up
  uint32_t lent;    // the block is a slab of the small-block pool
};

// The memory of one root: chunks that pieces are cut from, all released with the root. A piece
// given up on its own (an aggregate the dump has printed) frees its chunk with the chunk's last one.
struct CdaArena {
  CdaChunk* chunks;   // every chunk of the root, most recent first
  CdaChunk* current;  // the chunk pieces are cut from
};

enum : size_t { CdaPieceAlign = 8 };  // every piece starts at a multiple of this

// A piece cut from a new chunk, or a block of its own; null when memory is out.
void* CDA_F_ArenaTakeSlow(CdaArena& arena, size_t bytes);
// A piece of at least bytes, aligned for any value, or null when memory is out.
inline void* CDA_F_ArenaTake(CdaArena& arena, size_t bytes) {
  size_t n = (bytes + CdaPieceAlign - 1) & ~(CdaPieceAlign - 1);
  CdaChunk* c = arena.current;
  if (!c || n == 0 || n > c->size - c->used) return CDA_F_ArenaTakeSlow(arena, bytes);
  char* piece = reinterpret_cast<char*>(c) + c->used;
  c->used += static_cast<uint32_t>(n);
  ++c->pieces;
  return piece;
}
// A chunk starts at a multiple of its block's size, its head at CdaChunkAt, so a piece finds its chunk
// from its own address.
enum : size_t { CdaChunkBytes = 64 * 1024, CdaChunkAt = 64 };
inline CdaChunk* CDA_F_ChunkOf(const void* piece) {
  auto block = reinterpret_cast<uintptr_t>(piece) & ~static_cast<uintptr_t>(CdaChunkBytes - 1);
  return reinterpret_cast<CdaChunk*>(block + CdaChunkAt);
}
// The chunk's last piece was given up.
void CDA_F_ArenaEmptied(CdaArena& arena, CdaChunk* chunk);
// Gives up one piece that CDA_F_ArenaTake handed out.
inline void CDA_F_ArenaDrop(CdaArena& arena, const void* piece) {
  if (!piece) return;
  CdaChunk* c = CDA_F_ChunkOf(piece);
  if (--c->pieces == 0) CDA_F_ArenaEmptied(arena, c);
}
// Gives up a piece of the given size for good: under the address sanitizer, a read of it is a fault.
#if defined(CDA_POISONS)
void CDA_F_ArenaGiveUp(CdaArena& arena, const void* piece, size_t bytes);
#else
inline void CDA_F_ArenaGiveUp(CdaArena& arena, const void* piece, size_t) { CDA_F_ArenaDrop(arena, piece); }
#endif
// Frees every chunk at once.
void CDA_F_ArenaRelease(CdaArena& arena);

// ---- Small blocks of the toolkit allocator ----

enum : uint32_t { CdaPoolLargest = 256, CdaPoolGrain = 8 };  // larger blocks are the system allocator's

// A block of at least size bytes from the pool, or null when size is larger than the pool's
// blocks, the pool is off or memory is out.
void* CDA_F_PoolTake(uint32_t size);
// True when the block is the pool's rather than the system allocator's.
bool CDA_F_PoolHolds(const void* block);
// Bytes of a pool block.
uint32_t CDA_F_PoolSize(const void* block);
void CDA_F_PoolGive(void* block);

// The pool's slabs, which the arena takes whole as its chunks: a slab starts at a multiple of its size,
// and its first CdaPoolSlabHead bytes stay the pool's.
enum : size_t { CdaPoolSlabBytes = CdaChunkBytes, CdaPoolSlabHead = CdaChunkAt };
// A whole slab, one given back before a fresh one; null when the pool is off or memory is out.
void* CDA_F_PoolLendSlab();
void CDA_F_PoolReturnSlab(void* slab);

// ---- Vocabulary ----

struct DdvRow;
// The vocabulary's row of an item code or an aggregate type, or null; found through a table,
// since the store and the dump look one up for every item.
const DdvRow* CDA_F_ItemRow(uint32_t code);
const DdvRow* CDA_F_TypeRow(uint32_t type);

// ---- Aggregates ----

// One stored element: its bytes (NUL-terminated, zero-padded to at least 4), length, add-info and key.
struct CdaElement {
  const char* bytes;
  uint32_t length;
  uint32_t addInfo;
  uint32_t key;  // item code in the high half and index in the low, so keys sort by (code, index)
};

constexpr uint32_t CDA_F_ItemKey(uint32_t code, uint16_t index) { return code << 16 | index; }
constexpr uint32_t CDA_F_KeyCode(uint32_t key) { return key >> 16; }
constexpr uint16_t CDA_F_KeyIndex(uint32_t key) { return static_cast<uint16_t>(key & 0xFFFF); }

// A value that a later store replaced: it stays readable as long as its aggregate.
struct CdaReplaced {
  CdaReplaced* older;
  const char* bytes;
  uint32_t length;
};

struct CdaAggregate {
  CdaHandle self;
  CdaHandle root;  // the root it was created in; a root names itself
  CdaHandle next;  // chain successor, 0 at the end
  CdaHandle prev;  // chain predecessor, 0 for the first
  uint32_t typeValue;  // what item 0x0002 answers; kept here so its address is stable
  uint32_t count;      // items held
  uint32_t capacity;   // items the array has room for
  uint32_t lifetime;   // how long a back end may still reach it once handed out (CdaLifetime...), else 0
  uint16_t type;
  uint8_t holdsHandles;  // an item of it may name another aggregate
  CdaElement* items;     // sorted by key, in the root's arena
  CdaReplaced* replaced;  // values replaced since, newest first
};

// A run of consecutive handles.
struct CdaHandleRun {
  CdaHandle first;
  uint32_t count;
};

// A root with what belongs to it: every aggregate, item array and value of the root lives in its
// arena, so deleting the root is one walk over its handles and a free per chunk.
struct CdaRootData {
  CdaAggregate aggregate;  // the root itself
  CdaArena arena;
  unsigned long members;  // aggregates of the root alive, the root not counted
  std::vector<CdaHandle> segments;  // segments created in it or handed to it, searched for definitions
  // The handed-out aggregates by lifetime, as runs of handles; one whose lifetime grew since stays
  // listed under its old one too, and is passed over there.
  std::vector<std::vector<CdaHandleRun>> byLifetime;
  uint32_t highestListed;  // no list above it holds a handle
  bool keepAll;  // the bookkeeping ran out of memory: nothing more is released before the root goes
};

// The aggregate of a handle, or null for 0, unknown and released handles.
CdaAggregate* CDA_F_Find(CdaHandle handle);
// The data of a live root, or null.
CdaRootData* CDA_F_FindRoot(CdaHandle root);
// True when the segment's attributes hold type definitions, which a definition lookup may find.
bool CDA_F_DefinesTypes(const CdaAggregate* segment);
// The handle an element of the aggregate names, or 0 when it names none.
CdaHandle CDA_F_HeldHandle(const CdaAggregate* a, const CdaElement& element);
// The element at (code, index), or null.
const CdaElement* CDA_F_Element(const CdaAggregate* a, uint32_t code, uint16_t index);
// A segment handed to root by the kernel: its type definitions become visible there.
void CDA_F_NoteReached(CdaHandle root, CdaHandle aggregate);
// Gives up an aggregate that the kernel owns and no one will ask for again: its handle becomes
// unknown (it is never given again) and its memory goes back to its root. Roots are kept.
void CDA_F_Release(CdaHandle aggregate);
// The same for an aggregate of r at hand.
void CDA_F_ReleaseOf(CdaRootData* r, CdaAggregate* a);
// The aggregate a call names, or null; a released one named while the watch is on is counted.
CdaAggregate* CDA_F_Asked(CdaHandle handle, const char* operation);

// ---- Lifetimes of handed-out aggregates ----

// A back end reaches a handed-out aggregate again only through what it keeps: the header, the root
// segment, the segments still open, the type definitions a lookup finds, and what their items and
// chains lead to. Everything else it can no longer ask for once it pulls the next aggregate.
enum : uint32_t {
  CdaLifetimeNone = 0,   // not handed out, or reached from nothing handed out
  CdaLifetimeWhole = 1,  // kept until the root goes
  // An aggregate handed out while depth segments are open gets depth + CdaLifetimeOpen: it goes at the
  // first pull that starts with fewer segments open than it had, that is once the segment it was handed
  // out in (or, for a segment, the segment itself) has ended.
  CdaLifetimeOpen = 2,
};

// What the kernel knows of a conversion's stream.
struct CdaStream {
  uint32_t depth = 0;            // segments handed out and not yet ended
  std::vector<CdaHandle> roots;  // the roots whose aggregates it handed out
};
// Before each pull: releases what the back end can no longer reach.
void CDA_F_StreamRelease(CdaStream& stream);
// After each pull: the aggregate handed out (0 for an end of segment) and the type it was handed out as.
void CDA_F_StreamHanded(CdaStream& stream, CdaHandle aggregate, uint32_t type);
// A new link from a (an item stored, or an aggregate inserted after it) to what it now names: what a
// reaches lives at least as long as a.
void CDA_F_Linked(CdaRootData* r, CdaAggregate* a, CdaHandle named);

// ---- Call log and injected failures ----

// Read on every toolkit call, so the common case (nothing pending, no log) costs a test each.
extern unsigned cdaFailuresPending;  // operations with a failure to come
extern bool cdaLoggingOn;

bool CDA_F_CountDown(CdaOperation operation, CdaStatus* status);
// True when a failure is injected for this call of the operation; status receives it.
inline bool CDA_F_Injected(CdaOperation operation, CdaStatus* status) {
  return cdaFailuresPending && CDA_F_CountDown(operation, status);
}
inline bool CDA_F_Logging() { return cdaLoggingOn; }
// Records a call (arguments printf-style) and returns its status; callers ask CDA_F_Logging first.
CdaStatus CDA_F_Log(CdaOperation operation, CdaStatus status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- Kernel ----

// Asks the front end of a running conversion for its next aggregate.
CdaStatus CDA_F_KernelPull(uint32_t kernelContext, CdaHandle* aggregate, uint32_t* type);
