// Picture conversion through the toolkit's converters: what can be converted, and the conversion call.
#pragma once
#include <cstdint>

#include "allg/cei.h"

struct CnvContext;

// 1 when a picture of the source format can be converted to the target format.
int16_t VEI_F_ConversionBit(int16_t sourceIndex, int16_t targetIndex);
// VEI_F_ConversionBit, for callers that hold a context.
int16_t VEI_F_CanConvert(CnvContext* context, int16_t sourceIndex, int16_t targetIndex);
// Converts source's file into a new file under a free name of target's (equal formats: target becomes a
// copy owning nothing). CeiConverted, CeiNotPossible, or CeiFailed: the text in errorBuffer, else VEI__GRAPHCNVERR.
int16_t VEI_F_Convert(CnvContext* context, CeiImage* source, CeiImage* target, int16_t sourceIndex,
                      int16_t targetIndex, const char* optionFile, char* errorBuffer, uint16_t errorSize);
