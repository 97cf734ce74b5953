// Tests of the aggregate dump: names from the vocabulary, numbering, value forms and text escapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cda/ddv.h"
#include "platform/cda/cda.h"

namespace {

// Builds small aggregate trees under a root made new for each test, dumps them and compares the
// result with exact text. Items are stored through one path: text and number both end in bytes,
// which checks the status of the store. A tree is linked by storing one aggregate's handle as an
// item value of another. Some tests call CDA_F_DumpTree, which starts numbering at #1 each time;
// others carry one CdaDump through several calls, so that the numbers and the record of what was
// shown go on from call to call.
struct Dump : ::testing::Test {
  CdaHandle root = 0;
  void SetUp() override { ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal); }
  void TearDown() override { CDADELETEROOTAGGREGATE(root); }
  // Returns a value, so it has to use EXPECT_EQ: gtest's ASSERT macros compile only in functions
  // that return void.
  CdaHandle make(uint16_t type) {
    CdaHandle h = 0;
    EXPECT_EQ(CDACREATEAGGREGATE(root, type, &h), ConvNormal);
    return h;
  }
  void bytes(CdaHandle a, uint32_t item, const void* value, uint32_t length, uint16_t index = 0,
             uint32_t addInfo = 0) {
    ASSERT_EQ(CDASTOREITEM(root, a, item, length, value, index, addInfo), ConvNormal) << std::hex << item;
  }
  // The length comes from strlen, so the closing zero is not part of the stored value, and a value
  // with a zero byte inside has to go through bytes.
  void text(CdaHandle a, uint32_t item, const char* value, uint16_t index = 0, uint32_t addInfo = 0) {
    bytes(a, item, value, static_cast<uint32_t>(std::strlen(value)), index, addInfo);
  }
  // Stores the four bytes as they lie in memory. Handles go in the same way, and so do signed
  // values given as their 32-bit pattern.
  void number(CdaHandle a, uint32_t item, uint32_t value, uint16_t index = 0) { bytes(a, item, &value, 4, index); }
};

// The items are stored in another order than they are shown: Renditions goes in before Types but
// comes out last, so the expected text also fixes the dump's own item order.
TEST_F(Dump, TreeShowsEveryValueForm) {
  CdaHandle segment = make(DdifAggSegment), attributes = make(DdifAggSegmentAttributes);
  CdaHandle first = make(DdifAggPrivate), second = make(DdifAggPrivate), nested = make(DdifAggPrivate);
  CdaHandle format = make(DdifAggParagraphFormat), variable = make(DdifAggVariableDefinition);
  text(segment, DdifItemSegmentTypeName, "VNDR$ParText");
  number(segment, DdifItemSegmentAttributes, attributes);
  number(attributes, DdifItemSegAttrPrivate, first);
  number(attributes, DdifItemSegAttrRenditions, 7, 0);
  // Index 1 is left empty on purpose. The dump shows [0] and [2] and writes no line for the gap.
  number(attributes, DdifItemSegAttrRenditions, 9, 2);
  number(attributes, DdifItemSegAttrParagraph, format);
  number(attributes, DdifItemSegAttrVariables, variable);
  text(attributes, DdifItemSegAttrTypes, "$P", 0, 3);
  // Puts second behind first in a sequence. The attributes hold only the handle of first, yet both
  // appear under that one item, as #3 and #4.
  ASSERT_EQ(CDAINSERTAGGREGATE(second, first), ConvNormal);
  text(first, DdifItemPrivateName, "VNDR$PG_NOBREAK");
  number(first, DdifItemPrivateKind, DdifPrivateBoolean);
  uint8_t yes = 1;
  // The private value takes its form from the kind stored beside it: this single byte is shown as
  // true, the nested kind gives a reference (#5), and the string kind gives quoted text with an
  // index.
  bytes(first, DdifItemPrivateValue, &yes, 1);
  text(second, DdifItemPrivateName, "Write$PG_MG");
  number(second, DdifItemPrivateKind, DdifPrivateNested);
  number(second, DdifItemPrivateValue, nested);
  text(nested, DdifItemPrivateName, "VNDR$PG_NXT");
  number(nested, DdifItemPrivateKind, DdifPrivateString);
  text(nested, DdifItemPrivateValue, "next", 0, 1);
  int32_t indent = -720;
  // Stored from a signed variable; the dump has to read this item as signed, or -720 would appear
  // as 4294966576.
  bytes(format, DdifItemParagraphMeasure7, &indent, 4);
  text(variable, DdifItemVariableName, "$FN.PG");
  number(variable, DdifItemVariableValueKind, DdifVariableValueText);
  text(variable, DdifItemVariableValue, "$FN");
  // Numbers follow the order in which the dump meets the aggregates, not the order of creation:
  // format was made before variable, but variable is met first and becomes #6, leaving #7 for
  // format.
  EXPECT_EQ(CDA_F_DumpTree(segment),
            "#1 DdifAggSegment\n"
            "  DdifItemSegmentTypeName = \"VNDR$ParText\"\n"
            "  DdifItemSegmentAttributes = #2\n"
            "    #2 DdifAggSegmentAttributes\n"
            "      DdifItemSegAttrPrivate = #3\n"
            "        #3 DdifAggPrivate\n"
            "          DdifItemPrivateName = \"VNDR$PG_NOBREAK\"\n"
            "          DdifItemPrivateKind = 0\n"
            "          DdifItemPrivateValue = true\n"
            "        #4 DdifAggPrivate\n"
            "          DdifItemPrivateName = \"Write$PG_MG\"\n"
            "          DdifItemPrivateKind = 5\n"
            "          DdifItemPrivateValue = #5\n"
            "            #5 DdifAggPrivate\n"
            "              DdifItemPrivateName = \"VNDR$PG_NXT\"\n"
            "              DdifItemPrivateKind = 2\n"
            "              DdifItemPrivateValue[0] = \"next\" add-info 1\n"
            "      DdifItemSegAttrTypes = \"$P\" add-info 3\n"
            "      DdifItemSegAttrVariables = #6\n"
            "        #6 DdifAggVariableDefinition\n"
            "          DdifItemVariableName = \"$FN.PG\"\n"
            "          DdifItemVariableValueKind = 0\n"
            "          DdifItemVariableValue = \"$FN\"\n"
            "      DdifItemSegAttrParagraph = #7\n"
            "        #7 DdifAggParagraphFormat\n"
            "          DdifItemParagraphMeasure7 = -720\n"
            "      DdifItemSegAttrRenditions[0] = 7\n"
            "      DdifItemSegAttrRenditions[2] = 9\n");
}

