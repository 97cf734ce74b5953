// RTF text: the text sink, special characters, fields, notes, contents and index entries, bookmarks and dates.
#include <cstring>
#include <ctime>

#include "rtf/rtp_int.h"

// Turns text runs, special characters, fields, notes, index entries and bookmarks into document
// nodes. The current group's destination decides whether input is collected, as information, index
// text or a picture's file name, or becomes a node. RTP_F_Emit checks the destination,
// RTP_F_EmitAny wraps the node and RTP_F_AppendContent places it in the current content, while the
// state's pending field holds nodes not yet owned elsewhere. Index entries tied to a bookmark wait
// in a list until RTP_F_ResolveBookmarks, which needs the bookmark's start and end nodes.
enum : char { SubentrySeparator = 0x03 };
// IndexBookmarked is given to an entry that waits for a bookmark and is put at its start; the copy
// put at the end gets IndexRangeEnd instead.
enum : int16_t { IndexItalic = 4, IndexBookmarked = 8, IndexRangeEnd = 9, DateFormat = 6 };

// The gate for RTP_F_Emit, RTP_F_DoField and RTP_F_DoBookmark. A field instruction is not a text
// destination, so code that makes nodes there has to call RTP_F_EmitAny.
bool RTP_F_IsTextDestination(int16_t destination) {
  return destination == DestBody || destination == DestContents || destination == DestIndex ||
         destination == DestRowDone || destination == DestTable;
}

// A null text gives an empty node, so a caller still has something to place.
CtmNode* RTP_F_NewText(CnvContext* context, const char* text, int32_t length) {
  if (!text) return CTM_F_CreateEmpty(context);
  return CTM_F_CreateTextCopyN(context, text, length);
}

// Takes over the node and creates the content block when there is none yet. The node stays in
// pending until it is placed, so it is not lost if making the block fails.
void RTP_F_AppendContent(CnvContext* context, CtmNode* node) {
  RtpState* s = RTP_F_State(context);
  if (!node) return;
  s->pending = node;
  if (!s->content) RTP_F_NewContent(context);
  if (!s->content) return;
  bool placed = RTP_F_Place(context, s->content, node);
  s->pending = nullptr;
  if (!placed) return;
  // A bookmark waits for the next node placed: the first such node becomes its start, and a later
  // one, when the bookmark is pending again, its end.
  if (RtpBookmark* b = s->pendingBookmark) {
    if (!b->start)
      b->start = node;
    else
      b->end = node;
    s->pendingBookmark = nullptr;
  }
}

// Wraps and appends whatever the destination; fields made inside an instruction land in the body.
void RTP_F_EmitAny(CnvContext* context, CtmNode* node) {
  RtpState* s = RTP_F_State(context);
  if (!node) return;
  CtmNode* wrapped = RTP_F_ApplyAttributes(context, node);
  if (!wrapped) {
    // After failed wrapping the node is freed through pending and not through the parameter, and
    // pending is cleared so that it is not freed twice.
    RTP_F_FreeNode(context, s->pending);
    s->pending = nullptr;
    return;
  }
  RTP_F_AppendContent(context, wrapped);
}

// Takes over the node in either case: it is freed where the destination takes no text. Null is
// accepted, so callers can pass a failed creation straight on.
void RTP_F_Emit(CnvContext* context, CtmNode* node) {
  RtpState* s = RTP_F_State(context);
  if (!node) return;
  if (!RTP_F_IsTextDestination(s->group->destination)) {
    RTP_F_FreeNode(context, node);
    return;
  }
  s->contentSeen = 1;
  s->skipNextParagraph = 0;
  RTP_F_EmitAny(context, node);
}

