// Tests of the segment attribute readers: units, segment types and title levels, alignment, tab stops and
// their sharing, renditions, languages, frame geometry, font names, external references and link fields.
#include <climits>
#include <cstring>
#include <string>

#include "tests/ddp/attr_fixture.h"

namespace attr {
namespace {

// The factor 72000 / units is cut to an integer before it is multiplied: 1200 units per inch give
// 60, so 100 becomes 6000. With 100000 units the factor is 0 and so is the result, whereas
// multiplying first would give 72000 * 5 / 100000 = 3.
TEST(Units, MeasuresAreScaledByAnIntegerFactorFirst) {
  struct Row {
    int32_t units, value, expected;
  };
  const Row rows[] = {
      {1200, 100, 6000}, {7200, 100, 1000}, {1000, 100, 7200}, {0, 100, 1000},  // 0 counts as 7200
      {1200, 1200, 72000}, {7200, 7200, 72000}, {100000, 5, 0},                  // the factor is 0 then
  };
  for (const Row& r : rows) EXPECT_EQ(DDA_F_Convert(r.value, r.units), r.expected) << r.units << " " << r.value;
}

TEST_F(Fixture, SegmentTypesAndTitleLevels) {
  struct Row {
    const char* name;
    int32_t levelBefore;
    // The code of the segment type and its name. The code is stored as the additional information
    // of the item, the name as its text.
    std::vector<std::pair<uint32_t, std::string>> types;
    uint8_t flags0, flags1, flags2;
    int32_t level;
  };
  // Code 13 is a title: a number at the end of its name sets the level, so "$TTL.hd.2" gives 2.
  // Without a number the level follows from the one before: -2 leads to 0, and 2 leads to 3. Code
  // 0 sets the link flag for "$link" but not for "$LINKS", while codes such as 7 and 8 set their
  // flags with an empty name.
  const Row rows[] = {
      {"paragraph and numbered title", -2, {{3, "$P"}, {13, "$TTL.hd.2"}}, AttrPar, AttrTitle, 0, 2},
      {"a title without a number, first", -2, {{13, "$TTL.hd"}}, 0, AttrTitle, 0, 0},
      {"a title without a number, later", 2, {{13, "$TTL.x"}}, 0, AttrTitle, 0, 3},
      {"link, list, item", -2, {{0, "$link"}, {7, ""}, {8, ""}}, 0, 0, AttrLink | AttrList | AttrListItem, -2},
      {"a name that is no link", -2, {{0, "$LINKS"}}, 0, 0, 0, -2},
      {"figure, footnote, label, graphic", -2, {{2, ""}, {10, ""}, {12, ""}, {15, ""}}, 0,
       AttrFigure | AttrFootnote | AttrLabel | AttrGraphic, 0, -2},
      {"codes 16 and above are ignored", -2, {{16, "$P"}, {99, ""}}, 0, 0, 0, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DDD_F_InitAttr(&state, state.attributes);
    // The title level lives in the state and not in the attribute block, so resetting the block
    // does not give each row its starting level.
    state.titleLevel = row.levelBefore;
    CdaHandle a = make(DdifAggSegmentAttributes);
    for (size_t i = 0; i < row.types.size(); ++i)
      text(a, DdifItemSegAttrTypes, row.types[i].second, static_cast<uint16_t>(i), row.types[i].first);
    state.aggregate = a;
    DDA_F_ReadSegmentTypes(&state);
    EXPECT_EQ(attributes().flags[0], row.flags0);
    EXPECT_EQ(attributes().flags[1], row.flags1);
    EXPECT_EQ(attributes().flags[2], row.flags2);
    EXPECT_EQ(state.titleLevel, row.level);
    // The reader must not leave the state pointing at the text of the last type it read.
    EXPECT_EQ(state.value, nullptr);
  }
}

TEST_F(Fixture, AlignmentPairs) {
  struct Row {
    const char* name;
    int32_t mode, second;  // -1: not given
    int16_t alignment;
  };
  // The modes used here are 1 for left, 2 for centred, 3 for right and 4 for justified. In the
  // last row the low 16 bits of 0x10002 are 2, so a value cut to 16 bits would wrongly come out as
  // centred.
  const Row rows[] = {
      {"left, and a second 1 changes nothing", 1, 1, CtmAlignLeft},
      {"the second wins", 4, 3, CtmAlignRight},
      {"justified", 4, -1, CtmAlignJustified},
      {"centred by the second alone", -1, 2, CtmAlignCentred},
      {"a value with a high word is ignored", 0x10002, -1, DdpAlignmentUndefined},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DDD_F_InitAttr(&state, state.attributes);
    // Has to be reset apart from the attribute block: the last row expects the undefined value,
    // and the row before it leaves centred here.
    state.alignmentSeen = DdpAlignmentUndefined;
    CdaHandle a = make(DdifAggAlignment);
    if (row.mode >= 0) number(a, DdifItemAlignmentMode, row.mode);
    if (row.second >= 0) number(a, DdifItemAlignmentValue2, row.second);
    number(a, DdifItemAlignmentValue6, 3);
    state.aggregate = a;
    DDA_F_ReadAlignment(&state);
    EXPECT_EQ(attributes().alignment, row.alignment);
    EXPECT_EQ(state.alignmentSeen, row.alignment);
    EXPECT_EQ(attributes().keepLines, 3) << "lines kept together, from the second item when the first is absent";
  }
}

TEST_F(Fixture, TabStopsAreConvertedAndShared) {
  // Builds a chain of stops at 600, 1200, 1800 and so on, each with a dot as leader, and returns
  // its head. A negative code leaves the alignment out. The list must not be empty, because the
  // first stop is returned.
  auto tabList = [&](const std::vector<int32_t>& alignments) {
    std::vector<CdaHandle> stops;
    int32_t position = 600;
    for (int32_t code : alignments) {
      CdaHandle s = make(DdifAggTabStop);
      number(s, DdifItemTabKind, 0);
      number(s, DdifItemTabPosition, position);
      if (code >= 0) number(s, DdifItemTabAlignment, code);
      text(s, DdifItemTabLeader, ".");
      position += 600;
      stops.push_back(s);
    }
    for (size_t i = 1; i < stops.size(); ++i) CDAINSERTAGGREGATE(stops[i], stops[i - 1]);
    return stops[0];
  };
  // Codes 1 to 4 are left, centred, right and decimal. The unknown code 7 and the missing one both
  // have to come out as left.
  CdaHandle first = tabList({1, 2, 3, 4, 7, -1});
  state.aggregate = first;
  DDA_F_ReadTabStops(&state);
  const DdpTabStop* t = attributes().tabs;
  const int16_t expected[] = {CtmAlignLeft, CtmAlignCentred, CtmAlignRight, CtmAlignDecimal, CtmAlignLeft, CtmAlignLeft};
  int32_t position = 36000;
  for (int16_t alignment : expected) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, position) << "600 at 1200 units per inch is half an inch";
    EXPECT_EQ(t->alignment, alignment);
    EXPECT_EQ(t->leader, '.');
    position += 36000;
    t = t->next;
  }
  EXPECT_EQ(t, nullptr);

