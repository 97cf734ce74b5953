// RTF groups and destinations: opening and closing groups, and the words that choose where text goes.
#include <cstring>

#include "rtf/rtp_int.h"

void RTP_F_PushGroup(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  auto* group = static_cast<RtpGroup*>(RTP_F_Alloc(context, sizeof(RtpGroup)));
  if (!group) return;
  *group = *s->group;
  group->closeAction = nullptr;
  // The Blocks a group keeps for its close action are its own: a nested group neither uses nor keeps them.
  RTP_F_ForgetTrees(group, RtpGroupTrees);
  group->tabs.inherited = 1;
  group->flags &= static_cast<uint8_t>(~RtpTableGroup);
  group->parent = s->group;
  s->group = group;
  ++s->depth;
}

RtpGroup* RTP_F_PopGroup(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  if (s->depth <= 0 || !s->group->parent) {
    CMS_F_Signal(context, &RTP__TOOMANCLBR);
    return s->group;
  }
  // The group a table opened closes with the group around the table, whose brace this is.
  while (s->group->flags & RtpTableGroup) RTP_F_FinishTable(context);
  if (s->depth <= 0 || !s->group->parent) return s->group;
  if (s->depth == 1) RTP_F_EndSection(context, nullptr, CtmMissing32, s->arg);
  RTP_F_CloseGroup(context);
  return s->group;
}

void RTP_F_CloseGroup(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* group = s->group;
  if (!group || !group->parent) return;
  // A table's group ends with its table.
  if (group->flags & RtpTableGroup) {
    RTP_F_FinishTable(context);
    return;
  }
  if (group->closeAction) {
    RtpCloseAction action = group->closeAction;
    group->closeAction = nullptr;
    action(context, group);
  }
  if (s->group != group) return;
  s->group = group->parent;
  --s->depth;
  RTP_F_Free(context, group);
}

void RTP_F_SwitchDestination(RtpGroup* group, int16_t from, int16_t to) {
  for (RtpGroup* g = group; g; g = g->parent) {
    g->destination = to;
    if (!g->parent || g->parent->destination != from || !g->parent->parent ||
        g->parent->parent->destination != from)
      break;
  }
}

// A note, header or footer collects its paragraphs apart: the outer Blocks wait in the group.
static RtpGroup* collectApart(CnvContext* context, RtpState* s, RtpGroup* g) {
  g->savedFont = s->paraFont;
  g->savedFontSet = s->paraFontSet;
  s->paraFontSet = 0;
  g->savedContent = s->content;
  g->closeBlock = s->paraList;
  s->content = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->paraList = CTM_F_CreateBlock(context, CtmBlkCompound);
  return g;
}

static bool isHeaderWord(int16_t code) { return code >= RcHeader && code <= RcFooterf; }

static void startHeader(CnvContext* context, RtpState* s, RtpGroup* g, int16_t code) {
  if (g->destination == DestFontTable || g->destination == DestStyleSheet) return;
  if (code != RcHeader && code != RcFooter) g->sect.facingPages = 1;
  if (s->contentSeen) s->headerAfterContent = 1;
  g = collectApart(context, s, g);
  g->destination = DestBody;
  g->headerCode = code;
  g->closeAction = RTP_F_EndHeader;
}

static void startIntbl(CnvContext* context, RtpState* s, RtpGroup* g) {
  // Only text opens a table: not a style, a font or a skipped group.
  if (!RTP_F_IsTextDestination(g->destination) || g->destination == DestIndex || g->destination == DestContents)
    return;
  if (g->destination == DestRowDone || g->destination == DestTable) {
    g->destination = DestTable;
    return;
  }
  g->destination = DestTable;
  RTP_F_OpenTable(context);
  (void)s;
}

RtpGroup* RTP_F_TakeGroup(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  // A table's own group keeps the Blocks around the table where a destination keeps its own (and its close
  // action would never run): the table ends first and the word takes the group around it, which may be
  // the group of a table around that one.
  while (g->flags & RtpTableGroup) {
    RTP_F_FinishTable(context);
    g = s->group;
  }
  // A group that set Blocks aside for its close (a header, a note, an index entry) ends that destination
  // first, as the group's close would: its close action is about to be replaced.
  if ((g->savedContent || g->closeBlock) && g->closeAction) {
    RtpCloseAction action = g->closeAction;
    g->closeAction = nullptr;
    action(context, g);
  }
  return g;
}

