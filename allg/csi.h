// Huge-memory strings and text helpers, the environment lookup, memory figures and file file specs.
#pragma once
#include <cstdint>

struct CnvContext;

// ---- Huge-memory helpers (runs may exceed 64 KB) ----
// As their C library namesakes, except: HugeMemCpy copies overlapping runs too; HugeStrChr and
// HugeStrRChr never find the terminator; HugeStrNCpy terminates only when the text ends before count.
void* CSI_F_HugeMemCpy(void* destination, const void* source, uint32_t count);
void* CSI_F_HugeMemSet(void* destination, int value, uint32_t count);
// Comparisons answer -1, 0 or 1 by the first differing (signed) character; the text ones 0 when either
// text is null. With exact 0 the letters a to z compare as A to Z.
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
// The first place of pattern in text, case-blind when exact is 0; null when either is null or empty.
const char* CSI_F_HugeStrStr(const char* text, const char* pattern, int exact);
// pointer advanced by count × size bytes (the product may be negative).
void* CSI_F_HugeAdd(const void* pointer, int32_t count, int32_t size);
// The distance between two pointers in bytes, whichever comes first.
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
// Removes white space at both ends, moving the rest forward; returns text (null stays null).
char* CSI_F_Trim(char* text);
// Cleans text in place by the flags above; white space inside quotes stays unless CsiCleanNoQuotes. Returns text.
char* CSI_F_CleanText(char* text, uint16_t flags);
// The run-time library's text of a system error number, or "Unknown Error".
const char* CSI_F_ErrorText(int errorNumber);

// ---- Growable string ----
// On the run-time heap, not the conversion's memory. Each operation answers null (a length 0, a position
// -1) for a null string or one without its magic; a growth that finds no memory keeps what fits.
struct CsiString {
  char magic[2];  // "QZ"
  uint16_t length;
  uint16_t capacity;
  char* buffer;
};
// A copy of text (empty for null) at twice its length; null when the record cannot be had.
CsiString* CSI_F_NewString(const char* text);
// Releases buffer and record; returns null.
CsiString* CSI_F_FreeString(CsiString* string);
uint16_t CSI_F_StringLength(const CsiString* string);
CsiString* CSI_F_AssignString(CsiString* string, const CsiString* source);
CsiString* CSI_F_SetString(CsiString* string, const char* text);
CsiString* CSI_F_AppendString(CsiString* string, const char* text);
// At most count characters of text.
CsiString* CSI_F_AppendChars(CsiString* string, const char* text, uint16_t count);
// The content and a terminator into buffer; returns buffer.
char* CSI_F_CopyString(char* buffer, const CsiString* string);
// The index of pattern (case-blind when exact is 0), or -1.
int32_t CSI_F_FindInString(const CsiString* string, const char* pattern, int exact);
// The place of the character at index (the terminator at the length); null beyond.
const char* CSI_F_StringAt(const CsiString* string, int32_t index);
// The character at index; 0 beyond.
char CSI_F_StringChar(const CsiString* string, int32_t index);
// CSI_F_CleanText on the string's characters, its length following.
CsiString* CSI_F_CleanString(CsiString* string, uint16_t flags);

// ---- Environment ----
// An allocated text with the (upper-cased) name's value: always empty in a real run.
char* CSI_F_GetEnv(CnvContext* context, const char* name);
// Tests only: a lookup that answers names (null value = empty); null restores the empty lookup.
using CsiEnvLookup = const char* (*)(const char* name);
CsiEnvLookup CSI_F_SetEnvLookup(CsiEnvLookup lookup);

// Working set, memory in use and heap total, in units of 512 bytes.
void CSI_F_MemoryFigures(uint32_t* workingSet, uint32_t* inUse, uint32_t* heapTotal);

// ---- File file specs ----
#include <cstdio>

