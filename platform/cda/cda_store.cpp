// Aggregate store of the toolkit stand-in: creation, item storage and lookup, chains, definitions.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// Handles are ids into this table, never reused, so a stale handle is simply unknown. It is a
// vector of pages of slots: a page whose aggregates are all gone is freed, so the table follows
// the live handles even while a root lives on (the kernel's dump releases what it has printed).
// Pages before the first one held are gone: every aggregate they named was deleted.
enum : size_t { PageShift = 14, SlotsPerPage = size_t(1) << PageShift };
struct SlotPage {
  CdaAggregate* slots[SlotsPerPage];
  size_t live;  // slots that name an aggregate
};
static std::vector<SlotPage*> pages;  // pages[(handle - firstSlot) / SlotsPerPage]
static CdaHandle firstSlot = 1;       // the handle of the first slot of pages[0]
static CdaHandle nextHandle = 1;
static unsigned long liveAggregates;
static std::vector<CdaRootData*> roots;  // live roots, oldest first
// The two roots asked for last: a conversion's calls name the front end's and the back end's.
static CdaRootData* recentRoots[2];

// Item values are kept with a NUL and padded, so that short numbers read as 4 bytes.
enum : uint32_t { ValueMinimum = 4, HandleBytes = 4, BoolBytes = 1 };
static_assert(CdaPieceAlign >= 2 * HandleBytes, "a 4-byte value and its terminating zeros fill one piece");
enum : uint32_t { TypicalTypes = 256 };

// Aggregates of a type mostly hold the same items: a new one gets room for as many as the one of
// its type created before it held when it came (at least one), and doubles it when that is not enough.
static CdaHandle lastOfType[TypicalTypes];
static uint32_t typicalItems[TypicalTypes];

// Rows of the vocabulary by code, numbered from 1 (0: not in the vocabulary).
enum : uint32_t { VocabularyTypes = 256 };
static_assert(DdvRowCount < UINT8_MAX);
struct RowTables {
  std::array<uint8_t, VocabularyTypes> types{};
  std::vector<uint8_t> items;  // by item code, as far as the highest one
};
static const RowTables rowTables = [] {
  RowTables t;
  uint32_t highest = 0;
  for (size_t i = DdvAggregateRows; i < DdvRowCount; ++i) highest = std::max(highest, DDV_Vocabulary[i].code);
  t.items.assign(highest + 1, 0);
  for (size_t i = 0; i < DdvRowCount; ++i) {
    const DdvRow& row = DDV_Vocabulary[i];
    uint8_t number = static_cast<uint8_t>(i + 1);
    if (i < DdvAggregateRows) {
      if (row.code < VocabularyTypes) t.types[row.code] = number;
    } else {
      t.items[row.code] = number;
    }
  }
  return t;
}();

const DdvRow* CDA_F_ItemRow(uint32_t code) {
  if (code >= rowTables.items.size() || !rowTables.items[code]) return nullptr;
  return &DDV_Vocabulary[rowTables.items[code] - 1];
}

const DdvRow* CDA_F_TypeRow(uint32_t type) {
  if (type >= VocabularyTypes || !rowTables.types[type]) return nullptr;
  return &DDV_Vocabulary[rowTables.types[type] - 1];
}

CdaAggregate* CDA_F_Find(CdaHandle handle) {
  if (handle < firstSlot || handle >= nextHandle) return nullptr;
  size_t at = handle - firstSlot;
  const SlotPage* page = pages[at >> PageShift];
  return page ? page->slots[at & (SlotsPerPage - 1)] : nullptr;
}

// Empties the slot of a handle; its page goes when it was the page's last and no handle of the
// page is still to be given.
static void clearSlot(CdaHandle handle) {
  size_t at = handle - firstSlot;
  size_t index = at >> PageShift;
  SlotPage* page = pages[index];
  page->slots[at & (SlotsPerPage - 1)] = nullptr;
  if (--page->live != 0 || (index + 1) * SlotsPerPage > nextHandle - firstSlot) return;
  delete page;
  pages[index] = nullptr;
  size_t gone = 0;
  while (gone < pages.size() && !pages[gone]) ++gone;
  if (gone == 0) return;
  pages.erase(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(gone));
  firstSlot += static_cast<CdaHandle>(gone * SlotsPerPage);
}

