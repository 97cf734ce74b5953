// Tests of the segment translation: segments built in memory become node chains; fonts, character sets,
// breaks, centring, list labels, computed content, links, nesting, and the faults mended on the way.
#include <cstring>
#include <functional>

#include "ddif/ddx.h"
#include "tests/ddp/attr_fixture.h"
#include "tests/support/golden.h"

namespace attr {
namespace {

struct Segments : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    state.layoutMode = 1;  // the aggregates are walked in memory
  }
  CdaHandle segment(const std::vector<CdaHandle>& content, CdaHandle attributes = 0) {
    CdaHandle s = make(DdifAggSegment);
    if (attributes) handle(s, DdifItemSegmentAttributes, attributes);
    chain(s, DdifItemSegmentContent, content);
    return s;
  }
  CdaHandle textItem(const std::string& t) {
    CdaHandle a = make(DdifAggText);
    text(a, DdifItemTextContent, t);
    return a;
  }
  CdaHandle charSetText(const std::string& t, uint32_t set) {
    CdaHandle a = make(DdifAggCharSetText);
    text(a, DdifItemCharSetTextContent, t, 0, set);
    return a;
  }
  CdaHandle directive(uint16_t type, int32_t code) {
    CdaHandle a = make(type);
    number(a, type == DdifAggHardDirective ? DdifItemHardDirectiveCode : DdifItemSoftDirectiveCode, code);
    return a;
  }
  // Attributes with segment types (code, text) and the font number, when not -2.
  CdaHandle attributesOf(const std::vector<std::pair<uint32_t, std::string>>& types, int32_t font = -2) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    for (size_t i = 0; i < types.size(); ++i)
      text(a, DdifItemSegAttrTypes, types[i].second, static_cast<uint16_t>(i), types[i].first);
    if (font != -2) number(a, DdifItemSegAttrFont, font);
    return a;
  }
  void fonts(CdaHandle attributes) {
    CdaHandle courier = make(DdifAggFontDefinition), times = make(DdifAggFontDefinition);
    number(courier, DdifItemFontId, 1);
    text(courier, DdifItemFontName, "-ADOBE-Courier-Medium-R-Normal--*-120-*-*-M-*-ISO8859-1");
    number(times, DdifItemFontId, 2);
    text(times, DdifItemFontName, "-ADOBE-Times-Bold-R-Normal--*-140-*-*-P-*-ISO8859-1");
    chain(attributes, DdifItemSegAttrFonts, {courier, times});
  }
  // The page number variable "$PG" defined in the attributes.
  void pageVariable(CdaHandle attributes) {
    CdaHandle page = make(DdifAggVariableDefinition);
    text(page, DdifItemVariableName, "$PG");
    number(page, DdifItemVariableKind, 0);
    number(page, DdifItemVariableValueKind, 1);
    number(page, DdifItemVariableValue, 3);
    chain(attributes, DdifItemSegAttrVariables, {page});
  }
  // Attributes that refer to a variable, with the font number when not -2.
  CdaHandle referring(const std::string& variable, int32_t font = -2) {
    CdaHandle a = attributesOf({}, font);
    number(a, DdifItemSegAttrContentKind, 2);
    text(a, DdifItemSegAttrVariableRef, variable);
    return a;
  }
  // Attributes that define font 3 as Helvetica.
  CdaHandle definingHelvetica() {
    CdaHandle a = attributesOf({});
    CdaHandle helvetica = make(DdifAggFontDefinition);
    number(helvetica, DdifItemFontId, 3);
    text(helvetica, DdifItemFontName, "-ADOBE-Helvetica-Medium-R-Normal--*-100-*-*-P-*-ISO8859-1");
    chain(a, DdifItemSegAttrFonts, {helvetica});
    return a;
  }
  // Translates s as the root segment and prints what it became.
  std::string translate(CdaHandle s, int16_t rootFlag = 1) {
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    // Each case is a document of its own: the root starts from fresh attributes.
    DDD_F_InitAttr(&state, state.attributes);
    state.tabFlag = 1;
    state.paragraphFlag = 1;
    state.titleLevel = -2;
    state.aggregate = s;
    state.aggregateType = DdifAggSegment;
    int16_t centre = 0;
    int32_t depth = state.nestingDepth;
    int16_t list = state.listState;
    AttrState* current = state.attributes;
    DDP_F_Segment(&state, rootFlag, &centre);
    EXPECT_EQ(state.nestingDepth, depth);
    EXPECT_EQ(state.listState, list);
    EXPECT_EQ(state.attributes, current);
    EXPECT_EQ(state.aggregate, s) << "in memory the next read goes to the segment's sibling";
    return state.result ? TEST_F_PrintTree(state.result) : std::string("(nothing)\n");
  }
};

