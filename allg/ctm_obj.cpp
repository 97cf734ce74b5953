// Node objects: their defaults, and the constructors through which readers build nodes in one call.
#include <cctype>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

// Builds the node objects of the tree. A table gives each opcode its object size and an optional
// initializer, from which a zeroed object with its defaults is made. The constructors then obtain
// a node, overwrite the defaults with their arguments and, where they take a subtree, place the
// node above it last. Text passed to a plain constructor stays the caller's and is only pointed
// to, while the Copy variants duplicate it and record the ownership in the object's flags. Copies
// are made under a guard, so an allocation that unwinds does not leave a half-filled node behind.
CMS_MESSAGE(CTM__InvResVal, SevError, CmsScreenLog, CmsInternal, "invalid reserved value %ld in function %s.");
CMS_MESSAGE(CTM__IntVarNotAlc, SevError, CmsScreenLog, CmsInternal,
            "internal variables references may not be allocated.");

// ---- Defaults of each kind ----

static void initParagraph(void* o) {
  // The object arrives zeroed, so this sets just the fields whose default is something else. A
  // measure marked missing can be told from one given as zero.
  auto* p = static_cast<CtmParagraph*>(o);
  p->rightIndent = p->leftIndent = p->firstIndent = CtmMissing32;
  p->leading = p->spaceBefore = p->spaceAfter = CtmMissing32;
  p->alignment = CtmAlignUndefined;
  p->keepLines = CtmMissing16;
  p->paragraphKind = 3;
}
static void initText(void* o) { static_cast<CtmText*>(o)->length = CtmNotGiven; }
static void initFont(void* o) { static_cast<CtmFont*>(o)->size = CtmMissing32; }
// Shared by the Enhancement, Break and Language kinds. It writes through the object's address as
// an int16_t, so the code must stay the first member of those three structures and keep that type.
static void initCode(void* o) { *static_cast<int16_t*>(o) = CtmMissing16; }
static void initImage(void* o) {
  auto* p = static_cast<CtmImage*>(o);
  p->height = p->width = p->value3 = CtmMissing32;
}
static void initPageLayout(void* o) {
  // Counts use CtmNotGiven and measures use CtmMissing32. CTM_F_CreatePageLayout fills only six of
  // the measures, so the columns, line numbering, gutter, column spacing and pageKind of its nodes
  // keep the values set here.
  auto* p = static_cast<CtmPageLayout*>(o);
  p->columns = p->lineNumberStart = p->lineNumberStep = CtmNotGiven;
  p->pageHeight = p->pageWidth = p->leftMargin = p->topMargin = CtmMissing32;
  p->textHeight = p->textWidth = p->gutter = p->columnSpacing = p->lineNumberDistance = CtmMissing32;
  p->pageKind = 5;
}
static void initWindow(void* o) {
  auto* p = static_cast<CtmWindow*>(o);
  p->horizontal = p->vertical = p->height = p->width = CtmMissing32;
  p->pageKind = 5;
  p->role = 4;
}
static void initTable(void* o) {
  auto* p = static_cast<CtmTable*>(o);
  p->indent = p->spaceAbove = p->spaceBelow = p->value4 = p->value5 = p->value6 = CtmNotGiven;
}
static void initCell(void* o) {
  auto* p = static_cast<CtmCell*>(o);
  p->row = p->column = CtmNotGiven;
  p->leftPadding = p->rightPadding = p->topPadding = p->bottomPadding = CtmNotGiven;
  p->width = p->minHeight = p->maxHeight = CtmNotGiven;
  // The four borders start at 1, unlike the paddings and sizes, which start as not given.
  p->borderTop = p->borderLeft = p->borderRight = p->borderBottom = 1;
}
// The name points at a literal and no owned flag is set for it, so this default must not be passed
// to ctmRelease.
static void initSubtreeDescriptor(void* o) { static_cast<CtmSubtreeDescriptor*>(o)->parserName = ""; }
static void initStyleReference(void* o) { static_cast<CtmStyleReference*>(o)->styleNumber = CtmNotGiven; }

// One row of the table below. A size of 0 makes ctmNewObject return null, and init runs on an
// object already cleared, so it need not touch fields whose default is zero.
struct ObjectKind {
  int16_t opcode;
  uint32_t size;          // 0: the kind has no object of its own here
  void (*init)(void*);    // null: all fields zero
};

