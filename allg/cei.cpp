// Image conversion: image state, the image format table, the naming of conversion targets, picture files made
// exclusively, the files a document names and the check of what a picture file holds.
#include "allg/cei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/vei.h"

CMS_MESSAGE(CEI__MISSVAL, SevWarning, CmsScreenLog, 0, "option %s requires value");

struct ImageFormat {
  const char* name;
  const char* converterName;  // null: no converter reads or writes it
  uint32_t targets;           // bit j: the format of index j can be reached
};

// index  format      converter    targets
static constexpr std::array<ImageFormat, CeiFormatCount> formats = {{
    /* 0 */ {"CGM", "CGM", 0x5B},          // CGM, DDIF, EPS, EPSI, PICT
    /* 1 */ {"DDIF", "DDIF", 0x5A},        // DDIF, EPS, EPSI, PICT
    /* 2 */ {"DDIF-BM", "DDIF", 0x27C},    // DDIF-BM, EPS, EPSI, MacPaint, PICT, TIFF
    /* 3 */ {"EPS", "PS", 0x8},            // EPS
    /* 4 */ {"EPSI", "PS", 0x10},          // EPSI
    /* 5 */ {"MacPaint", "MacPaint", 0x23C},  // DDIF-BM, EPS, EPSI, MacPaint, TIFF
    /* 6 */ {"PICT", "PICT", 0x5E},        // DDIF, DDIF-BM, EPS, EPSI, PICT
    /* 7 */ {"PCL", nullptr, 0x80},        // PCL
    /* 8 */ {"PCX", nullptr, 0x104},       // DDIF-BM, PCX
    /* 9 */ {"TIFF", "TIFF", 0x23C},       // DDIF-BM, EPS, EPSI, MacPaint, TIFF
    /* 10 */ {"WMF", "METAFILE", 0x400},   // WMF
    /* 11 */ {"WBM", "METAFILE", 0x800},   // WBM
}};

// Every format can at least be copied into itself.
static constexpr bool selfReachable() {
  for (size_t i = 0; i < formats.size(); ++i)
    if (!(formats[i].targets & (1u << i))) return false;
  return true;
}
static_assert(selfReachable(), "each format reaches itself");

static bool inTable(int16_t index) { return index >= 0 && index < CeiFormatCount; }

const char* CEI_F_FormatName(int16_t index) { return inTable(index) ? formats[static_cast<size_t>(index)].name : nullptr; }
const char* CEI_F_ConverterName(int16_t index) {
  return inTable(index) ? formats[static_cast<size_t>(index)].converterName : nullptr;
}
uint32_t CEI_F_TargetMask(int16_t index) { return inTable(index) ? formats[static_cast<size_t>(index)].targets : 0; }

int16_t CEI_F_FormatIndex(CnvContext*, const char* name) {
  if (!name) return CeiNoFormat;
  for (size_t i = 0; i < formats.size(); ++i)
    if (std::strcmp(formats[i].name, name) == 0) return static_cast<int16_t>(i);
  return CeiNoFormat;
}

static bool given(const char* text) { return text && *text; }

static char* allocText(CnvContext* context, const std::string& text) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCEI), static_cast<uint32_t>(text.size() + 1)));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// A directory as this system writes it: native syntax, ending in its separator. The user's option
// and the destination's directory are names of this system, not of a document.
static char* nativeDirectory(CnvContext* context, const char* value) {
  char native[CsiSpecSize];
  std::string dir = CSI_F_NativeName(native, value);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return allocText(context, dir);
}

void CEI_F_Init(CnvContext* context) {
  if (!context || context->ceiState) return;
  auto* state = static_cast<CeiState*>(CBO_F_Malloc(context, CBO_POS(FacCEI), sizeof(CeiState)));
  if (state) *state = CeiState{};
  context->ceiState = state;
}

void CEI_F_Exit(CnvContext* context) {
  if (!context || !context->ceiState) return;
  CeiState* state = context->ceiState;
  if (state->imagePath) CBO_F_Free(context, state->imagePath, "allg/cei", __LINE__);
  if (state->targetDirectory) CBO_F_Free(context, state->targetDirectory, "allg/cei", __LINE__);
  for (uint32_t i = 0; i < state->createdCount; ++i) CBO_F_Free(context, state->created[i], "allg/cei", __LINE__);
  if (state->created) CBO_F_Free(context, state->created, "allg/cei", __LINE__);
  CBO_F_Free(context, state, "allg/cei", __LINE__);
  context->ceiState = nullptr;
}

void CEI_F_SetTargetDirectory(CnvContext* context, const char* directory) {
  if (!context || !context->ceiState) return;
  CeiState* state = context->ceiState;
  if (state->targetDirectory) state->targetDirectory = static_cast<char*>(CBO_F_Free(context, state->targetDirectory, "allg/cei", __LINE__));
  if (given(directory)) state->targetDirectory = nativeDirectory(context, directory);
}

