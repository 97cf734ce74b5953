// Picture conversion through the toolkit's converters: what can be converted, and the conversion call.
#pragma once
#include <cstdint>

#include "allg/cei.h"

struct CnvContext;

// 1 when a picture of the source format can be converted to the target format.
int16_t VEI_F_ConversionBit(int16_t sourceIndex, int16_t targetIndex);
int16_t VEI_F_CanConvert(CnvContext* context, int16_t sourceIndex, int16_t targetIndex);
// CeiConverted (or copied), CeiNotPossible or CeiFailed.
int16_t VEI_F_Convert(CnvContext* context, CeiImage* source, CeiImage* target, int16_t sourceIndex,
                      int16_t targetIndex, const char* optionFile, char* errorBuffer, uint16_t errorSize);