// opcode                  size                               defaults beyond zero
static constexpr ObjectKind objectKinds[] = {
    {CtmOpNull,              0,                                  nullptr},
    {CtmOpParagraph,         sizeof(CtmParagraph),               initParagraph},
    {CtmOpBlock,             0,                                  nullptr},  // a block record
    {CtmOpText,              sizeof(CtmText),                    initText},
    {CtmOpFont,              sizeof(CtmFont),                    initFont},
    {CtmOpEnhancement,       sizeof(CtmEnhancement),             initCode},
    {CtmOpImage,             sizeof(CtmImage),                   initImage},
    {CtmOpBreak,             sizeof(CtmBreak),                   initCode},
    {CtmOpFootnote,          sizeof(CtmFootnote),                nullptr},
    {CtmOpPageLayout,        sizeof(CtmPageLayout),              initPageLayout},
    {CtmOpEmpty,             0,                                  nullptr},
    {CtmOpTabLayout,         sizeof(CtmTabLayout),               nullptr},
    {CtmOpLanguage,          sizeof(CtmLanguage),                initCode},
    {CtmOpCharSet,           sizeof(CtmCharSet),                 nullptr},
    {CtmOpVarDef,            sizeof(CtmVarDef),                  nullptr},
    {CtmOpVarRef,            sizeof(CtmVarRef),                  nullptr},
    {CtmOpWindow,            sizeof(CtmWindow),                  initWindow},
    {CtmOpHeaderLevel,       sizeof(CtmHeaderLevel),             nullptr},
    {CtmOpLabelReference,    0,                                  nullptr},
    {CtmOpIndexEntry,        sizeof(CtmIndexEntry),              nullptr},
    {CtmOpTable,             sizeof(CtmTable),                   initTable},
    {CtmOpCell,              sizeof(CtmCell),                    initCell},
    {CtmOpSubtreeDescriptor, sizeof(CtmSubtreeDescriptor),       initSubtreeDescriptor},
    {CtmOpStyleDescriptor,   sizeof(CtmStyleDescriptor),         nullptr},
    {CtmOpStyleReference,    sizeof(CtmStyleReference),          initStyleReference},
};
// The table is indexed by opcode minus CtmOpFirst, so it needs exactly one row for each opcode of
// the range. An opcode added without its row stops the build here.
static_assert(sizeof objectKinds / sizeof objectKinds[0] == CtmOpLast - CtmOpFirst + 1);
// Checks at compile time that row i belongs to opcode CtmOpFirst + i. The count alone would not
// notice two swapped rows, which would give both kinds the wrong size and initializer.
static constexpr bool kindsInOrder() {
  for (int i = 0; i < CtmOpLast - CtmOpFirst + 1; ++i)
    if (objectKinds[i].opcode != CtmOpFirst + i) return false;
  return true;
}
static_assert(kindsInOrder());

// An opcode outside the range yields 0 as well, the same answer as for a kind without object.
// Callers can therefore test for 0 before they index the table.
uint32_t ctmObjectSize(int16_t opcode) {
  if (opcode < CtmOpFirst || opcode > CtmOpLast) return 0;
  return objectKinds[opcode - CtmOpFirst].size;
}

// Allocates, clears, then applies the initializer. Null has two meanings here: the kind has no
// object, or the allocation returned none; ctmObjectSize tells them apart.
void* ctmNewObject(CnvContext* context, int16_t opcode) {
  uint32_t size = ctmObjectSize(opcode);
  // This test also protects the table access further down, since a size other than 0 proves that
  // the opcode is within the range.
  if (!size) return nullptr;
  void* object = CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), size);
  if (!object) return nullptr;
  // Must come before init, which sets only some of the fields. Owned flags in particular have to
  // start at zero, or a later release could free text the node does not own.
  std::memset(object, 0, size);
  if (auto init = objectKinds[opcode - CtmOpFirst].init) init(object);
  return object;
}

// ---- Texts ----

char* ctmCopyBytes(CnvContext* context, const char* bytes, uint32_t count) {
  // One byte more than count, for the terminator. A count of 3 takes 4 bytes, and a count of 0
  // still yields an empty terminated text rather than null.
  auto* copy = static_cast<char*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), count + 1));
  if (!copy) return nullptr;
  // With a count of 0 the source is not read, so bytes may be null then; CTM_F_CreateTextCopyN
  // relies on this.
  if (count) CSI_F_HugeMemCpy(copy, bytes, count);
  copy[count] = '\0';
  return copy;
}

// Null in gives null out, so a caller that sets an owned flag only for a non-null result handles
// an absent text and a failed copy alike.
char* ctmCopyText(CnvContext* context, const char* text) {
  return text ? ctmCopyBytes(context, text, static_cast<uint32_t>(std::strlen(text))) : nullptr;
}

