// Scripted front end: hands out a given list of aggregates and statuses through the kernel's protocol.
#include <cstdio>
#include <cstring>

#include "platform/cda/ddv.h"
#include "tests/doubles/doubles.h"

// What the front end holds between calls, in toolkit memory so that a leak shows in its counters.
struct ScriptState {
  // Created by the entry; the aggregates of every step are made in it. It is freed neither by
  // close nor with this state.
  CdaHandle root;
  size_t next;  // index of the next step
};

// Six steps; the seventh pull finds the script used up and gets ConvEndOfDocument from getAggr, so
// no step for the end is needed.
static const std::vector<ScriptStep> defaultScript = {
    {DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal},       {DdifAggSegment, ConvNormal},
    {DdifAggText, ConvNormal},       {DdifAggHardDirective, ConvNormal}, {DdifAggEndOfSegment, ConvNormal},
};

// Must stand below defaultScript: both are initialised at load time in the order they are defined,
// and this one copies the other.
static std::vector<ScriptStep> script = defaultScript;
static CdaStatus entryStatus = ConvNormal;
static ScriptRecord record;
// Set as the last act of a successful entry and cleared by close, which gives SCRIPTFE_F_Root its
// 0 outside a conversion.
static CdaHandle runningRoot;

DOUBLE_API void SCRIPTFE_F_SetScript(const std::vector<ScriptStep>& steps, CdaStatus status) {
  // Copied, so the caller's vector may go away. An empty script ends the document at the first
  // pull. The position of a running conversion is in its ScriptState and is not reset here.
  script = steps;
  entryStatus = status;
  record = ScriptRecord{};
}

DOUBLE_API const ScriptRecord& SCRIPTFE_F_Record() { return record; }

DOUBLE_API CdaHandle SCRIPTFE_F_Root() { return runningRoot; }

static void storeText(CdaHandle root, CdaHandle aggregate, uint32_t item, const char* text, uint32_t addInfo) {
  // The stored length leaves out the terminating zero, so readers must go by the length, as
  // itemText in the recording back end does.
  CDASTOREITEM(root, aggregate, item, static_cast<uint32_t>(std::strlen(text)), text, 0, addInfo);
}

// A segment carries a type name and, unless plain, a definition of that name (in other case), so that
// a back end can look it up in its own root.
static void fillSegment(CdaHandle root, CdaHandle segment, size_t step, bool plain) {
  // Room enough for any step: 8 characters of "Segment ", up to 20 digits of a 64-bit index and
  // the terminator make 29.
  char name[32];
  std::snprintf(name, sizeof name, "Segment %zu", step);
  storeText(root, segment, DdifItemSegmentTypeName, name, 0);
  CdaHandle attributes = 0, definition = 0;
  CDACREATEAGGREGATE(root, DdifAggSegmentAttributes, &attributes);
  // The aggregates are linked by storing their handles as items: the segment holds the attributes,
  // and these hold the type definition.
  CDASTOREITEM(root, segment, DdifItemSegmentAttributes, sizeof attributes, &attributes, 0, 0);
  if (plain) return;
  CDACREATEAGGREGATE(root, DdifAggTypeDefinition, &definition);
  CDASTOREITEM(root, attributes, DdifItemSegAttrTypeDefs, sizeof definition, &definition, 0, 0);
  // Runs after the segment's own name was stored, so only the definition gets capitals: "Segment
  // 2" turns into "SEGMENT 2", digits and space staying as they are.
  for (char* p = name; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  storeText(root, definition, DdifItemTypeName, name, 0);
}

// Types without a case below, such as the hard directive, are handed out with no items filled in.
// The step index goes into segment names and text content, so a test can tell which step an
// aggregate came from: step 3 of the default script reads "step 3".
static CdaHandle makeAggregate(CdaHandle root, uint16_t type, size_t step, bool plain) {
  CdaHandle aggregate = 0;
  CDACREATEAGGREGATE(root, type, &aggregate);
  char text[32];
  std::snprintf(text, sizeof text, "step %zu", step);
  switch (type) {
    case DdifAggDescriptor: storeText(root, aggregate, DdifItemDescriptorFormatTag, "DDIF$", 0); break;
    case DdifAggHeader: storeText(root, aggregate, DdifItemHeaderDate, "19990102030405", 0); break;
    case DdifAggSegment: fillSegment(root, aggregate, step, plain); break;
    case DdifAggText: storeText(root, aggregate, DdifItemTextContent, text, DdifCharSetStandard); break;
    default: break;
  }
  return aggregate;
}

static CdaStatus getAggr(void** handle, CdaHandle* aggregate, uint32_t* type) {
  ++record.getAggrCalls;
  auto* state = static_cast<ScriptState*>(*handle);
  // next stays put here, so every further pull gets the same end answer and a back end may go on
  // pulling after the end.
  if (state->next >= script.size()) {
    *aggregate = 0;
    *type = DdifAggEndOfSegment;
    return ConvEndOfDocument;
  }
  // Advanced before the status is known, so a step that answers a failure is not repeated: the
  // next pull gets the step after it.
  size_t step = state->next++;
  const ScriptStep& s = script[step];
  *aggregate = s.type == DdifAggEndOfSegment ? 0 : makeAggregate(state->root, s.type, step, s.plain);
  *type = s.type;
  // A failing status does not hold back the aggregate; handle and type have been set by then.
  return s.status;
}

enum : uint32_t { PositionShown = 100, PositionSize = 1000 };

// Answers 100 of 1000 whatever step the script has reached, and needs no state.
static CdaStatus getPosition(void**, uint32_t* position, uint32_t* size) {
  ++record.positionCalls;
  *position = PositionShown;
  *size = PositionSize;
  return ConvNormal;
}

// The aggregates handed out belong to the kernel, so the root is left to it.
static CdaStatus close(void** handle) {
  ++record.closeCalls;
  runningRoot = 0;
  CDAFREE(*handle);
  *handle = nullptr;
  return ConvNormal;
}

extern "C" DOUBLE_API CdaStatus SCRIPTFE(const ItemListEntry* items, void*, void** handle,
                                         CdaGetAggrRoutine* getAggrSlot, CdaGetPositionRoutine* positionSlot,
                                         CdaCloseRoutine* closeSlot) {
  ++record.entryCalls;
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) {
    std::string text(static_cast<const char*>(e->address), e->length);
    if (e->code == ItemOptionText) record.options.push_back(text);
    if (e->code == ItemSourceName) record.sourceName = text;
  }
  *getAggrSlot = getAggr;
  *positionSlot = getPosition;
  *closeSlot = close;
  // The three routines and the record are filled in by now, but no state or root exists yet, so a
  // scripted failure has nothing to release.
  if (!CDA_F_Success(entryStatus)) return entryStatus;
  auto* state = static_cast<ScriptState*>(CDAMALLOC(sizeof(ScriptState)));
  if (!state) return ConvNoMemory;
  *state = ScriptState{};
  CdaStatus status = CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &state->root);
  if (!CDA_F_Success(status)) {
    // The handle has not been passed out at this point, so nobody else could free the state.
    CDAFREE(state);
    return status;
  }
  *handle = state;
  runningRoot = state->root;
  return ConvNormal;
}

extern "C" DOUBLE_API int WEP(int) { return 1; }