  // A defaulted alignment is read as 1: left.
  CdaHandle defaulted = tabList({3});
  DDD_F_InitAttr(&state, state.attributes);
  state.aggregate = defaulted;
  CDA_F_FailCall(CdaOpLocate, 3, ConvItemDefaulted);
  DDA_F_ReadTabStops(&state);
  ASSERT_NE(attributes().tabs, nullptr);
  EXPECT_EQ(attributes().tabs->alignment, CtmAlignLeft);

  // Two segments with the same stops share one list; a list without stops keeps the one before.
  DdpTabStop* shared = nullptr;
  for (int i = 0; i < 2; ++i) {
    // The block is reset and new aggregates are built in each pass, so an equal pointer in the
    // second pass means that the reader found the list kept in the state, not that it left the old
    // value alone.
    DDD_F_InitAttr(&state, state.attributes);
    state.aggregate = tabList({1, 2, 3});
    DDA_F_ReadTabStops(&state);
    if (i == 0) shared = attributes().tabs;
    EXPECT_EQ(attributes().tabs, shared);
  }
  // A stop of kind 1 without a position gives no usable stop. The attribute block is not reset
  // before this read, which is why the shared list can still be there afterwards.
  CdaHandle broken = make(DdifAggTabStop);
  number(broken, DdifItemTabKind, 1);
  state.aggregate = broken;
  DDA_F_ReadTabStops(&state);
  EXPECT_EQ(attributes().tabs, shared);
  int lists = 0;
  // Counts the lists kept in the state. The second pass over equal stops and the read that found
  // no stop must not have added one.
  for (DdpTabList* r = state.tabLists; r; r = r->next) ++lists;
  EXPECT_EQ(lists, 3) << "the first list, the defaulted one and the shared one";
}

TEST_F(Fixture, Renditions) {
  struct Row {
    const char* name;
    std::vector<int32_t> codes;
    int16_t bold, italic;
    uint32_t enhancements;
  };
  // The codes act one after the other. In {7, 27, 8} the 7 turns reverse on, the 27 takes it back
  // and the 8 adds concealed, so concealed alone is left. Ending an underline or returning to
  // normal leaves the default mark, while ending bold and faint leaves no enhancement at all.
  const Row rows[] = {
      {"bold, italic, underline, then normal", {1, 3, 4, 0}, 0, 0, AttrEnhDefault},
      {"65 is underline", {65}, 0, 0, AttrEnhUnderline},
      {"4 is underline", {4}, 0, 0, AttrEnhUnderline},
      {"normal intensity ends bold and faint", {1, 2, 22}, 0, 0, 0},
      {"no underline", {4, 21, 24}, 0, 0, AttrEnhDefault},
      {"change bars, box, stress", {257, 51, 64}, 0, 0, AttrEnhChangeBars | AttrEnhBox | AttrEnhStress},
      {"reverse and its end, concealed", {7, 27, 8}, 0, 0, AttrEnhConceal},
      {"unknown codes", {23, 300}, 0, 0, 0},
      {"bold italic", {1, 3}, 1, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DDD_F_InitAttr(&state, state.attributes);
    CdaHandle a = make(DdifAggSegmentAttributes);
    // The position in the row becomes the index of the value, which keeps the order. It matters:
    // the 0 clears bold and italic only because it comes after 1 and 3.
    for (size_t i = 0; i < row.codes.size(); ++i) number(a, DdifItemSegAttrRenditions, row.codes[i], static_cast<uint16_t>(i));
    state.aggregate = a;
    DDA_F_ReadRenditions(&state);
    EXPECT_EQ(attributes().bold, row.bold);
    EXPECT_EQ(attributes().italic, row.italic);
    EXPECT_EQ(attributes().enhancements, row.enhancements);
  }
}

TEST_F(Fixture, SegmentLanguageIndexesTheHeader) {
  CdaHandle header = make(DdifAggHeader);
  text(header, DdifItemHeaderLanguages, "en_US", 0);
  state.header = header;
  state.headerLanguages = 1;
  struct Row {
    int32_t index;
    int16_t language;
  };
  // The index counts from 1, so 1 picks the header's entry stored at index 0. With one language in
  // the header, 0 and 2 lie outside the range and must leave the language unset.
  const Row rows[] = {{1, CtmLangAmericanEnglish}, {0, DdpUnset16}, {2, DdpUnset16}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    // Cleared for each row; otherwise the language found by the first row would still be there
    // when the next ones expect none.
    state.segmentLanguage = DdpUnset16;
    CdaHandle a = make(DdifAggSegmentAttributes);
    number(a, DdifItemSegAttrLanguage, row.index);
    state.aggregate = a;
    DDA_F_ReadLanguage(&state);
    EXPECT_EQ(state.segmentLanguage, row.language);
    // The language is looked up in the header, yet the state has to point at the segment's
    // attributes again when the reader returns.
    EXPECT_EQ(state.aggregate, a);
  }
}

TEST_F(Fixture, FrameGeometryNeedsEveryPair) {
  for (int32_t secondKind : {0, 1}) {
    SCOPED_TRACE(secondKind);
    DDD_F_InitAttr(&state, state.attributes);
    CdaHandle a = make(DdifAggSegmentAttributes);
    // Two corners, as x, y, x, y. The width is 700 - 100 = 600 units, times 60 gives 36000; the
    // height is 1400 - 200 = 1200 units, which gives 72000.
    const int32_t values[] = {100, 200, 700, 1400};
    for (uint32_t k = 0; k < 4; ++k) {
      // Each of the four values is a pair of items, a kind and a measure, two item codes apart. A
      // kind of 1 in the second pair alone has to leave the width unset too, although both pairs
      // that the width is computed from are intact.
      number(a, DdifItemSegAttrGeometry1 + 2 * k, k == 1 ? secondKind : 0);
      number(a, DdifItemSegAttrGeometry2 + 2 * k, values[k]);
    }
    state.aggregate = a;
    DDA_F_ReadFrameGeometry(&state);
    EXPECT_EQ(attributes().frameWidth, secondKind ? DdpUnset32 : 36000);
    EXPECT_EQ(attributes().frameHeight, secondKind ? DdpUnset32 : 72000);
  }
}

TEST_F(Fixture, FontNames) {
  struct Row {
    const char* name;
    const char* family;
    int32_t size;
    uint8_t style;
    const char* message;
  };
  // The size field is multiplied by 100: "140" becomes 14000. Demi counts as bold, and O as italic
  // just like I. Symbol and Zapf Dingbats get no style, even when the name asks for bold italic. A
  // name with too few fields, or with a character set that is not handled, falls back to Courier
  // with size 0. Charter keeps its own name, but a message reports it. At the upper edge, 21474836
  // * 100 = 2147483600 still fits in 32 bits, while 21474837 * 100 does not and gives 0.
  const Row rows[] = {
      {"-Adobe-Times-Bold-I-Normal--*-140-*-*-P-*-ISO8859-1", "Times-Roman", 14000, DdpFontBold | DdpFontItalic, nullptr},
      {"-Adobe-ITC Avant Garde Gothic-Demi-O-Normal--*-100-*-*-P-*-ISO8859-1", "AvantGarde", 10000,
       DdpFontBold | DdpFontItalic, nullptr},
      {"-Adobe-Helvetica-Bold-R-Normal--*-120-*-*-P-*-ISO8859-1", "Helvetica", 12000, DdpFontBold, nullptr},
      {"-Adobe-Symbol-Medium-R-Normal--*-120-*-*-P-*-ADOBE-FONTSPECIFIC", "Symbol", 12000, 0, nullptr},
      {"-Adobe-ZapfDingbats-Bold-I-Normal--*-120-*-*-P-*-ADOBE-FONTSPECIFIC", "Zapf Dingbats", 12000, 0, nullptr},
      {"-DEC-Terminal-Medium-R-Normal--*-100-*-*-C-*-DEC-DECTECH", "DECtech", 10000, 0, nullptr},
      {"-DEC-DECwrite boxes-Medium-R-Normal--*-100-*-*-C-*-DEC-FONTSPECIFIC", "decwrite boxes", 10000, 0, nullptr},
      {"-Bitstream-Charter-Bold-R-Normal--*-120-*-*-P-*-ISO8859-1", "Charter", 12000, DdpFontBold,
       "ZENT:I:SYSMSG, *** Undefined Font <Charter>, ISO-Latin-1"},
      {"-Misc-Fixed-Medium-R-Normal--*-100-*-*-C-*-JISX0208.1983-0", "Courier", 0, 0, nullptr},
      {"-Adobe-Times-Medium-R", "Courier", 0, 0, nullptr},
      // The registry and the encoding are compared without regard to case.
      {"-Adobe-Courier-Medium-O-Normal--*-120-*-*-M-*-iso8859-1", "Courier", 12000, DdpFontItalic, nullptr},
      {"-Adobe-Arial-Bold-R-Normal--*-90-*-*-P-*-ISO8859-1", "Arial", 9000, DdpFontBold, nullptr},
      // This gave the undefined-font message with nothing between the brackets and an empty family.
      {"-Adobe--Medium-R-Normal--*-120-*-*-P-*-ISO8859-1", "Courier", 12000, 0, nullptr},
      {"-Adobe-Times-Medium-R-Normal--*-xx-*-*-P-*-ISO8859-1", "Times-Roman", 0, 0, nullptr},
      // Point sizes at the edge of what 32 bits hold in 1/1000 point, and beyond it: a size out of range
      // is no usable size. These were multiplied past 32 bits, which the language leaves undefined.
      {"-Adobe-Times-Medium-R-Normal--*-21474836-*-*-P-*-ISO8859-1", "Times-Roman", 2147483600, 0, nullptr},
      {"-Adobe-Times-Medium-R-Normal--*-21474837-*-*-P-*-ISO8859-1", "Times-Roman", 0, 0, nullptr},
      {"-Adobe-Symbol-Medium-R-Normal--*-2147483647-*-*-P-*-ADOBE-FONTSPECIFIC", "Symbol", 0, 0, nullptr},
      {"-DEC-Terminal-Medium-R-Normal--*-4294967296-*-*-C-*-DEC-DECTECH", "DECtech", 0, 0, nullptr},
      {"-Bitstream-Charter-Bold-R-Normal--*-99999999999999999999-*-*-P-*-ISO8859-1", "Charter", 0, DdpFontBold,
       "ZENT:I:SYSMSG, *** Undefined Font <Charter>, ISO-Latin-1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    // DDA_F_MapFont fills in the record at the head of state.fonts, so each row puts a new one
    // there. The old head is linked into the record before the record becomes the head; the other
    // way round it would point at itself.
    auto* f = static_cast<DdpFontRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDA), sizeof(DdpFontRecord)));
    *f = DdpFontRecord{state.fonts, 0, DdpNotGiven, DdpUnset32, nullptr, 0};
    state.fonts = f;
    state.number = 10002;
    state.value = row.name;
    // The name is handed over with its length, which does not include the terminating null.
    state.length = static_cast<uint32_t>(std::strlen(row.name));
    DDA_F_MapFont(&state);
    EXPECT_EQ(f->id, 10002);
    EXPECT_STREQ(f->family, row.family);
    EXPECT_EQ(f->size, row.size);
    EXPECT_EQ(f->style, row.style);
    EXPECT_EQ(boxes.texts(), row.message ? std::string(row.message) + "\n" : "") ;
  }
}

