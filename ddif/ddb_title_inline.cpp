// Pre-pass: the inline pass, which builds the full content of a header or footer window into DDIF.
#include <cstdio>
#include <cstring>

#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddb_cont.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Turns a window's subtree into DDIF aggregates, with prePassList as the channel between levels: a
// handler picks up what its subtree left there and puts its own result in its place. Text, images,
// breaks and variables are handled without descending. Paragraphs, blocks, fonts and enhancements
// run after their subtree and wrap its result. The builder's current aggregate is a workspace
// inside one handler and is forgotten when the handler leaves. After DDB_F_InlineNode the finished
// content is in prePassList, where 0 stands for nothing built.
extern const CmsMessage DDB__EnhCd;
extern const CmsMessage DDB__BrkCd;
extern const CmsMessage DDB__ParAlgn;

enum : int32_t { OneInch = 72000 };  // in 1/1000 point: the size of a picture that gives none
enum : uint32_t { FrameLeft = 1, FrameRight = 3, FrameCentred = 2 };
// The longest chain walked to find the end of what an entry built.
enum : int32_t { MostChainSteps = 100000 };

// A node without a record counts as outside, so it is built like ordinary content.
static bool outsideTitles(const NodeRecord* r) { return !r || (!r->headerLevel && !r->footnote); }

// What a handler built becomes the pre-pass list value, and the builder forgets it.
static void leave(FrontEndState* s, CdaHandle aggregate) {
  s->prePassList = aggregate;
  DDI_F_ForgetCurrent(s->builder);
}

// Returns the argument itself when nothing follows it. A status other than ConvNormal also ends
// the walk, at the member reached so far.
static CdaHandle lastOfChain(CdaHandle aggregate) {
  CdaHandle next = 0;
  for (int32_t steps = 0; steps < MostChainSteps && CDANEXTAGGREGATE(aggregate, &next) == ConvNormal && next; ++steps)
    aggregate = next;
  return aggregate;
}

static void inlineNode(FrontEndState* s, CtmNode* node, int32_t depth);

static void inlineChain(FrontEndState* s, CtmNode* node, int32_t depth) {
  // A node beyond the depth limit is skipped without touching prePassList, which keeps the value
  // it had.
  if (node && depth < DdbNestedPassDepth) inlineNode(s, node, depth + 1);
}

static void paragraphNode(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  // The subtree's result is picked up first; the builder is then cleared so that the segment
  // belongs to this paragraph and not to something built before.
  CdaHandle content = s->prePassList;
  DDI_F_ForgetCurrent(b);
  DDI_F_EnsureSegment(b);
  // The handle is noted before the attribute calls below work on the builder, because this segment
  // is what the paragraph hands on.
  CdaHandle segment = b->current;
  if (content) DDI_F_StoreHandle(b, content, segment, DdifItemSegmentContent);
  if (r) {
    DDB_F_ParagraphAttributes(s, node, r);
    const auto* t = r->tabLayout ? static_cast<const CtmTabLayout*>(r->tabLayout->object) : nullptr;
    // An empty name counts as none.
    const char* decimals = t && t->name && *t->name ? t->name : nullptr;
    if (r->tabLayout) DDB_F_TabStops(s, r->tabLayout);
    // With a language, the decimals text goes along in the same call; without one it is set alone,
    // with language 0.
    if (r->language)
      DDB_F_Language(s, r->language, decimals);
    else if (decimals)
      DDI_F_Language(b, 0, decimals);
  }
  leave(s, segment);
}

