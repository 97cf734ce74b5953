// Stand-in for the LIBCDA toolkit: the operations the converters import, their statuses, and test hooks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#define CDA_API __attribute__((visibility("default")))

using CdaStatus = uint32_t;
using CdaHandle = uint32_t;  // 32-bit id, 0 = none; never a pointer, since handles are stored as 4-byte items

// Condition values: facility 0x1B4 in the high word, success in the low bit.
enum : CdaStatus {
  ConvNormal = 0x01B48001,
  ConvItemDefaulted = 0x01B48009,
  ConvConvertNote1 = 0x01B48640,
  ConvConvertNote2 = 0x01B48648,
  ConvEndOfDocument = 0x01B48962,
  ConvEndOfList = 0x01B4896A,
  ConvItemMissing = 0x01B48972,
  ConvNoMemory = 0x01B489D2,
  ConvBadRootArgument = 0x01B489DA,
  ConvParseFailed = 0x01B489E2,
  ConvDefinitionNotFound = 0x01B489F2,
  ConvNoSpace = 0x01B48A02,
  ConvFileError = 0x01B48A0A,
  ConvWriteFailed = 0x01B48A32,
  ConvAborted = 0x01B48C84,
  // Refusals of the stand-in: caller faults that it reports instead of storing or crashing.
  ConvInvalidAggregate = 0x01B48A12,  // handle 0, unknown, or not of the root given
  ConvInvalidItem = 0x01B48A1A,       // code of another type, unknown to the vocabulary, or a wrong length
  ConvInvalidArgument = 0x01B48A22,   // a null address, a type that cannot be created, a looping chain
  ConvLibraryNotLoaded = 0x01B48A2A,  // the kernel could not load a converter or find its entry
};

inline bool CDA_F_Success(CdaStatus status) { return (status & 1) != 0; }
// The status's name, or null for a value the toolkit does not name.
CDA_API const char* CDA_F_StatusName(CdaStatus status);

// Item list codes.
enum : uint16_t {
  ItemEnd = 0,
  ItemOptionText = 1,
  ItemSourceName = 4,
  ItemDestinationName = 12,
  ItemOptionFile = 18,
};

struct ItemListEntry {
  uint16_t length;
  uint16_t code;
  const void* address;
};

extern "C" {
// Memory of a conversion.
CDA_API void* CDAMALLOC(uint32_t size);
CDA_API void* CDAREALLOC(void* block, uint32_t size);
CDA_API void CDAFREE(void* block);

// Conversion of a file through another converter (image files).
CDA_API CdaStatus CDACONVERT(const uint32_t* one, const ItemListEntry* items, void* unused, void* result);

// Aggregates.
CDA_API CdaStatus CDACREATEROOTAGGREGATE(uint32_t zero1, uint32_t zero2, uint32_t zero3,
                                         const ItemListEntry* processingOptions, uint16_t type,
                                         CdaHandle* root);
CDA_API CdaStatus CDACREATEAGGREGATE(CdaHandle root, uint16_t type, CdaHandle* aggregate);
CDA_API CdaStatus CDASTOREITEM(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, uint32_t length,
                               const void* value, uint16_t index, uint32_t addInfo);
CDA_API CdaStatus CDAINSERTAGGREGATE(CdaHandle newAggregate, CdaHandle after);
CDA_API CdaStatus CDACONVERTAGGREGATE(CdaHandle root, uint32_t kernelContext, CdaHandle* aggregate,
                                      uint16_t* type);
CDA_API CdaStatus CDANEXTAGGREGATE(CdaHandle aggregate, CdaHandle* next);
CDA_API CdaStatus CDALOCATEITEM(CdaHandle root, CdaHandle aggregate, uint32_t itemCode, void** address,
                                uint32_t* length, uint16_t index, uint32_t* addInfo);
CDA_API CdaStatus CDAGETARRAYSIZE(CdaHandle aggregate, uint32_t itemCode, uint32_t* count);
CDA_API CdaStatus CDAFINDDEFINITION(CdaHandle root, uint16_t type, uint32_t nameLength, const char* name,
                                    CdaHandle* definition);
CDA_API CdaStatus CDADELETEROOTAGGREGATE(CdaHandle root);
}

