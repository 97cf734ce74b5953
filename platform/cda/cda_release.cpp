// Early release of handed-out aggregates: the lifetime each takes from the stream, and its release once over.
#include <algorithm>
#include <new>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// Aggregates still to be looked at by a walk; kept between walks, so that a walk seldom allocates.
static std::vector<CdaAggregate*> pending;

// Lists a handle under its lifetime, extending the last run where it can.
static bool list(CdaRootData* r, CdaHandle handle, uint32_t lifetime) {
  try {
    if (r->byLifetime.size() <= lifetime) r->byLifetime.resize(lifetime + 1);
    r->highestListed = std::max(r->highestListed, lifetime);
    std::vector<CdaHandleRun>& runs = r->byLifetime[lifetime];
    if (!runs.empty()) {
      CdaHandleRun& last = runs.back();
      if (handle == last.first + last.count) {
        ++last.count;
        return true;
      }
      if (handle + 1 == last.first) {
        --last.first;
        ++last.count;
        return true;
      }
    }
    runs.push_back({handle, 1});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Gives one aggregate the lifetime and queues what it reaches, unless it lives as long already (and
// so does what it reaches).
static void give(CdaRootData* r, CdaAggregate* a, uint32_t lifetime) {
  if (a == &r->aggregate) return;
  if (a->root != r->aggregate.self) {
    // A link into another root: that root's lifetimes no longer tell what can be reached.
    if (CdaRootData* other = CDA_F_FindRoot(a->root)) other->keepAll = true;
    return;
  }
  if (a->lifetime != CdaLifetimeNone && a->lifetime <= lifetime) return;
  a->lifetime = lifetime;
  if (lifetime != CdaLifetimeWhole && !list(r, a->self, lifetime)) throw std::bad_alloc();
  if (CdaAggregate* next = CDA_F_Find(a->next)) pending.push_back(next);
  if (a->holdsHandles)
    for (uint32_t i = 0; i < a->count; ++i)
      if (CdaAggregate* named = CDA_F_Find(CDA_F_HeldHandle(a, a->items[i]))) pending.push_back(named);
}

// Gives start and everything it reaches through its items and its chain a lifetime no longer than
// lifetime asks.
static void extend(CdaRootData* r, CdaAggregate* start, uint32_t lifetime) {
  if (r->keepAll) return;
  try {
    give(r, start, lifetime);
    while (!pending.empty()) {
      CdaAggregate* a = pending.back();
      pending.pop_back();
      give(r, a, lifetime);
    }
  } catch (const std::bad_alloc&) {
    // A walk cut short leaves lifetimes that may be too short: from here on the root keeps everything.
    pending.clear();
    r->keepAll = true;
  }
}

void CDA_F_Linked(CdaRootData* r, CdaAggregate* a, CdaHandle named) {
  if (CdaAggregate* b = CDA_F_Find(named)) extend(r, b, a->lifetime);
}

// Releases what is listed under lifetime and above (the higher the number, the sooner it ends); the
// lists above it are empty by then, and are looked at all the same. A list keeps its room for the
// next aggregates of its lifetime.
static void releaseFrom(CdaRootData* r, uint32_t lifetime) {
  for (; r->highestListed >= lifetime && r->highestListed > CdaLifetimeWhole; --r->highestListed) {
    uint32_t listed = r->highestListed;
    std::vector<CdaHandleRun>& runs = r->byLifetime[listed];
    if (!r->keepAll)
      for (const CdaHandleRun& run : runs)
        for (uint32_t i = 0; i < run.count; ++i) {
          CdaAggregate* a = CDA_F_Find(run.first + i);
          if (a && a->lifetime == listed) CDA_F_ReleaseOf(r, a);
        }
    runs.clear();
  }
}

void CDA_F_StreamRelease(CdaStream& stream) {
  for (CdaHandle root : stream.roots)
    if (CdaRootData* r = CDA_F_FindRoot(root)) releaseFrom(r, stream.depth + CdaLifetimeOpen);
}

// The header and the root segment are read again after the document's end; a segment with type
// definitions is searched by every later lookup.
static uint32_t lifetimeOf(const CdaStream& stream, const CdaAggregate* a, uint32_t type) {
  if (type == DdifAggHeader || a->type == DdifAggHeader) return CdaLifetimeWhole;
  if (type == DdifAggSegment && stream.depth == 0) return CdaLifetimeWhole;
  if (CDA_F_DefinesTypes(a)) return CdaLifetimeWhole;
  return stream.depth + CdaLifetimeOpen;
}

void CDA_F_StreamHanded(CdaStream& stream, CdaHandle aggregate, uint32_t type) {
  if (CdaAggregate* a = CDA_F_Asked(aggregate, "CDACONVERTAGGREGATE")) {
    CdaRootData* r = CDA_F_FindRoot(a->root);
    if (r && a != &r->aggregate) {
      bool known = std::find(stream.roots.begin(), stream.roots.end(), a->root) != stream.roots.end();
      try {
        if (!known) stream.roots.push_back(a->root);
        extend(r, a, lifetimeOf(stream, a, type));
      } catch (const std::bad_alloc&) {
        // A root the stream cannot list is never released from: its aggregates wait for its end.
      }
    }
  }
  if (type == DdifAggSegment) ++stream.depth;
  if (type == DdifAggEndOfSegment && stream.depth > 0) --stream.depth;
}
