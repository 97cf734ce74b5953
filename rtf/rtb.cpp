// RTF writer entry: the write callback, the writer state, the Version option and the output buffer.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb.h"
#include "rtf/rtb_int.h"

CMS_MESSAGE(RTB__WRITERR, SevError, CmsScreenLog, 0, "unable to write to document \"%s\"\n\\%s\\");
CMS_MESSAGE(RTB__MISSVAL, SevWarning, CmsScreenLog, 0, "option %s requires correctly value");

#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

RtbState* RTB_F_State(CnvContext* context) { return static_cast<RtbState*>(context->writerState); }

void RTB_F_InitState(CnvContext*, RtbState* state) {
  FILE* stream = state->stream;
  const char* name = state->destinationName;
  std::memset(state, 0, sizeof *state);
  state->stream = stream;
  state->destinationName = name;
  state->level = 2;
  state->target = RtbWindows;
  state->currentFont = RtbDefaultFont;
  state->defaultFont = -1;
  state->defaultSize = 24;
  state->language = 1024;
}

// True when word occurs in text, ignoring case.
static bool contains(const char* text, const char* word) {
  size_t n = std::strlen(word);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == word[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

void RTB_F_ReadTarget(CnvContext* context, RtbState* state) {
  state->flagImages = CBO_F_GetOption(context, OptFlagImages, 1);
  state->noAlignLineBreak = CBO_F_GetOption(context, OptNoAlignLineBreak, 1);
  CboOption* version = CBO_F_GetOption(context, OptVersion, 1);
  if (!version) return;
  const char* value = CBO_F_OptionValue(context, version);
  if (value && contains(value, "WINWORD")) {
    state->target = RtbWindows;
    state->level = contains(value, "1.") ? 1 : contains(value, "6.") ? 3 : 2;
  } else if (value && contains(value, "MACWORD")) {
    state->target = RtbMacintosh;
    state->level = contains(value, "4.") ? 1 : contains(value, "6.") ? 3 : 2;
  } else {
    CMS_F_Signal(context, &RTB__MISSVAL, "Version");
  }
}

// ---- Output ----

static void toStream(RtbState* state, const char* bytes, size_t count) {
  if (count == 0) return;
  if (!state->stream || std::fwrite(bytes, 1, count, state->stream) != count) state->writeFailed = 1;
}

void RTB_F_Flush(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  toStream(s, s->buffer, s->count);
  s->count = 0;
}

static void append(RtbState* s, const char* bytes, uint32_t length) {
  if (length >= RtbBufferSize) {
    // A piece that does not fit the buffer goes out directly, after what the buffer holds.
    toStream(s, s->buffer, s->count);
    s->count = 0;
    toStream(s, bytes, length);
    return;
  }
  if (uint32_t{s->count} + length >= RtbBufferSize) {
    toStream(s, s->buffer, s->count);
    s->count = 0;
  }
  std::memcpy(s->buffer + s->count, bytes, length);
  s->count = static_cast<uint16_t>(s->count + length);
}

// Ends the line; a control word at its end gets its blank first, so the newline never stands for one.
static void breakLine(RtbState* s) {
  if (s->delimit) append(s, " ", 1);
  append(s, "\n", 1);
  s->delimit = 0;
  s->column = 0;
}

// True when the piece ends with a control word (letters, then perhaps a number), which a letter, a digit
// or a blank after it would continue.
static bool endsInControlWord(const char* bytes, uint32_t length) {
  uint32_t i = length;
  while (i > 0 && std::isdigit(static_cast<unsigned char>(bytes[i - 1]))) --i;
  if (i > 0 && i < length && bytes[i - 1] == '-') --i;
  uint32_t letters = i;
  while (i > 0 && std::isalpha(static_cast<unsigned char>(bytes[i - 1]))) --i;
  if (i == letters || i == 0 || bytes[i - 1] != '\\') return false;
  // A backslash escaped by another one is text, not the start of a word.
  uint32_t slashes = 0;
  while (i > 0 && bytes[i - 1] == '\\') --i, ++slashes;
  return slashes % 2 == 1;
}

void RTB_F_Put(CnvContext* context, const char* bytes, uint32_t length) {
  RtbState* s = RTB_F_State(context);
  if (length == 0) return;
  if (uint32_t{s->column} + length > RtbLineWidth && s->column > 0) breakLine(s);
  append(s, bytes, length);
  uint32_t column = uint32_t{s->column} + length;
  s->column = static_cast<uint16_t>(column > 0xFFFF ? 0xFFFF : column);
  s->delimit = endsInControlWord(bytes, length);
}

// Header and footer groups are kept as written, to be written again at later headings.
static void captureCopy(RtbState* s, const char* text, uint32_t length) {
  for (RtbCapture& c : s->capture) {
    if (!c.on || c.full) continue;
    uint16_t& n = c.count[c.secondPart ? 1 : 0];
    if (uint32_t{n} + length + 1 >= RtbCaptureSize) {
      c.full = 1;
      continue;
    }
    std::memcpy(c.text[c.secondPart ? 1 : 0] + n, text, length);
    n = static_cast<uint16_t>(n + length);
  }
}

void RTB_F_PutString(CnvContext* context, const char* text) {
  RtbState* s = RTB_F_State(context);
  uint32_t length = static_cast<uint32_t>(std::strlen(text));
  RTB_F_Put(context, text, length);
  captureCopy(s, text, length);
}

void RTB_F_NewLine(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  if (s->delimit) {
    append(s, " ", 1);
    captureCopy(s, " ", 1);
  }
  append(s, "\n", 1);
  captureCopy(s, "\n", 1);
  s->delimit = 0;
  s->column = 0;
}

void RTB_F_PutNumber(CnvContext* context, const char* word, int32_t n) {
  char piece[48];
  std::snprintf(piece, sizeof piece, "%s%ld", word, static_cast<long>(n));
  RTB_F_PutString(context, piece);
}

static void headingCopy(RtbState* s, const char* piece, uint32_t length) {
  int16_t level = s->capturingHeading;
  if (level <= 0 || level >= RtbHeadingLevels) return;
  uint16_t& n = s->headingLength[level];
  if (uint32_t{n} + length + 1 >= RtbCaptureSize) return;
  std::memcpy(s->headingText[level] + n, piece, length);
  n = static_cast<uint16_t>(n + length);
}

void RTB_F_PutText(CnvContext* context, const char* text, uint32_t length, RtbCharTable table) {
  RtbState* s = RTB_F_State(context);
  if (length == 0) return;
  if (length > 100 && s->column > 0) breakLine(s);
  uint8_t firstByte = static_cast<uint8_t>(text[0]);
  if (firstByte >= 0x80 && table) firstByte = table[firstByte - 0x80];
  bool escaped = firstByte >= 0x80 || firstByte < 0x20 || firstByte == '\\' || firstByte == '{' || firstByte == '}' ||
                 (firstByte == '-' && s->hardHyphen);
  // An escape ends the control word before it by itself.
  if (escaped) s->delimit = 0;
  if (s->delimit) {
    // The blank that ends the control word before the text; glued to it, so no line end comes between.
    append(s, " ", 1);
    s->column = static_cast<uint16_t>(s->column + 1);
    captureCopy(s, " ", 1);
    s->delimit = 0;
  }
  static const char hexDigits[] = "0123456789abcdef";
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte >= 0x80 && table) byte = table[byte - 0x80];
    char piece[4];
    uint32_t n = 0;
    if (byte >= 0x80 || byte < 0x20 || byte == '\\' || byte == '{' || byte == '}') {
      piece[0] = '\\', piece[1] = '\'', piece[2] = hexDigits[byte >> 4], piece[3] = hexDigits[byte & 15];
      n = 4;
    } else if (byte == '-' && s->hardHyphen) {
      piece[0] = '\\', piece[1] = '_';
      n = 2;
    } else {
      piece[0] = static_cast<char>(byte);
      n = 1;
    }
    RTB_F_Put(context, piece, n);
    s->delimit = 0;
    captureCopy(s, piece, n);
    headingCopy(s, piece, n);
  }
  s->textSincePar = 1;
  s->markWritten = 0;
}

