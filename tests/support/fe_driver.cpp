// Test helper: a kernel stand-in for the front-end framework, over a tree built in code.
#include "tests/support/fe_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "platform/cda/ddv.h"
#include "tests/support/message_recorder.h"

namespace {

// The read callback has no parameter for caller data, so FE_F_Run hands it the build function, the
// hook and the handle slot through these pointers. They are set only around DDB_F_Start, so runs
// must not overlap.
const std::function<CtmNode*(CnvContext*)>* currentBuild = nullptr;
const std::function<void(FrontEndState*)>* currentAtRead = nullptr;
void** currentHandle = nullptr;
int releases = 0;

// A null tree is still reported as a successful read, with status 0.
int16_t readTree(FILE*, const char*, CtmNode** root, CnvContext* context) {
  *root = currentBuild ? (*currentBuild)(context) : nullptr;
  // The start stored the state in the handle slot before it called the reader.
  if (currentAtRead && *currentAtRead && currentHandle && *currentHandle)
    (*currentAtRead)(static_cast<FrontEndState*>(*currentHandle));
  return 0;
}

int16_t releaseReader(CnvContext*) {
  ++releases;
  return 0;
}

enum : uint32_t { TypeEnd = 20 };
// Answers before the content: descriptor, header and root segment.
enum : size_t { FirstContentAnswer = 3 };

// Works in two ways: without text it returns the item's first four bytes as a number, with text it
// copies the item and returns its length. An item that can't be located gives 0 and leaves text as
// it was, so absent and zero look the same.
uint32_t word(CdaHandle root, CdaHandle aggregate, uint32_t item, std::string* text = nullptr) {
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0, value = 0;
  if (CDALOCATEITEM(root, aggregate, item, &address, &length, 0, &addInfo) != ConvNormal || !address) return 0;
  if (text) text->assign(static_cast<const char*>(address), length);
  // An item shorter than four bytes counts as 0 rather than being read past its end.
  if (length >= sizeof value) std::memcpy(&value, address, sizeof value);
  return text ? length : value;
}

// One line of the summary for an answer.
std::string summaryLine(CdaHandle root, CdaHandle aggregate, uint32_t type, CdaStatus status, bool last) {
  if (last) return std::string("Finish ") + (CDA_F_StatusName(status) ? CDA_F_StatusName(status) : "?");
  std::string line;
  switch (type) {
    case DdifAggSegment: {
      std::string name;
      line = "Segment";
      if (word(root, aggregate, DdifItemSegmentTypeName, &name)) line += " " + name;
      break;
    }
    case DdifAggText:
    case DdifAggCharSetText: {
      std::string text;
      uint32_t n = word(root, aggregate, type == DdifAggText ? DdifItemTextContent : DdifItemCharSetTextContent, &text);
      line = (type == DdifAggText ? "Text " : "Text33 ") + std::to_string(n);
      // Only short texts are quoted: five bytes give Text 5 "hello", while 17 bytes give just the
      // count.
      if (n <= 16) line += " \"" + text + "\"";
      break;
    }
    case DdifAggHardDirective: line = "Hard " + std::to_string(word(root, aggregate, DdifItemHardDirectiveCode)); break;
    case DdifAggSoftDirective: line = "Soft " + std::to_string(word(root, aggregate, DdifItemSoftDirectiveCode)); break;
    case DdifAggGalley: line = "Galley"; break;
    case TypeEnd: line = "End"; break;
    default: line = "Type " + std::to_string(type); break;
  }
  // The suffix tells what is chained directly behind the answer's aggregate; anything further
  // along the chain isn't shown.
  CdaHandle next = 0;
  if (aggregate && CDANEXTAGGREGATE(aggregate, &next) == ConvNormal && next) {
    uint32_t nextType = word(root, next, DdifItemAggregateType);
    line += nextType == DdifAggSoftDirective ? " +Soft" : nextType == DdifAggHardDirective ? " +Hard" : " +Next";
  }
  return line;
}
enum : unsigned long { MostCalls = 50000000 };

// Every segment of the content is closed by one end marker of its own, and no end marker comes
// without a segment: the kernel nests what follows a segment in it until its marker, so a marker too
// many closes the root segment early. The answer that finishes the content closes the root segment.
std::string balanceFault(const std::vector<uint32_t>& types, size_t firstContent, size_t finish) {
  long open = 0;
  // The finishing answer itself is left out of the count.
  for (size_t i = firstContent; i < finish && i < types.size(); ++i) {
    if (types[i] == DdifAggSegment) ++open;
    // For Segment, End, End from index 3 on, open goes 1, 0, -1, and the fault names content
    // answer 3 (5 - 3 + 1).
    if (types[i] == TypeEnd && --open < 0)
      return "an end marker without a segment at content answer " + std::to_string(i - firstContent + 1);
  }
  if (open > 0) return std::to_string(open) + " segment(s) left open at the end of the content";
  return "";
}

}  // namespace

