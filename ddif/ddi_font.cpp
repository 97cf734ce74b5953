// Builders: the font family list, font definitions by id, and a text's font, size and renditions.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "ddif/ddx.h"

static const char sourceFile[] = "ddif/ddi_font";

enum : uint8_t { FoundryAdobe = 1, FoundryDec = 2, FoundryBitstream = 4 };
enum : uint8_t { SpacingMono = 2, SpacingCell = 4 };
enum : uint8_t { RegistryAdobeSpecific = 2, RegistryDecTech = 4, RegistryDecSpecific = 8 };
enum : int32_t { FontIdBase = 10000, FontIdsPerFamily = 32, BuiltInFamilies = 11, FamilyBlockSlots = 12 };

struct FamilyRow {
  const char* familyName;
  const char* lookupName;
  int32_t minSize, maxSize;  // tenths of a point
  uint8_t foundry;
  uint8_t normal, bold, italic, boldItalic;
  uint8_t spacing;
  uint8_t registry;
};

// family                    lookup                     sizes     foundry        faces          spacing      registry
static constexpr FamilyRow builtInFamilies[BuiltInFamilies] = {
    {"Courier", "Courier", 80, 240, FoundryAdobe, 15, 3, 14, 2, SpacingMono, 0},
    {"Times", "Times-Roman", 80, 240, FoundryAdobe, 15, 3, 13, 1, 0, 0},
    {"Helvetica", "Helvetica", 80, 240, FoundryAdobe, 15, 3, 14, 2, 0, 0},
    {"Symbol", "Symbol", 80, 240, FoundryAdobe, 15, 15, 15, 15, 0, RegistryAdobeSpecific},
    {"ITC Souvenir", "Souvenir", 80, 240, FoundryAdobe, 12, 9, 10, 7, 0, 0},
    {"ITC Avant Garde Gothic", "AvantGarde", 80, 240, FoundryAdobe, 6, 9, 5, 8, 0, 0},
    {"ITC Lubalin Graph", "Lubalin Graph", 80, 240, FoundryAdobe, 6, 9, 5, 8, 0, 0},
    {"New Century Schoolbook", "New Century Schoolbook", 80, 240, FoundryAdobe, 15, 3, 13, 1, 0, 0},
    {"terminal", "DECtech", 140, 140, FoundryDec, 15, 15, 15, 15, SpacingCell, RegistryDecTech},
    {"decwrite boxes", "decwrite boxes", 140, 360, FoundryDec, 15, 15, 15, 15, 0, RegistryDecSpecific},
    {"decwrite pictures", "decwrite pictures", 140, 360, FoundryDec, 15, 15, 15, 15, 0, RegistryDecSpecific},
};

// Weight-and-slant names by code; 15 and anything else is "Medium-R".
static constexpr const char* faceNames[16] = {
    "Medium-R", "Bold-I",  "Bold-O",  "Bold-R",   "Book-I",   "Book-O",   "Book-R",   "Demi-I",
    "Demi-O",   "Demi-R",  "Light-I", "Light-O",  "Light-R",  "Medium-I", "Medium-O", "Medium-R"};

enum : uint8_t { StyleNormal = 0, StyleBold = 1, StyleItalic = 2, StyleBoldItalic = 3 };

void DDI_F_FontList(DdifBuilder* b) {
  auto* block = static_cast<FontFamily*>(CBO_F_Malloc(b->context, CBO_POS(FacDDI), FamilyBlockSlots * sizeof(FontFamily)));
  if (!block) return;
  for (int i = 0; i < FamilyBlockSlots; ++i) block[i] = FontFamily{};
  for (int i = 0; i < BuiltInFamilies; ++i) {
    const FamilyRow& row = builtInFamilies[i];
    FontFamily& f = block[i];
    f.familyName = const_cast<char*>(row.familyName);
    f.lookupName = const_cast<char*>(row.lookupName);
    f.minSize = row.minSize;
    f.maxSize = row.maxSize;
    f.idBase = FontIdBase + FontIdsPerFamily * i;
    f.foundry = row.foundry;
    f.normalFace = row.normal;
    f.boldFace = row.bold;
    f.italicFace = row.italic;
    f.boldItalicFace = row.boldItalic;
    f.spacing = row.spacing;
    f.registry = row.registry;
    f.previous = i > 0 ? &block[i - 1] : nullptr;
    f.next = i + 1 < BuiltInFamilies ? &block[i + 1] : nullptr;
  }
  block[0].cursor = &block[0];
  b->fontList = block;
}

int32_t DDI_F_SizeClass(int32_t size) {
  if (size < 900) return 80;
  if (size < 1100) return 100;
  if (size < 1300) return 120;
  if (size < 1600) return 140;
  if (size < 2100) return 180;
  if (size < 3000) return 240;
  return 360;
}

static uint8_t styleOf(int16_t italic, int16_t bold) {
  if (bold && italic) return StyleBoldItalic;
  if (bold) return StyleBold;
  if (italic) return StyleItalic;
  return StyleNormal;
}

