// Test helper: prints a document tree as indented text from a table of the fields of each object.
#include "tests/support/tree_print.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns a document tree into text by looking up each node's opcode in a table of field rows and
// reading the object's bytes at the offsets listed there. TEST_F_PrintTree walks the tree with its
// own stack and gets each line from TEST_F_PrintNode, which runs printField over the rows of the
// node's table. A number equal to its row's default prints nothing, which keeps the lines short.
// The tables are constant and nothing is kept between calls. A row's type must match the width of
// its member, because the bytes are copied without a check.
enum FieldType { F32, F16, FText, FFlags, FCounted, FData, FStops };

struct FlagName {
  uint16_t bit;
  const char* name;
};

// The meaning of defaultValue depends on type: F32 and F16 compare the member with it, FText looks
// just for the mark 1, and the other types ignore it. It has 64 bits so that one row layout serves
// both number widths.
struct Field {
  const char* name;
  size_t offset;
  FieldType type;
  int64_t defaultValue;
  const FlagName* flags;  // FFlags only, ended by a null name
};

const FlagName paragraphFlags[] = {{CtmParaAutoLeading, "autoLeading"}, {CtmParaKeep, "keep"},
                                   {CtmParaKeepNext, "keepNext"}, {CtmParaSideBySide, "sideBySide"},
                                   {CtmParaCutBefore, "cutBefore"}, {CtmParaCutAfter, "cutAfter"}, {0, nullptr}};
const FlagName textFlags[] = {{CtmTextOwned, "owned"}, {0, nullptr}};
const FlagName fontFlags[] = {{CtmFontBold, "bold"}, {CtmFontItalic, "italic"}, {CtmFontNameOwned, "nameOwned"},
                              {0, nullptr}};
const FlagName imageFlags[] = {{CtmImageFileOwned, "fileOwned"}, {CtmImageFormatOwned, "formatOwned"},
                               {CtmImageDataOwned, "dataOwned"}, {0, nullptr}};
const FlagName pageFlags[] = {{CtmPageRestartLineNumbers, "restartLineNumbers"}, {0, nullptr}};
const FlagName tabFlags[] = {{CtmTabNameOwned, "nameOwned"}, {CtmTabStopsOwned, "stopsOwned"}, {0, nullptr}};
const FlagName varFlags[] = {{CtmVarNameOwned, "nameOwned"}, {0, nullptr}};
const FlagName indexFlags[] = {{CtmIndexTermOwned, "termOwned"}, {CtmIndexSortOwned, "sortOwned"},
                               {CtmIndexSeeOwned, "seeOwned"}, {0, nullptr}};
const FlagName cellFlags[] = {{CtmCellMerged, "merged"}, {0, nullptr}};
const FlagName descFlags[] = {{CtmDescFormatOwned, "formatOwned"}, {CtmDescTitleOwned, "titleOwned"},
                              {CtmDescSubjectOwned, "subjectOwned"}, {CtmDescAuthorOwned, "authorOwned"},
                              {CtmDescOperatorOwned, "operatorOwned"}, {CtmDescKeywordsOwned, "keywordsOwned"},
                              {0, nullptr}};
const FlagName styleFlags[] = {{CtmStyleNameOwned, "nameOwned"}, {0, nullptr}};

constexpr int64_t M32 = CtmMissing32;
constexpr int64_t M16 = CtmMissing16;
constexpr int64_t NG = CtmNotGiven;

// The printed name is the member's own spelling, so renaming a member changes the text that tests
// compare. offsetof follows a rearranged struct by itself, but the type is stated by hand and has
// to be changed along with the member.
#define FLD(T, f, type, def) {#f, offsetof(T, f), type, def, nullptr}
#define FLG(T, f, names) {#f, offsetof(T, f), FFlags, 0, names}
// Loops over a table stop at the null name, so a table without this row would be read past its
// end.
#define END {nullptr, 0, F32, 0, nullptr}

