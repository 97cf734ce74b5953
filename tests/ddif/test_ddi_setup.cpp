// Tests of the builder set-up: descriptor, header, root segment definitions, fonts and renditions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/support/golden.h"
#include "tests/support/message_recorder.h"

namespace {

// 2000-01-02 03:04:05 UTC
time_t fixedClock() { return 946782245; }

// Gives each test a freshly initialised builder. The wall clock must be fixed before
// DDI_F_InitBuilder runs, because set-up stores the current time as the header date. The previous
// clock is kept, so that TearDown can put it back for other tests.
struct Setup : ::testing::Test {
  WinWallClock oldClock = nullptr;
  TestContext context;
  DdifBuilder* builder = nullptr;
  void SetUp() override {
    oldClock = WIN_F_SetWallClock(fixedClock);
    builder = DDI_F_NewBuilder(context);
    DDI_F_InitBuilder(context, builder, 1, nullptr);
  }
  void TearDown() override {
    // The root aggregate is reached through the builder, so it has to be deleted before the
    // builder is freed.
    CDADELETEROOTAGGREGATE(builder->root);
    DDI_F_FreeBuilder(builder);
    WIN_F_SetWallClock(oldClock);
  }
  // Descriptor, header and root segment are joined in this fixed order; the golden text depends on
  // it.
  std::string dumpAll() {
    return CDA_F_DumpTree(builder->descriptor) + CDA_F_DumpTree(builder->header) +
           CDA_F_DumpTree(builder->rootSegment);
  }
};

static size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Setup, DescriptorHeaderAndRootSegmentAsGolden) {
  std::string actual = dumpAll();
  std::string expected = TEST_F_Golden("tests/ddif/golden/setup.txt", actual);
  // Stops on an empty expectation, since an empty dump would otherwise match it and the test would
  // pass without comparing anything.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
}