int16_t DDI_F_FindFamily(DdifBuilder* b, const char* lookupName) {
  FontFamily* first = b->fontList;
  if (!first || !lookupName) return 0;
  FontFamily* cursor = first->cursor ? first->cursor : first;
  for (FontFamily* f = cursor; f; f = f->next)
    if (std::strcmp(f->lookupName, lookupName) == 0) return (first->cursor = f), 1;
  for (FontFamily* f = cursor; f; f = f->previous)
    if (std::strcmp(f->lookupName, lookupName) == 0) return (first->cursor = f), 1;
  return 0;
}

static char* copyName(CnvContext* context, const char* name) {
  size_t n = std::strlen(name);
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDI), static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, name, n + 1);
  return copy;
}

// A family of its own for a document font: no size limits, default faces.
static void addFamily(DdifBuilder* b, const char* name) {
  FontFamily* first = b->fontList;
  FontFamily* last = first;
  while (last->next) last = last->next;
  auto* f = static_cast<FontFamily*>(CBO_F_Malloc(b->context, CBO_POS(FacDDI), sizeof(FontFamily)));
  if (!f) return;
  *f = FontFamily{};
  f->familyName = copyName(b->context, name);
  f->lookupName = copyName(b->context, name);
  f->addedAtRunTime = 1;
  f->idBase = last->idBase + FontIdsPerFamily;
  f->previous = last;
  last->next = f;
  first->cursor = f;
}

static int32_t sizeOffset(int32_t sizeClass) {
  switch (sizeClass) {
    case 80: return 0;
    case 100: return 1;
    case 120: return 2;
    case 140: return 3;
    case 180: return 4;
    case 240: return 5;
    case 360: return 6;
  }
  return 2;
}

static int32_t slotOf(uint8_t style, int32_t sizeClass) {
  static constexpr int32_t styleBase[4] = {0, 15, 23, 7};  // normal, bold, italic, bold italic
  return styleBase[style & 3] + sizeOffset(sizeClass);
}

int32_t DDI_F_FindVariant(FontFamily* family, uint8_t style, int32_t sizeClass) {
  int32_t slot = slotOf(style, sizeClass);
  return (family->variants & (1u << slot)) ? family->idBase + slot : 0;
}

static const char* foundryName(uint8_t code) {
  switch (code) {
    case FoundryAdobe: return "ADOBE";
    case FoundryDec: return "dec";
    case FoundryBitstream: return "bitstream";
  }
  return "*";
}

static const char* spacingName(uint8_t code) {
  switch (code) {
    case SpacingMono: return "M";
    case SpacingCell: return "C";
  }
  return "P";
}

static const char* registryName(uint8_t code) {
  switch (code) {
    case RegistryAdobeSpecific: return "ADOBE-FONTSPECIFIC";
    case RegistryDecTech: return "dec-dectech";
    case RegistryDecSpecific: return "dec-fontspecific";
  }
  return "ISO8859-1";
}

static uint8_t faceOf(const FontFamily* f, uint8_t style) {
  uint8_t code = 0, fallback = 15;
  switch (style) {
    case StyleBold: code = f->boldFace, fallback = 3; break;
    case StyleItalic: code = f->italicFace, fallback = 14; break;
    case StyleBoldItalic: code = f->boldItalicFace, fallback = 2; break;
    default: code = f->normalFace; break;
  }
  return code ? code : fallback;
}

char* DDI_F_FontName(DdifBuilder* b, const FontFamily* f, uint8_t style, int32_t sizeClass) {
  char family[128];
  std::snprintf(family, sizeof family, "%s", f->familyName ? f->familyName : "");
  for (char* p = family; *p; ++p)
    if (*p == '-' || *p == '*') *p = ' ';
  uint8_t face = faceOf(f, style);
  const char* faceName = faceNames[face < 16 ? face : 15];
  int n = std::snprintf(nullptr, 0, "-%s-%s-%s-Normal--*-%ld-*-*-%s-*-%s", foundryName(f->foundry), family, faceName,
                        static_cast<long>(sizeClass), spacingName(f->spacing), registryName(f->registry));
  auto* name = static_cast<char*>(CBO_F_Malloc(b->context, CBO_POS(FacDDI), static_cast<uint32_t>(n + 1)));
  if (name)
    std::snprintf(name, static_cast<size_t>(n) + 1, "-%s-%s-%s-Normal--*-%ld-*-*-%s-*-%s", foundryName(f->foundry),
                  family, faceName, static_cast<long>(sizeClass), spacingName(f->spacing), registryName(f->registry));
  return name;
}

void DDI_F_NewFontDef(DdifBuilder* b, int32_t id, const char* name) {
  CdaHandle def = DDI_F_CreateAggregate(b, DdifAggFontDefinition);
  DDI_F_InsertHandle(b, def, b->lastFontDef);
  DDI_F_StoreUnsigned(b, def, static_cast<uint32_t>(id), DdifItemFontId);
  DDI_F_StoreText(b, def, name, DdifItemFontName);
  b->lastFontDef = def;
}