// Takes a const pointer because the objects keep their texts as const char*, even those they own.
// The position handed to CBO_F_Free is this line, whichever caller asked for the release.
void ctmRelease(CnvContext* context, const void* pointer) {
  if (pointer) CBO_F_Free(context, const_cast<void*>(pointer), CTM_SOURCE, __LINE__);
}

// ---- Constructors ----

template <typename T>
static T* objectOf(CtmNode* node) {
  // Null when there is no node and also when the node has no object, so callers need a single test
  // before they fill fields. The cast is unchecked: T must be the structure that objectKinds lists
  // for the node's opcode.
  return node ? static_cast<T*>(node->object) : nullptr;
}

// Creates the node with its default object; the caller fills it when the object is there.
template <typename T>
static T* create(CnvContext* context, int16_t opcode, CtmNode** node) {
  *node = CTM_F_CreateElement(context, opcode);
  // The node is stored through the pointer before this result is known. A caller may thus leave
  // its own variable uninitialized and still return the node when there is no object to fill.
  return objectOf<T>(*node);
}

// The last step of the constructors that take a subtree. Without a node the subtree is left
// untouched and null is returned; without a subtree the node is returned unplaced.
static CtmNode* above(CnvContext* context, CtmNode* node, CtmNode* subTree) {
  if (node && subTree) CTM_F_EntrySubTree(context, node, subTree);
  return node;
}

CtmNode* CTM_F_CreateEmpty(CnvContext* context) { return CTM_F_CreateElement(context, CtmOpEmpty); }

// A Break takes no subtree, so its node is returned unplaced.
CtmNode* CTM_F_CreateBreak(CnvContext* context, int16_t code) {
  CtmNode* node;
  if (auto* o = create<CtmBreak>(context, CtmOpBreak, &node)) o->code = code;
  return node;
}

CtmNode* CTM_F_CreateLanguage(CnvContext* context, CtmNode* subTree, int16_t code) {
  CtmNode* node;
  if (auto* o = create<CtmLanguage>(context, CtmOpLanguage, &node)) o->code = code;
  return above(context, node, subTree);
}

