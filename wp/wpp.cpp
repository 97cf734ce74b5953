// WordPerfect reader entry: reads the file into memory, checks its prefix, reads the options and the tokens.
#include <cctype>
#include <cstddef>
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp.h"
#include "wp/wpp_int.h"

// Takes a WordPerfect file from stream to document tree and later releases what the reader holds.
// WPP_F_ReadDocument puts a state into the context, loads the image, has the prefix parsed and the
// options read, and hands the document range to WPP_F_ParseDocument. The parsing passes call
// WPP_F_NextToken, which cuts the bytes into steps of one code and the text behind it and picks
// the code's handler from the table. The image goes when reading is over, while the rest of the
// state waits for WPP_F_Dispose.
CMS_MESSAGE(WPP__WpfNotStat, SevError, CmsScreenLog, 0, "Cannot stat size of document: %s");
CMS_MESSAGE(WPP__PfxParseError, SevError, CmsScreenLog, 0, "WordPerfect-File: %s inconsistent or of wrong type");
CMS_MESSAGE(WPP__IllFontDef, SevWarning, CmsScreenLog, 0, "Illegal font assignment");
CMS_MESSAGE(WPP__IncomplFontDef, SevWarning, CmsScreenLog, 0, "Incomlpete or illegal font assignment: %s");
CMS_MESSAGE(WPP__IllegalDirtyChar, SevInfo, CmsScreenLog, 0, "Illegal \"dirty character\" (ASCII %d)");
CMS_MESSAGE(WPP__GenUserFontInfo, SevInfo, CmsScreenLog, 0,
            "wp-name: \"%s\" ddif-name: \"%s\"\n                     wp-size: %4d (wpu) ddif-size: %3d.%d (pt) adjust: %3d");
CMS_MESSAGE(WPP__UnknownPSFont, SevWarning, CmsScreenLog, 0, "Unknown PostScript font: \"%s\" mapped on Courier");
CMS_MESSAGE(WPP__DamagedCode, SevWarning, CmsScreenLog, 0,
            "WordPerfect-File: %s damaged: function code at offset %ld does not close, read on after its first byte");
CMS_MESSAGE(WPP__CutCode, SevWarning, CmsScreenLog, 0,
            "WordPerfect-File: %s cut short inside the function code at offset %ld");
CMS_MESSAGE(WPP__PfxDamaged, SevWarning, CmsScreenLog, 0,
            "WordPerfect-File: %s prefix damaged: index blocks or packets outside the file passed over");

enum : int16_t { ReadOk = 0, ReadFailed = 4 };
// Spacing counts in thousandths, so 1500 is one and a half lines. The size limit keeps a file's
// length within the 32-bit imageSize.
enum : int32_t { SingleSpacing = 1000, MaxImageSize = 0x7FFFFFF0, MaxAdjust = 1000 };

int16_t WPP_F_Failed(CnvContext* context) { return CMS_F_FatalSeen(context); }

void WPP_F_InitState(CnvContext*, WpState* state, CtmNode** rootSlot) {
  std::memset(state, 0, sizeof *state);
  state->rootSlot = rootSlot;
  // Cleared at once, so a caller whose read fails early finds a null root and not an old pointer.
  if (rootSlot) *rootSlot = nullptr;
  state->statStream = stdout;
  state->lineSpacing = SingleSpacing;
  state->graphicOffset = -1;
}

