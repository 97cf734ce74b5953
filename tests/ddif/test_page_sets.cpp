// Tests of page sets: the page layouts a document's PageLayout nodes and windows give the root segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "tests/support/fe_driver.h"
#include "tests/support/golden.h"
#include "tests/support/message_recorder.h"

namespace {

constexpr int32_t M = CtmMissing32;

// The root segment's page layouts after the default one, reduced to the lines that carry names, sides
// and measures.
std::string layouts(const FeRun& run) {
  size_t from = run.dump.find("DdifItemSegmentLayout");
  size_t to = run.dump.find("GETAGGR 4:");
  std::string part = from == std::string::npos ? "" : run.dump.substr(from, to - from);
  static const char* const keys[] = {"DdifItemPageLayoutName", "DdifItemPageGeometryName", "DdifItemPageWidth",
                                     "DdifItemPageHeight", "DdifItemPageGeometryValue14", "DdifItemPageEntrySide",
                                     "DdifItemPageLayoutValue3", "DdifItemPrivateName", "DdifItemPrivateValue =",
                                     "DdifItemGalleyName", "DdifItemGalleyMeasure3", "DdifItemGalleyMeasure5",
                                     "DdifItemGalleyMeasure7", "DdifItemGalleyMeasure9", "DdifItemGalleyNext",
                                     "DdifItemSegmentTypeName", "DdifItemParagraphName"};
  std::istringstream in(part);
  std::string line, out;
  bool seenDefault = false;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    std::string text = line.substr(start);
    if (text.rfind("DdifItemPageLayoutName", 0) == 0) {
      if (!seenDefault) {
        seenDefault = true;
        continue;
      }
      out += "--\n";
    }
    if (out.empty() && !(seenDefault && text.rfind("DdifItemPageLayoutName", 0) == 0)) continue;
    for (const char* key : keys)
      if (text.rfind(key, 0) == 0) {
        if (text.rfind("#", text.size()) == std::string::npos || text.find(" = #") == std::string::npos)
          out += text.substr(std::string("DdifItem").size()) + "\n";
        break;
      }
  }
  return out;
}

CtmNode* paragraph(CnvContext* c, const char* text) { return CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, text)); }

CtmNode* pageLayout(CnvContext* c, CtmNode* below, int32_t h, int32_t w, int32_t l, int32_t t, int32_t th, int32_t tw,
                    int16_t kind = 1, int16_t orientation = 0, int32_t gutter = M) {
  CtmNode* n = CTM_F_CreatePageLayout(c, below, h, w, l, t, th, tw);
  auto* p = static_cast<CtmPageLayout*>(n->object);
  p->pageKind = kind;
  p->orientation = orientation;
  p->gutter = gutter;
  return n;
}

// A page block with the given windows in front of the content.
CtmNode* withWindows(CnvContext* c, std::initializer_list<CtmNode*> windows, CtmNode* content) {
  CtmNode* page = CTM_F_CreatePageBlock(c, nullptr);
  for (CtmNode* w : windows) CTM_F_AppendBlock(c, page, w);
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, block, page);
  CTM_F_AppendBlock(c, block, content);
  return block;
}

CtmNode* header(CnvContext* c, int16_t kind, const char* text) {
  return CTM_F_CreateWindow(c, paragraph(c, text), 72000, 36000, 36000, 468000, 0, 1, kind);
}

CtmNode* footer(CnvContext* c, int16_t kind, const char* text) {
  return CTM_F_CreateWindow(c, paragraph(c, text), 72000, 800000, 36000, 468000, 0, 2, kind);
}

CtmNode* everyPageHeaderSideFooters(CnvContext* c) {
  CtmNode* heads = withWindows(c, {header(c, 1, "every"), footer(c, 2, "odd"), footer(c, 3, "even")}, paragraph(c, "x"));
  return pageLayout(c, heads, M, M, M, M, M, M, 1);
}

struct PageCase {
  const char* name;
  CtmNode* (*build)(CnvContext*);
  const char* expected;  // what follows the default page layout
};

