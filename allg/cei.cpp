// Image conversion: image state, the image format table, and the choice and naming of a conversion target.
#include "allg/cei.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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