// If the node comes without an object the code is dropped, but the node is still placed above the
// subtree and returned.
CtmNode* CTM_F_CreateEnhancement(CnvContext* context, CtmNode* subTree, int16_t code) {
  CtmNode* node;
  if (auto* o = create<CtmEnhancement>(context, CtmOpEnhancement, &node)) o->code = code;
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateCharSet(CnvContext* context, CtmNode* subTree, int16_t code) {
  CtmNode* node;
  if (auto* o = create<CtmCharSet>(context, CtmOpCharSet, &node)) o->code = code;
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateParagraph(CnvContext* context, CtmNode* subTree) {
  return above(context, CTM_F_CreateElement(context, CtmOpParagraph), subTree);
}

// Sets the page size, the two margins and the text area as given, without checking them against
// each other. A value the caller does not know should be passed as CtmMissing32, because the
// arguments replace the defaults.
CtmNode* CTM_F_CreatePageLayout(CnvContext* context, CtmNode* subTree, int32_t pageHeight, int32_t pageWidth,
                                int32_t leftMargin, int32_t topMargin, int32_t textHeight, int32_t textWidth) {
  CtmNode* node;
  if (auto* o = create<CtmPageLayout>(context, CtmOpPageLayout, &node)) {
    o->pageHeight = pageHeight;
    o->pageWidth = pageWidth;
    o->leftMargin = leftMargin;
    o->topMargin = topMargin;
    o->textHeight = textHeight;
    o->textWidth = textWidth;
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateTabLayout(CnvContext* context, int32_t count, CtmNode* subTree, const char* name) {
  CtmNode* node;
  auto* o = create<CtmTabLayout>(context, CtmOpTabLayout, &node);
  // Without an object there is nothing to copy into and no stops to allocate, so the guard is not
  // needed.
  if (!o) return above(context, node, subTree);
  // Guarded until both copies are made: an allocation that unwinds takes the unplaced node with it,
  // and the subtree, not yet below it, stays the caller's.
  CtmNodeGuard guard{context, node};
  if (name) {
    // The flag follows the copy: if ctmCopyText returns null the name stays null and unowned, and
    // the node is still usable.
    o->name = ctmCopyText(context, name);
    if (o->name) o->flags |= CtmTabNameOwned;
  }
  CTM_F_AllocTabs(context, node, count);
  // The release happens while the arguments are evaluated, so the guard is already empty when the
  // node is placed. From then on the tree and the caller answer for the node.
  return above(context, guard.release(), subTree);
}

// The TabLayout object of a node, or null after a message.
static CtmTabLayout* tabLayoutOf(CnvContext* context, CtmNode* node, const char* name) {
  // The node is checked before its opcode is read, because the next test dereferences it. The name
  // passed in is that of the public function, so that the message names the call the reader made.
  if (!ctmCheckNode(context, node, name)) return nullptr;
  if (node->opcode != CtmOpTabLayout || !node->object) {
    CMS_F_Signal(context, &CTM__InvOpCd, name, static_cast<int>(node->opcode));
    return nullptr;
  }
  return static_cast<CtmTabLayout*>(node->object);
}

// The largest count whose size in bytes still fits a signed 32-bit number, so the multiplication
// in CTM_F_AllocTabs cannot wrap. Were a stop 8 bytes long, the limit would be 268435455 stops, or
// 2147483640 bytes.
enum : int32_t { MaxTabStops = 0x7FFFFFFF / static_cast<int32_t>(sizeof(CtmTabStop)) };

// Gives the layout count stops, each with position and alignment unset and leader 0, to be filled
// by CTM_F_SetTab. The node is returned in every case, so the result does not tell whether stops
// were allocated.
CtmNode* CTM_F_AllocTabs(CnvContext* context, CtmNode* node, int32_t count) {
  const char* name = "CTM_F_AllocTabs";
  CtmTabLayout* o = tabLayoutOf(context, node, name);
  if (!o) return node;
  // A count out of range is reported and then treated as 0, so the call goes on and the layout
  // ends with no usable stops instead of its former ones.
  if (count < 0 || count > MaxTabStops) {
    CMS_F_Signal(context, &CTM__InvInd, name, static_cast<long>(count));
    count = 0;
  }
  // A second allocation replaces the stops the node owned before.
  if (o->flags & CtmTabStopsOwned) ctmRelease(context, o->stops);
  uint32_t bytes = static_cast<uint32_t>(count) * sizeof(CtmTabStop);
  auto* stops = static_cast<CtmTabStop*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), bytes));
  o->stops = stops;
  // Count, pointer and owned flag are set together from the one result. When the allocation
  // returns null the count is 0, which keeps the loop below and CTM_F_SetTab away from the null
  // pointer.
  o->count = stops ? count : 0;
  o->flags = static_cast<uint16_t>(stops ? (o->flags | CtmTabStopsOwned) : (o->flags & ~CtmTabStopsOwned));
  for (int32_t i = 0; i < o->count; ++i) {
    stops[i].position = CtmMissing32;
    stops[i].alignment = CtmAlignUndefined;
    stops[i].leader = 0;
  }
  return node;
}

// Overwrites one stop that CTM_F_AllocTabs has made; it neither adds stops nor sorts them by
// position.
CtmNode* CTM_F_SetTab(CnvContext* context, CtmNode* node, int32_t stopIndex, int32_t position, int16_t alignment,
                      uint8_t leader) {
  const char* name = "CTM_F_SetTab";
  CtmTabLayout* o = tabLayoutOf(context, node, name);
  if (!o) return node;
  // Valid indexes run from 0 to count - 1: a layout of 3 stops takes 0, 1 and 2, while 3 is
  // reported and changes nothing.
  if (stopIndex < 0 || stopIndex >= o->count || !o->stops) {
    CMS_F_Signal(context, &CTM__InvInd, name, static_cast<long>(stopIndex));
    return node;
  }
  o->stops[stopIndex].position = position;
  o->stops[stopIndex].alignment = alignment;
  o->stops[stopIndex].leader = leader;
  return node;
}

// Common part of the two font constructors. Without copy the node keeps the caller's pointer, so
// the name must live as long as the node uses it.
static CtmNode* createFont(CnvContext* context, CtmNode* subTree, int32_t size, const char* name, int16_t bold,
                           int16_t italic, bool copy) {
  CtmNode* node;
  if (auto* o = create<CtmFont>(context, CtmOpFont, &node)) {
    // An unwinding copy of the name takes the node, not yet placed, with it.
    CtmNodeGuard guard{context, node};
    o->size = size;
    o->name = copy ? ctmCopyText(context, name) : name;
    // Only the lowest bit counts: 1 and 3 switch bold on, 0 and 2 do not. The same holds for
    // italic.
    if (bold & 1) o->flags |= CtmFontBold;
    if (italic & 1) o->flags |= CtmFontItalic;
    if (copy && o->name) o->flags |= CtmFontNameOwned;
    // Needed before the block ends, where the guard's destructor runs. A guard still holding the
    // node would dispose of it just before it is placed and returned.
    guard.release();
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateFont(CnvContext* context, CtmNode* subTree, int32_t size, const char* name, int16_t bold,
                          int16_t italic) {
  return createFont(context, subTree, size, name, bold, italic, false);
}

CtmNode* CTM_F_CreateFontCopy(CnvContext* context, CtmNode* subTree, int32_t size, const char* name,
                              int16_t bold, int16_t italic) {
  return createFont(context, subTree, size, name, bold, italic, true);
}

// Keeps the pointer without copying, and stores the length unchecked. The text must outlive the
// node, and it needs no terminator as far as this function is concerned.
CtmNode* CTM_F_CreateTextN(CnvContext* context, const char* text, int32_t length) {
  CtmNode* node;
  if (auto* o = create<CtmText>(context, CtmOpText, &node)) {
    o->text = text;
    o->length = length;
  }
  return node;
}

// A null text gives length 0, not CtmNotGiven, so the node counts as having an empty text.
CtmNode* CTM_F_CreateText(CnvContext* context, const char* text) {
  return CTM_F_CreateTextN(context, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// Copies exactly count bytes, zero bytes among them included, and adds a terminator that the
// length does not count. A negative count or null bytes gives an owned empty text with length 0.
CtmNode* CTM_F_CreateTextCopyN(CnvContext* context, const char* bytes, int32_t count) {
  if (count < 0 || !bytes) count = 0;
  CtmNode* node;
  if (auto* o = create<CtmText>(context, CtmOpText, &node)) {
    CtmNodeGuard guard{context, node};
    o->text = ctmCopyBytes(context, bytes, static_cast<uint32_t>(count));
    // If the copy returned null the length falls to 0 with it, so the length never promises bytes
    // that are not there.
    o->length = o->text ? count : 0;
    if (o->text) o->flags |= CtmTextOwned;
    guard.release();
  }
  return node;
}

CtmNode* CTM_F_CreateTextCopy(CnvContext* context, const char* text) {
  // A null text allocates no copy and leaves the text null, whereas CTM_F_CreateTextCopyN would
  // make an owned empty one.
  if (!text) return CTM_F_CreateTextN(context, nullptr, 0);
  return CTM_F_CreateTextCopyN(context, text, static_cast<int32_t>(std::strlen(text)));
}

// The names are only pointed to, but a data record passes to the node, so the caller must not
// release it afterwards. CTM_F_HexToData makes records of this type. If no object was made the
// record is not taken over.
CtmNode* CTM_F_CreateImage(CnvContext* context, const char* fileName, CtmText* data, const char* formatName,
                           int32_t height, int32_t width, int32_t value3) {
  CtmNode* node;
  if (auto* o = create<CtmImage>(context, CtmOpImage, &node)) {
    o->fileName = fileName;
    o->data = data;
    o->formatName = formatName;
    o->height = height;
    o->width = width;
    o->value3 = value3;
    if (data) o->flags |= CtmImageDataOwned;
  }
  return node;
}

// Copies both names but takes no data record; the image's data stays null from the cleared object.
CtmNode* CTM_F_CreateImageCopy(CnvContext* context, const char* fileName, const char* formatName,
                               int32_t height, int32_t width, int32_t value3) {
  CtmNode* node;
  if (auto* o = create<CtmImage>(context, CtmOpImage, &node)) {
    // Each copy is owned as soon as it is made: one that unwinds takes the unplaced node and the copy before it.
    CtmNodeGuard guard{context, node};
    o->height = height;
    o->width = width;
    o->value3 = value3;
    o->fileName = ctmCopyText(context, fileName);
    if (o->fileName) o->flags |= CtmImageFileOwned;
    o->formatName = ctmCopyText(context, formatName);
    if (o->formatName) o->flags |= CtmImageFormatOwned;
    guard.release();
  }
  return node;
}

// Returns 0 to 15 for a digit of either case and -1 for other characters, the terminator included,
// so the sign alone tells a digit from a separator.
static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters: std::isspace is undefined for negative values other than EOF, which a plain
// char above 127 can be.
static bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Works in two passes: the first finds how far hex digits and white space reach, the second packs
// the digits into bytes. The text "4a 4B5" becomes the three bytes 4A, 4B and 50, in hex.
CtmText* CTM_F_HexToData(CnvContext* context, const char* text, const char** end) {
  uint32_t scanned = 0;
  if (text)
    while (text[scanned] && (hexValue(text[scanned]) >= 0 || isWhite(text[scanned]))) ++scanned;
  // Points at the first character that is neither digit nor white space, or at the terminator, so
  // the caller can go on reading there. White space after the last digit is already skipped. For a
  // null text it is set to null.
  if (end) *end = text ? text + scanned : text;
  auto* record = static_cast<CtmText*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmText)));
  if (!record) return nullptr;
  *record = CtmText{};
  // The record is the caller's only once the bytes' allocation has returned; one that unwinds takes it along.
  struct Held {
    CnvContext* context;
    CtmText* record;
    ~Held() { ctmRelease(context, record); }
  } held{context, record};
  // Rounded up to hold an odd last digit: 5 characters scanned give 3 bytes. White space is
  // counted as if it were digits, so the buffer may be larger than needed but not too small.
  auto* data = static_cast<char*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), (scanned + 1) / 2));
  // Emptied as soon as the allocation has returned, because the record is returned on both paths
  // below and must outlive the holder.
  held.record = nullptr;
  record->text = data;
  record->flags = data ? CtmTextOwned : 0;
  // The record still comes back, without text and without the owned flag, so the caller has to
  // test its text as well as the record itself.
  if (!data) return record;
  // Pictures come split across lines, so a byte's two digits may have white space between them.
  int high = -1;
  // The variable high is -1 while a first digit is awaited and holds 0 to 15 once one is found.
  // White space leaves it alone, so a pair split by a line break still forms one byte.
  for (uint32_t i = 0; i < scanned; ++i) {
    int v = hexValue(text[i]);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
      continue;
    }
    data[record->length++] = static_cast<char>(high << 4 | v);
    high = -1;
  }
  // A last digit without partner becomes the upper half of a byte whose lower half is 0, so a
  // final 5 is stored as hex 50.
  if (high >= 0) data[record->length++] = static_cast<char>(high << 4);
  return record;
}

