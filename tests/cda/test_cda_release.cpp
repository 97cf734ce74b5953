// Tests of the early release of handed-out aggregates: what a back end can reach stays, the rest goes at its next pull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/doubles/doubles.h"
#include "tests/support/message_recorder.h"
#include "tools/cdaconv.h"

namespace {

struct Pull {
  CdaHandle handle;
  uint16_t type;
  CdaStatus status;
};

// The back end of these tests, run through the relaying double: it pulls until the document ends and
// hands each pull to the test, which looks at the store as the back end would.
std::vector<Pull> pulls;
std::function<void(CdaHandle backEndRoot)> afterPull;
constexpr size_t PullMax = 100;

CdaStatus pullAll(const uint32_t*, const ItemListEntry*, void*, const uint32_t* kernelContext, void*) {
  CdaHandle root = 0;
  CdaStatus status = CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root);
  if (status != ConvNormal) return status;
  while (pulls.size() < PullMax) {
    Pull p{};
    p.status = CDACONVERTAGGREGATE(root, *kernelContext, &p.handle, &p.type);
    pulls.push_back(p);
    if (afterPull) afterPull(root);
    if (p.status != ConvNormal) break;
  }
  CDADELETEROOTAGGREGATE(root);
  return ConvNormal;
}

bool known(CdaHandle root, CdaHandle aggregate) {
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0;
  return CDALOCATEITEM(root, aggregate, DdifItemAggregateType, &address, &length, 0, &addInfo) == ConvNormal;
}

CdaHandle handleItem(CdaHandle root, CdaHandle aggregate, uint32_t item) {
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0, value = 0;
  if (CDALOCATEITEM(root, aggregate, item, &address, &length, 0, &addInfo) == ConvNormal && length == sizeof value)
    std::memcpy(&value, address, sizeof value);
  return value;
}

// One mark per pull so far: '+' its aggregate is still known, '.' it was released, ' ' it handed out none.
std::string marks(CdaHandle root) {
  std::string text;
  for (const Pull& p : pulls) text += p.handle == 0 ? ' ' : known(root, p.handle) ? '+' : '.';
  return text;
}

struct Release : ::testing::Test {
  CdaRun run{"SCRIPTFE", "RELAYBE", "in.doc", "out.wp", {}};
  unsigned long aggregatesBefore = 0;

  void SetUp() override {
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
    RELAYBE_F_SetRoutine(pullAll);
    pulls.clear();
    afterPull = nullptr;
    aggregatesBefore = CDA_F_LiveAggregates();
  }
  void TearDown() override {
    RELAYBE_F_SetRoutine(nullptr);
    afterPull = nullptr;
    CDA_F_WatchReleased(false);
    EXPECT_EQ(CDA_F_LiveAggregates(), aggregatesBefore) << "aggregates left";
  }
  void convert() {
    std::string error;
    EXPECT_EQ(CDA_F_Convert(run, &error), ConvNormal);
    EXPECT_EQ(error, "");
  }
};

// The root segment and the segment T define types; S is a plain segment.
const std::vector<ScriptStep> nestedScript = {
    {DdifAggDescriptor, ConvNormal},          // 0
    {DdifAggHeader, ConvNormal},              // 1
    {DdifAggSegment, ConvNormal},             // 2 the root segment
    {DdifAggText, ConvNormal},                // 3
    {DdifAggSegment, ConvNormal, true},       // 4 S
    {DdifAggText, ConvNormal},                // 5 in S
    {DdifAggEndOfSegment, ConvNormal},        // 6 S ends
    {DdifAggSegment, ConvNormal},             // 7 T
    {DdifAggEndOfSegment, ConvNormal},        // 8 T ends
    {DdifAggText, ConvNormal},                // 9
    {DdifAggEndOfSegment, ConvNormal},        // 10 the root segment ends
};

