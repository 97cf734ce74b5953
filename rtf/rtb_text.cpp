// RTF writer: text, computed text, pictures, tables, footnotes, index entries and headings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

CMS_MESSAGE(RTB__TABLEINHEAD, SevWarning, CmsScreenLog, 0, "The table in the header is ignored.");
CMS_MESSAGE(RTB__CELLOUTOFORDER, SevWarning, CmsScreenLog, 0,
            "Cell (row %ld, column %ld) out of order: written as the next cell.");
CMS_MESSAGE(RTB__GRPHFILCREAT, SevInfo, CmsScreenLog, 0, "%s graphic file \"%s\" created.");
CMS_MESSAGE(RTB__IMGFILNOTOP, SevError, CmsScreenLog, 0, "unable to open image file \"%s\".");
CMS_MESSAGE(RTB__IMGNOTCONV, SevError, CmsScreenLog, 0, "unable to convert image file \"%s\".");
CMS_MESSAGE(RTB__FILINFNOTOB, SevError, CmsScreenLog, 0, "informations for file %s could not be obtained.");
CMS_MESSAGE(RTB__FILEISEMPTY, SevError, CmsScreenLog, 0, "image-file %s is empty.");
CMS_MESSAGE(RTB__PICTTOOSHORT, SevError, CmsScreenLog, 0, "image-file %s holds no picture after its headers.");
CMS_MESSAGE(RTB__TMPFILNOTDEL, SevInfo, CmsScreenLog, 0, "unable to delete temporary file \"%s\"\n\\%s\\.");
CMS_MESSAGE(RTB__TABLEINTABLE, SevWarning, CmsScreenLog, 0, "A table inside a table cell is written as paragraphs.");

static bool missing(int32_t v) { return v == CtmMissing32; }

RtbCharTable RTB_F_PlainTable(CnvContext* context) {
  return RTB_F_State(context)->target == RtbMacintosh ? RTB_MacintoshTable : RTB_WindowsTable;
}

static bool isDecTech(RtbCharTable t) { return t == RTB_WindowsDecTechTable || t == RTB_MacintoshDecTechTable; }

const CtmNode* RTB_F_TextNode(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* t = static_cast<const CtmText*>(node->object);
  if (!t || !t->text || t->length <= 0) return node->subTree;
  if (s->afterTable && inForce->paragraph) {
    // Text after a table in the same paragraph starts a paragraph of its own again.
    RtbInForce again = *inForce;
    RTB_F_NewLine(context);
    RTB_F_PutString(context, "\\pard\\plain");
    RTB_F_Tabs(context, &again);
    RTB_F_FormattingInForce(context, &again);
    s->afterTable = 0;
  }
  RTB_F_Text(context, node, inForce);
  return node->subTree;
}

void RTB_F_Text(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  auto* t = static_cast<const CtmText*>(node->object);
  if (!t || !t->text || t->length <= 0) return;
  if (isDecTech(inForce->table)) {
    RTB_F_DecTechText(context, t->text, static_cast<uint32_t>(t->length), inForce);
    return;
  }
  RTB_F_PutText(context, t->text, static_cast<uint32_t>(t->length), inForce->table);
}

// ---- Computed text ----

static void putPlain(CnvContext* context, const char* text) {
  RTB_F_PutText(context, text, static_cast<uint32_t>(std::strlen(text)), RTB_F_PlainTable(context));
}

static int32_t levelOf(const RtbState* s, int32_t value) {
  if (value >= 1 && value < RtbHeadingLevels) return value;
  return s->headingLevel >= 1 && s->headingLevel < RtbHeadingLevels ? s->headingLevel : 1;
}

