// DDIF vocabulary: the aggregate types, item codes, private attribute names and generated names that
// the front ends write and the back ends read, held as one table.
#pragma once
#include <cstddef>
#include <cstdint>

// Aggregate types.
enum DdifAggregateType : uint16_t {
  // No item code starts with 0x01, so the root has no items of its own in the table. A lookup of
  // any 0x01xx code gives null.
  DdifAggRoot               = 0x01,
  // This type has the same number as DdifItemAggregateType, since 0x02 and 0x0002 are both 2. That
  // is why the aggregate rows and the item rows are searched as separate ranges: 2 finds this type
  // in the first and the type item in the second.
  DdifAggDescriptor         = 0x02,
  DdifAggHeader             = 0x03,
  DdifAggSegment            = 0x04,
  DdifAggText               = 0x05,
  DdifAggCharSetText        = 0x06,
  DdifAggHardDirective      = 0x07,
  DdifAggSoftDirective      = 0x08,
  // Type numbers have gaps, here from 0x08 to 0x10, so a type is never usable as an index into the
  // table. The table marks this type as read but not written, and the same holds for its one
  // listed item, 0x1002.
  DdifAggComputedContent    = 0x10,
  // One private attribute is spread over the items 0x1201 to 0x1204. The kind has to be known
  // before the value can be read, because the kind fixes the value's type.
  DdifAggPrivate            = 0x12,
  DdifAggGalley             = 0x13,
  // This is the one row of kind DdvTypeOnly. It has no items, yet it counts as an aggregate row,
  // so a loop over segment content can look it up like the other types.
  DdifAggEndOfSegment       = 0x14,
  DdifAggExternalRef        = 0x15,
  // The outline is marked as written but not read, together with its three items and the handle
  // item 0x186E that is named after it.
  DdifAggOutline            = 0x17,
  DdifAggSegmentAttributes  = 0x18,
  // The back ends are prepared to read this type, while no front end is marked as writing it. The
  // items 0x1901 and 0x1904 carry the same marks.
  DdifAggComputedAttribute  = 0x19,
  DdifAggFontDefinition     = 0x1A,
  DdifAggVariableDefinition = 0x1E,
  DdifAggTypeDefinition     = 0x1F,
  DdifAggNumberFormat       = 0x20,
  DdifAggLayoutHolder       = 0x25,
  // Its two items are arrays of different kinds, numbers in 0x2601 and handles in 0x2602. Both are
  // marked as read but not written.
  DdifAggLayoutArrays       = 0x26,
  DdifAggAlignment          = 0x27,
  DdifAggParagraphFormat    = 0x28,
  DdifAggMargins            = 0x29,
  DdifAggPageLayout         = 0x2A,
  DdifAggPageGeometry       = 0x2B,
  DdifAggPageLayoutEntry    = 0x2C,
  // This is the highest type. The table check accepts an item code only when the code shifted
  // right by eight is a listed type, so the codes in the table stay below 0x2E00 and fit in 16
  // bits.
  DdifAggTabStop            = 0x2D,
};