int32_t DDI_F_DefineFont(DdifBuilder* b, AttributeBlock* block, int32_t size, const char* name, int16_t italic,
                         int16_t bold) {
  int32_t sizeClass = DDI_F_SizeClass(size);
  uint8_t style = styleOf(italic, bold);
  if (block) block->fontStyle = style;
  if (!b->fontList) return 0;
  if (!name) name = "";
  if (!DDI_F_FindFamily(b, name)) addFamily(b, name);
  FontFamily* f = b->fontList->cursor;
  if (f->minSize != 0 && sizeClass < f->minSize) sizeClass = f->minSize;
  if (f->maxSize != 0 && sizeClass >= f->maxSize) sizeClass = f->maxSize;
  if (int32_t id = DDI_F_FindVariant(f, style, sizeClass)) return id;
  char* fontName = DDI_F_FontName(b, f, style, sizeClass);
  auto held = DDX_F_Hold([&] {
    if (fontName) CBO_F_Free(b->context, fontName, sourceFile, __LINE__);
  });
  int32_t slot = slotOf(style, sizeClass);
  f->variants |= 1u << slot;
  int32_t id = f->idBase + slot;
  if (block) {
    DDI_F_NewFontDef(b, id, fontName ? fontName : "");
  } else {
    DDI_F_StoreUnsigned(b, b->lastFontDef, static_cast<uint32_t>(id), DdifItemFontId);
    DDI_F_StoreText(b, b->lastFontDef, fontName ? fontName : "", DdifItemFontName);
  }
  return id;
}

int32_t DDI_F_FontDefinitions(DdifBuilder* b, CdaHandle attributes) {
  b->lastFontDef = DDI_F_CreateAggregate(b, DdifAggFontDefinition);
  DDI_F_StoreHandle(b, b->lastFontDef, attributes, DdifItemSegAttrFonts);
  return DDI_F_DefineFont(b, nullptr, 1200, "Courier", 0, 0);
}

void DDI_F_FreeFontList(DdifBuilder* b) {
  FontFamily* block = b->fontList;
  if (!block) return;
  FontFamily* f = block->next ? block : nullptr;
  for (f = block; f;) {
    FontFamily* next = f->next;
    if (f->addedAtRunTime) {
      CBO_F_Free(b->context, f->familyName, sourceFile, __LINE__);
      CBO_F_Free(b->context, f->lookupName, sourceFile, __LINE__);
      CBO_F_Free(b->context, f, sourceFile, __LINE__);
    }
    f = next;
  }
  CBO_F_Free(b->context, block, sourceFile, __LINE__);
  b->fontList = nullptr;
}

// Renditions of a style: bold 1, italic 3, bold italic 3 then 1.
static void styleRenditions(DdifBuilder* b, uint8_t style) {
  switch (style) {
    case StyleNormal: DDI_F_StoreRendition(b, DdifRendNormal); break;
    case StyleBold: DDI_F_StoreRendition(b, DdifRendBold); break;
    case StyleItalic: DDI_F_StoreRendition(b, DdifRendItalic); break;
    case StyleBoldItalic:
      DDI_F_StoreRendition(b, DdifRendItalic);
      DDI_F_StoreRendition(b, DdifRendBold);
      break;
    default: break;
  }
}

void DDI_F_StoreRendition(DdifBuilder* b, uint32_t code) {
  DDI_F_StoreUnsignedArray(b, b->currentAttributes, code, DdifItemSegAttrRenditions, b->renditionIndex);
  b->renditionIndex++;
}

void DDI_F_TextAttributes(DdifBuilder* b, const AttributeBlock* block) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreUnsigned(b, b->currentAttributes, static_cast<uint32_t>(block->fontId), DdifItemSegAttrFont);
  DDI_F_StoreUnsigned(b, b->currentAttributes, 0, DdifItemSegAttrMeasure51);
  DDI_F_StoreUnsigned(b, b->currentAttributes, static_cast<uint32_t>(block->fontSize), DdifItemSegAttrMeasure52);
  styleRenditions(b, block->fontStyle);
}

void DDI_F_FontSize(DdifBuilder* b, int32_t value) {
  if (value == 0) return;
  DDI_F_EnsureSizeAttributes(b);
  DDI_F_StoreInt(b, b->currentAttributes, 0, DdifItemSegAttrFontSizeKind);
  DDI_F_StoreInt(b, b->currentAttributes, value, DdifItemSegAttrFontSize);
}

void DDI_F_AddRendition(DdifBuilder* b, uint32_t code) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreRendition(b, code);
}

void DDI_F_MarkText(DdifBuilder* b) {
  DDI_F_AddRendition(b, DdifRendCrossedOut);
  DDI_F_StoreTextArray(b, b->currentAttributes, "$RL", DdifItemSegAttrFlows, 0);
}