static void readOptions(CnvContext* context, CeiState* state) {
  if (CboOption* rec = CBO_F_GetOption(context, OptImagePath, 1)) {
    const char* value = CBO_F_OptionValue(context, rec);
    if (given(value))
      state->imagePath = nativeDirectory(context, value);
    else
      CMS_F_Signal(context, &CEI__MISSVAL, "ImagePath");
  }
  if (CboOption* rec = CBO_F_GetOption(context, OptExternConverterOption, 1)) {
    const char* value = CBO_F_OptionValue(context, rec);
    if (given(value))
      state->optionFile = value;
    else
      CMS_F_Signal(context, &CEI__MISSVAL, "ExternConverterOption");
  }
}

static void setFileName(CnvContext* context, CeiImage* image, const std::string& name) {
  char* copy = allocText(context, name);
  if (!copy) return;
  if ((image->flags & CeiOwnsFileName) && image->fileName) CBO_F_Free(context, image->fileName, "allg/cei", __LINE__);
  image->fileName = copy;
  image->flags |= CeiOwnsFileName;
}

// The target keeps its name but takes the file type, cut to the length of its current type.
static void retype(CnvContext* context, CeiImage* target, const char* fileType) {
  CsiSpecParts p;
  if (!target->fileName || CSI_F_ParseParts(target->fileName, &p) == CsiSpecError) return;
  std::string type(fileType, strnlen(fileType, std::strlen(p.type)));
  setFileName(context, target, std::string(p.node) + p.device + p.directory + p.name + type + p.version);
}

// True when a name lies below dir (native, ending in "/") with no way back out of it.
static bool inside(const char* name, const char* dir) {
  if (!given(dir) || !name) return false;
  size_t n = std::strlen(dir);
  if (std::strncmp(name, dir, n) != 0) return false;
  char confined[CsiSpecSize];
  return std::strcmp(CSI_F_ConfineFileSpec(confined, name + n), name + n) == 0;
}

// A target named by a document is created only inside the ImagePath directory or the
// destination's directory: anything that would lead elsewhere is cut to its last component.
static void confineTarget(CnvContext* context, const CeiState* state, CeiImage* target) {
  if (!target->fileName || inside(target->fileName, state->imagePath) ||
      inside(target->fileName, state->targetDirectory))
    return;
  char confined[CsiSpecSize];
  CSI_F_ConfineFileSpec(confined, target->fileName);
  if (std::strcmp(confined, target->fileName) != 0) setFileName(context, target, confined);
}