// Takes the run that starts at the reading position, which is not moved here. The order of the
// tests matters: information text is claimed first, then index text, then a picture's name, and
// what is left becomes a text node.
void RTP_F_AddText(int32_t length, CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (length <= 0) return;
  if (RTP_F_CollectInfo(context, s->pos, length)) return;
  if (g->destination == DestIndex) {
    int16_t& len = s->indexLength[s->indexWhich];
    // A run that does not fit is left out whole. The strict comparison keeps one byte for the
    // terminator that indexEntry writes.
    if (len + length < RtpIndexSize) {
      std::memcpy(s->indexText[s->indexWhich] + len, s->pos, static_cast<size_t>(length));
      len = static_cast<int16_t>(len + length);
    }
    // Hidden text belongs to the index entry alone; visible text goes on and also appears in the
    // document.
    if (g->chr.hidden) return;
  }
  if (g->destination == DestIncludePicture) {
    // Unlike index text, a file name is cut to the room left, again with one byte kept for the
    // terminator.
    int32_t n = length < RtpIndexSize - 1 - s->nameLength ? length : RtpIndexSize - 1 - s->nameLength;
    if (n > 0) {
      std::memcpy(s->nameBuffer + s->nameLength, s->pos, static_cast<size_t>(n));
      s->nameLength += n;
    }
    return;
  }
  RTP_F_Emit(context, RTP_F_NewText(context, s->pos, length));
}

// ---- Special characters ----

static CtmNode* hardHyphen(CnvContext* context) {
  // The hyphen stands between two marks inside one compound block, so the three travel as a single
  // node.
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!block) return nullptr;
  RTP_F_Place(context, block, CTM_F_CreateBreak(context, CtmBrkHardHyphenMark));
  RTP_F_Place(context, block, CTM_F_CreateTextCopy(context, "-"));
  RTP_F_Place(context, block, CTM_F_CreateBreak(context, CtmBrkHardHyphenMark));
  return block;
}

// A run of \_ in a PC document draws a horizontal line in the DECtech font.
static void lineOfHyphens(CnvContext* context, RtpState* s) {
  // Counting starts at one because the \_ that led here is already read. Three in a row give the
  // text qqq; a run longer than the limit leaves its rest to be read as a new one.
  int32_t n = 1;
  while (s->pos[0] == '\\' && s->pos[1] == '_' && n < RtpTextKeep) {
    s->pos += 2;
    ++n;
  }
  if (n < 2) {
    RTP_F_Emit(context, hardHyphen(context));
    return;
  }
  char line[RtpArgSize];
  std::memset(line, 'q', static_cast<size_t>(n));
  // The font is changed for this one text and the settings are put back afterwards, so following
  // text keeps its own font.
  RtpCharSettings kept = s->group->chr;
  s->group->chr.fontName = "DECtech";
  RTP_F_Emit(context, RTP_F_NewText(context, line, n));
  s->group->chr = kept;
}

// PAGE in a field instruction: the format follows at a fixed place of the rest of the instruction.
static void pageField(CnvContext* context, RtpState* s) {
  char rest[RtpArgSize];
  int32_t n = 0;
  // Stops before the closing brace, so that the group's end is still read in the normal way.
  while (s->pos < s->end && *s->pos != '}') {
    RTP_F_KeepChar(s, rest, &n, *s->pos);
    ++s->pos;
  }
  rest[n] = 0;
  // In a rest such as " \\* roman" the blank, two backslashes, star and blank take places 0 to 4,
  // so the letter at 5 selects lower roman numerals. For a small a the next letter decides between
  // arabic and alphabetic. A shorter rest leaves arabic.
  enum : int32_t { FormatAt = 5 };
  int16_t format = CtmNumArabic;
  if (n > FormatAt) {
    char c = rest[FormatAt];
    if (c == 'A') format = CtmNumUpperLetters;
    else if (c == 'R') format = CtmNumUpperRoman;
    else if (c == 'r') format = CtmNumLowerRoman;
    else if (c == 'a') format = n > FormatAt + 1 && rest[FormatAt + 1] == 'r' ? CtmNumArabic : CtmNumLowerLetters;
  }
  RTP_F_EmitAny(context, CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPageNumber, format, 0));
  s->fieldResultReplaced = 1;
}