int16_t RTP_F_DoDestination(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  // The table mark, drawing objects and numbering leave the group's destination as it is.
  bool takesGroup = row->code != RcIntbl && row->code != RcDo && row->code != RcPn;
  RtpGroup* g = takesGroup ? RTP_F_TakeGroup(context) : s->group;
  switch (row->code) {
    case RcFonttbl:
      g->destination = DestFontTable;
      g->closeAction = RTP_F_CloseFontEntry;
      g->closeArg = s->defaultFont;
      break;
    case RcStylesheet:
      g->destination = DestStyleSheet;
      g->closeArg = RtpDefaultStyle;
      break;
    case RcFootnote:
    case RcAnnotation:
      if (!RTP_F_IsTextDestination(g->destination)) {
        g->destination = DestIgnored;
        break;
      }
      g = collectApart(context, s, g);
      g->closeAction = RTP_F_EndFootnote;
      g->flags |= RtpNoteGroup;
      break;
    case RcTc:
      g->tocLevel = 1;
      g->closeAction = RTP_F_EndTocEntry;
      g->destination = DestContents;
      break;
    case RcField:
      g->destination = DestField;
      g->flags |= RtpIgnorable;
      break;
    case RcFldrslt:
      if (*s->pos == ' ' || *s->pos == '\t' || *s->pos == '\n' || *s->pos == '\r') ++s->pos;
      g->destination = s->fieldResultReplaced ? DestIgnored : DestBody;
      s->fieldResultReplaced = 0;
      break;
    case RcPict:
      ++s->pictures;
      g->closeAction = RTP_F_EndPicture;
      g->destination = DestPicture;
      g->pict.kind = nullptr;
      g->pict.widthGoal = g->pict.heightGoal = CtmMissing32;
      break;
    case RcXe:
      s->indexLength[0] = 0;
      s->indexLength[1] = 0;
      s->indexWhich = 0;
      s->indexKind = CtmIdxOrdinary2;
      s->bookmarkNameLength = 0;
      g->destination = DestIndex;
      g->closeAction = RTP_F_EndIndexEntry;
      g->closeBlock = s->content;
      g->indexStart = s->content ? CTM_F_BlockLength(context, s->content) : 0;
      break;
    case RcIntbl:
      startIntbl(context, s, g);
      break;
    case RcSymbol:
      if (g->parent && g->parent->destination == DestField) {
        RTP_F_SwitchDestination(g, DestField, DestSymbol);
        s->symbolCode = CtmNotGiven;
        s->symbolFont = nullptr;
        s->symbolSize = CtmNotGiven;
        for (RtpGroup* h = g; h; h = h->parent) {
          h->closeAction = RTP_F_EndSymbol;
          h->closeArg = CtmNotGiven;
          if (h->destination != DestSymbol || !h->parent || h->parent->destination != DestSymbol) break;
        }
      }
      break;
    case RcDo:
    case RcPn:
      break;
    default:
      if (isHeaderWord(row->code)) {
        startHeader(context, s, g, row->code);
        break;
      }
      // ftncn, ftnsep, the annotation words and the like hold no document text.
      g->destination = DestIgnored;
      break;
  }
  return g->destination;
}

int16_t RTP_F_DoIgnore(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  switch (row->code) {
    case RcColortbl:
      g->destination = DestColourTable;
      break;
    case RcRtf:
      if (value == CtmMissing32)
        CMS_F_Signal(context, &RTP__NOVERSION, 1);
      else if (static_cast<uint32_t>(value) > 1)
        CMS_F_Signal(context, &RTP__WRONGVERS, 1, static_cast<long>(value));
      s->version = value == CtmMissing32 ? 0 : value;
      break;
    case RcStar:
      g->flags |= RtpIgnorable;
      s->afterStar = 1;
      s->starGroup = g;
      break;
    default:
      break;
  }
  return g->destination;
}