// Compound blocks chain what their entries built; the first entry that built something starts the chain.
static void blockNode(FrontEndState* s, CtmNode* node, int32_t depth) {
  CnvContext* context = s->context;
  // Also discards what the block's own subtree left, so a block that is not compound ends with no
  // result.
  s->prePassList = 0;
  if (CTM_F_BlockOpcode(context, node) != CtmBlkCompound) return;
  CdaHandle first = 0, last = 0;
  for (int32_t i = 0; i < CTM_F_BlockLength(context, node); ++i) {
    CtmNode* entry = CTM_F_BlockElement(context, node, i);
    if (!entry) continue;
    // Some handlers return without setting a result. Without this line the previous entry's
    // aggregate would then be taken for this entry's.
    s->prePassList = 0;
    inlineChain(s, entry, depth);
    CdaHandle built = s->prePassList;
    // Skips an aggregate that is already the tail, which would otherwise be inserted behind
    // itself.
    if (!built || built == last) continue;
    if (!first)
      first = built;
    else
      DDI_F_InsertHandle(s->builder, built, last);
    // An entry may leave a whole chain, so the next one has to go behind its last member, not its
    // first.
    last = lastOfChain(built);
  }
  CdaHandle segment = 0;
  // When no entry built anything, 0 is handed on instead of an empty segment.
  if (first) {
    segment = DDI_F_NewSegment(s->builder);
    DDI_F_StoreHandle(s->builder, first, segment, DdifItemSegmentContent);
  }
  leave(s, segment);
}

// A chunk ends before the last blank within reach, so that the blank begins the next one.
static int32_t chunkLength(const char* text, int32_t rest, int32_t most) {
  // With most at 8, "header and footer" splits into "header", " and" and " footer". A blank at
  // index 0 is not accepted, since a chunk of length 0 would never advance; a stretch without
  // blanks is cut at most.
  if (rest <= most) return rest;
  for (int32_t i = most; i > 0; --i)
    if (text[i] == ' ') return i;
  return most;
}

static void textNode(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  const auto* t = static_cast<const CtmText*>(node->object);
  // Returns without a result of its own; prePassList stays as the caller set it.
  if (!outsideTitles(r)) return;
  if (!t || !t->text || t->length <= 0) {
    // Empty text clears the result, so an older value is not mistaken for it.
    DDB_F_ResetBuilder(s);
    return;
  }
  const CtmNode* charSet = r ? r->charSet : nullptr;
  bool decTech = charSet && charSet->object && static_cast<const CtmCharSet*>(charSet->object)->code == CtmCharSetDecTech;
  uint32_t info = decTech ? DdifCharSetSymbol : DdifCharSetStandard;
  // A chunk size of zero or less falls back to 256, which keeps the loop below advancing.
  int32_t most = s->maxTextChunk > 0 ? s->maxTextChunk : 256;
  CdaHandle segment = DDI_F_NewSegment(b);
  CdaHandle previous = 0;
  for (int32_t at = 0; at < t->length;) {
    int32_t n = chunkLength(t->text + at, t->length - at, most);
    CdaHandle chunk = DDI_F_CreateTextAggr(b, t->text + at, static_cast<uint32_t>(n), info);
    // The first chunk becomes the segment's content, and later ones are chained behind their
    // predecessor in text order.
    if (previous)
      DDI_F_InsertHandle(b, chunk, previous);
    else
      DDI_F_StoreHandle(b, chunk, segment, DdifItemSegmentContent);
    previous = chunk;
    at += n;
  }
  // The line break goes behind the last chunk inside the same segment, so it travels with the
  // text.
  if (r && r->endsParagraph && previous) {
    CdaHandle lineBreak = DDI_F_CreateAggregate(b, DdifAggHardDirective);
    DDI_F_StoreUnsigned(b, lineBreak, DdifHardLineBreak, DdifItemHardDirectiveCode);
    DDI_F_InsertHandle(b, lineBreak, previous);
  }
  leave(s, segment);
}

static void fontNode(FrontEndState* s, CtmNode* node, NodeRecord* r) {
  DdifBuilder* b = s->builder;
  // Runs before the tests, so the font is resolved even where no attributes are built for it.
  DDB_F_ResolveFont(node, s, r);
  if (!r || !r->paragraph || !r->attributes) return;
  CdaHandle content = s->prePassList;
  DDI_F_TextAttributes(b, r->attributes);
  if (!b->current || !outsideTitles(r)) return;
  // The comparison keeps a segment from being stored as its own content.
  if (content && content != b->current) DDI_F_StoreHandle(b, content, b->current, DdifItemSegmentContent);
  leave(s, b->current);
}