// The attribute trace composes its text and leaves everything as it was, whatever the attributes hold.
TEST_F(Fixture, TheAttributeTraceHasNoEffect) {
  // Declared outside the loop because the attribute block keeps only a pointer to its characters.
  const std::string longName(5000, 'N');
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    AttrState& a = attributes();
    DDD_F_InitAttr(&state, &a);
    if (full) {
      // Extreme values on purpose for the trace: every flag set, an alignment that is negative, a
      // font name of 5000 characters and the smallest 32-bit indent.
      std::memset(a.flags, 0xFF, sizeof a.flags);
      a.enhancements = 0xFFFFFFFFu;
      a.alignment = -7;
      a.fontName = longName.c_str();
      a.bold = a.italic = 1;
      a.leftIndent = INT32_MIN;
    }
    // Byte images, padding and all: nothing of either may change.
    std::string before(reinterpret_cast<const char*>(&state), sizeof state);
    // The state holds only a pointer to the attribute block, so its own image would not show a
    // change inside the block; that takes a second image.
    std::string attributesBefore(reinterpret_cast<const char*>(&a), sizeof a);
    DDA_F_DumpAttr(&state);
    EXPECT_EQ(before, std::string(reinterpret_cast<const char*>(&state), sizeof state));
    EXPECT_EQ(attributesBefore, std::string(reinterpret_cast<const char*>(&a), sizeof a));
    EXPECT_EQ(boxes.texts(), "");
  }
}

