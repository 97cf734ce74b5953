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

void DDI_F_CreateRoot(DdifBuilder* builder);
// The new handle, or 0 when the toolkit refused.
CdaHandle DDI_F_CreateAggregate(DdifBuilder* builder, uint16_t type);
// The handle value comes before the aggregate, unlike in the other stores.
void DDI_F_StoreHandle(DdifBuilder* builder, CdaHandle value, CdaHandle aggregate, uint32_t item);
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

DdifBuilder* DDI_F_NewBuilder(CnvContext* context);
void DDI_F_InitBuilder(CnvContext* context, DdifBuilder* builder, int16_t hyphenation, StyleMapEntry* styleMap);
void DDI_F_FreeBuilder(DdifBuilder* builder);
// A zero-filled attribute block, or null when no memory was left.
AttributeBlock* DDI_F_NewAttributeBlock(CnvContext* context);
// The values a document starts from: 12 point in the default font, no text size met yet, one reference.
void DDI_F_RootAttributes(const DdifBuilder* builder, AttributeBlock* block);
// The grid goes to the head of the builder's list and is released with the builder.
void DDI_F_AddGrid(DdifBuilder* builder, TableGrid* grid);
void DDI_F_Descriptor(DdifBuilder* builder);
void DDI_F_Header(DdifBuilder* builder);
void DDI_F_Definitions(DdifBuilder* builder);
// Lists end with a null entry.
void DDI_F_HeaderInfo(DdifBuilder* builder, const char* const* first, const char* date, const char* const* second,
                      const char* const* third);
// targetNumber, when given, receives the reference's number.
CdaHandle DDI_F_ExternalRef(DdifBuilder* builder, int16_t* targetNumber, const char* fileName, int16_t number,
                            int16_t postScript);
CdaHandle DDI_F_ParagraphStyle(DdifBuilder* builder, const char* name, int16_t hyphenated, uint32_t size);
CdaHandle DDI_F_TextBlockType(DdifBuilder* builder);
void DDI_F_PageNumberVariables(DdifBuilder* builder, CdaHandle attributes);
CdaHandle DDI_F_VariableDefinition(DdifBuilder* builder, const char* name, int16_t useFormat, CdaHandle format,
                                   uint32_t value6, uint32_t numericValue, const char* textValue);
CdaHandle DDI_F_TypeDefinitionPlain(DdifBuilder* builder, const char* name, const char* flow, const char* typeClass,
                                    uint32_t code, const char* kind);
CdaHandle DDI_F_TypeDefinition(DdifBuilder* builder, const char* name, const char* flow, const char* typeClass,
                               uint32_t code, const char* kind, const char* variableName, const char* variableText,
                               uint32_t value6);

// ---- Fonts and text attributes ----

void DDI_F_FontList(DdifBuilder* builder);
int32_t DDI_F_FontDefinitions(DdifBuilder* builder, CdaHandle attributes);
// size in centipoints; with a block, its fontStyle is set.
int32_t DDI_F_DefineFont(DdifBuilder* builder, AttributeBlock* block, int32_t size, const char* name, int16_t italic,
                         int16_t bold);
int16_t DDI_F_FindFamily(DdifBuilder* builder, const char* lookupName);
int32_t DDI_F_FindVariant(FontFamily* family, uint8_t style, int32_t sizeClass);
char* DDI_F_FontName(DdifBuilder* builder, const FontFamily* family, uint8_t style, int32_t sizeClass);
int32_t DDI_F_SizeClass(int32_t size);
void DDI_F_NewFontDef(DdifBuilder* builder, int32_t id, const char* name);
void DDI_F_FreeFontList(DdifBuilder* builder);
void DDI_F_TextAttributes(DdifBuilder* builder, const AttributeBlock* block);
void DDI_F_FontSize(DdifBuilder* builder, int32_t value);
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
void DDI_F_NextVariable(DdifBuilder* builder);

// ---- Page layouts, geometries and galleys ----

void DDI_F_PageRecord(DdifBuilder* builder, AttributeBlock* block, PageRecord* record);
void DDI_F_PageDescription(DdifBuilder* builder, AttributeBlock* block, PageSetEntry* entry, int16_t kind,
                           int32_t side);
CdaHandle DDI_F_PageLayout(DdifBuilder* builder, PageSetEntry* first, int32_t side);
void DDI_F_PageLayoutPrivates(DdifBuilder* builder, PageSetEntry* entry, CdaHandle layout);
CdaHandle DDI_F_PageFrame(DdifBuilder* builder, int32_t x0, int32_t y0, int32_t width, int32_t height);
CdaHandle DDI_F_GalleySegment(DdifBuilder* builder, WindowRecord* record, const char* name, const char* nextName);
void DDI_F_WindowGalleys(DdifBuilder* builder, WindowRecord* windows, PageSetEntry* entry);
// Without a galley the type selects no page.
CdaHandle DDI_F_SelectPageType(DdifBuilder* builder, const char* name, const char* galley);