TEST_F(Segments, WholeTrees) {
  std::string all;
  auto add = [&](const char* name, const std::string& tree) { all += std::string("== ") + name + "\n" + tree; };

  {  // Every item in one font: one Font node around the whole, made by the root's closing.
    CdaHandle rootAttributes = attributesOf({}, 1);
    fonts(rootAttributes);
    add("one font around a uniform segment",
        translate(segment({segment({textItem("one ")}, attributesOf({}, 1)), segment({textItem("two")}, attributesOf({}, 1))},
                          rootAttributes)));
  }
  {  // The second of two items has a font of its own.
    CdaHandle rootAttributes = attributesOf({}, 1);
    fonts(rootAttributes);
    add("mixed fonts", translate(segment({segment({textItem("plain ")}, attributesOf({}, 1)),
                                          segment({textItem("bold")}, attributesOf({}, 2))},
                                         rootAttributes)));
  }
  add("character sets 37 and 33",
      translate(segment({charSetText("\xC4\xE2q\xE3\xF3\xF4", 37), charSetText("\xC4\xE2q\xE3\xF3\xF4", 33),
                         charSetText("x", 99)})));
  add("a trailing hard line break is dropped",
      translate(segment({segment({textItem("line"), directive(DdifAggHardDirective, 2)}, attributesOf({{3, "$P"}}))})));
  add("a paragraph of only a break is none",
      translate(segment({segment({directive(DdifAggHardDirective, 2)}, attributesOf({{3, "$P"}})),
                         segment({textItem("next")}, attributesOf({{3, "$P"}}))})));
  add("directive 20 centres what came before",
      translate(segment({segment({textItem("centred"), directive(DdifAggHardDirective, 20)}, attributesOf({{3, "$P"}}))})));
  add("directives",
      translate(segment({directive(DdifAggHardDirective, 4), directive(DdifAggHardDirective, 5),
                         directive(DdifAggSoftDirective, 2), directive(DdifAggSoftDirective, 5),
                         directive(DdifAggHardDirective, 8), directive(DdifAggSoftDirective, 7),
                         directive(DdifAggHardDirective, 7), directive(DdifAggHardDirective, 11),
                         directive(DdifAggHardDirective, 12), directive(DdifAggHardDirective, 0x10001)})));
  {
    CdaHandle labelParagraph = make(DdifAggSegmentAttributes);
    text(labelParagraph, DdifItemSegAttrTypes, "$P", 0, 3);
    number(labelParagraph, DdifItemSegAttrFormatKind, 0);
    CdaHandle format = make(DdifAggParagraphFormat);
    number(format, DdifItemParagraphKind8, 0);
    number(format, DdifItemParagraphMeasure9, 600);
    handle(labelParagraph, DdifItemSegAttrParagraph, format);
    add("a list item with its label",
        translate(segment({segment({textItem("1."), segment({textItem("first point")}, labelParagraph)},
                                   attributesOf({{8, ""}}))})));
    add("a list item of one item keeps it",
        translate(segment({segment({textItem("lonely")}, attributesOf({{8, ""}}))})));
  }
  {
    auto computed = [&](const std::string& name) {
      CdaHandle c = make(DdifAggComputedContent);
      text(c, DdifItemComputedName, name);
      return c;
    };
    add("print date and time", translate(segment({computed("VNDR$RTF \\chdate"), computed("VNDR$RTF \\chtime"),
                                                  computed("VNDR$RTF \\CHDATE"), computed("other")})));
  }
  {  // A title segment: a paragraph with its header level.
    add("a title", translate(segment({segment({textItem("Chapter")}, attributesOf({{13, "$TTL.hd.2"}}))})));
  }
  {  // A graphic is not entered; the text after it is read once, in its place.
    add("a skipped graphic", translate(segment({segment({textItem("hidden"), segment({textItem("deeper")})},
                                                        attributesOf({{15, ""}})),
                                               textItem("after")})));
  }
  {  // A list adds its indents to its items', and the list state is back where it was after each segment.
    auto indented = [&](uint32_t code, int32_t left) {
      CdaHandle a = attributesOf({{code, ""}});
      number(a, DdifItemSegAttrFormatKind, 0);
      CdaHandle format = make(DdifAggParagraphFormat);
      number(format, DdifItemParagraphKind8, 0);
      number(format, DdifItemParagraphMeasure9, left);
      number(format, DdifItemParagraphKind10, 0);
      number(format, DdifItemParagraphMeasure11, 100);
      handle(a, DdifItemSegAttrParagraph, format);
      return a;
    };
    add("indents inside a list",
        translate(segment({segment({segment({segment({textItem("point")}, attributesOf({{3, "$P"}}))}, indented(8, 600))},
                                   indented(7, 1200))})));
  }
  EXPECT_EQ(all, TEST_F_Golden("tests/ddp/golden/segments.txt", all));
}

