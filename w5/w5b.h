// Word 5 for DOS writer: the write callback that the back-end framework calls with the document tree.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

// Writes the tree as a Word 5 document to the open stream; 0 on success, non-zero when the document
// could not be written completely. The stream stays open: the framework closes it.
int16_t W5B_F_WriteDocument(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context);