const CtmNode* RTB_F_Computed(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* v = static_cast<const CtmVarRef*>(node->object);
  if (!v || v->name) return node->subTree;
  int16_t style = v->numberingStyle;
  if (style < CtmNumArabic || style > CtmNumLowerLetters) style = CtmNumArabic;
  switch (v->standardVariable) {
    case CtmVarPageNumber: {
      if (s->target == RtbMacintosh) {
        static const char* const words[] = {nullptr, "\\pgnucrm", "\\pgnlcrm", "\\pgnucltr", "\\pgnlcltr"};
        if (words[style]) RTB_F_PutString(context, words[style]);
        RTB_F_PutString(context, "\\chpgn");
        break;
      }
      // A field with its result, so that readers that do not compute fields show a number.
      static const char* const switches[] = {"arabic", "ROMAN", "roman", "ALPHABETIC", "alphabetic"};
      RTB_F_PutString(context, "{\\field{\\*\\fldinst PAGE \\\\* ");
      RTB_F_PutString(context, switches[style]);
      RTB_F_PutString(context, "}{\\fldrslt");
      putPlain(context, CTM_F_FormatNumber(context, 1, style));
      RTB_F_PutString(context, "}}");
      break;
    }
    case CtmVarListNumber: putPlain(context, CTM_F_FormatNumber(context, v->value, style)); break;
    case CtmVarHeaderLevelNumber: {
      int32_t level = levelOf(s, v->value);
      putPlain(context, CTM_F_FormatNumber(context, s->headingCounters[level], style));
      break;
    }
    case CtmVarHeaderText: {
      int32_t level = levelOf(s, v->value);
      if (s->delimit) RTB_F_PutString(context, " ");
      // In a header the text is kept in two parts around the heading's, which changes at each heading.
      for (RtbCapture& c : s->capture)
        if (c.on && !c.secondPart) c.secondPart = 1, c.level = static_cast<int16_t>(level);
      if (s->headingLength[level]) RTB_F_Put(context, s->headingText[level], s->headingLength[level]);
      s->delimit = 0;
      break;
    }
    case CtmVarFootnoteNumber:
      RTB_F_PutString(context, "\\chftn");
      if (!inForce->inNote) s->markWritten = 1;
      break;
    case CtmVarPrintDate: RTB_F_PutString(context, "\\chdate"); break;
    case CtmVarPrintTime: RTB_F_PutString(context, "\\chtime"); break;
    default: break;
  }
  return node->subTree;
}

// ---- Tables ----

static const CtmCell* cellOf(const CtmNode* n) {
  return n && n->opcode == CtmOpCell ? static_cast<const CtmCell*>(n->object) : nullptr;
}

static void border(CnvContext* context, const char* side, int16_t kind) {
  static const char* const words[] = {"\\brdrhair", "\\brdrs", "\\brdrth", "\\brdrdb", "\\brdrdot"};
  if (kind < 2 || kind > 6) return;
  RTB_F_PutString(context, side);
  RTB_F_PutString(context, words[kind - 2]);
}

// The row's definition: its position, its height and each cell's borders and right edge.
static void rowDefinition(CnvContext* context, const CtmTable* table, const CtmEntry* first, const CtmEntry* end) {
  int32_t left = table && !missing(table->indent) ? table->indent : 0;
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "\\trowd");
  RTB_F_PutNumber(context, "\\trleft", RTB_F_Twips(left));
  switch (table ? table->alignment : 0) {
    case 1: RTB_F_PutString(context, "\\trqr"); break;
    case 2: RTB_F_PutString(context, "\\trqc"); break;
    default: RTB_F_PutString(context, "\\trql"); break;
  }
  const CtmCell* c0 = cellOf(first->node);
  // The space inside the cells' edges: RTF has one for the row, half the gap between two cells.
  if (c0 && !missing(c0->leftPadding) && c0->leftPadding >= 0) RTB_F_PutNumber(context, "\\trgaph", RTB_F_Twips(c0->leftPadding));
  if (c0 && !missing(c0->minHeight) && c0->minHeight > 0) {
    bool exact = first->node->subTree && first->node->subTree->opcode == CtmOpEmpty;
    RTB_F_PutNumber(context, "\\trrh", exact ? -RTB_F_Twips(c0->minHeight) : RTB_F_Twips(c0->minHeight));
  }
  int64_t x = left;
  bool merging = false;
  for (const CtmEntry* e = first; e != end; e = e->next) {
    if (!e->node) continue;
    const CtmCell* c = cellOf(e->node);
    if (c) {
      border(context, "\\clbrdrt", c->borderTop);
      border(context, "\\clbrdrl", c->borderLeft);
      border(context, "\\clbrdrb", c->borderBottom);
      border(context, "\\clbrdrr", c->borderRight);
    }
    if (merging) RTB_F_PutString(context, "\\clmrg");
    merging = c && (c->flags & CtmCellMerged);
    if (merging) RTB_F_PutString(context, "\\clmgf");
    // A cell of no width is kept so, the next cell boundary standing where the last one did.
    x += c && !missing(c->width) ? (c->width > 0 ? c->width : 0) : 72000;
    if (x > 0x7FFFFFFF / 2) x = 0x7FFFFFFF / 2;
    RTB_F_PutNumber(context, "\\cellx", RTB_F_Twips(static_cast<int32_t>(x)));
  }
  RTB_F_NewLine(context);
}

