// WordPerfect writer entry: the write callback, the writer state, the Version option and the byte output.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "wp/wpb.h"
#include "wp/wpb_int.h"

CMS_MESSAGE(WPB__WriteFailed, SevError, CmsScreenLog, 0, "WordPerfect-File: %s write error (%s)");

#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

// ---- State ----

void WPB_F_InitState(CnvContext* context, WpbState* state) {
  std::memset(state, 0, sizeof *state);
  state->lineHeight = 13200;
  state->fontSize = 12000;
  state->pitch = 100;
  state->language[0] = 'U', state->language[1] = 'S';
  state->margins = static_cast<WpbMarginRecord*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbMarginRecord)));
  // Old values of the first margin code, and one-inch page margins until a page layout gives others.
  enum : int32_t { NoMarginCodeYet = 9999, OneInch = 1200 };
  *state->margins = WpbMarginRecord{NoMarginCodeYet, NoMarginCodeYet, OneInch, OneInch};
  // An empty tab set: no old and no new stops.
  uint8_t* t = state->tabTemplates[0];
  // The length word counts what follows it.
  const uint32_t n = uint32_t{RecTabSet} - uint32_t{WpVarHead};
  uint8_t* trailer = t + RecTabSet - RecTrailer;
  t[0] = WpCodeFormat, t[1] = WpSubTabSet, t[2] = static_cast<uint8_t>(n), t[3] = static_cast<uint8_t>(n >> 8);
  std::memset(t + FldTabOldPositions, 0xFF, WpbTabPositionBytes);
  std::memset(t + FldTabPositions, 0xFF, WpbTabPositionBytes);
  trailer[0] = static_cast<uint8_t>(n), trailer[1] = static_cast<uint8_t>(n >> 8), trailer[2] = WpSubTabSet;
  trailer[3] = WpCodeFormat;
  std::memcpy(state->tabTemplates[1], t, RecTabSet);
  std::memcpy(state->tabTemplates[2], t, RecTabSet);
  state->currentTabs = state->tabTemplates[0];
}

char WPB_F_VersionOf(const char* value, char previous) {
  if (!value || !*value) return previous;
  char chosen = previous;
  char* end = nullptr;
  long whole = std::strtol(value, &end, 10);
  if (end != value) {
    if (whole == 0 || whole == 50) chosen = WpbVersion50;
    if (whole == 1 || whole == 51) chosen = WpbVersion51;
  }
  double real = std::strtod(value, &end);
  if (end != value) {
    auto near = [real](double v) { return std::fabs(real - v) < 1e-9; };
    if (near(0.0) || near(5.0)) chosen = WpbVersion50;
    if (near(1.0) || near(5.1)) chosen = WpbVersion51;
  }
  return chosen;
}

void WPB_F_ReadVersion(CnvContext* context, WpbState* state) {
  state->version = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacWPB), 1));
  *state->version = WpbVersion51;
  CboOption* option = CBO_F_GetOption(context, OptVersion, 1);
  if (option) *state->version = WPB_F_VersionOf(CBO_F_OptionValue(context, option), *state->version);
}

// ---- Buffer ----

WpbBuffer* WPB_F_NewBuffer(CnvContext* context, uint32_t capacity, FILE* stream) {
  auto* b = static_cast<WpbBuffer*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbBuffer) + capacity));
  std::memset(b, 0, sizeof *b);
  b->capacity = capacity;
  b->data = reinterpret_cast<uint8_t*>(b + 1);
  b->stream = stream;
  return b;
}

void WPB_F_FillBuffer(WpbBuffer* buffer, uint32_t value) {
  uint32_t words = buffer->capacity / 4;
  for (uint32_t i = 0; i < words; ++i) std::memcpy(buffer->data + 4 * i, &value, 4);
  std::memcpy(buffer->data + 4 * words, &value, buffer->capacity % 4);
}

// A short write leaves the file unreadable: it is noted once and the callback fails.
static void toStream(WpbState* state, const uint8_t* bytes, uint32_t count) {
  if (count == 0 || !state->buffer->stream) return;
  if (std::fwrite(bytes, 1, count, state->buffer->stream) != count) state->writeFailed = 1;
}

uint32_t WPB_F_Write(CnvContext* context, WpbState* state, WpbBuffer* buffer, const void* bytes, uint32_t count) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  // A loop, not a recursion: a long text must not recurse once for every 128 bytes.
  while (buffer->fill + count > buffer->capacity) {
    uint32_t room = buffer->capacity - buffer->fill;
    std::memcpy(buffer->data + buffer->fill, in, room);
    if (state->deferredFlag) WPB_F_AppendDeferred(context, state, buffer->data, buffer->capacity);
    else toStream(state, buffer->data, buffer->capacity);
    buffer->remainder = buffer->fill + count - buffer->capacity;
    buffer->fill = 0;
    in += room;
    count -= room;
  }
  if (count) std::memcpy(buffer->data + buffer->fill, in, count);
  buffer->fill += count;
  buffer->remainder = buffer->fill;
  return buffer->fill;
}

void WPB_F_Flush(WpbState* state, WpbBuffer* buffer, int16_t mode) {
  if (mode == 1) {
    std::memset(buffer->data + buffer->fill, 0, buffer->capacity - buffer->fill);
    toStream(state, buffer->data, buffer->capacity);
  } else {
    toStream(state, buffer->data, buffer->fill);
  }
  buffer->fill = 0;
  buffer->remainder = 0;
}

// ---- Deferred output ----