// Aggregates of a link segment and the header reference it points to.
TEST_F(Segments, LinksNeedAllFiveArguments) {
  CdaHandle header = make(DdifAggHeader);
  CdaHandle reference = make(DdifAggExternalRef);
  text(reference, DdifItemExternalRefName, "figure.eps");
  chain(header, DdifItemHeaderExternalRefs, {reference});
  state.aggregate = header;
  DDA_F_ReadHeader(&state);
  for (bool withHeight : {true, false}) {
    SCOPED_TRACE(withHeight);
    CdaHandle a = attributesOf({{0, "$LINK"}});
    number(a, DdifItemSegAttrContentKind, 4);
    text(a, DdifItemSegAttrFieldName, "$LINK");
    std::vector<CdaHandle> args;
    const struct {
      const char* name;
      int32_t kind, value;
    } rows[] = {{"$INPUT", DdifPrivateReference, 1}, {"$REFTYPE", 1, 1}, {"$WIDTH", 1, 1200}, {"$HEIGHT", 1, 600},
                {"$FORMAT", 1, 0}};
    for (const auto& row : rows) {
      if (!withHeight && std::strcmp(row.name, "$HEIGHT") == 0) continue;
      CdaHandle p = make(DdifAggPrivate);
      text(p, DdifItemPrivateName, row.name);
      number(p, DdifItemPrivateKind, row.kind);
      number(p, row.kind == DdifPrivateReference ? DdifItemPrivateReference : DdifItemPrivateValue, row.value);
      args.push_back(p);
    }
    chain(a, DdifItemSegAttrFieldArgs, args);
    const int32_t corners[] = {0, 0, 2400, 1200};
    for (uint32_t k = 0; k < 4; ++k) {
      number(a, DdifItemSegAttrGeometry1 + 2 * k, 0);
      number(a, DdifItemSegAttrGeometry2 + 2 * k, corners[k]);
    }
    std::string tree = translate(segment({segment({textItem("inside the link")}, a)}));
    if (withHeight)
      EXPECT_EQ(tree, "Image fileName=\"figure.eps\" formatName=\"EPS\" height=72000 width=144000 flags=fileOwned|formatOwned\n");
    else
      EXPECT_EQ(tree, "(nothing)\n") << "a link without its height is skipped, its content too";
  }
}

TEST_F(Segments, TooDeepNestingIsSkippedWithAWarning) {
  CdaHandle inner = segment({textItem("at the bottom")});
  for (int i = 0; i < 210; ++i) inner = segment({inner});
  CdaHandle root = segment({textItem("top"), inner, textItem("after")});
  std::string tree = translate(root);
  EXPECT_NE(tree.find("\"top\""), std::string::npos);
  EXPECT_NE(tree.find("\"after\""), std::string::npos) << tree;
  EXPECT_EQ(tree.find("bottom"), std::string::npos);
  EXPECT_EQ(boxes.texts(), "ZENT:W:TOODEEP, Segments nested deeper than 200 levels are skipped\n");
}

// A computed variable: its segment shows the variable its attributes refer to, and its content, the
// variable's value as the source saw it, is not shown.
struct ComputedVariables : Segments {
  // Root attributes that define the page number variable and the fonts 1 and 2.
  CdaHandle rootAttributes() {
    CdaHandle a = attributesOf({}, 1);
    fonts(a);
    pageVariable(a);
    return a;
  }
  CdaHandle deep(int levels) {
    CdaHandle inner = segment({textItem("at the bottom")});
    for (int i = 0; i < levels; ++i) inner = segment({inner});
    return inner;
  }
};

