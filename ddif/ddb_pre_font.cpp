// Pre-pass: the DDIF font of a Font node, with the size and width scale it gives the text below.
#include <cstdint>
#include <cstring>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"

enum : int32_t { MissingFontSize = 1200, NormalWidthScale = 1000000 };

// The family a document font goes to: special character sets have fonts of their own.
static const char* familyName(const NodeRecord* r, const char* name) {
  const CtmNode* charSet = r->charSet;
  int16_t code = charSet && charSet->object ? static_cast<const CtmCharSet*>(charSet->object)->code : static_cast<int16_t>(CtmCharSetLatin1);
  if (code == CtmCharSetDecTech) return "DECtech";
  if (code == CtmCharSetSymbol) return "Symbol";
  if (name && (std::strcmp(name, "Helvetica Condensed") == 0 || std::strcmp(name, "Helvetica Narrow") == 0))
    return "Helvetica";
  return name;
}

void DDB_F_ResolveFont(CtmNode* fontNode, FrontEndState* s, NodeRecord* r) {
  if (!r || !r->attributes || !fontNode || fontNode->opcode != CtmOpFont || !fontNode->object) return;
  const auto* font = static_cast<const CtmFont*>(fontNode->object);
  AttributeBlock* a = r->attributes;
  bool sizeMissing = font->size == CtmMissing32;
  a->fontSize = sizeMissing ? MissingFontSize : font->size / 10;
  // The width scale changes the size by what the scaled font gains or loses; a missing size gains nothing.
  if (a->fontSize != 0 && font->width != 0 && !sizeMissing) {
    double size = font->size;
    double scale = size * font->width / static_cast<double>(NormalWidthScale) - size / 10;
    // Widths from a document can be anything: keep the change within what the field holds.
    if (scale > INT32_MAX) scale = INT32_MAX;
    if (scale < INT32_MIN) scale = INT32_MIN;
    a->fontScale = static_cast<int32_t>(scale);
  } else {
    a->fontScale = 0;
  }
  if (r->paragraph)
    if (NodeRecord* p = DDB_F_NodeRecord(s, r->paragraph))
      if (p->attributes) p->attributes->paragraphFontSize = a->fontSize;
  if (s->builder)
    a->fontId = DDI_F_DefineFont(s->builder, a, a->fontSize, familyName(r, font->name),
                                 (font->flags & CtmFontItalic) ? 1 : 0, (font->flags & CtmFontBold) ? 1 : 0);
}
