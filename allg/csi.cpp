// Huge-memory helpers, text cleaning and trimming, the growable string and the environment lookup.
#include "allg/csi.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "allg/cbo.h"
#include "platform/win/win.h"

// On a flat address space the huge helpers are ordinary memory operations.
void* CSI_F_HugeMemCpy(void* destination, const void* source, uint32_t count) {
  // The guard leaves an empty run untouched, so null pointers may come with count 0; the C library
  // does not allow them even then.
  if (count) std::memmove(destination, source, count);
  return destination;
}

void* CSI_F_HugeMemSet(void* destination, int value, uint32_t count) {
  if (count) std::memset(destination, value, count);
  return destination;
}

static int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CSI_F_HugeMemCmp(const void* a, const void* b, uint32_t count) {
  // Bytes are compared as signed values, unlike memcmp: 0x80 counts as -128 and sorts before 0x01.
  auto* x = static_cast<const signed char*>(a);
  auto* y = static_cast<const signed char*>(b);
  for (uint32_t i = 0; i < count; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

uint32_t CSI_F_HugeStrLen(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

char* CSI_F_HugeStrCpy(char* destination, const char* text) { return std::strcpy(destination, text); }

// Stops at count characters or the terminator; the terminator is written only when it is reached.
char* CSI_F_HugeStrNCpy(char* destination, const char* text, uint32_t count) {
  uint32_t i = 0;
  for (; i < count && text[i]; ++i) destination[i] = text[i];
  // A text of exactly count characters gets no terminator, and unlike strncpy the rest is not
  // padded. With count 3, "ab" writes a, b and the terminator, while "abc" writes three letters
  // only.
  if (i < count) destination[i] = '\0';
  return destination;
}

const char* CSI_F_HugeStrChr(const char* text, int character) {
  if (character == 0) return nullptr;
  return std::strchr(text, character);
}

const char* CSI_F_HugeStrRChr(const char* text, int character) {
  if (character == 0) return nullptr;
  return std::strrchr(text, character);
}

const char* CSI_F_HugeStrPBrk(const char* text, const char* set) { return std::strpbrk(text, set); }
uint32_t CSI_F_HugeStrSpn(const char* text, const char* set) { return static_cast<uint32_t>(std::strspn(text, set)); }
uint32_t CSI_F_HugeStrCSpn(const char* text, const char* set) { return static_cast<uint32_t>(std::strcspn(text, set)); }

// Folds by plain ASCII range, so the result does not depend on the locale; negative values from
// signed characters pass through unchanged.
static int foldAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Folding goes to upper case, which also decides the order against the characters between Z and a:
// 'a' against '_' gives 1 when exact (97 and 95) but -1 when folded (65 and 95).
static int compareChars(int a, int b, int exact) {
  if (!exact) {
    a = foldAscii(a);
    b = foldAscii(b);
  }
  return sign(a - b);
}

int CSI_F_HugeStrNCmp(const char* a, const char* b, uint16_t count, int exact) {
  if (!a || !b) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    int x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    int r = compareChars(x, y, exact);
    // Once r is 0 both characters match, so x being the terminator means y is one too, and neither
    // text is read past its end.
    if (r || !x) return r;
  }
  return 0;
}

int CSI_F_HugeStrCmp(const char* a, const char* b, int exact) {
  if (!a || !b) return 0;
  for (;; ++a, ++b) {
    int x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
    int r = compareChars(x, y, exact);
    if (r || !x) return r;
  }
}

int CSI_F_HugeStrCmpExact(const char* a, const char* b) { return CSI_F_HugeStrCmp(a, b, 1); }

// Tries every start position in turn. Unlike strstr, an empty pattern is not found at all. The
// inner loop also stops at the terminator of text, so a pattern longer than what is left simply
// fails to match.
const char* CSI_F_HugeStrStr(const char* text, const char* pattern, int exact) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  size_t n = std::strlen(pattern);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] && compareChars(p[i], pattern[i], exact) == 0) ++i;
    if (i == n) return p;
  }
  return nullptr;
}

void* CSI_F_HugeAdd(const void* pointer, int32_t count, int32_t size) {
  // The count is widened before multiplying, so where pointers have 64 bits a product such as
  // 70000 × 70000 does not overflow 32 bits.
  return const_cast<char*>(static_cast<const char*>(pointer)) + static_cast<intptr_t>(count) * size;
}

uint32_t CSI_F_HugeDiff(const void* a, const void* b) {
  // Comparing the addresses as integers lets the pointers come in either order. The result holds
  // 32 bits, so the two must lie less than 4 GB apart.
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return static_cast<uint32_t>(x > y ? x - y : y - x);
}

// ---- Text helpers ----

static bool isTrimSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\n' || c == '\f';
}

// Lacks the vertical tab that isTrimSpace has: one at an end can be trimmed, one inside the text
// is kept like an ordinary character.
static bool isCleanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

static void trimEnd(char* text) {
  size_t n = std::strlen(text);
  while (n && isTrimSpace(text[n - 1])) text[--n] = '\0';
}

