// WordPerfect writer encoders: each packs one code or prefix record into a fresh byte buffer in file order.
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpb_int.h"

// Each encoder takes a zeroed block from fresh, or from variable with head and trailer already
// filled, stores the record's fields at the offsets of wp5.h and returns the block with its size
// in *length. Bytes that no encoder sets therefore reach the file as zero. The block belongs to
// the caller; WPB_F_PutOwned both writes and frees one. Header, footer and note codes have a body
// of varying size, so their head and trailer are separate blocks and WPB_F_CodeLength gives the
// length word both must carry.
static uint8_t* fresh(CnvContext* context, uint32_t size, uint32_t* length) {
  auto* b = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacWPB), size));
  std::memset(b, 0, size);
  *length = size;
  return b;
}
// Low byte first whatever the host's byte order. Bits above 16 are dropped without notice: 0x12345
// is stored as 45 23.
static void put16(uint8_t* at, uint32_t v) { at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8); }
static void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}
// A variable-length code of size bytes: code, subcode and length word at its head, and the trailer (length
// word, subcode, code) as its last bytes. The length word counts everything after itself.
static uint8_t* variable(CnvContext* context, uint8_t code, uint8_t subcode, uint32_t size, uint32_t* length) {
  uint8_t* b = fresh(context, size, length);
  // A line height code of 12 bytes gets 8: four bytes of fields and four of trailer.
  uint32_t n = size - WpVarHead;
  // The trailer mirrors the head, so the code byte is both first and last. For the 12-byte line
  // height code it stands at 8 and reads 08 00 00 D0.
  uint8_t* trailer = b + size - RecTrailer;
  b[0] = code, b[1] = subcode;
  put16(b + FldLength, n);
  put16(trailer, n);
  trailer[2] = subcode, trailer[3] = code;
  return b;
}

// The head's first four bytes are not counted, the trailer's four are. A note head of 19 bytes
// with a body of 100 gives 19 - 4 + 100 + 4 = 119. The result is 32 bits wide but the length word
// only 16, which is why WPB_F_BeginDeferred limits the body.
uint32_t WPB_F_CodeLength(uint32_t headSize, uint32_t body) { return headSize - WpVarHead + body + RecTrailer; }

uint8_t* WPB_F_PutFileHeader(CnvContext* context, const WpFileHeader* r, uint32_t* length) {
  uint8_t* b = fresh(context, RecFileHeader, length);
  std::memcpy(b + WpHdrMagic, r->magic, 4);
  put32(b + WpHdrDocOffset, r->documentOffset);
  b[WpHdrProduct] = r->product, b[WpHdrFileType] = r->fileType;
  b[WpHdrMajor] = r->majorVersion, b[WpHdrMinor] = r->minorVersion;
  put16(b + WpHdrEncryption, r->encryption);
  put16(b + WpHdrEncryption + 2, r->reserved);
  return b;
}

// Packed field by field because the struct usually has padding before its 32-bit member, while the
// file record is exactly 2 + 2 + 2 + 4 = 10 bytes.
uint8_t* WPB_F_PutIndexHeader(CnvContext* context, const WpIndexHeader* r, uint32_t* length) {
  uint8_t* b = fresh(context, WpIndexRecordSize, length);
  put16(b + WpIdxFlags, r->flags);
  put16(b + WpIdxCount, r->count);
  put16(b + WpIdxSize, r->size);
  put32(b + WpIdxNext, r->next);
  return b;
}

// Also 10 bytes (2 + 4 + 4), so the index header takes the room of one entry.
uint8_t* WPB_F_PutIndexEntry(CnvContext* context, const WpIndexEntry* r, uint32_t* length) {
  uint8_t* b = fresh(context, WpIndexRecordSize, length);
  put16(b + WpEntType, r->type);
  put32(b + WpEntLength, r->length);
  put32(b + WpEntOffset, r->offset);
  return b;
}

uint8_t* WPB_F_PutLineHeight(CnvContext* context, const WpbLineHeight* r, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeFormat, WpSubLineHeight, RecLineHeight, length);
  put16(b + FldOldLineHeight, r->oldValue);
  put16(b + FldLineHeight, r->newValue);
  return b;
}