CdaRootData* CDA_F_FindRoot(CdaHandle handle) {
  if (recentRoots[0] && recentRoots[0]->aggregate.self == handle) return recentRoots[0];
  if (recentRoots[1] && recentRoots[1]->aggregate.self == handle) {
    std::swap(recentRoots[0], recentRoots[1]);
    return recentRoots[0];
  }
  CdaAggregate* a = CDA_F_Find(handle);
  if (!a || a->root != a->self) return nullptr;
  for (CdaRootData* r : roots)
    if (r->aggregate.self == handle) {
      recentRoots[1] = recentRoots[0];
      return recentRoots[0] = r;
    }
  return nullptr;
}

CDA_API CdaHandle CDA_F_HandleMark() { return nextHandle; }

CDA_API unsigned long CDA_F_LiveAggregates() { return liveAggregates; }

// Gives the aggregate the next handle; false when the table cannot take it.
static bool enter(CdaAggregate* a, CdaHandle root, uint16_t type) {
  if (nextHandle == UINT32_MAX) return false;  // handles are never reused, so they can run out
  size_t at = nextHandle - firstSlot;
  if ((at >> PageShift) == pages.size()) {
    auto* page = new (std::nothrow) SlotPage{};
    if (!page) return false;
    try {
      pages.push_back(page);
    } catch (const std::bad_alloc&) {
      delete page;
      return false;
    }
  }
  SlotPage* page = pages[at >> PageShift];
  page->slots[at & (SlotsPerPage - 1)] = a;
  ++page->live;
  *a = {};
  a->self = nextHandle++;
  a->root = root ? root : a->self;
  a->type = type;
  a->typeValue = type;
  ++liveAggregates;
  return true;
}

static CdaRootData* newRoot(uint16_t type) {
  auto* r = new (std::nothrow) CdaRootData{};
  if (!r) return nullptr;
  if (!enter(&r->aggregate, 0, type)) {
    delete r;
    return nullptr;
  }
  try {
    roots.push_back(r);
  } catch (const std::bad_alloc&) {
    clearSlot(r->aggregate.self);
    --liveAggregates;
    delete r;
    return nullptr;
  }
  return r;
}

static CdaAggregate* newAggregate(CdaRootData* r, uint16_t type) {
  auto* a = static_cast<CdaAggregate*>(CDA_F_ArenaTake(r->arena, sizeof(CdaAggregate)));
  if (!a) return nullptr;
  if (!enter(a, r->aggregate.self, type)) {
    CDA_F_ArenaDrop(r->arena, a);
    return nullptr;
  }
  ++r->members;
  return a;
}

// The root's aggregates all have newer handles than the root: only those slots are looked at,
// and none when the root is the last one.
static void releaseRoot(CdaRootData* r) {
  CdaHandle self = r->aggregate.self;
  if (roots.size() == 1) {
    // Every aggregate belongs to a root: with the last root, the table empties.
    for (SlotPage* page : pages) delete page;
    pages.clear();
    firstSlot = nextHandle;
    liveAggregates -= r->members + 1;
  } else {
    for (CdaHandle h = self; h != nextHandle; ++h) {
      const CdaAggregate* a = CDA_F_Find(h);
      if (a && a->root == self) {
        clearSlot(h);
        --liveAggregates;
      }
    }
  }
  CDA_F_ArenaRelease(r->arena);
  roots.erase(std::find(roots.begin(), roots.end(), r));
  for (CdaRootData*& recent : recentRoots)
    if (recent == r) recent = nullptr;
  delete r;
}

CDA_API void CDA_F_DeleteRootsFrom(CdaHandle mark) {
  std::vector<CdaRootData*> doomed;
  for (CdaRootData* r : roots)
    if (r->aggregate.self >= mark) doomed.push_back(r);
  for (CdaRootData* r : doomed) releaseRoot(r);
}

// Released handles, by handle, while the watch is on: a call that names one is a fault of its caller.
static bool watching;
static std::vector<bool> released;
static unsigned long releasedAsked, releasedWatched;
static std::string firstReleasedAsked;

CDA_API void CDA_F_WatchReleased(bool on) {
  watching = on;
  released.clear();
  released.shrink_to_fit();
  releasedAsked = releasedWatched = 0;
  firstReleasedAsked.clear();
}

CDA_API unsigned long CDA_F_ReleasedWatched() { return releasedWatched; }

