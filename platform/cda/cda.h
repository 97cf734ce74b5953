// Stand-in for the LIBCDA toolkit: the operations the converters import, their statuses, and test hooks.
#pragma once
#include <cstdint>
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

// Live blocks and bytes of CDAMALLOC / CDAREALLOC not yet freed.
CDA_API unsigned long CDA_F_LiveBlocks();
CDA_API unsigned long CDA_F_LiveBytes();
// The Nth allocation from now (1 = the next one) fails; 0 turns failures off.
CDA_API void CDA_F_FailAllocation(unsigned long nth);

// One recorded CDACONVERT call: the item list as (code, text) pairs.
struct CdaConvertCall {
  std::vector<std::pair<uint16_t, std::string>> items;
};
CDA_API const std::vector<CdaConvertCall>& CDA_F_ConvertCalls();
CDA_API void CDA_F_ResetConvertCalls();
// Status CDACONVERT answers when formats differ (and the copy cannot stand in for a conversion).
CDA_API void CDA_F_SetConvertStatus(CdaStatus status);
