// Small blocks of the toolkit allocator: sizes in steps of 8 bytes cut from 64 KB slabs, with no head per block.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/cda/cda_int.h"

// A document tree is millions of blocks of a few dozen bytes: the system allocator's head and
// rounding add a fifth to them, and its bookkeeping on every call is a good part of a conversion.
// Here a block's size is that of its slab, found from the block's address: slabs start at
// multiples of their size, inside groups of 2 MB that the system allocator hands out whole.
enum : size_t {
  Grain = CdaPoolGrain,
  Classes = CdaPoolLargest / Grain,
  SlabBytes = CdaPoolSlabBytes,
  HeadBytes = CdaPoolSlabHead,  // the slab's head; blocks start after it, so a size of 16 keeps 16-byte alignment
  GroupBytes = size_t(1) << 21,
  SlabsPerGroup = GroupBytes / SlabBytes,
};
// Which groups are the pool's, by address: a table of bits per 4 GB, for 47-bit addresses.
enum : unsigned { GroupShift = 21, TableShift = 32, Tables = 1u << (47 - TableShift) };
static_assert(GroupBytes == size_t(1) << GroupShift);
enum : size_t { GroupsPerTable = size_t(1) << (TableShift - GroupShift), WordBits = 64 };

#if defined(__SANITIZE_ADDRESS__)
#define CDA_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CDA_POOL_OFF 1
#endif
#endif

// Under the address sanitizer every block stays the system allocator's, so that it is checked:
// when this library is built with it, or when a program built with it loads the library.
extern "C" void __asan_init() __attribute__((weak));
#if defined(CDA_POOL_OFF)
static bool poolOn() { return false; }
#else
static bool poolOn() {
  static const bool on = !&__asan_init;
  return on;
}
#endif

struct Group {
  char* block;
  uint32_t slabsInUse;
};

struct Slab {
  Slab* prev;  // neighbours in its class's list of slabs with freed blocks, or in the free slabs
  Slab* next;
  Group* group;
  void* freed;     // blocks given back, linked through their first word
  char* bump;      // the first block never handed out
  uint32_t live;   // blocks handed out and not given back
  uint16_t size;   // bytes of its blocks; 0 while no class has the slab
  uint16_t listed; // in its class's list
};
static_assert(sizeof(Slab) <= HeadBytes);

struct SizeClass {
  Slab* withFreed;  // slabs with blocks given back
  Slab* bumping;    // the slab new blocks are cut from
};

static SizeClass classes[Classes];
static Slab* freeSlabs;    // slabs no class holds
static Group* emptyGroup;  // one group kept whole when its last slab comes back, against churn
static uint64_t* groupBits[Tables];

static Slab* slabOf(const void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(SlabBytes - 1));
}

static char* slabEnd(Slab* s) { return reinterpret_cast<char*>(s) + SlabBytes; }

static void link(Slab*& list, Slab* s) {
  s->prev = nullptr;
  s->next = list;
  if (list) list->prev = s;
  list = s;
}

static void unlink(Slab*& list, Slab* s) {
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (list == s) list = s->next;
}

// Marks a group as the pool's or no longer; false when its address is outside the table.
static bool markGroup(const char* block, bool on) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  uintptr_t table = address >> TableShift;
  if (table >= Tables) return false;
  if (!groupBits[table]) {
    groupBits[table] = static_cast<uint64_t*>(std::calloc(GroupsPerTable / WordBits, sizeof(uint64_t)));
    if (!groupBits[table]) return false;
  }
  size_t group = (address >> GroupShift) & (GroupsPerTable - 1);
  uint64_t bit = uint64_t(1) << (group % WordBits);
  if (on)
    groupBits[table][group / WordBits] |= bit;
  else
    groupBits[table][group / WordBits] &= ~bit;
  return true;
}

bool CDA_F_PoolHolds(const void* block) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  uintptr_t table = address >> TableShift;
  if (table >= Tables || !groupBits[table]) return false;
  size_t group = (address >> GroupShift) & (GroupsPerTable - 1);
  return (groupBits[table][group / WordBits] >> (group % WordBits)) & 1;
}

