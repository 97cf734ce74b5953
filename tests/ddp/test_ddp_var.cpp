// Tests of variable definitions and their resolution, label references, index fields and segment types.
#include <climits>
#include <cstdint>
#include <cstring>

#include "ddif/ddx.h"
#include "tests/ddp/attr_fixture.h"
#include "tests/support/golden.h"

namespace attr {
namespace {

// Builds DDIF aggregates in memory, runs the variable, label, index and type code on them, and
// compares the records, attribute flags and printed node trees with expected text. The fixtures
// stack: the base one reads definitions and resolves names, the next translates whole segments,
// and the last adds a page layout with its own number format. They share one state, so a helper
// points state.aggregate at its input before the call, and what a run leaves in state is still
// there for the checks after it. Tests that translate more than once rely on the helpers to
// dispose of the previous result.
struct Variables : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    state.layoutMode = 1;
    state.currentLevel = 1;
  }
  // A definition with a value: kind 0 for a text, 1 for a number; no value kind when valueKind is -1.
  CdaHandle definition(const std::string& name, int32_t valueKind, const std::string& textValue, int32_t number = 0,
                       int32_t kind = 0) {
    // A valueKind other than 0 or 1 writes neither the value kind nor a value, so -1 gives a
    // definition with just a name and a kind.
    CdaHandle v = make(DdifAggVariableDefinition);
    text(v, DdifItemVariableName, name);
    number_(v, DdifItemVariableKind, kind);
    if (valueKind == 0) {
      number_(v, DdifItemVariableValueKind, 0);
      text(v, DdifItemVariableValue, textValue);
    } else if (valueKind == 1) {
      number_(v, DdifItemVariableValueKind, 1);
      number_(v, DdifItemVariableValue, number);
    }
    return v;
  }
  // Inside definition the parameter number hides the inherited helper of the same name, so the
  // helper is called through this forwarder.
  void number_(CdaHandle a, uint32_t item, int32_t value, uint16_t index = 0) { number(a, item, value, index); }
  // Changes v in place and returns the same handle, so a call can wrap definition inside a list of
  // definitions.
  CdaHandle withFormat(CdaHandle v, int32_t base, int32_t style) {
    CdaHandle f = make(DdifAggNumberFormat);
    number(f, DdifItemNumberFormatBase, base);
    number(f, DdifItemNumberFormatStyle, style);
    handle(v, DdifItemVariableFormat, f);
    return v;
  }
  // A definition made of parts: (kind, text) each, kind 1 naming a variable.
  CdaHandle partsOf(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& parts,
                    size_t kinds = SIZE_MAX) {
    CdaHandle v = make(DdifAggVariableDefinition);
    text(v, DdifItemVariableName, name);
    number(v, DdifItemVariableKind, 1);
    for (size_t i = 0; i < parts.size(); ++i) {
      // Parts from index kinds on get a text but no kind. With three parts and kinds = 2, the
      // third text has no kind beside it; the default SIZE_MAX gives each part its kind.
      if (i < kinds) number(v, DdifItemVariablePartKinds, parts[i].first, static_cast<uint16_t>(i));
      text(v, DdifItemVariableParts, parts[i].second, static_cast<uint16_t>(i));
    }
    return v;
  }
  // Reads the definitions as a segment's variable list.
  void read(const std::vector<CdaHandle>& definitions) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    chain(a, DdifItemSegAttrVariables, definitions);
    state.aggregate = a;
    DDA_F_ReadVariables(&state);
    // The reader steps through the chained definitions, yet must leave state.aggregate on the
    // aggregate that owns the list, as its callers go on reading from there.
    EXPECT_EQ(state.aggregate, a);
  }
  std::string list() {
    // Prints one line per record in list order, which is the reverse of reading order. Parts
    // follow in their own order, and a part that names a variable is marked with "var".
    std::string all;
    for (DdpVariable* v = state.variables; v; v = v->next) {
      all += std::string(v->name) + " kind=" + std::to_string(v->kind) + " std=" + std::to_string(v->standardVariable) +
             " value=" + std::to_string(v->value) + " format=" + std::to_string(v->format);
      for (DdpVariablePart* p = v->parts; p; p = p->next) all += std::string(p->variable ? " [var " : " [") + p->text + "]";
      all += "\n";
    }
    return all;
  }
  std::string resolve(const char* name) {
    // The nodes belong to the caller, so they are printed first and then disposed of here. The
    // depth must be back at 0 even when nothing was resolved; otherwise later calls would start
    // with part of the nesting limit used up.
    CtmNode* nodes = DDP_F_ResolveVariable(&state, name);
    EXPECT_EQ(state.variableDepth, 0);
    std::string printed = nodes ? TEST_F_PrintTree(nodes) : std::string("(nothing)\n");
    if (nodes) CTM_F_DisposeTree(context, nodes);
    return printed;
  }
};

