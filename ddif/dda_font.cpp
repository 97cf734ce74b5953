// Font-name mapping: an XLFD font name of DDIF becomes a family, a size, bold and italic of a font record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "ddif/ddp_int.h"

// Fills the font record at the head of state->fonts from the font number and name held in the
// state. DDA_F_MapFont splits the name into fields that point into the original text, then chooses
// by registry and encoding between fixed families, the family table and a Courier fallback.
// Whichever path matches first sets the family, and a set family stops the later ones, so the
// order of the tests matters. Sizes are held in tenths of a point until the last step of
// DDA_F_MapFont makes them thousandths. Families are stored as copies allocated from the state's
// context.
extern const CmsMessage DDP__SysMsg;

// Positions of the fields the mapping reads, counted from the leading dash.
enum : int { FieldFamily = 2, FieldWeight = 3, FieldSlant = 4, FieldPointSize = 8, FieldRegistry = 13,
             FieldEncoding = 14, FieldCount = 15 };

// One row of the family table: the family field it matches, the weight that means bold, the name kept.
struct FamilyRow {
  const char* key;
  // Compared with the whole weight field: in a row with DEMI, a weight of BOLD does not make the
  // font bold.
  const char* boldKey;
  const char* family;
};
// Rows are tried from the top and the first match stands. Different keys may lead to one family
// name, as the two for New Century Schoolbook do.
static const FamilyRow familyRows[] = {
    // key                          bold key  family name
    {"BOOKMAN",                      "BOLD",  "Bookman"},
    {"COURIER",                      "BOLD",  "Courier"},
    {"TIMES",                        "BOLD",  "Times-Roman"},
    {"HELVETICA",                    "BOLD",  "Helvetica"},
    {"HELVETICA CONDENSED",          "BOLD",  "Helvetica Condensed"},
    {"HELVETICA NARROW",             "BOLD",  "Helvetica Narrow"},
    {"ITC SOUVENIR",                 "DEMI",  "Souvenir"},
    {"ITC AVANT GARDE GOTHIC",       "DEMI",  "AvantGarde"},
    {"AVANTGARDE",                   "BOLD",  "AvantGarde"},
    {"ITC LUBALIN GRAPH",            "DEMI",  "Lubalin Graph"},
    {"NEW CENTURY SCHOOLBOOK",       "BOLD",  "New Century Schoolbook"},
    {"NEWCENTURYSCHLBK",             "BOLD",  "New Century Schoolbook"},
    {"PALATINO",                     "BOLD",  "Palatino"},
    {"ZAPFCHANCERY",                 "BOLD",  "Zapf Chancery"},
    {"Albertus (W1)",                "BOLD",  "Albertus (W1)"},
    {"Albertus Xb (W1)",             "BOLD",  "Albertus Xb (W1)"},
    {"Antique Olv (W1)",             "BOLD",  "Antique Olv (W1)"},
    {"CG Omega (W1)",                "BOLD",  "CG Omega (W1)"},
    {"CG Times (W1)",                "BOLD",  "CG Times (W1)"},
    {"Clarendon Cd (W1)",            "BOLD",  "Clarendon Cd (W1)"},
    {"Coronet (W1)",                 "BOLD",  "Coronet (W1)"},
    {"Courier (W1)",                 "BOLD",  "Courier (W1)"},
    {"Garmond (W1)",                 "BOLD",  "Garmond (W1)"},
    {"Letter Gothic (W1)",           "BOLD",  "Letter Gothic (W1)"},
    {"Line Printer",                 "BOLD",  "Line Printer"},
    {"Marigold (W1)",                "BOLD",  "Marigold (W1)"},
    {"Univers (W1)",                 "BOLD",  "Univers (W1)"},
    {"Univers Cd (W1)",              "BOLD",  "Univers Cd (W1)"},
    {"Arial",                        "BOLD",  "Arial"},
    {"Arial Narrow",                 "BOLD",  "Arial Narrow"},
    {"Baskerville Old Face",         "BOLD",  "Baskerville Old Face"},
    {"Bell MT",                      "BOLD",  "Bell MT"},
    {"Book Antiqua",                 "BOLD",  "Book Antiqua"},
    {"Bookman Old Style",            "BOLD",  "Bookman Old Style"},
    {"Braquadocio",                  "BOLD",  "Braquadocio"},
    {"BriemScript",                  "BOLD",  "BriemScript"},
    {"Britannic",                    "BOLD",  "Britannic"},
    {"Castellar",                    "BOLD",  "Castellar"},
    {"Centaur",                      "BOLD",  "Centaur"},
    {"Century Gothic",               "BOLD",  "Century Gothic"},
    {"Century Schoolbook",           "BOLD",  "Century Schoolbook"},
    {"Contemporary",                 "BOLD",  "Contemporary"},
    {"Contemporary Brush",           "BOLD",  "Contemporary Brush"},
    {"Courier New",                  "BOLD",  "Courier New"},
    {"Desdemona",                    "BOLD",  "Desdemona"},
    {"Eckmann",                      "BOLD",  "Eckmann"},
    {"Edda",                         "BOLD",  "Edda"},
    {"Elephant",                     "BOLD",  "Elephant"},
    {"Eurostile",                    "BOLD",  "Eurostile"},
    {"Fences",                       "BOLD",  "Fences"},
    {"Futura",                       "BOLD",  "Futura"},
    {"Gill Sans Ultra Bold",         "BOLD",  "Gill Sans Ultra Bold"},
    {"Lucida Blackletter",           "BOLD",  "Lucida Blackletter"},
    {"Lucida Bright",                "BOLD",  "Lucida Bright"},
    {"Lucida Bright Math Extension", "BOLD",  "Lucida Bright Math Extension"},
    {"Lucida Bright Math Italic",    "BOLD",  "Lucida Bright Math Italic"},
    {"Lucida Bright Math Symbol",    "BOLD",  "Lucida Bright Math Symbol"},
    {"Lucida Calligraphy",           "BOLD",  "Lucida Calligraphy"},
    {"Lucida Fax",                   "BOLD",  "Lucida Fax"},
    {"Lucida Handwriting",           "BOLD",  "Lucida Handwriting"},
    {"Lucida Sans",                  "BOLD",  "Lucida Sans"},
    {"Lucida Sans Typewriter",       "BOLD",  "Lucida Sans Typewriter"},
    {"Modern",                       "BOLD",  "Modern"},
    {"Monotype Corsiva",             "BOLD",  "Monotype Corsiva"},
    {"Monotype Sorts",               "BOLD",  "Monotype Sorts"},
    {"MS LineDraw",                  "BOLD",  "MS LineDraw"},
    {"MT Extra Regular",             "BOLD",  "MT Extra Regular"},
    {"Roman",                        "BOLD",  "Roman"},
    {"Script",                       "BOLD",  "Script"},
    {"Times-New-Roman",              "BOLD",  "Times-New-Roman"},
    {"Wingdings",                    "BOLD",  "Wingdings"},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof familyRows / sizeof familyRows[0] == 71, "the family table has 71 rows");