// Serves both margin codes because their offsets agree: old values at 4 and 6, new ones at 8 and
// 10, trailer at 12. For top and bottom the left members carry the top.
static uint8_t* fourWords(CnvContext* context, uint8_t code, uint8_t sub, const WpbMargins* r, uint32_t* length) {
  uint8_t* b = variable(context, code, sub, RecMargins, length);
  put16(b + FldOldLeft, r->oldLeft);
  put16(b + FldOldRight, r->oldRight);
  put16(b + FldLeftMargin, r->newLeft);
  put16(b + FldRightMargin, r->newRight);
  return b;
}
uint8_t* WPB_F_PutMargins(CnvContext* context, const WpbMargins* r, uint32_t* length) {
  return fourWords(context, WpCodeFormat, WpSubMargins, r, length);
}
// Top and bottom use the margin code's layout: old top, old bottom, new top, new bottom.
uint8_t* WPB_F_PutTopBottom(CnvContext* context, const WpbMargins* r, uint32_t* length) {
  return fourWords(context, WpCodeFormat, WpSubTopBottom, r, length);
}

// The 5.0 tab set is the template itself.
uint8_t* WPB_F_PutTabSet50(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length) {
  uint8_t* b = fresh(context, RecTabSet, length);
  // The template must be a complete code of 208 bytes, head and trailer included, as
  // WPB_F_InitState builds it; nothing is recomputed here.
  std::memcpy(b, tabTemplate, RecTabSet);
  return b;
}

// The 5.1 tab set: the template's old and new stops at the same places, then two unused words before the trailer.
uint8_t* WPB_F_PutTabSet51(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeFormat, WpSubTabSet, RecTabSet51, length);
  const uint32_t stopsEnd = uint32_t{RecTabSet} - uint32_t{RecTrailer};
  // Only bytes 4 to 203 are taken. The template's own head and trailer hold the length 204,
  // whereas this longer code needs the 208 that variable has written.
  std::memcpy(b + FldTabOldPositions, tabTemplate + FldTabOldPositions, stopsEnd - FldTabOldPositions);
  put16(b + stopsEnd, TabUnused);
  put16(b + stopsEnd + 2, TabUnused);
  static_assert(RecTabSet51 == RecTabSet + 2 * 2);
  return b;
}

// A paper group: height and width (1/1200 inch), a type byte, and the form name with its length.
enum : uint32_t { GroupHeight = 0, GroupWidth = 2, GroupType = 4, GroupNameLength = 5, GroupName = 6 };
static_assert(uint32_t{GroupName} + WpPaperNameSize == WpPaperGroupSize);
// The groups adjoin: 99 + 47 = 146 starts the fourth, and 146 + 47 = 193 is the orientation byte
// right after it.
static_assert(uint32_t{FldPaperLengthFallback} + WpPaperGroupSize == FldPaperLength &&
              uint32_t{FldPaperLength} + WpPaperGroupSize == FldPaperOrientation);
static_assert(uint32_t{FldPaperLengthFallback} + GroupNameLength == FldPaperOldNameLength &&
              uint32_t{FldPaperLength} + GroupName == FldPaperName);

static void paperGroup(uint8_t* g, uint16_t height, uint16_t width) {
  static const char form[] = "Standard";
  put16(g + GroupHeight, height);
  put16(g + GroupWidth, width);
  // The length leaves out the terminating NUL, giving 8; the other 33 bytes of the name field stay
  // zero, as does the type byte.
  g[GroupNameLength] = sizeof form - 1;
  std::memcpy(g + GroupName, form, sizeof form - 1);
}