// Item codes: aggregate type × 256 + item number; 0x0002 answers the type of any aggregate.
enum DdifItemCode : uint32_t {
  // Its high byte is 0, which is no aggregate type, so the table check has to skip this code by
  // name. It is also the lowest item code and therefore the first item row, at index 29.
  DdifItemAggregateType          = 0x0002,
  // The two descriptor numbers are marked as written but not read. The format tag and the product
  // text after them are marked for both sides.
  DdifItemDescriptorFirstNumber  = 0x0201,
  DdifItemDescriptorSecondNumber = 0x0202,
  DdifItemDescriptorFormatTag    = 0x0203,
  DdifItemDescriptorProductText  = 0x0204,
  // The item holds the first private attribute and the others follow along the chain, so it is not
  // fetched by index. The back ends are not marked as reading it.
  DdifItemHeaderPrivate          = 0x0301,
  DdifItemHeaderInfo2            = 0x0302,
  // The element index carries the meaning here: the DdifInfo places further down number the
  // elements from 0 to 3. The author, for example, is the element at index 3, so an element that
  // is left out must not shift the later ones down.
  DdifItemHeaderInfo3            = 0x0303,
  DdifItemHeaderInfo4            = 0x0304,
  DdifItemHeaderDate             = 0x0305,
  // This is a single handle and not a list or an array. The number of references is held apart, in
  // item 0x030A. Item number 6 is not listed for the header, so the codes jump from 0x0305 to
  // 0x0307.
  DdifItemHeaderExternalRefs     = 0x0307,
  // Languages appear in two forms, as numbers here and as texts with add-info in 0x0309. The table
  // marks only the text form as read by the back ends.
  DdifItemHeaderLanguageCodes    = 0x0308,
  DdifItemHeaderLanguages        = 0x0309,
  DdifItemHeaderExternalRefCount = 0x030A,
  // The high byte 0x04 ties the code to DdifAggSegment: 0x0401 shifted right by eight is 4. Item
  // numbers can be skipped, and 0x0402 is not listed.
  DdifItemSegmentId              = 0x0401,
  DdifItemSegmentTypeName        = 0x0403,
  DdifItemSegmentAttributes      = 0x0404,
  DdifItemSegmentLayout          = 0x0405,
  // A handle item that the back ends read although no front end is marked as writing it. A reader
  // has to cope with documents that do not carry it.
  DdifItemSegmentItem6           = 0x0406,
  DdifItemSegmentContent         = 0x0407,
  // The text travels with its add-info, unlike a plain DdvText item. The same holds for 0x0601, so
  // code that handles both text aggregates can treat the two items alike.
  DdifItemTextContent            = 0x0501,
  DdifItemCharSetTextContent     = 0x0601,
  DdifItemHardDirectiveCode      = 0x0701,
  DdifItemSoftDirectiveCode      = 0x0801,
  DdifItemComputedName           = 0x1002,
  DdifItemPrivateName            = 0x1201,
  // The value is one of DdifPrivateKind. It is passed as a signed 32-bit number, which matches the
  // underlying type of that enum.
  DdifItemPrivateKind            = 0x1202,
  // This is the one row of kind DdvPrivateValue, so its kind alone does not tell how to pass the
  // value. Item 0x1202 of the same attribute decides that.
  DdifItemPrivateValue           = 0x1203,
  DdifItemPrivateReference       = 0x1204,
  DdifItemGalleyName             = 0x1301,
  // A number at the end of a name such as this one is the item number in decimal: Measure2 is
  // 0x1302, Measure9 is 0x1309 and Value11 is 0x130B, because 11 is 0x0B. The Geometry, Margin and
  // LabelRef names do not follow that rule.
  DdifItemGalleyMeasure2         = 0x1302,
  DdifItemGalleyMeasure3         = 0x1303,
  DdifItemGalleyMeasure4         = 0x1304,
  DdifItemGalleyMeasure5         = 0x1305,
  DdifItemGalleyMeasure6         = 0x1306,
  DdifItemGalleyMeasure7         = 0x1307,
  DdifItemGalleyMeasure8         = 0x1308,
  DdifItemGalleyMeasure9         = 0x1309,
  // This value and the flow names in 0x130C are marked as written but not read, while the eight
  // measures before them go both ways. Item number 10 is not listed.
  DdifItemGalleyValue11          = 0x130B,
  DdifItemGalleyFlows            = 0x130C,
  DdifItemGalleyKind             = 0x130D,
  // The next galley is given as a text and not as a handle, so following it means matching names.
  DdifItemGalleyNext             = 0x130E,
  // This is the one row of kind DdvIntList: several 32-bit numbers sit in one element. A reader
  // that takes one number per element would miss the rest.
  DdifItemExternalRefData        = 0x1501,
  DdifItemExternalRefFormats     = 0x1502,
  DdifItemExternalRefName        = 0x1503,
  DdifItemExternalRefLabel       = 0x1504,
  // Despite the name this is passed as a 32-bit unsigned number and not as the one-byte DdvBool.
  // Passing a single byte would not match the size that the table gives.
  DdifItemExternalRefFlag        = 0x1505,
  DdifItemOutlineKind            = 0x1701,
  // Both outline items are arrays of 32-bit numbers with one element per index, whereas the
  // outline's kind in 0x1701 is a single number.
  DdifItemOutlineFirst           = 0x1702,
  DdifItemOutlineSecond          = 0x1703,
  // The codes with high byte 0x18 all belong to DdifAggSegmentAttributes, the type with the most
  // items. They run from 0x1801 to 0x1888 with many numbers left out, so stepping through them by
  // adding one would hit unlisted codes.
  DdifItemSegAttrPrivate         = 0x1801,
  DdifItemSegAttrFlows           = 0x1802,
  DdifItemSegAttrClass           = 0x1803,
  DdifItemSegAttrTypes           = 0x1804,
  // The item gives the first variable definition, and the further ones are reached along the
  // chain. The fonts in 0x182A and the type definitions in 0x182F work the same way.
  DdifItemSegAttrVariables       = 0x1805,
  DdifItemSegAttrContentKind     = 0x1806,
  DdifItemSegAttrContentValue    = 0x1808,
  DdifItemSegAttrVariableRef     = 0x1809,
  DdifItemSegAttrLabelRef        = 0x180A,
  DdifItemSegAttrLabelRef2       = 0x180C,
  DdifItemSegAttrFieldName       = 0x180D,
  // The field arguments are carried as a chain of private attributes, so each argument brings its
  // own name, kind and value.
  DdifItemSegAttrFieldArgs       = 0x180E,
  DdifItemSegAttrLanguage        = 0x1811,
  DdifItemSegAttrUnits           = 0x1815,
  // The unit name is marked as written but not read. A back end works from the number in 0x1815
  // and not from this text.
  DdifItemSegAttrUnitName        = 0x1816,
  DdifItemSegAttrFormatKind      = 0x1818,
  DdifItemSegAttrAlignment       = 0x1819,
  DdifItemSegAttrParagraph       = 0x181A,
  // The smallest and largest font size are marked as read but not written. The size itself and its
  // kind, in 0x1823 and 0x1824, go both ways. All four are signed numbers.
  DdifItemSegAttrMinFontSize     = 0x1821,
  DdifItemSegAttrMaxFontSize     = 0x1822,
  DdifItemSegAttrFontSizeKind    = 0x1823,
  DdifItemSegAttrFontSize        = 0x1824,
  DdifItemSegAttrListFormat      = 0x1829,
  DdifItemSegAttrFonts           = 0x182A,
  DdifItemSegAttrComputed        = 0x182E,
  DdifItemSegAttrTypeDefs        = 0x182F,
  // The font is a plain 32-bit number and not a handle, as is the id in 0x1A01. The definitions in
  // 0x182A are handles of aggregates, so the two must not be mixed.
  DdifItemSegAttrFont            = 0x1831,
  // One rendition number goes in each element, so several can apply together. Bold and underlined
  // text has the two elements 1 and 4.
  DdifItemSegAttrRenditions      = 0x1832,
  DdifItemSegAttrMeasure51       = 0x1833,
  DdifItemSegAttrMeasure52       = 0x1834,
  DdifItemSegAttrSeparators      = 0x1838,
  // The items named Frame, here and further down up to 0x1877, are marked as written but not read.
  // Changing what is stored in them has no effect on the back ends that this table describes.
  DdifItemSegAttrFrame63         = 0x183F,
  DdifItemSegAttrFrame64         = 0x1840,
  DdifItemSegAttrFrame65         = 0x1841,
  DdifItemSegAttrFrame68         = 0x1844,
  DdifItemSegAttrFrame69         = 0x1845,
  DdifItemSegAttrFrame70         = 0x1846,
  DdifItemSegAttrFrame73         = 0x1849,
  DdifItemSegAttrFrame76         = 0x184C,
  DdifItemSegAttrMargins         = 0x1851,
  DdifItemSegAttrFrame100        = 0x1864,
  // The digit counts the eight geometry items and is not the item number: Geometry1 is 0x1865,
  // item 101, and Geometry8 is 0x186C, item 108. They stand between Frame100 and the outline, and
  // unlike the frame items they are read as well.
  DdifItemSegAttrGeometry1       = 0x1865,
  DdifItemSegAttrGeometry2       = 0x1866,
  DdifItemSegAttrGeometry3       = 0x1867,
  DdifItemSegAttrGeometry4       = 0x1868,
  DdifItemSegAttrGeometry5       = 0x1869,
  DdifItemSegAttrGeometry6       = 0x186A,
  DdifItemSegAttrGeometry7       = 0x186B,
  DdifItemSegAttrGeometry8       = 0x186C,
  DdifItemSegAttrOutline         = 0x186E,
  DdifItemSegAttrFrame111        = 0x186F,
  DdifItemSegAttrFrame112        = 0x1870,
  DdifItemSegAttrFrame113        = 0x1871,
  DdifItemSegAttrFrame114        = 0x1872,
  DdifItemSegAttrFrame115        = 0x1873,
  DdifItemSegAttrFrame116        = 0x1874,
  DdifItemSegAttrFrame117        = 0x1875,
  DdifItemSegAttrFrame118        = 0x1876,
  DdifItemSegAttrFrame119        = 0x1877,
  // The four table items are written and not read. Their digits are decimal item numbers: 133 is
  // 0x85, which gives 0x1885.
  DdifItemSegAttrTable133        = 0x1885,
  DdifItemSegAttrTable134        = 0x1886,
  DdifItemSegAttrTable135        = 0x1887,
  DdifItemSegAttrTable136        = 0x1888,
  DdifItemComputedText           = 0x1901,
  DdifItemComputedAttr           = 0x1904,
  DdifItemFontId                 = 0x1A01,
  DdifItemFontName               = 0x1A02,
  DdifItemVariableName           = 0x1E01,
  DdifItemVariableKind           = 0x1E02,
  DdifItemVariableValueKind      = 0x1E03,
  // Whether this is a number or a text depends on item 0x1E03 of the same variable, where 0 means
  // text and 1 means number. Read that item first, or the bytes may be taken for the wrong type.
  DdifItemVariableValue          = 0x1E04,
  DdifItemVariableValue5         = 0x1E05,
  DdifItemVariableValue6         = 0x1E06,
  DdifItemVariableFormat         = 0x1E07,
  DdifItemVariableValue8         = 0x1E08,
  // The kinds of the parts and the parts themselves are two separate arrays, numbers here and
  // texts with add-info in 0x1E0A.
  DdifItemVariablePartKinds      = 0x1E09,
  DdifItemVariableParts          = 0x1E0A,
  DdifItemTypeName               = 0x1F01,
  // The parent is a text and not a handle. It is marked as read but not written, so types from
  // these front ends come without it, and a back end needs a path for a type that has none.
  DdifItemTypeParent             = 0x1F02,
  DdifItemTypeAttributes         = 0x1F03,
  DdifItemTypePrivate            = 0x1F04,
  DdifItemNumberFormatBase       = 0x2001,
  DdifItemNumberFormatStyle      = 0x2002,
  // The item gives the first aggregate of a chain. Its number is 2, and 0x2501 is not listed, so a
  // lookup of that code gives null.
  DdifItemLayoutPage             = 0x2502,
  DdifItemLayoutArray1           = 0x2601,
  // This is the one row of kind DdvHandleArray. Each handle is fetched by its own index and not by
  // following a chain as with DdvHandleList.
  DdifItemLayoutArray2           = 0x2602,
  DdifItemAlignmentMode          = 0x2701,
  DdifItemAlignmentValue2        = 0x2702,
  // Values 3 and 4 are written but not read, whereas the mode and the values 2, 5 and 6 go both
  // ways.
  DdifItemAlignmentValue3        = 0x2703,
  DdifItemAlignmentValue4        = 0x2704,
  DdifItemAlignmentValue5        = 0x2705,
  DdifItemAlignmentValue6        = 0x2706,
  // Paragraph items start at number 2, as 0x2801 is not listed. Values 3 and 5 below are written
  // but not read, while value 4 between them is read too.
  DdifItemParagraphName          = 0x2802,
  DdifItemParagraphValue3        = 0x2803,
  DdifItemParagraphValue4        = 0x2804,
  DdifItemParagraphValue5        = 0x2805,
  // From here to 0x280F an even number holds a kind and the odd number after it holds the measure,
  // for example kind 8 with measure 9. The kinds are unsigned and the measures are signed, so a
  // negative measure survives the transfer.
  DdifItemParagraphKind6         = 0x2806,
  DdifItemParagraphMeasure7      = 0x2807,
  DdifItemParagraphKind8         = 0x2808,
  DdifItemParagraphMeasure9      = 0x2809,
  DdifItemParagraphKind10        = 0x280A,
  DdifItemParagraphMeasure11     = 0x280B,
  DdifItemParagraphKind12        = 0x280C,
  DdifItemParagraphMeasure13     = 0x280D,
  DdifItemParagraphKind14        = 0x280E,
  DdifItemParagraphMeasure15     = 0x280F,
  // Measures 16 and 17 have no kind item in front of them, which breaks the even and odd pairing.
  // They are marked as read but not written. The pairing returns with 18 and 19.
  DdifItemParagraphMeasure16     = 0x2810,
  DdifItemParagraphMeasure17     = 0x2811,
  DdifItemParagraphKind18        = 0x2812,
  DdifItemParagraphMeasure19     = 0x2813,
  DdifItemParagraphTabs          = 0x2814,
  // Kinds and margins alternate: margin n has its kind at item 2n - 1 and its value at item 2n.
  // For n = 3 that gives 0x2905 and 0x2906. The values are unsigned, unlike the paragraph
  // measures.
  DdifItemMarginKind1            = 0x2901,
  DdifItemMargin1                = 0x2902,
  DdifItemMarginKind2            = 0x2903,
  DdifItemMargin2                = 0x2904,
  DdifItemMarginKind3            = 0x2905,
  DdifItemMargin3                = 0x2906,
  DdifItemMarginKind4            = 0x2907,
  DdifItemMargin4                = 0x2908,
  DdifItemPageLayoutName         = 0x2A01,
  DdifItemPageLayoutPrivate      = 0x2A02,
  DdifItemPageLayoutValue3       = 0x2A03,
  // The entries form a chain, and the item holds its first aggregate. Each entry leads on to a
  // page geometry through the handle in 0x2C03.
  DdifItemPageLayoutEntries      = 0x2A04,
  // The geometry's name is written but not read. An entry refers to its geometry by handle, so no
  // lookup by this name is needed on that path.
  DdifItemPageGeometryName       = 0x2B01,
  DdifItemPageGeometryKind2      = 0x2B02,
  // Width and height are the third item of two blocks of the same build, 2 to 7 and 8 to 13: a
  // kind, then the size, then four values. In both blocks the kind and the size are read, and the
  // four values after them are only written.
  DdifItemPageWidth              = 0x2B03,
  DdifItemPageGeometryValue4     = 0x2B04,
  DdifItemPageGeometryValue5     = 0x2B05,
  DdifItemPageGeometryValue6     = 0x2B06,
  DdifItemPageGeometryValue7     = 0x2B07,
  DdifItemPageGeometryKind8      = 0x2B08,
  DdifItemPageHeight             = 0x2B09,
  DdifItemPageGeometryValue10    = 0x2B0A,
  DdifItemPageGeometryValue11    = 0x2B0B,
  DdifItemPageGeometryValue12    = 0x2B0C,
  DdifItemPageGeometryValue13    = 0x2B0D,
  DdifItemPageGeometryValue14    = 0x2B0E,
  // This text is the one page geometry item marked as read but not written. The handle after it,
  // in 0x2B10, goes both ways.
  DdifItemPageGeometryText15     = 0x2B0F,
  DdifItemPageGeometryContent    = 0x2B10,
  // Entries, geometries and tab stops each use their own high byte, 0x2C, 0x2B and 0x2D. Item
  // number 1 can therefore occur in all three without a clash in the table.
  DdifItemPageEntrySide          = 0x2C01,
  DdifItemPageEntryValue2        = 0x2C02,
  DdifItemPageEntryGeometry      = 0x2C03,
  DdifItemTabKind                = 0x2D01,
  DdifItemTabPosition            = 0x2D02,
  DdifItemTabAlignment           = 0x2D03,
  // The leader is a text with add-info, while the other three items of a tab stop are plain
  // unsigned numbers.
  DdifItemTabLeader              = 0x2D04,
};