// The Adobe font-specific family that is not Symbol.
static const FamilyRow dingbatsRow = {"ZAPFDINGBATS", "BOLD", "Zapf Dingbats"};

static const char courier[] = "Courier";
// Size of a font whose name gives none, in tenths of a point.
enum : int32_t { CourierTenths = 120, TenthsToThousandths = 100 };
// The sizes in tenths of a point whose thousandths fit 32 bits.
enum : long { LargestTenths = INT32_MAX / TenthsToThousandths, SmallestTenths = INT32_MIN / TenthsToThousandths };

// An empty field matches no key, so a field absent from the name never selects anything.
static bool is(const DdaNameField& f, const char* key) {
  return f.length && DDD_F_SameName(key, f.text, f.length);
}

// Splits the name at its dashes; the last field keeps the rest of the name.
static void fields(const char* name, uint32_t length, DdaNameField* out) {
  // Fields the name does not reach stay empty but still point at its end, so they can be used
  // without a null check. A plain "Times" without dashes lands in field 0 and leaves the family
  // field empty.
  for (int i = 0; i < FieldCount; ++i) out[i] = DdaNameField{name + length, 0};
  int field = 0;
  uint32_t start = 0;
  // The loop runs one step past the last character so that the end of the name closes the last
  // field.
  for (uint32_t i = 0; i <= length && field < FieldCount; ++i) {
    // The test for the end comes first, so name[length] is never read and the name needs no
    // terminator. From the encoding field on a dash no longer separates: "1-x" stays one field and
    // does not match "1".
    bool end = i == length || (name[i] == '-' && field < FieldEncoding);
    if (!end) continue;
    out[field] = DdaNameField{name + start, i - start};
    ++field;
    start = i + 1;
  }
}