// Maps a word to a break code and emits the break after the switch; cases that make something else
// return early. A code not listed has no effect.
int16_t RTP_F_DoSpecialChar(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  // An information text holds no breaks: the blanks and the hyphen they show stand in for them.
  if (g->destination == DestInformation) {
    if (row->code == RcNonBreakingSpace || row->code == RcTab) RTP_F_CollectInfo(context, " ", 1);
    if (row->code == RcNonBreakingHyphen) RTP_F_CollectInfo(context, "-", 1);
    return g->destination;
  }
  int16_t code = 0;
  switch (row->code) {
    case RcNonBreakingSpace: code = CtmBrkNonBreakingSpace; break;
    case RcOptionalHyphen: code = CtmBrkOptionalHyphen; break;
    case RcTab: code = CtmBrkTab; break;
    case RcLine: code = CtmBrkHardLine; break;
    case RcColumn: code = CtmBrkColumn; break;
    case RcSoftline: code = CtmBrkSoftLine; break;
    case RcSoftcol: code = CtmBrkSoftColumn; break;
    case RcSoftpage: code = CtmBrkSoftPage; break;
    case RcPage:
      // Inside a field instruction this word asks for the page number, not for a page break.
      if (g->destination == DestField) {
        pageField(context, s);
        return g->destination;
      }
      // With two or more columns no break node is made, and the word is handled as a paragraph
      // end.
      if (g->sect.columns >= 2) return RTP_F_Par(context, nullptr, 0, s->arg);
      code = CtmBrkHardPage;
      break;
    case RcNonBreakingHyphen:
      // For these two character sets a run of hyphens may be meant as a drawn line, so the
      // following input has to be looked at first.
      if (s->charSetCode == RtpPc || s->charSetCode == RtpPca)
        lineOfHyphens(context, s);
      else
        RTP_F_Emit(context, hardHyphen(context));
      return g->destination;
    default: return g->destination;
  }
  RTP_F_Emit(context, CTM_F_CreateBreak(context, code));
  return g->destination;
}

int16_t RTP_F_DoQuote(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  static const char quotes[] = {'\xb7', '\x91', '\x92', '\x93', '\x94', '\x96', '\x97'};
  // The code's distance from RcBullet picks the byte, so the table must keep the order of the
  // codes. A code outside the table yields nothing.
  int32_t i = row->code - RcBullet;
  if (i < 0 || i >= static_cast<int32_t>(sizeof quotes)) return RTP_F_State(context)->group->destination;
  if (!RTP_F_CollectInfo(context, &quotes[i], 1)) RTP_F_Emit(context, RTP_F_NewText(context, &quotes[i], 1));
  return RTP_F_State(context)->group->destination;
}

int16_t RTP_F_DoEscapedChar(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  char c = row->word[0];
  // The character is given back so that it is read again as part of the instruction: after an
  // escaped backslash, the reader meets a backslash that can begin a switch.
  if (g->destination == DestField || g->destination == DestSymbol) {
    --s->pos;
    return g->destination;
  }
  if (RTP_F_CollectInfo(context, &c, 1)) return g->destination;
  if (g->destination == DestIncludePicture) {
    // Doubled backslashes in a path are reduced to one: of four in the file, the first two led
    // here, the other two are skipped and one is stored.
    if (c == '\\')
      while (*s->pos == '\\') ++s->pos;
    if (s->nameLength < RtpIndexSize - 1) s->nameBuffer[s->nameLength++] = c;
    return g->destination;
  }
  if (g->destination == DestIndex) {
    int16_t& len = s->indexLength[s->indexWhich];
    if (len < RtpIndexSize - 1) s->indexText[s->indexWhich][len++] = c;
    if (g->chr.hidden) return g->destination;
  }
  RTP_F_Emit(context, RTP_F_NewText(context, &c, 1));
  return g->destination;
}

// ---- Fields ----

static CtmNode* pageNumber(CnvContext* context, RtpState* s) {
  // Without a chapter level the number stands alone. Otherwise a compound joins header number,
  // separator and page number, so header 3 and page 12 show as 3-12 when no separator is set.
  const RtpSectSettings& t = s->group->sect;
  CtmNode* number = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPageNumber, t.pageNumberStyle, 0);
  if (!number || t.chapterLevel == 0) return number;
  // Held in pending because the block that will own the number is yet to be made.
  s->pending = number;
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!block) return nullptr;
  RTP_F_Place(context, block, CTM_F_CreateVarRef(context, nullptr, 0, CtmVarHeaderLevelNumber, 0, 0));
  RTP_F_Place(context, block, CTM_F_CreateTextCopy(context, t.chapterSeparator ? t.chapterSeparator : "-"));
  RTP_F_Place(context, block, number);
  return block;
}

