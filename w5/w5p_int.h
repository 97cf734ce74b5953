// Word 5 reader internals shared by its modules: the reader state, its records and routines.
#pragma once
#include <cstdint>

#include "allg/cms.h"
#include "allg/ctm.h"
#include "w5/w5f.h"

struct CnvContext;

// A section of the section table, once its node is made.
struct W5pSection {
  int32_t start;  // text position of its first paragraph's mark
  uint8_t sep[W5SepSize];
  CtmNode* pageLayout;
  CtmNode* block;      // where the section's body paragraphs go
  CtmNode* pageBlock;       // the Block node of its current Page block, or null
  CtmNode* firstPageBlock;  // its first Page block, which holds the page-number window
  CtmNode* pageNumberWindow;
  int16_t pageNumbers;      // the section prints page numbers
  int16_t bodySince;        // body paragraphs came after its current Page block
  int16_t headerFirst;      // page kind of the header that the first page shows too, 0 for none
  int16_t footerFirst;
};

// A paragraph run: its text is [start, end).
struct W5pParagraph {
  int32_t start;
  int32_t end;
  uint8_t pap[W5PapSize];
  int32_t footnote;  // 1 + the footnote that holds it, 0 in the body
};

struct W5pRun {
  int32_t start;
  int32_t end;  // exclusive
  uint8_t chp[W5ChpSize];
};

// Kinds of special records.
enum W5pSpecialKind : int16_t {
  W5SpNone = 0, W5SpVariable = 2, W5SpMarker4 = 4, W5SpMarker8 = 8, W5SpMarker16 = 16, W5SpBreak = 32,
  W5SpCharSetRun = 64, W5SpSubstitution = 128,
};

// A character of the text that stands for a node of its own, made when the paragraph is built.
struct W5pSpecial {
  int16_t kind;
  int16_t code;  // break code, or standard variable
  int32_t position;
  int32_t count;  // text characters the node replaces
  uint8_t character;
  int16_t hardHyphen;  // a lone horizontal line, drawn as a hard hyphen
};

struct W5pFootnote {
  int32_t reference;  // text position of the mark
  int32_t first;      // paragraph indices of the note's text
  int32_t last;
};

struct W5pState {
  uint8_t* pages;      // file pages 1 to P as far as the file holds them, and a terminating byte
  uint32_t bytesRead;  // bytes of those pages read
  const char** fontNames;  // 64 PostScript names by Word font code
  int32_t textLength;
  int32_t sectionCount;
  int32_t paragraphCount;
  uint16_t tabWidth;  // twips
  W5pSection* sections;
  W5pParagraph* paragraphs;
  W5pRun* runs;
  int32_t runCount;
  W5pSpecial* specials;
  int32_t specialCount;
  int32_t specialCapacity;
  W5pFootnote* footnotes;
  int32_t footnoteCount;
  const uint8_t* defaultPap;
  const uint8_t* defaultChp;
  const uint8_t* defaultSep;
  uint16_t flags;  // W5FontNamesOwned, W5FileCut
  int16_t applLanguage;
  int16_t docLanguage;
  const char* sourceName;
  uint8_t fib[W5PageSize];
  CtmNode* root;     // the tree, the state's until the read succeeds
  CtmNode* pending;  // a node being built before it joins the tree
  CtmNode* placing;  // a node on its way into a block or below a node
  char* pictureText;  // the fields of the picture paragraph being read
  int32_t* noteOrder;  // footnotes by reference position
};

// W5FileCut: the file ends before the last page its header names.
enum : uint16_t { W5FontNamesOwned = 0x01, W5FileCut = 0x02 };

// ---- Messages ----
extern const CmsMessage W5P__NOTWORDDOC;
extern const CmsMessage W5P__STRUCNOTREAD;
extern const CmsMessage W5P__DOCISASAV;
extern const CmsMessage W5P__DOCISOLD;
extern const CmsMessage W5P__DOCNOTREAD;
extern const CmsMessage W5P__NULLPTRENC;
extern const CmsMessage W5P__USFNTOPT;
extern const CmsMessage W5P__NOTWORDFNT;
extern const CmsMessage W5P__NOTPSFNT;
extern const CmsMessage W5P__WRNGLANGCOD;
extern const CmsMessage W5P__STRUCDAMAGED;
extern const CmsMessage W5P__DOCCUT;

#define W5P_SOURCE "w5/w5p"

// ---- Little-endian fields ----
inline uint16_t W5P_F_Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint32_t W5P_F_Long(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// ---- w5p: entry, the file's structures and their checks ----
// Reports the structure as damaged (W5P__STRUCNOTREAD) and returns the router's result.
int16_t W5P_F_Damaged(CnvContext* context, W5pState* state, const char* structure);
// 1 once the conversion met a fatal message, so the passes stop.
int16_t W5P_F_Failed(CnvContext* context);

// ---- w5p_doc: the tree ----
// Builds sections, paragraphs, running heads and footnotes; 0 on success, else the severity reported.
int16_t W5P_F_BuildTree(CnvContext* context, W5pState* state);
// The section that holds a text position: the last one that starts before it (the first at 0). A
// section's start is the mark that ends the section before, so the mark's paragraph stays there.
W5pSection* W5P_F_FindSection(CnvContext* context, W5pState* state, int32_t position);
// Appends a node to a block; a node the block did not take is freed. True when it was taken.
bool W5P_F_AppendTo(CnvContext* context, W5pState* state, CtmNode* block, CtmNode* node);
// Makes child the SubTree of parent; a child that was not taken is freed. True when it was taken.
bool W5P_F_Below(CnvContext* context, W5pState* state, CtmNode* parent, CtmNode* child);

// ---- w5p_chr: special characters ----
// Scans text positions [from, to) in place: replaces the characters of the set and records special records.
void W5P_F_ScanSpecials(CnvContext* context, W5pState* state, int32_t from, int32_t to);
// The node of a special record (null for the marker kinds).
CtmNode* W5P_F_SpecialNode(CnvContext* context, W5pState* state, const W5pSpecial* special);

// ---- w5p_fnt: font map and languages ----
// Both act on the reader state in the context.
// The font names by code: the built-in map, changed by the font map file (FontMapFile, else
// "VNDRW5DD.Fnt") when one opens (W5P__USFNTOPT; W5P__NOTWORDFNT, W5P__NOTPSFNT for bad entries).
void W5P_F_ReadFontMap(CnvContext* context, const char* sourceName);
// The application and document languages from ApplLanguage and DocLanguage (W5P__WRNGLANGCOD for an
// unknown one); without them 8000 for a ".TXT" source, else 8003, and the document's is the application's.
void W5P_F_ReadLanguageOptions(const char* sourceName, CnvContext* context);
// The decimal separator of the document language; "." for one past the table.
const char* W5P_F_DecimalChar(CnvContext* context);
// The PostScript name of a Word font code; Courier for a code whose entry is empty.
const char* W5P_F_FontName(W5pState* state, uint8_t code);
// The Word font name of a code 0..63 ("Modern_A" ...), or null.
const char* W5P_F_WordFontName(int32_t code);
// The built-in PostScript name of a code 0..63.
const char* W5P_F_BuiltinFontName(int32_t code);