// Makes a terminated copy of counted text. The result is null when memory runs out, which callers
// store as a record without a family.
static char* copyField(CnvContext* context, const char* text, uint32_t length) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDA), length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The point size field, in tenths of a point, into the record's size. A size whose thousandths of a
// point would not fit 32 bits is no usable size, as one that does not scan: it gives 0.
static void pointSize(DdpFontRecord* f, const DdaNameField& size) {
  // An absent size leaves the record's size as the caller set it, as does text without a leading
  // number.
  if (!size.length) return;
  char text[16];
  // The field is followed by the rest of the name, not by a terminator, so strtol works on a copy
  // of at most 15 characters.
  uint32_t n = size.length < sizeof text - 1 ? size.length : static_cast<uint32_t>(sizeof text - 1);
  std::memcpy(text, size.text, n);
  text[n] = '\0';
  // Read as "%ld" reads it, but with the end of the range defined.
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text) return;
  // The bound is 21474836 tenths: times 100 that is 2147483600 and fits, while 21474837 would pass
  // 2147483647 and gives 0. A number too long for a long is held at its limit by strtol and also
  // falls outside.
  f->size = value >= SmallestTenths && value <= LargestTenths ? static_cast<int32_t>(value) : 0;
}

// Tries one family on the record at the head of state->fonts and returns 1 on a match. The style
// bits are only added, so the caller has to clear them beforehand.
int16_t DDA_F_MatchFamily(BackEndState* state, const char* key, const char* boldKey, const char* slantKey,
                          const char* otherSlantKey, const char* familyName, const DdaFontFields& name) {
  DdpFontRecord* f = state->fonts;
  // A record that already has a family is refused, which lets callers try row after row without
  // overwriting an earlier match.
  if (!f || f->family || !is(name.family, key)) return 0;
  f->family = copyField(state->context, familyName, static_cast<uint32_t>(std::strlen(familyName)));
  pointSize(f, name.pointSize);
  if (is(name.weight, boldKey)) f->style |= DdpFontBold;
  if (is(name.slant, slantKey) || is(name.slant, otherSlantKey)) f->style |= DdpFontItalic;
  return 1;
}

// One row of the family table, its slant keys the two of every row.
static void matchRow(BackEndState* state, const FamilyRow& row, const DdaFontFields& name) {
  // The slants O and I, oblique and italic, both count as italic.
  DDA_F_MatchFamily(state, row.key, row.boldKey, "O", "I", row.family, name);
}

// Sets a fixed family and the size but leaves the style alone, so the weight and slant in the name
// have no effect on these fonts.
static void named(BackEndState* state, DdpFontRecord* f, const char* family, const DdaNameField& size) {
  f->family = copyField(state->context, family, static_cast<uint32_t>(std::strlen(family)));
  pointSize(f, size);
}