int16_t RTP_F_DoField(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  // In an instruction the node replaces the field's stored result, hence the flag set at the end.
  // RTP_F_EmitAny is used below because RTP_F_Emit would free a node made there.
  bool instruction = g->destination == DestField;
  if (!instruction && !RTP_F_IsTextDestination(g->destination)) return g->destination;
  CtmNode* node = nullptr;
  switch (row->code) {
    case RcChdate: node = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPrintDate, DateFormat, 0); break;
    case RcChtime: node = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPrintTime, DateFormat, 0); break;
    case RcChpgn: node = pageNumber(context, s); break;
    case RcSectnum: node = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarHeaderLevelNumber, 0, 0); break;
    case RcChftn:
    case RcChatn:
      // The footnote-reference style already made the mark.
      if (s->numbering) {
        s->numbering = 0;
        break;
      }
      node = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarFootnoteNumber, g->para.numberStyle, 0);
      break;
    default: break;
  }
  if (node) RTP_F_EmitAny(context, node);
  if (instruction && row->code != 0) s->fieldResultReplaced = 1;
  return g->destination;
}

// If no number follows, the earlier symbol code stays.
void RTP_F_SymbolNumber(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  char scratch[1];
  int32_t value = RTP_F_ArgNumberAt(context, scratch);
  if (value != CtmMissing32) s->symbolCode = value;
}

int16_t RTP_F_DoSymbolDigit(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  if (s->group->destination != DestSymbol) return s->group->destination;
  // The digit that led here is already read; without the step back, 183 would be taken as 83.
  --s->pos;
  RTP_F_SymbolNumber(context);
  return s->group->destination;
}

int16_t RTP_F_DoFieldSwitch(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (g->destination != DestSymbol) return g->destination;
  if (row->code == RcSwitchFont) {
    char name[RtpArgSize];
    while (*s->pos == ' ' || *s->pos == '\t') ++s->pos;
    // An argument that starts with a digit is no font name. It is read past and dropped, and the
    // symbol font stays as it was.
    if (*s->pos >= '0' && *s->pos <= '9') {
      RTP_F_ArgNumberAt(context, name);
      return g->destination;
    }
    RTP_F_ArgWord(context, name);
    if (name[0]) s->symbolFont = RTP_F_MapFontName(context, name, RcFdecor, 0);
  } else if (row->code == RcSwitchSize && value != CtmMissing32) {
    s->symbolSize = value;
  }
  return g->destination;
}

void RTP_F_EndSymbol(CnvContext* context, RtpGroup* group) {
  RtpState* s = RTP_F_State(context);
  // Enclosing groups may carry the same action. It is removed from them so that the symbol is not
  // made again when they close.
  for (RtpGroup* g = group->parent; g && g->closeAction == RTP_F_EndSymbol; g = g->parent) g->closeAction = nullptr;
  if (s->symbolCode == CtmNotGiven || s->symbolCode < 0) return;
  // The cast keeps the low eight bits of the code.
  char c = static_cast<char>(s->symbolCode);
  CtmNode* node = RTP_F_NewText(context, &c, 1);
  if (node && (s->symbolFont || s->symbolSize != CtmNotGiven)) {
    s->pending = node;
    // When the field gives just one of font and size, the other comes from the group's own
    // settings, because the wrapper needs both.
    const char* font = s->symbolFont ? s->symbolFont : group->chr.fontName;
    int32_t size = s->symbolSize != CtmNotGiven ? s->symbolSize : group->chr.size;
    CtmNode* wrapped = CTM_F_CreateFontCopy(context, node, size, font, group->chr.bold, group->chr.italic);
    if (!wrapped) {
      RTP_F_FreeNode(context, node);
      s->pending = nullptr;
      return;
    }
    node = wrapped;
  }
  RtpGroup* saved = s->group;
  // The closing group is made current while the symbol is emitted, and the previous one is put
  // back afterwards.
  s->group = group;
  RTP_F_EmitAny(context, node);
  s->group = saved;
  s->fieldResultReplaced = 1;
  // Cleared so that a further call without a new code emits nothing.
  s->symbolCode = CtmNotGiven;
}

// ---- Notes ----