// Common part of the variable references. The name is kept by pointer, not copied.
static CtmNode* createVarRef(CnvContext* context, CtmNode* subTree, int32_t reserved, const char* name,
                             int16_t standardVariable, int16_t numberingStyle, int32_t value) {
  CtmNode* node;
  auto* o = create<CtmVarRef>(context, CtmOpVarRef, &node);
  // A reserved value other than 0 is only reported; if the message returns, the node is built as
  // usual and the value is not stored.
  if (reserved != 0)
    CMS_F_Signal(context, &CTM__InvResVal, static_cast<long>(reserved), "CTM_F_CreateVarRef");
  if (o) {
    o->name = name;
    // A reference is either by name or by standard variable. When a name is given it wins and the
    // standard variable is set to CtmVarNoStandard.
    o->standardVariable = name ? static_cast<int16_t>(CtmVarNoStandard) : standardVariable;
    o->numberingStyle = numberingStyle;
    o->value = value;
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateVarRef(CnvContext* context, CtmNode* subTree, int32_t reserved, const char* name,
                            int16_t numberingStyle, int32_t value) {
  return createVarRef(context, subTree, reserved, name, CtmVarNoStandard, numberingStyle, value);
}

// Passes a null name so that createVarRef keeps the standard variable.
CtmNode* CTM_F_CreateVarRef(CnvContext* context, CtmNode* subTree, int32_t reserved,
                            CtmStdVariable standardVariable, int16_t numberingStyle, int32_t value) {
  return createVarRef(context, subTree, reserved, nullptr, standardVariable, numberingStyle, value);
}

CtmNode* CTM_F_CreateVarRefCopy(CnvContext* context, CtmNode* subTree, int32_t reserved,
                                int16_t numberingStyle, const char* name, int32_t value) {
  // Only a named variable has text to copy. With a null name no node is made and the subtree is
  // left as it was.
  if (!name) {
    CMS_F_Signal(context, &CTM__IntVarNotAlc);
    return nullptr;
  }
  // The node first and the copy under a guard: a copy that unwinds then takes the unplaced node along.
  CtmNode* node = createVarRef(context, nullptr, reserved, nullptr, CtmVarNoStandard, numberingStyle, value);
  // The subtree was withheld from createVarRef above, so disposing of the node on an unwind cannot
  // touch it. It is placed only after the copy is finished.
  if (auto* o = objectOf<CtmVarRef>(node)) {
    CtmNodeGuard guard{context, node};
    o->name = ctmCopyText(context, name);
    if (o->name) o->flags |= CtmVarNameOwned;
    guard.release();
  }
  return above(context, node, subTree);
}

// The overload for standard variables refuses each call with a message and null. Its other
// arguments are ignored, so the subtree stays with the caller.
CtmNode* CTM_F_CreateVarRefCopy(CnvContext* context, CtmNode*, int32_t, int16_t, CtmStdVariable, int32_t) {
  CMS_F_Signal(context, &CTM__IntVarNotAlc);
  return nullptr;
}

// Replaces all the defaults that initWindow sets, role and pageKind included, so callers must pass
// values for these too.
CtmNode* CTM_F_CreateWindow(CnvContext* context, CtmNode* subTree, int32_t horizontal, int32_t vertical,
                            int32_t height, int32_t width, int32_t value, int16_t role, int16_t pageKind) {
  CtmNode* node;
  if (auto* o = create<CtmWindow>(context, CtmOpWindow, &node)) {
    o->horizontal = horizontal;
    o->vertical = vertical;
    o->height = height;
    o->width = width;
    o->value = value;
    o->role = role;
    o->pageKind = pageKind;
  }
  return above(context, node, subTree);
}

// Makes a block node of kind CtmBlkPage instead of a node with an object of this file, then places
// it like the others.
CtmNode* CTM_F_CreatePageBlock(CnvContext* context, CtmNode* subTree) {
  return above(context, CTM_F_CreateBlock(context, CtmBlkPage), subTree);
}

CtmNode* CTM_F_CreateTable(CnvContext* context, CtmNode* subTree, int32_t indent, int32_t spaceAbove,
                           int32_t spaceBelow, int32_t value4, int32_t value5, int32_t value6, int16_t alignment) {
  CtmNode* node;
  if (auto* o = create<CtmTable>(context, CtmOpTable, &node)) {
    o->indent = indent;
    o->spaceAbove = spaceAbove;
    o->spaceBelow = spaceBelow;
    o->value4 = value4;
    o->value5 = value5;
    o->value6 = value6;
    o->alignment = alignment;
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateCell(CnvContext* context, CtmNode* subTree, int16_t row, int16_t column,
                          int32_t leftPadding, int32_t rightPadding, int32_t topPadding, int32_t bottomPadding,
                          int32_t width, int32_t minHeight, int32_t maxHeight, int16_t borderTop,
                          int16_t borderLeft, int16_t borderRight, int16_t borderBottom, int16_t merged) {
  CtmNode* node;
  if (auto* o = create<CtmCell>(context, CtmOpCell, &node)) {
    o->row = row;
    o->column = column;
    o->leftPadding = leftPadding;
    o->rightPadding = rightPadding;
    o->topPadding = topPadding;
    o->bottomPadding = bottomPadding;
    o->width = width;
    o->minHeight = minHeight;
    o->maxHeight = maxHeight;
    o->borderTop = borderTop;
    o->borderLeft = borderLeft;
    o->borderRight = borderRight;
    o->borderBottom = borderBottom;
    // Only the lowest bit of merged is looked at, so 2 does not mark the cell as merged.
    o->flags = (merged & 1) ? CtmCellMerged : 0;
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateHeaderLevel(CnvContext* context, CtmNode* subTree, int32_t level) {
  CtmNode* node;
  if (auto* o = create<CtmHeaderLevel>(context, CtmOpHeaderLevel, &node)) o->level = level;
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateFootnote(CnvContext* context, CtmNode* subTree) {
  return above(context, CTM_F_CreateElement(context, CtmOpFootnote), subTree);
}

// Stores the three texts as given, with owned telling which of them the node takes over. The
// callers in this file pass 0, so there the texts remain the caller's.
static CtmNode* createIndexEntry(CnvContext* context, CtmNode* subTree, const char* term, int16_t kind,
                                 const char* seeText, const char* sortText, uint16_t owned) {
  CtmNode* node;
  if (auto* o = create<CtmIndexEntry>(context, CtmOpIndexEntry, &node)) {
    o->term = term;
    o->sortText = sortText;
    o->seeText = seeText;
    // A see text decides the kind: the entry becomes CtmIdxSee whatever kind was asked for.
    o->kind = seeText ? static_cast<int16_t>(CtmIdxSee) : kind;
    o->flags = owned;
    return above(context, node, subTree);
  }
  if (owned & CtmIndexTermOwned) ctmRelease(context, term);
  if (owned & CtmIndexSortOwned) ctmRelease(context, sortText);
  if (owned & CtmIndexSeeOwned) ctmRelease(context, seeText);
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateIndexEntry(CnvContext* context, CtmNode* subTree, const char* term, CtmIndexKind kind,
                                const char* sortText) {
  return createIndexEntry(context, subTree, term, kind, nullptr, sortText, 0);
}

CtmNode* CTM_F_CreateIndexEntry(CnvContext* context, CtmNode* subTree, const char* term, const char* seeText,
                                const char* sortText) {
  return createIndexEntry(context, subTree, term, CtmIdxOrdinary, seeText, sortText, 0);
}

static CtmNode* createIndexEntryCopy(CnvContext* context, CtmNode* subTree, const char* term, int32_t termLength,
                                     int16_t kind, const char* seeText, const char* sortText) {
  // The node first, its copies made under a guard: one that unwinds takes the node and the copies before it.
  CtmNode* node = createIndexEntry(context, nullptr, nullptr, kind, nullptr, nullptr, 0);
  // The node above was made without subtree or texts, so until it is placed the guard covers just
  // the node and its own copies.
  auto* o = objectOf<CtmIndexEntry>(node);
  if (!o) return above(context, node, subTree);
  CtmNodeGuard guard{context, node};
  if (term) {
    uint32_t whole = static_cast<uint32_t>(std::strlen(term));
    // A negative length, or one past the end, means the whole term. For "Index", 3 copies "Ind",
    // while -1 and 9 both copy all five characters. The term must be terminated even when a length
    // is given, since its full length is measured first.
    uint32_t n = (termLength < 0 || static_cast<uint32_t>(termLength) > whole) ? whole
                                                                                : static_cast<uint32_t>(termLength);
    o->term = ctmCopyBytes(context, term, n);
    if (o->term) o->flags |= CtmIndexTermOwned;
  }
  o->sortText = ctmCopyText(context, sortText);
  if (o->sortText) o->flags |= CtmIndexSortOwned;
  o->seeText = ctmCopyText(context, seeText);
  if (o->seeText) o->flags |= CtmIndexSeeOwned;
  // Tests the copy and not the argument, so an entry whose see text could not be copied keeps the
  // kind it was created with.
  if (o->seeText) o->kind = CtmIdxSee;
  return above(context, guard.release(), subTree);
}

CtmNode* CTM_F_CreateIndexEntryCopy(CnvContext* context, CtmNode* subTree, const char* term, int32_t termLength,
                                    CtmIndexKind kind, const char* sortText) {
  return createIndexEntryCopy(context, subTree, term, termLength, kind, nullptr, sortText);
}

CtmNode* CTM_F_CreateIndexEntryCopy(CnvContext* context, CtmNode* subTree, const char* term, int32_t termLength,
                                    const char* seeText, const char* sortText) {
  return createIndexEntryCopy(context, subTree, term, termLength, CtmIdxOrdinary, seeText, sortText);
}

// Points at all the texts without copying them and sets no owned flags, so they must live as long
// as the node uses them.
CtmNode* CTM_F_CreateSubtreeDescriptor(CnvContext* context, CtmNode* subTree, const char* parserName,
                                       int32_t creationTime, int32_t revisionTime, const char* formatName,
                                       const char* title, const char* subject, const char* author,
                                       const char* operatorName, const char* version, const char* keywords) {
  CtmNode* node;
  if (auto* o = create<CtmSubtreeDescriptor>(context, CtmOpSubtreeDescriptor, &node)) {
    o->parserName = parserName;
    o->creationTime = creationTime;
    o->revisionTime = revisionTime;
    o->formatName = formatName;
    o->title = title;
    o->subject = subject;
    o->author = author;
    o->operatorName = operatorName;
    o->version = version;
    o->keywords = keywords;
  }
  return above(context, node, subTree);
}

CtmNode* CTM_F_CreateSubtreeDescriptorCopy(CnvContext* context, CtmNode* subTree, const char* parserName,
                                           int32_t creationTime, int32_t revisionTime, const char* formatName,
                                           const char* title, const char* subject, const char* author,
                                           const char* operatorName, const char* version,
                                           const char* keywords) {
  // The six texts to be copied are passed as null, so the object never holds the caller's pointers
  // for them. The parser name and the version are stored as given and must outlive the node.
  CtmNode* node = CTM_F_CreateSubtreeDescriptor(context, subTree, parserName, creationTime, revisionTime, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, version, nullptr);
  auto* o = objectOf<CtmSubtreeDescriptor>(node);
  if (!o) return node;
  // The version is never owned, so it stays the caller's text.
  struct Field {
    const char** slot;
    const char* text;
    uint16_t owned;
  };
  const Field fields[] = {
      {&o->formatName, formatName, CtmDescFormatOwned},   {&o->title, title, CtmDescTitleOwned},
      {&o->subject, subject, CtmDescSubjectOwned},        {&o->author, author, CtmDescAuthorOwned},
      {&o->operatorName, operatorName, CtmDescOperatorOwned}, {&o->keywords, keywords, CtmDescKeywordsOwned},
  };
  CtmNodeGuard guard{context, node};
  for (const Field& f : fields) {
    *f.slot = ctmCopyText(context, f.text);
    // Set field by field, so a text that was null or could not be copied leaves its own flag clear
    // without affecting the others.
    if (*f.slot) o->flags |= f.owned;
  }
  return guard.release();
}