// How a row's value is passed to the toolkit; the first two kinds mark the aggregate rows.
enum DdvKind : uint8_t {
  // For this kind and the next the row's code is an aggregate type. For the other kinds it is an
  // item code, so the kind has to be looked at before the code is interpreted.
  DdvAggregate,       // an aggregate type
  DdvTypeOnly,        // a type value that is handed out but never created (end of segment)
  // The value names another aggregate and does not contain it. Its size matches that of
  // DdvUnsigned, so nothing but the kind tells a handle from a number.
  DdvHandle,          // the 32-bit handle of another aggregate
  DdvBool,            // one byte, 0 or non-zero
  DdvUnsigned,        // 32-bit unsigned
  // The sign matters when a value is widened: the bytes of -1 read as unsigned give 4294967295.
  // Rows of this kind include the font sizes and the paragraph measures.
  DdvInt,             // 32-bit signed
  DdvUnsignedArray,   // one 32-bit element per index
  DdvHandleArray,     // one handle per index
  // The length has to travel separately, because nothing in the bytes marks the end. The constants
  // in this header do end in a zero, so their sizeof is one more than the length to pass.
  DdvText,            // bytes without the terminating zero
  // The add-info comes with the bytes and is needed to interpret them. A row of plain DdvText
  // offers none.
  DdvTextInfo,        // a text with its add-info (character set or code)
  DdvTextArray,       // one text per index
  DdvTextArrayInfo,   // one text per index, with add-info
  DdvIntList,         // several 32-bit numbers in one element
  // One handle is stored, and the others are reached by stepping from one aggregate to the next.
  // With DdvHandleArray the handles are stored side by side and picked by index.
  DdvHandleList,      // the first aggregate of a chain
  // The chain consists of DdifAggPrivate aggregates, each read through the items 0x1201 to 0x1204.
  DdvPrivateList,     // the first private attribute of a chain
  // Two kinds send the caller to a second item before the transfer, this one to 0x1202 and the
  // next one to 0x1E03.
  DdvPrivateValue,    // typed by the attribute's kind item
  DdvUnsignedOrText,  // a number or a text, typed by the variable's value-kind item
};

// The two columns have separate enum types, so a row with its front end and back end values
// swapped does not compile. The values 0 and 1 let a field be tested directly as a condition.
enum DdvFrontEnd : uint8_t { DdvNoWrite = 0, DdvWrites = 1 };
// Each row has at least one of the two columns set. A code that is neither written nor read has no
// place in the table.
enum DdvBackEnd : uint8_t { DdvNoRead = 0, DdvReads = 1 };

// Rows are plain constants, so the table can be walked and checked while compiling. The widest
// field after the pointer is one byte, which keeps the three classifying fields together at the
// end.
struct DdvRow {
  // This is 32 bits wide so that it can take both enums; an aggregate type is widened from 16
  // bits. The number alone can be ambiguous, as 2 is both a type and an item code.
  uint32_t code;  // aggregate type or item code, by kind
  // It points to a string literal with the spelling of the enum constant. The literal lives as
  // long as the program, so the pointer must not be freed.
  const char* name;
  DdvKind kind;
  DdvFrontEnd frontEnd;
  DdvBackEnd backEnd;
};
// With 8-byte pointers this adds up as 4 bytes of code, 4 of padding, 8 of pointer, 3 of one-byte
// fields and 5 of padding. With 4-byte pointers the sum is 12 and the build stops here. A new
// one-byte field fits into the tail padding and leaves the size unchanged.
static_assert(sizeof(DdvRow) == 24);

