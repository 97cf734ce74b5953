// Tests of the page layouts and the layout pass: documents built in memory with a layout holder, text that
// selects galleys and changes pages, and the PageLayout nodes with their windows that come out.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/ddp/attr_fixture.h"
#include "tests/support/golden.h"

namespace attr {
namespace {

// Measures of the documents below are in 1/1000 point: 72000 units to the inch.
enum : int32_t { Units = 72000 };

struct Rect {
  int32_t x1, y1, x2, y2;
};

struct Layout : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    state.layoutMode = 1;  // the aggregates are walked in memory
    DDD_F_TitleLabels(&state);
  }
  CdaHandle segment(const std::vector<CdaHandle>& content, CdaHandle attributes = 0) {
    CdaHandle s = make(DdifAggSegment);
    if (attributes) handle(s, DdifItemSegmentAttributes, attributes);
    chain(s, DdifItemSegmentContent, content);
    return s;
  }
  CdaHandle words(const std::string& t) {
    CdaHandle a = make(DdifAggText);
    text(a, DdifItemTextContent, t);
    return a;
  }
  CdaHandle directive(int32_t code, bool hard = true) {
    CdaHandle a = make(hard ? DdifAggHardDirective : DdifAggSoftDirective);
    number(a, hard ? DdifItemHardDirectiveCode : DdifItemSoftDirectiveCode, code);
    return a;
  }
  // Segment attributes whose paragraph format names a galley; with paragraph, a paragraph segment
  // with space before and after and a first-line indent.
  CdaHandle naming(const std::string& galley, bool paragraph = false) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    if (paragraph) text(a, DdifItemSegAttrTypes, "$P", 0, 3);
    number(a, DdifItemSegAttrFormatKind, 0);
    CdaHandle format = make(DdifAggParagraphFormat);
    if (!galley.empty()) text(format, DdifItemParagraphName, galley);
    if (paragraph) {
      for (uint32_t kind : {DdifItemParagraphKind6, DdifItemParagraphKind12, DdifItemParagraphKind14}) {
        number(format, kind, 0);
        number(format, kind + 1, 6000);
      }
    }
    handle(a, DdifItemSegAttrParagraph, format);
    return a;
  }
  // Text in a galley named by its segment.
  CdaHandle in(const std::string& galley, const std::vector<CdaHandle>& content) { return segment(content, naming(galley)); }
  CdaHandle galley(const std::string& name, Rect r, const std::string& next = "") {
    CdaHandle g = make(DdifAggGalley);
    text(g, DdifItemGalleyName, name);
    if (!next.empty()) text(g, DdifItemGalleyNext, next);
    const uint32_t kinds[] = {DdifItemGalleyMeasure2, DdifItemGalleyMeasure4, DdifItemGalleyMeasure6,
                              DdifItemGalleyMeasure8};
    const int32_t values[] = {r.x1, r.y1, r.x2, r.y2};
    for (int i = 0; i < 4; ++i) {
      if (values[i] == DdpUnset32) continue;
      number(g, kinds[i], 0);
      number(g, kinds[i] + 1, values[i]);
    }
    return g;
  }
  // A galley in its segment; a running head (region 2 header, 3 footer) with its text after it.
  std::vector<CdaHandle> galleySegment(const std::string& name, Rect r, int32_t region = 0, const std::string& head = "",
                                       const std::string& next = "") {
    CdaHandle attributes = 0;
    if (region) {
      attributes = make(DdifAggSegmentAttributes);
      CdaHandle p = make(DdifAggPrivate);
      text(p, DdifItemPrivateName, DdifPrivWrite_TR_TYP);
      number(p, DdifItemPrivateKind, DdifPrivateInteger);
      number(p, DdifItemPrivateValue, region);
      handle(attributes, DdifItemSegAttrPrivate, p);
    }
    std::vector<CdaHandle> items = {segment({galley(name, r, next)}, attributes)};
    if (!head.empty()) items.push_back(in(name, {words(head)}));
    return items;
  }
  CdaHandle geometry(const std::vector<CdaHandle>& content, int32_t width = DdpUnset32, int32_t height = DdpUnset32,
                     int32_t orientation = DdpUnset32) {
    CdaHandle g = make(DdifAggPageGeometry);
    if (width != DdpUnset32) {
      number(g, DdifItemPageGeometryKind2, 0);
      number(g, DdifItemPageWidth, width);
    }
    if (height != DdpUnset32) {
      number(g, DdifItemPageGeometryKind8, 0);
      number(g, DdifItemPageHeight, height);
    }
    if (orientation != DdpUnset32) number(g, DdifItemPageGeometryValue14, orientation);
    handle(g, DdifItemPageGeometryContent, segment(content));
    return g;
  }
  // A page layout of one geometry; with next, its page format names the next page layout.
  CdaHandle pageLayout(const std::string& name, CdaHandle g, const std::string& next = "") {
    CdaHandle l = make(DdifAggPageLayout);
    text(l, DdifItemPageLayoutName, name);
    number(l, DdifItemPageLayoutValue3, 1);
    handle(l, DdifItemPageLayoutEntries, g);
    if (!next.empty()) {
      CdaHandle p = make(DdifAggPrivate);
      text(p, DdifItemPrivateName, DdifPrivVNDR_PG_NXT);
      number(p, DdifItemPrivateKind, DdifPrivateString);
      text(p, DdifItemPrivateValue, next);
      handle(l, DdifItemPageLayoutPrivate, p);
    }
    return l;
  }
  // A two-sided page layout: an entry per side (1 left, 2 right, or 3 all pages standing in for the right).
  CdaHandle twoSided(const std::string& name, CdaHandle left, CdaHandle right, int32_t rightSide = 2) {
    CdaHandle l = make(DdifAggPageLayout);
    text(l, DdifItemPageLayoutName, name);
    number(l, DdifItemPageLayoutValue3, 0);
    std::vector<CdaHandle> entries;
    for (auto [side, g] : {std::pair<int32_t, CdaHandle>{1, left}, {rightSide, right}}) {
      CdaHandle e = make(DdifAggPageLayoutEntry);
      number(e, DdifItemPageEntrySide, side);
      number(e, DdifItemPageEntryValue2, 1);
      handle(e, DdifItemPageEntryGeometry, g);
      entries.push_back(e);
    }
    chain(l, DdifItemPageLayoutEntries, entries);
    return l;
  }
  // A root segment with the page layouts (none: no layout holder) and the content.
  CdaHandle document(const std::vector<CdaHandle>& layouts, const std::vector<CdaHandle>& content,
                     CdaHandle attributes = 0) {
    CdaHandle root = segment(content, attributes);
    if (!layouts.empty()) {
      CdaHandle holder = make(DdifAggLayoutHolder);
      chain(holder, DdifItemLayoutPage, layouts);
      handle(root, DdifItemSegmentLayout, holder);
    }
    return root;
  }
  // A root segment whose page sequence is given in advance: the page layouts, then the content.
  CdaHandle givenPages(const std::vector<CdaHandle>& layouts, const std::vector<CdaHandle>& content) {
    CdaHandle arrays = make(DdifAggLayoutArrays);
    for (size_t i = 0; i < layouts.size(); ++i) {
      number(arrays, DdifItemLayoutArray1, 0, static_cast<uint16_t>(i));
      number(arrays, DdifItemLayoutArray2, static_cast<int32_t>(layouts[i]), static_cast<uint16_t>(i));
    }
    CdaHandle root = document({}, content);
    handle(root, DdifItemSegmentItem6, arrays);
    return root;
  }
  // The marker that ends the text's flow into the galley of that name, as the end of a parse makes it.
  CtmNode* endMarker(const char* galley) {
    return DDP_F_Markers(&state, DDD_F_HashLookup(&state, galley, static_cast<uint32_t>(std::strlen(galley))), nullptr);
  }
  // The document parsed and laid out, and printed; result, when given, makes the layout result after the
  // parse in place of the text's own.
  std::string layOut(CdaHandle root, const std::function<CtmNode*()>& result = nullptr) {
    DDD_F_InitAttr(&state, state.attributes);
    state.attributes->unitsPerInch = Units;
    state.aggregate = root;
    state.aggregateType = DdifAggSegment;
    int16_t centre = 0;
    DDP_F_Segment(&state, 1, &centre);
    DDP_F_AppendMarkers(&state, state.currentGalley, nullptr);
    state.currentGalley = nullptr;
    if (result) {
      if (state.result) CTM_F_DisposeTree(context, state.result);
      state.result = result();
    }
    DDP_F_Layout(&state);
    std::string tree = state.result ? TEST_F_PrintTree(state.result) : std::string("(nothing)\n");
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    DDD_F_ReleaseTables(&state);
    DDD_F_TitleLabels(&state);
    return tree;
  }
};

