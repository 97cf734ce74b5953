// LIBCDA writer layer of the front end: every DDIF aggregate and item is made through these calls.
#pragma once
#include <cstdint>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "platform/cda/ddv.h"
#include "platform/cda/cda.h"

struct AttributeBlock;
struct PageRecord;
struct PageSetEntry;
struct StyleMapEntry;
struct TableGrid;
struct WindowRecord;

// One family of fonts; every (size class, style) of it gets one DDIF font id.
struct FontFamily {
  char* familyName;
  char* lookupName;  // what a document's font name is matched against
  int32_t minSize;   // size classes in tenths of a point; 0 = no limit
  int32_t maxSize;
  int32_t idBase;    // 10000 + 32 × position in the list
  uint32_t variants; // bit s: the font of slot s is defined
  uint8_t foundry;
  uint8_t normalFace;
  uint8_t boldFace;
  uint8_t italicFace;
  uint8_t boldItalicFace;
  uint8_t spacing;
  uint8_t registry;
  int16_t addedAtRunTime;  // names are owned copies
  FontFamily* cursor;      // first family only: the one found last
  FontFamily* next;
  FontFamily* previous;
};

// The front end's DDIF production context, one per conversion.
struct DdifBuilder {
  CnvContext* context;
  CdaHandle root;
  CdaHandle descriptor;
  CdaHandle header;
  CdaHandle rootSegment;
  CdaHandle lastTypeDef;      // anchor for inserting the next type definition
  CdaHandle lastPageLayout;
  CdaHandle lastSelectType;
  CdaHandle lastFontDef;
  CdaHandle current;          // what DDB_F_GETAGGR hands out next
  CdaHandle lastExternalRef;
  CdaHandle currentAttributes;
  CdaHandle lastVariable;
  CdaHandle currentAlignment;
  CdaHandle currentParagraph;
  uint32_t descriptorType;
  uint32_t headerType;
  uint32_t currentType;
  uint32_t currentItem;
  FontFamily* fontList;
  uint32_t defaultFont;
  uint16_t pageEntryCount;
  uint16_t externalRefCount;
  CdaStatus lastStatus;    // of the most recent toolkit call
  CdaStatus firstFailure;  // the first failing status of the conversion; ConvNormal (or 0) while none
  uint32_t footnoteCount;
  uint16_t renditionIndex;
  PageRecord* pageRecords;
  TableGrid* grids;
  uint16_t hyphenation;
  StyleMapEntry* styleMap;
  CdaHandle lastHeaderPrivate;  // last of the header's private list
};

extern const CmsMessage DDI__CdaError;
extern const CmsMessage DDI__SysMsg;

// The first failing status of the conversion, or ConvNormal when every call succeeded.
CdaStatus DDI_F_FirstFailure(const DdifBuilder* builder);

// Each toolkit call's status is kept; a failure is reported (DDI__CdaError with the system's text, and
// DDX__AllocFail or DDX__WriteFail, both fatal, for no memory or no space) and the builder goes on.

// The DDIF root aggregate, into builder->root.
void DDI_F_CreateRoot(DdifBuilder* builder);
// The new handle, or 0 when the toolkit refused.
CdaHandle DDI_F_CreateAggregate(DdifBuilder* builder, uint16_t type);
// The handle value comes before the aggregate, unlike in the other stores.
void DDI_F_StoreHandle(DdifBuilder* builder, CdaHandle value, CdaHandle aggregate, uint32_t item);
// One byte: the value's low byte. The text stores leave out the terminator.
void DDI_F_StoreBool(DdifBuilder* builder, CdaHandle aggregate, int16_t value, uint32_t item);
void DDI_F_StoreUnsigned(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item);
void DDI_F_StoreInt(DdifBuilder* builder, CdaHandle aggregate, int32_t value, uint32_t item);
void DDI_F_StoreUnsignedArray(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item,
                              uint16_t index);
