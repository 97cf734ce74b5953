// Back-end entry and conversion run: set up, pull the document from the kernel into a tree, write it, close.
#include <cerrno>
#include <cstdio>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "ddif/ddx.h"
#include "platform/cda/ddv.h"

CMS_MESSAGE(DDP__OpnDest, SevError, CmsScreenLog, 0, "Can't open destination file: %s");
CMS_MESSAGE(DDP__WrtDest, SevError, CmsScreenLog, 0, "Can't write destination file: %s");
CMS_MESSAGE(DDP__SysMsg, SevInfo, CmsScreenLog, 0, "%s");
CMS_MESSAGE(DDP__Dmp, SevInfo, CmsScreenLogBare, 0, "Dumping the Tree in: '%s' ...");
CMS_MESSAGE(DDP__NoWriter, SevError, CmsScreenLog, 0, "No writer for this format yet: nothing written to %s");

static const char sourceFile[] = "ddif/ddp";

// The value the kernel's first argument points to.
enum : uint32_t { BackEndMarker = 1 };

int16_t DDP_F_RootAggregate(BackEndState* state, const uint32_t* marker) {
  state->aggregateType = DdifAggRoot;
  if (!marker || *marker != BackEndMarker) {
    state->status = ConvBadRootArgument;
    return 0;
  }
  const ItemListEntry options[] = {{0, RootOptionOne, nullptr}, {0, RootOption0A04, nullptr}, {0, ItemEnd, nullptr}};
  state->status = CDACREATEROOTAGGREGATE(0, 0, 0, options, DdifAggRoot, &state->root);
  if (state->status == ConvNoMemory) CMS_F_Signal(state->context, &DDX__AllocFail);
  if (state->status != ConvNormal) return 0;
  DDP_F_Parse(state);
  CDADELETEROOTAGGREGATE(state->root);
  state->root = 0;
  return 1;
}

// Signals that the destination did not reach the disk, with the system's reason when there is one.
static void writeFailed(BackEndState* state, int errorNumber) {
  CMS_F_Signal(state->context, &DDP__WrtDest, state->destinationName);
  if (errorNumber) CMS_F_Signal(state->context, &DDP__SysMsg, CSI_F_ErrorText(errorNumber));
  state->status = ConvWriteFailed;
  state->runOk = 0;
}

uint8_t DDP_F_Build(BackEndState* state, int16_t openMode) {
  CnvContext* context = state->context;
  if (state->dumpTree) {
    CMS_F_Signal(context, &DDP__Dmp, state->dumpName);
    CTM_F_DumpTree(context, state->result, "");
    CTM_F_EndDump(context);
  }
  errno = 0;
  const char* mode = openMode == WriteText ? "w" : (openMode == WriteBinary ? "wb" : nullptr);
  // Held in the state, so that an abnormal end inside the writer still removes what it wrote.
  FILE* stream = mode ? CSI_F_OpenOutput(&state->destination, state->destinationName, mode) : nullptr;
  const char* errorText = !stream && errno != 0 ? CSI_F_ErrorText(errno) : nullptr;
  state->runOk = stream ? 1 : 0;
  if (!stream) {
    CMS_F_Signal(context, &DDP__OpnDest, state->destinationName);
    if (errorText) CMS_F_Signal(context, &DDP__SysMsg, errorText);
    state->status = ConvFileError;
    return state->runOk;
  }
  WriteCallback write = state->writeCallback ? state->writeCallback : DDP_F_RefuseWrite;
  // Set again only when the callback returns 0: a write that unwinds did not succeed either.
  state->runOk = 0;
  // The writer sees the destination's name (its picture files are named after it), not the temporary's.
  int16_t written = write(stream, state->destinationName, &state->result, context);
  state->runOk = written == 0 ? 1 : 0;
  if (written != 0) state->status = ConvWriteFailed;
  // What the writer wrote counts only once it reached the disk: buffered data fail at the flush or close.
  int closeError = CSI_F_CloseOutput(&state->destination);
  if (state->runOk && closeError) writeFailed(state, closeError);
  // Only a whole document replaces the old file: a refusal, a failed write or a document only partly
  // read leave it as it was.
  if (state->runOk && state->status == ConvNormal) {
    int keepError = CSI_F_KeepOutput(&state->destination);
    if (keepError) writeFailed(state, keepError);
  } else {
    CSI_F_DropOutput(&state->destination);
  }
  return state->runOk;
}

int16_t DDP_F_RefuseWrite(FILE*, const char* destinationName, CtmNode**, CnvContext* context) {
  CMS_F_Signal(context, &DDP__NoWriter, destinationName ? destinationName : "");
  return 1;
}

// The part of the run that a fatal message may unwind from.
static void runGuarded(BackEndState* state, const uint32_t* marker, int16_t openMode) {
  CnvContext* context = state->context;
  CTM_F_Init(context);
  CMS_F_Init(context, state->logName, CMS_Identity.moduleName, CMS_Identity.version);
  DDD_F_StatPoint(state, "Before Parser", 5);
  if (!DDP_F_RootAggregate(state, marker)) return;
  DDD_F_StatPoint(state, "After Parser", 50);
  DDP_F_Build(state, openMode);
  DDD_F_StatPoint(state, "After Builder", 90);
}

CdaStatus DDP_F_Convert(const uint32_t* marker, const ItemListEntry* items, const uint32_t* kernelContext,
                        WriteCallback write, const char* formatName, const char* defaultExtension,
                        int16_t openMode) {
  CnvContext* context = CBO_F_NewContext();
  if (!context) return ConvNoMemory;
  CMS_F_Init(context, nullptr, CMS_Identity.moduleName, CMS_Identity.version);
  CEI_F_Init(context);
  auto* state = static_cast<BackEndState*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(BackEndState)));
  if (!state) {
    CEI_F_Exit(context);
    CMS_F_Exit(context, 1);
    CBO_F_FreeContext(context);
    return ConvNoMemory;
  }
  CBO_F_InitOptions(context);
  DDD_F_InitState(state, context, formatName, defaultExtension, kernelContext);
  state->writeCallback = write;
  DDD_F_ReadItemList(state, items);
  DDD_F_ApplyOptions(state);
  void* recovery = CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(CmsRecovery));
  bool named = DDD_F_FileNames(state);
  // Memory that ran out before the recovery point exists leaves the run without what it set up.
  if (!recovery || CMS_F_FatalSeen(context))
    state->status = ConvNoMemory;
  else if (named && DDX_F_Guarded(context, recovery, [&] { runGuarded(state, marker, openMode); }) != 0)
    state->status = ConvAborted;
  if (recovery) CBO_F_Free(context, recovery, sourceFile, __LINE__);
  CdaStatus kept = state->status;
  DDD_F_Close(state);
  return kept;
}
