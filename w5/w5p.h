// Word 5 for DOS reader: the read and release callbacks that the front-end framework calls.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

// Reads the whole stream into a document tree whose root goes into *treeRoot; 0 on success, otherwise the
// severity of the error reported.
int16_t W5P_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context);
// Releases the reader state kept in the context; a null context or state does nothing. Returns 0.
int16_t W5P_F_Dispose(CnvContext* context);
