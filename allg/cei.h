// Image conversion: the image state of a conversion, the table of image formats and the conversion of picture files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CnvContext;

// One per conversion, in CnvContext::ceiState.
struct CeiState {
  uint16_t callCount;
  char* imagePath;          // owned; the ImagePath value in native syntax, ending in "/"; null when not given
  const char* optionFile;   // the ExternConverterOption value, held by the option table; null when not given
  char* targetDirectory;    // owned; where converted pictures go when ImagePath is not given; null for none
  char** created;           // owned, with each name: the picture files this conversion created
  uint32_t createdCount;
  uint32_t createdCapacity;
};

// Ownership bits of an image.
enum : uint16_t {
  CeiOwnsFileName = 0x01,
  CeiOwnsFormatName = 0x02,
  CeiOwnsData = 0x04,  // the picture is held in memory; such an image is never converted
  CeiFileCreated = 0x08,  // a target only: the conversion made its file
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

// Hangs a zeroed image state on the context; one that is there already stays.
void CEI_F_Init(CnvContext* context);
// Releases the image state and the names it owns; the picture files it created stay on disk.
void CEI_F_Exit(CnvContext* context);
// The directory (the destination's) in which converted pictures named by a document are created
// when ImagePath is not given; null or "" forgets it.
void CEI_F_SetTargetDirectory(CnvContext* context, const char* directory);

// The table index of a format name, matched exactly; CeiNoFormat for any other name or null.
int16_t CEI_F_FormatIndex(CnvContext* context, const char* name);
// The table's format name, the converter's name (null for a format without one) and the mask of
// reachable targets (bit j for the format of index j); null or 0 outside the table.
const char* CEI_F_FormatName(int16_t index);
const char* CEI_F_ConverterName(int16_t index);
uint32_t CEI_F_TargetMask(int16_t index);

// Converts source into the first target it can reach of a null-terminated list (format names, or a file
// type and then a format name): CeiConverted, else the last try's result (CeiNotPossible when none was tried).
int16_t CEI_F_ConvertImage(CnvContext* context, CeiImage* source, CeiImage* target, const char* defaultOptionFile,
                           char* errorBuffer, uint32_t errorSize, ...);

// ---- Picture files ----

// How the names of a picture file are made: directory + stem + separator + counter + type. A pattern
// without a counter tries the plain name first; then a counter replaces the stem's last characters.
struct CeiNamePattern {
  const char* directory;  // joined as it is: "" (the current directory) or ending in its separator
  const char* stem;
  const char* separator;  // between the stem and the counter
  const char* type;       // with its dot, or ""
  int16_t digits;         // the counter's least digits; 0: the pattern has no counter
  uint16_t stemWidth;     // without a counter: the characters the stem and its counter keep to
};

// Creates a new picture file of a free name of the pattern, for binary writing: a name that exists,
// also as a symbolic link, is never opened; the counter goes on to the next name, up to the end of its
// 16-bit range. counter: the first number to try, and afterwards the one after the number taken (may
// be null for a pattern without a counter). name receives the name created, or the last one tried. Null with
// errno set when no file was created (EEXIST: no name of the pattern is free).
FILE* CEI_F_CreateFile(CnvContext* context, const CeiNamePattern& pattern, uint32_t* counter, char* name,
                       size_t nameSize);
// Whether this conversion created the picture file of that name.
bool CEI_F_Created(CnvContext* context, const char* name);
// Removes a file this conversion created and forgets it; 0, or the error number of the removal.
int CEI_F_RemoveCreated(CnvContext* context, const char* name);

// A file that a document names, looked up by the last part of its name only in directory (native,
// ending in its separator): the allocated name in that directory, or, for a symbolic link that stays
// inside it, the name of the file the link leads to. Null when the name has no last part, or when
// *outside is set: it is a symbolic link that leaves the directory (or leads nowhere).
char* CEI_F_NamedFile(CnvContext* context, const char* documentName, const char* directory, bool* outside);

// Where the picture begins in a file whose first bytes (length of them) are given, when they are those
// of the format: 0 for a Windows metafile, after the headers for a Macintosh picture; -1 when they are
// not, or the format has no check. CeiCheckLength bytes suffice.
enum : uint32_t { CeiCheckLength = 656 };
int32_t CEI_F_PictureStart(const char* format, const uint8_t* bytes, size_t length);
