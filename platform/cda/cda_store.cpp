// Aggregate store of the toolkit stand-in: creation, item storage and lookup, chains, definitions.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// Handles are ids into this table, never reused, so a stale handle is simply unknown.
static std::unordered_map<CdaHandle, std::unique_ptr<CdaAggregate>> aggregates;
static CdaHandle nextHandle = 1;

// Item values are kept with a NUL and padded, so that short numbers read as 4 bytes.
enum : uint32_t { ValueMinimum = 4, HandleBytes = 4, BoolBytes = 1 };

CdaAggregate* CDA_F_Find(CdaHandle handle) {
  if (handle == 0) return nullptr;
  auto it = aggregates.find(handle);
  return it == aggregates.end() ? nullptr : it->second.get();
}

static CdaAggregate* findRoot(CdaHandle handle) {
  CdaAggregate* a = CDA_F_Find(handle);
  return a && a->root == a->self ? a : nullptr;
}

CDA_API CdaHandle CDA_F_HandleMark() { return nextHandle; }

CDA_API unsigned long CDA_F_LiveAggregates() { return static_cast<unsigned long>(aggregates.size()); }

static CdaAggregate* newAggregate(CdaHandle root, uint16_t type) {
  CdaHandle handle = nextHandle++;
  if (nextHandle == 0) nextHandle = 1;
  auto made = std::make_unique<CdaAggregate>();
  made->self = handle;
  made->root = root ? root : handle;
  made->type = type;
  made->typeValue = type;
  CdaAggregate* a = made.get();
  aggregates[handle] = std::move(made);
  return a;
}

static void releaseRoot(CdaAggregate* root) {
  std::vector<CdaHandle> members = std::move(root->members);
  for (char* bytes : root->retired) std::free(bytes);
  members.push_back(root->self);
  for (CdaHandle h : members) {
    auto it = aggregates.find(h);
    if (it == aggregates.end()) continue;
    for (auto& [key, element] : it->second->items) std::free(element.bytes);
    aggregates.erase(it);
  }
}

CDA_API void CDA_F_DeleteRootsFrom(CdaHandle mark) {
  std::vector<CdaHandle> roots;
  for (auto& [handle, a] : aggregates)
    if (handle >= mark && a->root == handle) roots.push_back(handle);
  for (CdaHandle h : roots)
    if (CdaAggregate* r = findRoot(h)) releaseRoot(r);
}

// The handle held by an element of a handle item, or 0.
static CdaHandle handleAt(const CdaAggregate* a, uint32_t code) {
  auto it = a->items.find({code, 0});
  if (it == a->items.end() || it->second.length != HandleBytes) return 0;
  uint32_t value;
  std::memcpy(&value, it->second.bytes, sizeof value);
  return value;
}

// A front end hands a segment out complete, so only those that define types need remembering:
// searching every paragraph of a long document for each lookup would be quadratic.
void CDA_F_NoteReached(CdaHandle root, CdaHandle aggregate) {
  CdaAggregate* r = findRoot(root);
  CdaAggregate* a = CDA_F_Find(aggregate);
  if (!r || !a || a->type != DdifAggSegment) return;
  const CdaAggregate* attributes = CDA_F_Find(handleAt(a, DdifItemSegmentAttributes));
  if (attributes && handleAt(attributes, DdifItemSegAttrTypeDefs)) r->segments.push_back(aggregate);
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
    *root = newAggregate(0, type)->self;
    status = ConvNormal;
  }
  return CDA_F_Log(CdaOpCreateRoot, status, "zeros=%u,%u,%u options=%d type=%u root=%u", zero1, zero2, zero3,
                   options, type, root ? *root : 0);
}

static CdaStatus createAggregate(CdaHandle root, uint16_t type, CdaHandle* aggregate) {
  if (!aggregate) return ConvInvalidArgument;
  *aggregate = 0;
  CdaAggregate* r = findRoot(root);
  if (!r) return ConvInvalidAggregate;
  const DdvRow* row = DDV_F_Aggregate(type);
  if (!row || row->kind != DdvAggregate || type == DdifAggRoot) return ConvInvalidArgument;
  CdaAggregate* a = newAggregate(root, type);
  r->members.push_back(a->self);
  if (type == DdifAggSegment) r->segments.push_back(a->self);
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
  return CDA_F_Log(CdaOpCreate, status, "root=%u type=%u aggregate=%u", root, type, aggregate ? *aggregate : 0);
}

static CdaStatus storeItem(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, uint32_t length,
                           const void* value, uint16_t index, uint32_t addInfo) {
  CdaAggregate* r = findRoot(root);
  CdaAggregate* a = CDA_F_Find(aggregate);
  if (!r || !a || a->root != root || a == r) return ConvInvalidAggregate;
  const DdvRow* row = DDV_F_Item(itemCode);
  if (!row || itemCode == DdifItemAggregateType || DDV_F_ItemType(itemCode) != a->type) return ConvInvalidItem;
  uint32_t fixed = fixedLength(row->kind);
  if (fixed && length != fixed) return ConvInvalidItem;
  if (length && !value) return ConvInvalidArgument;
  size_t size = static_cast<size_t>(length) + 1;
  if (size < ValueMinimum) size = ValueMinimum;
  char* bytes = static_cast<char*>(std::calloc(size, 1));
  if (!bytes) return ConvNoMemory;
  if (length) std::memcpy(bytes, value, length);
  // A replaced value's address stays valid until the root is deleted.
  auto [it, fresh] = a->items.try_emplace({itemCode, index}, CdaElement{bytes, length, addInfo});
  if (!fresh) {
    r->retired.push_back(it->second.bytes);
    it->second = CdaElement{bytes, length, addInfo};
  }
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDASTOREITEM(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, uint32_t length,
                                          const void* value, uint16_t index, uint32_t addInfo) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpStore, &status))
    status = storeItem(root, aggregate, itemCode, length, value, index, addInfo);
  return CDA_F_Log(CdaOpStore, status, "root=%u aggregate=%u item=0x%04X length=%u index=%u addInfo=%u", root,
                   aggregate, itemCode, length, index, addInfo);
}