void WPB_F_BeginDeferred(CnvContext* context, WpbState* state, uint32_t headSize) {
  WPB_F_Flush(state, state->buffer, 0);
  state->deferred = static_cast<WpbChain*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbChain)));
  std::memset(state->deferred, 0, sizeof(WpbChain));
  state->deferredFlag = 1;
  state->deferredBytes = 0;
  // The code's length word must stay within 16 bits, with room left for the codes that close a cut body.
  state->deferredLimit = UINT16_MAX - WPB_F_CodeLength(headSize, 0) - WpbCloseRoom;
  state->deferredCut = 0;
  std::memset(state->deferredAttrs, 0, sizeof state->deferredAttrs);
}

uint32_t WPB_F_AppendDeferred(CnvContext* context, WpbState* state, const uint8_t* bytes, uint32_t count) {
  WpbChain* chain = state->deferred;
  if (!chain) return 0;
  WpbBuffer* block = WPB_F_NewBuffer(context, WpbBufferSize, nullptr);
  std::memcpy(block->data, bytes, count);
  block->length = count;
  block->previous = chain->last;
  if (chain->last) chain->last->next = block;
  else chain->first = block;
  chain->last = block;
  chain->total += count;
  return count;
}

void WPB_F_EndDeferred(CnvContext* context, WpbState* state) {
  state->deferredFlag = 0;
  state->deferredCut = 0;
  WpbBuffer* b = state->buffer;
  if (b->fill) WPB_F_AppendDeferred(context, state, b->data, b->fill);
  b->fill = 0;
  b->remainder = 0;
}

void WPB_F_WriteDeferred(CnvContext* context, WpbState* state) {
  if (!state->deferred) return;
  for (WpbBuffer* block = state->deferred->first; block;) {
    WpbBuffer* next = block->next;
    WPB_F_Write(context, state, state->buffer, block->data, block->length);
    FREE(context, block);
    block = next;
  }
  state->deferred = static_cast<WpbChain*>(FREE(context, state->deferred));
}

void WPB_F_FreeDeferred(CnvContext* context, WpbState* state) {
  if (!state->deferred) return;
  for (WpbBuffer* block = state->deferred->first; block;) {
    WpbBuffer* next = block->next;
    FREE(context, block);
    block = next;
  }
  state->deferred = static_cast<WpbChain*>(FREE(context, state->deferred));
}

bool WPB_F_Put(CnvContext* context, WpbState* state, const void* bytes, uint32_t count) {
  if (state->deferredFlag) {
    if (state->deferredCut) return false;
    // The body is cut after the last whole code that fits; what follows is dropped.
    if (state->deferredBytes + count > state->deferredLimit) {
      state->deferredCut = 1;
      return false;
    }
    state->deferredBytes += count;
  }
  WPB_F_Write(context, state, state->buffer, bytes, count);
  return true;
}

void WPB_F_PutByte(CnvContext* context, WpbState* state, uint8_t byte) { WPB_F_Put(context, state, &byte, 1); }

void WPB_F_PutOwned(CnvContext* context, WpbState* state, uint8_t* code, const uint32_t* length) {
  // A deferred body grows by a block while the code is written, and that allocation may fail.
  state->pendingCode = code;
  WPB_F_Put(context, state, code, *length);
  state->pendingCode = nullptr;
  FREE(context, code);
}

// ---- The write callback ----

// Everything the state owns, released on the normal path and when a fatal message unwinds.
static void release(CnvContext* context, WpbState* state) {
  WPB_F_FreeDeferred(context, state);
  if (state->pendingCode) FREE(context, state->pendingCode);
  while (state->frame && state->frame->parent) {
    WpbFrame* f = state->frame;
    state->frame = f->parent;
    if (f->attributes) FREE(context, f->attributes);
    FREE(context, f);
  }
  if (state->frame) WPB_F_FreeFrames(context, state);
  for (int32_t i = 0; i < state->holderCount; ++i) {
    WpbPageHolder* h = state->holders[i];
    for (WpbPageNote* n = h->first; n;) {
      WpbPageNote* next = n->next;
      FREE(context, n);
      n = next;
    }
    FREE(context, h);
  }
  if (state->holders) FREE(context, state->holders);
  if (state->buffer) FREE(context, state->buffer);
  if (state->version) FREE(context, state->version);
  if (state->margins) FREE(context, state->margins);
  context->writerState = nullptr;
  FREE(context, state);
}

int16_t WPB_F_WriteDocument(FILE* stream, const char* destination, CtmNode** treeRoot, CnvContext* context) {
  auto* state = static_cast<WpbState*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbState)));
  std::memset(state, 0, sizeof *state);
  context->writerState = state;
  int16_t failed = 0;
  try {
    WPB_F_InitState(context, state);
    WPB_F_InitFrames(context, state);
    WPB_F_ReadVersion(context, state);
    state->buffer = WPB_F_NewBuffer(context, WpbBufferSize, stream);
    WPB_F_FillBuffer(state->buffer, 0);
    CtmNode* root = treeRoot ? *treeRoot : nullptr;
    WPB_F_PrepassTree(context, state, root, 0);
    WPB_F_FreeFrames(context, state);
    WPB_F_InitFrames(context, state);
    WPB_F_WritePrefix(context, state, state->buffer);
    state->deferredFlag = 0;
    WPB_F_WalkTree(context, state, root, 0);
    WPB_F_Flush(state, state->buffer, 1);
    // The framework closes the stream; what it still buffers must reach the file now to count as written.
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) state->writeFailed = 1;
    if (state->writeFailed) {
      // The message names the file, so that a run writing several says which one failed.
      CMS_F_Signal(context, &WPB__WriteFailed, destination ? destination : "", std::strerror(errno ? errno : EIO));
      failed = 1;
    }
  } catch (...) {
    release(context, state);
    throw;
  }
  release(context, state);
  return failed;
}