CDA_API unsigned long CDA_F_ReleasedAsked(std::string* first) {
  if (first) *first = firstReleasedAsked;
  return releasedAsked;
}

static void noteReleased(CdaHandle handle) {
  if (!watching) return;
  ++releasedWatched;
  try {
    if (released.size() <= handle) released.resize(std::max<size_t>(handle + size_t(1), 2 * released.size()));
    released[handle] = true;
  } catch (const std::bad_alloc&) {
    // Unwatched from here: a later ask of this handle reads as an unknown one.
  }
}

// A handle that names nothing: counted when the watch saw it released.
[[gnu::cold, gnu::noinline]] static void askedUnknown(CdaHandle handle, const char* operation) {
  if (!watching || handle >= released.size() || !released[handle]) return;
  if (releasedAsked++ == 0)
    firstReleasedAsked = std::string(operation) + " named released aggregate " + std::to_string(handle);
}

// Every call that names an aggregate finds it here.
static inline CdaAggregate* asked(CdaHandle handle, const char* operation) {
  CdaAggregate* a = CDA_F_Find(handle);
  if (!a) askedUnknown(handle, operation);
  return a;
}

CdaAggregate* CDA_F_Asked(CdaHandle handle, const char* operation) { return asked(handle, operation); }

// Bytes a value of length takes in the arena.
static size_t valueBytes(uint32_t length) { return std::max<size_t>(size_t(length) + 1, ValueMinimum); }

void CDA_F_Release(CdaHandle handle) {
  CdaAggregate* a = CDA_F_Find(handle);
  if (!a || a->root == a->self) return;
  if (CdaRootData* r = CDA_F_FindRoot(a->root)) CDA_F_ReleaseOf(r, a);
}

void CDA_F_ReleaseOf(CdaRootData* r, CdaAggregate* a) {
  CdaHandle handle = a->self;
  for (uint32_t i = 0; i < a->count; ++i)
    CDA_F_ArenaGiveUp(r->arena, a->items[i].bytes, valueBytes(a->items[i].length));
  CDA_F_ArenaGiveUp(r->arena, a->items, a->capacity * sizeof(CdaElement));
  for (CdaReplaced* kept = a->replaced; kept;) {
    CdaReplaced* older = kept->older;
    CDA_F_ArenaGiveUp(r->arena, kept->bytes, valueBytes(kept->length));
    CDA_F_ArenaGiveUp(r->arena, kept, sizeof(CdaReplaced));
    kept = older;
  }
  clearSlot(handle);
  noteReleased(handle);
  --liveAggregates;
  --r->members;
  CDA_F_ArenaGiveUp(r->arena, a, sizeof(CdaAggregate));
}

