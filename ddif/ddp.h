// Back-end entry: what a back-end library's entry code hands the framework, and the framework's entry.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/cda/cda.h"

struct CnvContext;
struct CtmNode;

// What the format module supplies: write the whole tree to the open stream and return 0, or non-zero
// when the document could not be written. The framework opened the stream and closes it after the
// call. The tree root slot may be changed; whatever tree it holds afterwards is disposed of by the
// framework. A writer keeps its state in the context's writerState and releases it before it returns,
// also when a fatal message unwinds through it.
using WriteCallback = int16_t (*)(FILE* stream, const char* destinationName, CtmNode** treeRoot,
                                  CnvContext* context);

// Open modes of the destination file.
enum : int16_t { WriteText = 1, WriteBinary = 2 };

// One whole conversion of a back-end library: the kernel's marker (must point to 1), its item list and
// its conversion context, and the library's write callback and identity data.
CdaStatus DDP_F_Convert(const uint32_t* marker, const ItemListEntry* items, const uint32_t* kernelContext,
                        WriteCallback write, const char* formatName, const char* defaultExtension,
                        int16_t openMode);

// Write callback of a library whose writer is not there yet: it says so and fails the conversion.
int16_t DDP_F_RefuseWrite(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context);

// Exports of a back-end deliverable: its entry, named like the library, and WEP.
#define DDP_EXPORT extern "C" __attribute__((visibility("default")))