// The aggregate rows come first, in type order, then the item rows in code order.
inline constexpr DdvRow DDV_Vocabulary[] = {
    // code                        name                              kind              front end   back end
    {DdifAggRoot,                    "DdifAggRoot",                    DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggDescriptor,              "DdifAggDescriptor",              DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggHeader,                  "DdifAggHeader",                  DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggSegment,                 "DdifAggSegment",                 DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggText,                    "DdifAggText",                    DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggCharSetText,             "DdifAggCharSetText",             DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggHardDirective,           "DdifAggHardDirective",           DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggSoftDirective,           "DdifAggSoftDirective",           DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggComputedContent,         "DdifAggComputedContent",         DdvAggregate,     DdvNoWrite, DdvReads},
    {DdifAggPrivate,                 "DdifAggPrivate",                 DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggGalley,                  "DdifAggGalley",                  DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggEndOfSegment,            "DdifAggEndOfSegment",            DdvTypeOnly,      DdvWrites,  DdvReads},
    {DdifAggExternalRef,             "DdifAggExternalRef",             DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggOutline,                 "DdifAggOutline",                 DdvAggregate,     DdvWrites,  DdvNoRead},
    {DdifAggSegmentAttributes,       "DdifAggSegmentAttributes",       DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggComputedAttribute,       "DdifAggComputedAttribute",       DdvAggregate,     DdvNoWrite, DdvReads},
    {DdifAggFontDefinition,          "DdifAggFontDefinition",          DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggVariableDefinition,      "DdifAggVariableDefinition",      DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggTypeDefinition,          "DdifAggTypeDefinition",          DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggNumberFormat,            "DdifAggNumberFormat",            DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggLayoutHolder,            "DdifAggLayoutHolder",            DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggLayoutArrays,            "DdifAggLayoutArrays",            DdvAggregate,     DdvNoWrite, DdvReads},
    {DdifAggAlignment,               "DdifAggAlignment",               DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggParagraphFormat,         "DdifAggParagraphFormat",         DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggMargins,                 "DdifAggMargins",                 DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggPageLayout,              "DdifAggPageLayout",              DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggPageGeometry,            "DdifAggPageGeometry",            DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggPageLayoutEntry,         "DdifAggPageLayoutEntry",         DdvAggregate,     DdvWrites,  DdvReads},
    {DdifAggTabStop,                 "DdifAggTabStop",                 DdvAggregate,     DdvWrites,  DdvReads},
    {DdifItemAggregateType,          "DdifItemAggregateType",          DdvUnsigned,      DdvNoWrite, DdvReads},
    {DdifItemDescriptorFirstNumber,  "DdifItemDescriptorFirstNumber",  DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemDescriptorSecondNumber, "DdifItemDescriptorSecondNumber", DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemDescriptorFormatTag,    "DdifItemDescriptorFormatTag",    DdvText,          DdvWrites,  DdvReads},
    {DdifItemDescriptorProductText,  "DdifItemDescriptorProductText",  DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemHeaderPrivate,          "DdifItemHeaderPrivate",          DdvPrivateList,   DdvWrites,  DdvNoRead},
    {DdifItemHeaderInfo2,            "DdifItemHeaderInfo2",            DdvTextArrayInfo, DdvWrites,  DdvReads},
    {DdifItemHeaderInfo3,            "DdifItemHeaderInfo3",            DdvTextArrayInfo, DdvWrites,  DdvReads},
    {DdifItemHeaderInfo4,            "DdifItemHeaderInfo4",            DdvTextArrayInfo, DdvWrites,  DdvNoRead},
    {DdifItemHeaderDate,             "DdifItemHeaderDate",             DdvText,          DdvWrites,  DdvReads},
    {DdifItemHeaderExternalRefs,     "DdifItemHeaderExternalRefs",     DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemHeaderLanguageCodes,    "DdifItemHeaderLanguageCodes",    DdvUnsignedArray, DdvWrites,  DdvNoRead},
    {DdifItemHeaderLanguages,        "DdifItemHeaderLanguages",        DdvTextArrayInfo, DdvWrites,  DdvReads},
    {DdifItemHeaderExternalRefCount, "DdifItemHeaderExternalRefCount", DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegmentId,              "DdifItemSegmentId",              DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegmentTypeName,        "DdifItemSegmentTypeName",        DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegmentAttributes,      "DdifItemSegmentAttributes",      DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemSegmentLayout,          "DdifItemSegmentLayout",          DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemSegmentItem6,           "DdifItemSegmentItem6",           DdvHandle,        DdvNoWrite, DdvReads},
    {DdifItemSegmentContent,         "DdifItemSegmentContent",         DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemTextContent,            "DdifItemTextContent",            DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemCharSetTextContent,     "DdifItemCharSetTextContent",     DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemHardDirectiveCode,      "DdifItemHardDirectiveCode",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSoftDirectiveCode,      "DdifItemSoftDirectiveCode",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemComputedName,           "DdifItemComputedName",           DdvText,          DdvNoWrite, DdvReads},
    {DdifItemPrivateName,            "DdifItemPrivateName",            DdvText,          DdvWrites,  DdvReads},
    {DdifItemPrivateKind,            "DdifItemPrivateKind",            DdvInt,           DdvWrites,  DdvReads},
    {DdifItemPrivateValue,           "DdifItemPrivateValue",           DdvPrivateValue,  DdvWrites,  DdvReads},
    {DdifItemPrivateReference,       "DdifItemPrivateReference",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyName,             "DdifItemGalleyName",             DdvText,          DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure2,         "DdifItemGalleyMeasure2",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure3,         "DdifItemGalleyMeasure3",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure4,         "DdifItemGalleyMeasure4",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure5,         "DdifItemGalleyMeasure5",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure6,         "DdifItemGalleyMeasure6",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure7,         "DdifItemGalleyMeasure7",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure8,         "DdifItemGalleyMeasure8",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyMeasure9,         "DdifItemGalleyMeasure9",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyValue11,          "DdifItemGalleyValue11",          DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemGalleyFlows,            "DdifItemGalleyFlows",            DdvTextArray,     DdvWrites,  DdvNoRead},
    {DdifItemGalleyKind,             "DdifItemGalleyKind",             DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemGalleyNext,             "DdifItemGalleyNext",             DdvText,          DdvWrites,  DdvReads},
    {DdifItemExternalRefData,        "DdifItemExternalRefData",        DdvIntList,       DdvWrites,  DdvNoRead},
    {DdifItemExternalRefFormats,     "DdifItemExternalRefFormats",     DdvTextArrayInfo, DdvWrites,  DdvReads},
    {DdifItemExternalRefName,        "DdifItemExternalRefName",        DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemExternalRefLabel,       "DdifItemExternalRefLabel",       DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemExternalRefFlag,        "DdifItemExternalRefFlag",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemOutlineKind,            "DdifItemOutlineKind",            DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemOutlineFirst,           "DdifItemOutlineFirst",           DdvUnsignedArray, DdvWrites,  DdvNoRead},
    {DdifItemOutlineSecond,          "DdifItemOutlineSecond",          DdvUnsignedArray, DdvWrites,  DdvNoRead},
    {DdifItemSegAttrPrivate,         "DdifItemSegAttrPrivate",         DdvPrivateList,   DdvWrites,  DdvReads},
    {DdifItemSegAttrFlows,           "DdifItemSegAttrFlows",           DdvTextArray,     DdvWrites,  DdvNoRead},
    {DdifItemSegAttrClass,           "DdifItemSegAttrClass",           DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemSegAttrTypes,           "DdifItemSegAttrTypes",           DdvTextInfo,      DdvWrites,  DdvReads},
    {DdifItemSegAttrVariables,       "DdifItemSegAttrVariables",       DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemSegAttrContentKind,     "DdifItemSegAttrContentKind",     DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrContentValue,    "DdifItemSegAttrContentValue",    DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrVariableRef,     "DdifItemSegAttrVariableRef",     DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegAttrLabelRef,        "DdifItemSegAttrLabelRef",        DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegAttrLabelRef2,       "DdifItemSegAttrLabelRef2",       DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegAttrFieldName,       "DdifItemSegAttrFieldName",       DdvText,          DdvWrites,  DdvReads},
    {DdifItemSegAttrFieldArgs,       "DdifItemSegAttrFieldArgs",       DdvPrivateList,   DdvWrites,  DdvReads},
    {DdifItemSegAttrLanguage,        "DdifItemSegAttrLanguage",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrUnits,           "DdifItemSegAttrUnits",           DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrUnitName,        "DdifItemSegAttrUnitName",        DdvTextInfo,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFormatKind,      "DdifItemSegAttrFormatKind",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrAlignment,       "DdifItemSegAttrAlignment",       DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemSegAttrParagraph,       "DdifItemSegAttrParagraph",       DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemSegAttrMinFontSize,     "DdifItemSegAttrMinFontSize",     DdvInt,           DdvNoWrite, DdvReads},
    {DdifItemSegAttrMaxFontSize,     "DdifItemSegAttrMaxFontSize",     DdvInt,           DdvNoWrite, DdvReads},
    {DdifItemSegAttrFontSizeKind,    "DdifItemSegAttrFontSizeKind",    DdvInt,           DdvWrites,  DdvReads},
    {DdifItemSegAttrFontSize,        "DdifItemSegAttrFontSize",        DdvInt,           DdvWrites,  DdvReads},
    {DdifItemSegAttrListFormat,      "DdifItemSegAttrListFormat",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrFonts,           "DdifItemSegAttrFonts",           DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemSegAttrComputed,        "DdifItemSegAttrComputed",        DdvHandle,        DdvNoWrite, DdvReads},
    {DdifItemSegAttrTypeDefs,        "DdifItemSegAttrTypeDefs",        DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemSegAttrFont,            "DdifItemSegAttrFont",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrRenditions,      "DdifItemSegAttrRenditions",      DdvUnsignedArray, DdvWrites,  DdvReads},
    {DdifItemSegAttrMeasure51,       "DdifItemSegAttrMeasure51",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrMeasure52,       "DdifItemSegAttrMeasure52",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrSeparators,      "DdifItemSegAttrSeparators",      DdvTextArrayInfo, DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame63,         "DdifItemSegAttrFrame63",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame64,         "DdifItemSegAttrFrame64",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame65,         "DdifItemSegAttrFrame65",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame68,         "DdifItemSegAttrFrame68",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame69,         "DdifItemSegAttrFrame69",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame70,         "DdifItemSegAttrFrame70",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame73,         "DdifItemSegAttrFrame73",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame76,         "DdifItemSegAttrFrame76",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrMargins,         "DdifItemSegAttrMargins",         DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemSegAttrFrame100,        "DdifItemSegAttrFrame100",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrGeometry1,       "DdifItemSegAttrGeometry1",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry2,       "DdifItemSegAttrGeometry2",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry3,       "DdifItemSegAttrGeometry3",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry4,       "DdifItemSegAttrGeometry4",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry5,       "DdifItemSegAttrGeometry5",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry6,       "DdifItemSegAttrGeometry6",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry7,       "DdifItemSegAttrGeometry7",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrGeometry8,       "DdifItemSegAttrGeometry8",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemSegAttrOutline,         "DdifItemSegAttrOutline",         DdvHandle,        DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame111,        "DdifItemSegAttrFrame111",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame112,        "DdifItemSegAttrFrame112",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame113,        "DdifItemSegAttrFrame113",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame114,        "DdifItemSegAttrFrame114",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame115,        "DdifItemSegAttrFrame115",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame116,        "DdifItemSegAttrFrame116",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame117,        "DdifItemSegAttrFrame117",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame118,        "DdifItemSegAttrFrame118",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrFrame119,        "DdifItemSegAttrFrame119",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrTable133,        "DdifItemSegAttrTable133",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrTable134,        "DdifItemSegAttrTable134",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrTable135,        "DdifItemSegAttrTable135",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemSegAttrTable136,        "DdifItemSegAttrTable136",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemComputedText,           "DdifItemComputedText",           DdvText,          DdvNoWrite, DdvReads},
    {DdifItemComputedAttr,           "DdifItemComputedAttr",           DdvHandle,        DdvNoWrite, DdvReads},
    {DdifItemFontId,                 "DdifItemFontId",                 DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemFontName,               "DdifItemFontName",               DdvText,          DdvWrites,  DdvReads},
    {DdifItemVariableName,           "DdifItemVariableName",           DdvText,          DdvWrites,  DdvReads},
    {DdifItemVariableKind,           "DdifItemVariableKind",           DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemVariableValueKind,      "DdifItemVariableValueKind",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemVariableValue,          "DdifItemVariableValue",          DdvUnsignedOrText, DdvWrites,  DdvReads},
    {DdifItemVariableValue5,         "DdifItemVariableValue5",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemVariableValue6,         "DdifItemVariableValue6",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemVariableFormat,         "DdifItemVariableFormat",         DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemVariableValue8,         "DdifItemVariableValue8",         DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemVariablePartKinds,      "DdifItemVariablePartKinds",      DdvUnsignedArray, DdvWrites,  DdvReads},
    {DdifItemVariableParts,          "DdifItemVariableParts",          DdvTextArrayInfo, DdvWrites,  DdvReads},
    {DdifItemTypeName,               "DdifItemTypeName",               DdvText,          DdvWrites,  DdvReads},
    {DdifItemTypeParent,             "DdifItemTypeParent",             DdvText,          DdvNoWrite, DdvReads},
    {DdifItemTypeAttributes,         "DdifItemTypeAttributes",         DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemTypePrivate,            "DdifItemTypePrivate",            DdvPrivateList,   DdvWrites,  DdvReads},
    {DdifItemNumberFormatBase,       "DdifItemNumberFormatBase",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemNumberFormatStyle,      "DdifItemNumberFormatStyle",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemLayoutPage,             "DdifItemLayoutPage",             DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemLayoutArray1,           "DdifItemLayoutArray1",           DdvUnsignedArray, DdvNoWrite, DdvReads},
    {DdifItemLayoutArray2,           "DdifItemLayoutArray2",           DdvHandleArray,   DdvNoWrite, DdvReads},
    {DdifItemAlignmentMode,          "DdifItemAlignmentMode",          DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemAlignmentValue2,        "DdifItemAlignmentValue2",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemAlignmentValue3,        "DdifItemAlignmentValue3",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemAlignmentValue4,        "DdifItemAlignmentValue4",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemAlignmentValue5,        "DdifItemAlignmentValue5",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemAlignmentValue6,        "DdifItemAlignmentValue6",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphName,          "DdifItemParagraphName",          DdvText,          DdvWrites,  DdvReads},
    {DdifItemParagraphValue3,        "DdifItemParagraphValue3",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemParagraphValue4,        "DdifItemParagraphValue4",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphValue5,        "DdifItemParagraphValue5",        DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemParagraphKind6,         "DdifItemParagraphKind6",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure7,      "DdifItemParagraphMeasure7",      DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphKind8,         "DdifItemParagraphKind8",         DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure9,      "DdifItemParagraphMeasure9",      DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphKind10,        "DdifItemParagraphKind10",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure11,     "DdifItemParagraphMeasure11",     DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphKind12,        "DdifItemParagraphKind12",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure13,     "DdifItemParagraphMeasure13",     DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphKind14,        "DdifItemParagraphKind14",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure15,     "DdifItemParagraphMeasure15",     DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure16,     "DdifItemParagraphMeasure16",     DdvInt,           DdvNoWrite, DdvReads},
    {DdifItemParagraphMeasure17,     "DdifItemParagraphMeasure17",     DdvInt,           DdvNoWrite, DdvReads},
    {DdifItemParagraphKind18,        "DdifItemParagraphKind18",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemParagraphMeasure19,     "DdifItemParagraphMeasure19",     DdvInt,           DdvWrites,  DdvReads},
    {DdifItemParagraphTabs,          "DdifItemParagraphTabs",          DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemMarginKind1,            "DdifItemMarginKind1",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMargin1,                "DdifItemMargin1",                DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMarginKind2,            "DdifItemMarginKind2",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMargin2,                "DdifItemMargin2",                DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMarginKind3,            "DdifItemMarginKind3",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMargin3,                "DdifItemMargin3",                DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMarginKind4,            "DdifItemMarginKind4",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemMargin4,                "DdifItemMargin4",                DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageLayoutName,         "DdifItemPageLayoutName",         DdvText,          DdvWrites,  DdvReads},
    {DdifItemPageLayoutPrivate,      "DdifItemPageLayoutPrivate",      DdvPrivateList,   DdvWrites,  DdvReads},
    {DdifItemPageLayoutValue3,       "DdifItemPageLayoutValue3",       DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageLayoutEntries,      "DdifItemPageLayoutEntries",      DdvHandleList,    DdvWrites,  DdvReads},
    {DdifItemPageGeometryName,       "DdifItemPageGeometryName",       DdvText,          DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryKind2,      "DdifItemPageGeometryKind2",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageWidth,              "DdifItemPageWidth",              DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageGeometryValue4,     "DdifItemPageGeometryValue4",     DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue5,     "DdifItemPageGeometryValue5",     DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue6,     "DdifItemPageGeometryValue6",     DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue7,     "DdifItemPageGeometryValue7",     DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryKind8,      "DdifItemPageGeometryKind8",      DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageHeight,             "DdifItemPageHeight",             DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageGeometryValue10,    "DdifItemPageGeometryValue10",    DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue11,    "DdifItemPageGeometryValue11",    DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue12,    "DdifItemPageGeometryValue12",    DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue13,    "DdifItemPageGeometryValue13",    DdvUnsigned,      DdvWrites,  DdvNoRead},
    {DdifItemPageGeometryValue14,    "DdifItemPageGeometryValue14",    DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageGeometryText15,     "DdifItemPageGeometryText15",     DdvText,          DdvNoWrite, DdvReads},
    {DdifItemPageGeometryContent,    "DdifItemPageGeometryContent",    DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemPageEntrySide,          "DdifItemPageEntrySide",          DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageEntryValue2,        "DdifItemPageEntryValue2",        DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemPageEntryGeometry,      "DdifItemPageEntryGeometry",      DdvHandle,        DdvWrites,  DdvReads},
    {DdifItemTabKind,                "DdifItemTabKind",                DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemTabPosition,            "DdifItemTabPosition",            DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemTabAlignment,           "DdifItemTabAlignment",           DdvUnsigned,      DdvWrites,  DdvReads},
    {DdifItemTabLeader,              "DdifItemTabLeader",              DdvTextInfo,      DdvWrites,  DdvReads},
};

