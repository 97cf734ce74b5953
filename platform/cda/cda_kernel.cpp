// Converter kernel of the stand-in: loads the converter libraries and runs a conversion through them.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// A conversion in progress; its id is the kernel context a back end keeps in a 32-bit field.
struct KernelConversion {
  void* handle;  // the front end's handle slot
  CdaGetAggrRoutine getAggr;
  CdaGetPositionRoutine getPosition;
  CdaCloseRoutine close;
  CdaStream stream;  // what the back end has pulled so far
};

static std::map<uint32_t, KernelConversion*> conversions;
static uint32_t nextContext = 1;

// Longest text an item list entry can carry (its length is 16 bits).
enum : size_t { ItemTextMax = 0xFFFF };
// The value a back end's first argument points to.
enum : uint32_t { BackEndMarker = 1 };
// A dump pulls at most this many aggregates, so that a front end that never ends cannot hang it.
enum : unsigned long { DumpPullMax = 100000000 };

static std::string libraryDirectory() {
  const char* fromEnvironment = std::getenv("CDA_LIBRARY_PATH");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash ? slash : 1);
}

// Library names are plain words, so a name can never reach outside the library directory.
static bool plainName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

CDA_API void* CDA_F_LoadSymbol(const char* library, const char* symbol, std::string* error) {
  std::string file = std::string("lib") + (library ? library : "") + ".so";
  if (!plainName(library)) {
    if (error) *error = "not a converter library name: \"" + std::string(library ? library : "") + "\"";
    return nullptr;
  }
  std::string directory = libraryDirectory();
  void* loaded = dlopen((directory + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded) {
    const char* why = dlerror();
    if (error) *error = "cannot load " + file + " from " + directory + ": " + (why ? why : "unknown reason");
    return nullptr;
  }
  void* found = dlsym(loaded, symbol);
  if (!found && error) *error = file + " has no entry " + symbol;
  return found;
}

CdaStatus CDA_F_KernelPull(uint32_t kernelContext, CdaHandle* aggregate, uint32_t* type) {
  auto it = conversions.find(kernelContext);
  if (it == conversions.end()) return ConvInvalidArgument;
  KernelConversion& conversion = *it->second;
  // What the back end can no longer reach goes before the front end builds the next aggregate, so
  // that the store's memory serves it.
  CDA_F_StreamRelease(conversion.stream);
  CdaStatus status = conversion.getAggr(&conversion.handle, aggregate, type);
  CDA_F_StreamHanded(conversion.stream, *aggregate, *type);
  return status;
}

static ItemListEntry textItem(uint16_t code, const std::string& text) {
  return {static_cast<uint16_t>(text.size()), code, text.c_str()};
}

// Option texts first, then the file name under its code, then the end.
static bool buildItems(const CdaRun& run, uint16_t fileCode, const std::string& file,
                       std::vector<ItemListEntry>& items, std::string* error) {
  for (const std::string& option : run.options) {
    if (option.size() > ItemTextMax) {
      if (error) *error = "option text longer than 65535 bytes";
      return false;
    }
    items.push_back(textItem(ItemOptionText, option));
  }
  if (file.size() > ItemTextMax) {
    if (error) *error = "file name longer than 65535 bytes";
    return false;
  }
  items.push_back(textItem(fileCode, file));
  items.push_back({0, ItemEnd, nullptr});
  return true;
}

// Starts the front end; on success the conversion is registered and its routines are known.
static CdaStatus startFrontEnd(const CdaRun& run, CdaFrontEndEntry entry, KernelConversion& conversion,
                               uint32_t* context, std::string* error) {
  std::vector<ItemListEntry> items;
  if (!buildItems(run, ItemSourceName, run.input, items, error)) return ConvInvalidArgument;
  conversion = {};
  CdaStatus status = entry(items.data(), nullptr, &conversion.handle, &conversion.getAggr, &conversion.getPosition,
                           &conversion.close);
  if (!CDA_F_Success(status)) return status;  // the front end has closed itself
  if (!conversion.getAggr || !conversion.close) {
    if (conversion.close) conversion.close(&conversion.handle);
    if (error) *error = "lib" + run.frontEnd + ".so handed over no routines";
    return ConvInvalidArgument;
  }
  if (conversion.getPosition) {
    uint32_t position = 0, size = 0;
    conversion.getPosition(&conversion.handle, &position, &size);
  }
  *context = nextContext++;
  if (nextContext == 0) nextContext = 1;
  conversions[*context] = &conversion;
  return status;
}

static void finish(KernelConversion& conversion, uint32_t context) {
  conversion.close(&conversion.handle);
  conversions.erase(context);
}

static CdaFrontEndEntry loadFrontEnd(const CdaRun& run, std::string* error) {
  return reinterpret_cast<CdaFrontEndEntry>(CDA_F_LoadSymbol(run.frontEnd.c_str(), run.frontEnd.c_str(), error));
}

CDA_API CdaStatus CDA_F_Convert(const CdaRun& run, std::string* error) {
  CdaHandle mark = CDA_F_HandleMark();
  CdaFrontEndEntry frontEnd = loadFrontEnd(run, error);
  if (!frontEnd) return ConvLibraryNotLoaded;
  auto backEnd = reinterpret_cast<CdaBackEndEntry>(CDA_F_LoadSymbol(run.backEnd.c_str(), run.backEnd.c_str(), error));
  if (!backEnd) return ConvLibraryNotLoaded;
  std::vector<ItemListEntry> items;
  if (!buildItems(run, ItemDestinationName, run.output, items, error)) return ConvInvalidArgument;
  KernelConversion conversion;
  uint32_t context = 0;
  CdaStatus status = startFrontEnd(run, frontEnd, conversion, &context, error);
  if (context) {
    const uint32_t one = BackEndMarker;
    status = backEnd(&one, items.data(), nullptr, &context, nullptr);
    finish(conversion, context);
  }
  // Handed-out aggregates belong to the kernel: nothing of the conversion outlives it.
  CDA_F_DeleteRootsFrom(mark);
  return status;
}

// The stream dump: every aggregate is printed as it is handed out, and what a step printed is
// released at once, since the front end has forgotten it and the kernel asks for it no more.
static CdaStatus dumpConversion(const CdaRun& run, CdaDump& stream, std::string* error) {
  CdaHandle mark = CDA_F_HandleMark();
  CdaFrontEndEntry frontEnd = loadFrontEnd(run, error);
  if (!frontEnd) return ConvLibraryNotLoaded;
  KernelConversion conversion;
  uint32_t context = 0;
  CdaStatus status = startFrontEnd(run, frontEnd, conversion, &context, error);
  stream.firstHandle = mark;
  if (!context) {
    const char* name = CDA_F_StatusName(status);
    stream.text += "entry: ";
    stream.text += name ? name : "failed";
    stream.text += "\n";
    if (stream.stream && std::fputs(stream.text.c_str(), stream.stream) < 0) stream.writeFailed = true;
    if (stream.stream) stream.text.clear();
  } else {
    std::vector<CdaHandle> printed;
    stream.printed = &printed;
    // The document ends with the end of segment that closes the root segment; one more pull
    // shows the answer every later call gets.
    int depth = 0;
    bool ended = false;
    for (unsigned long call = 1; call <= DumpPullMax; ++call) {
      CdaHandle aggregate = 0;
      uint32_t type = 0;
      status = conversion.getAggr(&conversion.handle, &aggregate, &type);
      CDA_F_DumpStreamStep(stream, call, aggregate, type, status);
      for (CdaHandle h : printed) CDA_F_Release(h);
      printed.clear();
      bool goesOn = status == ConvNormal || status == ConvConvertNote1 || status == ConvConvertNote2;
      if (ended || !goesOn || stream.writeFailed) break;
      if (type == DdifAggSegment) ++depth;
      if (type == DdifAggEndOfSegment && --depth <= 0) ended = true;
    }
    stream.printed = nullptr;
    if (ended && status == ConvEndOfDocument) status = ConvNormal;
    if (status == ConvConvertNote1 || status == ConvConvertNote2) status = ConvNormal;
    finish(conversion, context);
  }
  CDA_F_DeleteRootsFrom(mark);
  if (stream.stream && std::fflush(stream.stream) != 0) stream.writeFailed = true;
  if (stream.writeFailed) return ConvWriteFailed;
  return status;
}

CDA_API CdaStatus CDA_F_DumpConversion(const CdaRun& run, FILE* out, std::string* error) {
  if (!out) return ConvInvalidArgument;
  CdaDump stream;
  stream.stream = out;
  return dumpConversion(run, stream, error);
}

CDA_API CdaStatus CDA_F_DumpConversion(const CdaRun& run, std::string* dump, std::string* error) {
  CdaDump stream;
  CdaStatus status = dumpConversion(run, stream, error);
  if (dump) *dump = std::move(stream.text);
  return status;
}
