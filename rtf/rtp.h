// RTF reader: the read and release callbacks that the front-end framework calls.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

// Reads the whole stream into a document tree whose root goes into *treeRoot; 0 on success, else the
// severity of the message that stopped the read.
int16_t RTP_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context);
// Releases the reader state kept in the context; a null context or state does nothing. Returns 0.
int16_t RTP_F_Dispose(CnvContext* context);
