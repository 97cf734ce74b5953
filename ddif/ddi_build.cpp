// Builders: the builder record, the document descriptor and header, and the root segment's definitions.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "ddif/ddx.h"
#include "ddif/ddu.h"

static const char sourceFile[] = "ddif/ddi";

// Product named in the descriptor.
static const char productName[] = "Vandrelix";

struct LocaleRow {
  uint32_t number;
  const char* name;
};

// number  name
static constexpr LocaleRow locales[] = {
    {0, "de_DE"}, {0, "en_US"}, {0, "en_GB"}, {0, "fr_FR"}, {0, "fr_CA"},      {0, "de_CH"},
    {0, "sv_SE"}, {0, "es_ES"}, {0, "it_IT"}, {0, "da_DK"}, {0, "nl_NL"},      {0, "ni_NL"},
    {0, "pt_PT"}, {0, "no_NO"}, {0, "fi_FI"}, {0, "ja_JP"}, {0, "zh_CN"},      {0, "zh_TW"},
    {0, "ko_KR"}, {0, "fr_CH"}, {0, "it_CH"}, {0, "fr_BE"}, {0, "iw_IL"},      {1, "en_Medical"},
    {1, "en_Business"},
};
static_assert(sizeof locales / sizeof locales[0] == 25, "the header lists 25 locales");

struct ParagraphStyleRow {
  const char* name;
  uint32_t size;        // centipoints
  bool hyphenated;      // alignment value 3 follows the run's hyphenation setting
};

// name                    size  hyphenated
static constexpr ParagraphStyleRow paragraphStyles[] = {
    {"VNDR$ParText", 1200, true},       {"VNDR$ParFooter", 1200, false},
    {"VNDR$ParHeader", 1200, false},    {"VNDR$ParFootnote", 1000, false},
    {"VNDR$ParIndexEntry", 1000, false}, {"VNDR$ParList", 1200, false},
    {"VNDR$ParTable", 1200, false},     {"VNDR$ParTitle", 1400, false},
};

DdifBuilder* DDI_F_NewBuilder(CnvContext* context) {
  auto* builder = static_cast<DdifBuilder*>(CBO_F_Malloc(context, CBO_POS(FacDDI), sizeof(DdifBuilder)));
  if (builder) *builder = DdifBuilder{};
  return builder;
}

void DDI_F_InitBuilder(CnvContext* context, DdifBuilder* builder, int16_t hyphenation, StyleMapEntry* styleMap) {
  *builder = DdifBuilder{};
  builder->styleMap = styleMap;
  builder->lastStatus = ConvNormal;
  builder->firstFailure = ConvNormal;
  builder->context = context;
  builder->footnoteCount = 1;
  builder->hyphenation = (hyphenation & 0xFF) != 0;
  DDI_F_FontList(builder);
  DDI_F_CreateRoot(builder);
  DDI_F_Descriptor(builder);
  DDI_F_Header(builder);
  DDI_F_Definitions(builder);
  DDI_F_ForgetCurrent(builder);
}

void DDI_F_FreeBuilder(DdifBuilder* builder) {
  if (!builder) return;
  CnvContext* context = builder->context;
  if (builder->fontList) DDI_F_FreeFontList(builder);
  if (builder->pageRecords) DDU_F_FreePageRecords(context, builder->pageRecords);
  if (builder->grids) DDU_F_FreeGrids(context, builder->grids);
  CBO_F_Free(context, builder, sourceFile, __LINE__);
}

// Root values of an attribute block, in centipoints.
enum : int32_t { RootFontSize = 1200, NoTextSizeYet = 1000000, RootContentValue = 1200 };

AttributeBlock* DDI_F_NewAttributeBlock(CnvContext* context) {
  auto* block = static_cast<AttributeBlock*>(CBO_F_ChunkMalloc(context, CBO_POS(FacDDI), sizeof(AttributeBlock)));
  if (block) *block = AttributeBlock{};
  return block;
}

void DDI_F_RootAttributes(const DdifBuilder* b, AttributeBlock* block) {
  if (!block) return;
  *block = AttributeBlock{};
  block->refCount = 1;
  block->fontId = b ? static_cast<int32_t>(b->defaultFont) : 0;
  block->fontSize = RootFontSize;
  block->paragraphFontSize = RootFontSize;
  block->minFontSize = NoTextSizeYet;
  block->maxFontSize = 0;
  block->contentValue = RootContentValue;
  block->contentFlag = 1;
}

void DDI_F_AddGrid(DdifBuilder* b, TableGrid* grid) {
  if (!b || !grid) return;
  grid->next = b->grids;
  b->grids = grid;
}

