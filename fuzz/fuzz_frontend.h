// The body of the whole-front-end fuzz targets: arbitrary bytes through a reader and the front-end
// framework, from the read to the last aggregate, with no hang and no block left behind.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ddif/ddb_int.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

struct FuzzFrontEnd {
  const char* pattern;  // temporary file name ending in XXXXXX and the type
  int typeLength;       // characters of the type after the XXXXXX
  ReadCallback read;
  DisposeCallback release;
  const char* defaultExtension;
  const char* formatName;
  int16_t openMode;
  const char* option = nullptr;  // one option text for the item list, or none
};

inline void FUZZ_F_QuietSink(const char*, const char*, unsigned) {}

// The framework opens its source by name, so each input goes to one temporary file.
inline int FUZZ_F_FrontEnd(const FuzzFrontEnd& fe, const uint8_t* data, size_t size) {
  static bool quiet = (WIN_F_SetMessageSink(FUZZ_F_QuietSink), true);
  (void)quiet;
  static const std::string path = [&fe] {
    std::string name = fe.pattern;
    int fd = mkstemps(name.data(), fe.typeLength);
    if (fd >= 0) close(fd);
    return name;
  }();
  enum : int { PullLimit = 10000000 };
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  unsigned long live = CDA_F_LiveBlocks();
  CdaHandle mark = CDA_F_HandleMark();
  ItemListEntry items[3] = {};
  int n = 0;
  if (fe.option) items[n++] = {static_cast<uint16_t>(std::strlen(fe.option)), ItemOptionText, fe.option};
  items[n++] = {static_cast<uint16_t>(path.size()), ItemSourceName, path.data()};
  items[n] = {0, ItemEnd, nullptr};
  void* handle = nullptr;
  CdaStatus status = DDB_F_Start(items, &handle, fe.read, fe.release, fe.defaultExtension, fe.formatName, fe.openMode);
  for (int i = 0; status == ConvNormal && i < PullLimit; ++i) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
  }
  // A front end that never ends its content is a hang, not a document.
  if (status == ConvNormal) __builtin_trap();
  if (handle) DDB_F_CLOSE(&handle);
  CDA_F_DeleteRootsFrom(mark);
  if (CDA_F_LiveBlocks() != live) __builtin_trap();
  return 0;
}