static void latinFont(BackEndState* state, DdpFontRecord* f, const DdaFontFields& name) {
  const DdaNameField& family = name.family;
  // A font without a family name is Courier, at the size the name gives.
  if (!family.length) {
    named(state, f, courier, name.pointSize);
    return;
  }
  // The loop has no early exit; once a row has matched, DDA_F_MatchFamily turns the others down.
  for (const FamilyRow& row : familyRows) matchRow(state, row, name);
  if (f->family) return;
  char text[160];
  // The family is not terminated, so its length is passed as the precision. A long family is cut
  // to fit the message only; the record below gets it in full.
  std::snprintf(text, sizeof text, "*** Undefined Font <%.*s>, ISO-Latin-1", static_cast<int>(family.length),
                family.text);
  CMS_F_Signal(state->context, &DDP__SysMsg, text);
  // An unknown family is reported but kept under its own name. Only the weight BOLD makes it bold,
  // since no row says otherwise.
  f->family = copyField(state->context, family.text, family.length);
  pointSize(f, name.pointSize);
  if (is(name.weight, "BOLD")) f->style |= DdpFontBold;
  if (is(name.slant, "O") || is(name.slant, "I")) f->style |= DdpFontItalic;
}

// Expects a new record at the head of the list, the font number in state->number and the name in
// state->value. For -x-Times-Bold-I-Normal--14-140-75-75-P-77-ISO8859-1, field 2 is Times, field 8
// is 140, and 13 and 14 are ISO8859 and 1. The size becomes 14000, or 14 points.
void DDA_F_MapFont(BackEndState* state) {
  DdpFontRecord* f = state->fonts;
  if (!f) return;
  f->id = state->number;
  // Has to be null before matching, as both DDA_F_MatchFamily and the fallback below test it. A
  // family already held would be overwritten, not released.
  f->family = nullptr;
  f->size = 0;
  f->style = 0;
  DdaNameField field[FieldCount];
  // A null value is treated as an empty name, which leaves every field empty and ends in the
  // Courier fallback.
  fields(state->value ? state->value : "", state->value ? state->length : 0, field);
  // The values follow the member order of DdaFontFields, family, size, weight, slant, which is not
  // their order in the name.
  const DdaFontFields name = {field[FieldFamily], field[FieldPointSize], field[FieldWeight], field[FieldSlant]};
  const DdaNameField& registry = field[FieldRegistry];
  const DdaNameField& encoding = field[FieldEncoding];
  // Tested before the registries, so this encoding decides alone.
  if (is(encoding, "DECTECH")) {
    named(state, f, "DECtech", name.pointSize);
  } else if (is(registry, "ADOBE") && is(encoding, "FONTSPECIFIC")) {
    if (is(name.family, "SYMBOL")) {
      named(state, f, "Symbol", name.pointSize);
    } else {
      matchRow(state, dingbatsRow, name);
      // The row may have set bold or italic from the name; this family is kept without a style. If
      // the row did not match, the family is still null and the fallback applies.
      f->style = 0;
    }
  } else if (is(registry, "DEC") && is(encoding, "FONTSPECIFIC")) {
    if (is(name.family, "DECWRITE BOXES")) named(state, f, "decwrite boxes", name.pointSize);
    if (is(name.family, "DECWRITE PICTURES")) named(state, f, "decwrite pictures", name.pointSize);
  } else if (is(registry, "ISO8859") && is(encoding, "1")) {
    latinFont(state, f, name);
  }
  // Reached without a family when the registry and encoding are not handled, a font-specific
  // family is unknown, or a copy failed. The new copy may fail too, so family can still be null
  // afterwards.
  if (!f->family) {
    f->family = copyField(state->context, courier, sizeof courier - 1);
    if (f->size == DdpUnset32) f->size = CourierTenths;
  }
  // The point size was taken only where its thousandths fit.
  if (f->size != DdpUnset32) f->size *= TenthsToThousandths;
}