// Components keep the delimiters of their syntax, so that node + device + directory + name + type +
// version gives the file spec back: "host::", "dev:", "[a.b]" (VMS), "\\srv", "c:", "\a\" (DOS),
// "//host", "/a/" (Unix), ".txt", ";3". A component buffer holds CsiPartSize bytes; a component that
// does not fit makes the file spec unparsable (class 8), so no name can overrun one.
enum : uint32_t {
  CsiPartSize = 1024,  // one component, terminator included
  CsiSpecSize = 4096,  // a whole file spec, terminator included
};

// Syntax classes.
enum : int16_t {
  CsiPlainSpec = 0,  // a name and a type
  CsiDosSpec = 1,    // backslashes
  CsiVmsSpec = 2,
  CsiDriveSpec = 3,  // a drive letter, a colon, a name and a type
  CsiUnixSpec = 4,
  CsiSpecError = 8,
  CsiNativeSpec = CsiUnixSpec,  // the syntax of this system's file names
};

// The six components of a parsed file spec.
struct CsiSpecParts {
  char node[CsiPartSize];
  char device[CsiPartSize];
  char directory[CsiPartSize];
  char name[CsiPartSize];
  char type[CsiPartSize];
  char version[CsiPartSize];
};

// The syntax class of a name that a document holds (CsiPlainSpec to CsiUnixSpec), or CsiSpecError.
int16_t CSI_F_SpecSyntax(const char* spec);
// The class of a name that the user gave or the system composed (a source or destination name,
// an option's file name, the current directory, a full path): a native Unix name, unless it
// plainly has the form of another syntax, a drive letter and a backslash (CsiDosSpec) or a VMS
// node or device before a bracketed directory (CsiVmsSpec). "notes:v2.wp" and "a;b.wp" are Unix
// names here; CSI_F_SpecSyntax, for the names that documents hold, reads them as VMS ones.
int16_t CSI_F_NativeSpecSyntax(const char* spec);
// Parses such a name in its class; one that breaks its syntax's rules is parsed as a Unix name.
int16_t CSI_F_ParseNativeSpec(const char* spec, CsiSpecParts* parts);
// Such a name in native syntax (out holds CsiSpecSize bytes): a Unix name is copied unchanged.
char* CSI_F_NativeName(char* out, const char* spec);
// Every output is a buffer of CsiPartSize bytes; all are cleared when the result is CsiSpecError.
int16_t CSI_F_ParseFileSpec(const char* spec, char* node, char* device, char* directory, char* name,
                            char* type, char* version);
// As CSI_F_ParseFileSpec, into one record of components.
int16_t CSI_F_ParseParts(const char* spec, CsiSpecParts* parts);
// The parsers of one class each: the class parsed (a plain or drive name that breaks its rules is parsed
// as a Unix or VMS name), or CsiSpecError with every component cleared.
int16_t CSI_F_ParsePlainSpec(const char* spec, CsiSpecParts* parts);
int16_t CSI_F_ParseDosSpec(const char* spec, CsiSpecParts* parts);
int16_t CSI_F_ParseVmsSpec(const char* spec, CsiSpecParts* parts);
int16_t CSI_F_ParseDriveSpec(const char* spec, CsiSpecParts* parts);
int16_t CSI_F_ParseUnixSpec(const char* spec, CsiSpecParts* parts);
// Writes the components (in the source class's syntax) in the target class's syntax into out
// (CsiSpecSize bytes); null when a class is outside 0 to 7 or the result does not fit.
char* CSI_F_ComposeFileSpec(char* out, const char* node, const char* device, const char* directory,
                            const char* name, const char* type, const char* version, int16_t sourceClass,
                            int16_t targetClass);
// out holds CsiSpecSize bytes; an unparsable spec is copied unchanged (cut to fit).
char* CSI_F_ConvertFileSpec(char* out, const char* spec, int16_t targetClass);
// CSI_F_ConvertFileSpec into the native syntax.
char* CSI_F_NativeFileSpec(char* out, const char* spec);
// The absolute native form of a name of this system (CSI_F_NativeSpecSyntax) against the current
// directory; null when it does not fit.
char* CSI_F_FullPath(char* out, const char* spec);
// An allocated copy of CSI_F_FullPath of spec; null when it does not fit.
char* CSI_F_ExpandFileSpec(CnvContext* context, const char* spec);
// As CSI_F_ParseFileSpec, but an unparsable spec gives empty components and the file spec (cut to fit) as name.
int16_t CSI_F_SplitFileSpec(const char* spec, char* node, char* device, char* directory, char* name,
                            char* type, char* version);