// Fifteen definitions go in and thirteen records come out: kind2, whose kind is neither 0 nor 1,
// and Uneven, which has fewer part kinds than parts, leave no record.
TEST_F(Variables, DefinitionsAsRead) {
  read({definition("kind2", 0, "x", 0, 2),
        definition("T2", 0, "$TTL.hd.2"),
        definition("T", 0, "$TTL.hd."),
        definition("F", 0, "$FN"),
        definition("FP", 0, "$FN.PG"),
        definition("L7", 0, "$LE"),
        definition("Label", 0, "$LE"),
        definition("P3", 1, "", 3),
        definition("P4", 1, "", 4),
        withFormat(definition("Base1", 1, "", 3), 1, 3),
        withFormat(definition("Style9", 1, "", 3), 0, 9),
        withFormat(definition("Style3", 1, "", 3), 0, 3),
        definition("NoValueKind", -1, ""),
        partsOf("Three", {{0, "a"}, {2, "b"}, {1, "c"}}),
        partsOf("Uneven", {{0, "a"}, {0, "b"}, {0, "c"}}, 2)});
  // The last definition read stands first. The name counts as well as the value: "$LE" gives value
  // 8 under the name L7 but 0 under Label. "$TTL.hd.2" gives std 3 and value 2, while "$TTL.hd."
  // without a digit gives std 0. Of the numbers, 3 gives std 1 and 4 gives std 0. Style 3 becomes
  // format 1 with base 0 but stays 0 with base 1. In Three, part b of kind 2 is dropped.
  EXPECT_EQ(list(),
            "Three kind=1 std=0 value=0 format=0 [a] [var c]\n"
            "NoValueKind kind=0 std=0 value=0 format=0\n"
            "Style3 kind=0 std=1 value=0 format=1\n"
            "Style9 kind=0 std=1 value=0 format=7\n"
            "Base1 kind=0 std=1 value=0 format=0\n"
            "P4 kind=0 std=0 value=0 format=0\n"
            "P3 kind=0 std=1 value=0 format=0\n"
            "Label kind=0 std=0 value=0 format=0\n"
            "L7 kind=0 std=0 value=8 format=0\n"
            "FP kind=0 std=0 value=0 format=0\n"
            "F kind=0 std=5 value=0 format=0\n"
            "T kind=0 std=0 value=0 format=0\n"
            "T2 kind=0 std=3 value=2 format=0\n");
}

// Resolving a name also changes the current attributes and state, so the order of the calls
// matters: each check on a flag or style refers to the resolution just before it.
TEST_F(Variables, Resolution) {
  read({definition("$PG", 1, "", 3), definition("$FN.S1", 0, "x"), definition("$FN.PGX", 0, "x"),
        definition("$FN.LBL", 1, "", 3), partsOf("Page", {{0, "Page "}, {1, "$PG"}}),
        partsOf("Broken", {{0, "lost "}, {1, "nowhere"}})});
  // Set ahead of the calls so that the check after "$FN.S1" can see the 7 turned into 0.
  attributes().fnNumberStyle = 7;
  std::string all;
  // Page numbers of a document without page templates: this gave nothing, as "$PG" needed a template.
  all += "== $PG\n" + resolve("$PG");
  all += "== $FN.S1\n" + resolve("$FN.S1");
  EXPECT_EQ(attributes().fnNumberStyle, 0) << "style none becomes arabic";
  EXPECT_EQ(state.footnoteMarkPending, 1);
  all += "== $FN.PGX\n" + resolve("$FN.PGX");
  EXPECT_FALSE(attributes().flags[2] & AttrCptVar) << "an unresolved name clears the marks";
  // The earlier resolution left the style at 0; with 2 set here, the label's section in the golden
  // text is produced under a style that differs from it.
  attributes().fnNumberStyle = 2;
  all += "== $FN.LBL\n" + resolve("$FN.LBL");
  all += "== Page\n" + resolve("Page");
  // The name before this one that failed to resolve had cleared the variable mark, so finding it
  // set here shows that a later success sets it again.
  EXPECT_TRUE(attributes().flags[2] & AttrCptVar);
  EXPECT_TRUE(attributes().flags[0] & AttrFilled);
  all += "== Broken\n" + resolve("Broken");
  // All sections are compared as one text, so adding, removing or reordering a resolve call above
  // changes what the golden file must hold.
  EXPECT_EQ(all, TEST_F_Golden("tests/ddp/golden/variables.txt", all));
}