TEST_F(Setup, WhatTheDocumentLevelDefinitionsHold) {
  std::string d = dumpAll();
  EXPECT_NE(d.find("DdifItemDescriptorProductText = \"Vandrelix V2.9-6\" add-info 1"), std::string::npos);
  EXPECT_NE(d.find("DdifItemHeaderDate = \"20000102030405\""), std::string::npos);
  // The bracket in the search text keeps the DdifItemHeaderLanguageCodes entries out of the count.
  // With 25 languages the last index is 24, which the next check looks at.
  EXPECT_EQ(count(d, "DdifItemHeaderLanguages["), 25u);
  EXPECT_NE(d.find("DdifItemHeaderLanguages[24] = \"en_Business\" add-info 1"), std::string::npos);
  EXPECT_NE(d.find("DdifItemHeaderLanguageCodes[23] = 1"), std::string::npos);
  EXPECT_NE(d.find("DdifItemSegAttrUnits = 7200"), std::string::npos);
  EXPECT_NE(d.find("DdifItemSegAttrUnitName = \"centipoints\" add-info 1"), std::string::npos);
  // Id and name are searched as one text, line break and indentation included, which proves that
  // the name belongs to this id. A change of the dump's indentation breaks this check.
  EXPECT_NE(d.find("DdifItemFontId = 10002\n          DdifItemFontName = "
                   "\"-ADOBE-Courier-Medium-R-Normal--*-120-*-*-M-*-ISO8859-1\""),
            std::string::npos);
  // The five page-number variables, in their order, as one list.
  size_t at = 0;
  // Each search starts at the previous hit, so a variable out of order is not found. The closing
  // quote belongs to the search text: without it, $PG would also match $PG.ru.
  for (const char* name : {"\"$PG\"", "\"$PG.ru\"", "\"$PG.rl\"", "\"$PG.au\"", "\"$PG.al\""}) {
    size_t next = d.find(std::string("DdifItemVariableName = ") + name, at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
  // A single occurrence of the item shows that the five variables hang in one list instead of each
  // getting an item of its own.
  EXPECT_EQ(count(d, "DdifItemSegAttrVariables = "), 1u);
  at = 0;
  // Order is checked as above. All names but the last lack the closing quote, so a longer type
  // name that begins the same way matches as well.
  for (const char* name : {"VNDR$ParText", "VNDR$ParFooter", "VNDR$ParHeader", "VNDR$ParFootnote",
                           "VNDR$ParIndexEntry", "VNDR$ParList", "VNDR$ParTable", "VNDR$ParTitle", "VNDRTextBlock",
                           "VNDRpage\""}) {
    size_t next = d.find(std::string("DdifItemTypeName = \"") + name, at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
  EXPECT_NE(d.find("DdifItemPageWidth = 59514"), std::string::npos);
  EXPECT_NE(d.find("DdifItemPageHeight = 84189"), std::string::npos);
  EXPECT_NE(d.find("DdifItemGalleyMeasure3 = 6927"), std::string::npos);
  EXPECT_NE(d.find("DdifItemGalleyMeasure9 = 77262"), std::string::npos);
  EXPECT_EQ(DDI_F_FirstFailure(builder), ConvNormal);
}

// Creates its own builder because the fixture passes 1 as the option value. In 0x100 the low byte
// is zero, so the alignment value must come out as 0. The clock is not fixed here, which is
// harmless since the header with its date is not dumped.
TEST(SetupOptions, HyphenationOffReachesTheTextStyle) {
  TestContext context;
  DdifBuilder* builder = DDI_F_NewBuilder(context);
  DDI_F_InitBuilder(context, builder, 0x100, nullptr);  // only the low byte counts
  std::string d = CDA_F_DumpTree(builder->rootSegment);
  size_t text = d.find("\"VNDR$ParText\"");
  // Searching from the style name onwards finds the first such value after it, not one of an
  // earlier style. The 27 characters compared next are the item name, the equals sign and one
  // digit.
  size_t value = d.find("DdifItemAlignmentValue3 = ", text);
  EXPECT_EQ(d.substr(value, 27), "DdifItemAlignmentValue3 = 0");
  CDADELETEROOTAGGREGATE(builder->root);
  DDI_F_FreeBuilder(builder);
}

TEST_F(Setup, FontsGetOneIdAndOneDefinition) {
  // Sizes are in hundredths of a point, so 900 is 9 pt. The size in the X name may differ from the
  // one asked for: 900 gives 100 and 70000 gives 240. Hyphens separate the fields of an X font
  // name and an asterisk is a wildcard, so "My-Font*X" appears as "My Font X".
  struct Case {
    const char* name;
    int32_t size;
    const char* font;
    int16_t italic, bold;
    int32_t id;
    const char* xName;
  };
  const Case cases[] = {
      {"Times 9 pt italic", 900, "Times-Roman", 1, 0, 10056, "-ADOBE-Times-Medium-I-Normal--*-100-*-*-P-*-ISO8859-1"},
      {"Times 12 pt bold", 1200, "Times-Roman", 0, 1, 10049, "-ADOBE-Times-Bold-R-Normal--*-120-*-*-P-*-ISO8859-1"},
      {"terminal clamps to 14 pt", 500, "DECtech", 0, 0, 10256 + 3,
       "-dec-terminal-Medium-R-Normal--*-140-*-*-C-*-dec-dectech"},
      {"a document font", 2400, "My-Font*X", 1, 1, 10352 + 7 + 5, "-*-My Font X-Bold-O-Normal--*-240-*-*-P-*-ISO8859-1"},
      {"sizes of 65536 and more", 70000, "Helvetica", 0, 0, 10064 + 5, "-ADOBE-Helvetica-Medium-R-Normal--*-240-*-*-P-*-ISO8859-1"},
  };
  for (const Case& c : cases) {
    AttributeBlock block{};
    int32_t id = DDI_F_DefineFont(builder, &block, c.size, c.font, c.italic, c.bold);
    EXPECT_EQ(id, c.id) << c.name;
    // Asking again for the same font must return the first id and add no second definition, which
    // the count of 1 below confirms.
    EXPECT_EQ(DDI_F_DefineFont(builder, &block, c.size, c.font, c.italic, c.bold), c.id) << c.name << " again";
    std::string d = CDA_F_DumpTree(builder->rootSegment);
    EXPECT_EQ(count(d, std::string("DdifItemFontName = \"") + c.xName + "\""), 1u) << c.name;
  }
}

TEST_F(Setup, RenditionsOfAStyle) {
  struct Case {
    const char* name;
    int16_t italic, bold;
    const char* renditions;
  };
  // Italic is stored as 3 and bold as 1. With both set, italic takes index 0 and bold index 1. The
  // line break at the end stops a value such as 1 from matching 10.
  const Case cases[] = {
      {"normal", 0, 0, "[0] = 0\n"},
      {"bold", 0, 1, "[0] = 1\n"},
      {"italic", 1, 0, "[0] = 3\n"},
      {"bold italic", 1, 1, "[0] = 3\n      DdifItemSegAttrRenditions[1] = 1\n"},
  };
  for (const Case& c : cases) {
    AttributeBlock block{};
    block.fontSize = 1000;
    block.fontId = DDI_F_DefineFont(builder, &block, 1000, "Helvetica", c.italic, c.bold);
    DDI_F_TextAttributes(builder, &block);
    std::string d = CDA_F_DumpTree(builder->current);
    EXPECT_NE(d.find(std::string("DdifItemSegAttrRenditions") + c.renditions), std::string::npos) << c.name << "\n" << d;
    EXPECT_NE(d.find("DdifItemSegAttrMeasure52 = 1000"), std::string::npos) << c.name;
    // Resets the current aggregate and the rendition index, so that the next row starts a new
    // aggregate with its renditions at [0] again.
    DDI_F_ForgetCurrent(builder);
  }
}

TEST(TimeStamp, CenturiesAndTheFixedClock) {
  TestContext context;
  struct Case {
    time_t time;
    const char* expected;
  };
  // The first two rows are the last second of 1998 and the first of 2000, both in UTC. A time of 0
  // stands for the current time, so it yields the fixed clock's stamp, not one from 1970.
  const Case cases[] = {{915148799, "19981231235959"}, {946684800, "20000101000000"}, {0, "20000102030405"}};
  WinWallClock old = WIN_F_SetWallClock(fixedClock);
  for (const Case& c : cases) {
    char* stamp = DDU_F_TimeStamp(context, c.time);
    EXPECT_STREQ(stamp, c.expected);
    CBO_F_Free(context, stamp, "tests/ddi", __LINE__);
  }
  WIN_F_SetWallClock(old);
}

TEST_F(Setup, RootAttributesAndANewBlock) {
  AttributeBlock* block = DDI_F_NewAttributeBlock(context);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->refCount, 0);
  EXPECT_EQ(block->fontSize, 0);
  // Whatever the block held before, only the root values remain.
  std::memset(static_cast<void*>(block), 0x5A, sizeof *block);
  // The block is filled with a nonzero byte pattern at this point, so a field that
  // DDI_F_RootAttributes fails to set shows up as a wrong value.
  DDI_F_RootAttributes(builder, block);
  EXPECT_EQ(block->refCount, 1);
  EXPECT_EQ(block->pageName, nullptr);
  EXPECT_EQ(block->fontId, static_cast<int32_t>(builder->defaultFont));
  EXPECT_EQ(block->fontScale, 0);
  EXPECT_EQ(block->fontSize, 1200);
  EXPECT_EQ(block->paragraphFontSize, 1200);
  EXPECT_EQ(block->minFontSize, 1000000);
  EXPECT_EQ(block->maxFontSize, 0);
  EXPECT_EQ(block->contentValue, 1200);
  EXPECT_EQ(block->contentFlag, 1);
  EXPECT_EQ(block->fontStyle, 0);
  CBO_F_Free(context, block, "tests/ddi", __LINE__);
}

TEST_F(Setup, GridsGoToTheHeadOfTheBuildersList) {
  unsigned long before = CDA_F_LiveBlocks();
  TableGrid* grids[2];
  for (TableGrid*& grid : grids) {
    // The grids come from the CBO allocator because DDU_F_FreeGrids releases the list nodes
    // themselves. The memory is then value-initialised, so its pointers are null before the grid
    // is linked in.
    grid = static_cast<TableGrid*>(CBO_F_Malloc(context, CBO_POS(FacDDI), sizeof(TableGrid)));
    *grid = TableGrid{};
    DDI_F_AddGrid(builder, grid);
  }
  EXPECT_EQ(builder->grids, grids[1]);
  EXPECT_EQ(grids[1]->next, grids[0]);
  EXPECT_EQ(grids[0]->next, nullptr);
  EXPECT_GT(CDA_F_LiveBlocks(), before);
  DDU_F_FreeGrids(context, builder->grids);
  // The list was freed in one call through its head. Clearing the field leaves no dangling pointer
  // for DDI_F_FreeBuilder in TearDown.
  builder->grids = nullptr;
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

}  // namespace