const CtmNode* RTB_F_Table(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  if (inForce->inWindow || inForce->inTable) {
    // RTF has no table in a header, and this writer no nested table: the cells become paragraphs.
    CMS_F_Signal(context, inForce->inWindow ? &RTB__TABLEINHEAD : &RTB__TABLEINTABLE);
    return node->subTree;
  }
  const CtmNode* block = node->subTree;
  while (block && block->opcode != CtmOpBlock) block = block->subTree;
  if (!block || !block->object) return node->subTree;
  // Text before the table in its paragraph ends that paragraph first.
  if (inForce->paragraph && s->textSincePar) RTB_F_PutString(context, "\\par");
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{");
  const CtmEntry* e = static_cast<const CtmBlock*>(block->object)->head;
  while (e && !e->node) e = e->next;
  RtbInForce cells = *inForce;
  cells.inTable = 1;
  cells.paragraph = nullptr;
  RtbFrame* f = e ? RTB_F_PushFrame(context, RtbFrameTable, node, &cells) : nullptr;
  if (!f) {
    RTB_F_EndTable(context);
    return nullptr;
  }
  f->start.paragraphs = f->inForce.paragraphs = &f->paragraphs;
  f->entry = f->rowEnd = e;
  f->previousRow = -1;
  return RTB_F_TableRow(context, f);
}

// A row: the cells that follow one another with the same row number. Cells out of order are reported
// and written where they stand; the row's definition goes before its first cell.
static void startRow(CnvContext* context, RtbFrame* f) {
  const CtmEntry* e = f->entry;
  const CtmCell* head = cellOf(e->node);
  int32_t row = head ? head->row : f->previousRow + 1;
  const CtmEntry* end = e->next;
  int32_t expected = (head ? head->column : 0) + 1;
  while (end) {
    if (!end->node) {
      end = end->next;
      continue;
    }
    const CtmCell* c = cellOf(end->node);
    if (!c || c->row != row) break;
    if (c->column != expected)
      CMS_F_Signal(context, &RTB__CELLOUTOFORDER, static_cast<long>(c->row), static_cast<long>(c->column));
    ++expected;
    end = end->next;
  }
  if (head && (row < f->previousRow || head->column != 0))
    CMS_F_Signal(context, &RTB__CELLOUTOFORDER, static_cast<long>(head->row), static_cast<long>(head->column));
  f->previousRow = row;
  rowDefinition(context, static_cast<const CtmTable*>(f->node->object), e, end);
  f->rowEnd = end;
}

const CtmNode* RTB_F_TableRow(CnvContext* context, RtbFrame* frame) {
  if (frame->entry == frame->rowEnd) startRow(context, frame);
  frame->paragraphs = 0;
  RTB_F_State(context)->textSincePar = 0;
  const CtmNode* cell = frame->entry->node;
  return cell->opcode == CtmOpCell ? cell->subTree : cell;
}

bool RTB_F_EndCell(CnvContext* context, RtbFrame* frame) {
  if (frame->paragraphs == 0) {
    RTB_F_NewLine(context);
    RTB_F_PutString(context, "\\pard\\plain\\intbl");
  }
  RTB_F_PutString(context, "\\cell");
  const CtmEntry* e = frame->entry->next;
  while (e != frame->rowEnd && !e->node) e = e->next;
  if (e == frame->rowEnd) RTB_F_PutString(context, "\\row");
  frame->entry = e;
  return e != nullptr;
}

void RTB_F_EndTable(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  s->textSincePar = 0;
  s->afterTable = 1;
}

// ---- Footnotes ----

const CtmNode* RTB_F_Footnote(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* f = static_cast<const CtmFootnote*>(node->object);
  // A note needs its mark in the text: the number goes there unless the tree put one just before.
  if (!s->markWritten && !inForce->inNote) RTB_F_PutString(context, "{\\up6\\chftn}");
  s->markWritten = 0;
  if (!s->noteWritten) {
    s->noteWritten = 1;
    int16_t placement = f ? f->placement : 1;
    RTB_F_PutString(context, placement == 0 ? "\\endnotes" : placement == 3 ? "\\enddoc" : "\\ftnbj");
  }
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{\\footnote");
  RtbInForce note = *inForce;
  note.inNote = 1;
  // A note is text of its own: not part of the cell or the heading that holds its mark.
  note.inTable = 0;
  note.inHeading = 0;
  note.paragraph = nullptr;
  RtbFrame* frame = RTB_F_PushFrame(context, RtbFrameNote, node, &note);
  if (!frame) return nullptr;
  frame->start.paragraphs = frame->inForce.paragraphs = &frame->paragraphs;
  frame->savedText = s->textSincePar;
  frame->savedAfterTable = s->afterTable;
  s->afterTable = 0;
  return node->subTree;
}

void RTB_F_EndFootnote(CnvContext* context, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  s->textSincePar = frame->savedText;
  s->afterTable = frame->savedAfterTable;
}

// ---- Index entries ----

// An index text: each byte 03 between the levels is the subentry separator.
static void indexText(CnvContext* context, const char* text) {
  if (!text) return;
  RtbCharTable table = RTB_F_PlainTable(context);
  const char* p = text;
  while (*p) {
    const char* q = p;
    while (*q && *q != '\x03') ++q;
    RTB_F_PutText(context, p, static_cast<uint32_t>(q - p), table);
    if (!*q) break;
    RTB_F_PutString(context, "\\:");
    p = q + 1;
  }
}

const CtmNode* RTB_F_IndexEntry(CnvContext* context, const CtmNode* node, const RtbInForce*) {
  auto* x = static_cast<const CtmIndexEntry*>(node->object);
  if (!x) return node->subTree;
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{\\xe");
  if (x->kind == CtmIdxHighlighted) RTB_F_PutString(context, "\\bxe");
  if (x->kind == 4) RTB_F_PutString(context, "\\ixe");
  RTB_F_PutString(context, "{\\v");
  indexText(context, x->term);
  RTB_F_PutString(context, "}");
  if (x->kind == CtmIdxSee && x->seeText && *x->seeText) {
    RTB_F_PutString(context, "{\\txe{\\i\\v");
    indexText(context, x->seeText);
    RTB_F_PutString(context, "}}");
  }
  RTB_F_PutString(context, "}");
  return node->subTree;
}

// ---- Headings ----

const CtmNode* RTB_F_HeaderLevel(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* h = static_cast<const CtmHeaderLevel*>(node->object);
  int32_t level = h ? h->level : 0;
  // A level that numbers nothing: the heading is written as its text.
  if (level < 1 || inForce->inHeading) return node->subTree;
  if (level >= RtbHeadingLevels) level = RtbHeadingLevels - 1;
  // The part after a page change of a heading cut there is the same heading: not counted again, and its
  // text goes on with what the part before captured.
  auto* waiting = s->parWaitsFor ? static_cast<const CtmParagraph*>(s->parWaitsFor->object) : nullptr;
  bool samePart = waiting && (waiting->flags & CtmParaCutBefore);
  if (!samePart) {
    RTB_F_EndWaitingParagraph(context);
    if (!inForce->paragraph && !inForce->inTable && !inForce->inNote && !inForce->inWindow)
      RTB_F_ReplayCaptures(context, node, level);
    s->headingCounters[level] += 1;
    for (int32_t i = level + 1; i < RtbHeadingLevels; ++i) s->headingCounters[i] = 0;
    s->headingLevel = level;
    s->headingLength[level] = 0;
  }
  RTB_F_Owe(context, RtbOwedHeading, s->capturingHeading);
  s->capturingHeading = static_cast<int16_t>(level);
  inForce->inHeading = static_cast<int16_t>(level);
  return node->subTree;
}

// ---- Pictures ----

// The stem of a converted picture's file: the first eight characters of the image's name. A name that is
// taken when the file is made gets a counter in place of the stem's last characters.
static void pictureStem(const char* fileName, char* stem) {
  const char* base = fileName ? fileName : "";
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':' || *p == ']') base = p + 1;
  size_t n = 0;
  while (base[n] && base[n] != '.' && n < 8) ++n;
  std::memcpy(stem, base, n);
  stem[n] = 0;
  if (n == 0) std::strcpy(stem, "picture");
}

static void freeImage(CnvContext* context, CeiImage* image) {
  if ((image->flags & CeiOwnsFileName) && image->fileName) CBO_F_Free(context, image->fileName, __FILE__, __LINE__);
  if ((image->flags & CeiOwnsFormatName) && image->formatName)
    CBO_F_Free(context, image->formatName, __FILE__, __LINE__);
  image->fileName = image->formatName = nullptr;
  image->flags = 0;
}

// A picture file is read only as a regular file, never through a symbolic link at its name, and without
// waiting on a FIFO a document may name.
static FILE* openPicture(const char* name) {
  int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  FILE* f = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) close(fd);
  return f;
}

// The bytes a picture file begins with, enough to tell its format.
static size_t readHead(FILE* f, uint8_t (&head)[CeiCheckLength]) { return std::fread(head, 1, sizeof head, f); }

// A Macintosh picture is written into the document: the bytes after its headers, in hexadecimal.
static void inlinePicture(CnvContext* context, const CtmImage* image, CeiImage* target, bool temporary) {
  RtbState* s = RTB_F_State(context);
  const char* name = target->fileName ? target->fileName : "";
  FILE* f = openPicture(name);
  if (!f) {
    CMS_F_Signal(context, &RTB__IMGFILNOTOP, name);
    return;
  }
  struct stat info {};
  uint8_t head[CeiCheckLength];
  int32_t start = -1;
  if (fstat(fileno(f), &info) != 0) {
    CMS_F_Signal(context, &RTB__FILINFNOTOB, name);
  } else if (info.st_size == 0) {
    CMS_F_Signal(context, &RTB__FILEISEMPTY, name);
  } else if ((start = CEI_F_PictureStart("PICT", head, readHead(f, head))) < 0) {
    // The file header and the picture header alone: no picture follows them.
    if (info.st_size <= RtbPictSkip)
      CMS_F_Signal(context, &RTB__PICTTOOSHORT, name);
    else
      CMS_F_Signal(context, &RTB__IMGNOTCONV, name);
  } else if (std::fseek(f, start, SEEK_SET) == 0) {
    RTB_F_PutString(context, "{{\\pict\\macpict\\picscaled");
    RTB_F_PutNumber(context, "\\picw", missing(image->width) ? 0 : image->width / 1000);
    RTB_F_PutNumber(context, "\\pich", missing(image->height) ? 0 : image->height / 1000);
    RTB_F_NewLine(context);
    static const char digits[] = "0123456789abcdef";
    unsigned char bytes[RtbPictPiece];
    char piece[2 * RtbPictPiece];
    for (size_t n; (n = std::fread(bytes, 1, sizeof bytes, f)) > 0;) {
      for (size_t i = 0; i < n; ++i) piece[2 * i] = digits[bytes[i] >> 4], piece[2 * i + 1] = digits[bytes[i] & 15];
      RTB_F_Put(context, piece, static_cast<uint32_t>(2 * n));
      s->delimit = 0;
    }
    RTB_F_PutString(context, "}}");
  }
  std::fclose(f);
  // A picture already in PICT is read where it is: only a converted copy is removed.
  if (temporary && std::remove(name) != 0) CMS_F_Signal(context, &RTB__TMPFILNOTDEL, name, std::strerror(errno));
}

// The picture's bytes in the document: a Windows metafile or a Macintosh picture, which RTF holds as
// they are, in hexadecimal.
static void embedded(CnvContext* context, const CtmImage* image, bool metafile, const uint8_t* bytes, size_t length) {
  RtbState* s = RTB_F_State(context);
  RTB_F_PutString(context, metafile ? "{\\pict\\wmetafile8" : "{\\pict\\macpict");
  int32_t width = missing(image->width) || image->width < 0 ? 0 : RTB_F_Twips(image->width);
  int32_t height = missing(image->height) || image->height < 0 ? 0 : RTB_F_Twips(image->height);
  // A metafile's own size is in hundredths of a millimetre, a Macintosh picture's in points.
  RTB_F_PutNumber(context, "\\picw", metafile ? static_cast<int32_t>(int64_t{width} * 127 / 72) : width / 20);
  RTB_F_PutNumber(context, "\\pich", metafile ? static_cast<int32_t>(int64_t{height} * 127 / 72) : height / 20);
  RTB_F_PutNumber(context, "\\picwgoal", width);
  RTB_F_PutNumber(context, "\\pichgoal", height);
  RTB_F_NewLine(context);
  static const char digits[] = "0123456789abcdef";
  char piece[2 * RtbPictPiece];
  for (size_t at = 0; at < length; at += size_t{RtbPictPiece}) {
    size_t n = length - at < size_t{RtbPictPiece} ? length - at : size_t{RtbPictPiece};
    for (size_t i = 0; i < n; ++i)
      piece[2 * i] = digits[bytes[at + i] >> 4], piece[2 * i + 1] = digits[bytes[at + i] & 15];
    RTB_F_Put(context, piece, static_cast<uint32_t>(2 * n));
    s->delimit = 0;
  }
  RTB_F_PutString(context, "}");
}

// A picture the converters cannot turn into a file for the target: a metafile or a Macintosh picture
// is written into the document instead. False when it is neither, or its file cannot be read or does
// not hold a picture of its format.
static bool embedInstead(CnvContext* context, const CtmImage* image) {
  const char* format = image->formatName ? image->formatName : "";
  bool metafile = std::strcmp(format, "WMF") == 0;
  if (!metafile && std::strcmp(format, "PICT") != 0) return false;
  if (image->data && image->data->text && image->data->length > 0) {
    embedded(context, image, metafile, reinterpret_cast<const uint8_t*>(image->data->text),
             static_cast<size_t>(image->data->length));
    return true;
  }
  if (!image->fileName) return false;
  FILE* f = openPicture(image->fileName);
  if (!f) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Only bytes that are what the document says they are reach the output.
  int32_t start = failed ? -1 : CEI_F_PictureStart(format, data, bytes.size());
  if (start < 0 || bytes.size() <= static_cast<size_t>(start)) return false;
  embedded(context, image, metafile, data + start, bytes.size() - static_cast<size_t>(start));
  return true;
}

static void picture(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* image = static_cast<const CtmImage*>(node->object);
  if (!image) return;
  if (!image->fileName || !*image->fileName) {
    // A picture held in memory has no file to convert.
    if (!embedInstead(context, image)) CMS_F_Signal(context, &RTB__IMGNOTCONV, "(picture data)");
    return;
  }
  CeiImage& source = s->pictureSource;
  CeiImage& target = s->pictureTarget;
  source = CeiImage{const_cast<char*>(image->fileName), const_cast<char*>(image->formatName), nullptr, image->height,
                    image->width, image->value3, image->value4, 0};
  target = CeiImage{};
  char name[16];
  pictureStem(image->fileName, name);
  char error[256] = "";
  if (s->target == RtbMacintosh) {
    std::string converted = std::string(name) + ".pct";
    target.fileName = const_cast<char*>(converted.c_str());
    int16_t result = CEI_F_ConvertImage(context, &source, &target, nullptr, error, sizeof error, "PICT", nullptr);
    bool temporary = (target.flags & CeiFileCreated) != 0;
    if (result == CeiConverted) inlinePicture(context, image, &target, temporary);
    else CMS_F_Signal(context, &RTB__IMGNOTCONV, image->fileName);
    if (target.fileName == converted.c_str()) target.fileName = nullptr;
    RTB_F_FreePicture(context);
    return;
  }
  std::string wanted = std::string(name) + ".tif";
  target.fileName = const_cast<char*>(wanted.c_str());
  int16_t result = CEI_F_ConvertImage(context, &source, &target, nullptr, error, sizeof error, ".tif", "TIFF", ".eps",
                                      "EPS", nullptr);
  if (result == CeiConverted) {
    const char* file = target.fileName ? target.fileName : wanted.c_str();
    // A picture already in the target's format is imported where it is: no file was made for it.
    if (target.flags & CeiFileCreated)
      CMS_F_Signal(context, &RTB__GRPHFILCREAT, target.formatName ? target.formatName : "TIFF", file);
    RTB_F_PutString(context, "{\\field\\flddirty{\\*\\fldinst  import ");
    // A field's path takes each backslash twice; the text escapes each of those again.
    std::string path;
    for (const char* p = file; *p; ++p) path += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
    RTB_F_PutText(context, path.c_str(), static_cast<uint32_t>(path.size()), RTB_F_PlainTable(context));
    RTB_F_PutString(context, "}{\\fldrslt}}");
  } else if (!embedInstead(context, image)) {
    CMS_F_Signal(context, &RTB__IMGNOTCONV, image->fileName);
    if (s->flagImages && !inForce->inWindow) {
      const char* flag = CBO_F_OptionValue(context, s->flagImages);
      if (flag && *flag) {
        std::string marked = std::string(" ") + flag;
        RTB_F_PutText(context, marked.c_str(), static_cast<uint32_t>(marked.size()), RTB_F_PlainTable(context));
      }
    }
  }
  if (target.fileName == wanted.c_str()) target.fileName = nullptr;
  RTB_F_FreePicture(context);
}

const CtmNode* RTB_F_Picture(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  picture(context, node, inForce);
  return node->subTree;
}

void RTB_F_FreePicture(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  freeImage(context, &s->pictureTarget);
  freeImage(context, &s->pictureSource);
}