TEST_F(Dump, TextsAreQuotedAsUtf8WithEscapes) {
  struct Row {
    const char* name;
    uint16_t type;
    uint32_t item;
    const char* value;
    uint32_t addInfo;
    const char* shown;
  };
  // The shown column is the dump's text escaped once more for C++. Byte 0xE9 becomes the UTF-8
  // pair C3 A9 in the Latin-1 row, while the symbol set row, with add-info 33, shows the same byte
  // as the four characters \xE9. The byte 0x85 is a control in Latin-1, so it is escaped rather
  // than converted.
  const Row rows[] = {
      {"quote and backslash", DdifAggText, DdifItemTextContent, "a\"b\\c", 1, "\"a\\\"b\\\\c\" add-info 1"},
      {"controls", DdifAggText, DdifItemTextContent, "\t\n\r\x01\x7F", 1, "\"\\t\\n\\r\\x01\\x7F\" add-info 1"},
      {"Latin-1 letters", DdifAggText, DdifItemTextContent, "caf\xE9 \xDF", 1, "\"caf\xC3\xA9 \xC3\x9F\" add-info 1"},
      {"Latin-1 controls", DdifAggText, DdifItemTextContent, "\x85", 1, "\"\\x85\" add-info 1"},
      {"symbol set keeps high bytes", DdifAggCharSetText, DdifItemCharSetTextContent, "a\xE9", 33,
       "\"a\\xE9\" add-info 33"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle a = make(row.type);
    text(a, row.item, row.value, 0, row.addInfo);
    std::string dump = CDA_F_DumpTree(a);
    // Aggregates of earlier rows still live under the same root, but each CDA_F_DumpTree call
    // numbers afresh, so every row expects #1. The names are taken from the vocabulary, which
    // leaves the value's form as the thing under test.
    std::string expected = std::string("#1 ") + DDV_F_Aggregate(row.type)->name + "\n  " +
                           DDV_F_Item(row.item)->name + " = " + row.shown + "\n";
    EXPECT_EQ(dump, expected);
  }
}

TEST_F(Dump, SharedAndBrokenReferencesStayShort) {
  CdaHandle page = make(DdifAggPageLayout), entry = make(DdifAggPageLayoutEntry);
  CdaHandle geometry = make(DdifAggPageGeometry), outline = make(DdifAggExternalRef);
  number(page, DdifItemPageLayoutEntries, entry);
  number(entry, DdifItemPageEntryGeometry, geometry);
  number(page, DdifItemPageLayoutValue3, 0);
  // The missing handle still uses up a number: it is shown as #4 (unknown), and the next new
  // aggregate, outline, becomes #5.
  number(geometry, DdifItemPageGeometryContent, 0x7FFFFFF0u);  // a handle that does not exist
  const int32_t data[] = {1, 3, 12, 1011, 1, 3, 1};
  // Seven 32-bit integers, 28 bytes in all, under a single index; the dump writes them as one list
  // in braces.
  bytes(outline, DdifItemExternalRefData, data, sizeof data);
  // One CdaDump serves all three calls. With a new one for each, geometry would be written out
  // again as #1 instead of being named as #3 (above).
  CdaDump dump;
  CDA_F_DumpAggregate(dump, page, 0);
  CDA_F_DumpAggregate(dump, geometry, 0);  // already shown: named only
  CDA_F_DumpAggregate(dump, outline, 0);
  EXPECT_EQ(dump.text,
            "#1 DdifAggPageLayout\n"
            "  DdifItemPageLayoutValue3 = 0\n"
            "  DdifItemPageLayoutEntries = #2\n"
            "    #2 DdifAggPageLayoutEntry\n"
            "      DdifItemPageEntryGeometry = #3\n"
            "        #3 DdifAggPageGeometry\n"
            "          DdifItemPageGeometryContent = #4\n"
            "            #4 (unknown)\n"
            "#3 (above)\n"
            "#5 DdifAggExternalRef\n"
            "  DdifItemExternalRefData = {1, 3, 12, 1011, 1, 3, 1}\n");
}

TEST_F(Dump, NumbersAreFormattedAtEveryWidth) {
  // The dump formats its numbers itself: each row is one value at the edge of a digit count.
  struct Row {
    const char* name;
    uint16_t type;
    uint32_t item;
    uint32_t value;
    uint16_t index;
    const char* shown;
  };
  // The negative rows pass through an unsigned field: -720 travels as 4294966576 and must come
  // back with its sign. The smallest int is an edge of its own, since its magnitude 2147483648
  // does not fit in an int32_t. The last row uses the largest index a uint16_t can hold.
  const Row rows[] = {
      {"zero", DdifAggHardDirective, DdifItemHardDirectiveCode, 0, 0, "DdifItemHardDirectiveCode = 0"},
      {"one digit", DdifAggHardDirective, DdifItemHardDirectiveCode, 9, 0, "DdifItemHardDirectiveCode = 9"},
      {"two digits", DdifAggHardDirective, DdifItemHardDirectiveCode, 10, 0, "DdifItemHardDirectiveCode = 10"},
      {"three digits", DdifAggHardDirective, DdifItemHardDirectiveCode, 100, 0, "DdifItemHardDirectiveCode = 100"},
      {"odd digit count", DdifAggHardDirective, DdifItemHardDirectiveCode, 12345, 0,
       "DdifItemHardDirectiveCode = 12345"},
      {"largest unsigned", DdifAggHardDirective, DdifItemHardDirectiveCode, 4294967295u, 0,
       "DdifItemHardDirectiveCode = 4294967295"},
      {"negative", DdifAggParagraphFormat, DdifItemParagraphMeasure7, static_cast<uint32_t>(-720), 0,
       "DdifItemParagraphMeasure7 = -720"},
      {"smallest int", DdifAggParagraphFormat, DdifItemParagraphMeasure7, 0x80000000u, 0,
       "DdifItemParagraphMeasure7 = -2147483648"},
      {"largest index", DdifAggSegmentAttributes, DdifItemSegAttrRenditions, 7, 65535,
       "DdifItemSegAttrRenditions[65535] = 7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle a = make(row.type);
    number(a, row.item, row.value, row.index);
    std::string expected = std::string("#1 ") + DDV_F_Aggregate(row.type)->name + "\n  " + row.shown + "\n";
    EXPECT_EQ(CDA_F_DumpTree(a), expected);
  }
  CdaHandle text = make(DdifAggText);
  // The local handle named text hides the fixture's helper, so the helper is reached through this.
  this->text(text, DdifItemTextContent, "x", 0, 4294967295u);
  EXPECT_EQ(CDA_F_DumpTree(text), "#1 DdifAggText\n  DdifItemTextContent = \"x\" add-info 4294967295\n");
  CdaDump dump;
  // The step number needs more than 32 bits. Handle 0 is written as none with no tree below it,
  // and a status without a name appears as eight hexadecimal digits.
  CDA_F_DumpStreamStep(dump, 1234567890123ul, 0, DdifAggEndOfSegment, 0x01B40000);
  EXPECT_EQ(dump.text, "GETAGGR 1234567890123: DdifAggEndOfSegment none 0x01B40000\n");
}

TEST_F(Dump, WithAStreamEachStepIsWrittenAtOnce) {
  CdaHandle segment = make(DdifAggSegment), attributes = make(DdifAggSegmentAttributes);
  CdaHandle text = make(DdifAggText);
  number(segment, DdifItemSegmentAttributes, attributes);
  this->text(text, DdifItemTextContent, "caf\xE9", 0, 1);
  // The same two steps are dumped into memory first; that text is the measure for what reaches the
  // file.
  CdaDump inText;
  CDA_F_DumpStreamStep(inText, 1, segment, DdifAggSegment, ConvNormal);
  CDA_F_DumpStreamStep(inText, 2, text, DdifAggText, ConvNormal);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  CdaDump streamed;
  streamed.stream = file;
  CDA_F_DumpStreamStep(streamed, 1, segment, DdifAggSegment, ConvNormal);
  // The position after one step must equal the offset at which step 2 begins in the text kept in
  // memory. ftell also counts bytes still in the stdio buffer, so this shows that the step was
  // handed to the stream, not that it reached the disk.
  EXPECT_EQ(std::ftell(file), static_cast<long>(inText.text.find("GETAGGR 2"))) << "the first step is out";
  CDA_F_DumpStreamStep(streamed, 2, text, DdifAggText, ConvNormal);
  EXPECT_TRUE(streamed.text.empty()) << "nothing is kept";
  EXPECT_FALSE(streamed.writeFailed);
  std::rewind(file);
  // One byte more than expected is asked for, so a file that is too long gives a longer string and
  // fails the comparison instead of being cut to the right length.
  std::string written(inText.text.size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_EQ(written, inText.text);
}

TEST_F(Dump, AnAggregateGoneAfterItWasShownIsStillOnlyNamed) {
  // The kernel's dump releases what it has printed; a later reference names it as above.
  CdaHandle other = 0, text = 0;
  // A second root is needed because its deletion takes the text aggregate away in the middle of
  // the test, while the fixture's root must live on to hold the segment.
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &other), ConvNormal);
  ASSERT_EQ(CDACREATEAGGREGATE(other, DdifAggText, &text), ConvNormal);
  CdaDump dump;
  CDA_F_DumpAggregate(dump, text, 0);
  ASSERT_EQ(CDADELETEROOTAGGREGATE(other), ConvNormal);
  CdaHandle segment = make(DdifAggSegment);
  // The handle is stale by now, but storing it succeeds, as an item takes it as a plain number.
  number(segment, DdifItemSegmentContent, text);
  // The reference must read #1 (above). A handle that was never shown and does not exist would
  // read (unknown), so what the dump remembers has to count before whether the aggregate still
  // lives.
  CDA_F_DumpAggregate(dump, segment, 0);
  EXPECT_EQ(dump.text,
            "#1 DdifAggText\n"
            "#2 DdifAggSegment\n"
            "  DdifItemSegmentContent = #1\n"
            "    #1 (above)\n");
}

TEST_F(Dump, StreamStepNamesTypeHandleAndStatus) {
  CdaHandle text = make(DdifAggText);
  CdaDump dump;
  // The aggregate's tree follows its step line, indented by one level.
  CDA_F_DumpStreamStep(dump, 1, text, DdifAggText, ConvNormal);
  CDA_F_DumpStreamStep(dump, 2, 0, DdifAggEndOfSegment, ConvEndOfDocument);
  // Neither 99 nor this status has a name, so both fall back to numbers: type 99 in decimal and
  // the status in hexadecimal.
  CDA_F_DumpStreamStep(dump, 3, 0, 99, 0x01B40002);
  EXPECT_EQ(dump.text,
            "GETAGGR 1: DdifAggText #1 ConvNormal\n"
            "  #1 DdifAggText\n"
            "GETAGGR 2: DdifAggEndOfSegment none ConvEndOfDocument\n"
            "GETAGGR 3: type 99 none 0x01B40002\n");
}

}  // namespace
