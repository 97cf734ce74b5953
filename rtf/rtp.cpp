// RTF reader entry: loads the file, reads the FontMap option, runs the main loop and finishes the tree.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "rtf/rtp.h"
#include "rtf/rtp_int.h"

// Turns an RTF byte stream into a document tree by alternating between two steps: a run of plain
// text goes to the handler for the current group's destination, then one token (brace, control
// word, line break or blank) is dispatched and may change that group. One state record, hung on
// the context, carries the read position, the group stack and the tree parts not yet linked. The
// state must be in place before the helpers run, since they fetch it from the context. Reading
// ends by closing what is still open, discarding unlinked parts and wrapping the root. The state
// itself outlives the read and goes with the separate dispose call.
CMS_MESSAGE(RTP__INVFNTMAP, SevWarning, CmsScreenLog, 0, "invalid font map option: \"%s\".");
CMS_MESSAGE(RTP__FILINFNOTOB, SevError, CmsScreenLog, 0, "informations for file %s could not be obtained.");
CMS_MESSAGE(RTP__FILEISEMPTY, SevError, CmsScreenLog, 0, "file %s is empty.");
CMS_MESSAGE(RTP__ERREADFIL, SevError, CmsScreenLog, 0, "error %s reading file \"%s\".");
CMS_MESSAGE(RTP__TOOMANOPBR, SevWarning, CmsScreenLog, 0, "too many open braces, assumed %u closing braces.");
CMS_MESSAGE(RTP__TOOMANCLBR, SevWarning, CmsScreenLog, 0, "too many closing braces, ignored.");
CMS_MESSAGE(RTP__UNKCNTL, SevWarning, CmsScreenLog, 0, "unknown RTF-control-word \"%.*s\" encountered.");
CMS_MESSAGE(RTP__OFFTOKENC, SevError, CmsScreenLog, CmsInternal, "offending token \"%.*s\" encountered.");
CMS_MESSAGE(RTP__INVRTFFILE, SevError, CmsScreenLog, 0, "file %s is not a valid RTF-document.");
CMS_MESSAGE(RTP__WRNGLANGCOD, SevWarning, CmsScreenLog, 0, "wrong language code value \"%s\"");
CMS_MESSAGE(RTP__WRONGVERS, SevWarning, CmsScreenLog, 0,
            "Version %d converter may fail to convert Version %ld RTF document.");
CMS_MESSAGE(RTP__FNONOTDCL, SevWarning, CmsScreenLog, 0, "font number %lu undefined, default font \"%s\" used");
CMS_MESSAGE(RTP__ERRSTYLNO, SevWarning, CmsScreenLog, 0, "error parsing style number %lu.");
CMS_MESSAGE(RTP__TOKOVALINSCOP, SevError, CmsScreenLog, 0, "token \"\\%s\" only valid in %s-scope.");
CMS_MESSAGE(RTP__IMGFILCREAT, SevInfo, CmsScreenLog, 0, "%s image file \"%s\" created.");
CMS_MESSAGE(RTP__IMGFILERR, SevError, CmsScreenLog, 0, "error creating image file: \"%s\".\n\\%s\\");
CMS_MESSAGE(RTP__MISSVAL, SevWarning, CmsScreenLog, 0, "option %s requires value");
CMS_MESSAGE(RTP__TOOMANYCELLS, SevWarning, CmsScreenLog, 0,
            "more than %d cells in a table row, the further cells share the last one.");
CMS_MESSAGE(RTP__PICTNOKIND, SevWarning, CmsScreenLog, 0, "picture of unknown kind skipped.");
CMS_MESSAGE(RTP__NOVERSION, SevWarning, CmsScreenLog, 0,
            "Version %d converter may fail to convert RTF document without a version number.");
CMS_MESSAGE(RTP__TEXTAFTEREND, SevWarning, CmsScreenLog, 0, "text after the closing brace of the document ignored.");
CMS_MESSAGE(RTP__NULIGNORED, SevWarning, CmsScreenLog, 0, "NUL bytes in the document left out.");

enum : int16_t { ReadOk = 0, ReadFatal = 4 };
// The slack is taken off the limit so that file size plus slack, the size asked for in loadFile,
// still fits a signed 32-bit number.
enum : int32_t { MaxFileSize = 0x7FFFFF00 - RtpSlackBytes, NoParameter = CtmMissing32 };

// ---- Memory and names ----

int16_t RTP_F_Failed(CnvContext* context) { return CMS_F_FatalSeen(context); }