// An allocated, absolute file name derived from spec, a name of this system (trace, dump, log,
// option and image files).
char* CSI_F_BuildFileSpec(CnvContext* context, const char* spec, const char* type, const char* suffix,
                          int16_t replace, int16_t related, const char* relatedSpec);
// Opens name, else name completed from each default spec in turn (a null-terminated list of texts);
// the file spec that opened is copied back into name (a buffer of nameSize bytes) when it fits.
FILE* CSI_F_OpenFile(char* name, uint32_t nameSize, const char* mode, ...);
// For a VMS directory: its text up to and including the opening bracket; empty otherwise.
char* CSI_F_DirPrefix(char* out, int16_t specClass, const char* spec, const char* directory);
// Copies [from, to) and then extra (may be null) into out (CsiPartSize bytes); null when it does not fit.
char* CSI_F_CopyPart(char* out, const char* from, const char* to, const char* extra);
// A name that came from a document, cut to name + type when it has a node, a device, an absolute
// directory or a ".." in it, so that it cannot reach outside the directory it is placed in.
char* CSI_F_ConfineFileSpec(char* out, const char* spec);

// ---- Files by name, and the destination written in place of one ----
enum : int16_t {
  CsiFileMissing = 0,  // nothing to open by that name
  CsiFileRegular = 1,
  CsiFileOther = 2,  // a directory, a device, a FIFO or a socket
};
// What name names, symbolic links followed.
int16_t CSI_F_FileKind(const char* name);

// A destination being written: a new temporary file beside the file it is to replace, or the named
// file itself when that is a device or a FIFO.
struct CsiOutput {
  FILE* stream;
  char target[CsiSpecSize];     // the file replaced: the name, or where its chain of symbolic links ends
  char temporary[CsiSpecSize];  // the file written; empty when the target is written directly
};
// Opens name for writing with mode ("w" or "wb"); null with errno set when it cannot be written.
FILE* CSI_F_OpenOutput(CsiOutput* output, const char* name, const char* mode);
// Closes the stream: 0 when all that was written reached the file, else the error number.
int CSI_F_CloseOutput(CsiOutput* output);
// Puts the closed temporary file in the target's place: 0, or the error number (the temporary removed).
int CSI_F_KeepOutput(CsiOutput* output);
// Closes the stream if it is open and removes the temporary file: the target stays as it was.
void CSI_F_DropOutput(CsiOutput* output);

// ---- Binary files (pictures) ----
// 0, or the error number of the file operation that failed. Times are seconds since 1970; 0 = not given.
int CSI_F_WriteMacBinary(const char* fileName, const char* macName, const char* fileType,
                         const char* creator, int32_t creationTime, int32_t modificationTime,
                         const void* data, uint32_t dataLength);
// 0, the error number of the file operation that failed, or CsiNoRecordMemory.
enum : int { CsiNoRecordMemory = 42 };
int CSI_F_WriteBinary(const char* fileName, uint16_t recordLength, const void* data, uint32_t dataLength);
// As the two above into a file already open for binary writing, which they close; fileName gives the
// header's defaults.
int CSI_F_WriteMacBinaryTo(FILE* file, const char* fileName, const char* macName, const char* fileType,
                           const char* creator, int32_t creationTime, int32_t modificationTime, const void* data,
                           uint32_t dataLength);
int CSI_F_WriteBinaryTo(FILE* file, uint16_t recordLength, const void* data, uint32_t dataLength);
// Non-zero when all size × count bytes were written.
int CSI_F_WriteHuge(const void* data, uint32_t itemSize, uint32_t itemCount, FILE* file);
void* CSI_F_HugeCopy(void* destination, const void* source, uint32_t count);
uint32_t CSI_F_Swap32(uint32_t value);
