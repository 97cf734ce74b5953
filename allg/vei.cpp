// Picture conversion through CDACONVERT: capabilities, the request's item list, option files and errors.
#include "allg/vei.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"

CMS_MESSAGE(VEI__OPTFILNOTACC, SevWarning, CmsScreenLog, 0,
            "option file \"%s\" for \"%s\"->\"%s\" conversion not accessible");
CMS_MESSAGE(VEI__GRAPHCNVERR, SevError, CmsScreenLog, 0, "error from external \"%s\" to \"%s\" conversion\n\\%s\\");

// Item codes of a conversion request (the option file code is the toolkit's ItemOptionFile).
enum : uint16_t {
  ConvertSourceFormat = 2,
  ConvertTargetFormat = 10,
  ConvertSourceFile = ItemSourceName,
  ConvertTargetFile = ItemDestinationName,
};

// Failures the toolkit has already explained to the user, so no message follows them.
enum : CdaStatus { ConvQuietFailure = 0x01B48A42 };

static const char optionFileType[] = ".cda$options";

enum : size_t { MaxRequestItems = 6 };  // four names, the option file, the end

int16_t VEI_F_ConversionBit(int16_t sourceIndex, int16_t targetIndex) {
  if (sourceIndex < 0 || sourceIndex >= CeiFormatCount || targetIndex < 0 || targetIndex >= CeiFormatCount) return 0;
  return (CEI_F_TargetMask(sourceIndex) >> targetIndex) & 1u ? 1 : 0;
}

int16_t VEI_F_CanConvert(CnvContext*, int16_t sourceIndex, int16_t targetIndex) {
  return VEI_F_ConversionBit(sourceIndex, targetIndex);
}

static void release(CnvContext* context, void* text) {
  if (text) CBO_F_Free(context, text, "allg/vei", __LINE__);
}

// Picture bytes held in memory, laid out as the tree's: a counted text that may own its characters.
static void releasePicture(CnvContext* context, void* data) {
  auto* picture = static_cast<CtmText*>(data);
  if (picture->flags & CtmTextOwned) release(context, const_cast<char*>(picture->text));
  release(context, picture);
}

// The target becomes a copy of the source that owns nothing, so nothing is released twice; what the
// target owned and the copy no longer points to is released first.
static void copyImage(CnvContext* context, const CeiImage* source, CeiImage* target) {
  if ((target->flags & CeiOwnsFileName) && target->fileName != source->fileName) release(context, target->fileName);
  if ((target->flags & CeiOwnsFormatName) && target->formatName != source->formatName)
    release(context, target->formatName);
  if ((target->flags & CeiOwnsData) && target->data && target->data != source->data)
    releasePicture(context, target->data);
  *target = *source;
  target->flags &= static_cast<uint16_t>(~(CeiOwnsFileName | CeiOwnsFormatName | CeiOwnsData));
}