// name                 offset                 type     default
const Field paragraph[] = {
    FLD(CtmParagraph, rightIndent, F32, M32), FLD(CtmParagraph, leftIndent, F32, M32),
    FLD(CtmParagraph, firstIndent, F32, M32), FLD(CtmParagraph, leading, F32, M32),
    FLD(CtmParagraph, spaceBefore, F32, M32), FLD(CtmParagraph, spaceAfter, F32, M32),
    FLD(CtmParagraph, alignment, F16, 4),     FLD(CtmParagraph, keepLines, F16, M16),
    FLD(CtmParagraph, paragraphKind, F16, 3), FLG(CtmParagraph, flags, paragraphFlags), END};
// The counted text has to stay the first row, because TEST_F_PrintNode puts the blank before it
// for the first row alone.
const Field text[] = {FLD(CtmText, text, FCounted, 0), FLG(CtmText, flags, textFlags), END};
const Field font[] = {FLD(CtmFont, size, F32, M32), FLD(CtmFont, width, F32, 0), FLD(CtmFont, name, FText, 0),
                      FLD(CtmFont, value, F32, 0), FLG(CtmFont, flags, fontFlags), END};
const Field enhancement[] = {FLD(CtmEnhancement, code, F16, M16), END};
const Field image[] = {FLD(CtmImage, fileName, FText, 0), FLD(CtmImage, formatName, FText, 0),
                       FLD(CtmImage, data, FData, 0),     FLD(CtmImage, height, F32, M32),
                       FLD(CtmImage, width, F32, M32),    FLD(CtmImage, value3, F32, M32),
                       FLD(CtmImage, value4, F32, 0),     FLG(CtmImage, flags, imageFlags), END};
const Field breakCode[] = {FLD(CtmBreak, code, F16, M16), END};
const Field footnote[] = {FLD(CtmFootnote, placement, F16, 0), END};
const Field pageLayout[] = {
    FLD(CtmPageLayout, columns, F32, NG),          FLD(CtmPageLayout, lineNumberStart, F32, NG),
    FLD(CtmPageLayout, lineNumberStep, F32, NG),   FLD(CtmPageLayout, pageHeight, F32, M32),
    FLD(CtmPageLayout, pageWidth, F32, M32),       FLD(CtmPageLayout, leftMargin, F32, M32),
    FLD(CtmPageLayout, topMargin, F32, M32),       FLD(CtmPageLayout, textHeight, F32, M32),
    FLD(CtmPageLayout, textWidth, F32, M32),       FLD(CtmPageLayout, gutter, F32, M32),
    FLD(CtmPageLayout, columnSpacing, F32, M32),   FLD(CtmPageLayout, lineNumberDistance, F32, M32),
    FLD(CtmPageLayout, pageKind, F16, 5),          FLG(CtmPageLayout, pageFlags, pageFlags),
    FLD(CtmPageLayout, orientation, F16, 0),       END};
const Field tabLayout[] = {FLD(CtmTabLayout, stops, FStops, 0), FLD(CtmTabLayout, name, FText, 0),
                           FLG(CtmTabLayout, flags, tabFlags), END};
const Field language[] = {FLD(CtmLanguage, code, F16, M16), END};
const Field charSet[] = {FLD(CtmCharSet, code, F16, 0), END};
const Field varDef[] = {FLD(CtmVarDef, name, FText, 0), FLD(CtmVarDef, value, F32, 0), FLD(CtmVarDef, kind, F16, 0),
                        FLD(CtmVarDef, kindValue, F32, 0), FLG(CtmVarDef, flags, varFlags), END};
const Field varRef[] = {FLD(CtmVarRef, name, FText, 0), FLD(CtmVarRef, standardVariable, F16, 0),
                        FLD(CtmVarRef, value, F32, 0), FLD(CtmVarRef, numberingStyle, F16, 0),
                        FLG(CtmVarRef, flags, varFlags), END};
const Field window[] = {FLD(CtmWindow, horizontal, F32, M32), FLD(CtmWindow, vertical, F32, M32),
                        FLD(CtmWindow, height, F32, M32),     FLD(CtmWindow, width, F32, M32),
                        FLD(CtmWindow, pageKind, F16, 5),     FLD(CtmWindow, role, F16, 4),
                        FLD(CtmWindow, value, F32, 0),        END};
const Field headerLevel[] = {FLD(CtmHeaderLevel, level, F32, 0), END};
const Field indexEntry[] = {FLD(CtmIndexEntry, term, FText, 0), FLD(CtmIndexEntry, sortText, FText, 0),
                            FLD(CtmIndexEntry, kind, F16, 0), FLD(CtmIndexEntry, seeText, FText, 0),
                            FLG(CtmIndexEntry, flags, indexFlags), END};