void DDI_F_Descriptor(DdifBuilder* b) {
  b->descriptorType = DdifAggDescriptor;
  b->descriptor = DDI_F_CreateAggregate(b, DdifAggDescriptor);
  DDI_F_StoreUnsigned(b, b->descriptor, 1, DdifItemDescriptorFirstNumber);
  DDI_F_StoreUnsigned(b, b->descriptor, 0, DdifItemDescriptorSecondNumber);
  DDI_F_StoreText(b, b->descriptor, "DDIF$", DdifItemDescriptorFormatTag);
  char product[64];
  std::snprintf(product, sizeof product, "%s V%s", productName, CMS_Identity.version);
  DDI_F_StoreTextInfo(b, b->descriptor, product, DdifItemDescriptorProductText, 1);
}

void DDI_F_Header(DdifBuilder* b) {
  b->headerType = DdifAggHeader;
  b->header = DDI_F_CreateAggregate(b, DdifAggHeader);
  char* stamp = DDU_F_TimeStamp(b->context, 0);
  if (stamp) {
    auto held = DDX_F_Hold([&] { CBO_F_Free(b->context, stamp, sourceFile, __LINE__); });
    DDI_F_StoreText(b, b->header, stamp, DdifItemHeaderDate);
  }
  uint16_t i = 0;
  for (const LocaleRow& row : locales) DDI_F_StoreUnsignedArray(b, b->header, row.number, DdifItemHeaderLanguageCodes, i++);
  i = 0;
  for (const LocaleRow& row : locales) {
    if (row.number == 0)
      DDI_F_StoreTextArray(b, b->header, row.name, DdifItemHeaderLanguages, i++);
    else
      DDI_F_StoreTextArrayInfo(b, b->header, row.name, DdifItemHeaderLanguages, i++, 1);
  }
}

static void storeTextList(DdifBuilder* b, const char* const* list, uint32_t item) {
  uint16_t i = 0;
  for (; list && *list; ++list) DDI_F_StoreTextArrayInfo(b, b->header, *list, item, i++, 1);
}

void DDI_F_HeaderInfo(DdifBuilder* b, const char* const* first, const char* date, const char* const* second,
                      const char* const* third) {
  storeTextList(b, first, DdifItemHeaderInfo3);
  if (date) DDI_F_StoreText(b, b->header, date, DdifItemHeaderDate);
  storeTextList(b, second, DdifItemHeaderInfo2);
  storeTextList(b, third, DdifItemHeaderInfo4);
}

// Numbers of an external reference; the last one says PostScript (6) or DDIF (1).
static constexpr int32_t externalRefData[7] = {1, 3, 12, 1011, 1, 3, 1};
enum : uint32_t { ExternalRefPostScript = 6, LabelTypeMds = 3 };

CdaHandle DDI_F_ExternalRef(DdifBuilder* b, int16_t* targetNumber, const char* fileName, int16_t number,
                            int16_t postScript) {
  b->externalRefCount++;
  if (targetNumber) *targetNumber = b->externalRefCount;
  CdaHandle ref = DDI_F_CreateAggregate(b, DdifAggExternalRef);
  if (b->lastExternalRef)
    DDI_F_InsertHandle(b, ref, b->lastExternalRef);
  else
    DDI_F_StoreHandle(b, ref, b->header, DdifItemHeaderExternalRefs);
  b->lastExternalRef = ref;
  int32_t data[7];
  std::memcpy(data, externalRefData, sizeof data);
  if (postScript) data[6] = ExternalRefPostScript;
  DDI_F_StoreIntList(b, ref, data, sizeof data, DdifItemExternalRefData);
  DDI_F_StoreTextArrayInfo(b, ref, postScript ? "PostScript" : "DDIF", DdifItemExternalRefFormats, 0, 1);
  DDI_F_StoreTextInfo(b, ref, fileName, DdifItemExternalRefName, 1);
  DDI_F_StoreTextInfo(b, ref, "$MDS", DdifItemExternalRefLabel, LabelTypeMds);
  DDI_F_StoreUnsigned(b, ref, 1, DdifItemExternalRefFlag);
  if (number != 0) DDI_F_StoreUnsigned(b, b->header, static_cast<uint32_t>(static_cast<int32_t>(number)), DdifItemHeaderExternalRefCount);
  return ref;
}