void DDI_F_StoreText(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item);
void DDI_F_StoreTextInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                         uint32_t addInfo);
void DDI_F_StoreTextArray(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                          uint16_t index);
void DDI_F_StoreTextArrayInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                              uint16_t index, uint32_t addInfo);
// length in bytes, not in numbers.
void DDI_F_StoreIntList(DdifBuilder* builder, CdaHandle aggregate, const int32_t* numbers, uint32_t length,
                        uint32_t item);
// newAggregate goes into the chain of after, right behind it.
void DDI_F_InsertHandle(DdifBuilder* builder, CdaHandle newAggregate, CdaHandle after);

// A text aggregate (type 5 for character set 1, else type 6) holding length bytes of text; it becomes
// the builder's current aggregate.
void DDI_F_CreateText(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet);
// The same aggregate, returned; the current aggregate is left alone.
CdaHandle DDI_F_CreateTextAggr(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet);

// Private attributes: with chain clear the new one is stored into anchor under ownerItem (the first
// of the owner's list); with chain set it is inserted after anchor (the previous attribute). Each
// returns the new attribute, the anchor of the next.
CdaHandle DDI_F_PrivateBool(DdifBuilder* builder, CdaHandle anchor, const char* name, int16_t value,
                            uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateInteger(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                               uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateString(DdifBuilder* builder, CdaHandle anchor, const char* name, const char* value,
                              uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateReference(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                                 uint32_t ownerItem, int16_t chain);

// After DDB_F_GETAGGR handed out the current aggregate, which now belongs to the kernel.
void DDI_F_ForgetCurrent(DdifBuilder* builder);

// Kind of a nested private list.
enum : int32_t { PrivateKindBool = 0, PrivateKindInteger = 1, PrivateKindString = 2, PrivateKindReference = 4,
                 PrivateKindList = 5 };

// ---- Builder set-up: descriptor, header and root segment ----

// A zero-filled builder record; null without memory.
DdifBuilder* DDI_F_NewBuilder(CnvContext* context);
// Sets the builder up: the font list, the root aggregate, the descriptor, the header and the root segment
// with its definitions; nothing is current afterwards.
void DDI_F_InitBuilder(CnvContext* context, DdifBuilder* builder, int16_t hyphenation, StyleMapEntry* styleMap);
// Releases the font list, the page records and the grids with the record; never an aggregate.
void DDI_F_FreeBuilder(DdifBuilder* builder);
// A zero-filled attribute block, or null when no memory was left.
AttributeBlock* DDI_F_NewAttributeBlock(CnvContext* context);
// The values a document starts from: 12 point in the default font, no text size met yet, one reference.
void DDI_F_RootAttributes(const DdifBuilder* builder, AttributeBlock* block);
// The grid goes to the head of the builder's list and is released with the builder.
void DDI_F_AddGrid(DdifBuilder* builder, TableGrid* grid);
// The document descriptor, naming the library's version.
void DDI_F_Descriptor(DdifBuilder* builder);
// The document header: the time stamp of now and the 25 locales.
void DDI_F_Header(DdifBuilder* builder);
// The root segment: units, separators, page-number variables, fonts, paragraph styles, the text-block
// type and the default page.
void DDI_F_Definitions(DdifBuilder* builder);
// Document information into the header: first the information texts, date replaces the time stamp, then
// the titles and the subjects. Lists end with a null entry.
void DDI_F_HeaderInfo(DdifBuilder* builder, const char* const* first, const char* date, const char* const* second,
                      const char* const* third);
// Appends to the header an external reference to fileName (PostScript when postScript); a number that is
// not 0 becomes the header's reference number. targetNumber, when given, receives the reference's number.
CdaHandle DDI_F_ExternalRef(DdifBuilder* builder, int16_t* targetNumber, const char* fileName, int16_t number,
                            int16_t postScript);
// A paragraph-style type definition of the name and size (centipoints); hyphenated sets alignment value 3.
CdaHandle DDI_F_ParagraphStyle(DdifBuilder* builder, const char* name, int16_t hyphenated, uint32_t size);
// The text-block type definition, named by the style map.
CdaHandle DDI_F_TextBlockType(DdifBuilder* builder);
// The five page-number variables, "$PG" and its roman and letter forms, chained under attributes.
void DDI_F_PageNumberVariables(DdifBuilder* builder, CdaHandle attributes);
// A variable definition of textValue, or of numericValue when textValue is null; the caller attaches it.
CdaHandle DDI_F_VariableDefinition(DdifBuilder* builder, const char* name, int16_t useFormat, CdaHandle format,
                                   uint32_t value6, uint32_t numericValue, const char* textValue);
// A type definition with the flow, class and kind given (each may be null); DDI_F_TypeDefinition adds a
// variable definition of variableName under it.
CdaHandle DDI_F_TypeDefinitionPlain(DdifBuilder* builder, const char* name, const char* flow, const char* typeClass,
                                    uint32_t code, const char* kind);
CdaHandle DDI_F_TypeDefinition(DdifBuilder* builder, const char* name, const char* flow, const char* typeClass,
                               uint32_t code, const char* kind, const char* variableName, const char* variableText,
                               uint32_t value6);

// ---- Fonts and text attributes ----

// The eleven built-in font families, in one block.
void DDI_F_FontList(DdifBuilder* builder);
// Starts the font definition list under attributes with the default font, Courier 12 point; its id.
int32_t DDI_F_FontDefinitions(DdifBuilder* builder, CdaHandle attributes);
// The id of the family's font of the size class and style, defined the first time; a name no family has
// gets a family of its own. size in centipoints; with a block, its fontStyle is set.
int32_t DDI_F_DefineFont(DdifBuilder* builder, AttributeBlock* block, int32_t size, const char* name, int16_t italic,
                         int16_t bold);
// 1 when a family's lookup name is lookupName exactly; that family becomes the cursor.
int16_t DDI_F_FindFamily(DdifBuilder* builder, const char* lookupName);
// The id of the family's font of the style and size class when it is defined, else 0.
int32_t DDI_F_FindVariant(FontFamily* family, uint8_t style, int32_t sizeClass);
// An allocated X logical font name for the family, style and size class.
char* DDI_F_FontName(DdifBuilder* builder, const FontFamily* family, uint8_t style, int32_t sizeClass);
// The size class, in tenths of a point (80 to 360), of a size in centipoints.
int32_t DDI_F_SizeClass(int32_t size);
// A font definition of id and name after the last one, which it becomes.
void DDI_F_NewFontDef(DdifBuilder* builder, int32_t id, const char* name);
// Releases the families added for the document's fonts, and the block.
void DDI_F_FreeFontList(DdifBuilder* builder);
// The block's font, size and style renditions into the current segment's attributes.
void DDI_F_TextAttributes(DdifBuilder* builder, const AttributeBlock* block);
// The font scale items of the current segment; nothing for 0.
void DDI_F_FontSize(DdifBuilder* builder, int32_t value);
// Appends a rendition to the current segment's attributes; DDI_F_MarkText marks text (9 and "$RL").
void DDI_F_AddRendition(DdifBuilder* builder, uint32_t code);
void DDI_F_MarkText(DdifBuilder* builder);
// Element renditionIndex of the current attributes' rendition array, which then grows by one.
void DDI_F_StoreRendition(DdifBuilder* builder, uint32_t code);

// ---- The current segment and its attributes, each created when missing ----

void DDI_F_EnsureSegment(DdifBuilder* builder);
void DDI_F_EnsureAttributes(DdifBuilder* builder);      // new attributes get format kind 0
void DDI_F_EnsureSizeAttributes(DdifBuilder* builder);  // ... format kind 2
void DDI_F_EnsurePlainAttributes(DdifBuilder* builder); // ... no format kind
void DDI_F_EnsureAlignment(DdifBuilder* builder);
void DDI_F_EnsureParagraph(DdifBuilder* builder);
void DDI_F_EnsureVariables(DdifBuilder* builder);
// A new variable definition after the last one, which it becomes.
void DDI_F_NextVariable(DdifBuilder* builder);

// ---- Page layouts, geometries and galleys ----

// Hands a finished page record over: the page layouts, page selections and window galleys of its
// descriptions; the block's pageName names the page the content that follows uses.
void DDI_F_PageRecord(DdifBuilder* builder, AttributeBlock* block, PageRecord* record);
// PageDescPlain, First and Following: the description's page layout and selection type (Following's selects
// no galley); PageDescWindows: the galleys of its chain's windows. Its name becomes block's pageName.
void DDI_F_PageDescription(DdifBuilder* builder, AttributeBlock* block, PageSetEntry* entry, int16_t kind,
                           int32_t side);
// The page layout of a chain of descriptions, a geometry with its body galley for each (width and
// height exchanged for side 2).
CdaHandle DDI_F_PageLayout(DdifBuilder* builder, PageSetEntry* first, int32_t side);
// The layout's private attributes: the no-break flag, the follow-on name and the eight margin values.
void DDI_F_PageLayoutPrivates(DdifBuilder* builder, PageSetEntry* entry, CdaHandle layout);
// The frame segment of a page geometry.
CdaHandle DDI_F_PageFrame(DdifBuilder* builder, int32_t x0, int32_t y0, int32_t width, int32_t height);
// A galley segment of the record's rectangle; a header's or footer's gets a flow segment after it,
// which becomes the record's definition.
CdaHandle DDI_F_GalleySegment(DdifBuilder* builder, WindowRecord* record, const char* name, const char* nextName);
// The galleys of the windows, after the description's last galley, which they become in turn.
void DDI_F_WindowGalleys(DdifBuilder* builder, WindowRecord* windows, PageSetEntry* entry);
// Without a galley the type selects no page.
CdaHandle DDI_F_SelectPageType(DdifBuilder* builder, const char* name, const char* galley);

// ---- Segments, directives and paragraph items ----

// A new segment, not made current.
CdaHandle DDI_F_NewSegment(DdifBuilder* builder);
// The next hand-out is an end-of-segment marker.
void DDI_F_EndSegment(DdifBuilder* builder);
// A hard line break becomes current; DDI_F_Directive a hard (hard non-zero) or soft directive of code.
void DDI_F_LineBreak(DdifBuilder* builder);
void DDI_F_Directive(DdifBuilder* builder, int16_t hard, uint32_t code);
// A directive of code 2 chained after the current aggregate, which stays current.
void DDI_F_InsertBreak(DdifBuilder* builder, int16_t hard);
// The current segment's type name, and its kind with the code when a kind is given.
void DDI_F_SegmentKind(DdifBuilder* builder, const char* typeName, const char* kind, uint32_t code);
void DDI_F_SegmentTypeName(DdifBuilder* builder, const char* name);
// The current segment named after the block's pageName.
void DDI_F_SegmentTypeFromName(DdifBuilder* builder, const AttributeBlock* block);
// Paragraph-format measures of the current segment, in centipoints.
void DDI_F_RightIndent(DdifBuilder* builder, int32_t value);
void DDI_F_LeftIndent(DdifBuilder* builder, int32_t value);
void DDI_F_FirstIndent(DdifBuilder* builder, int32_t value);
void DDI_F_SpaceAbove(DdifBuilder* builder, int32_t value);
void DDI_F_SpaceBelow(DdifBuilder* builder, int32_t value);
// value in centipoints; the extra spacing beyond the paragraph's font sizes is stored.
void DDI_F_LineSpacing(DdifBuilder* builder, const AttributeBlock* block, int32_t value, int16_t flag);
void DDI_F_KeepWithNext(DdifBuilder* builder, uint32_t value);
// Alignment values 5 and 6: the lines kept together at a page break.
void DDI_F_KeepLines(DdifBuilder* builder, int16_t first, int16_t second);
// The DDIF alignment of the paragraph: 1 left, 2 centred, 3 right, 4 justified.
void DDI_F_Alignment(DdifBuilder* builder, uint32_t alignment);
void DDI_F_ParagraphName(DdifBuilder* builder, const char* text);
// A tab stop, not attached: position in centipoints, a one-character leader.
CdaHandle DDI_F_TabStop(DdifBuilder* builder, uint32_t alignment, int32_t position, char leader);
// The chain from firstTabStop becomes the paragraph's tabs.
void DDI_F_TabList(DdifBuilder* builder, CdaHandle firstTabStop);
// characters: the decimal characters, or null for the separator of the index.
void DDI_F_Language(DdifBuilder* builder, uint32_t index, const char* characters);
// 4 subscript, 5 superscript.
void DDI_F_ScriptPosition(DdifBuilder* builder, uint32_t value);

// ---- Text blocks, tables, frames and links ----

struct CellRecord;

// A margins aggregate of the four values, not attached.
CdaHandle DDI_F_Margins(DdifBuilder* builder, int32_t m1, int32_t m2, int32_t m3, int32_t m4);
// A cell's text block into the current segment: its private values and margins (0 or less taken as 100).
// margins: the cell record's four measures (null for none).
void DDI_F_TextBlock(DdifBuilder* builder, int32_t height, int32_t width, uint32_t cellFlags, uint32_t rowNumber,
                     int16_t top, int16_t bottom, int16_t left, int16_t right, const int32_t* margins);
// A galley named name becomes current. rect: x0, y0, x1, y1.
void DDI_F_Galley(DdifBuilder* builder, const int32_t* rect, const char* name);
// The table's private values into the current segment's attributes.
void DDI_F_TableAttributes(DdifBuilder* builder, uint32_t vSpace, uint32_t hSpace, uint32_t rows, uint32_t columns,
                           uint32_t padding, uint32_t ruleCode, uint32_t alignment, int32_t indent,
                           int32_t spaceAbove, int32_t spaceBelow);
// The table frame of the grid's size.
void DDI_F_TableFrame(DdifBuilder* builder, const TableGrid* grid, uint32_t frameValue);
// A picture frame of the size; the alignment is stored only without formFlag.
void DDI_F_ImageFrame(DdifBuilder* builder, int32_t width, int32_t height, uint32_t alignment, int16_t formFlag);
// The link segment: field arguments naming the external reference.
void DDI_F_Link(DdifBuilder* builder, uint32_t reference, int32_t width, int32_t height, uint32_t format,
                uint32_t referenceType, int16_t keepSize);
// The image segment; with content the reference is stored as its graphic content.
void DDI_F_ImageContent(DdifBuilder* builder, uint32_t reference, int32_t width, int32_t height, int16_t content);
// The current segment becomes the flow into the galley named label.
void DDI_F_CellFlow(DdifBuilder* builder, const char* label);

// ---- Footnotes, titles, variables and index entries ----

// A piece of a title text: kind 2 literal text, 1 variable name.
struct TitlePiece {
  TitlePiece* next;
  char* position;
  char* text;
  int32_t length;
  int16_t kind;
};

// The current segment becomes the next footnote ("FN$Vndr$" and its number).
void DDI_F_Footnote(DdifBuilder* builder);
// The footnote type definition, current until the caller inserts it.
CdaHandle DDI_F_FootnoteDefinition(DdifBuilder* builder);
// Without parts: the title type of level n, current. With parts: the label type of the pieces under the
// current attributes, nothing when no piece is text or a variable.
CdaHandle DDI_F_TitleDefinition(DdifBuilder* builder, uint32_t number, const TitlePiece* parts);
// With labelForm the segment is the label of a footnote; item is 0x1809 or 0x180C.
void DDI_F_VariableSegment(DdifBuilder* builder, const char* name, uint32_t item, int16_t labelForm);
// A page-number reference of form 1 to 5 ("$PG" and its roman and letter forms).
void DDI_F_VariableRefItems(DdifBuilder* builder, CdaHandle attributes, uint32_t form);
// A reference to the label (labelFlag) or name variable of title n.
void DDI_F_TitleVariableRef(DdifBuilder* builder, CdaHandle attributes, uint32_t number, int16_t labelFlag);
// Piece lists end with a null entry; the first piece is the entry's own.
void DDI_F_IndexEntry(DdifBuilder* builder, char* const* items, char* const* sorts, const char* seeText,
                      int16_t showPage, int16_t highlight, int16_t highlightPage, int16_t highlightSee);