void RTP_F_EndFootnote(CnvContext* context, RtpGroup* g) {
  RtpState* s = RTP_F_State(context);
  // A paragraph is finished if text is left over, and also if the note has none yet, so an empty
  // note still goes through paragraph handling once.
  if (CTM_F_BlockLength(context, s->content) > 0 || CTM_F_BlockLength(context, s->paraList) == 0)
    RTP_F_ParagraphDone(context);
  if (s->content) RTP_F_FreeNode(context, s->content);
  CtmNode* list = s->paraList;
  // The finished list has no owner once paraList is overwritten below, so the state holds it until
  // the note takes it.
  s->held[1] = list;
  s->content = g->savedContent;
  s->paraList = g->closeBlock;
  // Cleared because the state owns these blocks again, and two owners would free them twice.
  g->savedContent = g->closeBlock = nullptr;
  s->paraFont = g->savedFont;
  s->paraFontSet = g->savedFontSet;
  CtmNode* note = CTM_F_CreateFootnote(context, list);
  s->held[1] = nullptr;
  if (!note) {
    RTP_F_FreeNode(context, list);
    return;
  }
  RTP_F_AppendContent(context, note);
}

// ---- Contents entries ----

void RTP_F_FinishTocEntry(CnvContext* context, int32_t level, bool entry) {
  RtpState* s = RTP_F_State(context);
  CtmNode* para = RTP_F_EndParagraph(context);
  if (para) {
    CtmNode* heading = CTM_F_CreateHeaderLevel(context, para, level);
    if (heading)
      RTP_F_Place(context, s->paraList, heading);
    else
      RTP_F_FreeNode(context, para);
  }
  s->pending = nullptr;
  RTP_F_NewContent(context);
  // The flag holds until content arrives: RTP_F_Emit and RTP_F_WritePicture clear it.
  if (entry) s->skipNextParagraph = 1;
}

void RTP_F_EndTocEntry(CnvContext* context, RtpGroup* g) {
  // The destination is tested again because it may have changed since the action was set.
  if (g->destination == DestContents) RTP_F_FinishTocEntry(context, g->tocLevel, true);
}

int16_t RTP_F_DoTocEntry(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  // The level is set on the unbroken chain of contents groups, since the entry may be finished by
  // an outer group and not by the one that holds the word.
  if (row->code == RcTcl && value != CtmMissing32)
    for (RtpGroup* g = s->group; g && g->destination == DestContents; g = g->parent) g->tocLevel = value;
  return s->group->destination;
}

// ---- Index entries ----

int16_t RTP_F_DoIndexSeparator(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  // In an index entry the colon divides entry from subentry, so apples\:green is stored as apples,
  // the separator byte and green. A full buffer drops the separator. Elsewhere a plain colon is
  // emitted.
  if (s->group->destination == DestIndex) {
    int16_t& len = s->indexLength[s->indexWhich];
    if (len < RtpIndexSize - 1) s->indexText[s->indexWhich][len++] = SubentrySeparator;
  } else {
    RTP_F_Emit(context, RTP_F_NewText(context, ":", 1));
  }
  return s->group->destination;
}

int16_t RTP_F_DoIndexFormat(CnvContext* context, const RtpCtlWord* row, int32_t, char* text) {
  RtpState* s = RTP_F_State(context);
  if (s->group->destination != DestIndex) return s->group->destination;
  switch (row->code) {
    case RcBxe: s->indexKind = CtmIdxHighlighted; break;
    case RcIxe: s->indexKind = IndexItalic; break;
    case RcTxe:
      // From here on text goes to the second buffer, which holds the target of a see entry.
      s->indexWhich = 1;
      s->indexKind = CtmIdxSee;
      break;
    case RcRxe: {
      size_t n = std::strlen(text);
      while (n > 0 && text[n - 1] == ' ') --n;
      const char* from = text;
      while (*from == ' ') ++from, --n;
      if (n >= RtpIndexSize) n = RtpIndexSize - 1;
      std::memcpy(s->bookmarkName, from, n);
      s->bookmarkName[n] = 0;
      // A length above zero makes RTP_F_EndIndexEntry hold the entry back for the bookmark of this
      // name.
      s->bookmarkNameLength = static_cast<int16_t>(n);
      break;
    }
    default: break;
  }
  return s->group->destination;
}