static bool newGroup() {
  auto* group = new (std::nothrow) Group{nullptr, 0};
  if (!group) return false;
  group->block = static_cast<char*>(std::aligned_alloc(GroupBytes, GroupBytes));
#if defined(MADV_HUGEPAGE)
  // A group filled with a few thousand blocks a millisecond is worth one page fault, not 512.
  if (group->block) madvise(group->block, GroupBytes, MADV_HUGEPAGE);
#endif
  if (!group->block || !markGroup(group->block, true)) {
    std::free(group->block);
    delete group;
    return false;
  }
  for (size_t i = SlabsPerGroup; i-- > 0;) {
    auto* s = reinterpret_cast<Slab*>(group->block + i * SlabBytes);
    s->group = group;
    s->size = 0;
    link(freeSlabs, s);
  }
  return true;
}

static void freeGroup(Group* group) {
  for (size_t i = 0; i < SlabsPerGroup; ++i) unlink(freeSlabs, reinterpret_cast<Slab*>(group->block + i * SlabBytes));
  markGroup(group->block, false);
  std::free(group->block);
  delete group;
}

static Slab* newSlab(uint16_t size) {
  if (!freeSlabs && !newGroup()) return nullptr;
  Slab* s = freeSlabs;
  unlink(freeSlabs, s);
  if (s->group == emptyGroup) emptyGroup = nullptr;
  ++s->group->slabsInUse;
  s->freed = nullptr;
  s->bump = reinterpret_cast<char*>(s) + HeadBytes;
  s->live = 0;
  s->size = size;
  s->listed = 0;
  return s;
}

// A free slab goes to the head of the free slabs, where it is taken before the fresh ones of the
// newest group; a group whose slabs are all free goes back to the system, but for one.
static void freeSlab(Slab* s) {
  s->size = 0;
  s->listed = 0;
  link(freeSlabs, s);
  Group* group = s->group;
  if (--group->slabsInUse != 0) return;
  if (emptyGroup) freeGroup(emptyGroup);
  emptyGroup = group;
}

// A slab whose blocks are all back leaves its class.
static void retireSlab(SizeClass& k, Slab* s) {
  if (s->listed) unlink(k.withFreed, s);
  if (k.bumping == s) k.bumping = nullptr;
  freeSlab(s);
}

void* CDA_F_PoolLendSlab() {
  if (!poolOn()) return nullptr;
  return newSlab(0);
}

void CDA_F_PoolReturnSlab(void* slab) { freeSlab(static_cast<Slab*>(slab)); }

void* CDA_F_PoolTake(uint32_t size) {
  if (size > CdaPoolLargest || !poolOn()) return nullptr;
  size_t index = size ? (size + Grain - 1) / Grain - 1 : 0;
  auto bytes = static_cast<uint16_t>((index + 1) * Grain);
  SizeClass& k = classes[index];
  if (Slab* s = k.withFreed) {
    void* block = s->freed;
    s->freed = *static_cast<void**>(block);
    if (!s->freed) {
      unlink(k.withFreed, s);
      s->listed = 0;
    }
    ++s->live;
    return block;
  }
  Slab* s = k.bumping;
  if (!s || s->bump + bytes > slabEnd(s)) {
    s = newSlab(bytes);
    if (!s) return nullptr;
    k.bumping = s;
  }
  void* block = s->bump;
  s->bump += bytes;
  ++s->live;
  return block;
}

uint32_t CDA_F_PoolSize(const void* block) { return slabOf(block)->size; }

void CDA_F_PoolGive(void* block) {
  Slab* s = slabOf(block);
  SizeClass& k = classes[s->size / Grain - 1];
  *static_cast<void**>(block) = s->freed;
  s->freed = block;
  if (!s->listed) {
    link(k.withFreed, s);
    s->listed = 1;
  }
  if (--s->live == 0) retireSlab(k, s);
}