// Ten nested resolutions are made, the eleventh is not: a cycle ends and yields nothing.
TEST_F(Variables, NestingStopsAfterTenResolutions) {
  std::vector<CdaHandle> chainOf;
  for (int i = 0; i < 11; ++i) {
    std::string next = "V" + std::to_string(i + 1);
    // V0 to V9 each have a single part naming the next variable, and V10 holds the text. At i = 9
    // the part names V10, which ends the chain.
    chainOf.push_back(i == 10 ? partsOf("V10", {{0, "end"}}) : partsOf("V" + std::to_string(i), {{1, next}}));
  }
  read(chainOf);
  EXPECT_EQ(resolve("V1"), "Text \"end\" flags=owned\n") << "V1 to V10: ten resolutions";
  EXPECT_EQ(resolve("V0"), "(nothing)\n") << "V0 to V10: eleven";
  // A and B name each other. The texts "a" and "b" collected before the limit is reached are
  // dropped too: the result is nothing, not a partial text.
  read({partsOf("A", {{0, "a"}, {1, "B"}}), partsOf("B", {{0, "b"}, {1, "A"}})});
  EXPECT_EQ(resolve("A"), "(nothing)\n");
}

struct Segments : Variables {
  CdaHandle segment(const std::vector<CdaHandle>& content, CdaHandle attributes = 0) {
    CdaHandle s = make(DdifAggSegment);
    // Without attributes the item stays unset, which is not the same as an empty attributes
    // aggregate.
    if (attributes) handle(s, DdifItemSegmentAttributes, attributes);
    chain(s, DdifItemSegmentContent, content);
    return s;
  }
  CdaHandle textItem(const std::string& t) {
    CdaHandle a = make(DdifAggText);
    text(a, DdifItemTextContent, t);
    return a;
  }
  // A private attribute (name, kind, value) of a list.
  CdaHandle privateOf(const std::string& name, int32_t kind, int32_t value) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, kind);
    number(p, DdifItemPrivateValue, value);
    return p;
  }
  CdaHandle privateText(const std::string& name, const std::string& value) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, DdifPrivateString);
    text(p, DdifItemPrivateValue, value);
    return p;
  }
  // Makes one attribute whose value is a chain of string attributes in the order of pieces: {"A",
  // "B"} under "$SUPITEM" is a single argument with two elements, not two arguments.
  CdaHandle nested(const std::string& name, const std::vector<std::string>& pieces) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, DdifPrivateNested);
    std::vector<CdaHandle> elements;
    for (const std::string& piece : pieces) elements.push_back(privateText("", piece));
    chain(p, DdifItemPrivateValue, elements);
    return p;
  }
  std::string translate(CdaHandle s) {
    // The tree of the previous call is released here and not at the end of that call, so a test
    // can still look up nodes in state.result after translate returns. The text returned is a copy
    // and outlives the tree.
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    // Attributes set by an earlier translation must not carry over into this one, and nestingDepth
    // goes back to 0 because the segment passed in is the outermost.
    DDD_F_InitAttr(&state, state.attributes);
    state.aggregate = s;
    state.aggregateType = DdifAggSegment;
    state.nestingDepth = 0;
    int16_t centre = 0;
    DDP_F_Segment(&state, 1, &centre);
    return state.result ? TEST_F_PrintTree(state.result) : std::string("(nothing)\n");
  }
  CdaHandle indexSegment(const std::vector<CdaHandle>& arguments) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    // The content kind decides which item beside it carries the reference: in these tests 2 goes
    // with a variable, 3 with a label and 4 with a named field and its arguments.
    number(a, DdifItemSegAttrContentKind, 4);
    text(a, DdifItemSegAttrFieldName, "$idx_item");
    chain(a, DdifItemSegAttrFieldArgs, arguments);
    return segment({}, a);
  }
};

