// Front-end entry and conversion run: start, hand out aggregates one per call, close.
#include "ddif/ddb_int.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cfl.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"
#include "ddif/ddx.h"
#include "platform/win/win.h"

CMS_MESSAGE(DDB__SrcFlNm, SevError, CmsScreenLog, 0, "Source Filename Missing");
CMS_MESSAGE(DDB__InpFile, SevInfo, CmsScreenLog, 0, "Input-File: <%s>");
CMS_MESSAGE(DDB__OpnSrc, SevError, CmsScreenLog, 0, "Can't open Source-File: %s");
CMS_MESSAGE(DDB__SysMsg, SevInfo, CmsScreenLog, 0, "%s");
CMS_MESSAGE(DDB__Dmp, SevInfo, CmsScreenLog, 0, "Dumping the Tree in: '%s' ...");
CMS_MESSAGE(DDB__UndefAggrStat, SevError, CmsScreenLog, CmsInternal, "Undefined AggrStatus: %u");

static const char sourceFile[] = "ddif/ddb";

// DDIF aggregate types handed out by phase.
enum : uint32_t { TypeDescriptor = 2, TypeHeader = 3, TypeEndOfSegment = 20 };
enum : uint32_t { PositionDone = 100, PositionSize = 1000, StatPointEvery = 300 };

static char* copyText(CnvContext* context, const char* text, int32_t position) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, position, static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

static char* release(CnvContext* context, char* text) {
  if (text) CBO_F_Free(context, text, sourceFile, __LINE__);
  return nullptr;
}

// The current date and time as the standard date text gives them, taken through the wall-clock seam.
static void dateTexts(FrontEndState* state) {
  time_t now = WIN_F_WallClock();
  char text[64] = "";
  struct tm broken;
  if (localtime_r(&now, &broken)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &broken);
  char weekday[16] = "", month[sizeof state->monthText] = "";
  int day = 0, hours = 0, minutes = 0, seconds = 0, year = 0;
  std::sscanf(text, "%15s%11s%d%d:%d:%d%d", weekday, month, &day, &hours, &minutes, &seconds, &year);
  std::snprintf(state->monthText, sizeof state->monthText, "%s", month);
  std::snprintf(state->yearText, sizeof state->yearText, "%4d", year);
  std::snprintf(state->dayText, sizeof state->dayText, "%d", day);
  std::snprintf(state->timeText, sizeof state->timeText, "%2d:%2d:%2d", hours, minutes, seconds);
}

void DDB_F_InitState(FrontEndState* state, CnvContext* context, const char* formatName) {
  state->hyphenation = 1;
  state->unitDivisor = 10;
  state->context = context;
  state->flags |= FlagFootnoteDefinitionPending;
  state->phase = PhaseDescriptor;
  state->maxTextChunk = 256;
  state->nodeCount = 1;

  state->hiddenText = CFL_F_Hidden(context);
  state->statistic = static_cast<uint8_t>(CFL_F_Statistic(context));
  state->startClock = WIN_F_ProcessClock();
  state->autoTest = static_cast<uint8_t>(CFL_F_AutoTest(context));
  state->dumpTree = 0;
  state->trace = static_cast<uint8_t>(CFL_F_Trace(context));
  state->traceSelect = CFL_F_TraceSelect(context);
  state->traceDepth = static_cast<uint32_t>(CFL_F_TraceDepth(context));
  state->infoLine = 0;

  state->formatName = copyText(context, formatName, CBO_POS(FacDDB));
  char key[64];
  std::snprintf(key, sizeof key, "%s_INPUT", formatName ? formatName : "");
  state->inputKey = copyText(context, key, CBO_POS(FacDDB));

  if (char* language = CFL_F_Language(context)) {
    char* text = DDU_F_Format(context, "%s %s", CBO_F_OptionKeyword(OptDocLanguage), language);
    if (text) CBO_F_SetOption(context, text, static_cast<uint32_t>(std::strlen(text)));
    release(context, text);
    release(context, language);
  }
  state->status = ConvNormal;
  dateTexts(state);
}

static char* itemCopy(CnvContext* context, const ItemListEntry& entry) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDB), entry.length + 1u));
  if (!copy) return nullptr;
  if (entry.length && entry.address) std::memcpy(copy, entry.address, entry.length);
  copy[entry.length] = '\0';
  return copy;
}