const Field table[] = {FLD(CtmTable, indent, F32, NG), FLD(CtmTable, spaceAbove, F32, NG),
                       FLD(CtmTable, spaceBelow, F32, NG), FLD(CtmTable, value4, F32, NG),
                       FLD(CtmTable, value5, F32, NG), FLD(CtmTable, value6, F32, NG),
                       FLD(CtmTable, alignment, F16, 0), END};
const Field cell[] = {FLD(CtmCell, row, F16, NG),           FLD(CtmCell, column, F16, NG),
                      FLD(CtmCell, leftPadding, F32, NG),   FLD(CtmCell, rightPadding, F32, NG),
                      FLD(CtmCell, topPadding, F32, NG),    FLD(CtmCell, bottomPadding, F32, NG),
                      FLD(CtmCell, width, F32, NG),         FLD(CtmCell, minHeight, F32, NG),
                      FLD(CtmCell, maxHeight, F32, NG),     FLD(CtmCell, borderTop, F16, 1),
                      FLD(CtmCell, borderLeft, F16, 1),     FLD(CtmCell, borderRight, F16, 1),
                      FLD(CtmCell, borderBottom, F16, 1),   FLG(CtmCell, flags, cellFlags), END};
// With a default of 1, an empty parserName prints nothing, while an empty but non-null title
// prints as title="".
const Field descriptor[] = {
    FLD(CtmSubtreeDescriptor, parserName, FText, 1),   FLD(CtmSubtreeDescriptor, creationTime, F32, 0),
    FLD(CtmSubtreeDescriptor, revisionTime, F32, 0),   FLD(CtmSubtreeDescriptor, formatName, FText, 0),
    FLD(CtmSubtreeDescriptor, title, FText, 0),        FLD(CtmSubtreeDescriptor, subject, FText, 0),
    FLD(CtmSubtreeDescriptor, author, FText, 0),       FLD(CtmSubtreeDescriptor, operatorName, FText, 0),
    FLD(CtmSubtreeDescriptor, version, FText, 0),      FLD(CtmSubtreeDescriptor, keywords, FText, 0),
    FLG(CtmSubtreeDescriptor, flags, descFlags),       END};
const Field styleDescriptor[] = {FLD(CtmStyleDescriptor, styleNumber, F32, NG),
                                 FLD(CtmStyleDescriptor, name, FText, 0),
                                 FLD(CtmStyleDescriptor, styleKind, F16, 0), FLD(CtmStyleDescriptor, value1, F32, 0),
                                 FLD(CtmStyleDescriptor, value2, F32, 0), FLG(CtmStyleDescriptor, flags, styleFlags),
                                 END};
const Field styleReference[] = {FLD(CtmStyleReference, styleNumber, F32, NG), END};

// The fields of each opcode from 1000 on (null: no object printed).
const Field* const fieldsOf[] = {nullptr,     paragraph, nullptr,  text,       font,      enhancement, image,
                                 breakCode,   footnote,  pageLayout, nullptr,  tabLayout, language,    charSet,
                                 varDef,      varRef,    window,   headerLevel, nullptr,  indexEntry,  table,
                                 cell,        descriptor, styleDescriptor, styleReference};
// A row is found by its position, opcode minus CtmOpFirst. This catches a missing or extra row
// when opcodes are added, but not two rows in the wrong order, which would read one object with
// another's layout.
static_assert(sizeof fieldsOf / sizeof fieldsOf[0] == CtmOpLast - CtmOpFirst + 1);