TEST_F(Segments, ReferencesIndexEntriesAndTypes) {
  std::string all;
  auto add = [&](const char* name, const std::string& tree) { all += std::string("== ") + name + "\n" + tree; };
  {
    // The definition sits on the root's attributes and the reference in a segment inside it, so
    // the name has to be found from an inner level.
    CdaHandle root = make(DdifAggSegmentAttributes);
    chain(root, DdifItemSegAttrVariables, {definition("$PG", 1, "", 3)});
    CdaHandle ref = make(DdifAggSegmentAttributes);
    number(ref, DdifItemSegAttrContentKind, 2);
    text(ref, DdifItemSegAttrVariableRef, "$PG");
    add("a page number reference", translate(segment({textItem("page "), segment({}, ref)}, root)));
  }
  add("index entry of two superior items and an item",
      translate(segment({indexSegment({nested("$SUPITEM", {"A", "B"}), privateText("$ITEM", "C"),
                                       privateText("$SORT", "c"), privateOf("$SHOPAG", DdifPrivateBoolean, 0)})})));
  // "$ITEM" appears twice, first as a string and then as an integer, so the golden text also fixes
  // what a repeated name with another value kind does to the entry.
  add("index entry with a see text",
      translate(segment({indexSegment({privateText("$ITEM", "x"), privateText("$SEE", "y"),
                                       privateOf("$ITEM", DdifPrivateInteger, 1)})})));
  {
    // The label's segment is not open when the variable is resolved: the reference keeps its own VarRef.
    CdaHandle label = make(DdifAggSegmentAttributes);
    number(label, DdifItemSegAttrContentKind, 3);
    text(label, DdifItemSegAttrLabelRef, "FN$Vndr$1");
    text(label, DdifItemSegAttrLabelRef2, "$FN.LBL");
    add("an unresolved label reference", translate(segment({segment({}, label)})));
  }
  EXPECT_EQ(all, TEST_F_Golden("tests/ddp/golden/references.txt", all));
}

// The reference stands first in the content, and the segment it names comes later and one level
// deeper, so this covers a reference made ahead of its target.
TEST_F(Segments, LabelReferenceTakesTheValueOfAnOpenSegmentsVariable) {
  CdaHandle label = make(DdifAggSegmentAttributes);
  number(label, DdifItemSegAttrContentKind, 3);
  text(label, DdifItemSegAttrLabelRef, "note1");
  text(label, DdifItemSegAttrLabelRef2, "$FN.LBL");
  CdaHandle note = make(DdifAggSegmentAttributes);
  chain(note, DdifItemSegAttrVariables, {definition("$FN", 0, "$FN")});
  number(note, DdifItemSegAttrContentKind, 2);
  text(note, DdifItemSegAttrVariableRef, "$FN");
  CdaHandle noteSegment = segment({}, note);
  // This id is what the label text "note1" refers to; the two must stay equal.
  text(noteSegment, DdifItemSegmentId, "note1");
  std::string tree = translate(segment({segment({}, label), segment({noteSegment})}));
  EXPECT_NE(tree.find("VarRef name=\"note1\""), std::string::npos) << tree;
  // Must stop the test when it fails, because the next line reads through the pointer.
  ASSERT_TRUE(state.labelRefs);
  auto* v = static_cast<CtmVarRef*>(CTM_F_Object(context, state.labelRefs->node));
  EXPECT_EQ(v->standardVariable, CtmVarFootnoteNumber) << tree;
}