void DDB_F_ReadItemList(FrontEndState* state, const ItemListEntry* items) {
  CnvContext* context = state->context;
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) {
    switch (e->code) {
      case ItemOptionText: {
        CboOption* rec = CBO_F_SetOption(context, static_cast<const char*>(e->address), e->length);
        DDU_F_Include(state, rec);
        break;
      }
      case ItemSourceName:
        release(context, state->givenSourceName);
        state->givenSourceName = itemCopy(context, *e);
        break;
      case ItemDestinationName:
        release(context, state->item12Text);
        state->item12Text = itemCopy(context, *e);
        break;
      case ItemOptionFile:
        if (!state->item18Text) state->item18Text = itemCopy(context, *e);
        break;
      default:
        break;
    }
  }
}

int16_t DDB_F_FileNames(FrontEndState* state, const char* defaultExtension) {
  CnvContext* context = state->context;
  const char* given = state->givenSourceName;
  // A name that names a file is that file's name: the default type is only for a name that names nothing.
  const char* type = CSI_F_FileKind(given) == CsiFileMissing ? defaultExtension : nullptr;
  char* base = nullptr;
  if (state->autoTest) {
    if (given)
      base = CSI_F_BuildFileSpec(context, given, type, "", 0, 0, nullptr);
    else
      base = CSI_F_BuildFileSpec(context, "AUTO.TXT", nullptr, "", 0, 0, nullptr);
  } else if (!given || !*given) {
    CMS_F_Signal(context, &DDB__SrcFlNm);
  } else {
    base = CSI_F_BuildFileSpec(context, given, type, "", 0, 0, nullptr);
    // A name too long to be made absolute is reported like one that does not open.
    if (!base) CMS_F_Signal(context, &DDB__OpnSrc, given);
  }
  if (base) {
    if (state->statistic) CMS_F_Signal(context, &DDB__InpFile, base);
    DDX_F_DiagnosisNames(context, base, ".trc", ".dmp", &state->traceName, &state->dumpName, &state->logName);
  }
  // The given name stays in givenSourceName; sourceName is the full one.
  state->sourceName = base;
  CTM_F_Init(context);
  if (!base) {
    state->status = ConvFileError;
    return 0;
  }
  return 1;
}

int16_t DDB_F_Parse(FrontEndState* state, int16_t openMode) {
  CnvContext* context = state->context;
  errno = 0;
  const char* mode = openMode == OpenText ? "r" : (openMode == OpenBinary ? "rb" : nullptr);
  FILE* stream = mode ? std::fopen(state->sourceName, mode) : nullptr;
  const char* errorText = nullptr;
  if (!stream && errno != 0) errorText = CSI_F_ErrorText(errno);
  if (stream) {
    state->parseOk = state->readCallback(stream, state->sourceName, &state->treeRoot, context) == 0;
  } else {
    state->parseOk = 0;
    CMS_F_Signal(context, &DDB__OpnSrc, state->sourceName);
    if (errorText) CMS_F_Signal(context, &DDB__SysMsg, errorText);
  }
  if (stream) std::fclose(stream);
  if (state->parseOk && state->dumpTree && state->treeRoot) {
    CMS_F_Signal(context, &DDB__Dmp, state->dumpName);
    CTM_F_DumpTree(context, state->treeRoot, "");
    CTM_F_EndDump(context);
  }
  if (!stream)
    state->status = ConvFileError;
  else if (!state->parseOk)
    state->status = ConvParseFailed;
  return state->parseOk;
}

// The part of the start that a fatal message may unwind from.
static void runGuarded(FrontEndState* state, int16_t openMode) {
  CnvContext* context = state->context;
  CMS_F_Init(context, state->logName, CMS_Identity.moduleName, CMS_Identity.version);
  state->builder = DDI_F_NewBuilder(context);
  DDI_F_InitBuilder(context, state->builder, state->hyphenation, state->styleMap);
  DDU_F_StatPoint(state, "Before Parsing");
  if (!DDB_F_Parse(state, openMode)) return;
  if (!state->treeRoot) {
    state->status = ConvParseFailed;
    return;
  }
  DDU_F_StatPoint(state, "After Parsing");
  if (state->flags & FlagRunPostPass) state->treeRoot = DDU_F_PostPass(state, state->treeRoot);
  DDB_F_PrePass(state);
  DDB_F_StartContent(state);
  DDU_F_StatPoint(state, "After Precompilation");
}