TEST_F(Fixture, FontDefinitionsAndTheSegmentFont) {
  CdaHandle a = make(DdifAggSegmentAttributes);
  CdaHandle courier = make(DdifAggFontDefinition), times = make(DdifAggFontDefinition), nameless = make(DdifAggFontDefinition);
  number(courier, DdifItemFontId, 1);
  text(courier, DdifItemFontName, "-ADOBE-Courier-Medium-R-Normal--*-120-*-*-M-*-ISO8859-1");
  number(times, DdifItemFontId, 2);
  text(times, DdifItemFontName, "-ADOBE-Times-Bold-I-Normal--*-140-*-*-P-*-ISO8859-1");
  // Has an identifier but no name, so it must add no record. The head of the list is then the
  // definition before it, number 2, and not 3.
  number(nameless, DdifItemFontId, 3);
  chain(a, DdifItemSegAttrFonts, {courier, times, nameless});
  state.aggregate = a;
  DDA_F_ReadFonts(&state);
  // Reading the fonts leads into the chain of definitions; afterwards the state has to be back at
  // the segment's attributes and at nesting depth 0.
  EXPECT_EQ(state.aggregate, a);
  EXPECT_EQ(state.nestingDepth, 0);
  ASSERT_NE(state.fonts, nullptr);
  EXPECT_EQ(state.fonts->id, 2) << "newest first; a definition without a name makes no record";
  state.number = 2;
  // Looks up state.number among the records just read. On a hit it returns 1 and copies size,
  // family and style into the attributes, with the style bits split into bold and italic.
  EXPECT_EQ(DDA_F_ApplyFont(&state), 1);
  EXPECT_EQ(attributes().fontNumber, 2);
  EXPECT_EQ(attributes().fontSize, 14000);
  EXPECT_STREQ(attributes().fontName, "Times-Roman");
  EXPECT_EQ(attributes().bold, 1);
  EXPECT_EQ(attributes().italic, 1);
  state.number = 9;
  // No record has the number 9, so the result is 0, but the number is still entered in the
  // attributes.
  EXPECT_EQ(DDA_F_ApplyFont(&state), 0);
  EXPECT_EQ(attributes().fontNumber, 9);
}

