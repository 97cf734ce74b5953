// libFuzzer target: the whole RTF front end on arbitrary bytes, from the read to the last aggregate.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "allg/cms.h"
#include "ddif/ddb_int.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};

static void quietSink(const char*, const char*, unsigned) {}

// The framework opens its source by name, so each input goes to one temporary file.
static const std::string& sourcePath() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz-kivn-XXXXXX.rtf";
    int fd = mkstemps(name, 4);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

enum : int { PullLimit = 10000000 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (WIN_F_SetMessageSink(quietSink), true);
  (void)quiet;
  const std::string& path = sourcePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  unsigned long live = CDA_F_LiveBlocks();
  CdaHandle mark = CDA_F_HandleMark();
  // Pictures stay in the tree: the fuzzer writes no image files.
  static const char inlineImage[] = "InlineImage";
  ItemListEntry items[] = {{sizeof inlineImage - 1, ItemOptionText, inlineImage},
                           {static_cast<uint16_t>(path.size()), ItemSourceName, path.data()},
                           {0, ItemEnd, nullptr}};
  void* handle = nullptr;
  CdaStatus status = DDB_F_Start(items, &handle, RTP_F_ReadDocument, RTP_F_Dispose, ".rtf", "RTF", OpenText);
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