const Rect page = {72000, 72000, 540000, 720000};
const Rect square = {72000, 72000, 540000, 540000};
const Rect unset = {DdpUnset32, DdpUnset32, DdpUnset32, DdpUnset32};

TEST_F(Layout, PageLayoutCases) {
  std::string all;
  auto add = [&](const char* name, const std::string& tree) { all += std::string("== ") + name + "\n" + tree; };
  add("no page geometry: the plain content", layOut(document({}, {words("plain")})));
  add("a geometry without measures: A4 with one-inch margins",
      layOut(document({pageLayout("A", geometry(galleySegment("G", unset)))}, {in("G", {words("text")})})));
  add("orientation 2 exchanges width and height",
      layOut(document({pageLayout("A", geometry(galleySegment("G", square), 612000, 792000, 2))}, {in("G", {words("wide")})})));
  add("orientation 1 keeps them",
      layOut(document({pageLayout("A", geometry(galleySegment("G", square), 612000, 792000, 1))}, {in("G", {words("tall")})})));
  add("a hard page change joins two instances with Break 7001",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page, 0, "", "G")))},
                      {in("G", {words("one"), directive(1), words("two")})})));
  add("a soft page change joins them with Break 7000",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page, 0, "", "G")))},
                      {in("G", {words("one"), directive(1, false), words("two")})})));
  {
    std::vector<CdaHandle> a = galleySegment("G", page, 0, "", "G");
    add("a geometry that names a next page is not joined, and carries that page's heads",
        layOut(document({pageLayout("A", geometry(a), "B"),
                         pageLayout("B", geometry(galleySegment("H", {72000, 740000, 540000, 780000}, 2, "B's head")))},
                        {in("G", {words("one"), directive(1), words("two")})})));
  }
  {
    std::vector<CdaHandle> galleys = galleySegment("RIGHT", {300040, 400000, 540000, 720040}, 0, "", "LEFT");
    for (CdaHandle g : galleySegment("LEFT", {72000, 400000, 290000, 720000})) galleys.push_back(g);
    add("galleys whose tops differ by less than 50 are ordered by their left edges",
        layOut(document({pageLayout("A", geometry(galleys))}, {in("RIGHT", {words("second"), directive(3), words("first")})})));
  }
  {
    std::vector<CdaHandle> galleys = galleySegment("LEFT", {72000, 72000, 290000, 720000}, 0, "", "RIGHT");
    for (CdaHandle g : galleySegment("RIGHT", {300000, 72000, 540000, 720000})) galleys.push_back(g);
    add("the paragraphs of a galley right of the text area's edge move in by the distance",
        layOut(document({pageLayout("A", geometry(galleys))},
                        {in("LEFT", {segment({words("left column"), directive(3), words("right column")}, naming("", true))})})));
  }
  for (int32_t below : {100000, 40}) {
    std::vector<CdaHandle> galleys = galleySegment("TOP", {72000, 500000, 540000, 720000}, 0, "", "LOW");
    for (CdaHandle g : galleySegment("LOW", {72000, 72000, 540000, 500000 - below})) galleys.push_back(g);
    add(below == 100000 ? "a gap of 100000 between two text galleys is a Paragraph of that leading"
                        : "a gap of 40 is none",
        layOut(document({pageLayout("A", geometry(galleys))}, {in("TOP", {words("upper"), directive(3), words("lower")})})));
  }
  {
    std::vector<CdaHandle> heads = galleySegment("G", page);
    for (CdaHandle g : galleySegment("HEAD", {72000, 740000, 540000, 780000}, 2, "the header")) heads.push_back(g);
    for (CdaHandle g : galleySegment("FOOT", {72000, 20000, 540000, 60000}, 3, "the footer")) heads.push_back(g);
    for (CdaHandle g : galleySegment("ONE", {560000, 72000, 590000, 720000}, 1, "region one")) heads.push_back(g);
    add("a header and a footer become Windows of roles 1 and 2, a running head of region 1 one of role 0",
        layOut(document({pageLayout("A", geometry(heads))}, {in("G", {words("body")})})));
  }
  add("directives without a galley produce nothing",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page)))},
                      {words("before"), directive(1), directive(3), words("after")})));
  add("text before the first galley goes with the first one",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page)))}, {words("early "), in("G", {words("text")})})));
  add("text after a galley change to nowhere stays with the last galley entered",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page, 0, "", "NOWHERE"))),
                       pageLayout("B", geometry(galleySegment("H", page)))},
                      {in("G", {words("in G"), directive(3), words(" still G")}), in("H", {words("in H")})})));
  add("a paragraph cut by a page change",
      layOut(document({pageLayout("A", geometry(galleySegment("G", page, 0, "", "G")))},
                      {in("G", {segment({words("before the break"), directive(2), directive(1), words("after it")},
                                        naming("", true))})})));
  {
    std::vector<CdaHandle> left = galleySegment("L", page);
    for (CdaHandle g : galleySegment("LH", {72000, 740000, 540000, 780000}, 2, "left head")) left.push_back(g);
    std::vector<CdaHandle> right = galleySegment("R", page);
    for (CdaHandle g : galleySegment("RH", {72000, 740000, 540000, 780000}, 2, "right head")) right.push_back(g);
    add("a two-sided layout: its pages carry both sides' heads, as right and left pages",
        layOut(document({twoSided("A", geometry(left), geometry(right))}, {in("R", {words("text")})})));
  }
  {
    // The pages of all pages lost the left pages' heads: only a right or left geometry found its partner.
    std::vector<CdaHandle> left = galleySegment("L", page);
    for (CdaHandle g : galleySegment("LH", {72000, 740000, 540000, 780000}, 2, "left head")) left.push_back(g);
    for (CdaHandle g : galleySegment("LF", {72000, 20000, 540000, 60000}, 3, "left foot")) left.push_back(g);
    std::vector<CdaHandle> every = galleySegment("E", page, 0, "", "E");
    for (CdaHandle g : galleySegment("EH", {72000, 740000, 540000, 780000}, 2, "every head")) every.push_back(g);
    add("all pages beside left pages: the pages carry the left pages' heads as well, as left pages",
        layOut(document({twoSided("A", geometry(left), geometry(every), 3)},
                        {in("E", {words("one"), directive(1), words("two")})})));
  }
  {
    // A layout result whose text ends galleys it was never seen to enter gave no PageLayout at all: the
    // page size, the orientation and every head were lost.
    // A landscape page with a header and a footer.
    auto wide = [&] {
      std::vector<CdaHandle> galleys = galleySegment("PG", {72000, 72000, 720000, 540000});
      for (CdaHandle g : galleySegment("PH", {72000, 550000, 720000, 590000}, 2, "the header")) galleys.push_back(g);
      for (CdaHandle g : galleySegment("PF", {72000, 20000, 720000, 60000}, 3, "the footer")) galleys.push_back(g);
      return pageLayout("P", geometry(galleys, 612000, 792000, 2));
    };
    std::vector<CdaHandle> layouts = {wide(), pageLayout("Q", geometry(galleySegment("QG", page)))};
    add("end markers without a start marker: each galley keeps the text before its end, on pages with their heads",
        layOut(givenPages(layouts, {}), [&] {
          CtmNode* text = DDD_F_Append(&state, CTM_F_CreateTextCopy(context, "on the wide page"), endMarker("PG"));
          text = DDD_F_Append(&state, text, CTM_F_CreateTextCopy(context, "on the next"));
          text = DDD_F_Append(&state, text, endMarker("QG"));
          return DDD_F_Append(&state, text, CTM_F_CreateTextCopy(context, "after the last end"));
        }));
    add("no text at all: the pages given in advance with their heads",
        layOut(givenPages({wide()}, {})));
  }
  EXPECT_EQ(all, TEST_F_Golden("tests/ddp/golden/layout.txt", all));
}