// ---- Hooks of the stand-in (tests and the command line only) ----

// Live blocks and bytes of CDAMALLOC / CDAREALLOC not yet freed; the bytes are those the system
// allocator holds for the blocks, at least the sizes asked for.
CDA_API unsigned long CDA_F_LiveBlocks();
CDA_API unsigned long CDA_F_LiveBytes();
// The Nth allocation from now (1 = the next one) fails; 0 turns failures off.
CDA_API void CDA_F_FailAllocation(unsigned long nth);
// Allocation requests so far (CDAMALLOC, and CDAREALLOC of a block), failed ones included: the
// difference across a run is the number of allocations a failure can be injected into.
CDA_API unsigned long CDA_F_Allocations();
// Counts a request for memory that a caller serves from memory of its own, and answers true when an
// injected failure refuses it, as it would refuse CDAMALLOC.
CDA_API bool CDA_F_RefuseRequest();

// One recorded CDACONVERT call: the item list as (code, text) pairs.
struct CdaConvertCall {
  std::vector<std::pair<uint16_t, std::string>> items;
};
CDA_API const std::vector<CdaConvertCall>& CDA_F_ConvertCalls();
CDA_API void CDA_F_ResetConvertCalls();
// Status CDACONVERT answers when formats differ (and the copy cannot stand in for a conversion).
CDA_API void CDA_F_SetConvertStatus(CdaStatus status);

// ---- Aggregate store ----

// Aggregates not yet deleted with their root (roots included).
CDA_API unsigned long CDA_F_LiveAggregates();
// Bytes the store holds for the aggregates, items and values of every root.
CDA_API unsigned long CDA_F_StoreBytes();
// The handle the next creation will give; every handle from it on is newer.
CDA_API CdaHandle CDA_F_HandleMark();
// Deletes every root created at or after the mark, with all its aggregates, as the kernel does
// after a conversion.
CDA_API void CDA_F_DeleteRootsFrom(CdaHandle mark);
// The watch over released aggregates: while it is on, every call that names an aggregate given up
// before its root (by the kernel once the back end can no longer reach it, or by the stream dump) is
// counted, as a fault of its caller. Turning it on or off starts the count again.
CDA_API void CDA_F_WatchReleased(bool on);
// Calls that named a released aggregate since the watch was turned on; first receives the first of them.
CDA_API unsigned long CDA_F_ReleasedAsked(std::string* first);
// Aggregates given up before their root since the watch was turned on.
CDA_API unsigned long CDA_F_ReleasedWatched();

// ---- Call log and injected failures ----

enum CdaOperation : int16_t {
  CdaOpAny = 0,  // matches every operation below
  CdaOpConvert,
  CdaOpCreateRoot,
  CdaOpCreate,
  CdaOpStore,
  CdaOpInsert,
  CdaOpConvertAggregate,
  CdaOpNext,
  CdaOpLocate,
  CdaOpArraySize,
  CdaOpFindDefinition,
  CdaOpDeleteRoot,
  CdaOperationCount
};
// The operation's exported name ("CDASTOREITEM"); "any" for CdaOpAny.
CDA_API const char* CDA_F_OperationName(CdaOperation operation);

// The Nth call of the operation from now (1 = the next one) does nothing and answers status;
// nth 0 withdraws the failure. One pending failure per operation.
CDA_API void CDA_F_FailCall(CdaOperation operation, unsigned long nth, CdaStatus status);
CDA_API void CDA_F_ClearFailures();