static bool readable(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

static void placeFiles(CnvContext* context, const CeiState* state, CeiImage* source, CeiImage* target) {
  CsiSpecParts p;
  if (state->imagePath && source->fileName && CSI_F_ParseParts(source->fileName, &p) != CsiSpecError &&
      !p.device[0] && !p.directory[0]) {
    std::string candidate = std::string(state->imagePath) + p.name + p.type;
    if (readable(candidate)) setFileName(context, source, candidate);
  }
  confineTarget(context, state, target);
  const char* home = state->imagePath ? state->imagePath : state->targetDirectory;
  if (!home || !target->fileName || inside(target->fileName, state->imagePath) ||
      inside(target->fileName, state->targetDirectory))
    return;
  if (CSI_F_ParseParts(target->fileName, &p) != CsiSpecError && !p.device[0] && !p.directory[0]) {
    setFileName(context, target, std::string(home) + p.name + p.type);
  } else if (target->fileName[0] != '/') {
    // A relative name with a subdirectory, once confined, still belongs below the directory.
    char native[CsiSpecSize];
    setFileName(context, target, std::string(home) + CSI_F_NativeFileSpec(native, target->fileName));
  }
}

int16_t CEI_F_ConvertImage(CnvContext* context, CeiImage* source, CeiImage* target, const char* defaultOptionFile,
                           char* errorBuffer, uint32_t errorSize, ...) {
  if (!source || !target) return CeiNotPossible;
  CeiState none{};
  CeiState* state = (context && context->ceiState) ? context->ceiState : &none;
  if (state->callCount == 0) readOptions(context, state);
  if (state->callCount < UINT16_MAX) ++state->callCount;

  int16_t sourceIndex = CEI_F_FormatIndex(context, source->formatName);
  int16_t result = CeiNotPossible;
  va_list args;
  va_start(args, errorSize);
  for (const char* item = va_arg(args, const char*); item; item = va_arg(args, const char*)) {
    const char* fileType = nullptr;
    int16_t targetIndex = CEI_F_FormatIndex(context, item);
    if (targetIndex == CeiNoFormat) {
      fileType = item;
      const char* format = va_arg(args, const char*);
      if (!format) break;
      targetIndex = CEI_F_FormatIndex(context, format);
    }
    if (!VEI_F_CanConvert(context, sourceIndex, targetIndex)) continue;
    if (fileType) retype(context, target, fileType);
    placeFiles(context, state, source, target);
    const char* optionFile = state->optionFile ? state->optionFile : defaultOptionFile;
    result = VEI_F_Convert(context, source, target, sourceIndex, targetIndex, optionFile, errorBuffer,
                           static_cast<uint16_t>(errorSize > UINT16_MAX ? UINT16_MAX : errorSize));
    if (result == CeiConverted) {
      if ((target->flags & CeiOwnsFormatName) && target->formatName)
        CBO_F_Free(context, target->formatName, "allg/cei", __LINE__);
      target->formatName = const_cast<char*>(CEI_F_FormatName(targetIndex));
      target->flags &= static_cast<uint16_t>(~CeiOwnsFormatName);
      break;
    }
  }
  va_end(args);
  if (state == &none && none.imagePath) CBO_F_Free(context, none.imagePath, "allg/cei", __LINE__);
  return result;
}

// ---- Picture files ----

// The name of the pattern for the number n; false when it does not fit. Without a counter, n 0 is the
// plain name and a later number replaces the stem's last characters.
static bool composeName(const CeiNamePattern& p, uint32_t n, char* name, size_t size) {
  const char* directory = p.directory ? p.directory : "";
  const char* stem = p.stem ? p.stem : "";
  const char* separator = p.separator ? p.separator : "";
  const char* type = p.type ? p.type : "";
  int written;
  if (p.digits > 0) {
    written = std::snprintf(name, size, "%s%s%s%0*lu%s", directory, stem, separator, static_cast<int>(p.digits),
                            static_cast<unsigned long>(n), type);
  } else if (n == 0) {
    written = std::snprintf(name, size, "%s%s%s", directory, stem, type);
  } else {
    char number[16];
    size_t digits = static_cast<size_t>(std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(n)));
    size_t keep = std::strlen(stem);
    if (p.stemWidth > 0) keep = std::min(keep, p.stemWidth > digits ? p.stemWidth - digits : 0);
    written = std::snprintf(name, size, "%s%.*s%s%s%s", directory, static_cast<int>(keep), stem, separator, number,
                            type);
  }
  return written >= 0 && static_cast<size_t>(written) < size;
}

// The list grows before the name is copied, so a refused allocation loses no name already kept.
static void remember(CnvContext* context, const char* name) {
  CeiState* state = context ? context->ceiState : nullptr;
  if (!state) return;
  if (state->createdCount == state->createdCapacity) {
    uint32_t capacity = state->createdCapacity ? 2 * state->createdCapacity : 16;
    auto* grown = static_cast<char**>(
        CBO_F_Realloc(context, state->created, static_cast<uint32_t>(capacity * sizeof(char*)), "allg/cei", __LINE__));
    if (!grown) return;
    state->created = grown;
    state->createdCapacity = capacity;
  }
  if (char* copy = allocText(context, name)) state->created[state->createdCount++] = copy;
}

// A file that is opened and not yet handed out is closed and removed, also when remembering it unwinds.
struct NewFile {
  int fd;
  const char* name;
  ~NewFile() {
    if (fd < 0) return;
    close(fd);
    unlink(name);
  }
};

FILE* CEI_F_CreateFile(CnvContext* context, const CeiNamePattern& pattern, uint32_t* counter, char* name,
                       size_t nameSize) {
  if (!name || nameSize == 0) {
    errno = EINVAL;
    return nullptr;
  }
  name[0] = '\0';
  uint32_t first = pattern.digits > 0 && counter ? *counter : 0;
  for (uint32_t n = first; n <= UINT16_MAX; ++n) {
    if (!composeName(pattern, n, name, nameSize)) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    // O_EXCL: a name that exists, a symbolic link included, is refused rather than opened.
    NewFile file{open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), name};
    if (file.fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;  // the destructor leaves errno alone when nothing was opened
    }
    remember(context, name);
    FILE* stream = fdopen(file.fd, "wb");
    if (!stream) {
      int error = errno;
      close(file.fd);
      file.fd = -1;
      CEI_F_RemoveCreated(context, name);
      errno = error;
      return nullptr;
    }
    file.fd = -1;
    if (counter && pattern.digits > 0) *counter = n + 1;
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}

static int32_t createdIndex(const CeiState* state, const char* name) {
  if (!state || !name) return -1;
  for (uint32_t i = 0; i < state->createdCount; ++i)
    if (std::strcmp(state->created[i], name) == 0) return static_cast<int32_t>(i);
  return -1;
}