TEST_F(Layout, ReadingTheLayoutsKeepsWhatTheRootHeaderBuilt) {
  // What the root's header built before its layouts are read stays its result; the pages' own content
  // (here a header's text) goes to their galleys, not to the document.
  std::vector<CdaHandle> heads = galleySegment("G", page);
  for (CdaHandle g : galleySegment("HEAD", {72000, 740000, 540000, 780000}, 2, "the header")) heads.push_back(g);
  CdaHandle holder = make(DdifAggLayoutHolder);
  chain(holder, DdifItemLayoutPage, {pageLayout("A", geometry(heads))});
  state.attributes->unitsPerInch = Units;
  CtmNode* built = CTM_F_CreateText(context, "built by the header");
  state.result = built;
  state.aggregate = holder;
  state.layoutMode = 0;
  DDP_F_LayoutHolder(&state);
  EXPECT_EQ(state.layoutMode, 0) << "layout mode ends with the page's content";
  EXPECT_EQ(state.result, built);
  EXPECT_EQ(state.aggregate, holder) << "the current aggregate is back";
  EXPECT_EQ(state.layoutUnitsSet, 0);
  EXPECT_EQ(state.currentGalley, nullptr);
  EXPECT_EQ(state.currentGeometry, nullptr);
  ASSERT_NE(state.templates, nullptr);
  EXPECT_EQ(state.templates->instantiable, 1);
  DdpHashEntry* head = DDD_F_HashLookup(&state, "HEAD", 4);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->galley->content, nullptr);
  EXPECT_NE(TEST_F_PrintTree(head->galley->content).find("\"the header\""), std::string::npos);
  EXPECT_EQ(head->galley->attributes.regionType, 2);
}