static void trimStart(char* text) {
  size_t skip = 0;
  while (text[skip] && isTrimSpace(text[skip])) ++skip;
  // The ranges overlap, hence memmove; the extra byte carries the terminator along. For "  ab"
  // skip is 2 and three bytes move.
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

char* CSI_F_Trim(char* text) {
  if (!text) return text;
  // Trimming the end first means a text of blanks only is already empty when trimStart runs, and
  // otherwise fewer bytes have to move.
  trimEnd(text);
  trimStart(text);
  return text;
}

char* CSI_F_CleanText(char* text, uint16_t flags) {
  if (!text) return text;
  if (flags & (CsiCleanCollapse | CsiCleanSqueeze | CsiCleanTrim)) trimEnd(text);
  if (flags & (CsiCleanCollapse | CsiCleanTrim)) trimStart(text);
  if (flags & (CsiCleanLower | CsiCleanUpper | CsiCleanCollapse | CsiCleanSqueeze)) {
    bool quoted = false;
    // Reading and writing share the buffer. Each pass writes at most one character for at least
    // one read, so out never overtakes in.
    char* out = text;
    for (const char* in = text; *in;) {
      char c = *in;
      if (!quoted && isCleanSpace(c)) {
        while (*in && isCleanSpace(*in)) ++in;
        if (flags & CsiCleanCollapse) *out++ = ' ';
        continue;
      }
      if ((c == '"' || c == '\'') && !(flags & CsiCleanNoQuotes)) quoted = !quoted;
      // Upper case wins when both case flags are set. Case changes also apply inside quotes;
      // quoting protects white space only.
      if (flags & CsiCleanUpper)
        c = foldAscii(c);
      else if ((flags & CsiCleanLower) && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      *out++ = c;
      ++in;
    }
    *out = '\0';
  }
  return text;
}

// strerror makes up a text ("Unknown error 9999") for a number it does not know; the run-time's
// own table answers null for it, and its texts are not translated by the locale.
const char* CSI_F_ErrorText(int errorNumber) {
  // Zero and negative numbers skip the table, so 0 gives "Unknown Error" and not the table's text
  // for success.
  const char* text = errorNumber > 0 ? strerrordesc_np(errorNumber) : nullptr;
  return text ? text : "Unknown Error";
}

// ---- Growable string (on the run-time heap, not the conversion's memory) ----

static bool isString(const CsiString* s) { return s && s->magic[0] == 'Q' && s->magic[1] == 'Z'; }

// Length and capacity are 16-bit fields, so a buffer ends at 65535 bytes: 65534 characters and the
// terminator.
enum : uint32_t { CsiStringMax = 0xFFFF };

// Makes room for needed bytes (terminator included); keeps what fits when it cannot grow.
static uint32_t reserve(CsiString* s, uint32_t needed) {
  if (needed > CsiStringMax) needed = CsiStringMax;
  if (needed <= s->capacity && s->buffer) return s->capacity;
  // Doubling keeps repeated appends from reallocating each time. A capacity of 11 with 30 bytes
  // needed doubles to 22, is raised to 30 and stays there; 40000 would double to 80000 and is cut
  // to 65535.
  uint32_t want = s->buffer ? 2u * s->capacity : needed;
  if (want < needed) want = needed;
  if (want > CsiStringMax) want = CsiStringMax;
  // The result goes into a separate pointer because a failed realloc leaves the old block valid; s
  // keeps its buffer and capacity.
  char* grown = static_cast<char*>(std::realloc(s->buffer, want));
  if (grown) {
    s->buffer = grown;
    s->capacity = static_cast<uint16_t>(want);
  }
  // The answer can be smaller than needed, so the caller must cut its text to it; 0 means there is
  // no buffer at all.
  return s->buffer ? s->capacity : 0;
}

// Replaces (from 0) or extends (from length) the content by count characters of text.
static CsiString* putChars(CsiString* s, uint32_t from, const char* text, uint32_t count) {
  // text must not point into this string's own buffer, since growing may move that buffer before
  // the copy.
  uint32_t room = reserve(s, from + count + 1);
  if (room == 0) return s;
  // Cuts the text to the room left, keeping a byte for the terminator. With room 65535, from 65530
  // and count 10, four characters are copied and the length becomes 65534.
  if (from + count + 1 > room) count = room > from + 1 ? room - from - 1 : 0;
  if (from > room - 1) from = room - 1;
  std::memcpy(s->buffer + from, text, count);
  s->length = static_cast<uint16_t>(from + count);
  s->buffer[s->length] = '\0';
  return s;
}

CsiString* CSI_F_NewString(const char* text) {
  auto* s = static_cast<CsiString*>(std::malloc(sizeof(CsiString)));
  if (!s) return nullptr;
  s->magic[0] = 'Q';
  s->magic[1] = 'Z';
  s->length = 0;
  s->capacity = 0;
  s->buffer = nullptr;
  uint32_t n = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  // For "abc" this is 7 bytes; for a null or empty text it is 1, just the terminator.
  uint32_t capacity = 2 * n + 1;  // twice the length, and room for the terminator
  if (capacity > CsiStringMax) capacity = CsiStringMax;
  s->buffer = static_cast<char*>(std::malloc(capacity));
  // The record is still a valid empty string with capacity 0; a later set or append tries again to
  // get a buffer through reserve.
  if (!s->buffer) return s;
  s->capacity = static_cast<uint16_t>(capacity);
  s->buffer[0] = '\0';
  if (n) putChars(s, 0, text, n);
  return s;
}

CsiString* CSI_F_FreeString(CsiString* string) {
  if (!isString(string)) return nullptr;
  std::free(string->buffer);
  string->magic[0] = string->magic[1] = 0;
  std::free(string);
  // Null in every case lets the caller clear its pointer by assigning the result.
  return nullptr;
}

uint16_t CSI_F_StringLength(const CsiString* string) { return isString(string) ? string->length : 0; }

CsiString* CSI_F_SetString(CsiString* string, const char* text) {
  if (!isString(string)) return nullptr;
  return putChars(string, 0, text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

CsiString* CSI_F_AssignString(CsiString* string, const CsiString* source) {
  if (!isString(string)) return nullptr;
  // An invalid or bufferless source empties the target instead of leaving its old content.
  if (!isString(source) || !source->buffer) return putChars(string, 0, "", 0);
  if (source == string) return string;
  return putChars(string, 0, source->buffer, source->length);
}

CsiString* CSI_F_AppendChars(CsiString* string, const char* text, uint16_t count) {
  if (!isString(string)) return nullptr;
  if (!text) return string;
  // strnlen reads no further than count, so text needs no terminator within that length.
  uint32_t n = static_cast<uint32_t>(strnlen(text, count));
  return putChars(string, string->length, text, n);
}

CsiString* CSI_F_AppendString(CsiString* string, const char* text) {
  if (!isString(string)) return nullptr;
  if (!text) return string;
  return putChars(string, string->length, text, static_cast<uint32_t>(std::strlen(text)));
}

// No size is passed: buffer must hold the string's length plus one byte.
char* CSI_F_CopyString(char* buffer, const CsiString* string) {
  if (!isString(string) || !buffer) return nullptr;
  if (string->buffer) std::memcpy(buffer, string->buffer, string->length);
  buffer[string->length] = '\0';
  return buffer;
}

int32_t CSI_F_FindInString(const CsiString* string, const char* pattern, int exact) {
  if (!isString(string) || !string->buffer) return -1;
  const char* at = CSI_F_HugeStrStr(string->buffer, pattern, exact);
  return at ? static_cast<int32_t>(at - string->buffer) : -1;
}

const char* CSI_F_StringAt(const CsiString* string, int32_t index) {
  if (!isString(string) || !string->buffer || index < 0 || index > string->length) return nullptr;
  return string->buffer + index;
}

char CSI_F_StringChar(const CsiString* string, int32_t index) {
  if (!isString(string) || !string->buffer || index < 0 || index >= string->length) return 0;
  return string->buffer[index];
}

CsiString* CSI_F_CleanString(CsiString* string, uint16_t flags) {
  if (!isString(string)) return nullptr;
  if (!string->buffer) return string;
  CSI_F_CleanText(string->buffer, flags);
  // Cleaning never lengthens the text, so the capacity still suffices, but the stored length has
  // to be measured again.
  string->length = static_cast<uint16_t>(std::strlen(string->buffer));
  return string;
}

// ---- Environment ----

static CsiEnvLookup envLookup;

// Returns the previous lookup so that a caller can put it back afterwards; the setting is shared
// by the whole process.
CsiEnvLookup CSI_F_SetEnvLookup(CsiEnvLookup lookup) {
  CsiEnvLookup old = envLookup;
  envLookup = lookup;
  return old;
}

char* CSI_F_GetEnv(CnvContext* context, const char* name) {
  // A missing lookup, a null name and a name without a value all end as an empty text, so the
  // caller cannot tell them apart.
  const char* value = "";
  if (envLookup && name) {
    char upper[256];
    size_t i = 0;
    // Names are cut to 255 characters, which leaves room for the terminator.
    for (; name[i] && i + 1 < sizeof upper; ++i) upper[i] = static_cast<char>(foldAscii(name[i]));
    upper[i] = '\0';
    const char* found = envLookup(upper);
    if (found) value = found;
  }
  size_t n = std::strlen(value);
  // Even an empty value is copied into its own block, so the caller releases each non-null result
  // the same way, with CBO_F_Free.
  char* result = static_cast<char*>(CBO_F_Malloc(context, 11000001, static_cast<uint32_t>(n + 1)));
  if (result) std::memcpy(result, value, n + 1);
  return result;
}

void CSI_F_MemoryFigures(uint32_t* workingSet, uint32_t* inUse, uint32_t* heapTotal) {
  // One call supplies all three figures. Shifting right by 9 divides by 512 and drops the
  // remainder: 1048576 becomes 2048.
  WinMemoryFigures f = WIN_F_MemoryFigures();
  *workingSet = static_cast<uint32_t>(f.workingSet >> 9);
  *inUse = static_cast<uint32_t>(f.inUse >> 9);
  *heapTotal = static_cast<uint32_t>(f.heapTotal >> 9);
}
