// Word 5 utilities: option values with a check for a required value, and measures between text and thousandths of a point.
#include "w5/w5u.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allg/cbo.h"

CMS_MESSAGE(W5U__MISSVAL, SevWarning, CmsScreenLog, 0, "option %s requires value");

const char* W5U_F_GetOption(CnvContext* context, int16_t index, int16_t required) {
  CboOption* option = CBO_F_GetOption(context, index, 1);
  if (!option) return nullptr;
  const char* value = CBO_F_OptionValue(context, option);
  if (!value) value = "";
  if (required && !*value) {
    const char* keyword = CBO_F_OptionKeyword(index);
    CMS_F_Signal(context, &W5U__MISSVAL, keyword ? keyword : "");
    return nullptr;
  }
  return value;
}

// The unit letters, found by position: position modulo 5 names the unit, so both cases share a row.
static const char unitTable[] = {'\0', 'C', 'I', '\'', '"', 'P', 'c', 'i', '\'', '"', 'p'};
static_assert(sizeof unitTable == 11, "two rows of five units after the terminator");

enum W5Unit : int { UnitPoints = 0, UnitCentimetres = 1, UnitInches = 2, UnitFeet = 3, UnitInchMark = 4 };

static constexpr double pointsPerCentimetre = 28.3475727390842;
static constexpr double pointsPerInch = 72.27;
static constexpr double centimetresPerPoint = 0.035276388888888906;
static constexpr double inchesPerPoint = 0.013837000138370002;
static constexpr double inchesPerFoot = 12.0;

// The unit of a character; a character outside the table counts as points.
static int unitOf(char c, bool* known) {
  for (size_t i = 0; i < sizeof unitTable; ++i) {
    if (unitTable[i] == c) {
      *known = true;
      return static_cast<int>(i % 5);
    }
  }
  *known = false;
  return UnitPoints;
}

// Thousandths of a point per unit. The apostrophe and the double quote read as feet and inches,
// as a typist writes 2" for two inches.
static double factorOf(int unit) {
  switch (unit) {
    case UnitCentimetres: return 1000.0 * pointsPerCentimetre;
    case UnitInches:
    case UnitInchMark: return 1000.0 * pointsPerInch;
    case UnitFeet: return 1000.0 * pointsPerInch * inchesPerFoot;
    default: return 1000.0;
  }
}

int32_t W5U_F_ParseMeasure(char* text) {
  if (!text) return 0;
  for (char* p = text; *p; ++p)
    if (*p == ',') *p = '.';
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || !std::isfinite(value)) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  bool known = false;
  double result = value * factorOf(unitOf(*end, &known));
  // Out of range truncates to the nearest 32-bit value rather than overflowing.
  if (result >= 2147483647.0) return INT32_MAX;
  if (result <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(result);
}

char* W5U_F_FormatMeasure(char* buffer, size_t bufferSize, const char* unit, int32_t value) {
  if (!buffer || bufferSize == 0) return buffer;
  if (!unit) unit = "";
  double points = value * 0.001;
  bool known = false;
  int kind = unitOf(unit[0], &known);
  if (!known) {
    unit = "pt";
    kind = UnitPoints;
  }
  double shown = points;
  if (kind == UnitCentimetres) shown = points * centimetresPerPoint;
  if (kind == UnitInches || kind == UnitInchMark) shown = points * inchesPerPoint;
  if (kind == UnitFeet) shown = points * inchesPerPoint / inchesPerFoot;
  std::snprintf(buffer, bufferSize, "%G %s", shown, unit);
  return buffer;
}
