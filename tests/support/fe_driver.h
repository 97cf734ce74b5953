// Test helper: drives the front-end framework as the kernel does, over a tree built in code.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/cda/cda.h"

struct CnvContext;
struct CtmNode;
struct FrontEndState;

// What one run handed out and left behind.
struct FeRun {
  CdaStatus startStatus = 0;
  std::string dump;                // every GETAGGR answer, as the stand-in dumps a stream
  std::vector<uint32_t> types;     // type of each answer
  std::vector<CdaStatus> statuses; // status of each answer
  std::string content;             // the dump from the first content aggregate on
  int releaseCalls = 0;
  uint32_t position = 0, size = 0;
  unsigned long blocksBefore = 0, blocksAfter = 0;
  bool treeConsumed = false;       // no tree was left for the close to free
  unsigned long aggregates = 0;    // answers with an aggregate
  // The content answers up to the end, one per line: "Segment VNDR$ParText", "Text 5 \"hello\" +Soft",
  // "Hard 2", "Soft 6", "End", "Galley", "Finish <status>" (the answer that says the content is over).
  std::string summary;
  // Empty when every segment of the content is closed by exactly one end marker; FE_F_Run checks it.
  std::string balanceFault;
};

struct FeOptions {
  std::vector<std::string> options;  // option texts of the item list
  bool dump = true;                  // dumping costs time: benchmarks turn it off
  int callsAfterEnd = 2;             // GETAGGR calls after the first end-of-document answer
};

// Calls DDB_F_Start with an item list whose read callback returns build(context), then DDB_F_GETAGGR
// until it answers type 20 with ConvEndOfDocument, DDB_F_GETPOSITION, and DDB_F_CLOSE; finally the
// aggregates are freed as the kernel frees them.
// atRead, when given, is called with the conversion's state while the read callback runs.
FeRun FE_F_Run(const std::function<CtmNode*(CnvContext*)>& build, const FeOptions& options = {},
               const std::function<void(FrontEndState*)>& atRead = {});