FeRun FE_F_Run(const std::function<CtmNode*(CnvContext*)>& build, const FeOptions& options,
               const std::function<void(FrontEndState*)>& atRead) {
  FeRun run;
  std::string dir = TEST_F_TempDir();
  std::string source = dir + "/doc.txt";
  if (FILE* f = std::fopen(source.c_str(), "w")) {
    std::fputs("document\n", f);
    std::fclose(f);
  }
  std::vector<ItemListEntry> items;
  // The entries point into the option strings and the source path without copying, so these must
  // stay alive and unchanged through the start.
  for (const std::string& text : options.options)
    items.push_back({static_cast<uint16_t>(text.size()), ItemOptionText, text.data()});
  items.push_back({static_cast<uint16_t>(source.size()), ItemSourceName, source.data()});
  items.push_back({0, ItemEnd, nullptr});

  // Counted before the start and again after the close and the root's deletion, so the difference
  // is what the run left allocated.
  run.blocksBefore = CDA_F_LiveBlocks();
  currentBuild = &build;
  currentAtRead = &atRead;
  releases = 0;
  void* handle = nullptr;
  currentHandle = &handle;
  run.startStatus = DDB_F_Start(items.data(), &handle, readTree, releaseReader, ".txt", "WORDP", OpenText);
  currentBuild = nullptr;
  currentAtRead = nullptr;
  currentHandle = nullptr;
  CdaHandle root = 0;
  // Without a handle the stream is skipped, but the counts and the removal of the temporary files
  // below still take place.
  if (handle) {
    auto* state = static_cast<FrontEndState*>(handle);
    // Copied out now because the root is deleted only after DDB_F_CLOSE, when the state is no
    // longer used.
    if (state->builder) root = state->builder->root;
    CdaDump dump;
    int after = -1;
    bool contentStarted = false, finished = false;
    size_t finish = 0;
    // MostCalls bounds a stream that never reports its end. Otherwise after stays -1 until the end
    // answer sets it to 0, then counts further calls up to callsAfterEnd.
    for (unsigned long call = 1; call < MostCalls && after < options.callsAfterEnd; ++call) {
      CdaHandle aggregate = 0;
      uint32_t type = 0;
      CdaStatus status = DDB_F_GETAGGR(&handle, &aggregate, &type);
      run.types.push_back(type);
      run.statuses.push_back(status);
      if (aggregate) ++run.aggregates;
      // Call 4 is types[3], the first content answer, in step with FirstContentAnswer. Once
      // finished is set, later answers add no summary lines.
      if (call > 3 && !finished) {
        finished = static_cast<FrontEndState*>(handle)->phase == PhaseFinished;
        // The answer was pushed above, so its index is the size less one.
        if (finished) finish = run.types.size() - 1;
        run.summary += summaryLine(root, aggregate, type, status, finished) + "\n";
      }
      if (options.dump) {
        // The dump text grows with each step; the mark lets content take only what this step
        // added.
        size_t mark = dump.text.size();
        CDA_F_DumpStreamStep(dump, call, aggregate, type, status);
        if (call > 3) contentStarted = true;
        if (contentStarted) run.content += dump.text.substr(mark);
      }
      // Must come before the end test below, or the end answer would count itself as a call after
      // the end.
      if (after >= 0) ++after;
      if (after < 0 && type == TypeEnd && status == ConvEndOfDocument) after = 0;
    }
    run.dump = dump.text;
    // A finish index is at least 3, so 0 means that the content never finished, and the balance is
    // then not checked.
    if (finish) run.balanceFault = balanceFault(run.types, FirstContentAnswer, finish);
    EXPECT_EQ(run.balanceFault, "") << run.summary;
    DDB_F_GETPOSITION(&handle, &run.position, &run.size);
    // Read before the close, while the state can still be looked at.
    run.treeConsumed = static_cast<FrontEndState*>(handle)->treeRoot == nullptr;
    DDB_F_CLOSE(&handle);
  }
  run.releaseCalls = releases;
  if (root) CDADELETEROOTAGGREGATE(root);
  run.blocksAfter = CDA_F_LiveBlocks();
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(source.c_str());
  rmdir(dir.c_str());
  return run;
}