bool CEI_F_Created(CnvContext* context, const char* name) {
  return createdIndex(context ? context->ceiState : nullptr, name) >= 0;
}

int CEI_F_RemoveCreated(CnvContext* context, const char* name) {
  if (!name) return EINVAL;
  int result = unlink(name) == 0 ? 0 : errno;
  CeiState* state = context ? context->ceiState : nullptr;
  int32_t at = createdIndex(state, name);
  if (at >= 0) {
    CBO_F_Free(context, state->created[at], "allg/cei", __LINE__);
    state->created[at] = state->created[--state->createdCount];
  }
  return result;
}

// The last part of a name a document gives, in the document's syntax: its name and type.
static std::string lastPart(const char* spec) {
  CsiSpecParts p;
  if (CSI_F_ParseParts(spec, &p) != CsiSpecError) return std::string(p.name) + p.type;
  std::string text(spec, strnlen(spec, CsiSpecSize - 1));
  size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

static bool below(const std::string& name, std::string home) {
  if (home.empty() || home.back() != '/') home += '/';
  return name.compare(0, home.size(), home) == 0;
}

char* CEI_F_NamedFile(CnvContext* context, const char* documentName, const char* directory, bool* outside) {
  if (outside) *outside = false;
  if (!documentName) return nullptr;
  std::string last = lastPart(documentName);
  // A last part of dots only would name a directory.
  if (last.find_first_not_of('.') == std::string::npos || last.find('/') != std::string::npos) return nullptr;
  std::string dir = directory ? directory : "";
  std::string name = dir + last;
  struct stat info {};
  if (lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char target[PATH_MAX], home[PATH_MAX];
    if (!realpath(name.c_str(), target) || !realpath(dir.empty() ? "." : dir.c_str(), home) || !below(target, home)) {
      if (outside) *outside = true;
      return nullptr;
    }
    name = target;
  }
  return allocText(context, name);
}

// ---- What a picture file holds ----

enum : size_t {
  MacHeaderSize = 128,     // the MacBinary header this system writes before a Macintosh picture
  MacNameLengthAt = 1,
  MacNameAt = 2,
  MacNameMax = 63,
  PictAreaSize = 512,      // the leading area of every Macintosh picture file
  PictVersionAt = 10,      // after the picture's size (2 bytes) and its frame (8 bytes)
};

static bool startsWith(const uint8_t* bytes, size_t length, std::initializer_list<uint8_t> magic) {
  if (length < magic.size()) return false;
  size_t i = 0;
  for (uint8_t b : magic)
    if (bytes[i++] != b) return false;
  return true;
}

// A placeable metafile, or a metafile of the memory or the disk kind with the version 3 header size.
static bool isMetafile(const uint8_t* bytes, size_t length) {
  return startsWith(bytes, length, {0xD7, 0xCD, 0xC6, 0x9A}) || startsWith(bytes, length, {0x01, 0x00, 0x09, 0x00}) ||
         startsWith(bytes, length, {0x02, 0x00, 0x09, 0x00});
}

// The picture header at offset: its size and frame, then the version opcode of version 1 or of version 2.
static bool pictureHeaderAt(const uint8_t* bytes, size_t length, size_t offset) {
  if (length < offset + PictVersionAt) return false;
  const uint8_t* version = bytes + offset + PictVersionAt;
  size_t left = length - offset - PictVersionAt;
  return startsWith(version, left, {0x11, 0x01}) || startsWith(version, left, {0x00, 0x11, 0x02, 0xFF});
}

// A MacBinary header as this system writes it: a name of printable characters, zero-padded.
static bool macBinaryHeader(const uint8_t* bytes, size_t length) {
  if (length < MacHeaderSize || bytes[0] != 0 || bytes[MacNameLengthAt] > MacNameMax) return false;
  size_t n = bytes[MacNameLengthAt];
  for (size_t i = 0; i < MacNameMax; ++i) {
    bool control = bytes[MacNameAt + i] < 0x20;
    if ((i < n) == control) return false;
  }
  return true;
}

int32_t CEI_F_PictureStart(const char* format, const uint8_t* bytes, size_t length) {
  if (!format || !bytes) return -1;
  if (std::strcmp(format, "WMF") == 0) return isMetafile(bytes, length) ? 0 : -1;
  if (std::strcmp(format, "PICT") != 0) return -1;
  if (macBinaryHeader(bytes, length) && pictureHeaderAt(bytes, length, MacHeaderSize + PictAreaSize))
    return static_cast<int32_t>(MacHeaderSize + PictAreaSize);
  return pictureHeaderAt(bytes, length, PictAreaSize) ? static_cast<int32_t>(PictAreaSize) : -1;
}