TEST_F(Layout, DisposedContentTakesItsLabelReferencesAlong) {
  // A label reference in a page's own content goes with that content; one in a header's text stays.
  auto labelRef = [&](const char* label) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    number(a, DdifItemSegAttrContentKind, 3);
    text(a, DdifItemSegAttrLabelRef, label);
    text(a, DdifItemSegAttrLabelRef2, "$FN");
    return segment({}, a);
  };
  std::vector<CdaHandle> content = galleySegment("G", page);
  content.push_back(labelRef("dropped"));
  for (CdaHandle g : galleySegment("HEAD", {72000, 740000, 540000, 780000}, 2)) content.push_back(g);
  content.push_back(in("HEAD", {labelRef("kept")}));
  CdaHandle holder = make(DdifAggLayoutHolder);
  chain(holder, DdifItemLayoutPage, {pageLayout("A", geometry(content))});
  state.attributes->unitsPerInch = Units;
  state.aggregate = holder;
  DDP_F_LayoutHolder(&state);
  int count = 0;
  for (DdpLabelRef* r = state.labelRefs; r; r = r->next) {
    ++count;
    EXPECT_STREQ(r->labelName, "kept");
  }
  EXPECT_EQ(count, 1);
}

// A picture in a page's own content: the link segment inside its frame gives an Image node, which is
// reported as skipped when that content is dropped; a link lacking one of its arguments gives none.
TEST_F(Layout, APictureInAPagesOwnContentIsReportedSkipped) {
  struct Case {
    const char* name;
    bool allArguments;
    int nesting;  // segments between the frame and its link
    bool reported;
  };
  const Case cases[] = {
      {"a link in its frame", true, 0, true},
      {"a link deeper in its frame", true, 2, true},
      {"a link without its height", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    auto* ref = static_cast<DdpExtRef*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpExtRef)));
    ASSERT_NE(ref, nullptr);
    *ref = DdpExtRef{nullptr, 1, static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDP), 8)), nullptr};
    std::strcpy(ref->name, "pic.wmf");
    state.extRefs = state.extRefTail = ref;
    auto argument = [&](const char* name, int32_t kind, int32_t value) {
      CdaHandle p = make(DdifAggPrivate);
      text(p, DdifItemPrivateName, name);
      number(p, DdifItemPrivateKind, kind);
      number(p, kind == DdifPrivateReference ? DdifItemPrivateReference : DdifItemPrivateValue, value);
      return p;
    };
    CdaHandle link = make(DdifAggSegmentAttributes);
    text(link, DdifItemSegAttrTypes, "$LINK", 0, 0);
    number(link, DdifItemSegAttrContentKind, 4);
    text(link, DdifItemSegAttrFieldName, "$LINK");
    std::vector<CdaHandle> arguments = {argument("$INPUT", DdifPrivateReference, 1),
                                        argument("$REFTYPE", DdifPrivateInteger, 0),
                                        argument("$WIDTH", DdifPrivateInteger, 72000),
                                        argument("$FORMAT", DdifPrivateInteger, 3)};
    if (c.allArguments) arguments.push_back(argument("$HEIGHT", DdifPrivateInteger, 36000));
    chain(link, DdifItemSegAttrFieldArgs, arguments);
    const uint32_t pairs[] = {DdifItemSegAttrGeometry1, DdifItemSegAttrGeometry3, DdifItemSegAttrGeometry5,
                              DdifItemSegAttrGeometry7};
    const int32_t corners[] = {0, 0, 72000, 36000};
    for (int k = 0; k < 4; ++k) {
      number(link, pairs[k], 0);
      number(link, pairs[k] + 1, corners[k]);
    }
    CdaHandle inner = segment({}, link);
    for (int n = 0; n < c.nesting; ++n) inner = segment({words("around"), inner});
    CdaHandle frame = make(DdifAggSegmentAttributes);
    text(frame, DdifItemSegAttrTypes, "$F", 0, 2);
    std::vector<CdaHandle> content = galleySegment("G", page);
    content.push_back(segment({words("caption"), inner}, frame));
    CdaHandle holder = make(DdifAggLayoutHolder);
    chain(holder, DdifItemLayoutPage, {pageLayout("A", geometry(content))});
    state.attributes->unitsPerInch = Units;
    state.aggregate = holder;
    DDP_F_LayoutHolder(&state);
    EXPECT_EQ(boxes.texts().find("Link skipped: pic.wmf") != std::string::npos, c.reported) << boxes.texts();
    CBO_F_Free(context, ref->name, "test", __LINE__);
    CBO_F_Free(context, ref, "test", __LINE__);
    state.extRefs = state.extRefTail = nullptr;
  }
}

