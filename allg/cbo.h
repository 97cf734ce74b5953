// Conversion context, memory taken from the toolkit, progress statistics and the option table.
#pragma once
#include <cstdint>

struct CtmState;
struct CmsState;
struct CeiState;
struct CboOption;
struct CboChunks;

// One per conversion; it carries every module's state so that nothing survives a conversion.
struct CnvContext {
  void* readerState;        // the front end's format module
  void* writerState;        // the back end's format module
  CtmState* ctmState;       // tree manager
  CmsState* cmsState;       // message router
  CboOption** optionTable;  // 75 slots, indexed by keyword
  void* recoveryPoint;      // set only while a framework's catch is in place
  CeiState* ceiState;       // image conversion
  uint8_t memoryFailed;     // 1 once an allocation of the conversion was refused
  CboChunks* chunks;        // the pieces of CBO_F_ChunkMalloc; null while none is held
};

// Facility numbers: the high part of a position code and the facility of a message key.
enum CboFacility : int32_t {
  FacCBO = 6,
  FacCEI = 8,
  FacCFL = 9,
  FacCMS = 10,
  FacCSI = 11,
  FacCTM = 12,
  FacCVS = 13,
  FacDDA = 14,
  FacDDB = 15,
  FacDDD = 17,
  FacDDI = 18,
  FacDDP = 19,
  FacDDU = 20,
  FacRTB = 22,
  FacRTP = 23,
  FacVEI = 24,
  FacW5B = 25,
  FacW5P = 26,
  FacW5U = 27,
  FacWPB = 28,
  FacWPP = 29,
};

// Three-letter code of a facility number (1 to 29), or null for a reserved or unknown number.
const char* CBO_F_FacilityCode(int32_t facility);

// Position code of an allocation: facility × 1000000 + source line.
#define CBO_POS(facility) (static_cast<int32_t>(facility) * 1000000 + __LINE__)

// A zero-filled context taken straight from the toolkit, without a message; null when it has no memory.
CnvContext* CBO_F_NewContext();
// Gives the record back to the toolkit; the caller has released every state it points to.
void CBO_F_FreeContext(CnvContext* context);

// size bytes, contents undefined; positionCode only names the caller. A refusal signals CBO__OutOfMem
// (fatal: it unwinds to an armed recovery point), marks memoryFailed and returns null.
void* CBO_F_Malloc(CnvContext* context, int32_t positionCode, uint32_t size);
// The block moved to size bytes; size 0 releases it and returns null. A refusal is reported as by
// CBO_F_Malloc and returns null, the old block still the caller's. The source reference is not used.
void* CBO_F_Realloc(CnvContext* context, void* pointer, uint32_t size, const char* sourceFile,
                    int32_t sourceLine);
// Always returns null, which the caller stores in the pointer it released.
void* CBO_F_Free(CnvContext* context, void* pointer, const char* sourceFile, int32_t sourceLine);

// Memory for the many small records of the tree and the pre-pass: a piece of a chunk the context took
// with CBO_F_Malloc (a larger size is a block of its own). It fails, with the message, when a new chunk
// is refused or the toolkit's failure injection refuses the request. CBO_F_Free and CBO_F_Realloc take
// pieces as they take blocks; the chunks go back when their last piece does, and all at once when the
// context is freed.
void* CBO_F_ChunkMalloc(CnvContext* context, int32_t positionCode, uint32_t size);
// Marks the conversion's memory as refused and signals the fatal message with the size asked for.
void CBO_F_OutOfMemory(CnvContext* context, uint32_t size);
bool CBO_F_IsChunkPiece(const CnvContext* context, const void* pointer);
// Bytes of a piece of the context's chunks, 0 for any other pointer.
uint32_t CBO_F_ChunkPieceSize(const CnvContext* context, const void* piece);
// Gives back a piece of the context's chunks; false, with nothing done, for any other pointer.
bool CBO_F_ChunkFree(CnvContext* context, void* piece);
void CBO_F_ReleaseChunks(CnvContext* context);
// Pieces of the context's chunks handed out and not given back.
uint64_t CBO_F_LivePieces(const CnvContext* context);
// Blocks of the toolkit that the context's chunks hold.
unsigned long CBO_F_ChunkBlocks(const CnvContext* context);