TEST_F(Segments, ATypeFoundByNameIsRecordedOnceAndItsListActsOnlyOnThreeNames) {
  // The definition lives in a segment that is not translated; the lookup finds it by name.
  CdaHandle typeAttributes = make(DdifAggSegmentAttributes);
  CdaHandle type = make(DdifAggTypeDefinition);
  text(type, DdifItemTypeName, "Heading");
  chain(type, DdifItemTypePrivate,
        {privateOf("Write$TR_TYP", 1, 3), privateOf("Present$IsTable", 1, 1), privateOf("Present$Nrows", 1, 2),
         privateOf("Write$FN_NSTY", 1, 2)});
  handle(type, DdifItemTypeAttributes, typeAttributes);
  number(typeAttributes, DdifItemSegAttrContentKind, 2);
  text(typeAttributes, DdifItemSegAttrVariableRef, "$PG");
  CdaHandle holder = make(DdifAggSegmentAttributes);
  chain(holder, DdifItemSegAttrTypeDefs, {type});
  // The handle is dropped on purpose of the test setup: the aggregate exists and can be found by
  // name, but it is not part of the document translated below.
  segment({}, holder);

  CdaHandle root = make(DdifAggSegmentAttributes);
  chain(root, DdifItemSegAttrVariables, {definition("$PG", 1, "", 3)});
  std::vector<CdaHandle> typed;
  for (int i = 0; i < 2; ++i) {
    CdaHandle s = segment({textItem("x")});
    // The definition is named "Heading", so the match has to ignore case.
    text(s, DdifItemSegmentTypeName, "HEADING");
    typed.push_back(s);
  }
  std::string tree = translate(segment(typed, root));
  int records = 0;
  for (DdpTypeDef* t = state.types; t; t = t->next) ++records;
  // The records are gone by the time translate returns, so this count cannot show how many were
  // made during the run; the next test counts them by calling the lookup directly.
  EXPECT_EQ(records, 0) << "released with the root";
  EXPECT_EQ(state.tables, nullptr) << "a type's list opens no table";
  size_t refs = 0;
  for (size_t at = tree.find("VarRef"); at != std::string::npos; at = tree.find("VarRef", at + 1)) ++refs;
  EXPECT_EQ(refs, 2u) << "each segment of the type shows the type's variable\n" << tree;
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts();
}

// Calls the lookup without translating a segment, so no closing root releases the records before
// they are counted. The type is "T" and the segment says "t", which must match.
TEST_F(Segments, TypeRecordsAndTheirRegionType) {
  CdaHandle type = make(DdifAggTypeDefinition);
  text(type, DdifItemTypeName, "T");
  chain(type, DdifItemTypePrivate, {privateOf("Write$TR_TYP", 1, 3), privateOf("Present$IsTable", 1, 0)});
  CdaHandle holder = make(DdifAggSegmentAttributes);
  chain(holder, DdifItemSegAttrTypeDefs, {type});
  segment({}, holder);
  state.aggregate = make(DdifAggSegment);
  text(state.aggregate, DdifItemSegmentTypeName, "t");
  // The lookup takes no name as an argument, so the type name is fetched right before each call.
  ASSERT_TRUE(DDA_F_GetString(&state, DdifItemSegmentTypeName));
  DDP_F_TypeLookup(&state);
  ASSERT_TRUE(DDA_F_GetString(&state, DdifItemSegmentTypeName));
  DDP_F_TypeLookup(&state);
  int records = 0;
  for (DdpTypeDef* t = state.types; t; t = t->next) ++records;
  EXPECT_EQ(records, 1) << "found by name once, then taken from the list";
  // The 3 comes from "Write$TR_TYP" in the type's private list. "Present$IsTable" is 0 there, so
  // the table flag stays clear.
  EXPECT_EQ(attributes().regionType, 3);
  EXPECT_FALSE(attributes().flags[2] & AttrTbl);
  EXPECT_EQ(state.tables, nullptr);
}