// Position of the first element whose key is not below key.
static uint32_t lowerBound(const CdaAggregate* a, uint32_t key) {
  uint32_t low = 0, high = a->count;
  // Items mostly come in the order they sort in.
  if (high && a->items[high - 1].key < key) return high;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (a->items[middle].key < key)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

const CdaElement* CDA_F_Element(const CdaAggregate* a, uint32_t code, uint16_t index) {
  if (code > UINT16_MAX) return nullptr;
  uint32_t key = CDA_F_ItemKey(code, index);
  uint32_t at = lowerBound(a, key);
  return at < a->count && a->items[at].key == key ? &a->items[at] : nullptr;
}

// The handle held by an element of a handle item, or 0.
static CdaHandle handleAt(const CdaAggregate* a, uint32_t code) {
  const CdaElement* e = CDA_F_Element(a, code, 0);
  if (!e || e->length != HandleBytes) return 0;
  uint32_t value;
  std::memcpy(&value, e->bytes, sizeof value);
  return value;
}

bool CDA_F_DefinesTypes(const CdaAggregate* segment) {
  if (!segment || segment->type != DdifAggSegment) return false;
  const CdaAggregate* attributes = CDA_F_Find(handleAt(segment, DdifItemSegmentAttributes));
  return attributes && handleAt(attributes, DdifItemSegAttrTypeDefs);
}

// A front end hands a segment out complete, so only those that define types need remembering:
// searching every paragraph of a long document for each lookup would be quadratic.
void CDA_F_NoteReached(CdaHandle root, CdaHandle aggregate) {
  CdaRootData* r = CDA_F_FindRoot(root);
  CdaAggregate* a = CDA_F_Find(aggregate);
  if (r && CDA_F_DefinesTypes(a)) r->segments.push_back(aggregate);
}

// Kinds whose 4-byte values name aggregates; a private attribute's value does when its kind says nested.
static bool handleKind(DdvKind kind) {
  return kind == DdvHandle || kind == DdvHandleArray || kind == DdvHandleList || kind == DdvPrivateList ||
         kind == DdvPrivateValue;
}

CdaHandle CDA_F_HeldHandle(const CdaAggregate* a, const CdaElement& element) {
  if (element.length != HandleBytes) return 0;
  const DdvRow* row = CDA_F_ItemRow(CDA_F_KeyCode(element.key));
  if (!row || !handleKind(row->kind)) return 0;
  if (row->kind == DdvPrivateValue) {
    // Without its kind the value may yet be a nested list: it counts as one.
    const CdaElement* kind = CDA_F_Element(a, DdifItemPrivateKind, 0);
    int32_t value = DdifPrivateNested;
    if (kind && kind->length == sizeof value) std::memcpy(&value, kind->bytes, sizeof value);
    if (value != DdifPrivateNested) return 0;
  }
  uint32_t handle;
  std::memcpy(&handle, element.bytes, sizeof handle);
  return handle;
}

// Length a value of this kind must have, or 0 when any length fits.
static uint32_t fixedLength(DdvKind kind) {
  switch (kind) {
    case DdvHandle:
    case DdvUnsigned:
    case DdvInt:
    case DdvUnsignedArray:
    case DdvHandleArray:
    case DdvHandleList:
    case DdvPrivateList:
      return HandleBytes;
    case DdvBool:
      return BoolBytes;
    default:
      return 0;
  }
}

extern "C" CDA_API CdaStatus CDACREATEROOTAGGREGATE(uint32_t zero1, uint32_t zero2, uint32_t zero3,
                                                    const ItemListEntry* processingOptions, uint16_t type,
                                                    CdaHandle* root) {
  int options = 0;
  for (const ItemListEntry* e = processingOptions; e && e->code != ItemEnd; ++e) ++options;
  CdaStatus status;
  if (CDA_F_Injected(CdaOpCreateRoot, &status)) {
    if (root) *root = 0;
  } else if (!root || type != DdifAggRoot) {
    if (root) *root = 0;
    status = ConvInvalidArgument;
  } else {
    CdaRootData* r = newRoot(type);
    *root = r ? r->aggregate.self : 0;
    status = r ? ConvNormal : ConvNoMemory;
  }
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpCreateRoot, status, "zeros=%u,%u,%u options=%d type=%u root=%u", zero1, zero2, zero3,
              options, type, root ? *root : 0);
  return status;
}

static CdaStatus createAggregate(CdaHandle root, uint16_t type, CdaHandle* aggregate) {
  if (!aggregate) return ConvInvalidArgument;
  *aggregate = 0;
  CdaRootData* r = CDA_F_FindRoot(root);
  if (!r) return ConvInvalidAggregate;
  const DdvRow* row = CDA_F_TypeRow(type);
  if (!row || row->kind != DdvAggregate || type == DdifAggRoot) return ConvInvalidArgument;
  CdaAggregate* a = newAggregate(r, type);
  if (!a) return ConvNoMemory;
  CdaHandle& last = lastOfType[type % TypicalTypes];
  if (const CdaAggregate* before = CDA_F_Find(last)) typicalItems[type % TypicalTypes] = before->count;
  last = a->self;
  if (type == DdifAggSegment) {
    try {
      r->segments.push_back(a->self);
    } catch (const std::bad_alloc&) {
      return ConvNoMemory;  // the aggregate stays, unseen by definition lookups, until the root goes
    }
  }
  *aggregate = a->self;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDACREATEAGGREGATE(CdaHandle root, uint16_t type, CdaHandle* aggregate) {
  CdaStatus status;
  if (CDA_F_Injected(CdaOpCreate, &status)) {
    if (aggregate) *aggregate = 0;
  } else {
    status = createAggregate(root, type, aggregate);
  }
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpCreate, status, "root=%u type=%u aggregate=%u", root, type, aggregate ? *aggregate : 0);
  return status;
}

