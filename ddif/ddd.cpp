// Back-end run helpers: the state, the item list and options, file names, progress points and the close.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cfl.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "ddif/ddx.h"
#include "platform/win/win.h"

// Carries one back-end run from set-up to close. DDD_F_InitState fills the state from the
// configuration and hangs it on the context; the item list then sets options, and
// DDD_F_ApplyOptions reads them back over the configured values, so it has to come after the list.
// DDD_F_FileNames makes the destination name absolute and derives the diagnosis names from it. The
// state owns its strings on the heap: a slot is released before it is replaced, and DDD_F_Close
// frees them along with the state and the context.
CMS_MESSAGE(DDP__DestFile, SevInfo, CmsScreenLog, 0, "Output-File: <%s>");
CMS_MESSAGE(DDP__DestFlNm, SevError, CmsScreenLog, 0, "Destination Filename Missing");

static const char sourceFile[] = "ddif/ddd";

enum : int16_t { TraceDepthDefault = 10000, TitleLevelUnset = -2 };

// Takes a length, so text from an item list needs no terminator; the copy gets one. Returns null
// when there is no memory.
static char* copyText(CnvContext* context, const char* text, size_t length) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), static_cast<uint32_t>(length + 1)));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

static char* copyOf(CnvContext* context, const char* text) {
  return text ? copyText(context, text, std::strlen(text)) : nullptr;
}

// Returns null so that a slot can be freed and cleared in one assignment.
static char* release(CnvContext* context, char* text) {
  if (text) CBO_F_Free(context, text, sourceFile, __LINE__);
  return nullptr;
}

// Overwrites the record without freeing anything, so a state that already owns strings must not be
// passed in.
void DDD_F_InitState(BackEndState* state, CnvContext* context, const char* formatName,
                     const char* defaultExtension, const uint32_t* kernelContext) {
  *state = BackEndState{};
  context->readerState = state;
  state->context = context;
  state->kernelContext = kernelContext ? *kernelContext : 0;
  state->mark = MarkPresent;
  state->layoutMode = 0;
  state->runOk = 1;
  state->titleLevel = TitleLevelUnset;

  state->statistic = static_cast<uint8_t>(CFL_F_Statistic(context) != 0);
  state->startClock = WIN_F_ProcessClock();
  state->dumpTree = 0;
  state->trace = static_cast<uint8_t>(CFL_F_Trace(context) != 0);
  state->traceSelect = CFL_F_TraceSelect(context);
  state->traceDepth = static_cast<uint32_t>(CFL_F_TraceDepth(context));
  state->analyzeFlags = DDD_F_AnalyzeFlags(state);

  state->formatName = copyOf(context, formatName);
  state->defaultExtension = copyOf(context, defaultExtension);
  // A format name "ABC" gives "ABC_OUTPUT" and a null name gives "_OUTPUT". The key is cut at 63
  // characters.
  char key[64];
  std::snprintf(key, sizeof key, "%s_OUTPUT", formatName ? formatName : "");
  state->outputKey = copyOf(context, key);

  if (char* language = CFL_F_Language(context)) {
    const char* keyword = CBO_F_OptionKeyword(OptDocLanguage);
    // Counts the keyword, one blank and the language but not the terminator: 8 and 2 characters
    // give 11, and 12 bytes are allocated.
    size_t n = std::strlen(keyword) + 1 + std::strlen(language);
    if (char* text = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), static_cast<uint32_t>(n + 1)))) {
      std::snprintf(text, n + 1, "%s %s", keyword, language);
      CBO_F_SetOption(context, text, static_cast<uint32_t>(n));
      release(context, text);
    }
    release(context, language);
  }
  state->segmentLanguage = DdpUnset16;
  state->alignmentSeen = DdpAlignmentUndefined;
  state->tabFlag = 1;
  state->paragraphFlag = 1;
  state->status = ConvNormal;
}