// Appends a type definition to the root segment's list.
static void appendTypeDef(DdifBuilder* b, CdaHandle rootAttributes, CdaHandle typeDef) {
  if (b->lastTypeDef)
    DDI_F_InsertHandle(b, typeDef, b->lastTypeDef);
  else
    DDI_F_StoreHandle(b, typeDef, rootAttributes, DdifItemSegAttrTypeDefs);
  b->lastTypeDef = typeDef;
}

// Tab stop of the root paragraph format: 0.8 inch.
enum : uint32_t { RootTabPosition = 5760, CentipointsPerInch = 7200 };

// The default page: A4 in centipoints with one-inch margins.
enum : int32_t { A4Width = 59514, A4Height = 84189, DefaultMargin = 7200, DefaultFrameInset = 7227 };

static void defaultPage(DdifBuilder* b, CdaHandle layoutHolder) {
  PageSetEntry* page = DDU_F_NewPageSetEntry(b->context);
  if (!page) return;
  auto held = DDX_F_Hold([&] { DDU_F_FreePageSetEntry(b->context, page); });
  std::snprintf(page->name, sizeof page->name, "%s", "VNDRpage");
  std::snprintf(page->geometryName, sizeof page->geometryName, "%s", "VNDRpage.default");
  std::snprintf(page->galleyText, sizeof page->galleyText, "%s", "GLY$VNDRpage.default");
  std::snprintf(page->bodyGalleyName, sizeof page->bodyGalleyName, "%s", "GLY$VNDRpage.default");
  page->pageBox[2] = A4Width;
  page->pageBox[3] = A4Height;
  for (int32_t& m : page->margins) m = DefaultMargin;
  page->frame->rect[0] = DefaultFrameInset;
  page->frame->rect[1] = DefaultFrameInset;
  page->frame->rect[2] = A4Width - DefaultFrameInset;
  page->frame->rect[3] = A4Height - DefaultFrameInset;
  CdaHandle layout = DDI_F_PageLayout(b, page, 1);
  b->lastPageLayout = layout;
  DDI_F_StoreHandle(b, layout, layoutHolder, DdifItemLayoutPage);
}

void DDI_F_Definitions(DdifBuilder* b) {
  b->currentType = DdifAggSegment;
  b->currentItem = DdifItemSegmentContent;
  b->rootSegment = DDI_F_CreateAggregate(b, DdifAggSegment);
  CdaHandle attributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, attributes, b->rootSegment, DdifItemSegmentAttributes);
  DDI_F_StoreTextInfo(b, attributes, "$T", DdifItemSegAttrClass, 3);
  DDI_F_PageNumberVariables(b, attributes);
  DDI_F_StoreUnsigned(b, attributes, 1, DdifItemSegAttrLanguage);
  DDI_F_StoreUnsigned(b, attributes, CentipointsPerInch, DdifItemSegAttrUnits);
  DDI_F_StoreTextInfo(b, attributes, "centipoints", DdifItemSegAttrUnitName, 1);
  DDI_F_StoreTextArrayInfo(b, attributes, ".", DdifItemSegAttrSeparators, 0, 1);
  DDI_F_StoreTextArrayInfo(b, attributes, ", ", DdifItemSegAttrSeparators, 1, 1);
  DDI_F_StoreUnsigned(b, attributes, 0, DdifItemSegAttrFormatKind);

  CdaHandle paragraph = DDI_F_CreateAggregate(b, DdifAggParagraphFormat);
  DDI_F_StoreHandle(b, paragraph, attributes, DdifItemSegAttrParagraph);
  CdaHandle tab = DDI_F_CreateAggregate(b, DdifAggTabStop);
  DDI_F_StoreHandle(b, tab, paragraph, DdifItemParagraphTabs);
  DDI_F_StoreUnsigned(b, tab, 0, DdifItemTabKind);
  DDI_F_StoreUnsigned(b, tab, RootTabPosition, DdifItemTabPosition);
  DDI_F_StoreUnsigned(b, tab, 1, DdifItemTabAlignment);

  b->defaultFont = DDI_F_FontDefinitions(b, attributes);

  for (const ParagraphStyleRow& row : paragraphStyles) {
    int16_t flag = row.hyphenated ? b->hyphenation : 0;
    appendTypeDef(b, attributes, DDI_F_ParagraphStyle(b, row.name, flag, row.size));
  }
  appendTypeDef(b, attributes, DDI_F_TextBlockType(b));

  CdaHandle layoutHolder = DDI_F_CreateAggregate(b, DdifAggLayoutHolder);
  DDI_F_StoreHandle(b, layoutHolder, b->rootSegment, DdifItemSegmentLayout);
  defaultPage(b, layoutHolder);
  CdaHandle select = DDI_F_SelectPageType(b, "VNDRpage", "GLY$VNDRpage.default");
  DDI_F_InsertHandle(b, select, b->lastTypeDef);
  b->lastSelectType = select;
}