TEST_F(ComputedVariables, TheContentIsReadNotShown) {
  const std::string variable =
      "Font size=12000 name=\"Courier\" flags=nameOwned\n"
      "  Block Compound\n"
      "    [0] TabLayout stops=[] name=\".,\" flags=nameOwned|stopsOwned\n"
      "      Font size=12000 name=\"Courier\" flags=nameOwned\n"
      "        VarRef standardVariable=1\n";
  const std::string pageThenAfter = variable + "    [1] Text \"after\" flags=owned\n";
  struct Row {
    const char* name;
    std::function<std::vector<CdaHandle>()> content;  // of the computed variable's segment
    std::function<CdaHandle()> after;                 // the segment that follows it
    std::string tree;
    std::string messages;
  };
  auto plainAfter = [&] { return segment({textItem("after")}, attributesOf({}, 1)); };
  const Row rows[] = {
      {"the value as text", [&] { return std::vector<CdaHandle>{textItem("7")}; }, plainAfter, pageThenAfter, ""},
      {"nested segments",
       [&] { return std::vector<CdaHandle>{segment({textItem("7"), segment({textItem("deeper")})}), textItem("x")}; },
       plainAfter, pageThenAfter, ""},
      // A nested segment's own reference is read, not resolved: the page number is shown once.
      {"a nested reference",
       [&] { return std::vector<CdaHandle>{segment({textItem("7")}, referring("$PG"))}; }, plainAfter, pageThenAfter,
       ""},
      // The font a nested segment defines is known from there on: this gave "after" in Courier, the font
      // it inherits, as the nested segments were passed over unread and font 3 was unknown.
      {"a font defined in a nested segment",
       [&] { return std::vector<CdaHandle>{segment({textItem("7")}, definingHelvetica())}; },
       [&] { return segment({textItem("after")}, attributesOf({}, 3)); },
       variable +
           "    [1] Font size=12000 name=\"Helvetica\" flags=nameOwned\n"
           "      Text \"after\" flags=owned\n",
       ""},
      {"nesting deeper than the limit", [&] { return std::vector<CdaHandle>{deep(210)}; }, plainAfter, pageThenAfter,
       "ZENT:W:TOODEEP, Segments nested deeper than 200 levels are skipped\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    state.deepWarned = 0;
    CdaHandle variable = segment(row.content(), referring("$PG", 1));
    EXPECT_EQ(translate(segment({variable, row.after()}, rootAttributes())), row.tree);
    EXPECT_EQ(boxes.texts(), row.messages);
    EXPECT_EQ(state.typeDefinition, 0);
    EXPECT_EQ(state.segmentLanguage, DdpUnset16);
  }
}

// The variable name a computed variable's segment ends with: the one a nested segment with content of
// its own found, else its own.
TEST_F(ComputedVariables, NestedSegmentsHandTheirVariableNameUp) {
  struct Row {
    const char* name;
    std::function<std::vector<CdaHandle>()> content;
    int16_t otherContent;
    const char* variableName;
  };
  const Row rows[] = {
      {"empty", [&] { return std::vector<CdaHandle>{}; }, 0, "outer"},
      {"text of its own", [&] { return std::vector<CdaHandle>{textItem("7")}; }, 1, "outer"},
      {"a nested segment with text", [&] { return std::vector<CdaHandle>{segment({textItem("7")}, referring("inner"))}; },
       0, "inner"},
      {"a nested segment without content", [&] { return std::vector<CdaHandle>{segment({}, referring("inner"))}; }, 0,
       "outer"},
      {"a nested segment without a reference", [&] { return std::vector<CdaHandle>{segment({textItem("7")})}; }, 0,
       "outer"},
      // The innermost name goes up one level: the middle segment has no content of its own.
      {"two levels",
       [&] { return std::vector<CdaHandle>{segment({segment({textItem("7")}, referring("deep"))}, referring("inner"))}; },
       0, "outer"},
      {"text and a nested segment",
       [&] { return std::vector<CdaHandle>{textItem("7"), segment({textItem("8")}, referring("inner"))}; }, 1, "inner"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle s = segment(row.content());
    AttrState* current = state.attributes;
    char* outer = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDP), 6));
    std::memcpy(outer, "outer", 6);
    current->variableName = outer;
    state.nestingDepth = state.currentLevel = 1;
    state.aggregate = s;
    state.firstContentPending = 1;
    EXPECT_EQ(DDP_F_CptVarSegment(&state), row.otherContent);
    EXPECT_EQ(state.attributes, current);
    ASSERT_NE(current->variableName, nullptr);
    EXPECT_STREQ(current->variableName, row.variableName);
    EXPECT_EQ(state.nestingDepth, 1);
    EXPECT_EQ(state.currentLevel, 1);
    EXPECT_EQ(state.typeDefinition, 0);
    EXPECT_EQ(state.result, nullptr) << "nothing is built";
    DDD_F_ReleaseLevel(&state);
    state.nestingDepth = state.currentLevel = 0;
  }
}