// The count follows the table by itself when rows are added. It is 225 now, 29 aggregate rows and
// 196 item rows.
inline constexpr size_t DdvRowCount = sizeof DDV_Vocabulary / sizeof DDV_Vocabulary[0];

// Both kinds have to count. End of segment stands at index 11, and if only DdvAggregate were
// accepted, the count of aggregate rows would stop there and the types after it would fall into
// the item part.
static constexpr bool ddvIsAggregateRow(const DdvRow& row) {
  return row.kind == DdvAggregate || row.kind == DdvTypeOnly;
}

// Number of aggregate rows: the item rows start there.
inline constexpr size_t DdvAggregateRows = [] {
  // The count runs from the front and stops at the first item row. The bound is tested before the
  // row is read, so a table made up of aggregate rows alone would not be read past its end. The
  // lambda runs at compile time, because the variable is constexpr.
  size_t n = 0;
  while (n < DdvRowCount && ddvIsAggregateRow(DDV_Vocabulary[n])) ++n;
  // The result is both a count and an index: 29 aggregate rows fill the indexes 0 to 28, and the
  // first item row is at 29.
  return n;
}();

// Both parts are sorted, so lookups can halve; every item belongs to a listed type (0x0002 aside).
static constexpr bool ddvTableIsSound() {
  // The count above stopped at the first item row, so an aggregate row placed later would be
  // missed by it. This loop finds such a row and rejects the table, because a type lookup would
  // never reach it.
  for (size_t i = DdvAggregateRows; i < DdvRowCount; ++i)
    if (ddvIsAggregateRow(DDV_Vocabulary[i])) return false;
  // Neighbours are compared, hence the start at 1. Equal codes fail as well, so each part is free
  // of duplicates. The step into the item part is left out, because there the code drops from 0x2D
  // to 0x0002.
  for (size_t i = 1; i < DdvRowCount; ++i)
    if (i != DdvAggregateRows && DDV_Vocabulary[i - 1].code >= DDV_Vocabulary[i].code) return false;
  // The last pass is over the items alone and ties each to a type of the first part. It catches a
  // mistyped high byte that still happens to keep the codes in order.
  for (size_t i = DdvAggregateRows; i < DdvRowCount; ++i) {
    // The shift is done without a mask, unlike in DDV_F_ItemType. A code above 0xFFFF therefore
    // gives a type above 0xFF, matches no aggregate row and fails the check. For 0x1A02 the result
    // is 0x1A.
    uint32_t type = DDV_Vocabulary[i].code >> 8;
    // This code would give type 0, for which there is no row, and would fail without the
    // exception.
    if (DDV_Vocabulary[i].code == DdifItemAggregateType) continue;
    // The flag is set up anew for each item, so a match found for one item cannot cover for the
    // next.
    bool known = false;
    // A plain scan is enough here, as the work is done at compile time. It also does not rely on
    // the order of the rows, unlike ddvSearch.
    for (size_t a = 0; a < DdvAggregateRows; ++a)
      if (DDV_Vocabulary[a].code == type) known = true;
    // One item without a listed type makes the whole table unsound, so the answer is given at
    // once.
    if (!known) return false;
  }
  // This is reached when the parts are not mixed, both are strictly ascending and each item but
  // 0x0002 has a listed type. The lookups rely on the first two of these.
  return true;
}
// The counts are fixed on purpose of comparison: adding or removing a row stops the build until
// the number here is changed too. One more item, for example, needs 197. A lookup finds rows and
// not enum constants, so a new constant needs its row as well.
static_assert(DdvAggregateRows == 29 && DdvRowCount - DdvAggregateRows == 196);
// With this the order of the rows is a condition for compiling, and the lookups need no check at
// run time.
static_assert(ddvTableIsSound());