TEST_F(Fixture, ExternalReferencesOfTheHeader) {
  CdaHandle header = make(DdifAggHeader);
  CdaHandle r1 = make(DdifAggExternalRef), r2 = make(DdifAggExternalRef), r3 = make(DdifAggExternalRef),
            r4 = make(DdifAggExternalRef);
  text(r1, DdifItemExternalRefName, "corp");
  // The first two references differ only in the label type, 4 here and 3 below. With 4 and a
  // "$STYLE" label the name becomes the path of a .dcs file; with 3 it stays "corp".
  text(r1, DdifItemExternalRefLabel, "$STYLE.doc", 0, 4);
  text(r2, DdifItemExternalRefName, "corp");
  text(r2, DdifItemExternalRefLabel, "$STYLE.doc", 0, 3);
  text(r3, DdifItemExternalRefName, "picture.eps");
  text(r3, DdifItemExternalRefFormats, "ddif", 0);
  text(r3, DdifItemExternalRefFormats, "EPS", 1);
  // A reference without a name still takes up number 4. It comes out with neither name nor format,
  // although a format is stored here.
  text(r4, DdifItemExternalRefFormats, "EPS", 0);
  chain(header, DdifItemHeaderExternalRefs, {r1, r2, r3, r4});
  state.rootNode = CTM_F_CreateSubtreeDescriptorCopy(context, nullptr, "DDIF Parser", 0, 0, "", "", "", "", "", "", "");
  state.aggregate = header;
  DDA_F_ReadHeader(&state);
  EXPECT_EQ(state.aggregate, header);
  struct Row {
    int16_t number;
    const char* name;
    const char* format;
  };
  const Row rows[] = {{1, "%CDALIB%\\corp.dcs", nullptr}, {2, "corp", nullptr}, {3, "picture.eps", "ddif"},
                      {4, nullptr, nullptr}};
  // The records stand in the order of the header, unlike the fonts, where the newest comes first.
  // For the reference with two formats, the one at index 0 is kept.
  const DdpExtRef* e = state.extRefs;
  for (const Row& row : rows) {
    ASSERT_NE(e, nullptr);
    // The numbers count the references from 1 in their order of appearance.
    EXPECT_EQ(e->number, row.number);
    EXPECT_STREQ(e->name, row.name);
    // The comparison accepts null on both sides but tells null from an empty string, so a missing
    // format has to be a null pointer.
    EXPECT_STREQ(e->format, row.format);
    e = e->next;
  }
  EXPECT_EQ(e, nullptr);
}