// A document with a list item and its label, centring, character sets, fonts, a title, a skipped
// graphic and a computed variable with nested segments, translated with every allocation failing in turn
// behind a recovery point: the translation ends, and what it made and held is released with the run.
TEST_F(Segments, EveryAllocationFailingInTurn) {
  unsigned long before = CDA_F_LiveBlocks();
  int unwound = 0;
  for (unsigned long nth = 1, clean = 0; clean < 20; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    CdaHandle rootAttributes = attributesOf({}, 1);
    fonts(rootAttributes);
    pageVariable(rootAttributes);
    CdaHandle paragraph = attributesOf({{3, "$P"}}, 2);
    number(paragraph, DdifItemSegAttrFormatKind, 0);
    CdaHandle format = make(DdifAggParagraphFormat);
    number(format, DdifItemParagraphKind8, 0);
    number(format, DdifItemParagraphMeasure9, 600);
    handle(paragraph, DdifItemSegAttrParagraph, format);
    CdaHandle document = segment(
        {segment({textItem("1."), segment({textItem("point "), charSetText("\xC4", 37)}, paragraph)}, attributesOf({{8, ""}})),
         segment({textItem("centred"), directive(DdifAggHardDirective, 20), directive(DdifAggHardDirective, 2)},
                 attributesOf({{3, "$P"}}, 2)),
         segment({textItem("Chapter")}, attributesOf({{13, "$TTL.hd.1"}})),
         segment({textItem("hidden")}, attributesOf({{15, ""}})),
         segment({segment({textItem("7"), segment({textItem("8")}, referring("$PG"))}, definingHelvetica())},
                 referring("$PG")),
         textItem("end")},
        rootAttributes);
    DDD_F_InitAttr(&state, state.attributes);
    state.aggregate = document;
    state.aggregateType = DdifAggSegment;
    int16_t centre = 0;
    CmsRecovery recovery{};
    CDA_F_FailAllocation(nth);
    int jumped = DDX_F_Guarded(context, &recovery, [&] { DDP_F_Segment(&state, 1, &centre); });
    CDA_F_FailAllocation(0);
    clean = jumped ? 0 : clean + 1;
    unwound += jumped != 0;
    // What an abnormal end leaves is released as the run's close would.
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    CdaHandle keptRoot = state.root;
    state.root = 0;
    DDD_F_ReleaseRun(&state);
    state.root = keptRoot;
    state.nestingDepth = state.currentLevel = 0;
    state.listState = 0;
    state.typeDefinition = 0;
    state.parseAttributes = DDD_F_NewAttr(&state);
    state.attributes = state.parseAttributes;
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    boxes.clear();
  }
  EXPECT_GT(unwound, 40);
}

TEST_F(Fixture, CharacterSet37IsTranslatedInACopy) {
  CdaHandle a = make(DdifAggCharSetText);
  text(a, DdifItemCharSetTextContent, "\xE2quoted\xE3", 0, 37);
  state.aggregate = a;
  DDP_F_CharSetText(&state);
  ASSERT_NE(state.result, nullptr);
  EXPECT_EQ(TEST_F_PrintTree(state.result), "CharSet\n  Text \"\\\"quoted\\\"\" flags=owned\n");
  // This gave "quoted" between plain quotes here too, as the toolkit's value was rewritten.
  EXPECT_EQ(DDA_F_GetString(&state, DdifItemCharSetTextContent), state.value);
  EXPECT_EQ(std::string(state.value, state.length), "\xE2quoted\xE3");
}

TEST_F(Fixture, TheHeaderReadsTheSegmentsOwnAttributesAfterTheTypeLookup) {
  CdaHandle s = make(DdifAggSegment);
  text(s, DdifItemSegmentTypeName, "NoSuchStyle");
  CdaHandle a = make(DdifAggSegmentAttributes);
  text(a, DdifItemSegAttrTypes, "$P", 0, 3);
  handle(s, DdifItemSegmentAttributes, a);
  state.aggregate = s;
  int16_t page = 0;
  CtmNode* holder = nullptr;
  DDP_F_SegmentHeader(&state, &page, &holder);
  // This gave no paragraph flag, as the attributes were looked for in the (missing) definition.
  EXPECT_EQ(attributes().flags[0] & AttrPar, AttrPar);
  EXPECT_EQ(state.aggregate, s);
  EXPECT_EQ(boxes.texts(), "ZENT:W:DEFNOTFOU, Definition of style \"NoSuchStyle\" not found\n");
}

TEST_F(Fixture, ASkipLeavesTheResultAlone) {
  state.layoutMode = 1;
  state.result = CTM_F_CreateTextCopy(context, "made by the header");
  CtmNode* before = state.result;
  DDA_F_SkipSegment(&state);
  // This gave a null result, and the header's nodes were lost.
  EXPECT_EQ(state.result, before);
}

}  // namespace
}  // namespace attr