// The range is half open, with low included and high excluded, and must be sorted by code. For
// type 0x14 in the range 0 to 29 it looks at index 14 (0x18), then 7 (0x08), then 11 (0x14) and
// returns that row. The result points into the table itself, so it stays valid and is not to be
// freed.
static constexpr const DdvRow* ddvSearch(size_t low, size_t high, uint32_t code) {
  // The range shrinks with each pass, because low moves past mid or high moves down to it. An
  // empty range ends the loop at once. For the unlisted type 0x16, low and high meet at index 13.
  while (low < high) {
    // Taking half of the distance avoids the sum of low and high, which could overflow for large
    // indexes. The result stays below high, so the row can be read.
    size_t mid = low + (high - low) / 2;
    if (DDV_Vocabulary[mid].code == code) return &DDV_Vocabulary[mid];
    // A row with a smaller code is ruled out together with those before it, so low goes to mid +
    // 1. Setting it to mid could repeat the same step forever when two neighbours are left.
    if (DDV_Vocabulary[mid].code < code)
      low = mid + 1;
    else
      high = mid;
  }
  // Null is the normal answer for an unlisted code, so callers have to test for it before they use
  // the row.
  return nullptr;
}

// The row of an aggregate type, or null when the vocabulary does not know it.
constexpr const DdvRow* DDV_F_Aggregate(uint32_t type) { return ddvSearch(0, DdvAggregateRows, type); }
// The row of an item code, or null.
constexpr const DdvRow* DDV_F_Item(uint32_t code) { return ddvSearch(DdvAggregateRows, DdvRowCount, code); }
// Aggregate type whose items an item code belongs to.
constexpr uint16_t DDV_F_ItemType(uint32_t code) { return static_cast<uint16_t>((code & 0xFFFF) >> 8); }

// Kinds of a private attribute (item 0x1202).
enum DdifPrivateKind : int32_t {
  // This kind and the following ones are stored as numbers in the documents, so the values must
  // not be renumbered. Zero is a real kind, so a kind of 0 cannot stand for a missing one.
  DdifPrivateBoolean = 0,
  DdifPrivateInteger = 1,
  DdifPrivateString = 2,
  // The numbers are not contiguous, as 3 is not listed. A reader that uses the kind as an array
  // index or in a switch needs a path for that value.
  DdifPrivateReference = 4,
  DdifPrivateNested = 5,
};

// Codes of a hard directive (item 0x0701).
enum DdifHardDirective : uint32_t {
  // Hard and soft directives are numbered separately: 2 is a line break in both, while 6 is listed
  // for the soft ones only. The aggregate type, 0x07 or 0x08, has to be known before the code is
  // interpreted.
  DdifHardPageBreak = 1,       // page or column break
  DdifHardLineBreak = 2,
  DdifHardTab = 4,
  DdifHardSpace = 5,           // non-breaking space
  DdifHardOptionalHyphen = 7,
  // The code cannot be calculated from the break's number. 7011 becomes 11 here, but 7009 becomes
  // 6 in the soft list and not 9, so each break needs its own mapping.
  DdifHardBreak7011 = 11,      // what the tree's break 7011 stands for
};

// Codes of a soft directive (item 0x0801).
enum DdifSoftDirective : uint32_t {
  // The number equals DdifHardLineBreak, but it goes into item 0x0801 of a soft directive. Written
  // to 0x0701 it would turn into a hard break.
  DdifSoftLineBreak = 2,
  DdifSoftBreak7009 = 6,       // what the tree's break 7009 stands for
};