// The terminators fit because the code that fills the buffers stops one byte short of their size.
// A see entry passes the second text; otherwise the kind is passed.
static CtmNode* indexEntry(CnvContext* context, RtpState* s, CtmNode* below, int16_t kind) {
  s->indexText[0][s->indexLength[0]] = 0;
  s->indexText[1][s->indexLength[1]] = 0;
  if (kind == CtmIdxSee)
    return CTM_F_CreateIndexEntryCopy(context, below, s->indexText[0], s->indexLength[0], s->indexText[1], nullptr);
  return CTM_F_CreateIndexEntryCopy(context, below, s->indexText[0], s->indexLength[0],
                                    static_cast<CtmIndexKind>(kind), nullptr);
}

// Closes an index entry in one of three ways: it waits for a bookmark, wraps the first node made
// since the entry began, or wraps an empty node when no visible text was made.
void RTP_F_EndIndexEntry(CnvContext* context, RtpGroup* g) {
  RtpState* s = RTP_F_State(context);
  CtmNode* block = g->closeBlock;
  g->closeBlock = nullptr;
  if (s->bookmarkNameLength > 0) {
    auto* wait = static_cast<RtpIndexWait*>(RTP_F_Alloc(context, sizeof(RtpIndexWait)));
    if (!wait) return;
    // Waiting from the start, so the release finds it if keeping the name fails.
    wait->next = s->waiting;
    s->waiting = wait;
    wait->name = RTP_F_KeepName(context, s->bookmarkName, static_cast<uint32_t>(s->bookmarkNameLength));
    wait->entry = indexEntry(context, s, nullptr, IndexBookmarked);
    // Reset so that the next entry does not wait for this bookmark too.
    s->bookmarkNameLength = 0;
    return;
  }
  int32_t at = g->indexStart;
  // The start index is valid for the block that was current when the entry began, so that block
  // must still be the content. With five elements and a start of 3, element 3 moves inside the
  // entry, which takes place 3, and the length is five again.
  if (block && block == s->content && at < CTM_F_BlockLength(context, block)) {
    CtmNode* first = CTM_F_BlockElement(context, block, at);
    CTM_F_DeleteBlockEntry(context, block, at);
    s->pending = first;
    CtmNode* entry = indexEntry(context, s, first, s->indexKind);
    if (!entry) return;
    s->pending = entry;
    CTM_F_InsertBlock(context, block, entry, at);
    s->pending = nullptr;
    // The parent link shows whether the block took the entry; if not, it is still ours to free.
    if (entry->superTree != block) RTP_F_FreeNode(context, entry);
    return;
  }
  // The empty node is pending while the entry around it is made, so a failure there does not lose it.
  CtmNode* empty = CTM_F_CreateEmpty(context);
  s->pending = empty;
  CtmNode* entry = indexEntry(context, s, empty, s->indexKind);
  s->pending = nullptr;
  if (!entry && empty) RTP_F_FreeNode(context, empty);
  RTP_F_AppendContent(context, entry);
}

// ---- Bookmarks ----

static void readName(const char* text, char* name) {
  while (*text == ' ') ++text;
  // Measured after the leading blanks are passed, so a text of blanks alone gives an empty name.
  // Names that are too long are cut, at the start and the end of a bookmark alike, so the two
  // still match.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  if (n >= RtpIndexSize) n = RtpIndexSize - 1;
  std::memcpy(name, text, n);
  name[n] = 0;
}

int16_t RTP_F_DoBookmark(CnvContext* context, const RtpCtlWord* row, int32_t, char* text) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (!RTP_F_IsTextDestination(g->destination)) return g->destination;
  char name[RtpIndexSize];
  readName(text, name);
  if (row->code == RcBkmkstart) {
    // The name is kept first: the reader's names outlive a failure, a bookmark not yet listed would not.
    char* kept = RTP_F_KeepName(context, name, static_cast<uint32_t>(std::strlen(name)));
    auto* b = static_cast<RtpBookmark*>(RTP_F_Alloc(context, sizeof(RtpBookmark)));
    if (!b) return g->destination;
    b->name = kept;
    // The walk to the list's end raises this past earlier bookmarks of the same name: with
    // occurrences 1 and 2 present, the new one becomes 3.
    b->occurrence = 1;
    RtpBookmark** tail = &s->bookmarks;
    for (; *tail; tail = &(*tail)->next)
      if ((*tail)->name && b->name && std::strcmp((*tail)->name, b->name) == 0 && (*tail)->occurrence >= b->occurrence)
        b->occurrence = static_cast<int16_t>((*tail)->occurrence + 1);
    *tail = b;
    s->pendingBookmark = b;
    return g->destination;
  }
  // The first bookmark of this name that has no end yet is closed, so repeated names are closed in
  // the order they were opened.
  for (RtpBookmark* b = s->bookmarks; b; b = b->next) {
    if (b->end || !b->name || std::strcmp(b->name, name) != 0) continue;
    // The empty node below goes in without the wrapping of RTP_F_EmitAny, so the paragraph font is
    // noted here if nothing has set it.
    if (!s->paraFontSet) {
      s->paraFont = g->chr;
      s->paraFontSet = 1;
    }
    s->pendingBookmark = b;
    RTP_F_AppendContent(context, CTM_F_CreateEmpty(context));
    break;
  }
  return g->destination;
}