static std::string upperAscii(const char* text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// An option file is usable when it, or it with the option file type, opens and is not empty.
static bool optionFileUsable(const char* name) {
  FILE* f = std::fopen(name, "r");
  if (!f) f = std::fopen((std::string(name) + optionFileType).c_str(), "r");
  if (!f) return false;
  bool filled = std::fgetc(f) != EOF;
  std::fclose(f);
  return filled;
}

struct Request {
  ItemListEntry items[MaxRequestItems];
  size_t count = 0;
  bool add(uint16_t code, const char* text) {
    size_t n = std::strlen(text);
    if (n > UINT16_MAX || count + 1 >= MaxRequestItems) return false;
    items[count++] = ItemListEntry{static_cast<uint16_t>(n), code, text};
    items[count] = ItemListEntry{0, ItemEnd, nullptr};
    return true;
  }
};

// Where a failed conversion is explained: in the caller's buffer, or by a message unless the toolkit
// has explained it already.
static int16_t failed(CnvContext* context, CdaStatus status, int error, const std::string& fromName,
                      const std::string& toName, char* errorBuffer, uint16_t errorSize) {
  const char* text = error ? CSI_F_ErrorText(error) : "system error";
  if (errorBuffer && errorSize > 0) {
    size_t n = strnlen(text, errorSize - 1u);
    std::memcpy(errorBuffer, text, n);
    errorBuffer[n] = '\0';
  } else if (status != ConvQuietFailure && status != ConvParseFailed) {
    CMS_F_Signal(context, &VEI__GRAPHCNVERR, fromName.c_str(), toName.c_str(), text);
  }
  return CeiFailed;
}

enum : uint16_t { DosStemWidth = 8 };  // a stem of a DOS name keeps to 8 characters with its counter

// The converter writes into a file made for it under a free name of the target's, so that it never writes
// through an existing file or a symbolic link. Until kept, the file is removed and the target's name given
// back, also when the conversion unwinds.
struct Reservation {
  CnvContext* context;
  CeiImage* target;
  char* wanted = nullptr;
  uint16_t wantedOwned = 0;
  char made[CsiSpecSize] = "";
  bool open = false;

  int make() {
    std::string full = target->fileName;
    size_t slash = full.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    std::string rest = full.substr(directory.size());
    size_t dot = rest.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = rest.size();
    std::string stem = rest.substr(0, dot), type = rest.substr(dot);
    uint16_t width = static_cast<uint16_t>(std::max<size_t>(DosStemWidth, std::min<size_t>(stem.size(), UINT16_MAX)));
    CeiNamePattern pattern{directory.c_str(), stem.c_str(), "", type.c_str(), 0, width};
    errno = 0;
    FILE* f = CEI_F_CreateFile(context, pattern, nullptr, made, sizeof made);
    if (!f) return errno ? errno : EIO;
    open = true;
    std::fclose(f);
    size_t n = std::strlen(made);
    auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCEI), static_cast<uint32_t>(n + 1)));
    if (!copy) return ENOMEM;
    std::memcpy(copy, made, n + 1);
    wanted = target->fileName;
    wantedOwned = target->flags & CeiOwnsFileName;
    target->fileName = copy;
    target->flags |= CeiOwnsFileName;
    return 0;
  }
  void keep() {
    if (wantedOwned) release(context, wanted);
    wanted = nullptr;
    open = false;
    target->flags |= CeiFileCreated;
  }
  ~Reservation() {
    if (!open) return;
    CEI_F_RemoveCreated(context, made);
    if (!wanted) return;
    release(context, target->fileName);
    target->fileName = wanted;
    target->flags = static_cast<uint16_t>((target->flags & ~CeiOwnsFileName) | wantedOwned);
  }
};

int16_t VEI_F_Convert(CnvContext* context, CeiImage* source, CeiImage* target, int16_t sourceIndex,
                      int16_t targetIndex, const char* optionFile, char* errorBuffer, uint16_t errorSize) {
  if (!source || !target) return CeiNotPossible;
  // Equal formats need no converter: a copy, even of a picture held in memory.
  if (sourceIndex == targetIndex) {
    copyImage(context, source, target);
    return CeiConverted;
  }
  // A picture held in memory has no file for a converter to read or write.
  if ((source->flags & CeiOwnsData) || (target->flags & CeiOwnsData)) return CeiNotPossible;
  if (!VEI_F_ConversionBit(sourceIndex, targetIndex)) return CeiNotPossible;
  const char* from = CEI_F_ConverterName(sourceIndex);
  const char* to = CEI_F_ConverterName(targetIndex);
  // A format no converter knows cannot be named in a request.
  if (!from || !to || !source->fileName || !target->fileName) return CeiNotPossible;

  std::string fromName = upperAscii(from), toName = upperAscii(to);
  target->flags &= static_cast<uint16_t>(~CeiFileCreated);
  Reservation reserved{context, target};
  if (int error = reserved.make())
    return failed(context, ConvFileError, error, fromName, toName, errorBuffer, errorSize);
  Request request;
  if (!request.add(ConvertSourceFormat, fromName.c_str()) || !request.add(ConvertTargetFormat, toName.c_str()) ||
      !request.add(ConvertSourceFile, source->fileName) || !request.add(ConvertTargetFile, target->fileName))
    return CeiNotPossible;
  if (optionFile && *optionFile) {
    if (optionFileUsable(optionFile))
      request.add(ItemOptionFile, optionFile);
    else
      CMS_F_Signal(context, &VEI__OPTFILNOTACC, optionFile, fromName.c_str(), toName.c_str());
  }

  const uint32_t one = 1;
  uint32_t resultArea[4] = {};
  errno = 0;
  CdaStatus status = CDACONVERT(&one, request.items, nullptr, resultArea);
  if (status == 0 || status == ConvNormal) {
    reserved.keep();
    return CeiConverted;
  }
  return failed(context, status, errno, fromName, toName, errorBuffer, errorSize);
}