// Renditions of a segment's text (item 0x1832): the select-graphic-rendition numbers of ECMA-48.
enum DdifRendition : uint32_t {
  // The values are codes and not bits, so they cannot be joined with a bitwise or: 1 | 2 would be
  // 3, which is italic. Combinations use several array elements.
  DdifRendNormal = 0,
  DdifRendBold = 1,
  DdifRendFaint = 2,
  DdifRendItalic = 3,
  DdifRendUnderline = 4,
  DdifRendSlowBlink = 5,
  DdifRendFastBlink = 6,
  DdifRendReverse = 7,
  DdifRendConcealed = 8,
  DdifRendCrossedOut = 9,
  // The numbers jump from 9 to 21 and later from 21 to 51 and from 53 to 60. Range checks against
  // the first and last value would let unlisted numbers through.
  DdifRendDoubleUnderline = 21,
  DdifRendFramed = 51,
  DdifRendEncircled = 52,
  DdifRendOverlined = 53,
  DdifRendIdeoUnderline = 60,
  DdifRendIdeoDoubleUnderline = 61,
  DdifRendIdeoOverline = 62,
  DdifRendIdeoDoubleOverline = 63,
  DdifRendIdeoStress = 64,
};

// Value kinds of a variable's initial value (item 0x1E03).
enum : uint32_t { DdifVariableValueText = 0, DdifVariableValueNumber = 1 };

// Character sets of text aggregates: set 1 goes to type 5, every other set to type 6; a back end
// reads set 37 with a few typographic bytes of its own (the bullet, curly quotes and dashes).
enum : uint32_t { DdifCharSetStandard = 1, DdifCharSetSymbol = 33, DdifCharSetTypographic = 37 };

// Places in the header's item 0x0303: the reader's name, the format's name, the operator, the author.
enum : uint16_t { DdifInfoParser = 0, DdifInfoFormat = 1, DdifInfoOperator = 2, DdifInfoAuthor = 3, DdifInfoCount = 4 };

// Processing options a back end hands the toolkit when it creates its root aggregate.
enum : uint16_t { RootOptionOne = 0x0001, RootOption0A04 = 0x0A04 };

// Private attribute names.
inline constexpr char DdifPrivWrite_DD_2S[] = "Write$DD_2S";
// The array holds 12 characters and the terminating zero, so its sizeof is 13. Item 0x1201 takes
// the name without the zero, which makes the length to pass 12.
inline constexpr char DdifPrivWrite_DD_2LF[] = "Write$DD_2LF";
inline constexpr char DdifPrivWrite_FN_NSC[] = "Write$FN_NSC";
inline constexpr char DdifPrivWrite_FN_PGF[] = "Write$FN_PGF";
inline constexpr char DdifPrivWrite_FN_NSTY[] = "Write$FN_NSTY";
inline constexpr char DdifPrivWrite_TR_DH[] = "Write$TR_DH";
inline constexpr char DdifPrivWrite_TR_TYP[] = "Write$TR_TYP";
inline constexpr char DdifPrivPresent_IsCell[] = "Present$IsCell";
inline constexpr char DdifPrivPresent_BaseH[] = "Present$BaseH";
inline constexpr char DdifPrivPresent_BaseW[] = "Present$BaseW";
inline constexpr char DdifPrivPresent_CFlag[] = "Present$CFlag";
inline constexpr char DdifPrivPresent_RowNum[] = "Present$RowNum";
// The part before the dollar sign belongs to the name. A comparison has to cover the whole text,
// as endings can repeat between prefixes.
inline constexpr char DdifPrivVNDR_CE_TRT[] = "VNDR$CE_TRT";
inline constexpr char DdifPrivVNDR_CE_BRT[] = "VNDR$CE_BRT";
inline constexpr char DdifPrivVNDR_CE_LRT[] = "VNDR$CE_LRT";
inline constexpr char DdifPrivVNDR_CE_RRT[] = "VNDR$CE_RRT";
inline constexpr char DdifPrivVNDR_CE_FRM[] = "VNDR$CE_FRM";
inline constexpr char DdifPrivPresent_StartRow[] = "Present$StartRow";
inline constexpr char DdifPrivPresent_StartCol[] = "Present$StartCol";
inline constexpr char DdifPrivPresent_EndCol[] = "Present$EndCol";
// IsCell is the beginning of IsCellJoin, and IsTable is the beginning of IsTableJoin. A comparison
// limited to the shorter length would take the join names for the plain ones.
inline constexpr char DdifPrivPresent_IsCellJoin[] = "Present$IsCellJoin";
inline constexpr char DdifPrivPresent_IsTableJoin[] = "Present$IsTableJoin";
inline constexpr char DdifPrivPresent_IsTable[] = "Present$IsTable";
inline constexpr char DdifPrivPresent_Vspace[] = "Present$Vspace";
inline constexpr char DdifPrivPresent_Hspace[] = "Present$Hspace";
inline constexpr char DdifPrivPresent_Nrows[] = "Present$Nrows";
inline constexpr char DdifPrivPresent_Ncols[] = "Present$Ncols";
inline constexpr char DdifPrivPresent_TFlag[] = "Present$TFlag";
inline constexpr char DdifPrivPresent_PadW[] = "Present$PadW";
inline constexpr char DdifPrivPresent_PadH[] = "Present$PadH";
inline constexpr char DdifPrivPresent_RuleCode[] = "Present$RuleCode";
inline constexpr char DdifPrivPresent_Fill[] = "Present$Fill";
inline constexpr char DdifPrivPresent_Align[] = "Present$Align";
inline constexpr char DdifPrivPresent_Indent[] = "Present$Indent";
inline constexpr char DdifPrivPresent_SpAbove[] = "Present$SpAbove";
inline constexpr char DdifPrivPresent_SpBelow[] = "Present$SpBelow";
inline constexpr char DdifPrivVNDR_PG_NOBREAK[] = "VNDR$PG_NOBREAK";
inline constexpr char DdifPrivVNDR_PG_NXT[] = "VNDR$PG_NXT";
// This differs from the name above in its prefix alone. Both end in PG_NXT but are separate
// attributes, so a writer and a reader have to use the same one of the two.
inline constexpr char DdifPrivWrite_PG_NXT[] = "Write$PG_NXT";
inline constexpr char DdifPrivWrite_PG_MG[] = "Write$PG_MG";
inline constexpr char DdifPrivWrite_PG_FMT[] = "Write$PG_FMT";
inline constexpr char DdifPrivWrite_PG_NSTY[] = "Write$PG_NSTY";
inline constexpr char DdifPrivWrite_PG_FR[] = "Write$PG_FR";
// From here on the names begin with the dollar sign and have no word in front of it. Code that
// splits a name at the dollar sign gets an empty first part for them.
inline constexpr char DdifPriv_INPUT[] = "$INPUT";
inline constexpr char DdifPriv_REFTYPE[] = "$REFTYPE";
inline constexpr char DdifPriv_WIDTH[] = "$WIDTH";
inline constexpr char DdifPriv_HEIGHT[] = "$HEIGHT";
inline constexpr char DdifPriv_FORMAT[] = "$FORMAT";
inline constexpr char DdifPriv_TIMESTAMP[] = "$TIMESTAMP";
inline constexpr char DdifPriv_KEEP_SIZE[] = "$KEEP_SIZE";
inline constexpr char DdifPriv_NO_FILE[] = "$NO_FILE";
inline constexpr char DdifPriv_ITEM[] = "$ITEM";
inline constexpr char DdifPriv_SORT[] = "$SORT";
inline constexpr char DdifPriv_SEE[] = "$SEE";
inline constexpr char DdifPriv_SHOPAG[] = "$SHOPAG";
// This is also the beginning of the next two names, $HLPAG and $HLSEE, so it has to be compared in
// full length.
inline constexpr char DdifPriv_HL[] = "$HL";
inline constexpr char DdifPriv_HLPAG[] = "$HLPAG";
inline constexpr char DdifPriv_HLSEE[] = "$HLSEE";
inline constexpr char DdifPriv_SUPITEM[] = "$SUPITEM";
inline constexpr char DdifPriv_SUPSORT[] = "$SUPSORT";