// Blocks come back zeroed, and callers rely on it: initState sets just the fields whose start
// value is not zero. A size of 0 is raised to 1, so a null result means that memory was refused.
void* RTP_F_Alloc(CnvContext* context, uint32_t size) {
  void* block = CBO_F_Malloc(context, CBO_POS(FacRTP), size ? size : 1);
  if (block) std::memset(block, 0, size ? size : 1);
  return block;
}

void RTP_F_Free(CnvContext* context, void* block) {
  if (block) CBO_F_Free(context, block, RTP_SOURCE, __LINE__);
}

// Copies count bytes, which need no terminator, and adds one. The copy is chained into the state's
// name list and lives until RTP_F_Dispose, so callers may store the pointer without freeing it.
char* RTP_F_KeepName(CnvContext* context, const char* text, uint32_t count) {
  RtpState* s = RTP_F_State(context);
  auto* name = static_cast<RtpName*>(RTP_F_Alloc(context, static_cast<uint32_t>(sizeof(RtpName) + count)));
  if (!name) return nullptr;
  if (count) std::memcpy(name->text, text, count);
  name->text[count] = 0;
  name->next = s->names;
  s->names = name;
  return name->text;
}

void RTP_F_FreeNode(CnvContext* context, CtmNode* node) {
  if (node) CTM_F_DisposeTree(context, node);
}

// Takes over the node in either case: it ends up linked under the block, or it is freed and the
// result is false. After false the caller must not touch the node again.
bool RTP_F_Place(CnvContext* context, CtmNode* block, CtmNode* node) {
  if (!node) return false;
  RtpState* s = RTP_F_State(context);
  // While the append runs, the node belongs to no tree yet; the state holds it here so that it
  // stays reachable if the call does not come back normally.
  s->placing = node;
  if (block) CTM_F_AppendBlock(context, block, node);
  s->placing = nullptr;
  // The append reports nothing, so success is read from the node's parent link.
  if (block && node->superTree == block) return true;
  RTP_F_FreeNode(context, node);
  return false;
}

// ---- FontMap option ----

static bool isMapSeparator(char c) { return c == '\t' || c == '\v' || c == ' ' || c == '='; }