// A page whose page layout gives a page number template ("Write$PG_FMT") or a numbering style
// ("Write$PG_NSTY") numbers its pages by them: "$PG" in its text becomes the template's nodes.
struct PageNumbers : Segments {
  // A document whose one page layout has a galley "body" and the page format given, and whose text, in
  // that galley unless outside, refers to reference (a variable of the root's definitions).
  CdaHandle document(const char* pageFormat, int32_t numberStyle, const std::string& reference, bool outside = false) {
    CdaHandle galley = make(DdifAggGalley);
    text(galley, DdifItemGalleyName, "body");
    CdaHandle geometry = make(DdifAggPageGeometry);
    handle(geometry, DdifItemPageGeometryContent, segment({segment({galley})}));
    CdaHandle layout = make(DdifAggPageLayout);
    text(layout, DdifItemPageLayoutName, "Main");
    number(layout, DdifItemPageLayoutValue3, 1);
    handle(layout, DdifItemPageLayoutEntries, geometry);
    // With no template and a style of 0 the list stays empty, which makes a page without a number
    // format of its own.
    std::vector<CdaHandle> format;
    if (pageFormat) format.push_back(privateText(DdifPrivWrite_PG_FMT, pageFormat));
    if (numberStyle) format.push_back(privateOf(DdifPrivWrite_PG_NSTY, DdifPrivateInteger, numberStyle));
    chain(layout, DdifItemPageLayoutPrivate, format);
    CdaHandle holder = make(DdifAggLayoutHolder);
    chain(holder, DdifItemLayoutPage, {layout});

    CdaHandle rootAttributes = make(DdifAggSegmentAttributes);
    // "Page" contains "$PG", so a row can reach the page number directly or through a variable of
    // parts.
    chain(rootAttributes, DdifItemSegAttrVariables,
          {definition("$PG", 1, "", 3), partsOf("Page", {{0, "Page "}, {1, "$PG"}})});
    CdaHandle ref = make(DdifAggSegmentAttributes);
    number(ref, DdifItemSegAttrContentKind, 2);
    text(ref, DdifItemSegAttrVariableRef, reference);
    CdaHandle body = make(DdifAggSegmentAttributes);
    number(body, DdifItemSegAttrFormatKind, 0);
    CdaHandle paragraph = make(DdifAggParagraphFormat);
    // The text belongs to the page when this name equals the galley's name in the layout, "body".
    // Any other name leaves the text outside the page's galleys, and the page format then does not
    // apply.
    text(paragraph, DdifItemParagraphName, outside ? "nowhere" : "body");
    handle(body, DdifItemSegAttrParagraph, paragraph);
    CdaHandle root = segment({segment({segment({}, ref)}, body)}, rootAttributes);
    handle(root, DdifItemSegmentLayout, holder);
    return root;
  }
  // The nodes the reference became, printed: the Text and VarRef nodes of the parsed text, with their subtrees.
  std::string numbers(CdaHandle root) {
    std::string tree = translate(root), shown;
    for (size_t at = 0, end; at < tree.size(); at = end + 1) {
      // Each printed line ends in a newline, so end + 1 is the start of the next line.
      end = tree.find('\n', at);
      std::string line = tree.substr(at, end - at);
      // Skips the indentation, brackets and numbers in front of the node, so the expected texts do
      // not depend on how deep the node sits.
      size_t node = line.find_first_not_of(" []0123456789");
      if (line.compare(node, 4, "Text") == 0 || line.compare(node, 6, "VarRef") == 0) shown += line.substr(node) + "\n";
    }
    // The rows run on one state, so the tree, the current galley and the tables of this document
    // must be gone before the next one is translated.
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    state.currentGalley = nullptr;
    DDD_F_ReleaseTables(&state);
    return shown;
  }
};