// Names and name patterns the front ends generate, and those only the back ends know.
inline constexpr char DdifNameParagraphKind[] = "$P";
// These short names are told apart by few characters. $F is the beginning of $FLOW and $FN, and $T
// is the beginning of $TBL and $TTL.LBL, so a prefix test is not enough.
inline constexpr char DdifNameFrameKind[] = "$F";
inline constexpr char DdifNameGalleyKind[] = "$G";
inline constexpr char DdifNameTableKind[] = "$TBL";
inline constexpr char DdifNameLink[] = "$LINK";
inline constexpr char DdifNameFlowKind[] = "$FLOW";
// The pattern takes an unsigned long, so a uint32_t value has to be cast before it is passed to a
// variadic function. The value 2 gives $S.2.
inline constexpr char DdifPatternTitleTypeKind[] = "$S.%lu";
inline constexpr char DdifNameFootnote[] = "$FN";
inline constexpr char DdifNameLabel[] = "$LBL";
// The value 3 gives $TTL.hd.3. The scan pattern $TTL.hd.%ld further down has the same fixed part
// and reads the number back, so the two have to be changed together.
inline constexpr char DdifPatternTitleType[] = "$TTL.hd.%lu";
inline constexpr char DdifNameSelectPage[] = "$SELECT_PAGE";
inline constexpr char DdifNameNoSelectPage[] = "$NOSELECT_PAGE";
inline constexpr char DdifNameClassText[] = "$T";
inline constexpr char DdifNameClass2D[] = "$2D";
inline constexpr char DdifNameClassImage[] = "$I";
inline constexpr char DdifNameFlowBody[] = "$DB";
inline constexpr char DdifNameFlowMarked[] = "$RL";
inline constexpr char DdifNameFlowHeader[] = "$HDR";
inline constexpr char DdifNameFlowFooter[] = "$FTR";
inline constexpr char DdifNamePage[] = "$PG";
// The four numbered styles extend $PG by a dot and two letters. Testing for $PG as a prefix first
// would match all of them and lose the style.
inline constexpr char DdifNamePageUpperRoman[] = "$PG.ru";
inline constexpr char DdifNamePageLowerRoman[] = "$PG.rl";
inline constexpr char DdifNamePageUpperAlpha[] = "$PG.au";
inline constexpr char DdifNamePageLowerAlpha[] = "$PG.al";
inline constexpr char DdifNameTitleLabel[] = "$TTL.LBL";
// This equals what the pattern $TTL.LBL%lu gives for 1. The name above it has no number at all, so
// the two are different texts.
inline constexpr char DdifNameTitleLabel1[] = "$TTL.LBL1";
inline constexpr char DdifNameTitleName[] = "$TTL.NAM";
inline constexpr char DdifNameTitleName1[] = "$TTL.NAM1";
inline constexpr char DdifPatternTitleLabel[] = "$TTL.LBL%lu";
// The value 2 gives $TTL.NAM2. No dot stands before the number, unlike in $TTL.hd.%lu, so the scan
// patterns with their second dot do not match these names.
inline constexpr char DdifPatternTitleName[] = "$TTL.NAM%lu";
inline constexpr char DdifNameTitlePage[] = "$TTL.PG";
inline constexpr char DdifNameFootnoteLabel[] = "$FN.LBL";
inline constexpr char DdifNameFootnotePage[] = "$FN.PG";
// This is the text that $TTL.hd.%lu gives for 0, so the number 0 is taken by the main flow and
// other uses of that pattern have to start above it.
inline constexpr char DdifNameMainFlowVariable[] = "$TTL.hd.0";
inline constexpr char DdifPatternTitleVariable[] = "S%lu";
inline constexpr char DdifNameFootnoteId[] = "FN$Vndr$";
// The number follows the text directly: Flow and 2 give Flow2. The first argument must end in a
// zero, and the buffer needs room for the text, up to 20 digits where long has 64 bits, and the
// zero.
inline constexpr char DdifPatternNumbered[] = "%s%lu";
inline constexpr char DdifNameTitle[] = "VNDRtitle";
// The same arguments as for the numbered pattern, but with a dot between them, so VNDRtitle and 2
// give VNDRtitle.2. The dot keeps a name that itself ends in a digit distinct from its number.
inline constexpr char DdifPatternDotted[] = "%s.%lu";
inline constexpr char DdifNameTextBlock[] = "VNDRtextblock";
inline constexpr char DdifNameFootnoteType[] = "VNDRfootnote";
inline constexpr char DdifNameFlow[] = "Flow";
// This has no dollar sign and is therefore a different text from $LBL above.
inline constexpr char DdifNameLabelType[] = "LBL";
inline constexpr char DdifNameFootnoteVars[] = "VNDR$FootNoteVars";
inline constexpr char DdifNameParText[] = "VNDR$ParText";
inline constexpr char DdifNameParFooter[] = "VNDR$ParFooter";
inline constexpr char DdifNameParHeader[] = "VNDR$ParHeader";
inline constexpr char DdifNameParFootnote[] = "VNDR$ParFootnote";
inline constexpr char DdifNameParIndexEntry[] = "VNDR$ParIndexEntry";
inline constexpr char DdifNameParList[] = "VNDR$ParList";
inline constexpr char DdifNameParTable[] = "VNDR$ParTable";
inline constexpr char DdifNameParTitle[] = "VNDR$ParTitle";
// The number keeps the generated names apart, so it has to be different for each unnamed style.
// The value 4 gives VNDR$UnNamedStyle_4.
inline constexpr char DdifPatternUnnamedStyle[] = "VNDR$UnNamedStyle_%lu";
inline constexpr char DdifNamePageLayout[] = "VNDRpage";
inline constexpr char DdifNamePageDefault[] = "VNDRpage.default";
// This is the default page name with GLY$ in front. It is written out as a literal, so a change to
// VNDRpage.default has to be made here too.
inline constexpr char DdifNameGalleyDefault[] = "GLY$VNDRpage.default";
// The last argument is an int, whereas the other numbered patterns take a long type. VNDRpage,
// default and 1 give GLY$VNDRpage.default.1, which differs from the default galley's name by the
// number at the end.
inline constexpr char DdifPatternGalley[] = "GLY$%s.%s.%d";
inline constexpr char DdifNameStyleLabel[] = "$MDS";
inline constexpr char DdifNameStyleDocLabel[] = "$STYLE.doc";
// The doubled backslash is an escape, so the text in memory has a single one in front of chdate,
// which is an RTF control word for the date. The time variant below is built the same way.
inline constexpr char DdifNameRtfDate[] = "VNDR$RTF \\chdate";
inline constexpr char DdifNameRtfTime[] = "VNDR$RTF \\chtime";
inline constexpr char DdifNameFootnoteNumberPrefix[] = "$FN.S";
inline constexpr char DdifNameListEntry[] = "$LE";
// The number is signed here, so the argument is a long, and a negative one would keep its sign: -1
// gives L-1.
inline constexpr char DdifPatternListVariable[] = "L%ld";
inline constexpr char DdifNameRootSegment[] = "RootSegment";
// The leading space is part of the name. Trimming it or comparing without it would make the match
// fail.
inline constexpr char DdifNameHiddenBody[] = " Writer$hidden-body";
// The part between the dots is skipped without being stored, so the scan takes one pointer, to a
// long. It must hold at least one character. $TTL.hd.3 gives 3, while $TTL.LBL1 has no second dot
// and stores nothing. A caller should accept the number only when the scan returns 1.
inline constexpr char DdifPatternTitleScan[] = "$TTL.%*[^.].%ld";
// This is the narrow form of the pattern above: the middle part has to be hd. $TTL.hd.2 gives 2,
// and any other middle part stops the scan before the number.
inline constexpr char DdifPatternTitleValueScan[] = "$TTL.hd.%ld";
inline constexpr char DdifNameIndexItem[] = "$IDX_ITEM";
// The dollar sign makes this five bytes long and different from the plain format name DDIF below.
inline constexpr char DdifNameFormatTag[] = "DDIF$";
inline constexpr char DdifNameProduct[] = "Vandrelix";
// Both arguments are texts, so the version has to be passed as a string and not as a number.
// Passing an int for the second %s would make the formatter read it as an address.
inline constexpr char DdifPatternProduct[] = "%s V%s";
// A centipoint is a hundredth of a point, so a size of 12 points is 1200 in this unit.
inline constexpr char DdifNameUnits[] = "centipoints";
inline constexpr char DdifNameFormatDdif[] = "DDIF";
inline constexpr char DdifNameFormatPostScript[] = "PostScript";