// The renditions go into a segment of their own that holds what the enhancement's subtree built.
static void enhancementNode(FrontEndState* s, CtmNode* node) {
  DdifBuilder* b = s->builder;
  int16_t code = node->object ? static_cast<const CtmEnhancement*>(node->object)->code : static_cast<int16_t>(CtmMissing16);
  if (code == CtmEnhCapitals) DDU_F_UpperText(s->context, node);
  if (code == CtmEnhLowerCase) DDU_F_LowerText(s->context, node);
  CdaHandle content = s->prePassList;
  DDI_F_ForgetCurrent(b);
  if (!DDB_F_EnhancementRenditions(s, code)) CMS_F_Signal(s->context, &DDB__EnhCd, static_cast<int>(code));
  // A code that opens no segment, such as a change of case, passes the subtree's result on
  // unchanged.
  if (!b->current) {
    s->prePassList = content;
    return;
  }
  if (content && content != b->current) DDI_F_StoreHandle(b, content, b->current, DdifItemSegmentContent);
  leave(s, b->current);
}

// Without a paragraph the frame is centred. Justified and undefined alignments are centred too,
// without a message; an unknown value is reported and then centred.
static uint32_t frameAlignment(FrontEndState* s, const NodeRecord* r) {
  const auto* p = r && r->paragraph ? static_cast<const CtmParagraph*>(r->paragraph->object) : nullptr;
  if (!p) return FrameCentred;
  switch (p->alignment) {
    case CtmAlignLeft: return FrameLeft;
    case CtmAlignRight: return FrameRight;
    case CtmAlignCentred:
    case CtmAlignJustified:
    case CtmAlignUndefined: return FrameCentred;
    default: CMS_F_Signal(s->context, &DDB__ParAlgn, static_cast<int>(p->alignment)); return FrameCentred;
  }
}

static void imageNode(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  const auto* image = static_cast<const CtmImage*>(node->object);
  // With a divisor of 10, a picture that gives no width becomes 72000 / 10 = 7200 wide.
  int32_t divisor = s->unitDivisor > 0 ? s->unitDivisor : 10;
  int32_t width = (image && image->width != CtmMissing32 ? image->width : OneInch) / divisor;
  int32_t height = (image && image->height != CtmMissing32 ? image->height : OneInch) / divisor;
  // These values stand for whatever the label leaves out, since scanning stops at the first
  // mismatch: "L:3 R:1" sets the first two and leaves the others at 0.
  int format = 1, referenceType = 0, keepSize = 0, type = 0;
  if (const char* label = CTM_F_Label(s->context, node))
    std::sscanf(label, "L:%d R:%d K:%d T:%d", &format, &referenceType, &keepSize, &type);
  uint32_t reference = DDB_F_PictureReference(r);
  // A picture that names no file builds nothing; the pre-pass has reported it.
  if (reference == 0) {
    DDB_F_ResetBuilder(s);
    return;
  }
  // Frame, link and image content are each built from a cleared builder and then nested: the
  // content goes into the link and the link into the frame. The frame is what the handler hands
  // on.
  DDI_F_ForgetCurrent(b);
  DDI_F_ImageFrame(b, width, height, frameAlignment(s, r), 0);
  CdaHandle frame = b->current;
  DDI_F_ForgetCurrent(b);
  DDI_F_Link(b, reference, width, height, static_cast<uint32_t>(format), static_cast<uint32_t>(referenceType),
             keepSize != 0);
  CdaHandle link = b->current;
  DDI_F_StoreHandle(b, link, frame, DdifItemSegmentContent);
  DDI_F_ForgetCurrent(b);
  DDI_F_ImageContent(b, reference, width, height, type != 1);
  DDI_F_StoreHandle(b, b->current, link, DdifItemSegmentContent);
  leave(s, frame);
}