TEST_F(Release, WhatTheBackEndCanNoLongerReachGoesAtItsNextPull) {
  SCRIPTFE_F_SetScript(nestedScript, ConvNormal);
  std::vector<std::string> seen;
  CdaHandle attributesOfS = 0;
  std::vector<bool> attributesKnown;
  afterPull = [&](CdaHandle root) {
    seen.push_back(marks(root));
    if (pulls.size() == 5) attributesOfS = handleItem(root, pulls[4].handle, DdifItemSegmentAttributes);
    attributesKnown.push_back(known(root, attributesOfS));
  };
  convert();
  // After each pull: the descriptor goes at once; a text at the next pull; a segment at the pull after
  // its end; the header, the root segment and a segment that defines types stay to the end.
  const std::vector<std::string> expected = {
      "+",
      ".+",
      ".++",
      ".+++",
      ".++.+",
      ".++.++",
      ".++.+. ",
      ".++... +",
      ".++... + ",
      ".++... + +",
      ".++... + . ",
      ".++... + .  ",
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "after pull " << i;
  // S's attributes go with it.
  ASSERT_NE(attributesOfS, 0u);
  EXPECT_EQ(attributesKnown, (std::vector<bool>{false, false, false, false, true, true, true, false, false, false,
                                                false, false}));
}

TEST_F(Release, DefinitionsOfKeptSegmentsAreStillFoundAtTheEnd) {
  SCRIPTFE_F_SetScript(nestedScript, ConvNormal);
  bool foundRoot = false, foundT = false;
  afterPull = [&](CdaHandle root) {
    if (pulls.back().status != ConvEndOfDocument) return;
    CdaHandle definition = 0;
    foundRoot = CDAFINDDEFINITION(root, DdifAggTypeDefinition, 9, "SEGMENT 2", &definition) == ConvNormal;
    foundT = CDAFINDDEFINITION(root, DdifAggTypeDefinition, 9, "segment 7", &definition) == ConvNormal;
  };
  convert();
  EXPECT_TRUE(foundRoot);
  EXPECT_TRUE(foundT);
}

// The front end's part, played by the test between pulls.
CdaHandle create(uint16_t type) {
  CdaHandle h = 0;
  EXPECT_EQ(CDACREATEAGGREGATE(SCRIPTFE_F_Root(), type, &h), ConvNormal);
  return h;
}

void storeNumber(CdaHandle aggregate, uint32_t item, uint32_t value) {
  EXPECT_EQ(CDASTOREITEM(SCRIPTFE_F_Root(), aggregate, item, sizeof value, &value, 0, 0), ConvNormal);
}

TEST_F(Release, WhatAKeptAggregateComesToNameLivesAsLongAsIt) {
  SCRIPTFE_F_SetScript(nestedScript, ConvNormal);
  struct Linked {
    const char* what;
    CdaHandle handle;
    bool keptToTheEnd;
  };
  std::vector<Linked> linked;
  CdaHandle paragraphOfS = 0;
  bool paragraphKeptWhileSOpen = false, paragraphGoneAfterS = false;
  std::string endMarks;
  afterPull = [&](CdaHandle root) {
    size_t n = pulls.size() - 1;
    if (n == 3) {
      // Linked into the header and the root segment after they went out: kept.
      CdaHandle reference = create(DdifAggExternalRef);
      storeNumber(pulls[1].handle, DdifItemHeaderExternalRefs, reference);
      CdaHandle attributes = handleItem(root, pulls[2].handle, DdifItemSegmentAttributes);
      CdaHandle firstDefinition = handleItem(root, attributes, DdifItemSegAttrTypeDefs);
      CdaHandle definition = create(DdifAggTypeDefinition);
      EXPECT_EQ(CDAINSERTAGGREGATE(definition, firstDefinition), ConvNormal);
      // A nested private list names its first attribute through its value; an integer names nothing.
      CdaHandle nested = create(DdifAggPrivate), inner = create(DdifAggPrivate), number = create(DdifAggPrivate);
      storeNumber(pulls[1].handle, DdifItemHeaderPrivate, nested);
      storeNumber(nested, DdifItemPrivateValue, inner);
      storeNumber(nested, DdifItemPrivateKind, DdifPrivateNested);
      EXPECT_EQ(CDAINSERTAGGREGATE(number, nested), ConvNormal);
      storeNumber(number, DdifItemPrivateKind, DdifPrivateInteger);
      storeNumber(number, DdifItemPrivateValue, pulls[3].handle);
      linked = {{"external reference", reference, true},
                {"type definition", definition, true},
                {"nested private", inner, true},
                {"text an integer private names", pulls[3].handle, false}};
    }
    if (n == 4) {
      // Linked into an open segment: kept while it is open, and no longer.
      paragraphOfS = create(DdifAggParagraphFormat);
      storeNumber(handleItem(root, pulls[4].handle, DdifItemSegmentAttributes), DdifItemSegAttrParagraph,
                  paragraphOfS);
    }
    if (n == 6) paragraphKeptWhileSOpen = known(root, paragraphOfS);
    if (n == 7) paragraphGoneAfterS = !known(root, paragraphOfS);
    if (pulls.back().status != ConvEndOfDocument) return;
    for (const Linked& l : linked) EXPECT_EQ(known(root, l.handle), l.keptToTheEnd) << l.what;
  };
  convert();
  EXPECT_TRUE(paragraphKeptWhileSOpen);
  EXPECT_TRUE(paragraphGoneAfterS) << "the paragraph format outlived its segment";
  EXPECT_EQ(linked.size(), 4u);
}

TEST_F(Release, AReleasedAggregateAskedForIsCountedAsAFault) {
  SCRIPTFE_F_SetScript(nestedScript, ConvNormal);
  CDA_F_WatchReleased(true);
  unsigned long countedBefore = 0, countedAfterAsking = 0, countedAfterStore = 0, countedForUnknown = 0;
  afterPull = [&](CdaHandle root) {
    if (pulls.size() != 5) return;
    countedBefore = CDA_F_ReleasedAsked(nullptr);
    // The text of pull 3 went when S was pulled.
    EXPECT_FALSE(known(root, pulls[3].handle));
    countedAfterAsking = CDA_F_ReleasedAsked(nullptr);
    storeNumber(handleItem(root, pulls[4].handle, DdifItemSegmentAttributes), DdifItemSegAttrParagraph,
                pulls[3].handle);
    countedAfterStore = CDA_F_ReleasedAsked(nullptr);
    known(root, 0xFFFFFF00u);
    countedForUnknown = CDA_F_ReleasedAsked(nullptr);
  };
  convert();
  EXPECT_EQ(countedBefore, 0u) << "the back end's own pulls never name what went";
  EXPECT_EQ(countedAfterAsking, 1u);
  EXPECT_EQ(countedAfterStore, 2u) << "storing a link to what went is a fault too";
  EXPECT_EQ(countedForUnknown, 2u) << "a handle never given is unknown, not released";
  std::string first;
  EXPECT_EQ(CDA_F_ReleasedAsked(&first), 2u);
  EXPECT_EQ(first, "CDALOCATEITEM named released aggregate " + std::to_string(pulls[3].handle));
}

// ---- The real converters ----

const std::string corpus = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus";

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& folder : std::filesystem::directory_iterator(corpus, error))
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error))
      if (entry.is_regular_file() && entry.path().extension() != ".tsv") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

struct CorpusRelease : ::testing::TestWithParam<const char*> {};

// Every corpus document converted (or refused) with the watch on: no call of a front end, a back end or
// the kernel names an aggregate released before it. Under the address sanitizer the released values
// are poisoned as well, so a text read through an address kept from before its release is a fault too.
TEST_P(CorpusRelease, NoConversionAsksForWhatWasReleased) {
  std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus;
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string dir = TEST_F_TempDir();
  std::string output = dir + "/out." + GetParam();
  // A reader writes the pictures it finds to the current directory: the run's own.
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  unsigned long released = 0;
  MessageRecorder boxes;
  for (const std::string& file : files) {
    CDA_F_WatchReleased(true);
    const char* argv[] = {"cdaconv", file.c_str(), output.c_str()};
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    CDACONV_F_Main(3, argv, out, err);
    std::fclose(out);
    std::fclose(err);
    std::string first;
    EXPECT_EQ(CDA_F_ReleasedAsked(&first), 0u) << file << ": " << first;
    released += CDA_F_ReleasedWatched();
    CDA_F_WatchReleased(false);
    boxes.clear();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
  }
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
  EXPECT_GT(released, 0u) << "nothing was released early";
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusRelease, ::testing::Values("wp", "w5", "rtf"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