// Compares without regard to case, so "post" selects PostScript. An empty value would match any
// word; readFontMap has turned those away before it calls.
static bool isPrefixOf(const char* value, const char* word) {
  size_t n = std::strlen(value);
  if (n > std::strlen(word)) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(value[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// Adds one pair from an option value whose first n characters are the RTF font name. For
// "Arial=Helvetica" n is 5, the separator is stepped over and the replacement starts at
// "Helvetica". The name is copied because it needs its own terminator; the replacement points into
// the option's value, which must therefore stay valid as long as the map is used.
static void addFontMap(CnvContext* context, RtpState* s, const char* value, size_t n) {
  const char* replacement = value + n;
  while (*replacement && std::strchr(" \t\v\n\r=,", *replacement)) ++replacement;
  // The array grows by one entry per call. The old one is released after its entries are copied,
  // and when memory is refused the existing map stays as it was.
  auto* grown = static_cast<RtpFontMapEntry*>(
      RTP_F_Alloc(context, static_cast<uint32_t>((s->fontMapCount + 1) * sizeof(RtpFontMapEntry))));
  if (!grown) return;
  if (s->fontMap) std::memcpy(grown, s->fontMap, s->fontMapCount * sizeof(RtpFontMapEntry));
  RTP_F_Free(context, s->fontMap);
  s->fontMap = grown;
  s->fontMap[s->fontMapCount].rtfName = RTP_F_KeepName(context, value, static_cast<uint32_t>(n));
  s->fontMap[s->fontMapCount].replacement = replacement;
  ++s->fontMapCount;
}

static void readFontMap(CnvContext* context, RtpState* s) {
  for (CboOption* o = CBO_F_GetOption(context, OptFontMap, 1); o; o = CBO_F_NextOption(context, o)) {
    const char* value = CBO_F_OptionValue(context, o);
    if (!value || !*value) {
      CMS_F_Signal(context, &RTP__INVFNTMAP, "");
      continue;
    }
    // The length of the first word decides the case: 0 means the value starts with a separator and
    // is reported, a word reaching the end of the value is a mode name, and a word followed by a
    // separator starts a font pair. When several options name a mode, the last one wins.
    size_t n = 0;
    while (value[n] && !isMapSeparator(value[n])) ++n;
    if (n == 0) {
      CMS_F_Signal(context, &RTP__INVFNTMAP, value);
    } else if (value[n] == 0) {
      if (isPrefixOf(value, "PostScript"))
        s->fontMapMode = RtpPostScript;
      else if (isPrefixOf(value, "AsIs"))
        s->fontMapMode = RtpAsIs;
      else
        CMS_F_Signal(context, &RTP__INVFNTMAP, value);
    } else {
      addFontMap(context, s, value, n);
    }
  }
}

// ---- Loading ----

static long streamSize(FILE* stream) {
  if (!stream || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  if (size < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  return size;
}

// 0 when the file is in the buffer, else the severity of the message that refused it.
static int16_t loadFile(CnvContext* context, RtpState* s, FILE* stream) {
  const char* name = s->sourceName ? s->sourceName : "";
  long size = streamSize(stream);
  // A size that could not be found and one above the limit are refused with the same message. The
  // signal's return value is passed on as the non-zero refusal.
  if (size < 0 || size > MaxFileSize) return CMS_F_Signal(context, &RTP__FILINFNOTOB, name);
  if (size == 0) return CMS_F_Signal(context, &RTP__FILEISEMPTY, name);
  s->buffer = static_cast<char*>(RTP_F_Alloc(context, static_cast<uint32_t>(size + RtpSlackBytes)));
  if (!s->buffer) return ReadFatal;
  // Cleared first so that the message below does not show an error number left by an earlier call.
  errno = 0;
  size_t count = std::fread(s->buffer, 1, static_cast<size_t>(size), stream);
  if (std::ferror(stream) || (count < static_cast<size_t>(size) && !std::feof(stream)))
    CMS_F_Signal(context, &RTP__ERREADFIL, CSI_F_ErrorText(errno), name);
  // The count really read, not the size measured before, sets the end of the text. A short read
  // therefore leaves no unread bytes inside the range between pos and end.
  s->fileSize = static_cast<int32_t>(count);
  s->buffer[count] = 0;
  s->pos = s->buffer;
  s->end = s->buffer + count;
  return 0;
}

// ---- Start ----

static void initState(CnvContext* context, RtpState* s, CtmNode** rootSlot) {
  // The state arrives zeroed, so these are the values for which zero would mean something else. A
  // version of -1 stands for none seen, which endRead tests.
  s->fontMapMode = RtpPostScript;
  s->version = -1;
  s->docLanguage = CtmMissing16;
  s->typographicQuotes = 1;
  s->defaultTab = RtpDefaultTabWidth;
  s->defaultFont = CtmNotGiven;
  s->rootSlot = rootSlot;
  RTP_F_DefaultChar(&s->defChar);
  RTP_F_DefaultPara(&s->defPara);
  RTP_F_DefaultSect(&s->defSect);
  RTP_F_DefaultRow(&s->row);
  // The bottom group stands outside the document's first brace. It has no parent and is not
  // counted in depth, so words and text before that brace still have a group to act on.
  s->group = static_cast<RtpGroup*>(RTP_F_Alloc(context, sizeof(RtpGroup)));
  if (s->group) {
    s->group->chr = s->defChar;
    s->group->para = s->defPara;
    s->group->sect = s->defSect;
    s->group->styleNumber = -1;
    s->group->destination = DestBody;
  }
  auto* style = static_cast<RtpStyle*>(RTP_F_Alloc(context, sizeof(RtpStyle)));
  if (style) {
    style->chr = s->defChar;
    style->para = s->defPara;
    style->sect = s->defSect;
  }
  s->styles[RtpDefaultStyle] = style;
}

static void makeBlocks(CnvContext* context, RtpState* s) {
  for (CtmNode*& placeholder : s->placeholder) {
    placeholder = CTM_F_CreateParagraph(context, nullptr);
    if (placeholder) CTM_F_EntrySubTree(context, placeholder, CTM_F_CreateEmpty(context));
  }
  s->root = CTM_F_CreateBlock(context, CtmBlkCompound);
  // The caller's slot is filled as soon as the root exists. If the read is interrupted later,
  // sweepUnlinked recognises this tree by the slot and leaves it to the caller.
  if (s->rootSlot) *s->rootSlot = s->root;
  s->paraList = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->content = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->rowBlock = CTM_F_CreateBlock(context, CtmBlkCompound);
}

// ---- Runs and tokens ----

static void fontTableRun(CnvContext* context, RtpState* s, int32_t length) {
  if (length > 0) RTP_F_FontTableText(context, s->pos, length);
}

// A run in a symbol field instruction: a number gives the character code.
static void symbolRun(CnvContext* context, RtpState* s, int32_t length) {
  // A field instruction also delivers runs that are empty or hold other text; a first character
  // that is a digit or sign marks the code.
  if (length <= 0) return;
  char c = *s->pos;
  if ((c >= '0' && c <= '9') || c == '-' || c == '+') RTP_F_SymbolNumber(context);
}

// Called before mainLoop moves pos, so the run starts at s->pos, which is where the handlers that
// get just a length find it. The length may be 0. Destinations not listed drop their text.
static void handleRun(CnvContext* context, RtpState* s, int32_t length) {
  switch (s->group->destination) {
    case DestBody:
    case DestContents:
    case DestIncludePicture:
    case DestIndex:
    case DestRowDone:
    case DestTable:
    case DestInformation:
      RTP_F_AddText(length, context);
      break;
    case DestFontTable:
      fontTableRun(context, s, length);
      break;
    case DestStyleSheet:
      RTP_F_DefineStyle(length, context);
      break;
    case DestSymbol:
      symbolRun(context, s, length);
      break;
    case DestPicture:
      RTP_F_WritePicture(context, s->pos, length, 0);
      break;
    default:
      break;
  }
}

static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reports a word not in the table, once per distinct word of the document.
static void reportUnknown(CnvContext* context, RtpState* s, const char* from, int32_t n) {
  for (int32_t i = 0; i < s->unknownCount; ++i)
    if (std::strlen(s->unknownWords[i]) == static_cast<size_t>(n) && std::memcmp(s->unknownWords[i], from, n) == 0)
      return;
  // The list doubles when full, from 32 to 64 and so on. Just the pointer array is replaced; the
  // words themselves belong to the name list and keep their addresses.
  if (s->unknownCount == s->unknownCapacity) {
    int32_t capacity = s->unknownCapacity ? s->unknownCapacity * 2 : 32;
    auto* grown = static_cast<char**>(RTP_F_Alloc(context, static_cast<uint32_t>(capacity * sizeof(char*))));
    if (!grown) return;
    if (s->unknownWords) std::memcpy(grown, s->unknownWords, s->unknownCount * sizeof(char*));
    RTP_F_Free(context, s->unknownWords);
    s->unknownWords = grown;
    s->unknownCapacity = capacity;
  }
  char* kept = RTP_F_KeepName(context, from, static_cast<uint32_t>(n));
  if (!kept) return;
  s->unknownWords[s->unknownCount++] = kept;
  CMS_F_Signal(context, &RTP__UNKCNTL, static_cast<int>(n), from);
}

// A word the table does not know is read past with its parameter and the blank after it and ignored; only
// in a group whose \* it follows does it skip the group, and in a field instruction after a blank it skips
// the instruction.
static int16_t unknownWord(CnvContext* context, RtpState* s, char token) {
  RtpGroup* g = s->group;
  char* word = s->pos;
  int32_t n = RTP_F_WordLength(word);
  char* after = word + n;
  // A parameter belongs to words made of letters: for "\foo-12 x" the scan passes "foo", the sign
  // and "12", then the blank that ends the word. A control symbol has no parameter, so digits
  // after it remain text.
  if (n > 0 && isLetter(*word)) {
    if (*after == '-') ++after;
    while (*after >= '0' && *after <= '9') ++after;
  }
  bool instruction = g->destination == DestField || g->destination == DestSymbol;
  // In a field or symbol instruction the blank is left in place, because there it is a token of
  // its own that introduces the next word.
  if (!instruction && *after == ' ' && n > 0 && isLetter(*word)) ++after;
  s->pos = after;
  if (n == 0) return g->destination;
  // The star counts just for the group it was read in. The flag is used up here, and the rest of
  // the group is skipped without a message.
  if (s->afterStar && s->starGroup == g) {
    s->afterStar = 0;
    g->destination = DestSkipped;
    return g->destination;
  }
  // Starting one character earlier includes the backslash or blank that introduced the word, so
  // the message shows it as it stands in the file.
  if (!(g->flags & RtpIgnorable)) reportUnknown(context, s, word - 1, n + 1);
  if (g->destination == DestField && token == ' ') RTP_F_SwitchDestination(g, DestField, DestSkipped);
  return g->destination;
}

// Closes open groups as if their braces had been read, so the pending work of each still runs. The
// depth is reported before the loop lowers it, and a fatal message stops the loop, leaving the
// remaining groups to releaseRead.
static void closeAll(CnvContext* context, RtpState* s) {
  if (s->depth <= 0) return;
  CMS_F_Signal(context, &RTP__TOOMANOPBR, static_cast<unsigned>(s->depth));
  while (s->depth > 0 && !RTP_F_Failed(context)) RTP_F_PopGroup(context);
}

// The end of the bytes read, or the character that ends a text file.
static bool atEnd(const RtpState* s) { return s->pos >= s->end || *s->pos == RtpEndOfFile; }

// Handles the one token at s->pos and returns the destination then in force. The end is tested
// before pos moves, so at the end open groups are closed and no byte beyond it is consumed.
int16_t RTP_F_Dispatch(char token, CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  if (atEnd(s)) {
    closeAll(context, s);
    return s->group->destination;
  }
  ++s->pos;
  switch (token) {
    case '{':
      s->afterStar = 0;
      s->opened = 1;
      // Past the cap a group is stepped over whole, so no nesting of braces can exhaust the memory.
      if (s->depth >= RtpMaxDepth)
        s->pos = RTP_F_SkipGroup(s, s->pos, 1);
      else
        RTP_F_PushGroup(context);
      return s->group->destination;
    case '}':
      s->afterStar = 0;
      RTP_F_PopGroup(context);
      return s->group->destination;
    case '\r':
    case '\n':
      // Line breaks carry no text in RTF and are dropped, except inside an instruction, where they
      // separate words as a blank does and so fall through.
      if (s->group->destination != DestField && s->group->destination != DestSymbol) return s->group->destination;
      [[fallthrough]];
    case ' ':
      // In a symbol instruction a blank followed by a digit leads to the character code, not to a
      // word, so it must be caught before the table lookup.
      if (s->group->destination == DestSymbol && *s->pos >= '0' && *s->pos <= '9') {
        RTP_F_SymbolNumber(context);
        return s->group->destination;
      }
      [[fallthrough]];
    case '\\': {
      // A backslash or blank as the last byte has no word behind it to look up.
      if (s->pos >= s->end) return s->group->destination;
      const RtpCtlWord* row = RTP_F_LookupWord(context, s->pos);
      if (!row) return unknownWord(context, s, token);
      // A star affects just the word directly after it. Any other known word clears the flag, as
      // do braces here and text in mainLoop, so in "\*\known\foo" the star no longer applies to
      // "\foo".
      if (!(row->handler == RTP_F_DoIgnore && row->code == RcStar)) s->afterStar = 0;
      // The reader must run before the handler, which receives its value and the shared argument
      // buffer.
      int32_t value = row->reader(context, s->arg);
      return row->handler(context, row, value, s->arg);
    }
    case 0:
      // A NUL byte is no text: it is left out, and the text after it is read.
      s->nulSeen = 1;
      return s->group->destination;
    default:
      // The position has already moved past the token, so the loop goes on with the next byte.
      CMS_F_Signal(context, &RTP__OFFTOKENC, 1, &token);
      return s->group->destination;
  }
}

static bool isTrailer(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0;
}

// The document ends with the group it opened; what follows is read no further, but is not dropped unseen.
static void checkTrailer(CnvContext* context, const RtpState* s) {
  for (const char* p = s->pos; p < s->end && *p != RtpEndOfFile; ++p) {
    if (isTrailer(*p)) continue;
    CMS_F_Signal(context, &RTP__TEXTAFTEREND);
    return;
  }
}

static void mainLoop(CnvContext* context, RtpState* s) {
  while (!RTP_F_Failed(context) && s->group) {
    int32_t length = 0;
    char* stop = RTP_F_ScanText(s, &length);
    if (length > 0) s->afterStar = 0;
    handleRun(context, s, length);
    // Set from the scan result, whatever the run's handler did to the position.
    s->pos = stop;
    // Must be found out before the dispatch, which at the end closes the open groups and does not
    // advance; testing afterwards could mistake a last real token for the end.
    bool last = atEnd(s);
    RTP_F_Dispatch(*s->pos, context);
    if (last) break;
    // Depth is also 0 before the first brace, so opened is needed to tell the start from the end.
    // In "a{b}c" the text "a" is handled, the loop stops after the brace, and "c" is just
    // reported.
    if (s->depth == 0 && s->opened) {
      checkTrailer(context, s);
      break;
    }
  }
}

// ---- End ----

static void freeGroups(CnvContext* context, RtpState* s) {
  while (s->group) {
    RtpGroup* parent = s->group->parent;
    RTP_F_Free(context, s->group);
    s->group = parent;
  }
}

static void freeStyles(CnvContext* context, RtpState* s) {
  for (RtpStyle*& style : s->styles) {
    RTP_F_Free(context, style);
    style = nullptr;
  }
}

static void freeBookmarks(CnvContext* context, RtpState* s) {
  for (RtpBookmark* b = s->bookmarks; b;) {
    RtpBookmark* next = b->next;
    RTP_F_Free(context, b);
    b = next;
  }
  s->bookmarks = s->pendingBookmark = nullptr;
}

// The topmost node above a node.
static CtmNode* topOf(CtmNode* node) {
  while (node && node->superTree) node = node->superTree;
  return node;
}

// After an interrupted read: every tree part the state and its groups still hold that the root slot's
// tree does not, each freed once.
static void sweepUnlinked(CnvContext* context, RtpState* s) {
  // The slot is preferred because finishTree clears s->root and may have put wrapping nodes above
  // it; the slot then holds the outermost one.
  CtmNode* rootTop = topOf(s->rootSlot ? *s->rootSlot : s->root);
  constexpr size_t StateSlots = RTP_F_TreeSlotCount(RtpStateTrees);
  constexpr size_t GroupSlots = RTP_F_TreeSlotCount(RtpGroupTrees);
  size_t groups = 0;
  for (RtpGroup* g = s->group; g; g = g->parent) ++groups;
  size_t waiting = 0;
  for (RtpIndexWait* w = s->waiting; w; w = w->next) ++waiting;
  // An upper limit: one place for each tree slot of the state and its groups and for each waiting
  // index entry. The array on the stack covers 64 groups, and deeper nesting takes memory from the
  // C library.
  size_t capacity = StateSlots + GroupSlots * groups + waiting;
  // No memory is asked for here: the sweep may run after the toolkit refused memory.
  CtmNode* fixed[StateSlots + GroupSlots * 64];
  CtmNode** tops =
      capacity <= std::size(fixed) ? fixed : static_cast<CtmNode**>(std::calloc(capacity, sizeof(CtmNode*)));
  if (!tops) return;
  size_t count = 0;
  // Lifts a node to the top of its tree and notes that top once. Several slots may point into the
  // same tree, and without this test it would be disposed of more than once.
  auto add = [&](CtmNode* node) {
    CtmNode* top = topOf(node);
    if (!top || top == rootTop) return;
    for (size_t i = 0; i < count; ++i)
      if (tops[i] == top) return;
    tops[count++] = top;
  };
  auto addFields = [&](void* record, std::span<const RtpTreeField> fields) {
    for (const RtpTreeField& f : fields) {
      CtmNode** slots = RTP_F_TreeSlots(record, f);
      for (size_t i = 0; i < f.slots; ++i) add(slots[i]);
    }
  };
  addFields(s, RtpStateTrees);
  for (RtpGroup* g = s->group; g; g = g->parent) addFields(g, RtpGroupTrees);
  for (RtpIndexWait* w = s->waiting; w; w = w->next) add(w->entry);
  // Disposal starts after all slots have been looked at, since topOf follows parent links that an
  // earlier disposal could already have freed.
  for (size_t i = 0; i < count; ++i) CTM_F_DisposeTree(context, tops[i]);
  if (tops != fixed) std::free(tops);
}

static void freeWaiting(CnvContext* context, RtpState* s) {
  for (RtpIndexWait* w = s->waiting; w;) {
    RtpIndexWait* next = w->next;
    RTP_F_Free(context, w);
    w = next;
  }
  s->waiting = nullptr;
}

// What only the read needs: freed at its end, or by the release after a read that did not end.
static void releaseRead(CnvContext* context, RtpState* s) {
  // The sweep comes first because it reads the state's slots, the group chain and the waiting
  // list, all of which are cleared or freed below. The flag is then dropped so that a later call
  // does not sweep again.
  if (s->reading) sweepUnlinked(context, s);
  s->reading = 0;
  RTP_F_ForgetTrees(s, RtpStateTrees);
  freeWaiting(context, s);
  freeStyles(context, s);
  freeBookmarks(context, s);
  freeGroups(context, s);
  RTP_F_Free(context, s->buffer);
  RTP_F_Free(context, s->pictData);
  s->pictData = nullptr;
  for (CtmText** record : {&s->hexRecord, &s->pictRecord}) {
    if (*record && *record != nullptr) {
      if ((*record)->text && (*record)->text != s->pictData) RTP_F_Free(context, const_cast<char*>((*record)->text));
      RTP_F_Free(context, *record);
    }
    *record = nullptr;
  }
  s->pictLength = s->pictCapacity = 0;
  s->buffer = s->pos = s->end = nullptr;
  RTP_F_Free(context, s->fontMap);
  s->fontMap = nullptr;
  s->fontMapCount = 0;
}

// A Block the tree did not take (normally an empty one made for what did not come) goes.
static void disposeUnlinked(CtmNode** block, CnvContext* context) {
  if (*block && !(*block)->superTree) RTP_F_FreeNode(context, *block);
  *block = nullptr;
}

// A language found in the document takes precedence over the option, even when it is one that is
// not carried and the root stays unwrapped. An option value that is no known language is reported
// and ignored.
static CtmNode* wrapLanguage(CnvContext* context, RtpState* s, CtmNode* root) {
  if (s->docLanguage != CtmMissing16) {
    CBO_F_GetOption(context, OptDocLanguage, 1);
    if (!RTP_F_CarriedLanguage(s->docLanguage)) return root;
    // A language node that could not be made leaves the tree as it was.
    CtmNode* wrapped = CTM_F_CreateLanguage(context, root, s->docLanguage);
    return wrapped ? wrapped : root;
  }
  CboOption* o = CBO_F_GetOption(context, OptDocLanguage, 1);
  const char* value = o ? CBO_F_OptionValue(context, o) : nullptr;
  if (!value || !*value) return root;
  int16_t code = CTM_F_LanguageCode(context, value);
  if (code == CtmMissing16) {
    CMS_F_Signal(context, &RTP__WRNGLANGCOD, value);
    return root;
  }
  CtmNode* wrapped = CTM_F_CreateLanguage(context, root, code);
  return wrapped ? wrapped : root;
}

enum : int32_t { RootTabStops = 20 };

// Puts a layout around the root with stops at multiples of the default width: with a width of 720,
// stops 1 to 19 lie at 720, 1440 and so on up to 13680. A width of 0 means no default stops and
// leaves the root alone.
static CtmNode* wrapTabs(CnvContext* context, RtpState* s, CtmNode* root) {
  if (s->defaultTab == 0) return root;
  CtmNode* tabs = CTM_F_CreateTabLayout(context, RootTabStops, root, ".");
  if (!tabs) return root;
  for (int32_t i = 1; i < RootTabStops; ++i)
    CTM_F_SetTab(context, tabs, i, static_cast<int32_t>(static_cast<int64_t>(i) * s->defaultTab), CtmAlignLeft,
                 static_cast<uint8_t>(' '));
  return tabs;
}

static const char* textOr(const char* text) { return text ? text : ""; }

// Wraps from the inside out: language, then tabs, then the descriptor. The caller's slot is
// updated after each step, so it holds the whole tree even if a later step fails.
static void finishTree(CnvContext* context, RtpState* s) {
  CtmNode* root = s->root;
  // From here the tree belongs to the caller's slot and no longer to the state.
  s->root = nullptr;
  if (!root) return;
  if (s->rootSlot) *s->rootSlot = root;
  root = wrapLanguage(context, s, root);
  if (s->rootSlot) *s->rootSlot = root;
  root = wrapTabs(context, s, root);
  if (s->rootSlot) *s->rootSlot = root;
  // The text is kept inside the state, not in a local buffer, because the descriptor is given a
  // pointer to it.
  std::snprintf(s->versionText, sizeof s->versionText, "%ld", static_cast<long>(s->versionNumber));
  // The document comment stands in when no subject was given.
  const char* subject = s->texts[TextSubject] ? s->texts[TextSubject] : s->texts[TextComment];
  // The texts stay the reader's: the framework reads them before it releases the reader.
  CtmNode* descriptor = CTM_F_CreateSubtreeDescriptor(
      context, root, "RTP", s->creationTime, s->revisionTime, "RTF", textOr(s->texts[TextTitle]), textOr(subject),
      textOr(s->texts[TextAuthor]), textOr(s->texts[TextOperator]), s->versionText, textOr(s->texts[TextKeywords]));
  if (descriptor && s->rootSlot) *s->rootSlot = descriptor;
}

// The order matters: groups are closed first, since that may still add content; then the table,
// the section and the bookmarks are completed; after that, parts without a parent are known to be
// unused and can be freed. A fatal message ends this early and leaves the parts to sweepUnlinked.
static void endRead(CnvContext* context, RtpState* s) {
  if (s->nulSeen) CMS_F_Signal(context, &RTP__NULIGNORED);
  closeAll(context, s);
  // Words before the first brace act on the group outside the document, which no brace closes.
  if (s->group && !s->group->parent && s->group->closeAction && !RTP_F_Failed(context)) {
    // The action is taken out of the group before it is called, so it cannot run a second time.
    RtpCloseAction action = s->group->closeAction;
    s->group->closeAction = nullptr;
    action(context, s->group);
  }
  // A table opened outside every group is ended too, so that the Blocks it set aside come back.
  if (!RTP_F_Failed(context)) RTP_F_FinishTable(context);
  // Text outside every group still ends a paragraph and a section.
  if (!RTP_F_Failed(context) && s->group &&
      ((s->content && CTM_F_BlockLength(context, s->content) > 0) ||
       (s->paraList && CTM_F_BlockLength(context, s->paraList) > 0)))
    RTP_F_EndSection(context, nullptr, NoParameter, s->arg);
  RTP_F_ResolveBookmarks(context);
  if (RTP_F_Failed(context)) return;
  disposeUnlinked(&s->content, context);
  disposeUnlinked(&s->paraList, context);
  disposeUnlinked(&s->rowBlock, context);
  for (CtmNode*& placeholder : s->placeholder) {
    if (placeholder && !placeholder->superTree) RTP_F_FreeNode(context, placeholder);
    placeholder = nullptr;
  }
  if (s->sectionPage && !s->sectionPage->superTree) {
    RTP_F_FreeNode(context, s->sectionPage);
    // The windows of a section no layout took stood in its page and went with it.
    for (CtmNode*& w : s->windows) w = nullptr;
    // Cleared with the other windows, or the test below would read a node already freed with its
    // page.
    s->pageNumberWindow = nullptr;
  }
  s->sectionPage = nullptr;
  if (s->pageNumberWindow && !s->pageNumberWindow->superTree) RTP_F_FreeNode(context, s->pageNumberWindow);
  s->pageNumberWindow = nullptr;
  // Entries that found a place in the tree stay there, and the others are freed. The records
  // themselves are released later by freeWaiting.
  for (RtpIndexWait* w = s->waiting; w; w = w->next) {
    if (w->entry && !w->entry->superTree) RTP_F_FreeNode(context, w->entry);
    w->entry = nullptr;
  }
  // Without a character set or a version the file is reported as not RTF, yet whatever was read is
  // still made into a tree.
  if (!s->charSetCode || s->version < 0) CMS_F_Signal(context, &RTP__INVRTFFILE, textOr(s->sourceName));
  finishTree(context, s);
}

int16_t RTP_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context) {
  if (!context) return ReadFatal;
  if (treeRoot) *treeRoot = nullptr;
  auto* s = static_cast<RtpState*>(RTP_F_Alloc(context, sizeof(RtpState)));
  if (!s) return ReadFatal;
  // Must come before initState and readFontMap, whose helpers look the state up through the
  // context.
  context->readerState = s;
  s->reading = 1;
  initState(context, s, treeRoot);
  readFontMap(context, s);
  s->sourceName = sourceName;
  // A refused file returns the severity of its message. The read's memory is released here, while
  // the state stays on the context until RTP_F_Dispose.
  if (int16_t refused = loadFile(context, s, stream)) {
    releaseRead(context, s);
    return refused;
  }
  if (!RTP_F_Failed(context) && s->group) {
    makeBlocks(context, s);
    mainLoop(context, s);
    endRead(context, s);
  }
  int16_t result = RTP_F_Failed(context) ? ReadFatal : ReadOk;
  // A read stopped by a fatal message leaves its parts to the sweep.
  if (result == ReadOk) s->reading = 0;
  releaseRead(context, s);
  return result;
}

// May be called without a reader state, and also after a read that was broken off, since
// releaseRead then does the cleaning up. Names go last because the tree's descriptor was built
// with texts the reader still owns. Clearing readerState makes a second call harmless.
int16_t RTP_F_Dispose(CnvContext* context) {
  if (!context || !context->readerState) return 0;
  RtpState* s = RTP_F_State(context);
  releaseRead(context, s);
  for (RtpName* name = s->names; name;) {
    RtpName* next = name->next;
    RTP_F_Free(context, name);
    name = next;
  }
  RTP_F_Free(context, s->unknownWords);
  RTP_F_Free(context, s);
  context->readerState = nullptr;
  return 0;
}