// Compares lower-case copies and returns -1, 0 or 1; "Courier" and "courier" give 0. If a copy
// cannot be allocated the result is 1, so the names count as different.
int16_t WPP_F_StrCaseCmp(CnvContext* context, const char* a, const char* b) {
  size_t na = std::strlen(a), nb = std::strlen(b);
  auto* ca = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacWPP), static_cast<uint32_t>(na + 1)));
  auto* cb = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacWPP), static_cast<uint32_t>(nb + 1)));
  int16_t result = 1;
  if (ca && cb) {
    // The loop runs up to and including i == na to copy the terminator. The cast matters because
    // tolower is undefined for negative char values.
    for (size_t i = 0; i <= na; ++i) ca[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
    for (size_t i = 0; i <= nb; ++i) cb[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
    int r = std::strcmp(ca, cb);
    result = static_cast<int16_t>(r == 0 ? 0 : (r < 0 ? -1 : 1));
  }
  if (ca) CBO_F_Free(context, ca, WPP_SOURCE, __LINE__);
  if (cb) CBO_F_Free(context, cb, WPP_SOURCE, __LINE__);
  return result;
}

// ---- FontMap option ----

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts the next token from *p in place: quoted up to the closing quote, otherwise up to a blank, a tab or
// an equals sign, which is consumed as the separator. Returns the token ("" at the end).
static char* cutToken(char** p) {
  char* s = *p;
  while (isBlank(*s)) ++s;
  char* token = s;
  if (*s == '"') {
    // The token starts behind the quote, so a quoted name may hold blanks and equals signs.
    // Without a closing quote it runs to the end of the string.
    token = ++s;
    while (*s && *s != '"') ++s;
  } else {
    while (*s && !isBlank(*s) && *s != '=') ++s;
  }
  // The separator is overwritten and passed. At the end of the string the cursor stays put, so
  // further calls keep returning "".
  if (*s) *s++ = '\0';
  *p = s;
  return token;
}

// Parses a value such as "Times Roman" = Times-Roman 20 into a WordPerfect name, a PostScript name
// and an adjustment. A missing name drops the entry.
static void readFontMap(CnvContext* context, WpState* state, const char* value) {
  if (!value || !*value) {
    CMS_F_Signal(context, &WPP__IllFontDef);
    return;
  }
  size_t n = std::strlen(value);
  // The record and its text share one allocation. Both names point into that text, so freeing the
  // map frees them too.
  auto* map = static_cast<WpFontMap*>(CBO_F_Malloc(context, CBO_POS(FacWPP), static_cast<uint32_t>(sizeof(WpFontMap) + n + 1)));
  if (!map) return;
  char* text = reinterpret_cast<char*>(map + 1);
  std::memcpy(text, value, n + 1);
  char* p = text;
  char* wp = cutToken(&p);
  for (char* c = wp; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  while (isBlank(*p)) ++p;
  // With name=font the first cut has already consumed the equals sign. It is still here when a
  // blank or a closing quote ended the name.
  if (*p == '=') ++p;
  char* ps = cutToken(&p);
  if (!*wp || !*ps) {
    CMS_F_Signal(context, &WPP__IncomplFontDef, value);
    CBO_F_Free(context, map, WPP_SOURCE, __LINE__);
    return;
  }
  int adjust = 0;
  // A missing or out-of-range number is reported, but the mapping is kept with adjustment 0. 1000
  // is accepted, 1001 is not.
  if (std::sscanf(p, "%d", &adjust) != 1 || adjust < 0 || adjust > MaxAdjust) {
    CMS_F_Signal(context, &WPP__IncomplFontDef, value);
    adjust = 0;
  }
  map->adjust = static_cast<int16_t>(adjust);
  map->wpName = wp;
  map->psName = ps;
  // Points into the map's own text, so the default font name is valid only as long as this map.
  if (WPP_F_StrCaseCmp(context, wp, "courier") == 0) state->defaultPsFont = ps;
  // Added at the head, so a search from the front meets a later option before an earlier one.
  map->next = state->fontMaps;
  state->fontMaps = map;
}

void WPP_F_ReadOptions(CnvContext* context, WpState* state) {
  WPX_F_SetupCharSets(state);
  WPX_F_BuiltinFontMaps(context, state);
  // Set before the FontMap options are read, because an entry for courier replaces it.
  state->defaultPsFont = "Courier";
  for (CboOption* o = CBO_F_GetOption(context, OptFontMap, 1); o; o = CBO_F_NextOption(context, o))
    readFontMap(context, state, CBO_F_OptionValue(context, o));
  state->userFontInfo = CBO_F_GetOption(context, OptUserFontInfo, 1) ? 1 : 0;
  CBO_F_GetOption(context, OptNoUserFontInfo, 1);
  CBO_F_GetOption(context, OptApplySpacing, 1);
  state->applySpacing = CBO_F_GetOption(context, OptNoApplySpacing, 1) ? 0 : 1;
  // The default stands unless the option holds a number from 1 to 255.
  state->dirtyChar = WpDefaultDirtyChar;
  if (CboOption* o = CBO_F_GetOption(context, OptDirtyChar, 1)) {
    int value = 0;
    const char* text = CBO_F_OptionValue(context, o);
    if (text && std::sscanf(text, "%d", &value) == 1 && value >= 1 && value <= 255) {
      state->dirtyChar = static_cast<int16_t>(value);
    } else {
      // Reports the number read, or 0 when the text held none.
      CMS_F_Signal(context, &WPP__IllegalDirtyChar, value);
    }
  }
  WPP_F_ReadCharSetMap(context, state);
}

// ---- Tokenizer ----

static bool isText(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

struct DamageRow {
  int16_t kind;
  const CmsMessage* message;
};
static const DamageRow damageRows[] = {
    {WpDamageCode, &WPP__DamagedCode},
    {WpDamageCut, &WPP__CutCode},
    {WpDamagePrefix, &WPP__PfxDamaged},
};

// Reports each kind of damage once per document, however many codes are affected.
void WPP_F_ReportDamage(CnvContext* context, WpState* state, int16_t kind, const uint8_t* at) {
  // Nested states are copies made along the way: only the outermost one lives through the whole document.
  while (state->parent) state = state->parent;
  // Kinds are tested and stored as bits of one field, so every kind needs a bit of its own.
  if (state->damageSeen & kind) return;
  state->damageSeen = static_cast<int16_t>(state->damageSeen | kind);
  // An offset makes sense only for an address inside the image; for anything else the message
  // shows 0.
  bool inImage = at && state->image && at >= state->image && at < state->imageEnd;
  long offset = inImage ? static_cast<long>(at - state->image) : 0;
  const char* name = state->sourceName ? state->sourceName : "";
  for (const DamageRow& row : damageRows)
    if (row.kind == kind) CMS_F_Signal(context, row.message, name, offset);
}

// Whether the total bytes at p end as a code that begins there must: a fixed-length code with its own code
// byte, a variable-length code with its length word, its subcode and its code byte, after its head.
static bool closes(const uint8_t* p, uint32_t total, bool variable) {
  // A code of a single byte has no closing byte to compare.
  if (!variable) return total < 2 || p[total - 1] == p[0];
  // Head and trailer must both fit, otherwise the trailer would be read from the head or from
  // before the code.
  if (total < static_cast<uint32_t>(WpVarHead) + RecTrailer) return false;
  const uint8_t* trailer = p + total - RecTrailer;
  // The length word has its low byte first and does not count the head: bytes 0A 00 mean 10, and
  // the total is 10 + WpVarHead.
  return static_cast<uint32_t>(trailer[0] | trailer[1] << 8) == total - WpVarHead && trailer[2] == p[1] &&
         trailer[3] == p[0];
}

// Where the code at p, of total bytes by its opening bytes, ends. A code that does not close is no code:
// reading goes on after its first byte, so the text after a stray code byte is kept. A code the table knows
// that runs past the end of the document was cut off with the file: its bytes up to the end stay its own.
static uint8_t* frame(WpCode* code, uint8_t* p, uint8_t* end, uint32_t total, bool known, bool variable,
                      WpCodeHandler* handler) {
  WpState* s = code->state;
  // Compares lengths and not addresses, since p + total could lie far outside the buffer.
  if (total <= static_cast<uint32_t>(end - p)) {
    if (closes(p, total, variable)) return p + total;
  } else if (end == s->docEnd && known) {
    // The handler stays set here, so it can be called for a code with fewer bytes than its length
    // promises and has to check codeEnd.
    WPP_F_ReportDamage(code->context, s, WpDamageCut, p);
    return end;
  }
  WPP_F_ReportDamage(code->context, s, WpDamageCode, p);
  *handler = nullptr;
  // With both cleared, later tests for a particular code do not match this stray byte.
  code->group = code->codeByte = 0;
  return p + 1;
}

// Takes at most one code, then the run of plain text behind it, then one zero byte if there is
// one. For 0A 41 42 00 the code is 0A, the text is "AB" with length 2, and the cursor moves by 4.
// The result is 1 only if there is a handler to call.
int16_t WPP_F_NextToken(uint8_t* end, WpCode* code, uint8_t** cursor, WpCodeHandler* handler) {
  *handler = nullptr;
  uint8_t* begin = *cursor;
  uint8_t* p = begin;
  // All positions start at the cursor, so a step without a code has codeEnd equal to code, and a
  // call at the end yields empty ranges.
  code->code = code->textStart = code->textEnd = code->codeEnd = p;
  code->textLength = 0;
  code->rangeEnd = end;
  code->group = 0;
  code->codeByte = 0;
  if (p >= end) return 0;
  WpState* s = code->state;
  uint8_t b = *p;
  if (b >= WpGroupSingle && b < WpGroupFixed) {
    code->group = WpGroupSingle;
    code->codeByte = b;
    WPR_F_FindCode(b, WpGroupSingle, handler, s->codeCount, s->codeTable);
    p += 1;
  } else if (b >= WpGroupControl && b < 0x20) {
    code->group = WpGroupControl;
    code->codeByte = b;
    WPR_F_FindCode(b, WpGroupControl, handler, s->codeCount, s->codeTable);
    p += 1;
  } else if (b >= WpGroupFixed && b <= WpCodeFixedLast) {
    code->group = WpGroupFixed;
    code->codeByte = b;
    int32_t length = WPR_F_FindCode(b, WpGroupFixed, handler, s->codeCount, s->codeTable);
    // A byte the table does not know steps as one byte, so the scan never stalls or goes back.
    p = frame(code, p, end, length < 1 ? 1u : static_cast<uint32_t>(length), length >= 0, false, handler);
  } else if (b >= WpGroupVariable) {
    // For variable-length codes the group is the first byte itself and codeByte the second; in the
    // other groups, group is a constant and codeByte the first byte.
    code->group = b;
    ptrdiff_t room = end - p;
    // The length word may be read only when the whole head lies within the range.
    if (room >= static_cast<ptrdiff_t>(WpVarHead)) {
      code->codeByte = p[1];
      bool known = WPR_F_FindCode(p[1], b, handler, s->codeCount, s->codeTable) >= 0;
      p = frame(code, p, end, static_cast<uint32_t>(p[2] | p[3] << 8) + WpVarHead, known, true, handler);
    } else {
      // Without its length word the code has no handler; a lone code byte at the end says nothing of its kind.
      WpCodeHandler unused = nullptr;
      bool known = room < 2 || WPR_F_FindCode(p[1], b, &unused, s->codeCount, s->codeTable) >= 0;
      // WpVarHead is more than the room left, so frame treats the code as cut off or as a stray
      // byte, not as complete.
      p = frame(code, p, end, WpVarHead, known, true, handler);
    }
  }
  code->codeEnd = p;
  code->textStart = code->textEnd = p;
  while (code->textEnd < end && isText(*code->textEnd)) ++code->textEnd;
  p = code->textEnd;
  if (p < end && *p == 0) ++p;
  code->textLength = static_cast<int32_t>(code->textEnd - code->textStart);
  // A byte that is neither a known kind of code, nor text, nor zero is stepped over, so each call
  // before the end moves the cursor.
  if (p == begin) ++p;
  *cursor = p;
  return *handler ? 1 : 0;
}

// ---- Entry ----

// Size of the open stream, or -1.
static long streamSize(FILE* stream) {
  // Ends with the stream back at its start, where the caller's fread begins. A null stream counts
  // as a failure.
  if (!stream || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  if (size < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  return size;
}

static void releaseImage(CnvContext* context, WpState* state) {
  if (state->image) CBO_F_Free(context, state->image, WPP_SOURCE, __LINE__);
  // The other positions are cleared with the image so that none is left pointing at freed memory.
  // A second call then frees nothing.
  state->image = state->docStart = state->imageEnd = state->docEnd = nullptr;
  state->initStart = state->initEnd = state->poolStart = state->poolEnd = state->graphic = nullptr;
}

int16_t WPP_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context) {
  if (!context) return ReadFailed;
  auto* state = static_cast<WpState*>(CBO_F_Malloc(context, CBO_POS(FacWPP), sizeof(WpState)));
  if (!state) return ReadFailed;
  WPP_F_InitState(context, state, treeRoot);
  // In the context before the first step that can fail, so WPP_F_Dispose can release the state
  // after any of the returns below.
  context->readerState = state;
  WPR_F_InitCodeTable(&state->codeCount, &state->codeTable, context);
  WPR_F_SortCodeTable(state->codeCount, state->codeTable);
  const char* name = sourceName ? sourceName : "";
  long size = streamSize(stream);
  if (size < 0 || size > MaxImageSize) {
    CMS_F_Signal(context, &WPP__WpfNotStat, name);
    return ReadFailed;
  }
  // Only the pointer is kept. The caller's string must live as long as damage can be reported.
  state->sourceName = sourceName;
  // An empty file still gets one byte, so its image is not null and it goes on to the prefix
  // check.
  state->image = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacWPP), static_cast<uint32_t>(size ? size : 1)));
  if (!state->image) return ReadFailed;
  state->imageSize = static_cast<int32_t>(size);
  state->imageEnd = state->image + size;
  // A short read fails without a message here. The image stays with the state until it is disposed
  // of.
  if (size && std::fread(state->image, 1, static_cast<size_t>(size), stream) != static_cast<size_t>(size))
    return ReadFailed;
  state->prefixError = WPX_F_ParsePrefix(context, state, &state->prefix);
  if (state->prefixError != WpPfxOk) {
    CMS_F_Signal(context, &WPP__PfxParseError, name);
    releaseImage(context, state);
    return ReadFailed;
  }
  WPP_F_ReadOptions(context, state);
  WPX_F_BuildFontList(&state->fontCount, &state->fonts, context, state);
  // Zero bytes at the end do not belong to the document: with 41 00 00 at the end, docEnd lies
  // just behind the 41. The search stops at docStart, so an all-zero document is empty.
  uint8_t* end = state->imageEnd;
  while (end > state->docStart && end[-1] == 0) --end;
  state->docEnd = end;
  // A fatal message from the steps above skips the parse but not the release of the image.
  if (!WPP_F_Failed(context)) WPP_F_ParseDocument(context, state);
  if (state->statisticsFlag) WPX_F_PrintStatistics(state);
  releaseImage(context, state);
  return WPP_F_Failed(context) ? ReadFailed : ReadOk;
}

// ---- Release ----

static void disposeNode(CnvContext* context, CtmNode** node) {
  // Takes the address of the pointer so it can be cleared, which makes releasing the same slot
  // twice harmless.
  if (*node) WPR_F_Free(context, *node);
  *node = nullptr;
}

static void freeRecords(CnvContext* context, WpState* state) {
  if (state->paragraphs) CBO_F_Free(context, state->paragraphs, WPP_SOURCE, __LINE__);
  if (state->sections) CBO_F_Free(context, state->sections, WPP_SOURCE, __LINE__);
  state->paragraphs = nullptr;
  state->sections = nullptr;
  // Counts and capacities go back to 0 with the arrays, so a later record would allocate anew and
  // not write through null.
  state->paragraphCount = state->paragraphCapacity = state->sectionCount = state->sectionCapacity = 0;
}

// What a nested state made for itself; the rest it shares with its parent.
static void freeNestedOwn(CnvContext* context, WpState* child) {
  disposeNode(context, &child->pending);
  disposeNode(context, &child->enhBlock);
  disposeNode(context, &child->curNode[WpCurTab]);
  disposeNode(context, &child->curNode[WpCurEnh]);
  disposeNode(context, &child->curNode[WpCurPara]);
  // A child begun while a window block exists uses its parent's font node, which must survive the
  // child.
  if (child->ownFont) disposeNode(context, &child->curNode[WpCurFont]);
  disposeNode(context, &child->headingLevel);
  freeRecords(context, child);
}

void WPP_F_FreeNested(CnvContext* context, WpState* child) {
  freeNestedOwn(context, child);
  CBO_F_Free(context, child, WPP_SOURCE, __LINE__);
}

void WPP_F_FreeState(CnvContext* context, WpState* state) {
  // A read that stops inside a nested stream leaves the child in the context. Each child gives up
  // only its own parts, and the outermost state then frees the shared ones once.
  while (state && state->parent) {
    WpState* parent = state->parent;
    WPP_F_FreeNested(context, state);
    state = parent;
  }
  if (!state) return;
  if (state->codeTable) CBO_F_Free(context, state->codeTable, WPP_SOURCE, __LINE__);
  if (state->poolCopy) CBO_F_Free(context, state->poolCopy, WPP_SOURCE, __LINE__);
  if (state->fonts) CBO_F_Free(context, state->fonts, WPP_SOURCE, __LINE__);
  // Only tables marked as owned were allocated; the others are left alone.
  for (WpCharSet& set : state->charSets)
    if (set.flags & WpCharSetOwned) CBO_F_Free(context, const_cast<uint8_t*>(set.table), WPP_SOURCE, __LINE__);
  for (WpFontMap* map = state->fontMaps; map;) {
    // The link is read before the map that holds it is freed.
    WpFontMap* next = map->next;
    CBO_F_Free(context, map, WPP_SOURCE, __LINE__);
    map = next;
  }
  if (state->prefix) CBO_F_Free(context, state->prefix, WPP_SOURCE, __LINE__);
  releaseImage(context, state);
  for (CtmNode*& node : state->curNode) disposeNode(context, &node);
  disposeNode(context, &state->enhBlock);
  disposeNode(context, &state->windowBlock);
  disposeNode(context, &state->windowNode);
  disposeNode(context, &state->headingLevel);
  disposeNode(context, &state->pending);
  freeRecords(context, state);
  CBO_F_Free(context, state, WPP_SOURCE, __LINE__);
}

// The document tree in the caller's slot is left untouched. Clearing readerState makes a second
// call return at once.
int16_t WPP_F_Dispose(CnvContext* context) {
  if (!context || !context->readerState) return 0;
  WPP_F_FreeState(context, static_cast<WpState*>(context->readerState));
  context->readerState = nullptr;
  return 0;
}