// Room for one more item; the array moves to a larger piece when full.
static bool makeRoom(CdaRootData* r, CdaAggregate* a) {
  if (a->count < a->capacity) return true;
  uint32_t capacity = a->capacity ? 2 * a->capacity : std::max(typicalItems[a->type % TypicalTypes], 1u);
  if (capacity <= a->capacity) return false;  // the count cannot go higher
  auto* items = static_cast<CdaElement*>(CDA_F_ArenaTake(r->arena, capacity * sizeof(CdaElement)));
  if (!items) return false;
  if (a->count) std::memcpy(items, a->items, a->count * sizeof(CdaElement));
  CDA_F_ArenaDrop(r->arena, a->items);
  a->items = items;
  a->capacity = capacity;
  return true;
}

// A replaced value stays where it is, so that its address stays valid as long as the aggregate; it
// is listed for the aggregate's release, or when that cannot be, left to the root's end.
static void keepReplaced(CdaRootData* r, CdaAggregate* a, const CdaElement& old) {
  auto* kept = static_cast<CdaReplaced*>(CDA_F_ArenaTake(r->arena, sizeof(CdaReplaced)));
  if (!kept) return;
  *kept = {a->replaced, old.bytes, old.length};
  a->replaced = kept;
}

static CdaStatus storeItem(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, uint32_t length,
                           const void* value, uint16_t index, uint32_t addInfo) {
  CdaRootData* r = CDA_F_FindRoot(root);
  CdaAggregate* a = asked(aggregate, "CDASTOREITEM");
  if (!r || !a || a->root != root || a == &r->aggregate) return ConvInvalidAggregate;
  const DdvRow* row = CDA_F_ItemRow(itemCode);
  if (!row || itemCode == DdifItemAggregateType || DDV_F_ItemType(itemCode) != a->type) return ConvInvalidItem;
  uint32_t fixed = fixedLength(row->kind);
  if (fixed && length != fixed) return ConvInvalidItem;
  if (length && !value) return ConvInvalidArgument;
  bool mayName = handleKind(row->kind) && length == HandleBytes;
  size_t size = valueBytes(length);
  uint32_t key = CDA_F_ItemKey(itemCode, index);
  uint32_t at = lowerBound(a, key);
  bool fresh = at == a->count || a->items[at].key != key;
  if (fresh && !makeRoom(r, a)) return ConvNoMemory;
  auto* bytes = static_cast<char*>(CDA_F_ArenaTake(r->arena, size));
  if (!bytes) return ConvNoMemory;
  if (length == HandleBytes) {
    // Most values are numbers and handles: copied and terminated without a call.
    std::memcpy(bytes, value, HandleBytes);
    std::memset(bytes + HandleBytes, 0, HandleBytes);
  } else {
    if (length) std::memcpy(bytes, value, length);
    std::memset(bytes + length, 0, size - length);
  }
  if (fresh) {
    if (at < a->count) std::memmove(a->items + at + 1, a->items + at, (a->count - at) * sizeof(CdaElement));
    ++a->count;
  } else {
    keepReplaced(r, a, a->items[at]);
  }
  a->items[at] = {bytes, length, addInfo, key};
  if (mayName) a->holdsHandles = 1;
  // A link to a released aggregate is as much a fault as asking for it.
  if (mayName && watching) asked(CDA_F_HeldHandle(a, a->items[at]), "CDASTOREITEM");
  // What a handed-out aggregate comes to name lives as long as it does; a private attribute's kind
  // decides whether its value names one.
  if (a->lifetime != CdaLifetimeNone && (mayName || itemCode == DdifItemPrivateKind)) {
    for (uint32_t i = 0; i < a->count; ++i)
      if (CdaHandle named = CDA_F_HeldHandle(a, a->items[i])) CDA_F_Linked(r, a, named);
  }
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDASTOREITEM(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, uint32_t length,
                                          const void* value, uint16_t index, uint32_t addInfo) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpStore, &status))
    status = storeItem(root, aggregate, itemCode, length, value, index, addInfo);
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpStore, status, "root=%u aggregate=%u item=0x%04X length=%u index=%u addInfo=%u", root,
              aggregate, itemCode, length, index, addInfo);
  return status;
}