const char a4[] =
    "--\n"
    "PageLayoutName = \"VNDRpage1\"\n"
    "PrivateName = \"VNDR$PG_NOBREAK\"\n"
    "PrivateValue = false\n"
    "PrivateName = \"Write$PG_MG\"\n"
    "PrivateName = \"\"\nPrivateValue = 6900\n"
    "PrivateName = \"\"\nPrivateValue = 6900\n"
    "PrivateName = \"\"\nPrivateValue = 6886\n"
    "PrivateName = \"\"\nPrivateValue = 6900\n"
    "PrivateName = \"\"\nPrivateValue = 7200\n"
    "PrivateName = \"\"\nPrivateValue = 7200\n"
    "PrivateName = \"\"\nPrivateValue = 1800\n"
    "PrivateName = \"\"\nPrivateValue = 1\n"
    "PageLayoutValue3 = 1\n"
    "PageGeometryName = \"VNDRpage1\"\n"
    "PageWidth = 59514\n"
    "PageHeight = 84189\n"
    "PageGeometryValue14 = 1\n"
    "SegmentTypeName = \"VNDRTextBlock\"\n"
    "GalleyName = \"GLY$VNDRpage1.e.1\"\n"
    "GalleyMeasure3 = 6900\n"
    "GalleyMeasure5 = 6900\n"
    "GalleyMeasure7 = 52628\n"
    "GalleyMeasure9 = 77289\n"
    "GalleyNext = \"GLY$VNDRpage1.e.1\"\n";

const PageCase pageCases[] = {
    // Frame 7200, 7200, 52328, 76989 with galleys 300 beyond; margins 7200, 7200, 7186, 7200 less 300.
    {"A4 defaults", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M); }, a4},
};

// Cases whose reduced dumps stand one after the other in golden/page_sets.txt.
struct ShowCase {
  const char* name;
  CtmNode* (*build)(CnvContext*);
};

const ShowCase showCases[] = {
    // Left margin 0 and top margin 100 centipoints: the frame keeps 300 from the paper's edges.
    {"300 clamps", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, 0, 1000, M, M); }},
    {"landscape", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 1, 1); }},
    {"gutter on right and left pages",
     [](CnvContext* c) {
       CtmNode* left = pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 3, 0, 5000);
       return pageLayout(c, left, M, M, M, M, M, M, 2, 0, 5000);
     }},
    {"first page without windows is dropped",
     [](CnvContext* c) {
       CtmNode* all = pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 1);
       return pageLayout(c, all, M, M, M, M, M, M, 4);
     }},
    {"first page with a header",
     [](CnvContext* c) {
       CtmNode* all = pageLayout(c, withWindows(c, {header(c, 4, "first"), header(c, 1, "every")}, paragraph(c, "x")),
                                 M, M, M, M, M, M, 1);
       return pageLayout(c, all, M, M, M, M, M, M, 4);
     }},
};

// The first page takes number 2 (the outer PageLayout counted 1) and leads to page 3; a header's
// number counts the headers of its page block; a left page loses the gutter on its right, a right page
// on its left; landscape exchanges width and height.
TEST(PageSets, GoldenDumps) {
  std::string all;
  for (const ShowCase& sc : showCases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(sc.build);
    ASSERT_EQ(run.startStatus, ConvNormal) << sc.name;
    all += std::string("=== ") + sc.name + "\n" + layouts(run);
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << sc.name;
  }
  EXPECT_EQ(all, TEST_F_Golden("tests/ddif/golden/page_sets.txt", all));
}

TEST(PageSets, SecondPageLayoutEntryMarksTheHeader) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run(showCases[2].build);
  EXPECT_NE(run.dump.find("DdifItemPrivateName = \"Write$DD_2S\""), std::string::npos);
  EXPECT_EQ(run.dump.find("Write$DD_2LF"), std::string::npos);
}

TEST(PageSets, WindowOfAnOtherRoleOrKindIsDroppedAndABadEntryReported) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    CtmNode* odd = CTM_F_CreateWindow(c, paragraph(c, "odd"), 0, 0, 0, 0, 0, 4, 1);
    CtmNode* kind = CTM_F_CreateWindow(c, paragraph(c, "kind"), 0, 0, 0, 0, 0, 2, 9);
    return pageLayout(c, withWindows(c, {odd, kind, CTM_F_CreateTextCopy(c, "stray")}, paragraph(c, "x")), M, M, M, M, M, M);
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_EQ(run.dump.find("hdr."), std::string::npos);
  EXPECT_EQ(run.dump.find("ftr."), std::string::npos);
  EXPECT_NE(boxes.texts().find("Undefined OpCode: 1003"), std::string::npos) << boxes.texts();
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

