// Content pass internals shared by its files: the open levels and the handlers of the larger node kinds.
#pragma once
#include "ddif/ddb_int.h"
#include "platform/cda/ddv.h"

struct CtmNode;

// Script positions of the sub- and superscript enhancements.
enum : uint32_t { ScriptSubscript = 4, ScriptSuperscript = 5 };
// Whether a directive is hard or soft.
enum : int16_t { Hard = 1, Soft = 0 };
// The directive a break code gives, in the content pass and in the windows' inline pass.
struct DdbBreakDirective {
  int16_t code;
  int16_t hard;        // Hard or Soft
  uint32_t directive;  // a DdifHardDirective or DdifSoftDirective code
  bool dropWithDx;     // Version "DX" writes nothing for it
  bool inWindows;      // the inline pass of header and footer windows writes it too
};
// The row of a break code, or null for a code that gives no directive.
const DdbBreakDirective* DDB_F_BreakDirective(int16_t code);
// 1 with the rendition of an enhancement code that stands for one, else 0.
int16_t DDB_F_Rendition(int16_t code, uint32_t* rendition);

// The level of the current node (L) and of its parent (P, null at the root).
ContentLevel* DDB_F_Level(FrontEndState* state);
ContentLevel* DDB_F_ParentLevel(FrontEndState* state);
// The node's record, or an empty one with a default block for a node that has none.
const NodeRecord* DDB_F_ContentRecord(FrontEndState* state, const CtmNode* node);
// The pending segment goes out now and the closing level's end marker closes it.
void DDB_F_HandOutSegment(FrontEndState* state, ContentLevel* closing);
// The parent's pending segment, when there is one, goes out first; true when the handler must stop here.
bool DDB_F_Split(FrontEndState* state);
// The parent's shared segment goes out before this node (Break, VarDef, VarRef, a picture without a
// file); true when the handler must stop here.
bool DDB_F_PendingGoesOut(FrontEndState* state);
// The level closes with a line break when the node ends a paragraph, else with nothing.
void DDB_F_CloseWithBreakOrNot(FrontEndState* state);

// A picture, over several steps: its frame, link and image segments, then their three end markers; nothing
// of a picture the pre-pass recorded no file for.
void DDB_F_ContentImage(FrontEndState* state, CtmNode* node);
// A variable segment by the standard variable (page, title or note number), or the date or time as text.
void DDB_F_ContentVarRef(FrontEndState* state, CtmNode* node);
// An index entry segment: the term's last level is its item, up to three levels before it superior items.
void DDB_F_ContentIndexEntry(FrontEndState* state, CtmNode* node);
// A table's segment with its attributes and frame; the grid made for it becomes the current one.
void DDB_F_ContentTable(FrontEndState* state, CtmNode* node);
// A cell of the grid, over several steps: its text block, its galley, then their end marker.
void DDB_F_ContentCell(FrontEndState* state, CtmNode* node);
// A paragraph's segment, pending until something needs it out, with its attributes, tabs and language.
void DDB_F_ContentParagraph(FrontEndState* state, CtmNode* node);
// When a table's level closes: its grid is no longer current, the enclosing table's is.
void DDB_F_TableClosed(FrontEndState* state, CtmNode* table);
// True when the cell has a place in the grid of the table being handed out.
bool DDB_F_CellInGrid(FrontEndState* state, const CtmNode* cell);