CdaStatus DDB_F_Start(const ItemListEntry* items, void** handleSlot, ReadCallback read,
                      DisposeCallback release, const char* defaultExtension, const char* formatName,
                      int16_t openMode) {
  CnvContext* context = CBO_F_NewContext();
  if (!context) {
    *handleSlot = nullptr;
    return ConvNoMemory;
  }
  CEI_F_Init(context);
  CMS_F_Init(context, nullptr, CMS_Identity.moduleName, CMS_Identity.version);
  auto* state = static_cast<FrontEndState*>(CBO_F_Malloc(context, CBO_POS(FacDDB), sizeof(FrontEndState)));
  *handleSlot = state;  // the kernel holds it even when the start fails
  if (!state) {
    CMS_F_Exit(context, 1);
    CEI_F_Exit(context);
    CBO_F_FreeContext(context);
    return ConvNoMemory;
  }
  *state = FrontEndState{};
  CBO_F_InitOptions(context);
  DDB_F_InitState(state, context, formatName);
  DDU_F_InitFlags(state);
  state->readCallback = read;
  state->releaseCallback = release;
  DDB_F_ReadItemList(state, items);
  DDU_F_ApplyOptions(state);
  state->styleMap = DDU_F_StyleMap(context, &state->styleFile);

  bool aborted = false;
  void* recovery = CBO_F_Malloc(context, CBO_POS(FacDDB), sizeof(CmsRecovery));
  if (DDB_F_FileNames(state, defaultExtension))
    aborted = DDX_F_Guarded(context, recovery, [&] { runGuarded(state, openMode); }) != 0;
  CBO_F_Free(context, recovery, sourceFile, __LINE__);

  if (state->status == ConvNormal && !aborted) return ConvNormal;
  if (aborted && state->status == ConvNormal) state->status = ConvAborted;
  // A refused allocation makes the name or the document look bad: it is reported as what it is.
  if (context->memoryFailed && (state->status == ConvParseFailed || state->status == ConvFileError))
    state->status = ConvNoMemory;
  CdaStatus kept = state->status;
  DDB_F_CLOSE(handleSlot);
  return kept;
}

// The conversion's status once the content is exhausted: the first failing toolkit call, or the end
// forced by a fatal message that found no recovery point, wins over ConvNormal.
static CdaStatus contentStatus(FrontEndState* state) {
  if (state->status != ConvNormal) return state->status;
  CdaStatus failed = DDI_F_FirstFailure(state->builder);
  if (failed != ConvNormal) return failed;
  if (CMS_F_FatalSeen(state->context)) return ConvAborted;
  return ConvNormal;
}

static void handOutContent(FrontEndState* state, CdaHandle* aggregate, uint32_t* type) {
  DdifBuilder* builder = state->builder;
  bool more = !CMS_F_FatalSeen(state->context) && DDB_F_NextAggregate(state);
  // A fatal message while building leaves a half-made aggregate: end the content instead.
  if (more && !CMS_F_FatalSeen(state->context)) {
    *aggregate = builder->current;
    *type = builder->currentType;
  } else {
    *aggregate = 0;
    *type = TypeEndOfSegment;
    state->phase = PhaseFinished;
    state->status = contentStatus(state);
  }
  DDI_F_ForgetCurrent(builder);
}

