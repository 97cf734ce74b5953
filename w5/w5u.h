// Word 5 utilities shared by the reader and the writer: option values and measures as text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "allg/cms.h"

struct CnvContext;

extern const CmsMessage W5U__MISSVAL;

// The value of the option at index (marked used), or null when it was not given; with required non-zero an
// empty value is reported with W5U__MISSVAL and gives null.
const char* W5U_F_GetOption(CnvContext* context, int16_t index, int16_t required);
// A measure such as "12 pt", "2,54 cm" or "1.5in" in thousandths of a point; 0 when the text holds no
// number. Every "," of the text becomes "." in place.
int32_t W5U_F_ParseMeasure(char* text);
// Writes value (thousandths of a point) in the unit that unit names ("cm", "in", "pt", ...) into buffer;
// a unit whose first letter is none of the known ones becomes "pt".
char* W5U_F_FormatMeasure(char* buffer, size_t bufferSize, const char* unit, int32_t value);