struct CdaCall {
  CdaOperation operation;
  std::string arguments;  // "root=1 aggregate=2 item=0x0501 ..."
  CdaStatus status;
};
// Logging is off until turned on; the log keeps every toolkit call but the memory calls.
CDA_API void CDA_F_LogCalls(bool on);
CDA_API const std::vector<CdaCall>& CDA_F_CallLog();
CDA_API void CDA_F_ResetCallLog();
// One line: "CDASTOREITEM(root=1 ...) = ConvNormal".
CDA_API std::string CDA_F_CallText(const CdaCall& call);

// ---- Dump ----

// A dump in progress: handles are numbered in order of first appearance, and an aggregate met a
// second time is only named.
struct CdaDump {
  std::string text;          // the dump, when it goes to no stream
  FILE* stream = nullptr;    // when set, each aggregate is written here as soon as it is printed
  bool writeFailed = false;  // a write to the stream failed
  std::vector<char> buffer;  // where one call's text is made before it goes to the text or the stream
  // Handles from firstHandle on, numbered densely in pages: number * 2, plus 1 once the aggregate
  // is shown.
  CdaHandle firstHandle = 0;
  std::vector<std::vector<uint32_t>> marks;
  std::map<CdaHandle, uint32_t> otherMarks;  // handles outside that range (never given, or older)
  unsigned long numbered = 0;
  std::vector<CdaHandle>* printed = nullptr;  // when set, receives each aggregate as it is shown
};
// Appends the aggregate and everything it refers to, indented by indent blanks.
CDA_API void CDA_F_DumpAggregate(CdaDump& dump, CdaHandle aggregate, int indent);
// Appends one answer of a front end's DDB_F_GETAGGR and the aggregate it handed out.
CDA_API void CDA_F_DumpStreamStep(CdaDump& dump, unsigned long call, CdaHandle aggregate, uint32_t type,
                                  CdaStatus status);
// The dump of one aggregate tree on its own.
CDA_API std::string CDA_F_DumpTree(CdaHandle aggregate);

// ---- Converter kernel ----

// A front end's routines, as its entry hands them over; the handle slot holds the front end's state.
using CdaGetAggrRoutine = CdaStatus (*)(void** handle, CdaHandle* aggregate, uint32_t* type);
using CdaGetPositionRoutine = CdaStatus (*)(void** handle, uint32_t* position, uint32_t* size);
using CdaCloseRoutine = CdaStatus (*)(void** handle);
// Entries of the deliverables, exported under the library's name.
using CdaFrontEndEntry = CdaStatus (*)(const ItemListEntry* items, void* unused, void** handle,
                                       CdaGetAggrRoutine* getAggr, CdaGetPositionRoutine* getPosition,
                                       CdaCloseRoutine* close);
using CdaBackEndEntry = CdaStatus (*)(const uint32_t* one, const ItemListEntry* items, void* unused,
                                      const uint32_t* kernelContext, void* unused2);

// One conversion: library names ("TALVEN", "TALMOX"), file names and option texts for both ends.
struct CdaRun {
  std::string frontEnd;
  std::string backEnd;
  std::string input;
  std::string output;
  std::vector<std::string> options;
};

// Runs the front end and the back end; when the result is ConvLibraryNotLoaded, error says why.
CDA_API CdaStatus CDA_F_Convert(const CdaRun& run, std::string* error);
// Runs the front end alone and dumps the stream it hands out (back end and output unused). Each
// aggregate is written to out as it is handed out and then released, as the kernel owns it; a
// failed write ends the run with ConvWriteFailed.
CDA_API CdaStatus CDA_F_DumpConversion(const CdaRun& run, FILE* out, std::string* error);
// The same, with the whole dump in a string.
CDA_API CdaStatus CDA_F_DumpConversion(const CdaRun& run, std::string* dump, std::string* error);
// Loads lib<library>.so as the kernel does and resolves a symbol of it; null with error set when
// either fails.
CDA_API void* CDA_F_LoadSymbol(const char* library, const char* symbol, std::string* error);