// A galley met in a table's cell gives that cell its name, by which the text that fills the cell finds it.
// When the galley's text (within the margins) lies inside its frame, the open cell of that name is linked:
// it moves to the linked cells, where the text still finds it, and a cell without a width takes the galley's.
TEST_F(Layout, AFrameGalleyInsideItsFrameLinksItsCell) {
  struct Case {
    const char* name;
    bool inCell;          // the galley stands in the cell
    int32_t width;        // of the cell, -2 for none
    const char* galley;   // "" for a nameless galley
    bool placed;          // the galley has its horizontal coordinates
    int32_t x1, x2;       // of the galley
    int32_t frameWidth;   // unset for a frame of unknown width
    int32_t left, right;  // margins of the attributes
    bool named, linked;
    int32_t expectedWidth;
  };
  const int32_t U = DdpUnset32, N = DdpNotGiven;
  const Case cases[] = {
      {"inside: linked, a cell without a width takes the galley's", true, N, "T.1-1", true, 0, 100000, 200000, 1000, 1000, true, true, 100000},
      {"inside: linked, a cell with a width keeps it", true, 50000, "T.1-2", true, 0, 100000, 200000, 0, 0, true, true, 50000},
      {"the margins bring the galley's text inside", true, N, "T.1-3", true, -1000, 201000, 200000, 1000, 1000, true, true, 202000},
      {"past the frame's right edge: named, not linked", true, N, "T.1-4", true, 100000, 250000, 200000, 0, 0, true, false, N},
      {"left of the frame: named, not linked", true, N, "T.1-5", true, -5000, 100000, 200000, 1000, 0, true, false, N},
      {"a frame of unknown width bounds the left only", true, N, "T.1-6", true, 0, 900000, U, 0, 0, true, true, 900000},
      {"no coordinates: named, not linked", true, N, "T.1-7", false, 0, 0, 200000, 0, 0, true, false, N},
      {"margins wider than the galley: not linked", true, N, "T.1-8", true, 0, 1500, 200000, 1000, 1000, true, false, N},
      {"a nameless galley names nothing", true, N, "", true, 0, 100000, 200000, 0, 0, false, false, N},
      {"a galley outside a cell names nothing", false, N, "T.1-9", true, 0, 100000, 200000, 0, 0, false, false, N},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdpTableRecord table{};
    state.attributes->unitsPerInch = Units;
    state.attributes->frame = &table;
    state.attributes->frameWidth = c.frameWidth;
    state.attributes->leftMargin = c.left;
    state.attributes->rightMargin = c.right;
    // An earlier cell and the cell the galley stands in, opened in this order.
    DdpCellRecord* first = DDD_F_NewCell(&state);
    DdpCellRecord* cell = DDD_F_NewCell(&state);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(cell, nullptr);
    cell->width = c.width;
    state.attributes->cell = c.inCell ? cell : nullptr;
    CdaHandle g;
    if (!c.galley[0]) {
      g = galley("", {c.x1, 0, c.x2, 20000});
    } else if (c.placed) {
      g = galley(c.galley, {c.x1, 0, c.x2, 20000});
    } else {
      g = make(DdifAggGalley);
      text(g, DdifItemGalleyName, c.galley);
    }
    state.aggregate = g;
    DDP_F_Galley(&state);
    if (c.named) {
      ASSERT_NE(cell->galleyName, nullptr);
      EXPECT_STREQ(cell->galleyName, c.galley);
      EXPECT_EQ(DDD_F_FrameGalleyNode(&state, c.galley, static_cast<uint16_t>(std::strlen(c.galley))), cell->node)
          << "the text that names the galley finds the cell";
    } else {
      EXPECT_EQ(cell->galleyName, nullptr);
    }
    EXPECT_EQ(table.otherCells == cell, c.linked);
    EXPECT_EQ(cell->linked, c.linked ? cell->node : nullptr);
    EXPECT_EQ(table.cells, c.linked ? first : cell) << "the linked cell left the open ones; the other stayed";
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(cell->width, c.expectedWidth);
    auto* object = static_cast<CtmCell*>(CTM_F_Object(context, cell->node));
    EXPECT_EQ(object->width, c.linked && c.width == N ? c.expectedWidth : U);
    for (DdpCellRecord* r : {first, cell}) {
      CTM_F_DisposeTree(context, r->node);
      if (r->galleyName) CBO_F_Free(context, r->galleyName, "test", __LINE__);
      CBO_F_Free(context, r, "test", __LINE__);
    }
    state.attributes->frame = state.attributes->cell = nullptr;
    state.attributes->frameWidth = state.attributes->leftMargin = state.attributes->rightMargin = U;
  }
}