// Alignment of a paragraph style: mode 4, values 1, hyphenation, 4, 1, 1.
CdaHandle DDI_F_ParagraphStyle(DdifBuilder* b, const char* name, int16_t flag, uint32_t size) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  DDI_F_StoreText(b, type, name, DdifItemTypeName);
  CdaHandle attributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, attributes, type, DdifItemTypeAttributes);
  DDI_F_StoreTextInfo(b, attributes, "$P", DdifItemSegAttrTypes, 3);
  DDI_F_StoreUnsigned(b, attributes, 0, DdifItemSegAttrFormatKind);

  CdaHandle alignment = DDI_F_CreateAggregate(b, DdifAggAlignment);
  DDI_F_StoreHandle(b, alignment, attributes, DdifItemSegAttrAlignment);
  DDI_F_StoreUnsigned(b, alignment, 4, DdifItemAlignmentMode);
  DDI_F_StoreUnsigned(b, alignment, 1, DdifItemAlignmentValue2);
  DDI_F_StoreUnsigned(b, alignment, flag ? 1 : 0, DdifItemAlignmentValue3);
  DDI_F_StoreUnsigned(b, alignment, 4, DdifItemAlignmentValue4);
  DDI_F_StoreUnsigned(b, alignment, 1, DdifItemAlignmentValue5);
  DDI_F_StoreUnsigned(b, alignment, 1, DdifItemAlignmentValue6);

  CdaHandle paragraph = DDI_F_CreateAggregate(b, DdifAggParagraphFormat);
  DDI_F_StoreHandle(b, paragraph, attributes, DdifItemSegAttrParagraph);
  DDI_F_StoreUnsigned(b, paragraph, 3, DdifItemParagraphValue3);
  DDI_F_StoreUnsigned(b, paragraph, 3, DdifItemParagraphValue5);
  static constexpr uint32_t zeroed[] = {
      DdifItemParagraphKind8,     DdifItemParagraphMeasure9,  DdifItemParagraphKind6,
      DdifItemParagraphMeasure7,  DdifItemParagraphKind10,    DdifItemParagraphMeasure11,
      DdifItemParagraphKind12,    DdifItemParagraphMeasure13, DdifItemParagraphKind14,
      DdifItemParagraphMeasure15, DdifItemParagraphKind18,    DdifItemParagraphMeasure19};
  for (uint32_t item : zeroed) DDI_F_StoreUnsigned(b, paragraph, 0, item);

  DDI_F_StoreUnsigned(b, attributes, b->defaultFont, DdifItemSegAttrFont);
  DDI_F_StoreUnsignedArray(b, attributes, 0, DdifItemSegAttrRenditions, 0);
  DDI_F_StoreUnsigned(b, attributes, 0, DdifItemSegAttrMeasure51);
  DDI_F_StoreUnsigned(b, attributes, size, DdifItemSegAttrMeasure52);
  return type;
}

// Margins of a text block: 300 centipoints on every side.
enum : uint32_t { TextBlockMargin = 300 };

CdaHandle DDI_F_TextBlockType(DdifBuilder* b) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  DDI_F_StoreText(b, type, DDU_F_MappedStyle(b->styleMap, StyleKindTextBlock), DdifItemTypeName);
  CdaHandle attributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, attributes, type, DdifItemTypeAttributes);
  DDI_F_StoreTextInfo(b, attributes, "$G", DdifItemSegAttrTypes, 0);
  DDI_F_StoreUnsigned(b, attributes, 2, DdifItemSegAttrFrame68);
  DDI_F_StoreUnsigned(b, attributes, 1, DdifItemSegAttrFrame69);
  DDI_F_StoreUnsigned(b, attributes, 1, DdifItemSegAttrFrame70);
  DDI_F_StoreUnsigned(b, attributes, 1, DdifItemSegAttrFrame73);
  DDI_F_StoreUnsigned(b, attributes, 1, DdifItemSegAttrFrame76);
  CdaHandle margins = DDI_F_CreateAggregate(b, DdifAggMargins);
  DDI_F_StoreHandle(b, margins, attributes, DdifItemSegAttrMargins);
  static constexpr uint32_t pairs[4][2] = {{DdifItemMarginKind1, DdifItemMargin1},
                                           {DdifItemMarginKind2, DdifItemMargin2},
                                           {DdifItemMarginKind3, DdifItemMargin3},
                                           {DdifItemMarginKind4, DdifItemMargin4}};
  for (const auto& pair : pairs) {
    DDI_F_StoreUnsigned(b, margins, 0, pair[0]);
    DDI_F_StoreUnsigned(b, margins, TextBlockMargin, pair[1]);
  }
  return type;
}

