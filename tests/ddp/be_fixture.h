// Test fixture of the back-end run: the framework runs in the test program behind the kernel's relaying
// back end, fed by the scripted front end, and its write callback prints the tree.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "ddif/ddp.h"
#include "ddif/ddp_int.h"
#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/doubles/doubles.h"
#include "tests/support/message_recorder.h"
#include "tests/support/print_writer.h"
#include "tests/support/tree_print.h"

namespace be {

// The library the run stands for: what its entry hands the framework.
struct Identity {
  const char* formatName;
  const char* defaultExtension;
  int16_t openMode;
};
inline const Identity talmox = {"WORDP", ".wp", WriteBinary};
inline const Identity kimx = {"RTF", ".rt", WriteText};
inline const Identity sepmox = {"Word5", ".w5", WriteBinary};

// What the state held when the write callback was called.
struct Snapshot {
  bool taken = false;
  uint8_t statistic = 0, dumpTree = 0, trace = 0;
  uint32_t traceDepth = 0;
  std::string destinationName, traceName, dumpName, logName, traceSelect;
  bool hasLog = false, hasTraceSelect = false;
  std::string tree;  // the tree the callback was handed, printed, whether or not its file is kept
};

inline Identity identity = talmox;
inline Snapshot snapshot;
inline const ItemListEntry* ownItems = nullptr;  // handed to the framework in place of the kernel's

inline std::string text(const char* t) { return t ? t : ""; }

inline int16_t snapshotAndWrite(FILE* stream, const char* name, CtmNode** root, CnvContext* context) {
  auto* state = static_cast<BackEndState*>(context->readerState);
  snapshot.taken = true;
  snapshot.statistic = state->statistic;
  snapshot.dumpTree = state->dumpTree;
  snapshot.trace = state->trace;
  snapshot.traceDepth = state->traceDepth;
  snapshot.destinationName = text(state->destinationName);
  snapshot.traceName = text(state->traceName);
  snapshot.dumpName = text(state->dumpName);
  snapshot.hasLog = state->logName != nullptr;
  snapshot.logName = text(state->logName);
  snapshot.hasTraceSelect = state->traceSelect != nullptr;
  snapshot.traceSelect = text(state->traceSelect);
  snapshot.tree = TEST_F_PrintTree(root ? *root : nullptr);
  return TEST_F_WriteTree(stream, name, root, context);
}

inline CdaStatus relay(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext, void*) {
  return DDP_F_Convert(one, ownItems ? ownItems : items, kernelContext, snapshotAndWrite, identity.formatName,
                       identity.defaultExtension, identity.openMode);
}

// Item lists built in a test, their texts kept alive beside the entries.
struct Items {
  std::vector<std::string> texts;
  std::vector<ItemListEntry> entries;
  Items& add(uint16_t code, const std::string& t) {
    texts.push_back(t);
    entries.push_back({0, code, nullptr});
    return *this;
  }
  const ItemListEntry* list() {
    for (size_t i = 0; i < texts.size(); ++i)
      entries[i] = {static_cast<uint16_t>(texts[i].size()), entries[i].code, texts[i].data()};
    entries.resize(texts.size());
    entries.push_back({0, ItemEnd, nullptr});
    return entries.data();
  }
};

inline size_t openDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Each test runs in a directory of its own; nothing of a conversion may outlive it.
struct BackEnd : ::testing::Test {
  std::string dir;
  unsigned long blocksBefore = 0;
  size_t descriptorsBefore = 0;
  MessageRecorder boxes;

  void SetUp() override {
    dir = TEST_F_TempDir();
    ASSERT_FALSE(dir.empty());
    identity = talmox;
    snapshot = Snapshot{};
    ownItems = nullptr;
    TEST_F_SetWriteMode(TestWritePrint);
    RELAYBE_F_SetRoutine(relay);
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
    CDA_F_ClearFailures();
    blocksBefore = CDA_F_LiveBlocks();
    descriptorsBefore = openDescriptors();
  }
  void TearDown() override {
    CDA_F_ClearFailures();
    CDA_F_FailAllocation(0);
    RELAYBE_F_SetRoutine(nullptr);
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore) << "the conversion left toolkit memory behind";
    EXPECT_EQ(openDescriptors(), descriptorsBefore) << "the conversion left a file open";
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // One conversion through the kernel: the scripted front end hands out steps, the framework pulls them.
  CdaStatus convert(const std::vector<ScriptStep>& steps, const std::vector<std::string>& options = {},
                    const std::string& output = "out") {
    SCRIPTFE_F_SetScript(steps, ConvNormal);
    snapshot = Snapshot{};
    CdaRun run;
    run.frontEnd = "SCRIPTFE";
    run.backEnd = "RELAYBE";
    run.input = "in";
    run.output = output.empty() || output[0] == '/' ? output : dir + "/" + output;
    run.options = options;
    std::string error;
    CdaStatus status = CDA_F_Convert(run, &error);
    EXPECT_EQ(error, "");
    return status;
  }

  std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  bool said(const std::string& line) const {
    for (const RecordedBox& b : boxes.boxes())
      if (b.text == line) return true;
    return false;
  }
  bool saidSomething(const std::string& part) const { return boxes.texts().find(part) != std::string::npos; }
};

// The scripted front end's default document: descriptor, header, root segment with a text and a
// hard directive, end of segment.
inline const std::vector<ScriptStep> wholeDocument = {
    {DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal},       {DdifAggSegment, ConvNormal},
    {DdifAggText, ConvNormal},       {DdifAggHardDirective, ConvNormal}, {DdifAggEndOfSegment, ConvNormal},
};

}  // namespace be