extern "C" CdaStatus DDB_F_GETAGGR(void** handleSlot, CdaHandle* aggregate, uint32_t* type) {
  auto* state = handleSlot ? static_cast<FrontEndState*>(*handleSlot) : nullptr;
  if (!state) return ConvBadRootArgument;
  if (state->nodesEmitted % StatPointEvery == StatPointEvery - 1 && state->nodesEmitted != state->nodesAtLastTrace)
    DDU_F_StatPoint(state, "During DDIF-BuildUp");
  state->nodesAtLastTrace = state->nodesEmitted;
  DdifBuilder* builder = state->builder;
  switch (state->phase) {
    case PhaseDescriptor:
      *aggregate = builder->descriptor;
      *type = TypeDescriptor;
      state->phase = PhaseHeader;
      break;
    case PhaseHeader:
      *aggregate = builder->header;
      *type = TypeHeader;
      state->phase = PhaseRootSegment;
      break;
    case PhaseRootSegment:
      *aggregate = builder->rootSegment;
      *type = builder->currentType;
      state->phase = PhaseContent;
      break;
    case PhaseContent:
      handOutContent(state, aggregate, type);
      break;
    default:
      CMS_F_Signal(state->context, &DDB__UndefAggrStat, static_cast<unsigned>(static_cast<uint16_t>(state->phase)));
      [[fallthrough]];
    case PhaseFinished:
      *aggregate = 0;
      *type = TypeEndOfSegment;
      state->phase = PhaseFinished;
      // A content that failed keeps answering its failure: it never reads as a whole document.
      if (state->status == ConvNormal || state->status == ConvConvertNote1 || state->status == ConvConvertNote2)
        state->status = ConvEndOfDocument;
      break;
  }
  return state->status;
}

extern "C" CdaStatus DDB_F_GETPOSITION(void**, uint32_t* position, uint32_t* size) {
  if (position) *position = PositionDone;
  if (size) *size = PositionSize;
  return ConvNormal;
}

extern "C" CdaStatus DDB_F_CLOSE(void** handleSlot) {
  auto* state = handleSlot ? static_cast<FrontEndState*>(*handleSlot) : nullptr;
  if (!state) return ConvNormal;
  CnvContext* context = state->context;
  DDU_F_StatPoint(state, "After Conversion");
  uint8_t parseOk = state->parseOk;
  if (state->styleBlocks) DDB_F_ReleaseNode(state, state->styleBlocks);
  state->styleBlocks = nullptr;
  state->formatName = release(context, state->formatName);
  state->inputKey = release(context, state->inputKey);
  state->sourceName = release(context, state->sourceName);
  state->givenSourceName = release(context, state->givenSourceName);
  state->item12Text = release(context, state->item12Text);
  state->item18Text = release(context, state->item18Text);
  state->versionText = release(context, state->versionText);
  if (state->rootStyle) CTM_F_DisposeElement(context, state->rootStyle);
  state->rootStyle = nullptr;
  state->traceName = release(context, state->traceName);
  state->logName = release(context, state->logName);
  state->traceSelect = release(context, state->traceSelect);
  state->dumpName = release(context, state->dumpName);
  if (state->releaseCallback) state->releaseCallback(context);
  if (state->treeRoot) DDB_F_ReleaseNode(state, state->treeRoot);
  state->treeRoot = nullptr;
  // Records a pre-pass left when a fatal message stopped it halfway.
  DDB_F_FreeRecords(state);
  state->hiddenText = release(context, state->hiddenText);
  if (state->contentStack) state->contentStack = CBO_F_Free(context, state->contentStack, sourceFile, __LINE__);
  if (state->builder) DDI_F_FreeBuilder(state->builder);
  state->builder = nullptr;
  if (state->styleMap) DDU_F_FreeStyleMap(context, state->styleMap);
  state->styleMap = nullptr;
  DDU_F_StatPoint(state, "After Dispose");
  int32_t startClock = state->startClock;
  uint8_t statistic = state->statistic;
  CBO_F_Free(context, state, sourceFile, __LINE__);
  *handleSlot = nullptr;
  CBO_F_FreeOptions(context, parseOk == 1);
  CTM_F_Exit(context);
  CEI_F_Exit(context);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  if (statistic) CBO_F_Statistics(nullptr, "After Close", startClock, 100);
  return ConvNormal;
}

CdaStatus DDB_F_Entry(const ItemListEntry* items, void*, void** handleSlot, CdaGetAggrRoutine* getAggr,
                      CdaGetPositionRoutine* getPosition, CdaCloseRoutine* close, ReadCallback read,
                      DisposeCallback release, const char* defaultExtension, const char* formatName,
                      int16_t openMode) {
  if (getAggr) *getAggr = DDB_F_GETAGGR;
  if (getPosition) *getPosition = DDB_F_GETPOSITION;
  if (close) *close = DDB_F_CLOSE;
  return DDB_F_Start(items, handleSlot, read, release, defaultExtension, formatName, openMode);
}