// Both layouts fill the third and fourth groups and the orientation; 5.1 has 50 further bytes before the trailer.
static uint8_t* paper(CnvContext* context, const WpbPaper* r, uint32_t size, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeFormat, WpSubPaper, size, length);
  paperGroup(b + FldPaperLengthFallback, r->oldHeight, r->oldWidth);
  paperGroup(b + FldPaperLength, r->newHeight, r->newWidth);
  // Byte 193 lies before the trailer in both sizes, which starts at 197 in 5.0 and at 247 in 5.1.
  b[FldPaperOrientation] = r->orientation;
  return b;
}
uint8_t* WPB_F_PutPaper50(CnvContext* context, const WpbPaper* r, uint32_t* length) {
  return paper(context, r, RecPaper50, length);
}
uint8_t* WPB_F_PutPaper51(CnvContext* context, const WpbPaper* r, uint32_t* length) {
  return paper(context, r, RecPaper51, length);
}
static_assert(uint32_t{PaperLength50} + WpVarHead == RecPaper50 && uint32_t{PaperLength51} + WpVarHead == RecPaper51);

uint8_t* WPB_F_PutFontChange(CnvContext* context, const uint8_t* body32, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeFont, WpSubFontChange, RecFont, length);
  // The 32 bytes run from 4 to the end of the 36-byte code and replace the trailer from variable,
  // so the last four bytes of body32 are what the file gets there.
  std::memcpy(b + WpVarHead, body32, RecFontBody);
  return b;
}

uint8_t* WPB_F_PutSpacing(CnvContext* context, const WpbSpacing* r, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeDefinition, WpSubSpacing, RecSpacing, length);
  for (int i = 0; i < 4; ++i) put16(b + WpVarHead + 2 * i, r->values[i]);
  return b;
}

uint8_t* WPB_F_PutLanguage(CnvContext* context, const WpbLanguage* r, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeDefinition, WpSubLanguage, RecLanguage, length);
  // Two bare letters without a NUL; the old pair fills 4 and 5, the new pair 6 and 7.
  std::memcpy(b + FldOldLanguage, r->oldLetters, 2);
  std::memcpy(b + FldLanguage, r->newLetters, 2);
  return b;
}

// Only the head: the body and the trailer follow as separate writes.
uint8_t* WPB_F_PutWindowHead(CnvContext* context, const WpbWindowHead* r, uint32_t* length) {
  uint8_t* b = fresh(context, RecWindowHead, length);
  b[0] = WpCodeHeaderFooter, b[1] = r->subcode;
  // The caller must know the body's size before this head is written, since the length covers the
  // body and trailer that follow.
  put16(b + FldLength, r->length);
  b[FldHfOccurrenceOld] = r->occurrence;
  put16(b + FldHfHeightOld, r->height);
  // Occurrence and height are stored twice, in the old fields and in the current ones.
  b[FldOccurrence] = r->occurrence;
  put16(b + FldWindowHeight, r->height);
  return b;
}

uint8_t* WPB_F_PutNoteHead(CnvContext* context, uint16_t codeLength, uint32_t* length) {
  // The 19 bytes end where the note's text starts (FldNoteStream); all after the length word stays
  // zero, the note number included.
  uint8_t* b = fresh(context, RecNoteHead, length);
  b[0] = WpCodeFootnote, b[1] = WpSubFootnote;
  put16(b + FldLength, codeLength);
  return b;
}

uint8_t* WPB_F_PutTrailer(CnvContext* context, const WpbTrailer* r, uint32_t* length) {
  uint8_t* b = fresh(context, RecTrailer, length);
  // Length, subcode and code must repeat the head's values. A footnote of length 119 ends in 77 00
  // 00 D6.
  put16(b, r->length);
  b[2] = r->subcode, b[3] = r->code;
  return b;
}

uint8_t* WPB_F_PutMarkText(CnvContext* context, const WpbMark* r, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeHeading, r->subcode, RecHeading, length);
  // The level is the single byte between head and trailer, so the length word is 5.
  b[FldHeadingLevel] = r->level;
  return b;
}

uint8_t* WPB_F_PutPageNumber(CnvContext* context, const WpbPageNumber* r, uint32_t* length) {
  uint8_t* b = variable(context, WpCodeNumberDisplay, WpSubPageNumber, RecPageNumber, length);
  put16(b + WpVarHead, r->data);
  return b;
}