// The page sequence given in advance: of the page layouts of array 0x2602, those whose value in array 0x2601
// is 0 are read, as pages of their own rather than templates, and text flows into their galleys as they are.
TEST_F(Layout, ThePageSequenceGivenInAdvance) {
  CdaHandle arrays = make(DdifAggLayoutArrays);
  CdaHandle first = pageLayout("P", geometry(galleySegment("PG", page)));
  CdaHandle second = pageLayout("Q", geometry(galleySegment("QG", page)));
  number(arrays, DdifItemLayoutArray1, 0, 0);
  number(arrays, DdifItemLayoutArray1, 1, 1);
  handle(arrays, DdifItemLayoutArray2, first);
  number(arrays, DdifItemLayoutArray2, static_cast<int32_t>(second), 1);
  CdaHandle root = document({}, {in("PG", {words("given")}), in("QG", {words("skipped layout")})});
  handle(root, DdifItemSegmentItem6, arrays);
  std::string tree = layOut(root);
  EXPECT_EQ(tree,
            "PageLayout pageHeight=841890 pageWidth=595280 leftMargin=72000 topMargin=121890 textHeight=648000 "
            "textWidth=468000 pageKind=1 orientation=2\n"
            "  Block Compound\n"
            "    [0] Text \"given\" flags=owned\n"
            "    [1] Text \"skipped layout\" flags=owned\n")
      << "no galley of the skipped layout is known, so its text stays with the galley before it";
}

TEST_F(Layout, DirectivesWithoutAGalleyProduceNothing) {
  for (bool hard : {true, false}) {
    state.currentGalley = nullptr;
    state.result = nullptr;
    DDP_F_NextPage(&state, hard);
    EXPECT_EQ(state.result, nullptr);
    DDP_F_NextGalley(&state, hard);
    EXPECT_EQ(state.result, nullptr);
    EXPECT_EQ(state.markers, nullptr);
  }
}

TEST_F(Layout, EveryInstanceOfATemplateIsANewPage) {
  // Ten hard page changes through one self-chained galley: ten instances, all joined on one page.
  std::vector<CdaHandle> text;
  for (int i = 0; i < 10; ++i) {
    text.push_back(words("page " + std::to_string(i)));
    text.push_back(directive(1));
  }
  text.push_back(words("last"));
  std::string tree = layOut(document({pageLayout("A", geometry(galleySegment("G", page, 0, "", "G")))}, {in("G", text)}));
  size_t breaks = 0;
  for (size_t at = tree.find("Break code=7001"); at != std::string::npos; at = tree.find("Break code=7001", at + 1)) ++breaks;
  EXPECT_EQ(breaks, 10u) << tree;
  EXPECT_NE(tree.find("\"last\""), std::string::npos) << tree;
}