static CdaStatus insertAggregate(CdaHandle newAggregate, CdaHandle after) {
  CdaAggregate* n = asked(newAggregate, "CDAINSERTAGGREGATE");
  CdaAggregate* a = asked(after, "CDAINSERTAGGREGATE");
  if (!n || !a || n->root != a->root) return ConvInvalidAggregate;
  if (n == a || n->prev) return ConvInvalidArgument;
  // The new one may bring a chain of its own; it must not already hold the one it follows.
  CdaAggregate* tail = n;
  size_t steps = 0;
  while (tail->next) {
    if (tail->next == after || ++steps > liveAggregates) return ConvInvalidArgument;
    CdaAggregate* step = CDA_F_Find(tail->next);
    if (!step) break;
    tail = step;
  }
  tail->next = a->next;
  if (CdaAggregate* following = CDA_F_Find(a->next)) following->prev = tail->self;
  a->next = n->self;
  n->prev = a->self;
  if (CdaRootData* r = CDA_F_FindRoot(a->root)) {
    if (a->lifetime != CdaLifetimeNone) CDA_F_Linked(r, a, n->self);
    if (tail->lifetime != CdaLifetimeNone && tail->next) CDA_F_Linked(r, tail, tail->next);
  }
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDAINSERTAGGREGATE(CdaHandle newAggregate, CdaHandle after) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpInsert, &status)) status = insertAggregate(newAggregate, after);
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpInsert, status, "new=%u after=%u", newAggregate, after);
  return status;
}

extern "C" CDA_API CdaStatus CDACONVERTAGGREGATE(CdaHandle root, uint32_t kernelContext, CdaHandle* aggregate,
                                                 uint16_t* type) {
  CdaStatus status;
  CdaHandle handle = 0;
  uint32_t handedType = DdifAggEndOfSegment;
  if (!CDA_F_Injected(CdaOpConvertAggregate, &status)) {
    if (!aggregate || !type)
      status = ConvInvalidArgument;
    else
      status = CDA_F_KernelPull(kernelContext, &handle, &handedType);
    CDA_F_NoteReached(root, handle);
  }
  if (aggregate) *aggregate = handle;
  if (type) *type = static_cast<uint16_t>(handedType);
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpConvertAggregate, status, "root=%u context=%u aggregate=%u type=%u", root, kernelContext,
              handle, handedType);
  return status;
}

static CdaStatus nextAggregate(CdaHandle aggregate, CdaHandle* next) {
  if (!next) return ConvInvalidArgument;
  *next = 0;
  CdaAggregate* a = asked(aggregate, "CDANEXTAGGREGATE");
  if (!a) return ConvInvalidAggregate;
  if (!a->next) return ConvEndOfList;
  *next = a->next;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDANEXTAGGREGATE(CdaHandle aggregate, CdaHandle* next) {
  CdaStatus status;
  if (CDA_F_Injected(CdaOpNext, &status)) {
    if (next) *next = 0;
  } else {
    status = nextAggregate(aggregate, next);
  }
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpNext, status, "aggregate=%u next=%u", aggregate, next ? *next : 0);
  return status;
}

static CdaStatus locateItem(CdaHandle aggregate, uint32_t itemCode, void** address, uint32_t* length, uint16_t index,
                            uint32_t* addInfo) {
  CdaAggregate* a = asked(aggregate, "CDALOCATEITEM");
  if (!a) return ConvItemMissing;
  if (itemCode == DdifItemAggregateType) {
    if (index != 0) return ConvItemMissing;
    *address = &a->typeValue;
    *length = sizeof a->typeValue;
    return ConvNormal;
  }
  const CdaElement* e = CDA_F_Element(a, itemCode, index);
  if (!e) return ConvItemMissing;
  *address = const_cast<char*>(e->bytes);
  *length = e->length;
  *addInfo = e->addInfo;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDALOCATEITEM(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, void** address,
                                           uint32_t* length, uint16_t index, uint32_t* addInfo) {
  void* foundAddress = nullptr;
  uint32_t foundLength = 0, foundInfo = 0;
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpLocate, &status)) {
    if (!address)
      status = ConvInvalidArgument;
    else
      status = locateItem(aggregate, itemCode, &foundAddress, &foundLength, index, &foundInfo);
  }
  if (address) *address = foundAddress;
  if (length) *length = foundLength;
  if (addInfo) *addInfo = foundInfo;
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpLocate, status, "root=%u aggregate=%u item=0x%04X index=%u length=%u addInfo=%u", root,
              aggregate, itemCode, index, foundLength, foundInfo);
  return status;
}