// One progress line: label right-aligned in 20 columns, memory figures, elapsed time (none for a
// startClock of 0), percent. Without a context the line goes to the screen only.
void CBO_F_Statistics(CnvContext* context, const char* label, int32_t startClock, uint32_t percent);

// ---- Option table ----

enum : int16_t {
  OptAnalyze = 0, OptNoAnalyze, OptFontMapFile, OptNoFontMapFile, OptCharSetDir, OptNoCharSetDir,
  OptApplLanguage, OptDocLanguage, OptInclude, OptLog, OptNoLog, OptHidden, OptStatistic,
  OptNoStatistic, OptInfoLine, OptNoInfoLine, OptAutoTest, OptDumpTree, OptTrace, OptNoAutoTest,
  OptNoDumpTree, OptNoTrace, OptTraceSelect, OptCharSetMap, OptFontMap, OptDirtyChar,
  OptUserFontInfo, OptNoUserFontInfo, OptApplySpacing, OptNoApplySpacing, OptDocFont, OptHeaderFont,
  OptLiteralFont, OptNoFillFont, OptHyphenation, OptNoHyphenation, OptVariant, OptNoVariant,
  OptInlineImage, OptNoInlineImage, OptVersion, OptAlignLineBreak, OptNoAlignLineBreak, OptStyleMap,
  OptStyleFile, OptNoStyleFile, OptExternConverterOption, OptNoExternConverterOption, OptImagePath,
  OptNoImagePath, OptIgnorePagebreaks, OptNoIgnorePagebreaks, OptIgnoreFootnotes,
  OptNoIgnoreFootnotes, OptIgnoreMargins, OptNoIgnoreMargins, OptFlagImages, OptNoFlagImages,
  OptFlagSpreadsheets, OptNoFlagSpreadsheets, OptFlagDatabases, OptNoFlagDatabases,
  OptEmulateColumns, OptNoEmulateColumns, OptEmulateBrokenUnder, OptNoEmulateBrokenUnder,
  OptEmulateNewlines, OptNoEmulateNewlines, OptEmulateSpaceBefore, OptNoEmulateSpaceBefore,
  OptRunningHeader, OptPageSize, OptPrinter, OptSilent, OptNoSilent,
  CboOptionCount
};

struct CboOption {
  char* text;         // the pair's first keyword until given, then an owned trimmed copy of the option
  char* value;        // points into text; null while not given
  CboOption* next;    // next record of a multi-valued option
  int16_t firstIndex;
  int16_t secondIndex;
  int16_t givenIndex;  // form given last
  uint8_t isSet;
  uint8_t isUsed;
  uint8_t isMulti;
  uint8_t reportUnused;
};

// Keyword of an index (0 to 74), or null.
const char* CBO_F_OptionKeyword(int16_t index);

// Builds the 75-slot table into the context's optionTable, both forms of a pair sharing one record.
void CBO_F_InitOptions(CnvContext* context);
// Stores an option text (length bytes, not necessarily terminated), trimmed, in its keyword's record and
// returns that record; an unknown keyword is reported with CBO__InvOpt ("Invalid Option") and gives null.
CboOption* CBO_F_SetOption(CnvContext* context, const char* text, uint32_t length);
// The record of index only when that form was given last, else null; markUsed marks the pair's record
// read either way (asking for Statistic after NoStatistic was given marks it too).
CboOption* CBO_F_GetOption(CnvContext* context, int16_t index, int16_t markUsed);
// The value part of a given option, possibly empty; null for a null record.
const char* CBO_F_OptionValue(CnvContext* context, const CboOption* record);
// The keyword index of the form given last; 0 for a null record.
int16_t CBO_F_OptionForm(CnvContext* context, const CboOption* record);
// The record of the next value of a multi-valued option; null after the last (and for a null record).
CboOption* CBO_F_NextOption(CnvContext* context, const CboOption* record);
// Marks the record read when flag is non-zero; CBO_F_GetOption marks only the first record of a chain.
void CBO_F_MarkOptionUsed(CnvContext* context, CboOption* record, int16_t flag);
// Releases every record and the table; with report non-zero each option given, never read and carrying
// the report flag is first reported with CBO__InvOpt.
void CBO_F_FreeOptions(CnvContext* context, int16_t report);