CtmParagraph* paragraphOf(CtmNode* node) { return static_cast<CtmParagraph*>(node->object); }

// The parts of a cut paragraph: the part before a cut keeps the start's space and first-line indent and
// loses its end's space and a hard line break that ends it; the part after keeps the end's space.
TEST_F(Layout, ACutParagraphKeepsItsSpacesAtItsEnds) {
  struct Case {
    const char* name;
    int16_t cutBefore, cutAfter;
    int32_t firstIndent, spaceBefore, spaceAfter;
    const char* part;
  };
  const char* withBreak = "Block Compound\n  [0] Text \"words\" flags=owned\n  [1] Break code=7007\n";
  const char* withoutBreak = "Text \"words\" flags=owned\n";
  const Case cases[] = {
      {"not cut", 0, 0, 6000, 3000, 4000, withBreak},
      {"the part before a cut", 0, 1, 6000, 3000, 0, withoutBreak},
      {"a middle part", 1, 1, 0, 0, 0, withoutBreak},
      {"the part after a cut", 1, 0, 0, 0, 4000, withBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtmNode* paragraph = CTM_F_CreateParagraph(context, nullptr);
    CtmParagraph* p = paragraphOf(paragraph);
    p->firstIndent = 6000;
    p->spaceBefore = 3000;
    p->spaceAfter = 4000;
    p->leftIndent = 1000;
    CtmNode* part = DDD_F_Append(&state, CTM_F_CreateTextCopy(context, "words"), CTM_F_CreateBreak(context, CtmBrkHardLine));
    part = DDP_F_CutParagraph(&state, paragraph, part, c.cutBefore, c.cutAfter);
    EXPECT_EQ(p->firstIndent, c.firstIndent);
    EXPECT_EQ(p->spaceBefore, c.spaceBefore);
    EXPECT_EQ(p->spaceAfter, c.spaceAfter);
    EXPECT_EQ(p->leftIndent, 1000) << "the indents stay";
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(TEST_F_PrintTree(part), c.part);
    CTM_F_DisposeTree(context, part);
    CTM_F_DisposeTree(context, paragraph);
  }
  // A part that is the break alone is nothing.
  CtmNode* paragraph = CTM_F_CreateParagraph(context, nullptr);
  EXPECT_EQ(DDP_F_CutParagraph(&state, paragraph, CTM_F_CreateBreak(context, CtmBrkHardLine), 0, 1), nullptr);
  CTM_F_DisposeTree(context, paragraph);
}

TEST_F(Layout, ADroppedMarkerLeavesTheTextAndItsGalley) {
  DdpGalley* galley = DDD_F_NewGalley(&state);
  ASSERT_NE(galley, nullptr);
  DdpHashEntry entry{nullptr, "G", galley, nullptr};
  // The markers of the text leaving the galley and entering it again: end marker first.
  CtmNode* markers = DDP_F_Markers(&state, &entry, &entry);
  ASSERT_NE(markers, nullptr);
  ASSERT_EQ(CTM_F_BlockLength(context, markers), 2);
  DdpMarker* start = state.markers;
  ASSERT_TRUE(start && start->start && start->next && !start->next->start);
  EXPECT_EQ(galley->startMarker, start->node);
  DDP_F_DropMarker(&state, start);
  EXPECT_EQ(start->node, nullptr);
  EXPECT_EQ(galley->startMarker, nullptr);
  EXPECT_EQ(galley->endMarker, start->next->node) << "the other marker stays";
  EXPECT_EQ(CTM_F_BlockElement(context, markers, 1), nullptr) << "the marker's node left its Block";
  EXPECT_EQ(CTM_F_BlockElement(context, markers, 0), start->next->node);
  DDP_F_DropMarker(&state, start);  // a second time is nothing
  CTM_F_DisposeTree(context, markers);
  CBO_F_Free(context, galley, "test", __LINE__);
}

TEST_F(Layout, PagesAndWindowsWithoutAPageKindAreGivenAllPages) {
  CtmNode* right = CTM_F_CreateWindow(context, nullptr, 0, 0, 100, 100, 0, 1, 2);
  CtmNode* unmarked = CTM_F_CreateWindow(context, nullptr, 0, 0, 100, 100, 0, 2, 5);
  CtmNode* block = CTM_F_CreatePageBlock(context, CTM_F_CreateTextCopy(context, "text"));
  CTM_F_AppendBlock(context, block, right);
  CTM_F_AppendBlock(context, block, unmarked);
  CtmNode* page = CTM_F_CreatePageLayout(context, block, 841890, 595280, 72000, 72000, 600000, 450000);
  auto* layout = static_cast<CtmPageLayout*>(page->object);
  EXPECT_EQ(layout->pageKind, 5) << "a new page has no page kind";
  const int16_t opcodes[] = {CtmOpPageLayout, CtmOpWindow, 0};
  CTM_F_WalkTree(context, page, DDP_F_MarkNodeCallback, nullptr, nullptr, 0, opcodes);
  EXPECT_EQ(layout->pageKind, 1);
  EXPECT_EQ(static_cast<CtmWindow*>(right->object)->pageKind, 2) << "a window's own page kind stays";
  EXPECT_EQ(static_cast<CtmWindow*>(unmarked->object)->pageKind, 1);
  CTM_F_DisposeTree(context, page);
}

// The paragraphs of a chain move in by the amounts, in its subtrees and Block entries alike; the tab stops
// a TabLayout owns move with the left amount, stops it borrows stay.
TEST_F(Layout, ShiftedParagraphsTakeTheirOwnTabStopsAlong) {
  CtmTabStop borrowed[] = {{20000, 0, 0}};
  CtmNode* lent = CTM_F_CreateTabLayout(context, 0, CTM_F_CreateTextCopy(context, "b"), nullptr);
  auto* lentStops = static_cast<CtmTabLayout*>(lent->object);
  CtmTabStop* allocated = lentStops->stops;
  uint16_t flags = lentStops->flags;
  lentStops->stops = borrowed;
  lentStops->count = 1;
  lentStops->flags = static_cast<uint16_t>(flags & ~CtmTabStopsOwned);
  CtmNode* inner = CTM_F_CreateParagraph(context, lent);
  paragraphOf(inner)->leftIndent = 1000;
  CtmNode* own = CTM_F_CreateTabLayout(context, 2, DDD_F_Append(&state, CTM_F_CreateTextCopy(context, "a"), inner), nullptr);
  auto* ownStops = static_cast<CtmTabLayout*>(own->object);
  ASSERT_TRUE(ownStops->flags & CtmTabStopsOwned);
  ownStops->stops[0].position = 10000;
  ownStops->stops[1].position = CtmMissing32;
  CtmNode* outer = CTM_F_CreateParagraph(context, own);
  CtmParagraph* p = paragraphOf(outer);
  p->leftIndent = CtmMissing32;
  p->rightIndent = 500;
  DDP_F_ShiftParagraphs(outer, 3000, 7000);
  EXPECT_EQ(p->leftIndent, 3000) << "an unset indent counts as 0";
  EXPECT_EQ(p->rightIndent, 7500);
  EXPECT_EQ(paragraphOf(inner)->leftIndent, 4000) << "a paragraph in a Block entry moves too";
  EXPECT_EQ(paragraphOf(inner)->rightIndent, 7000);
  // The stops are packed: their positions are read into aligned values before they are compared.
  int32_t moved = ownStops->stops[0].position, missing = ownStops->stops[1].position, kept = borrowed[0].position;
  EXPECT_EQ(moved, 13000);
  EXPECT_EQ(missing, CtmMissing32) << "a missing position stays missing";
  EXPECT_EQ(kept, 20000) << "stops that belong to other nodes as well stay";
  lentStops->stops = allocated;
  lentStops->count = 0;
  lentStops->flags = flags;
  CTM_F_DisposeTree(context, outer);
}

TEST_F(Layout, ContentFitsItsGalleyInsideItsOffsets) {
  struct Case {
    const char* name;
    bool textGalley;
    int32_t x1, x2, leftOffset, rightOffset;
    int32_t leftIndent, rightIndent;
  };
  const int32_t U = DdpUnset32;
  const Case cases[] = {
      // The text area runs from 72000 to 500000.
      {"a text galley inside the text area", true, 100000, 400000, 5000, 7000, 33000, 107000},
      {"a text galley at the text area's edges", true, 67000, 507000, 5000, 7000, 0, 0},
      {"a galley without its left and right edges", true, U, U, 5000, 7000, 0, 0},
      {"a running head stands inside its offsets already", false, 100000, 400000, 5000, 7000, 0, 0},
  };
  DdpPageGeometry* geometry = DDD_F_NewPageGeometry(&state, 0);
  ASSERT_NE(geometry, nullptr);
  geometry->left = 72000;
  geometry->right = 500000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdpGalley* g = DDD_F_NewGalley(&state);
    ASSERT_NE(g, nullptr);
    g->x1 = c.x1;
    g->x2 = c.x2;
    g->attributes.leftMargin = c.leftOffset;
    g->attributes.rightMargin = c.rightOffset;
    g->attributes.bottomMargin = 2000;
    CtmNode* content = CTM_F_CreateParagraph(context, CTM_F_CreateTextCopy(context, "text"));
    paragraphOf(content)->leftIndent = paragraphOf(content)->rightIndent = 0;
    DDP_F_FitContent(g, c.textGalley ? geometry : nullptr, content);
    EXPECT_EQ(paragraphOf(content)->leftIndent, c.leftIndent);
    EXPECT_EQ(paragraphOf(content)->rightIndent, c.rightIndent);
    EXPECT_EQ(g->attributes.topMargin, 0) << "an unset top offset becomes 0";
    EXPECT_EQ(g->attributes.bottomMargin, 2000);
    CTM_F_DisposeTree(context, content);
    CBO_F_Free(context, g, "test", __LINE__);
  }
  CBO_F_Free(context, geometry, "test", __LINE__);
}

}  // namespace
}  // namespace attr