// ---- The write callback ----

int16_t RTB_F_Release(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  if (!s) return 0;
  RTB_F_FreeFonts(context);
  RTB_F_FreePicture(context);
  RTB_F_FreeFrames(context);
  context->writerState = nullptr;
  FREE(context, s);
  return 0;
}

int16_t RTB_F_WriteDocument(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context) {
  auto* state = static_cast<RtbState*>(CBO_F_Malloc(context, CBO_POS(FacRTB), sizeof(RtbState)));
  // Without a recovery point a refused allocation answers null: nothing can be written.
  if (!state) return 1;
  std::memset(state, 0, sizeof *state);
  state->stream = stream;
  state->destinationName = destinationName ? destinationName : "";
  context->writerState = state;
  int16_t failed = 0;
  try {
    RTB_F_InitState(context, state);
    RTB_F_ReadTarget(context, state);
    CtmNode* root = treeRoot ? *treeRoot : nullptr;
    RTB_F_WriteHeader(context, root);
    RtbInForce first{};
    first.table = RTB_F_PlainTable(context);
    RTB_F_PushFrame(context, RtbFrameBlock, nullptr, &first);
    RTB_F_Walk(context, root);
    RTB_F_NewLine(context);
    RTB_F_Put(context, "}", 1);
    RTB_F_Flush(context);
    // The framework closes the stream; what it still buffers must reach the file now to count as written.
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) state->writeFailed = 1;
    if (state->writeFailed) {
      CMS_F_Signal(context, &RTB__WRITERR, state->destinationName, std::strerror(errno ? errno : EIO));
      failed = 1;
    }
  } catch (...) {
    RTB_F_Release(context);
    throw;
  }
  RTB_F_Release(context);
  return failed;
}
