// WordPerfect 5.0 and 5.1 reader: the read and release callbacks that the front-end framework calls.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

// Reads the whole stream into a document tree whose root goes into *treeRoot; 0 on success, 4 on failure
// (WPP__WpfNotStat, WPP__PfxParseError, a short read or a fatal message). The state stays for WPP_F_Dispose.
int16_t WPP_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context);
// Releases the reader state kept in the context; a null context or state does nothing. Returns 0.
int16_t WPP_F_Dispose(CnvContext* context);