// Letters of the analysis switch and the flags they select.
struct AnalyzeLetter {
  char letter;
  uint32_t flag;
};
// The letters stand in capitals because hasLetter folds the switch text, not this table.
static const AnalyzeLetter analyzeLetters[] = {
    // letter  flag
    {'X', 0x1},     {'A', 0x2},     {'G', 0x4},      {'T', 0x8},      {'D', 0x10},    {'F', 0x20},
    {'L', 0x40},    {'E', 0x80},    {'P', 0x100},    {'?', 0x200},    {'B', 0x400},   {'S', 0x800},
    {'V', 0x1000},  {'+', 0x2000},  {'I', 0x4000},   {'M', 0x8000},   {'N', 0x10000}, {'Y', 0x20000},
    {'K', 0x40000},
};

// Folds a to z only. Without negated, a letter behind '-' is found as well; with it, nothing but a
// letter directly behind '-' counts.
static bool hasLetter(const char* text, char letter, bool negated) {
  for (const char* p = text; *p; ++p) {
    char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    if (c != letter) continue;
    if (!negated || (p > text && p[-1] == '-')) return true;
  }
  return false;
}

uint32_t DDD_F_AnalyzeFlags(BackEndState* state) {
  char* text = CFL_F_Analyze(state->context);
  if (!text) return 0;
  // A star sets all 32 bits, including those that have no letter in the table.
  uint32_t flags = std::strchr(text, '*') ? 0xFFFFFFFFu : 0;
  for (const AnalyzeLetter& a : analyzeLetters)
    if (hasLetter(text, a.letter, false)) flags |= a.flag;
  // Removal runs after the first loop has finished, so it wins wherever it stands: "*-T" clears
  // 0x8 from the full set, and "-A" alone sets 0x2 and clears it again.
  for (const AnalyzeLetter& a : analyzeLetters)
    if (hasLetter(text, a.letter, true)) flags &= ~a.flag;
  release(state->context, text);
  return flags;
}

CdaStatus DDD_F_ReadItemList(BackEndState* state, const ItemListEntry* items) {
  CnvContext* context = state->context;
  // A null list counts as empty, and entries with an unknown code are skipped.
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) {
    const char* text = static_cast<const char*>(e->address);
    switch (e->code) {
      case ItemOptionText:
        DDD_F_Include(state, CBO_F_SetOption(context, text, text ? e->length : 0));
        break;
      case ItemDestinationName:
        // A later destination entry replaces an earlier one, and one with a null address leaves no
        // name at all.
        release(context, state->destinationName);
        state->destinationName = text ? copyText(context, text, e->length) : nullptr;
        break;
      default:
        break;
    }
  }
  return ConvNormal;
}

void DDD_F_Include(BackEndState* state, CboOption* record) {
  DDX_F_Include(state->context, record, state->formatName, state->outputKey);
}

// Sets flag to on when the option is given in this form.
static void flagOption(BackEndState* state, int16_t index, uint8_t* flag, uint8_t on) {
  // An option that is absent leaves the configured value in place.
  if (CBO_F_GetOption(state->context, index, 1)) *flag = on;
}

// The order settles contradictions: the negative forms of statistic and dump are read after the
// positive ones and win when both are given.
void DDD_F_ApplyOptions(BackEndState* state) {
  flagOption(state, OptStatistic, &state->statistic, 1);
  flagOption(state, OptDumpTree, &state->dumpTree, 1);
  flagOption(state, OptNoStatistic, &state->statistic, 0);
  flagOption(state, OptNoDumpTree, &state->dumpTree, 0);
  flagOption(state, OptNoTrace, &state->trace, 0);
  DDD_F_OptionText(state, OptLog, &state->logName);
  DDD_F_OptionText(state, OptTraceSelect, &state->traceSelect);
  // Read after OptLog, so it removes a log name that was given as well.
  if (CBO_F_GetOption(state->context, OptNoLog, 1)) state->logName = release(state->context, state->logName);
  // Trace wins over NoTrace: it is read last.
  if (DDD_F_OptionNumber(state, OptTrace, &state->traceDepth, TraceDepthDefault)) state->trace = 1;
}

// An absent option leaves the slot alone, while an option without a value empties it. The slot
// must hold null or text from the heap, since the old value is freed.
void DDD_F_OptionText(BackEndState* state, int16_t index, char** slot) {
  CnvContext* context = state->context;
  CboOption* record = CBO_F_GetOption(context, index, 1);
  if (!record) return;
  *slot = release(context, *slot);
  const char* value = CBO_F_OptionValue(context, record);
  if (value && *value) *slot = copyOf(context, value);
}