// Every galley a page layout's selection names (its type's paragraph format name), and every galley a
// first page leads on to, is a galley of some page: a layout for right or left pages alone once selected
// a galley ".e.1" that no page had, and the back end joined its text to the page before.
TEST(PageSets, SelectedGalleysExist) {
  const ShowCase cases[] = {
      {"right pages alone", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 2); }},
      {"left pages alone", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 3); }},
      {"a first page and right pages",
       [](CnvContext* c) {
         CtmNode* right = pageLayout(c, withWindows(c, {header(c, 4, "first"), header(c, 2, "right")}, paragraph(c, "x")),
                                     M, M, M, M, M, M, 2);
         return pageLayout(c, right, M, M, M, M, M, M, 4);
       }},
      {"right and left pages", showCases[2].build},
      {"every page", [](CnvContext* c) { return pageLayout(c, paragraph(c, "x"), M, M, M, M, M, M, 1); }},
      // The description of every page stands in for the right ones: this pair selected ".r.1", which no
      // page had, so the back end made no pages and both even-page headers were lost.
      {"every page with two headers of left pages",
       [](CnvContext* c) {
         return pageLayout(c, withWindows(c, {header(c, 3, "A even"), header(c, 3, "B even")}, paragraph(c, "x")), M, M,
                           M, M, M, M, 1);
       }},
      {"every page with a header of right pages",
       [](CnvContext* c) { return pageLayout(c, withWindows(c, {header(c, 2, "odd")}, paragraph(c, "x")), M, M, M, M, M, M, 1); }},
      {"a first page, then every page with a header of left pages",
       [](CnvContext* c) {
         CtmNode* all = pageLayout(c, withWindows(c, {header(c, 4, "first"), header(c, 3, "even")}, paragraph(c, "x")), M,
                                   M, M, M, M, M, 1);
         return pageLayout(c, all, M, M, M, M, M, M, 4);
       }},
      {"a header of every page, footers of right and left pages", everyPageHeaderSideFooters},
  };
  auto values = [](const std::string& dump, const std::string& key) {
    std::vector<std::string> found;
    for (size_t at = dump.find(key); at != std::string::npos; at = dump.find(key, at + 1)) {
      size_t open = dump.find('"', at), close = dump.find('"', open + 1);
      found.push_back(dump.substr(open + 1, close - open - 1));
    }
    return found;
  };
  for (const ShowCase& sc : cases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(sc.build);
    ASSERT_EQ(run.startStatus, ConvNormal) << sc.name;
    std::vector<std::string> galleys = values(run.dump, "DdifItemGalleyName = ");
    std::vector<std::string> named = values(run.dump, "DdifItemParagraphName = ");
    for (const std::string& n : values(run.dump, "DdifItemGalleyNext = ")) named.push_back(n);
    for (const std::string& n : named)
      EXPECT_NE(std::find(galleys.begin(), galleys.end(), n), galleys.end()) << sc.name << ": no galley " << n;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << sc.name;
  }
}

// With right and left pages described, a head of every page gives way only to the heads of its role that
// both sides have: a header of every page beside footers of both sides once went with the description of
// every page, which was dropped, and no page had it.
TEST(PageSets, AHeadOfEveryPageGivesWayToBothSidesHeadsOfItsRole) {
  struct Case {
    const char* name;
    CtmNode* (*build)(CnvContext*);
    size_t galleys;     // of every page layout entry, body galleys included
    bool everyKept;     // the header of every page has its galley, in a description of every page
  };
  const Case cases[] = {
      {"footers of both sides", everyPageHeaderSideFooters, 6, true},
      {"headers of both sides",
       [](CnvContext* c) {
         CtmNode* heads = withWindows(c, {header(c, 1, "every"), header(c, 2, "odd"), header(c, 3, "even")}, paragraph(c, "x"));
         return pageLayout(c, heads, M, M, M, M, M, M, 1);
       },
       4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MessageRecorder boxes;
    FeRun run = FE_F_Run(k.build);
    ASSERT_EQ(run.startStatus, ConvNormal);
    std::string dump = layouts(run);
    size_t galleys = 0;
    for (size_t at = dump.find("GalleyName = "); at != std::string::npos; at = dump.find("GalleyName = ", at + 1)) ++galleys;
    EXPECT_EQ(galleys, k.galleys) << dump;
    EXPECT_EQ(dump.find("PageEntrySide = 3") != std::string::npos, k.everyKept) << dump;
    EXPECT_EQ(run.dump.find("\"every\"") != std::string::npos, k.everyKept) << run.dump;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  }
}

TEST(PageSets, LayoutsOfTheRootSegment) {
  for (const PageCase& pc : pageCases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(pc.build);
    ASSERT_EQ(run.startStatus, ConvNormal) << pc.name;
    EXPECT_EQ(layouts(run), pc.expected) << pc.name;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << pc.name;
  }
}

}  // namespace
