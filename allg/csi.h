// Huge-memory strings and text helpers, the environment lookup, memory figures and file specifications.
#pragma once
#include <cstdint>

struct CnvContext;

// ---- Huge-memory helpers (runs may exceed 64 KB) ----
void* CSI_F_HugeMemCpy(void* destination, const void* source, uint32_t count);
void* CSI_F_HugeMemSet(void* destination, int value, uint32_t count);
int CSI_F_HugeMemCmp(const void* a, const void* b, uint32_t count);
uint32_t CSI_F_HugeStrLen(const char* text);
char* CSI_F_HugeStrCpy(char* destination, const char* text);
char* CSI_F_HugeStrNCpy(char* destination, const char* text, uint32_t count);
const char* CSI_F_HugeStrChr(const char* text, int character);
const char* CSI_F_HugeStrRChr(const char* text, int character);
const char* CSI_F_HugeStrPBrk(const char* text, const char* set);
uint32_t CSI_F_HugeStrSpn(const char* text, const char* set);
uint32_t CSI_F_HugeStrCSpn(const char* text, const char* set);
int CSI_F_HugeStrCmpExact(const char* a, const char* b);
int CSI_F_HugeStrCmp(const char* a, const char* b, int exact);
int CSI_F_HugeStrNCmp(const char* a, const char* b, uint16_t count, int exact);
const char* CSI_F_HugeStrStr(const char* text, const char* pattern, int exact);
void* CSI_F_HugeAdd(const void* pointer, int32_t count, int32_t size);
uint32_t CSI_F_HugeDiff(const void* a, const void* b);

// ---- Text helpers ----
enum : uint16_t {
  CsiCleanLower = 0x01,       // letters to lower case
  CsiCleanUpper = 0x02,       // letters to upper case
  CsiCleanCollapse = 0x04,    // trim both ends, runs of white space become one blank
  CsiCleanSqueeze = 0x08,     // trim the end, remove white space
  CsiCleanTrim = 0x10,        // trim both ends
  CsiCleanNoQuotes = 0x20,    // quotes are ordinary characters
};
char* CSI_F_Trim(char* text);
char* CSI_F_CleanText(char* text, uint16_t flags);
const char* CSI_F_ErrorText(int errorNumber);

// ---- Growable string ----
struct CsiString {
  char magic[2];  // "QZ"
  uint16_t length;
  uint16_t capacity;
  char* buffer;
};
CsiString* CSI_F_NewString(const char* text);
CsiString* CSI_F_FreeString(CsiString* string);
uint16_t CSI_F_StringLength(const CsiString* string);
CsiString* CSI_F_AssignString(CsiString* string, const CsiString* source);
CsiString* CSI_F_SetString(CsiString* string, const char* text);
CsiString* CSI_F_AppendString(CsiString* string, const char* text);
CsiString* CSI_F_AppendChars(CsiString* string, const char* text, uint16_t count);
char* CSI_F_CopyString(char* buffer, const CsiString* string);
int32_t CSI_F_FindInString(const CsiString* string, const char* pattern, int exact);
const char* CSI_F_StringAt(const CsiString* string, int32_t index);
char CSI_F_StringChar(const CsiString* string, int32_t index);
CsiString* CSI_F_CleanString(CsiString* string, uint16_t flags);

// ---- Environment ----
// An allocated text with the (upper-cased) name's value: always empty in a real run.
char* CSI_F_GetEnv(CnvContext* context, const char* name);
// Tests only: a lookup that answers names (null value = empty); null restores the empty lookup.
using CsiEnvLookup = const char* (*)(const char* name);
CsiEnvLookup CSI_F_SetEnvLookup(CsiEnvLookup lookup);

// Working set, memory in use and heap total, in units of 512 bytes.
void CSI_F_MemoryFigures(uint32_t* workingSet, uint32_t* inUse, uint32_t* heapTotal);

// ---- File specifications ----
