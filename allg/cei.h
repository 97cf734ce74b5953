// Image conversion: the image state of a conversion, the table of image formats and the conversion of picture files.
#pragma once
#include <cstdint>

struct CnvContext;

// One per conversion, in CnvContext::ceiState.
struct CeiState {
  uint16_t callCount;
  char* imagePath;          // owned; the ImagePath value in native syntax, ending in "/"; null when not given
  const char* optionFile;   // the ExternConverterOption value, held by the option table; null when not given
  char* targetDirectory;    // owned; where converted pictures go when ImagePath is not given; null for none
};

// Ownership bits of an image.
enum : uint16_t {
  CeiOwnsFileName = 0x01,
  CeiOwnsFormatName = 0x02,
  CeiOwnsData = 0x04,  // the picture is held in memory; such an image is never converted
};

// The descriptor of an image file, laid out as the tree's Image object.
struct CeiImage {
  char* fileName;
  char* formatName;
  void* data;
  int32_t height;
  int32_t width;
  int32_t third;
  int32_t fourth;
  uint16_t flags;
};

enum : int16_t {
  CeiFormatCount = 12,
  CeiNoFormat = -1,  // what CEI_F_FormatIndex answers for a name not in the table
};

// Results of a conversion.
enum : int16_t { CeiConverted = 0, CeiNotPossible = 1, CeiFailed = 2 };

void CEI_F_Init(CnvContext* context);
void CEI_F_Exit(CnvContext* context);
// The directory (the destination's) in which converted pictures named by a document are created
// when ImagePath is not given; null or "" forgets it.
void CEI_F_SetTargetDirectory(CnvContext* context, const char* directory);

int16_t CEI_F_FormatIndex(CnvContext* context, const char* name);
// The table's format name, the converter's name (null for a format without one) and the mask of
// reachable targets (bit j for the format of index j); null or 0 outside the table.
const char* CEI_F_FormatName(int16_t index);
const char* CEI_F_ConverterName(int16_t index);
uint32_t CEI_F_TargetMask(int16_t index);

// Converts source into the first possible target of a null-terminated list whose items are a
// format name, or a file type followed by a format name. 0 on success.
int16_t CEI_F_ConvertImage(CnvContext* context, CeiImage* source, CeiImage* target, const char* defaultOptionFile,
                           char* errorBuffer, uint32_t errorSize, ...);