TEST_F(Fixture, LinkFieldArguments) {
  // The kind decides where the number is stored: a reference goes into the reference item, every
  // other kind into the value item.
  auto argument = [&](const char* name, int32_t kind, int32_t value) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, kind);
    number(p, kind == DdifPrivateReference ? DdifItemPrivateReference : DdifItemPrivateValue, value);
    return p;
  };
  struct Row {
    const char* name;
    std::vector<std::string> skip;
    int32_t format;
    int16_t found;
  };
  // The expected count covers the arguments that could be used. Leaving out the height lowers it
  // by one, and so does a format number without a name.
  const Row rows[] = {
      {"all five", {}, 1, 5},
      {"without $HEIGHT", {"$HEIGHT"}, 1, 4},
      {"$FORMAT 4 names no format", {}, 4, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, since the row with format 4 expects null and would otherwise still
    // show "DDIF" from the rows before it.
    state.refFormat = nullptr;
    CdaHandle a = make(DdifAggSegmentAttributes);
    std::vector<CdaHandle> list;
    const struct {
      const char* name;
      // The second width has kind 2 and comes last. It must neither be counted nor replace the
      // first one: 1200 units give 72000, whereas 5 would give 300.
      int32_t kind, value;
    } args[] = {{"$input", DdifPrivateReference, 2}, {"$REFTYPE", 1, 7}, {"$WIDTH", 1, 1200}, {"$HEIGHT", 1, 600},
                {"$FORMAT", 1, row.format}, {"$WIDTH", 2, 5}};
    for (const auto& arg : args) {
      bool skipped = false;
      for (const std::string& s : row.skip) skipped = skipped || s == arg.name;
      if (!skipped) list.push_back(argument(arg.name, arg.kind, arg.value));
    }
    chain(a, DdifItemSegAttrFieldArgs, list);
    state.aggregate = a;
    EXPECT_EQ(DDA_F_ReadRefInfo(&state), row.found);
    EXPECT_EQ(state.aggregate, a);
    EXPECT_EQ(state.refNumber, 2);
    EXPECT_EQ(state.refType, 7);
    EXPECT_EQ(state.refWidth, 72000);
    EXPECT_STREQ(state.refFormat, row.format == 1 ? "DDIF" : nullptr);
  }
  EXPECT_STREQ(DDA_F_ImageFormatName(0), "EPS");
  EXPECT_STREQ(DDA_F_ImageFormatName(3), "WMF");
  // The low 16 bits of 0x10000 are 0, the number of EPS, so the whole value has to be compared
  // before a name is chosen.
  EXPECT_EQ(DDA_F_ImageFormatName(0x10000), nullptr);
}

}  // namespace
}  // namespace attr