// Works by length, not by a closing zero, so a zero byte inside a text shows as \x00. Escaping the
// backslash keeps a line feed, printed as \x0A, apart from the four typed characters, printed as
// \\x0A.
void quote(std::string& out, const char* text, size_t length) {
  out += '"';
  for (size_t i = 0; i < length; ++i) {
    // Where char is signed, byte 0xE9 would be negative and %02X would spell it FFFFFFE9, too long
    // for hex. The cast keeps each escape at two digits.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// wide chooses which marker the value is compared with, so a number is tested against the marker
// of its own width alone.
std::string number(int64_t value, bool wide) {
  if ((wide && value == M32) || (!wide && value == M16)) return "missing";
  return std::to_string(value);
}

// Appends the text without a field name. A null text reports its length unless that is
// CtmNotGiven, and a text with length -1 gives "" length=-1, so an odd length still shows.
void counted(std::string& out, const CtmText* t) {
  if (!t->text) {
    if (t->length != CtmNotGiven) out += "null length=" + std::to_string(t->length);
    return;
  }
  // A negative length converted straight to size_t would become huge and send quote far beyond the
  // text.
  size_t n = t->length > 0 ? static_cast<size_t>(t->length) : 0;
  quote(out, t->text, n);
  if (t->length < 0) out += " length=" + std::to_string(t->length);
}

// Appends " name=value" or nothing. A case that returns early leaves the field out; one that
// breaks has filled value and goes on to the shared tail.
void printField(std::string& out, const Field& f, const char* object) {
  const char* at = object + f.offset;
  std::string value;
  switch (f.type) {
    case F32: {
      int32_t v;
      // Copying the bytes also works when the member is an enum or an unsigned type of the same
      // width. Such a member is then seen as signed: 0xFFFFFFFF compares and prints as -1.
      std::memcpy(&v, at, sizeof v);
      if (v == f.defaultValue) return;
      value = number(v, true);
      break;
    }
    case F16: {
      int16_t v;
      std::memcpy(&v, at, sizeof v);
      if (v == f.defaultValue) return;
      value = number(v, false);
      break;
    }
    case FText: {
      const char* t;
      std::memcpy(&t, at, sizeof t);
      // A default of 1 marks a field whose default is the empty text.
      if (!t || (f.defaultValue == 1 && !*t)) return;
      quote(value, t, std::strlen(t));
      break;
    }
    case FFlags: {
      uint16_t v;
      std::memcpy(&v, at, sizeof v);
      if (!v) return;
      // Names come out in table order, whatever the order in which bits were set. Each named bit
      // is cleared from v, so what is left after the loop has no name and prints as a number: with
      // names a and b for bits 1 and 2, the value 7 gives a|b|4.
      for (const FlagName* n = f.flags; n->name; ++n)
        if (v & n->bit) {
          if (!value.empty()) value += '|';
          value += n->name;
          v = static_cast<uint16_t>(v & ~n->bit);
        }
      if (v) value += (value.empty() ? "" : "|") + std::to_string(v);
      break;
    }
    // Takes the whole object instead of f.offset, because the text can't be printed without the
    // length beside it.
    case FCounted:
      counted(out, reinterpret_cast<const CtmText*>(object));
      return;
    // The member points to a separate counted block. Three bytes 01 02 FF print as "3 bytes :01 02
    // FF". The dump ends after 16 bytes, so longer data of equal length that differs later prints
    // the same.
    case FData: {
      const CtmText* d;
      std::memcpy(&d, at, sizeof d);
      if (!d) return;
      value = std::to_string(d->length) + " bytes";
      if (d->text && d->length > 0)
        for (int32_t i = 0; i < d->length && i < 16; ++i) {
          char hex[8];
          std::snprintf(hex, sizeof hex, i ? " %02X" : " :%02X", static_cast<unsigned char>(d->text[i]));
          value += hex;
        }
      break;
    }
    // Each stop prints as position/alignment, with the leader character added when it is not zero:
    // two stops may read [720/1/. 1440/0]. A null array prints nothing, while an array with a
    // count of 0 prints [].
    case FStops: {
      auto* tabs = reinterpret_cast<const CtmTabLayout*>(object);
      if (!tabs->stops) return;
      value = "[";
      for (int32_t i = 0; tabs->stops && i < tabs->count; ++i) {
        const CtmTabStop& s = tabs->stops[i];
        if (i) value += ' ';
        value += number(s.position, true) + "/" + std::to_string(s.alignment);
        if (s.leader) value += std::string("/") + static_cast<char>(s.leader);
      }
      value += "]";
      break;
    }
  }
  out += ' ';
  out += f.name;
  out += '=';
  out += value;
}

}  // namespace

std::string TEST_F_PrintNode(const CtmNode* node) {
  if (!node) return "-";
  // Nothing else in the node is read when the magic differs, since its opcode and pointers could
  // then be garbage.
  if (node->magic != CtmNodeMagic) return "<not a node, magic " + std::to_string(node->magic) + ">";
  std::string out = CTM_F_OpcodeName(node->opcode);
  // A Block's object has its own magic and a list of entries, so it is handled here and not
  // through the field tables.
  if (node->opcode == CtmOpBlock) {
    auto* block = static_cast<const CtmBlock*>(node->object);
    if (!block) {
      out += " <no block>";
    } else if (block->magic != CtmBlockMagic) {
      out += " <not a block>";
    } else {
      out += ' ';
      out += CTM_F_BlockOpcodeName(block->blockOpcode);
      // Parameters keep their index in the name, so when just the third is set the line shows p2
      // and no others.
      if (block->listParams)
        for (int i = 0; i < 7; ++i)
          if (block->listParams->values[i] != M32)
            out += " p" + std::to_string(i) + "=" + std::to_string(block->listParams->values[i]);
    }
  } else if (node->opcode >= CtmOpFirst && node->opcode <= CtmOpLast) {
    // The range test before this keeps the index inside the table. An opcode whose row is null
    // prints its name alone, even when its object is null.
    const Field* fields = fieldsOf[node->opcode - CtmOpFirst];
    if (fields && !node->object) out += " <no object>";
    if (fields && node->object)
      for (const Field* f = fields; f->name; ++f) {
        // counted writes no blank, name or equals sign of its own, so the blank that parts the
        // text from the opcode name is added here.
        if (f == fields && f->type == FCounted && static_cast<const CtmText*>(node->object)->text) out += ' ';
        printField(out, *f, static_cast<const char*>(node->object));
      }
  }
  if (const CtmAnnotation* a = node->annotation) {
    if (a->label) {
      out += " label=";
      quote(out, a->label, std::strlen(a->label));
    }
    if (a->groupKind != CtmGrpNone) {
      out += std::string(" group=") + CTM_F_GroupName(a->groupKind);
      if (a->groupValue != M32) out += ":" + std::to_string(a->groupValue);
    }
  }
  if (node->userValue) out += " user=" + std::to_string(node->userValue);
  return out;
}

std::string TEST_F_Quote(const std::string& text) {
  std::string out;
  quote(out, text.data(), text.size());
  return out;
}

// Keeps pending nodes on its own stack, so a deep tree doesn't use up the call stack. For a Block
// with two entries and a SubTree the pushes are [sub], [1], [0]; [0] then comes off first and
// prints with all its descendants before [1]. The tree must have no cycles, as visited nodes are
// not marked.
std::string TEST_F_PrintTree(const CtmNode* root) {
  struct Item {
    const CtmNode* node;
    int depth;
    std::string prefix;
  };
  std::string out;
  std::vector<Item> stack{{root, 0, ""}};
  while (!stack.empty()) {
    // The item is moved out because pop_back destroys it and the later pushes may move the stack's
    // storage; a reference would dangle.
    Item item = std::move(stack.back());
    stack.pop_back();
    out.append(static_cast<size_t>(item.depth) * 2, ' ');
    out += item.prefix + TEST_F_PrintNode(item.node) + "\n";
    const CtmNode* node = item.node;
    if (!node || node->magic != CtmNodeMagic) continue;
    // Children go on the stack in reverse: block entries print first, then the SubTree.
    auto* block = node->opcode == CtmOpBlock ? static_cast<const CtmBlock*>(node->object) : nullptr;
    // A Block whose object is null or has the wrong magic gets no entries read, and its SubTree
    // prints without the [sub] mark.
    bool isBlock = block && block->magic == CtmBlockMagic;
    if (node->subTree) stack.push_back({node->subTree, item.depth + 1, isBlock ? "[sub] " : ""});
    if (isBlock) {
      std::vector<const CtmEntry*> entries;
      // The list links forward only, so the entries are gathered first to number them and push
      // them from last to first.
      for (const CtmEntry* e = block->head; e; e = e->next) entries.push_back(e);
      for (size_t i = entries.size(); i-- > 0;)
        stack.push_back({entries[i]->node, item.depth + 1, "[" + std::to_string(i) + "] "});
    }
  }
  return out;
}