static CdaStatus arraySize(CdaHandle aggregate, uint32_t itemCode, uint32_t* count) {
  if (!count) return ConvInvalidArgument;
  *count = 0;
  CdaAggregate* a = asked(aggregate, "CDAGETARRAYSIZE");
  if (!a) return ConvItemMissing;
  if (itemCode == DdifItemAggregateType) {
    *count = 1;
    return ConvNormal;
  }
  // Keys sort by code, then index: the last key of the code holds the highest index.
  if (itemCode > UINT16_MAX) return ConvItemMissing;
  uint32_t end = itemCode == UINT16_MAX ? a->count : lowerBound(a, CDA_F_ItemKey(itemCode + 1, 0));
  if (end == 0 || CDA_F_KeyCode(a->items[end - 1].key) != itemCode) return ConvItemMissing;
  *count = static_cast<uint32_t>(CDA_F_KeyIndex(a->items[end - 1].key)) + 1;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDAGETARRAYSIZE(CdaHandle aggregate, uint32_t itemCode, uint32_t* count) {
  CdaStatus status;
  if (CDA_F_Injected(CdaOpArraySize, &status)) {
    if (count) *count = 0;
  } else {
    status = arraySize(aggregate, itemCode, count);
  }
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpArraySize, status, "aggregate=%u item=0x%04X count=%u", aggregate, itemCode,
              count ? *count : 0);
  return status;
}

static bool sameName(const CdaElement& element, const char* name, uint32_t length) {
  if (element.length != length) return false;
  for (uint32_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(element.bytes[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// Walks the type-definition chain under one segment's attributes.
static CdaHandle findInSegment(const CdaAggregate* segment, uint16_t type, uint32_t length, const char* name) {
  const CdaAggregate* attributes = CDA_F_Find(handleAt(segment, DdifItemSegmentAttributes));
  if (!attributes || attributes->type != DdifAggSegmentAttributes) return 0;
  size_t steps = 0;
  for (const CdaAggregate* d = CDA_F_Find(handleAt(attributes, DdifItemSegAttrTypeDefs)); d;
       d = CDA_F_Find(d->next)) {
    if (++steps > liveAggregates) break;
    if (d->type != type) continue;
    const CdaElement* e = CDA_F_Element(d, DdifItemTypeName, 0);
    if (e && sameName(*e, name, length)) return d->self;
  }
  return 0;
}

static CdaStatus findDefinition(CdaHandle root, uint16_t type, uint32_t nameLength, const char* name,
                                CdaHandle* definition) {
  if (!definition) return ConvInvalidArgument;
  *definition = 0;
  CdaRootData* r = CDA_F_FindRoot(root);
  if (!r) return ConvInvalidAggregate;
  if (nameLength && !name) return ConvInvalidArgument;
  for (CdaHandle s : r->segments) {
    const CdaAggregate* segment = CDA_F_Find(s);
    if (!segment) continue;
    if (CdaHandle found = findInSegment(segment, type, nameLength, name)) {
      *definition = found;
      return ConvNormal;
    }
  }
  return ConvDefinitionNotFound;
}

extern "C" CDA_API CdaStatus CDAFINDDEFINITION(CdaHandle root, uint16_t type, uint32_t nameLength, const char* name,
                                               CdaHandle* definition) {
  CdaStatus status;
  if (CDA_F_Injected(CdaOpFindDefinition, &status)) {
    if (definition) *definition = 0;
  } else {
    status = findDefinition(root, type, nameLength, name, definition);
  }
  int shown = nameLength > 64 ? 64 : static_cast<int>(nameLength);
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpFindDefinition, status, "root=%u type=%u name=\"%.*s\" definition=%u", root, type,
              name ? shown : 0, name ? name : "", definition ? *definition : 0);
  return status;
}

extern "C" CDA_API CdaStatus CDADELETEROOTAGGREGATE(CdaHandle root) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpDeleteRoot, &status)) {
    CdaRootData* r = CDA_F_FindRoot(root);
    if (r) {
      releaseRoot(r);
      status = ConvNormal;
    } else {
      status = ConvInvalidAggregate;
    }
  }
  if (CDA_F_Logging())
    CDA_F_Log(CdaOpDeleteRoot, status, "root=%u", root);
  return status;
}
