// Test helper: a back end's write callback that prints the tree it receives, and its failure modes.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;
struct CtmNode;

enum TestWriteMode {
  TestWritePrint,      // prints the tree and returns 0
  TestWriteReturnOne,  // prints the tree and returns 1
  TestWriteFatal,      // takes a writer state, prints half a line, and signals a fatal message
  TestWriteInternal,   // takes a writer state, prints half a line, and signals internal errors
};

void TEST_F_SetWriteMode(TestWriteMode mode);
// Calls of the callback since the last TEST_F_SetWriteMode.
int TEST_F_WriteCalls();
// The write callback: the tree as TEST_F_PrintTree prints it, written to the stream.
int16_t TEST_F_WriteTree(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context);
