// RTF writer: the write callback that the back-end framework calls with the finished tree.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

// Writes the tree as an RTF file to the open stream; 0 when every byte reached the stream, 1 otherwise.
int16_t RTB_F_WriteDocument(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context);