static void breakNode(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  if (!outsideTitles(r)) return;
  int16_t code = node->object ? static_cast<const CtmBreak*>(node->object)->code : static_cast<int16_t>(CtmMissing16);
  // Only a break whose table row is marked for windows becomes a directive; other known breaks go
  // on to the blank below.
  if (const DdbBreakDirective* row = DDB_F_BreakDirective(code); row && row->inWindows) {
    DDI_F_ForgetCurrent(b);
    DDI_F_Directive(b, row->hard, row->directive);
    leave(s, b->current);
    return;
  }
  // Codes inside the range pass without a message even though they gave no directive here.
  if (code < CtmBrkSoftPage || code > CtmBrkNonBreakingSpace) CMS_F_Signal(s->context, &DDB__BrkCd, static_cast<int>(code));
  // Inside a paragraph the break becomes one blank, so the words around it do not run together. A
  // code just reported gets the blank as well.
  if (r && r->paragraph) leave(s, DDI_F_CreateTextAggr(b, " ", 1, DdifCharSetStandard));
}

// Number formats of page-number references by numbering style: 1 to 5 give 2 to 6, others 1.
static uint32_t pageNumberForm(int16_t style) { return style >= 1 && style <= 5 ? static_cast<uint32_t>(style + 1) : 1; }

static void varRefNode(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  if (!outsideTitles(r)) return;
  // Made for whatever variable comes, so one that none of the tests below handles leaves an empty
  // segment.
  CdaHandle segment = DDI_F_NewSegment(b);
  const auto* v = static_cast<const CtmVarRef*>(node->object);
  // A missing object counts as no standard variable, which keeps the branches that read v from
  // running with null.
  int16_t variable = v ? v->standardVariable : static_cast<int16_t>(CtmVarNoStandard);
  CdaHandle attributes = 0;
  if (variable == CtmVarPageNumber || variable == CtmVarHeaderLevelNumber || variable == CtmVarHeaderText) {
    attributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
    DDI_F_StoreHandle(b, attributes, segment, DdifItemSegmentAttributes);
  }
  if (variable == CtmVarPageNumber) DDI_F_VariableRefItems(b, attributes, pageNumberForm(v->numberingStyle));
  if (variable == CtmVarHeaderLevelNumber || variable == CtmVarHeaderText)
    DDI_F_TitleVariableRef(b, attributes, static_cast<uint32_t>(v->value), variable == CtmVarHeaderLevelNumber);
  // Date and time go in as plain text from the state, not as references. Text longer than 63
  // characters is cut by snprintf.
  if ((variable == CtmVarPrintDate || variable == CtmVarPrintTime) && r && r->paragraph) {
    char text[64];
    if (variable == CtmVarPrintDate)
      std::snprintf(text, sizeof text, "%s. %s %s", s->monthText, s->dayText, s->yearText);
    else
      std::snprintf(text, sizeof text, "%s", s->timeText);
    CdaHandle aggregate = DDI_F_CreateTextAggr(b, text, static_cast<uint32_t>(std::strlen(text)), DdifCharSetStandard);
    DDI_F_StoreHandle(b, aggregate, segment, DdifItemSegmentContent);
  }
  leave(s, segment);
}

static void inlineNode(FrontEndState* s, CtmNode* node, int32_t depth) {
  NodeRecord* r = DDB_F_NodeRecord(s, node);
  switch (node->opcode) {
    // These four return before the descent, so a subtree below them is not visited.
    case CtmOpText: textNode(s, node, r); return;
    case CtmOpImage: imageNode(s, node, r); return;
    case CtmOpBreak: breakNode(s, node, r); return;
    case CtmOpVarRef: varRefNode(s, node, r); return;
    default: break;
  }
  // Has to come before the second switch, whose handlers read the subtree's result from
  // prePassList. Nodes without a case there pass that result on unchanged.
  inlineChain(s, node->subTree, depth);
  switch (node->opcode) {
    case CtmOpParagraph: paragraphNode(s, node, r); break;
    case CtmOpBlock: blockNode(s, node, depth); break;
    case CtmOpFont: fontNode(s, node, r); break;
    case CtmOpEnhancement: enhancementNode(s, node); break;
    default: break;
  }
}

void DDB_F_InlineNode(FrontEndState* s, CtmNode* node) {
  if (!s->builder) return;
  if (!node) {
    // A null node clears the result, so the caller does not find content from an earlier window.
    DDB_F_ResetBuilder(s);
    return;
  }
  inlineNode(s, node, 0);
}