static RtpBookmark* findBookmark(RtpState* s, const char* name) {
  // Both nodes must be known, so a bookmark that was never closed is passed over.
  for (RtpBookmark* b = s->bookmarks; b; b = b->next)
    if (b->name && name && std::strcmp(b->name, name) == 0 && b->start && b->end) return b;
  return nullptr;
}

// Finds the block that holds the node and inserts at its index, which moves that node one place
// on. On false the new node was not taken and the caller still has to deal with it.
static bool insertBefore(CnvContext* context, CtmNode* at, CtmNode* node) {
  int32_t index = 0;
  CtmNode* block = CTM_F_BlockSuperTree(context, at, &index);
  if (!block || index < 0) return false;
  CTM_F_InsertBlock(context, block, node, index);
  return node->superTree == block;
}

// Puts each waiting entry before its bookmark's start and a copy before its end, so the two
// enclose the range. An entry whose bookmark is not found stays in the waiting list, which still
// owns it.
void RTP_F_ResolveBookmarks(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  for (RtpIndexWait* w = s->waiting; w && !RTP_F_Failed(context); w = w->next) {
    RtpBookmark* b = findBookmark(s, w->name);
    if (!b || !w->entry) continue;
    CtmNode* entry = w->entry;
    s->placing = entry;
    bool placed = insertBefore(context, b->start, entry);
    s->placing = nullptr;
    if (!placed) continue;
    // The tree owns the entry now, so the list must let go of it.
    w->entry = nullptr;
    CtmNode* copy = CTM_F_CopyTree(context, entry);
    if (!copy) continue;
    // The kind is what tells the copy from the entry at the start.
    if (copy->object) static_cast<CtmIndexEntry*>(copy->object)->kind = IndexRangeEnd;
    s->pending = copy;
    bool copied = insertBefore(context, b->end, copy);
    s->pending = nullptr;
    if (!copied) RTP_F_FreeNode(context, copy);
  }
}

// ---- Dates ----

int16_t RTP_F_DoDatePart(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  // A word without a number counts as zero.
  int32_t v = value == CtmMissing32 ? 0 : value;
  switch (row->code) {
    case RcYr: s->date.year = v; break;
    case RcMo: s->date.month = v; break;
    case RcDy: s->date.day = v; break;
    case RcHr: s->date.hour = v; break;
    case RcMin: s->date.minute = v; break;
    case RcSec: s->date.second = v; break;
    default: break;
  }
  return s->group->destination;
}

void RTP_F_EndDate(CnvContext* context, RtpGroup* g) {
  RtpState* s = RTP_F_State(context);
  std::tm t{};
  // Years are counted from 1900 in tm, so 1995 becomes 95, and a two-digit 95 is taken as it is.
  t.tm_year = s->date.year >= 1900 ? s->date.year - 1900 : s->date.year;
  // The file counts months from 1.
  t.tm_mon = RTP_F_Wrap(int64_t{s->date.month} - 1);
  t.tm_mday = s->date.day;
  t.tm_hour = s->date.hour;
  t.tm_min = s->date.minute;
  t.tm_sec = s->date.second;
  // A negative value lets mktime work out whether summer time applies to the date.
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  // The date cannot be expressed as a time, and the state keeps the time it had.
  if (when == static_cast<std::time_t>(-1)) return;
  if (g->closeArg == RcCreatim)
    s->creationTime = static_cast<int32_t>(when);
  else
    s->revisionTime = static_cast<int32_t>(when);
}