// ---- Segments, directives and paragraph items ----

CdaHandle DDI_F_NewSegment(DdifBuilder* builder);
void DDI_F_EndSegment(DdifBuilder* builder);
void DDI_F_LineBreak(DdifBuilder* builder);
void DDI_F_Directive(DdifBuilder* builder, int16_t hard, uint32_t code);
// A directive of code 2 chained after the current aggregate, which stays current.
void DDI_F_InsertBreak(DdifBuilder* builder, int16_t hard);
void DDI_F_SegmentKind(DdifBuilder* builder, const char* typeName, const char* kind, uint32_t code);
void DDI_F_SegmentTypeName(DdifBuilder* builder, const char* name);
void DDI_F_SegmentTypeFromName(DdifBuilder* builder, const AttributeBlock* block);
void DDI_F_RightIndent(DdifBuilder* builder, int32_t value);
void DDI_F_LeftIndent(DdifBuilder* builder, int32_t value);
void DDI_F_FirstIndent(DdifBuilder* builder, int32_t value);
void DDI_F_SpaceAbove(DdifBuilder* builder, int32_t value);
void DDI_F_SpaceBelow(DdifBuilder* builder, int32_t value);
// value in centipoints; the extra spacing beyond the paragraph's font sizes is stored.
void DDI_F_LineSpacing(DdifBuilder* builder, const AttributeBlock* block, int32_t value, int16_t flag);
void DDI_F_KeepWithNext(DdifBuilder* builder, uint32_t value);
void DDI_F_KeepLines(DdifBuilder* builder, int16_t first, int16_t second);
void DDI_F_Alignment(DdifBuilder* builder, uint32_t alignment);
void DDI_F_ParagraphName(DdifBuilder* builder, const char* text);
CdaHandle DDI_F_TabStop(DdifBuilder* builder, uint32_t alignment, int32_t position, char leader);
void DDI_F_TabList(DdifBuilder* builder, CdaHandle firstTabStop);
// characters: the decimal characters, or null for the separator of the index.
void DDI_F_Language(DdifBuilder* builder, uint32_t index, const char* characters);
void DDI_F_ScriptPosition(DdifBuilder* builder, uint32_t value);

// ---- Text blocks, tables, frames and links ----

struct CellRecord;

CdaHandle DDI_F_Margins(DdifBuilder* builder, int32_t m1, int32_t m2, int32_t m3, int32_t m4);
// margins: the cell record's four measures (null for none).
void DDI_F_TextBlock(DdifBuilder* builder, int32_t height, int32_t width, uint32_t cellFlags, uint32_t rowNumber,
                     int16_t top, int16_t bottom, int16_t left, int16_t right, const int32_t* margins);
// rect: x0, y0, x1, y1.
void DDI_F_Galley(DdifBuilder* builder, const int32_t* rect, const char* name);
void DDI_F_TableAttributes(DdifBuilder* builder, uint32_t vSpace, uint32_t hSpace, uint32_t rows, uint32_t columns,
                           uint32_t padding, uint32_t ruleCode, uint32_t alignment, int32_t indent,
                           int32_t spaceAbove, int32_t spaceBelow);
void DDI_F_TableFrame(DdifBuilder* builder, const TableGrid* grid, uint32_t frameValue);
void DDI_F_ImageFrame(DdifBuilder* builder, int32_t width, int32_t height, uint32_t alignment, int16_t formFlag);
void DDI_F_Link(DdifBuilder* builder, uint32_t reference, int32_t width, int32_t height, uint32_t format,
                uint32_t referenceType, int16_t keepSize);
void DDI_F_ImageContent(DdifBuilder* builder, uint32_t reference, int32_t width, int32_t height, int16_t content);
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

void DDI_F_Footnote(DdifBuilder* builder);
CdaHandle DDI_F_FootnoteDefinition(DdifBuilder* builder);
CdaHandle DDI_F_TitleDefinition(DdifBuilder* builder, uint32_t number, const TitlePiece* parts);
// With labelForm the segment is the label of a footnote; item is 0x1809 or 0x180C.
void DDI_F_VariableSegment(DdifBuilder* builder, const char* name, uint32_t item, int16_t labelForm);
void DDI_F_VariableRefItems(DdifBuilder* builder, CdaHandle attributes, uint32_t form);
void DDI_F_TitleVariableRef(DdifBuilder* builder, CdaHandle attributes, uint32_t number, int16_t labelFlag);
// Piece lists end with a null entry; the first piece is the entry's own.
void DDI_F_IndexEntry(DdifBuilder* builder, char* const* items, char* const* sorts, const char* seeText,
                      int16_t showPage, int16_t highlight, int16_t highlightPage, int16_t highlightSee);
