// Front-end entry: what a front-end library's entry code hands the framework, and the framework's entry.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/cda/cda.h"

struct CnvContext;
struct CtmNode;

// What the format module supplies: read the whole stream into a tree, and free its reader state.
using ReadCallback = int16_t (*)(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context);
using DisposeCallback = int16_t (*)(CnvContext* context);

// Open modes of the source file.
enum : int16_t { OpenText = 1, OpenBinary = 2 };

// What a front-end library's entry does with the kernel's six pointers.
// The three routines go to their slots; the result is DDB_F_Start's (the conversion closed on a failure).
CdaStatus DDB_F_Entry(const ItemListEntry* items, void* unused, void** handleSlot, CdaGetAggrRoutine* getAggr,
                      CdaGetPositionRoutine* getPosition, CdaCloseRoutine* close, ReadCallback read,
                      DisposeCallback release, const char* defaultExtension, const char* formatName,
                      int16_t openMode);


// Exports of a deliverable: its entry, named like the library, and WEP.
#define DDB_EXPORT extern "C" __attribute__((visibility("default")))