struct PageNumberVariable {
  const char* name;
  uint32_t style;  // number format style; 0 = no format
};

// name      format style
static constexpr PageNumberVariable pageNumberVariables[] = {
    {"$PG", 0}, {"$PG.ru", 3}, {"$PG.rl", 2}, {"$PG.au", 5}, {"$PG.al", 4}};

void DDI_F_PageNumberVariables(DdifBuilder* b, CdaHandle attributes) {
  CdaHandle previous = 0;
  for (const PageNumberVariable& v : pageNumberVariables) {
    CdaHandle format = 0;
    if (v.style) {
      format = DDI_F_CreateAggregate(b, DdifAggNumberFormat);
      DDI_F_StoreUnsigned(b, format, 0, DdifItemNumberFormatBase);
      DDI_F_StoreUnsigned(b, format, v.style, DdifItemNumberFormatStyle);
    }
    CdaHandle variable = DDI_F_VariableDefinition(b, v.name, format != 0, format, 1, 3, nullptr);
    if (previous)
      DDI_F_InsertHandle(b, variable, previous);
    else
      DDI_F_StoreHandle(b, variable, attributes, DdifItemSegAttrVariables);
    previous = variable;
  }
}

CdaHandle DDI_F_VariableDefinition(DdifBuilder* b, const char* name, int16_t useFormat, CdaHandle format,
                                   uint32_t value6, uint32_t numericValue, const char* textValue) {
  CdaHandle variable = DDI_F_CreateAggregate(b, DdifAggVariableDefinition);
  DDI_F_StoreText(b, variable, name, DdifItemVariableName);
  DDI_F_StoreUnsigned(b, variable, 0, DdifItemVariableKind);
  if (textValue) {
    DDI_F_StoreUnsigned(b, variable, 0, DdifItemVariableValueKind);
    DDI_F_StoreText(b, variable, textValue, DdifItemVariableValue);
  } else {
    DDI_F_StoreUnsigned(b, variable, 1, DdifItemVariableValueKind);
    DDI_F_StoreUnsigned(b, variable, numericValue, DdifItemVariableValue);
  }
  DDI_F_StoreUnsigned(b, variable, 0, DdifItemVariableValue5);
  DDI_F_StoreUnsigned(b, variable, value6, DdifItemVariableValue6);
  DDI_F_StoreUnsigned(b, variable, 2, DdifItemVariableValue8);
  if (useFormat && format) DDI_F_StoreHandle(b, format, variable, DdifItemVariableFormat);
  return variable;
}

// A type definition with its attributes; the attributes' handle goes to attributesOut.
static CdaHandle typeDefinition(DdifBuilder* b, const char* name, const char* flow, const char* typeClass,
                                uint32_t code, const char* kind, CdaHandle* attributesOut) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  DDI_F_StoreText(b, type, name, DdifItemTypeName);
  CdaHandle attributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, attributes, type, DdifItemTypeAttributes);
  if (flow) DDI_F_StoreTextArray(b, attributes, flow, DdifItemSegAttrFlows, 0);
  if (typeClass) DDI_F_StoreTextInfo(b, attributes, typeClass, DdifItemSegAttrClass, 3);
  if (kind) DDI_F_StoreTextInfo(b, attributes, kind, DdifItemSegAttrTypes, code);
  *attributesOut = attributes;
  return type;
}

CdaHandle DDI_F_TypeDefinitionPlain(DdifBuilder* b, const char* name, const char* flow, const char* typeClass,
                                    uint32_t code, const char* kind) {
  CdaHandle attributes = 0;
  return typeDefinition(b, name, flow, typeClass, code, kind, &attributes);
}

CdaHandle DDI_F_TypeDefinition(DdifBuilder* b, const char* name, const char* flow, const char* typeClass,
                               uint32_t code, const char* kind, const char* variableName, const char* variableText,
                               uint32_t value6) {
  CdaHandle attributes = 0;
  CdaHandle type = typeDefinition(b, name, flow, typeClass, code, kind, &attributes);
  CdaHandle variable = DDI_F_VariableDefinition(b, variableName, 0, 0, value6, 3, variableText);
  DDI_F_StoreHandle(b, variable, attributes, DdifItemSegAttrVariables);
  return type;
}