static CdaStatus insertAggregate(CdaHandle newAggregate, CdaHandle after) {
  CdaAggregate* n = CDA_F_Find(newAggregate);
  CdaAggregate* a = CDA_F_Find(after);
  if (!n || !a || n->root != a->root) return ConvInvalidAggregate;
  if (n == a || n->prev) return ConvInvalidArgument;
  // The new one may bring a chain of its own; it must not already hold the one it follows.
  CdaAggregate* tail = n;
  size_t steps = 0;
  while (tail->next) {
    if (tail->next == after || ++steps > aggregates.size()) return ConvInvalidArgument;
    CdaAggregate* step = CDA_F_Find(tail->next);
    if (!step) break;
    tail = step;
  }
  tail->next = a->next;
  if (CdaAggregate* following = CDA_F_Find(a->next)) following->prev = tail->self;
  a->next = n->self;
  n->prev = a->self;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDAINSERTAGGREGATE(CdaHandle newAggregate, CdaHandle after) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpInsert, &status)) status = insertAggregate(newAggregate, after);
  return CDA_F_Log(CdaOpInsert, status, "new=%u after=%u", newAggregate, after);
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
  return CDA_F_Log(CdaOpConvertAggregate, status, "root=%u context=%u aggregate=%u type=%u", root, kernelContext,
                   handle, handedType);
}

static CdaStatus nextAggregate(CdaHandle aggregate, CdaHandle* next) {
  if (!next) return ConvInvalidArgument;
  *next = 0;
  CdaAggregate* a = CDA_F_Find(aggregate);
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
  return CDA_F_Log(CdaOpNext, status, "aggregate=%u next=%u", aggregate, next ? *next : 0);
}

static CdaStatus locateItem(CdaHandle aggregate, uint32_t itemCode, void** address, uint32_t* length, uint16_t index,
                            uint32_t* addInfo) {
  CdaAggregate* a = CDA_F_Find(aggregate);
  if (!a) return ConvItemMissing;
  if (itemCode == DdifItemAggregateType) {
    if (index != 0) return ConvItemMissing;
    *address = &a->typeValue;
    *length = sizeof a->typeValue;
    return ConvNormal;
  }
  auto it = a->items.find({itemCode, index});
  if (it == a->items.end()) return ConvItemMissing;
  *address = it->second.bytes;
  *length = it->second.length;
  *addInfo = it->second.addInfo;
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
  return CDA_F_Log(CdaOpLocate, status, "root=%u aggregate=%u item=0x%04X index=%u length=%u addInfo=%u", root,
                   aggregate, itemCode, index, foundLength, foundInfo);
}

static CdaStatus arraySize(CdaHandle aggregate, uint32_t itemCode, uint32_t* count) {
  if (!count) return ConvInvalidArgument;
  *count = 0;
  CdaAggregate* a = CDA_F_Find(aggregate);
  if (!a) return ConvItemMissing;
  if (itemCode == DdifItemAggregateType) {
    *count = 1;
    return ConvNormal;
  }
  // Keys sort by code, then index: the last key of the code holds the highest index.
  auto it = a->items.upper_bound({itemCode, UINT16_MAX});
  if (it == a->items.begin()) return ConvItemMissing;
  --it;
  if (it->first.first != itemCode) return ConvItemMissing;
  *count = static_cast<uint32_t>(it->first.second) + 1;
  return ConvNormal;
}

extern "C" CDA_API CdaStatus CDAGETARRAYSIZE(CdaHandle aggregate, uint32_t itemCode, uint32_t* count) {
  CdaStatus status;
  if (CDA_F_Injected(CdaOpArraySize, &status)) {
    if (count) *count = 0;
  } else {
    status = arraySize(aggregate, itemCode, count);
  }
  return CDA_F_Log(CdaOpArraySize, status, "aggregate=%u item=0x%04X count=%u", aggregate, itemCode,
                   count ? *count : 0);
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
    if (++steps > aggregates.size()) break;
    if (d->type != type) continue;
    auto it = d->items.find({DdifItemTypeName, 0});
    if (it != d->items.end() && sameName(it->second, name, length)) return d->self;
  }
  return 0;
}

static CdaStatus findDefinition(CdaHandle root, uint16_t type, uint32_t nameLength, const char* name,
                                CdaHandle* definition) {
  if (!definition) return ConvInvalidArgument;
  *definition = 0;
  CdaAggregate* r = findRoot(root);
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
  return CDA_F_Log(CdaOpFindDefinition, status, "root=%u type=%u name=\"%.*s\" definition=%u", root, type,
                   name ? shown : 0, name ? name : "", definition ? *definition : 0);
}

extern "C" CDA_API CdaStatus CDADELETEROOTAGGREGATE(CdaHandle root) {
  CdaStatus status;
  if (!CDA_F_Injected(CdaOpDeleteRoot, &status)) {
    CdaAggregate* r = findRoot(root);
    if (r) {
      releaseRoot(r);
      status = ConvNormal;
    } else {
      status = ConvInvalidAggregate;
    }
  }
  return CDA_F_Log(CdaOpDeleteRoot, status, "root=%u", root);
}