TEST_F(PageNumbers, TemplatesAndStylesOfThePage) {
  struct Row {
    const char* name;
    const char* pageFormat;  // null: none
    int32_t numberStyle;     // DDIF numbering code, 0 for none
    const char* reference;
    bool outside;
    const char* shown;
  };
  // With two # the last is the page number (standardVariable 3 then 1); a single # is the page
  // number. Numbering codes are mapped: 3 prints as numberingStyle 2, and 2 as 1. In these rows
  // value=1 appears just where the page has a template or a style of its own.
  const Row rows[] = {
      {"a word, a blank and #", "Page #", 0, "$PG", false, "Text \"Page \" flags=owned\nVarRef standardVariable=1 value=1\n"},
      {"two #: the first is the heading's number", "Chapter #-#", 0, "$PG", false,
       "Text \"Chapter \" flags=owned\nVarRef standardVariable=3 value=1\nText \"-\" flags=owned\n"
       "VarRef standardVariable=1 value=1\n"},
      {"text after the last #", "- # -", 0, "$PG", false, "Text \"- \" flags=owned\nVarRef standardVariable=1 value=1\n"
       "Text \" -\" flags=owned\n"},
      {"a style without a template", nullptr, 3, "$PG", false, "VarRef standardVariable=1 value=1 numberingStyle=2\n"},
      {"the template and its style", "#", 2, "$PG", false, "VarRef standardVariable=1 value=1 numberingStyle=1\n"},
      {"inside a variable of parts", "p. #", 0, "Page", false,
       "Text \"Page \" flags=owned\nText \"p. \" flags=owned\nVarRef standardVariable=1 value=1\n"},
      // The page number of a page without a format of its own is the standard variable, as it was.
      {"neither", nullptr, 0, "$PG", false, "VarRef standardVariable=1\n"},
      {"text in no galley of the page", "Page #", 0, "$PG", true, "VarRef standardVariable=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(numbers(document(row.pageFormat, row.numberStyle, row.reference, row.outside)), row.shown);
    // Both chains must be empty again after each document, or definitions of one row would be
    // visible to the next.
    EXPECT_EQ(state.variableChains[0], nullptr);
    EXPECT_EQ(state.variableChains[1], nullptr);
  }
}

// Variables, types, label references, index entries and a table, every allocation failing in turn behind
// a recovery point: what an abnormal end leaves is released by the run's close.
TEST_F(Segments, EveryAllocationFailingInTurn) {
  unsigned long before = CDA_F_LiveBlocks();
  int unwound = 0;
  // The failing allocation moves on by one each round. One round without a jump does not prove
  // that nth is past the last allocation, so the loop ends after 20 in a row. If the last jump
  // came at nth = 300, rounds 301 to 320 would be the final ones.
  for (unsigned long nth = 1, clean = 0; clean < 20; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    CdaHandle typeAttributes = make(DdifAggSegmentAttributes);
    number(typeAttributes, DdifItemSegAttrContentKind, 2);
    // The type refers to "Page", which in turn refers to "$PG", so failures also strike inside a
    // nested resolution.
    text(typeAttributes, DdifItemSegAttrVariableRef, "Page");
    CdaHandle type = make(DdifAggTypeDefinition);
    text(type, DdifItemTypeName, "Numbered");
    handle(type, DdifItemTypeAttributes, typeAttributes);
    CdaHandle root = make(DdifAggSegmentAttributes);
    chain(root, DdifItemSegAttrVariables, {definition("$PG", 1, "", 3), partsOf("Page", {{0, "Page "}, {1, "$PG"}})});
    chain(root, DdifItemSegAttrTypeDefs, {type});
    CdaHandle typed = segment({textItem("x")});
    text(typed, DdifItemSegmentTypeName, "Numbered");
    CdaHandle label = make(DdifAggSegmentAttributes);
    number(label, DdifItemSegAttrContentKind, 3);
    text(label, DdifItemSegAttrLabelRef, "L1");
    text(label, DdifItemSegAttrLabelRef2, "$FN.LBL");
    CdaHandle tableAttributes = make(DdifAggSegmentAttributes);
    chain(tableAttributes, DdifItemSegAttrPrivate, {privateOf("Present$IsTable", 1, 1), privateOf("Present$Nrows", 1, 1)});
    std::vector<CdaHandle> cells;
    for (int i = 0; i < 2; ++i) {
      CdaHandle cellAttributes = make(DdifAggSegmentAttributes);
      chain(cellAttributes, DdifItemSegAttrPrivate, {privateOf("Present$IsCell", 1, 1), privateOf("Present$RowNum", 1, 1)});
      cells.push_back(segment({segment({textItem("cell")})}, cellAttributes));
    }
    CdaHandle document =
        segment({typed, segment({}, label), indexSegment({nested("$SUPITEM", {"A", "B"}), privateText("$ITEM", "C")}),
                 segment(cells, tableAttributes), textItem("end")},
                root);
    DDD_F_InitAttr(&state, state.attributes);
    state.aggregate = document;
    state.aggregateType = DdifAggSegment;
    int16_t centre = 0;
    CmsRecovery recovery{};
    // Armed after the document is built and switched off with 0 right after the guarded call, so
    // that neither the building nor the release below is hit.
    CDA_F_FailAllocation(nth);
    int jumped = DDX_F_Guarded(context, &recovery, [&] { DDP_F_Segment(&state, 1, &centre); });
    CDA_F_FailAllocation(0);
    // A jump starts the count of clean rounds again.
    clean = jumped ? 0 : clean + 1;
    unwound += jumped != 0;
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    // The root is hidden from the release and put back afterwards, because the later rounds still
    // need it.
    CdaHandle keptRoot = state.root;
    state.root = 0;
    DDD_F_ReleaseRun(&state);
    state.root = keptRoot;
    // A jump skips the code that would have counted these back down. A leftover variableDepth, for
    // one, would count against the ten nested resolutions of the next round.
    state.nestingDepth = state.currentLevel = 0;
    state.variableDepth = 0;
    state.typeDefinition = 0;
    state.listState = 0;
    // A new attribute set is needed by the next round, and it must exist before the blocks are
    // counted, since the first count was taken with such a set in place.
    state.parseAttributes = DDD_F_NewAttr(&state);
    state.attributes = state.parseAttributes;
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    boxes.clear();
  }
  // Shows that the failures really reached the code: if arming had no effect, the loop would end
  // after 20 clean rounds with unwound still 0.
  EXPECT_GT(unwound, 40);
}

}  // namespace
}  // namespace attr