// No option leaves the slot as it is, and an option without a value stores the default. A value
// that does not begin with a number also leaves the slot, but the record is still returned, so
// OptTrace then turns tracing on with the depth set earlier.
CboOption* DDD_F_OptionNumber(BackEndState* state, int16_t index, uint32_t* slot, int16_t defaultValue) {
  CnvContext* context = state->context;
  CboOption* record = CBO_F_GetOption(context, index, 1);
  if (!record) return nullptr;
  const char* value = CBO_F_OptionValue(context, record);
  long number = 0;
  if (!value || !*value)
    *slot = static_cast<uint32_t>(defaultValue);
  else if (std::sscanf(value, "%ld", &number) == 1)
    *slot = static_cast<uint32_t>(number);
  return record;
}

// Returns 1 with destinationName made absolute, or 0 with the status at ConvFileError and a
// message signalled.
int16_t DDD_F_FileNames(BackEndState* state) {
  CnvContext* context = state->context;
  if (!state->destinationName || !*state->destinationName) {
    CMS_F_Signal(context, &DDP__DestFlNm);
    state->status = ConvFileError;
    state->destinationName = release(context, state->destinationName);
    return 0;
  }
  // A device or a FIFO is written as named: "/dev/null" takes no type.
  const char* type = CSI_F_FileKind(state->destinationName) == CsiFileOther ? nullptr : state->defaultExtension;
  char* full = CSI_F_BuildFileSpec(context, state->destinationName, type, "", 0, 0, nullptr);
  // A name too long to be made absolute is reported like one that does not open.
  if (!full) {
    CMS_F_Signal(context, &DDP__OpnDest, state->destinationName);
    state->status = ConvFileError;
    return 0;
  }
  if (state->statistic) CMS_F_Signal(context, &DDP__DestFile, full);
  DDX_F_DiagnosisNames(context, full, ".TRC", ".DMP", &state->traceName, &state->dumpName, &state->logName);
  // Released only now: the full name is built from the old one, and the failure message above
  // prints it.
  release(context, state->destinationName);
  state->destinationName = full;
  return 1;
}

void DDD_F_StatPoint(BackEndState* state, const char* label, uint32_t percent) {
  if (state->statistic) CBO_F_Statistics(state->context, label, state->startClock, percent);
}

// Ends the run for good: the state and the context are both freed, so the caller may use neither
// afterwards.
CdaStatus DDD_F_Close(BackEndState* state) {
  CnvContext* context = state->context;
  DDD_F_ReleaseRun(state);
  DDD_F_StatPoint(state, "After Conversion", 95);
  // Copied out, as are the clock and the statistic flag below, because they are needed after the
  // state is freed.
  uint8_t runOk = state->runOk;
  if (state->result) CTM_F_DisposeTree(context, state->result);
  state->result = nullptr;
  // Holds the addresses of the slots, so the loop can clear each pointer as well as free its text.
  char** names[] = {&state->formatName, &state->defaultExtension, &state->outputKey, &state->destinationName,
                    &state->traceName,  &state->logName,          &state->traceSelect, &state->dumpName};
  for (char** name : names) *name = release(context, *name);
  DDD_F_StatPoint(state, "After Dispose", 98);
  int32_t startClock = state->startClock;
  uint8_t statistic = state->statistic;
  // Cleared before the state is freed, so the exit calls below do not find a dangling pointer in
  // the context.
  context->readerState = nullptr;
  CBO_F_Free(context, state, sourceFile, __LINE__);
  CBO_F_FreeOptions(context, runOk == 1);
  CTM_F_Exit(context);
  CEI_F_Exit(context);
  CMS_F_Exit(context, 1);
  // Comes last of the releases, since the calls above still take the context.
  CBO_F_FreeContext(context);
  // The context is gone by now, so the last progress point is given null in its place.
  if (statistic) CBO_F_Statistics(nullptr, "After Close", startClock, 100);
  return ConvNormal;
}
